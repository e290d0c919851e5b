#pragma once
// Table views: sections of rows made by a data source, reused by identifier, with
// fixed or self-sizing heights, headers, selection and scrolling to a row. Only the
// visible rows have cells.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"

namespace ui {

class Label;

struct IndexPath {
    int section = 0;
    int row = 0;  // the item, in collection views
    int item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
};

enum class CellSelectionStyle { None, Default };

class TableViewCell : public View {
public:
    explicit TableViewCell(std::string reuseIdentifier = "");
    const char* className() const override { return "TableViewCell"; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    View& contentView() { return *content_; }
    // Basic style's label, made on first use.
    Label& textLabel();
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    CellSelectionStyle selectionStyle = CellSelectionStyle::Default;
    void setSelectedBackgroundView(std::shared_ptr<View> v);
    // Called before the cell is handed out again by dequeue.
    virtual void prepareForReuse() {}
    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<View> selectedBackground_;
    bool selected_ = false, highlighted_ = false;
};

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
};

constexpr double kAutomaticDimension = -1;

class TableViewDelegate : public ScrollViewDelegate {
public:
    // kAutomaticDimension: the cell's constraints decide (self-sizing).
    virtual double heightForRow(TableView&, IndexPath);
    virtual double heightForHeader(TableView&, int /*section*/) { return -1; }  // -1: the table's
    virtual std::shared_ptr<View> viewForHeader(TableView&, int /*section*/) { return nullptr; }
    virtual bool shouldHighlightRow(TableView&, IndexPath) { return true; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
    virtual void willDisplay(TableView&, TableViewCell&, IndexPath) {}
    virtual void didEndDisplaying(TableView&, TableViewCell&, IndexPath) {}
};

enum class ScrollPosition { None, Top, Middle, Bottom, Left, CenteredHorizontally, Right, CenteredVertically };

class TableView : public ScrollView {
public:
    TableView();
    explicit TableView(Rect frame);
    const char* className() const override { return "TableView"; }

    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* d) { dataSource_ = d; reloadData(); }
    TableViewDelegate* tableDelegate() const { return tableDelegate_; }
    // Also the scroll delegate.
    void setTableDelegate(TableViewDelegate* d);

    double rowHeight = 44;  // or kAutomaticDimension
    double estimatedRowHeight = 44;
    double sectionHeaderHeight = 0;
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;

    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    void registerCell(const std::string& identifier, CellFactory factory);
    template <class T>
    void registerCell(const std::string& identifier)
    {
        registerCell(identifier, [](const std::string& id) { return std::make_shared<T>(id); });
    }
    // A reused cell (after prepareForReuse) or a new one; null when nothing is registered.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, IndexPath indexPath);

    void reloadData();
    void reloadRows(const std::vector<IndexPath>& rows);
    void insertRows(const std::vector<IndexPath>& rows);
    void deleteRows(const std::vector<IndexPath>& rows);
    int numberOfSections() const { return (int)counts_.size(); }
    int numberOfRows(int section) const;

    void selectRow(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectRow(IndexPath indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // As a user tap: selects (or, with multiple selection, toggles) and tells the delegate.
    void tapRow(IndexPath indexPath);

    void scrollToRow(IndexPath indexPath, ScrollPosition position, bool animated);
    Rect rectForRow(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForRow(Point p) const;
    TableViewCell* cellForRow(IndexPath indexPath) const;
    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;

    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override { setNeedsLayout(); }

private:
    void init();
    void computeGeometry();
    double heightFor(IndexPath p);
    void recycle(IndexPath p);
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headers_;
    std::vector<int> counts_;
    std::vector<double> sectionTop_, headerHeight_;
    std::vector<std::vector<double>> rowTop_, rowHeight_;
    std::set<IndexPath> selected_;
    bool geometryValid_ = false;
    bool reloading_ = false;
    double layoutWidth_ = -1;
};

}  // namespace ui
