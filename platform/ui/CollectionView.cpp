// Collection views with the flow layout, and their cells.

#include "platform/ui/CollectionView.h"
#include "platform/ui/WholeItems.h"

#include <algorithm>
#include <cmath>


namespace ui {

namespace {
// Upper bound on the counts a data source may give, applied to the sections and again to the items
// of each section. Negative counts become 0.
constexpr int kMaxItems = 1000000;

// Filled by position, so the order must follow the fields of Calls. didSelectItem and
// didDeselectItem have the same type, and swapping them would still compile.
const CellReuse<CollectionView, CollectionViewCell, CollectionViewDataSource, CollectionViewDelegate>::Calls
    kCollectionCalls{
        "CollectionView",
        "collectionSelection",
        &CollectionView::collectionDelegate,
        &CollectionViewDataSource::cellForItem,
        &CollectionViewDelegate::shouldSelectItem,
        &CollectionViewDelegate::didSelectItem,
        &CollectionViewDelegate::didDeselectItem,
        &CollectionView::indexPathForItem,
        &CollectionView::scrollToItem,
    };
}  // namespace

// ---- cell ----

CollectionViewCell::CollectionViewCell(Rect frame) : ReusableCell(frame, "") {}

// The base takes both flags at once, so each setter passes the other flag on unchanged.
void CollectionViewCell::setSelected(bool s) { setSelectionState(s, isHighlighted()); }
void CollectionViewCell::setHighlighted(bool h) { setSelectionState(isSelected(), h); }

// ---- collection ----

CollectionView::CollectionView(FlowLayout layout) : layout_(layout), cells_(*this, kCollectionCalls) { init(); }
CollectionView::CollectionView(Rect frame, FlowLayout layout)
    : ScrollView(frame), layout_(layout), cells_(*this, kCollectionCalls)
{
    init();
}

// Both constructors end here, so taps select cells however the view was made.
void CollectionView::init() { cells_.addTapSelection(); }

void CollectionView::setLayout(FlowLayout l)
{
    layout_ = l;
    invalidateLayout();
}

// Only marks the frames as out of date. They stay in place until computeLayout runs, so
// frameForItem and numberOfItems answer from the old layout until then.
void CollectionView::invalidateLayout()
{
    layoutValid_ = false;
    setNeedsLayout();
}

void CollectionView::setCollectionDelegate(CollectionViewDelegate* d)
{
    delegate_ = d;
    // One object serves as the scroll view's delegate too. Sizes, insets and spacings may come
    // from it, hence the new layout.
    setDelegate(d);
    invalidateLayout();
}

// A new cell learns its identifier, a new header takes it as its name: each goes back
// into its pool under it.
void CollectionView::registerCell(const std::string& identifier, CellFactory f)
{
    // The identifier is copied into the wrapper, which may run long after this call. A factory
    // that gives null is passed through as null.
    cells_.pool.registerFactory(identifier, [f = std::move(f), identifier] {
        auto c = f();
        if (c)
            c->setReuseIdentifier(identifier);
        return c;
    });
}

void CollectionView::registerHeader(const std::string& identifier, HeaderFactory f)
{
    // The name is the header's only link to its pool: reloadData puts it back under name(), so a
    // header renamed later would land under another identifier.
    headerPool_.registerFactory(identifier, [f = std::move(f), identifier] {
        auto h = f();
        if (h)
            h->setName(identifier);
        return h;
    });
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, IndexPath)
{
    return cells_.pool.dequeue(identifier);
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableHeader(const std::string& identifier, int)
{
    return headerPool_.dequeue(identifier);
}

// Counts from the last computed layout, not from the data source; an unknown section gives 0.
int CollectionView::numberOfItems(int section) const
{
    return section >= 0 && section < (int)frames_.size() ? (int)frames_[(size_t)section].size() : 0;
}

// Views go back into their pools first. The layout is then computed at once, so that counts,
// frames and content size match the new data on return, while the cells themselves come with the
// next layoutSubviews.
void CollectionView::reloadData()
{
    cells_.reset();
    // Headers go back into their pool under their identifier.
    headers_.removeAll([this](const std::shared_ptr<CollectionReusableView>& h) { headerPool_.putBack(h->name(), h); });
    invalidateLayout();
    computeLayout();
}

// For these three the frames are worked out later, at the next computeLayout, which asks the data
// source for its counts again. The data source must hold the changed data by then.
void CollectionView::reloadItems(const std::vector<IndexPath>& items) { cells_.reload(items); invalidateLayout(); }
void CollectionView::insertItems(const std::vector<IndexPath>& items) { cells_.insert(items); invalidateLayout(); }
void CollectionView::deleteItems(const std::vector<IndexPath>& items) { cells_.remove(items); invalidateLayout(); }

// Asks the data source and delegate for counts and sizes, and stores a frame for each item and
// section header in content coordinates. It does nothing while the last result is valid.
void CollectionView::computeLayout()
{
    if (layoutValid_)
        return;
    // Set before the delegate and data source are called: one that calls scrollToItem from there
    // gets back at once instead of starting a second computation over the same vectors.
    layoutValid_ = true;
    frames_.clear();
    headerFrames_.clear();
    if (!dataSource_) {
        setContentSize({0, 0});
        return;
    }
    bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    Size b = bounds().size;
    int sections = std::clamp(dataSource_->numberOfSections(*this), 0, kMaxItems);
    // Along: the scrolling axis; across: the other one.
    double along = 0;
    double maxAcross = vertical ? b.width : b.height;
    for (int s = 0; s < sections; ++s) {
        EdgeInsets in = layout_.sectionInset;
        double lineSp = layout_.minimumLineSpacing, itemSp = layout_.minimumInteritemSpacing;
        Size headerSize = layout_.headerReferenceSize;
        // A value the delegate does not give for a section falls back to the layout's own.
        if (delegate_) {
            if (auto v = delegate_->insetForSection(*this, s))
                in = *v;
            if (auto v = delegate_->minimumLineSpacing(*this, s))
                lineSp = *v;
            if (auto v = delegate_->minimumInteritemSpacing(*this, s))
                itemSp = *v;
            if (auto v = delegate_->referenceSizeForHeader(*this, s))
                headerSize = *v;
        }
        double headerExtent = vertical ? headerSize.height : headerSize.width;
        // A frame is stored even for a header of no extent, so that headerFrames_ and frames_ keep
        // the same indexes.
        headerFrames_.push_back(vertical ? Rect{0, along, b.width, headerExtent} : Rect{along, 0, headerExtent, b.height});
        along += headerExtent;
        int n = std::clamp(dataSource_->numberOfItems(*this, s), 0, kMaxItems);
        std::vector<Rect> frames((size_t)n);
        double startAcross = vertical ? in.left : in.top;
        double endAcross = maxAcross - (vertical ? in.right : in.bottom);
        along += vertical ? in.top : in.left;
        // Lines: items placed across until the next does not fit.
        int i = 0;
        bool firstLine = true;
        while (i < n) {
            // Example: width 320, side insets 10, items 90 wide, spacing 10. Three items need 290
            // of the 300 available and a fourth would need 390, so the line closes at three.
            std::vector<int> line;
            std::vector<Size> sizes;
            double used = 0;
            while (i < n) {
                Size sz = layout_.itemSize;
                if (delegate_)
                    if (auto v = delegate_->sizeForItem(*this, {s, i}))
                        sz = *v;
                sz.width = std::max(0.0, sz.width);
                sz.height = std::max(0.0, sz.height);
                double extent = vertical ? sz.width : sz.height;
                double need = line.empty() ? extent : used + itemSp + extent;
                // The first item is taken whatever its size; otherwise one wider than the view
                // would never be placed and the loop would not end. The small tolerance keeps
                // rounding errors from pushing out an item that fits exactly.
                if (!line.empty() && startAcross + need > endAcross + 1e-6)
                    break;
                used = need;
                line.push_back(i);
                sizes.push_back(sz);
                ++i;
            }
            // Line spacing goes between lines only, not before the first or after the last.
            if (!firstLine)
                along += lineSp;
            firstLine = false;
            double lineExtent = 0;
            for (auto& sz : sizes)
                lineExtent = std::max(lineExtent, vertical ? sz.height : sz.width);
            // In the example 10 is left over, so the two gaps grow from 10 to 15 and the items
            // start at 10, 115 and 220, the last ending at 310. The last line is spread too: two
            // items there would start at 10 and 220.
            double free = endAcross - startAcross - used;
            double gap = itemSp;
            double pos = startAcross;
            if (line.size() == 1)
                pos = startAcross + std::max(0.0, free) / 2;  // a lone item is centred
            else if (free > 0)
                gap = itemSp + free / (double)(line.size() - 1);  // lines are justified
            for (size_t k = 0; k < line.size(); ++k) {
                Size sz = sizes[k];
                // Items smaller than the largest in their line are centred in it: one 40 high in a
                // line of 60 starts 10 lower.
                double a = along + (lineExtent - (vertical ? sz.height : sz.width)) / 2;
                frames[(size_t)line[k]] = vertical ? Rect{pos, a, sz.width, sz.height} : Rect{a, pos, sz.width, sz.height};
                pos += (vertical ? sz.width : sz.height) + gap;
            }
            along += lineExtent;
        }
        along += vertical ? in.bottom : in.right;
        frames_.push_back(std::move(frames));
    }
    Size content = vertical ? Size{b.width, along} : Size{along, b.height};
    // Done after all sections, because the content width of a horizontal list is known only now.
    // In a content width of 320, a frame at 10 with width 90 moves to 220.
    if (layout_.rightToLeft) {
        auto mirror = [&](Rect& r) { r.origin.x = content.width - r.origin.x - r.size.width; };
        for (auto& section : frames_)
            for (auto& r : section)
                mirror(r);
        for (auto& r : headerFrames_)
            mirror(r);
    }
    setContentSize(content);
}

// A path outside the computed layout gives an empty frame, which meets no visible area.
Rect CollectionView::frameForItem(IndexPath p) const
{
    if (p.section < 0 || p.section >= (int)frames_.size() || p.row < 0 || p.row >= (int)frames_[(size_t)p.section].size())
        return {};
    return frames_[(size_t)p.section][(size_t)p.row];
}

// Searches the frames in order. The point must be in content coordinates; spacing, insets and
// headers belong to no item.
std::optional<IndexPath> CollectionView::indexPathForItem(Point p) const
{
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i)
            if (frames_[s][i].contains(p))
                return IndexPath{(int)s, (int)i};
    return std::nullopt;
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    static thread_local bool busy = false;
    // A call that comes back in while this one is at work, for instance from a data source
    // callback, stops after the scroll view's own part.
    if (busy)
        return;
    busy = true;
    if (!(bounds().size == layoutSize_)) {
        // A new size gives the items new frames: the item at the start of the scrolled
        // list stays there, as much of it out of sight as before.
        const bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
        // Must be read before the frames are recomputed, and only from a valid layout, since stale
        // frames may not match the data any more.
        const std::optional<std::pair<IndexPath, double>> leading = layoutValid_ ? leadingItem() : std::nullopt;
        layoutSize_ = bounds().size;
        layoutValid_ = false;
        computeLayout();
        if (leading) {
            // Puts the same share of the item out of sight again: with 0.2 hidden and a new frame
            // starting at 400 with height 50, the offset becomes 410.
            const Rect f = frameForItem(leading->first);
            Point o = contentOffset();
            (vertical ? o.y : o.x) = vertical ? f.minY() + leading->second * f.height() : f.minX() + leading->second * f.width();
            // The new content may be shorter than the old, so the offset is held within the scroll
            // limits.
            const Point lo = minimumContentOffset(), hi = maximumContentOffset();
            setContentOffset({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)}, false);
        }
    }
    // Covers a layout invalidated without a change of size; after the branch above it has nothing
    // left to do.
    computeLayout();
    Rect vis = bounds();
    // Goes first, so that cells leaving the screen are in the pool when the loop below needs some.
    cells_.recycleOutside(vis, [this](IndexPath p) { return frameForItem(p); });
    for (size_t s = 0; s < frames_.size(); ++s) {
        Rect hf = headerFrames_[s];
        // Called for each section, so that headers already made follow their new frames; a new one
        // is made only when its frame is on show.
        headers_.place((int)s, hf, !hf.isEmpty() && hf.intersects(vis) && dataSource_,
                       [&] { return dataSource_->viewForHeader(*this, (int)s); });
        for (size_t i = 0; i < frames_[s].size(); ++i) {
            Rect f = frames_[s][i];
            if (!f.intersects(vis) || f.isEmpty())
                continue;
            // False means there is no data source to ask, so the rest of the section is skipped.
            if (!cells_.show({(int)s, (int)i}, f))
                break;
        }
    }
    busy = false;
}

// Gives the item at the start of the visible part and the share of it already scrolled past, so
// that layoutSubviews can restore the position after a change of size.
std::optional<std::pair<IndexPath, double>> CollectionView::leadingItem() const
{
    const bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    const double at = vertical ? contentOffset().y : contentOffset().x;
    // At the very start, within half a point, there is no item to hold on to, and the list is not
    // moved after a resize.
    if (at <= (vertical ? minimumContentOffset().y : minimumContentOffset().x) + 0.5)
        return std::nullopt;
    // The nearest to the start of those not wholly before it (right-to-left lists hold
    // their items in the other order).
    std::optional<std::pair<IndexPath, double>> leading;
    double leadingStart = 0;
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i) {
            const Rect& f = frames_[s][i];
            const double start = vertical ? f.minY() : f.minX(), extent = vertical ? f.height() : f.width();
            // Skips items without extent, those wholly scrolled past, and those starting no
            // earlier than the best so far; of several in one line, the first found stays.
            if (extent <= 0 || start + extent <= at || (leading && start >= leadingStart))
                continue;
            // With the offset at 410, an item from 400 to 450 gives 0.2. If the offset falls in a
            // gap, the next item starts after it and the share is held at 0.
            leading = std::pair{IndexPath{(int)s, (int)i}, std::max(0.0, (at - start) / extent)};
            leadingStart = start;
        }
    return leading;
}

void CollectionView::selectItem(std::optional<IndexPath> p, bool, ScrollPosition position)
{
    cells_.select(p, position);
}

void CollectionView::deselectItem(IndexPath p, bool) { cells_.deselect(p); }
std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const { return cells_.selectedIndexPaths(); }
void CollectionView::tapItem(IndexPath p) { cells_.tap(p); }

void CollectionView::scrollToItem(IndexPath p, ScrollPosition position, bool animated)
{
    // Brings the frames up to date, so that scrolling right after a change of data does not use
    // old ones.
    computeLayout();
    Rect r = frameForItem(p);
    Size b = bounds().size;
    Point o = contentOffset();
    bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    // Each position sets one axis and leaves the offset on the other as it was.
    switch (position) {
    case ScrollPosition::Top:
        o.y = r.minY();
        break;
    case ScrollPosition::Bottom:
        o.y = r.maxY() - b.height;
        break;
    case ScrollPosition::CenteredVertically:
    case ScrollPosition::Middle:
        o.y = r.midY() - b.height / 2;
        break;
    case ScrollPosition::Left:
        o.x = r.minX();
        break;
    case ScrollPosition::Right:
        o.x = r.maxX() - b.width;
        break;
    case ScrollPosition::CenteredHorizontally:
        o.x = r.midX() - b.width / 2;
        break;
    case ScrollPosition::None:
        // Moves no further than needed to bring the item into view: with offset 100 and height
        // 200, an item from 320 to 370 moves the offset to 170, and one already in view leaves it
        // alone.
        if (vertical) {
            if (r.minY() < o.y)
                o.y = r.minY();
            else if (r.maxY() > o.y + b.height)
                o.y = r.maxY() - b.height;
        } else {
            if (r.minX() < o.x)
                o.x = r.minX();
            else if (r.maxX() > o.x + b.width)
                o.x = r.maxX() - b.width;
        }
        break;
    }
    // Near an end of the content the requested position cannot be reached, and the list stops at
    // its limit.
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    o = {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
    setContentOffset(o, animated);
}

// Narrows an item's width so that a row ends on a whole item when one is nearly complete;
// otherwise the width comes back unchanged.
double WidthEndingOnWholeItem(CollectionView& list, double width, double spacing)
{
    const FlowLayout& f = list.layout();
    const double row = list.bounds().width() - f.sectionInset.left - f.sectionInset.right;
    if (width <= 0 || row <= 0)
        return width;
    // n items take n * (width + spacing) - spacing, so one spacing is added to the row before
    // dividing. A row of 380 with width 90 and spacing 10 gives 3.9; a row of 350 gives 3.6 and
    // keeps its width.
    const double fit = (row + spacing) / (width + spacing);
    if (fit - std::floor(fit) < 0.75)
        return width;
    // Rounding up makes the partly shown item whole: 3.9 becomes 4, and (380 - 30) / 4 gives 87.5,
    // so four items and three gaps fill the 380 exactly.
    const double n = std::ceil(fit);
    return (row - (n - 1) * spacing) / n;
}

}  // namespace ui
