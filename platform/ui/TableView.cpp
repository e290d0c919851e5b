// Table views and their cells.

#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "src/core/DebugLog.h"

namespace ui {

namespace {
constexpr int kMaxRows = 1000000;
}

// ---- cell ----

TableViewCell::TableViewCell(std::string id) : View(Rect{0, 0, 320, 44}), reuseIdentifier_(std::move(id))
{
    setBackgroundColor(Color::white());
    content_ = make<View>(Rect{0, 0, 320, 44});
    content_->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    addSubview(content_);
}

Label& TableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = make<Label>();
        content_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return *textLabel_;
}

void TableViewCell::setSelected(bool s, bool)
{
    selected_ = s;
    if (selectedBackground_)
        selectedBackground_->setHidden(!(s || highlighted_) || selectionStyle == CellSelectionStyle::None);
}

void TableViewCell::setHighlighted(bool h, bool)
{
    highlighted_ = h;
    if (selectedBackground_)
        selectedBackground_->setHidden(!(selected_ || h) || selectionStyle == CellSelectionStyle::None);
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v)
{
    if (selectedBackground_)
        selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(v);
    if (selectedBackground_) {
        insertSubview(selectedBackground_, 0);
        selectedBackground_->setHidden(!selected_);
    }
    setNeedsLayout();
}

void TableViewCell::layoutSubviews()
{
    View::layoutSubviews();
    content_->setFrame(bounds());
    if (selectedBackground_)
        selectedBackground_->setFrame(bounds());
    if (textLabel_)
        textLabel_->setFrame(bounds().inset({0, 16, 0, 16}));
}

// ---- delegate default ----

double TableViewDelegate::heightForRow(TableView& t, IndexPath) { return t.rowHeight; }

// ---- table ----

TableView::TableView() { init(); }
TableView::TableView(Rect frame) : ScrollView(frame) { init(); }

void TableView::init()
{
    alwaysBounceVertical = true;
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setName("tableSelection");
    tap->setCancelsTouchesInView(false);
    tap->addAction([this](GestureRecognizer& g) {
        if (!allowsSelection)
            return;
        if (auto p = indexPathForRow(g.locationIn(this)))
            tapRow(*p);
    });
    addGestureRecognizer(tap);
}

void TableView::setTableDelegate(TableViewDelegate* d)
{
    tableDelegate_ = d;
    setDelegate(d);
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::registerCell(const std::string& identifier, CellFactory factory) { factories_[identifier] = std::move(factory); }

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, IndexPath)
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
        DebugLog("[Error]: TableView: no cell registered for \"%s\"\n", identifier.c_str());
        return nullptr;
    }
    return it->second(identifier);
}

int TableView::numberOfRows(int section) const
{
    return section >= 0 && section < (int)counts_.size() ? counts_[(size_t)section] : 0;
}

void TableView::recycle(IndexPath p)
{
    auto it = visible_.find(p);
    if (it == visible_.end())
        return;
    auto cell = it->second;
    visible_.erase(it);
    if (tableDelegate_)
        tableDelegate_->didEndDisplaying(*this, *cell, p);
    cell->removeFromSuperview();
    cell->setSelected(false);
    cell->setHighlighted(false);
    pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::reloadData()
{
    std::vector<IndexPath> keys;
    for (auto& [p, c] : visible_)
        keys.push_back(p);
    for (auto& p : keys)
        recycle(p);
    for (auto& [s, h] : headers_)
        h->removeFromSuperview();
    headers_.clear();
    selected_.clear();
    geometryValid_ = false;
    setNeedsLayout();
    computeGeometry();
}

void TableView::reloadRows(const std::vector<IndexPath>& rows)
{
    for (auto& p : rows)
        recycle(p);
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::insertRows(const std::vector<IndexPath>& rows)
{
    // Selections after the inserted rows move down.
    std::set<IndexPath> moved;
    for (IndexPath s : selected_) {
        for (auto& r : rows)
            if (r.section == s.section && r.row <= s.row)
                ++s.row;
        moved.insert(s);
    }
    selected_ = moved;
    std::vector<IndexPath> keys;
    for (auto& [p, c] : visible_)
        keys.push_back(p);
    for (auto& p : keys)
        recycle(p);
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::deleteRows(const std::vector<IndexPath>& rows)
{
    std::set<IndexPath> kept;
    for (IndexPath s : selected_) {
        bool gone = std::find(rows.begin(), rows.end(), s) != rows.end();
        if (gone)
            continue;
        int shift = 0;
        for (auto& r : rows)
            if (r.section == s.section && r.row < s.row)
                ++shift;
        s.row -= shift;
        kept.insert(s);
    }
    selected_ = kept;
    std::vector<IndexPath> keys;
    for (auto& [p, c] : visible_)
        keys.push_back(p);
    for (auto& p : keys)
        recycle(p);
    geometryValid_ = false;
    setNeedsLayout();
}

double TableView::heightFor(IndexPath p)
{
    double h = tableDelegate_ ? tableDelegate_->heightForRow(*this, p) : rowHeight;
    if (h != kAutomaticDimension)
        return std::max(0.0, h);
    // Self-sizing: the cell's constraints at the table's width decide the height.
    if (!dataSource_)
        return estimatedRowHeight;
    auto cell = dataSource_->cellForRow(*this, p);
    if (!cell)
        return estimatedRowHeight;
    cell->setFrame({0, 0, bounds().width(), cell->frame().height()});
    cell->contentView().setFrame(cell->bounds());
    Size s = cell->contentView().systemLayoutSizeFitting({bounds().width(), 0}, kPriorityRequired, kPriorityFittingSize);
    pool_[cell->reuseIdentifier()].push_back(cell);
    return std::ceil(std::max(0.0, s.height));
}

void TableView::computeGeometry()
{
    if (geometryValid_)
        return;
    geometryValid_ = true;
    counts_.clear();
    rowTop_.clear();
    rowHeight_.clear();
    sectionTop_.clear();
    headerHeight_.clear();
    if (!dataSource_) {
        setContentSize({bounds().width(), 0});
        return;
    }
    int sections = std::clamp(dataSource_->numberOfSections(*this), 0, kMaxRows);
    double y = 0;
    for (int s = 0; s < sections; ++s) {
        int rows = std::clamp(dataSource_->numberOfRows(*this, s), 0, kMaxRows);
        counts_.push_back(rows);
        sectionTop_.push_back(y);
        double hh = tableDelegate_ ? tableDelegate_->heightForHeader(*this, s) : -1;
        if (hh < 0)
            hh = sectionHeaderHeight;
        headerHeight_.push_back(hh);
        y += hh;
        std::vector<double> tops, heights;
        for (int r = 0; r < rows; ++r) {
            double h = heightFor({s, r});
            tops.push_back(y);
            heights.push_back(h);
            y += h;
        }
        rowTop_.push_back(std::move(tops));
        rowHeight_.push_back(std::move(heights));
    }
    setContentSize({bounds().width(), y});
}

Rect TableView::rectForRow(IndexPath p) const
{
    if (p.section < 0 || p.section >= (int)rowTop_.size() || p.row < 0 || p.row >= (int)rowTop_[(size_t)p.section].size())
        return {};
    return {0, rowTop_[(size_t)p.section][(size_t)p.row], bounds().width(), rowHeight_[(size_t)p.section][(size_t)p.row]};
}

std::optional<IndexPath> TableView::indexPathForRow(Point p) const
{
    for (size_t s = 0; s < rowTop_.size(); ++s) {
        auto& tops = rowTop_[s];
        auto it = std::upper_bound(tops.begin(), tops.end(), p.y);
        if (it == tops.begin())
            continue;
        size_t r = (size_t)(it - tops.begin()) - 1;
        if (p.y < tops[r] + rowHeight_[s][r] && p.x >= 0 && p.x < bounds().width())
            return IndexPath{(int)s, (int)r};
    }
    return std::nullopt;
}

TableViewCell* TableView::cellForRow(IndexPath p) const
{
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> out;
    for (auto& [p, c] : visible_)
        out.push_back(c.get());
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_)
        out.push_back(p);
    return out;
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (reloading_)
        return;
    reloading_ = true;
    if (bounds().width() != layoutWidth_) {
        layoutWidth_ = bounds().width();
        geometryValid_ = false;
    }
    computeGeometry();
    Rect vis = bounds();
    // Rows that left the visible area go back to the pool.
    std::vector<IndexPath> gone;
    for (auto& [p, c] : visible_)
        if (!rectForRow(p).intersects(vis))
            gone.push_back(p);
    for (auto& p : gone)
        recycle(p);
    for (size_t s = 0; s < rowTop_.size(); ++s) {
        // Section header.
        if (headerHeight_[s] > 0 && tableDelegate_) {
            Rect hr{0, sectionTop_[s], vis.width(), headerHeight_[s]};
            if (!headers_.count((int)s)) {
                if (auto h = tableDelegate_->viewForHeader(*this, (int)s)) {
                    headers_[(int)s] = h;
                    addSubview(h);
                }
            }
            if (auto it = headers_.find((int)s); it != headers_.end())
                it->second->setFrame(hr);
        }
        auto& tops = rowTop_[s];
        auto first = std::upper_bound(tops.begin(), tops.end(), vis.minY());
        size_t r = first == tops.begin() ? 0 : (size_t)(first - tops.begin()) - 1;
        for (; r < tops.size() && tops[r] < vis.maxY(); ++r) {
            IndexPath p{(int)s, (int)r};
            Rect f = rectForRow(p);
            if (f.height() <= 0 || !f.intersects(vis))
                continue;
            auto it = visible_.find(p);
            if (it == visible_.end()) {
                if (!dataSource_)
                    break;
                auto cell = dataSource_->cellForRow(*this, p);
                if (!cell)
                    continue;
                cell->setFrame(f);
                cell->setSelected(selected_.count(p) > 0);
                insertSubview(cell, 0);
                visible_[p] = cell;
                if (tableDelegate_)
                    tableDelegate_->willDisplay(*this, *cell, p);
            } else {
                it->second->setFrame(f);
            }
        }
    }
    reloading_ = false;
}

void TableView::selectRow(std::optional<IndexPath> p, bool, ScrollPosition position)
{
    if (!p) {
        for (auto s : std::set<IndexPath>(selected_))
            deselectRow(s, false);
        return;
    }
    if (!allowsMultipleSelection)
        for (auto s : std::set<IndexPath>(selected_))
            if (!(s == *p))
                deselectRow(s, false);
    selected_.insert(*p);
    if (auto* c = cellForRow(*p))
        c->setSelected(true);
    if (position != ScrollPosition::None)
        scrollToRow(*p, position, false);
}

void TableView::deselectRow(IndexPath p, bool)
{
    selected_.erase(p);
    if (auto* c = cellForRow(p))
        c->setSelected(false);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (selected_.empty())
        return std::nullopt;
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

void TableView::tapRow(IndexPath p)
{
    if (!allowsSelection)
        return;
    if (tableDelegate_ && !tableDelegate_->shouldHighlightRow(*this, p))
        return;
    if (allowsMultipleSelection && selected_.count(p)) {
        deselectRow(p, false);
        if (tableDelegate_)
            tableDelegate_->didDeselectRow(*this, p);
        return;
    }
    if (!allowsMultipleSelection) {
        for (auto s : std::set<IndexPath>(selected_)) {
            if (s == p)
                continue;
            deselectRow(s, false);
            if (tableDelegate_)
                tableDelegate_->didDeselectRow(*this, s);
        }
    }
    selected_.insert(p);
    if (auto* c = cellForRow(p))
        c->setSelected(true);
    if (tableDelegate_)
        tableDelegate_->didSelectRow(*this, p);
}

void TableView::scrollToRow(IndexPath p, ScrollPosition position, bool animated)
{
    computeGeometry();
    Rect r = rectForRow(p);
    if (r.height() <= 0 && r.y() == 0 && !(p.section == 0 && p.row == 0))
        return;
    double h = bounds().height();
    double y = contentOffset().y;
    switch (position) {
    case ScrollPosition::Top:
        y = r.minY();
        break;
    case ScrollPosition::Middle:
    case ScrollPosition::CenteredVertically:
        y = r.midY() - h / 2;
        break;
    case ScrollPosition::Bottom:
        y = r.maxY() - h;
        break;
    default:
        if (r.minY() < y)
            y = r.minY();
        else if (r.maxY() > y + h)
            y = r.maxY() - h;
        break;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

}  // namespace ui
