// Collection views with the flow layout, and their cells.

#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

namespace ui {

namespace {
constexpr int kMaxItems = 1000000;
}

// ---- cell ----

CollectionViewCell::CollectionViewCell(Rect frame) : View(frame)
{
    content_ = make<View>(Rect{0, 0, frame.width(), frame.height()});
    content_->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    addSubview(content_);
}

void CollectionViewCell::setSelected(bool s)
{
    selected_ = s;
    if (selectedBackground_)
        selectedBackground_->setHidden(!(s || highlighted_));
}

void CollectionViewCell::setHighlighted(bool h)
{
    highlighted_ = h;
    if (selectedBackground_)
        selectedBackground_->setHidden(!(selected_ || h));
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> v)
{
    if (background_)
        background_->removeFromSuperview();
    background_ = std::move(v);
    if (background_)
        insertSubview(background_, 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> v)
{
    if (selectedBackground_)
        selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(v);
    if (selectedBackground_) {
        insertSubview(selectedBackground_, background_ ? 1 : 0);
        selectedBackground_->setHidden(!selected_);
    }
    setNeedsLayout();
}

void CollectionViewCell::layoutSubviews()
{
    View::layoutSubviews();
    content_->setFrame(bounds());
    if (background_)
        background_->setFrame(bounds());
    if (selectedBackground_)
        selectedBackground_->setFrame(bounds());
}

// ---- collection ----

CollectionView::CollectionView(FlowLayout layout) : layout_(layout) { init(); }
CollectionView::CollectionView(Rect frame, FlowLayout layout) : ScrollView(frame), layout_(layout) { init(); }

void CollectionView::init()
{
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setName("collectionSelection");
    tap->setCancelsTouchesInView(false);
    tap->addAction([this](GestureRecognizer& g) {
        if (!allowsSelection)
            return;
        if (auto p = indexPathForItem(g.locationIn(this)))
            tapItem(*p);
    });
    addGestureRecognizer(tap);
}

void CollectionView::setLayout(FlowLayout l)
{
    layout_ = l;
    invalidateLayout();
}

void CollectionView::invalidateLayout()
{
    layoutValid_ = false;
    setNeedsLayout();
}

void CollectionView::setCollectionDelegate(CollectionViewDelegate* d)
{
    delegate_ = d;
    setDelegate(d);
    invalidateLayout();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory f) { factories_[identifier] = std::move(f); }
void CollectionView::registerHeader(const std::string& identifier, HeaderFactory f)
{
    headerFactories_[identifier] = std::move(f);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, IndexPath)
{
    auto& pool = pool_[identifier];
    if (!pool.empty()) {
        auto c = pool.back();
        pool.pop_back();
        c->prepareForReuse();
        return c;
    }
    auto it = factories_.find(identifier);
    if (it == factories_.end()) {
        DebugLog("[Error]: CollectionView: no cell registered for \"%s\"\n", identifier.c_str());
        return nullptr;
    }
    auto c = it->second();
    if (c)
        c->setReuseIdentifier(identifier);
    return c;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableHeader(const std::string& identifier, int)
{
    auto& pool = headerPool_[identifier];
    if (!pool.empty()) {
        auto h = pool.back();
        pool.pop_back();
        h->prepareForReuse();
        return h;
    }
    auto it = headerFactories_.find(identifier);
    if (it == headerFactories_.end()) {
        DebugLog("[Error]: CollectionView: no header registered for \"%s\"\n", identifier.c_str());
        return nullptr;
    }
    auto h = it->second();
    if (h)
        h->setName(identifier);
    return h;
}

int CollectionView::numberOfItems(int section) const
{
    return section >= 0 && section < (int)frames_.size() ? (int)frames_[(size_t)section].size() : 0;
}

void CollectionView::recycle(IndexPath p)
{
    auto it = visible_.find(p);
    if (it == visible_.end())
        return;
    auto cell = it->second;
    visible_.erase(it);
    if (delegate_)
        delegate_->didEndDisplaying(*this, *cell, p);
    cell->removeFromSuperview();
    cell->setSelected(false);
    cell->setHighlighted(false);
    pool_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::reloadData()
{
    std::vector<IndexPath> keys;
    for (auto& [p, c] : visible_)
        keys.push_back(p);
    for (auto& p : keys)
        recycle(p);
    for (auto& [s, h] : headers_) {
        h->removeFromSuperview();
        headerPool_[h->name()].push_back(h);
    }
    headers_.clear();
    selected_.clear();
    layoutValid_ = false;
    setNeedsLayout();
    computeLayout();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& items)
{
    for (auto& p : items)
        recycle(p);
    layoutValid_ = false;
    setNeedsLayout();
}

void CollectionView::insertItems(const std::vector<IndexPath>& items)
{
    std::set<IndexPath> moved;
    for (IndexPath s : selected_) {
        for (auto& r : items)
            if (r.section == s.section && r.row <= s.row)
                ++s.row;
        moved.insert(s);
    }
    selected_ = moved;
    reloadItems(indexPathsForVisibleItems());
}

void CollectionView::deleteItems(const std::vector<IndexPath>& items)
{
    std::set<IndexPath> kept;
    for (IndexPath s : selected_) {
        if (std::find(items.begin(), items.end(), s) != items.end())
            continue;
        int shift = 0;
        for (auto& r : items)
            if (r.section == s.section && r.row < s.row)
                ++shift;
        s.row -= shift;
        kept.insert(s);
    }
    selected_ = kept;
    reloadItems(indexPathsForVisibleItems());
}

void CollectionView::computeLayout()
{
    if (layoutValid_)
        return;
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
                if (!line.empty() && startAcross + need > endAcross + 1e-6)
                    break;
                used = need;
                line.push_back(i);
                sizes.push_back(sz);
                ++i;
            }
            if (!firstLine)
                along += lineSp;
            firstLine = false;
            double lineExtent = 0;
            for (auto& sz : sizes)
                lineExtent = std::max(lineExtent, vertical ? sz.height : sz.width);
            double free = endAcross - startAcross - used;
            double gap = itemSp;
            double pos = startAcross;
            if (line.size() == 1)
                pos = startAcross + std::max(0.0, free) / 2;  // a lone item is centred
            else if (free > 0)
                gap = itemSp + free / (double)(line.size() - 1);  // lines are justified
            for (size_t k = 0; k < line.size(); ++k) {
                Size sz = sizes[k];
                double a = along + (lineExtent - (vertical ? sz.height : sz.width)) / 2;
                frames[(size_t)line[k]] = vertical ? Rect{pos, a, sz.width, sz.height} : Rect{a, pos, sz.width, sz.height};
                pos += (vertical ? sz.width : sz.height) + gap;
            }
            along += lineExtent;
        }
        along += vertical ? in.bottom : in.right;
        frames_.push_back(std::move(frames));
    }
    setContentSize(vertical ? Size{b.width, along} : Size{along, b.height});
}

Rect CollectionView::frameForItem(IndexPath p) const
{
    if (p.section < 0 || p.section >= (int)frames_.size() || p.row < 0 || p.row >= (int)frames_[(size_t)p.section].size())
        return {};
    return frames_[(size_t)p.section][(size_t)p.row];
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point p) const
{
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i)
            if (frames_[s][i].contains(p))
                return IndexPath{(int)s, (int)i};
    return std::nullopt;
}

CollectionViewCell* CollectionView::cellForItem(IndexPath p) const
{
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() const
{
    std::vector<CollectionViewCell*> out;
    for (auto& [p, c] : visible_)
        out.push_back(c.get());
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_)
        out.push_back(p);
    return out;
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    static thread_local bool busy = false;
    if (busy)
        return;
    busy = true;
    if (!(bounds().size == layoutSize_)) {
        layoutSize_ = bounds().size;
        layoutValid_ = false;
    }
    computeLayout();
    Rect vis = bounds();
    std::vector<IndexPath> gone;
    for (auto& [p, c] : visible_)
        if (!frameForItem(p).intersects(vis))
            gone.push_back(p);
    for (auto& p : gone)
        recycle(p);
    for (size_t s = 0; s < frames_.size(); ++s) {
        Rect hf = headerFrames_[s];
        if (!hf.isEmpty() && hf.intersects(vis) && dataSource_ && !headers_.count((int)s)) {
            if (auto h = dataSource_->viewForHeader(*this, (int)s)) {
                headers_[(int)s] = h;
                addSubview(h);
            }
        }
        if (auto it = headers_.find((int)s); it != headers_.end())
            it->second->setFrame(hf);
        for (size_t i = 0; i < frames_[s].size(); ++i) {
            Rect f = frames_[s][i];
            if (!f.intersects(vis) || f.isEmpty())
                continue;
            IndexPath p{(int)s, (int)i};
            auto it = visible_.find(p);
            if (it == visible_.end()) {
                if (!dataSource_)
                    break;
                auto cell = dataSource_->cellForItem(*this, p);
                if (!cell)
                    continue;
                cell->setFrame(f);
                cell->setSelected(selected_.count(p) > 0);
                insertSubview(cell, 0);
                visible_[p] = cell;
                if (delegate_)
                    delegate_->willDisplay(*this, *cell, p);
            } else {
                it->second->setFrame(f);
            }
        }
    }
    busy = false;
}

void CollectionView::selectItem(std::optional<IndexPath> p, bool, ScrollPosition position)
{
    if (!p) {
        for (auto s : std::set<IndexPath>(selected_))
            deselectItem(s, false);
        return;
    }
    if (!allowsMultipleSelection)
        for (auto s : std::set<IndexPath>(selected_))
            if (!(s == *p))
                deselectItem(s, false);
    selected_.insert(*p);
    if (auto* c = cellForItem(*p))
        c->setSelected(true);
    if (position != ScrollPosition::None)
        scrollToItem(*p, position, false);
}

void CollectionView::deselectItem(IndexPath p, bool)
{
    selected_.erase(p);
    if (auto* c = cellForItem(p))
        c->setSelected(false);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }

void CollectionView::tapItem(IndexPath p)
{
    if (!allowsSelection)
        return;
    if (delegate_ && !delegate_->shouldSelectItem(*this, p))
        return;
    if (allowsMultipleSelection && selected_.count(p)) {
        deselectItem(p, false);
        if (delegate_)
            delegate_->didDeselectItem(*this, p);
        return;
    }
    if (!allowsMultipleSelection)
        for (auto s : std::set<IndexPath>(selected_)) {
            if (s == p)
                continue;
            deselectItem(s, false);
            if (delegate_)
                delegate_->didDeselectItem(*this, s);
        }
    selected_.insert(p);
    if (auto* c = cellForItem(p))
        c->setSelected(true);
    if (delegate_)
        delegate_->didSelectItem(*this, p);
}

void CollectionView::scrollToItem(IndexPath p, ScrollPosition position, bool animated)
{
    computeLayout();
    Rect r = frameForItem(p);
    Size b = bounds().size;
    Point o = contentOffset();
    bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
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
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    o = {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
    setContentOffset(o, animated);
}

}  // namespace ui
