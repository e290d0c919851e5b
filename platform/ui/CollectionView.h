/*
 * Declares a scrolling view that takes its counts and cells from a data source and offers a
 * delegate the choice of sizes, spacing and selection. A change of scroll offset requests a layout
 * through contentOffsetDidChange, which leaves the work to layoutSubviews. Item frames are stored
 * per section, and the section count is read from them. The data source and delegate are held as
 * raw pointers, so their owner must keep them alive while the view uses them.
 */
#pragma once
// Collection views with a flow layout: items in rows (vertical scrolling) or columns
// (horizontal), section insets and spacing, reuse identifiers, headers, selection and
// will-display calls. Only the visible items have cells.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

namespace ui {

class CollectionViewCell : public ReusableCell {
public:
    explicit CollectionViewCell(Rect frame = {});
    const char* className() const override { return "CollectionViewCell"; }
    virtual void setSelected(bool s);
    virtual void setHighlighted(bool h);
    using ReusableCell::setBackgroundView;
    using ReusableCell::setReuseIdentifier;
};

// Headers and footers of sections.
class CollectionReusableView : public View {
public:
    using View::View;
    const char* className() const override { return "CollectionReusableView"; }
    virtual void prepareForReuse() {}
};

// Declared ahead because the data source and delegate take the view by reference before it is
// defined.
class CollectionView;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    // One section by default, so a plain list need supply no more than the two pure virtual
    // methods.
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath indexPath) = 0;
    // Null by default, so a data source without headers need not override it.
    virtual std::shared_ptr<CollectionReusableView> viewForHeader(CollectionView&, int /*section*/) { return nullptr; }
};

// Delegate and flow-layout delegate in one (all optional).
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // An empty optional differs from a zero Size, so a delegate that wants zero can be told from
    // one that gives no answer. The same holds for the insets, spacings and header size below.
    virtual std::optional<Size> sizeForItem(CollectionView&, IndexPath) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, int) { return std::nullopt; }
    virtual std::optional<double> minimumLineSpacing(CollectionView&, int) { return std::nullopt; }
    virtual std::optional<double> minimumInteritemSpacing(CollectionView&, int) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, int) { return std::nullopt; }
    virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItem(CollectionView&, IndexPath) {}
    virtual void didDeselectItem(CollectionView&, IndexPath) {}
    virtual void willDisplay(CollectionView&, CollectionViewCell&, IndexPath) {}
    virtual void didEndDisplaying(CollectionView&, CollectionViewCell&, IndexPath) {}
};

enum class ScrollDirection { Vertical, Horizontal };

struct FlowLayout {
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;
    // Items run from the right edge of the content leftwards, whatever the language.
    bool rightToLeft = false;
};

class CollectionView : public ScrollView {
public:
    explicit CollectionView(FlowLayout layout = {});
    CollectionView(Rect frame, FlowLayout layout);
    const char* className() const override { return "CollectionView"; }

    // Hands out the stored layout itself, so a write through the reference changes layout_ without
    // any code of the view running.
    FlowLayout& layout() { return layout_; }
    void setLayout(FlowLayout l);
    // Call after changing layout() in place.
    void invalidateLayout();
    CollectionViewDataSource* dataSource() const { return dataSource_; }
    // There is no check for an unchanged pointer, so setting the same data source again reloads
    // too.
    void setDataSource(CollectionViewDataSource* d) { dataSource_ = d; reloadData(); }
    CollectionViewDelegate* collectionDelegate() const { return delegate_; }
    void setCollectionDelegate(CollectionViewDelegate* d);
    // A plain field: writing it runs no code, so items already selected stay as they are.
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;

    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    void registerCell(const std::string& identifier, CellFactory factory);
    template <class T>
    void registerCell(const std::string& identifier)
    {
        // T must derive from CollectionViewCell and be constructible without arguments, or the
        // lambda does not convert to a CellFactory.
        registerCell(identifier, [] { return std::make_shared<T>(); });
    }
    using HeaderFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerHeader(const std::string& identifier, HeaderFactory factory);
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, IndexPath indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableHeader(const std::string& identifier, int section);

    void reloadData();
    void reloadItems(const std::vector<IndexPath>& items);
    void insertItems(const std::vector<IndexPath>& items);
    void deleteItems(const std::vector<IndexPath>& items);
    // Answers from the stored frames, so after the data changes it can differ from the data source
    // until the frames are rebuilt.
    int numberOfSections() const { return (int)frames_.size(); }
    int numberOfItems(int section) const;

    void selectItem(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectItem(IndexPath indexPath, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    // As a user tap: asks shouldSelect, selects (toggles with multiple selection) and tells the delegate.
    void tapItem(IndexPath indexPath);

    void scrollToItem(IndexPath indexPath, ScrollPosition position, bool animated);
    Rect frameForItem(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForItem(Point p) const;
    // Looks in cells_, unlike the data source method of the same name. The raw pointer passes no
    // ownership.
    CollectionViewCell* cellForItem(IndexPath indexPath) const { return cells_.cell(indexPath); }
    std::vector<CollectionViewCell*> visibleCells() const { return cells_.visibleCells(); }
    std::vector<IndexPath> indexPathsForVisibleItems() const { return cells_.visibleIndexPaths(); }

    void layoutSubviews() override;

protected:
    // Without this request, items scrolled into view could be left without cells.
    void contentOffsetDidChange() override { setNeedsLayout(); }

private:
    void init();
    void computeLayout();
    // The first item not wholly before the scrolled-to start, and the share of it before
    // that start; none when the list stands at its start.
    std::optional<std::pair<IndexPath, double>> leadingItem() const;
    FlowLayout layout_;
    CollectionViewDataSource* dataSource_ = nullptr;
    CollectionViewDelegate* delegate_ = nullptr;
    CellReuse<CollectionView, CollectionViewCell, CollectionViewDataSource, CollectionViewDelegate> cells_;
    // Headers have a pool of their own because they are CollectionReusableView objects, not cells.
    ReusePool<CollectionReusableView> headerPool_{"CollectionView", "header"};
    // Receives the view while it is still being constructed; the members declared below are not
    // yet initialised at that point, so its constructor must not read them.
    SectionHeaders<CollectionReusableView> headers_{*this};
    // The outer index is the section and the inner one the item, so a section without items still
    // needs its empty vector to be counted.
    std::vector<std::vector<Rect>> frames_;
    std::vector<Rect> headerFrames_;
    // Starts false because there are no frames until a layout has been computed.
    bool layoutValid_ = false;
    Size layoutSize_;
};

}  // namespace ui
