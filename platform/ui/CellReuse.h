#pragma once
// The cell reuse that table and collection views share (kit internal): views made by
// reuse identifier and put back into a pool when they leave the visible area, the visible
// cells by index path and the section headers, and the selection, which moves with
// inserted and deleted rows and follows taps. A view keeps its own geometry: it tells the
// core which index paths are visible and where.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;  // the item, in collection views
    int item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
};

enum class ScrollPosition { None, Top, Middle, Bottom, Left, CenteredHorizontally, Right, CenteredVertically };

// Views by reuse identifier: a factory registered for each, and those put back.
template <class V>
class ReusePool {
public:
    using Factory = std::function<std::shared_ptr<V>()>;
    // owner and kind name the pool in the log ("TableView", "cell").
    ReusePool(const char* owner, const char* kind) : owner_(owner), kind_(kind) {}
    void registerFactory(const std::string& identifier, Factory factory) { factories_[identifier] = std::move(factory); }
    // One put back (after prepareForReuse) or a new one; null when nothing is registered.
    std::shared_ptr<V> dequeue(const std::string& identifier);
    void putBack(const std::string& identifier, std::shared_ptr<V> view) { pool_[identifier].push_back(std::move(view)); }

private:
    const char* owner_;
    const char* kind_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<V>>> pool_;
};

// The header views of the sections on show, made when first needed.
template <class V>
class SectionHeaders {
public:
    explicit SectionHeaders(View& owner) : owner_(owner) {}
    // Frames the section's header; with mayMake, one not made yet comes from make (null:
    // none) and joins the owner.
    void place(int section, Rect frame, bool mayMake, const std::function<std::shared_ptr<V>()>& make);
    // Every header leaves the owner; put back (when given) receives each.
    void removeAll(const std::function<void(const std::shared_ptr<V>&)>& putBack = nullptr);

private:
    View& owner_;
    std::map<int, std::shared_ptr<V>> headers_;
};

// What table and collection cells share: the content view that holds a screen's views, the
// reuse identifier, and behind the content a background view and the selected background,
// which shows while the cell is selected or highlighted.
class ReusableCell : public View {
public:
    View& contentView() { return *content_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    bool isSelected() const { return selected_; }
    bool isHighlighted() const { return highlighted_; }
    void setSelectedBackgroundView(std::shared_ptr<View> v);
    // Called before the cell is handed out again by dequeue.
    virtual void prepareForReuse() {}
    void layoutSubviews() override;

protected:
    ReusableCell(Rect frame, std::string reuseIdentifier);
    // The state the selected background follows; hideSelection keeps it hidden.
    void setSelectionState(bool selected, bool highlighted, bool hideSelection = false);
    void setBackgroundView(std::shared_ptr<View> v);
    // Kit internal: a collection cell learns its identifier when it is made.
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }

private:
    void replace(std::shared_ptr<View>& slot, std::shared_ptr<View> v, size_t index);
    std::shared_ptr<View> content_, background_, selectedBackground_;
    std::string reuseIdentifier_;
    bool selected_ = false, highlighted_ = false;
};

// The cells of one table or collection view (the owner). Tables and collections name their
// calls apart (rows, items); Calls says which are which.
template <class Owner, class Cell, class DataSource, class Delegate>
class CellReuse {
public:
    struct Calls {
        const char* ownerName;
        const char* tapName;  // the selection tap's recognizer
        Delegate* (Owner::*delegate)() const;
        std::shared_ptr<Cell> (DataSource::*cellFor)(Owner&, IndexPath);
        bool (Delegate::*shouldSelect)(Owner&, IndexPath);
        void (Delegate::*didSelect)(Owner&, IndexPath);
        void (Delegate::*didDeselect)(Owner&, IndexPath);
        std::optional<IndexPath> (Owner::*indexPathAt)(Point) const;
        void (Owner::*scrollTo)(IndexPath, ScrollPosition, bool);
    };
    CellReuse(Owner& owner, const Calls& calls) : pool(calls.ownerName, "cell"), owner_(owner), calls_(calls) {}

    // The cells by identifier: the owner registers and dequeues through it.
    ReusePool<Cell> pool;

    // The owner's recognizer: a tap on a cell, while selection is allowed, is tap().
    void addTapSelection();

    Cell* cell(IndexPath p) const;
    std::vector<Cell*> visibleCells() const;
    std::vector<IndexPath> visibleIndexPaths() const;

    // A visible cell leaves: the delegate is told, and the cell goes unselected and
    // unhighlighted into the pool.
    void recycle(IndexPath p);
    void recycleAll();
    // The visible cells whose frame no longer meets the visible rectangle.
    void recycleOutside(Rect visible, const std::function<Rect(IndexPath)>& frameOf);
    // A cell that is not shown into the pool (a self-sizing row measured).
    void putBack(const std::shared_ptr<Cell>& c) { pool.putBack(c->reuseIdentifier(), c); }
    // Shows the cell for p in frame: a shown one moves; a new one comes from the data source,
    // selected as the selection says, behind the owner's other subviews, and the delegate is
    // told. False when the owner has no data source to ask.
    bool show(IndexPath p, Rect frame);

    // The data's changes: every cell leaves for reloadData (and the selection goes), the
    // given ones for a reload; inserted and deleted rows move the selection and send every
    // cell back, to come again at the next layout.
    void reset();
    void reload(const std::vector<IndexPath>& paths);
    void insert(const std::vector<IndexPath>& inserted);
    void remove(const std::vector<IndexPath>& deleted);

    // Selects p (null: nothing), deselects the others unless multiple selection is on, and
    // scrolls to p unless position is None.
    void select(std::optional<IndexPath> p, ScrollPosition position);
    void deselect(IndexPath p);
    std::vector<IndexPath> selectedIndexPaths() const { return {selected_.begin(), selected_.end()}; }
    // As a user tap: asks the delegate, selects (toggles with multiple selection) and tells it.
    void tap(IndexPath p);

private:
    Delegate* delegate() const { return (owner_.*calls_.delegate)(); }
    void tell(void (Delegate::*call)(Owner&, IndexPath), IndexPath p) const;

    Owner& owner_;
    Calls calls_;
    std::map<IndexPath, std::shared_ptr<Cell>> visible_;
    std::set<IndexPath> selected_;
};

}  // namespace ui
