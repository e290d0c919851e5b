/*
 * Lays out a data source's sections and rows as one scrolling column and keeps cells only for the
 * rows in view. Setting the data source reloads at once, filling arrays of counts, tops and
 * heights; each layout pass then reads them to recycle cells that left the view and show those
 * that entered. CellReuse handles the pool, the visible cells and the selection, and
 * SectionHeaders the header views. After a change in the data, call the matching reload, insert or
 * delete method; the source must give its new counts by the next layout.
 */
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

#include "platform/ui/CellReuse.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class Label;

enum class CellSelectionStyle { None, Default };

class TableViewCell : public ReusableCell {
public:
    explicit TableViewCell(std::string reuseIdentifier = "");
    const char* className() const override { return "TableViewCell"; }
    // Basic style's label, made on first use.
    Label& textLabel();
    virtual void setSelected(bool selected, bool animated = false);
    virtual void setHighlighted(bool highlighted, bool animated = false);
    CellSelectionStyle selectionStyle = CellSelectionStyle::Default;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> textLabel_;
};

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    // Asked for rows about to be shown and, when the height is automatic, also for rows far out of
    // view just to measure them. A null while measuring makes the row estimatedRowHeight high.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
};

constexpr double kAutomaticDimension = -1;

class TableViewDelegate : public ScrollViewDelegate {
public:
    // kAutomaticDimension: the cell's constraints decide (self-sizing).
    virtual double heightForRow(TableView&, IndexPath);
    // Any negative result selects sectionHeaderHeight, while 0 gives the section no header.
    virtual double heightForHeader(TableView&, int /*section*/) { return -1; }  // -1: the table's
    // Asked only when the section's header height is above zero; the height is reserved even if
    // this returns null.
    virtual std::shared_ptr<View> viewForHeader(TableView&, int /*section*/) { return nullptr; }
    virtual bool shouldHighlightRow(TableView&, IndexPath) { return true; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
    virtual void willDisplay(TableView&, TableViewCell&, IndexPath) {}
    virtual void didEndDisplaying(TableView&, TableViewCell&, IndexPath) {}
};

class TableView : public ScrollView {
public:
    TableView();
    explicit TableView(Rect frame);
    const char* className() const override { return "TableView"; }

    TableViewDataSource* dataSource() const { return dataSource_; }
    // Calls the source before returning, so it must be ready to answer. Setting the same source
    // again works as a full reload.
    void setDataSource(TableViewDataSource* d) { dataSource_ = d; reloadData(); }
    TableViewDelegate* tableDelegate() const { return tableDelegate_; }
    // Also the scroll delegate.
    void setTableDelegate(TableViewDelegate* d);

    // Also what the delegate's default heightForRow returns. Writing the field does not refresh
    // stored geometry, so set it before the data source or call reloadData afterwards.
    double rowHeight = 44;  // or kAutomaticDimension
    // Stands in only when an automatic height has no data source or cell to measure; rows out of
    // view are measured in full, not estimated.
    double estimatedRowHeight = 44;
    double sectionHeaderHeight = 0;
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;

    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    void registerCell(const std::string& identifier, CellFactory factory);
    template <class T>
    void registerCell(const std::string& identifier)
    {
        // T must be constructible from the identifier string and convert to a shared
        // TableViewCell.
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
    TableViewCell* cellForRow(IndexPath indexPath) const { return cells_.cell(indexPath); }
    std::vector<TableViewCell*> visibleCells() const { return cells_.visibleCells(); }
    std::vector<IndexPath> indexPathsForVisibleRows() const { return cells_.visibleIndexPaths(); }

    void layoutSubviews() override;

protected:
    // Scrolling moves no cells here; the next layout pass recycles and shows them, so several
    // offset changes before it cost one pass.
    void contentOffsetDidChange() override { setNeedsLayout(); }

private:
    void init();
    void computeGeometry();
    void invalidateGeometry();
    double heightFor(IndexPath p);
    // Neither this nor the delegate is owned; both must outlive the table or be set to null first.
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    CellReuse<TableView, TableViewCell, TableViewDataSource, TableViewDelegate> cells_;
    SectionHeaders<View> headers_{*this};
    // These arrays are rebuilt together and share the section index: rowTop_[s] and rowHeight_[s]
    // both hold counts_[s] entries. Tops are in content coordinates, and sectionTop_ is where the
    // section's header starts.
    std::vector<int> counts_;
    std::vector<double> sectionTop_, headerHeight_;
    std::vector<std::vector<double>> rowTop_, rowHeight_;
    bool geometryValid_ = false;
    bool reloading_ = false;
    // No real width is negative, so the first layout always computes the geometry.
    double layoutWidth_ = -1;
};

}  // namespace ui
