// Table views and their cells.

#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Label.h"

namespace ui {

namespace {
// Limits the number of sections and, separately, the rows in each section. The same clamp turns a
// negative count from a data source into zero.
constexpr int kMaxRows = 1000000;

// Gives the shared CellReuse code the table's own methods to call. The entries are matched by
// position, so their order must follow the fields of Calls.
const CellReuse<TableView, TableViewCell, TableViewDataSource, TableViewDelegate>::Calls kTableCalls{
    "TableView",
    "tableSelection",
    &TableView::tableDelegate,
    &TableViewDataSource::cellForRow,
    &TableViewDelegate::shouldHighlightRow,
    &TableViewDelegate::didSelectRow,
    &TableViewDelegate::didDeselectRow,
    &TableView::indexPathForRow,
    &TableView::scrollToRow,
};
}  // namespace

// ---- cell ----

TableViewCell::TableViewCell(std::string id) : ReusableCell(Rect{0, 0, 320, 44}, std::move(id))
{
    setBackgroundColor(Color::white());
}

Label& TableViewCell::textLabel()
{
    // Made on demand, so cells that build their own content carry no unused label.
    if (!textLabel_) {
        textLabel_ = make<Label>();
        contentView().addSubview(textLabel_);
        setNeedsLayout();
    }
    return *textLabel_;
}

void TableViewCell::setSelected(bool s, bool)
{
    // Both states are set together, so the highlight is passed back unchanged; setHighlighted does
    // the same with the selection.
    setSelectionState(s, isHighlighted(), selectionStyle == CellSelectionStyle::None);
}

void TableViewCell::setHighlighted(bool h, bool)
{
    setSelectionState(isSelected(), h, selectionStyle == CellSelectionStyle::None);
}

void TableViewCell::layoutSubviews()
{
    ReusableCell::layoutSubviews();
    // Tests the member because calling textLabel() here would create a label in each cell laid
    // out.
    if (textLabel_)
        textLabel_->setFrame(bounds().inset({0, 16, 0, 16}));
}

// ---- delegate default ----

double TableViewDelegate::heightForRow(TableView& t, IndexPath) { return t.rowHeight; }

// ---- table ----

TableView::TableView() : cells_(*this, kTableCalls) { init(); }
TableView::TableView(Rect frame) : ScrollView(frame), cells_(*this, kTableCalls) { init(); }

void TableView::init()
{
    // Makes the vertical axis count as scrollable even when the rows do not fill the view.
    alwaysBounceVertical = true;
    cells_.addTapSelection();
}

void TableView::setTableDelegate(TableViewDelegate* d)
{
    // One object serves as both table and scroll delegate. It may supply row and header heights,
    // so the stored geometry is dropped.
    tableDelegate_ = d;
    setDelegate(d);
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::registerCell(const std::string& identifier, CellFactory factory)
{
    // The pool's factory takes no arguments, so the identifier is bound in for the caller's
    // factory to receive.
    cells_.pool.registerFactory(identifier, [factory = std::move(factory), identifier] { return factory(identifier); });
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, IndexPath)
{
    // The index path plays no part: cells are looked up by identifier alone.
    return cells_.pool.dequeue(identifier);
}

int TableView::numberOfRows(int section) const
{
    // Answers from the last geometry pass without asking the data source; an unknown section has 0
    // rows.
    return section >= 0 && section < (int)counts_.size() ? counts_[(size_t)section] : 0;
}

void TableView::reloadData()
{
    cells_.reset();
    headers_.removeAll();
    invalidateGeometry();
    // Computed at once and not left to layout, so row counts and content size are right when this
    // returns.
    computeGeometry();
}

void TableView::invalidateGeometry()
{
    // Only marks the geometry stale. Until the next layout or scrollToRow recomputes it,
    // rectForRow and numberOfRows still give the old answers.
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::reloadRows(const std::vector<IndexPath>& rows) { cells_.reload(rows); invalidateGeometry(); }
void TableView::insertRows(const std::vector<IndexPath>& rows) { cells_.insert(rows); invalidateGeometry(); }
void TableView::deleteRows(const std::vector<IndexPath>& rows) { cells_.remove(rows); invalidateGeometry(); }

double TableView::heightFor(IndexPath p)
{
    double h = tableDelegate_ ? tableDelegate_->heightForRow(*this, p) : rowHeight;
    // Tested before the clamp, which would turn the automatic marker of -1 into a height of 0.
    if (h != kAutomaticDimension)
        return std::max(0.0, h);
    // Self-sizing: the cell's constraints at the table's width decide the height.
    if (!dataSource_)
        return estimatedRowHeight;
    auto cell = dataSource_->cellForRow(*this, p);
    if (!cell)
        return estimatedRowHeight;
    // The width is fixed first, since the height of wrapped text depends on it.
    cell->setFrame({0, 0, bounds().width(), cell->frame().height()});
    cell->contentView().setFrame(cell->bounds());
    Size s = cell->contentView().systemLayoutSizeFitting({bounds().width(), 0}, kPriorityRequired, kPriorityFittingSize);
    // Back to the pool after measuring, so that the next row can use the same cell and not need a
    // new one.
    cells_.putBack(cell);
    return std::ceil(std::max(0.0, s.height));
}

void TableView::computeGeometry()
{
    // Marked valid before the work starts, so a data source or delegate that calls back into
    // scrollToRow returns here at once and does not recurse.
    if (std::exchange(geometryValid_, true))
        return;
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
            // Tops pile up from a running y: a 20 point header and two 44 point rows give tops 20
            // and 64, and the next section starts at 108.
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
    // A path that no longer exists gives an empty rectangle, not an out-of-range read; layout may
    // ask about rows that have since been deleted.
    if (p.section < 0 || p.section >= (int)rowTop_.size() || p.row < 0 || p.row >= (int)rowTop_[(size_t)p.section].size())
        return {};
    return {0, rowTop_[(size_t)p.section][(size_t)p.row], bounds().width(), rowHeight_[(size_t)p.section][(size_t)p.row]};
}

std::optional<IndexPath> TableView::indexPathForRow(Point p) const
{
    for (size_t s = 0; s < rowTop_.size(); ++s) {
        auto& tops = rowTop_[s];
        // Finds the last row whose top is at or above the point. With tops 20 and 64 and heights
        // 44, y = 70 gives row 1, while y = 10 lies in the header and matches no row. A point on a
        // shared edge belongs to the lower row.
        auto it = std::upper_bound(tops.begin(), tops.end(), p.y);
        if (it == tops.begin())
            continue;
        size_t r = (size_t)(it - tops.begin()) - 1;
        if (p.y < tops[r] + rowHeight_[s][r] && p.x >= 0 && p.x < bounds().width())
            return IndexPath{(int)s, (int)r};
    }
    return std::nullopt;
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Data source and delegate calls made below could lead back into layout; a nested pass would
    // change the cells while this one is walking them.
    if (reloading_)
        return;
    reloading_ = true;
    // Self-sized heights depend on the width. Scrolling changes only the origin, so it reuses the
    // stored geometry.
    if (bounds().width() != layoutWidth_) {
        layoutWidth_ = bounds().width();
        geometryValid_ = false;
    }
    computeGeometry();
    // The bounds origin is the scroll offset, so this is already in the same coordinates as the
    // rows.
    Rect vis = bounds();
    // Rows that left the visible area go back to the pool.
    cells_.recycleOutside(vis, [this](IndexPath p) { return rectForRow(p); });
    for (size_t s = 0; s < rowTop_.size(); ++s) {
        if (headerHeight_[s] > 0 && tableDelegate_)
            headers_.place((int)s, {0, sectionTop_[s], vis.width(), headerHeight_[s]}, true,
                           [&] { return tableDelegate_->viewForHeader(*this, (int)s); });
        auto& tops = rowTop_[s];
        // Starts at the last row whose top is at or above the visible edge, as it may still be
        // partly in view. For 44 point rows from 0 and a visible range of 100 to 300, that is row
        // 2 (top 88), and the loop stops at row 7 (top 308).
        auto first = std::upper_bound(tops.begin(), tops.end(), vis.minY());
        size_t r = first == tops.begin() ? 0 : (size_t)(first - tops.begin()) - 1;
        for (; r < tops.size() && tops[r] < vis.maxY(); ++r) {
            IndexPath p{(int)s, (int)r};
            Rect f = rectForRow(p);
            if (f.height() <= 0 || !f.intersects(vis))
                continue;
            // Gives up on the rest of this section only; later sections are still tried.
            if (!cells_.show(p, f))
                break;
        }
    }
    reloading_ = false;
}

void TableView::selectRow(std::optional<IndexPath> p, bool, ScrollPosition position) { cells_.select(p, position); }
void TableView::deselectRow(IndexPath p, bool) { cells_.deselect(p); }
void TableView::tapRow(IndexPath p) { cells_.tap(p); }
std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return cells_.selectedIndexPaths(); }

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    std::vector<IndexPath> selected = cells_.selectedIndexPaths();
    if (selected.empty())
        return std::nullopt;
    return selected.front();
}

void TableView::scrollToRow(IndexPath p, ScrollPosition position, bool animated)
{
    // The rows may have changed since the last layout, and the target must be measured against
    // current positions.
    computeGeometry();
    Rect r = rectForRow(p);
    // Recognizes the empty rectangle of an unknown path. The first row is let through because it
    // may really have no height and sit at 0.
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
        // A row from 400 to 444 in a view 300 high gives 422 - 150 = 272.
        y = r.midY() - h / 2;
        break;
    case ScrollPosition::Bottom:
        y = r.maxY() - h;
        break;
    default:
        // With no position named, the table moves just far enough to show the row, and not at all
        // if it is fully in view.
        if (r.minY() < y)
            y = r.minY();
        else if (r.maxY() > y + h)
            y = r.maxY() - h;
        break;
    }
    // Rows near the ends cannot reach the asked position: centring a first row of 44 points in
    // that view gives -128, which becomes 0 without insets.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

}  // namespace ui
