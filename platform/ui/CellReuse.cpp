// The cell reuse of table and collection views. Sections:
//   the pool, the section headers, the cells' shared part
//   visible cells
//   the data's changes
//   selection
//   the two views' instances

#include "platform/ui/CellReuse.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/TableView.h"
#include "src/core/DebugLog.h"

namespace ui {

// Reuses the view returned last, calling prepareForReuse before handing it out, and runs the
// registered factory only when the pool holds none for the identifier. With neither a pooled view
// nor a factory it logs the identifier and returns null, so callers must check.
template <class V>
std::shared_ptr<V> ReusePool<V>::dequeue(const std::string& identifier)
{
    auto& pool = pool_[identifier];
    if (!pool.empty()) {
        auto v = pool.back();
        pool.pop_back();
        v->prepareForReuse();
        return v;
    }
    auto it = factories_.find(identifier);
    if (it == factories_.end()) {
        DebugLog("[Error]: %s: no %s registered for \"%s\"\n", owner_, kind_, identifier.c_str());
        return nullptr;
    }
    return it->second();
}

// Keeps at most one header per section. With mayMake false, an existing header is only moved and a
// missing one stays missing. When make returns null nothing is stored, so the next call that may
// make one tries again.
template <class V>
void SectionHeaders<V>::place(int section, Rect frame, bool mayMake, const std::function<std::shared_ptr<V>()>& make)
{
    if (mayMake && !headers_.count(section)) {
        if (auto h = make()) {
            headers_[section] = h;
            owner_.addSubview(h);
        }
    }
    if (auto it = headers_.find(section); it != headers_.end())
        it->second->setFrame(frame);
}

// Each header leaves the view tree before putBack receives it, so a pool never holds a view that
// is still on screen. An empty putBack just drops the headers. The map is cleared after the loop
// because the loop walks it.
template <class V>
void SectionHeaders<V>::removeAll(const std::function<void(const std::shared_ptr<V>&)>& putBack)
{
    for (auto& [s, h] : headers_) {
        h->removeFromSuperview();
        if (putBack)
            putBack(h);
    }
    headers_.clear();
}

ReusableCell::ReusableCell(Rect frame, std::string reuseIdentifier)
    : View(frame), reuseIdentifier_(std::move(reuseIdentifier))
{
    content_ = make<View>(Rect{0, 0, frame.width(), frame.height()});
    content_->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    addSubview(content_);
}

// hideSelection overrides both flags for the background only: selected true with hideSelection
// true stores the selection but keeps the background hidden.
void ReusableCell::setSelectionState(bool selected, bool highlighted, bool hideSelection)
{
    selected_ = selected;
    highlighted_ = highlighted;
    if (selectedBackground_)
        selectedBackground_->setHidden(!(selected || highlighted) || hideSelection);
}

// Goes in at index 0, under everything else. A selected background already there is pushed to 1,
// so setting the two in either order gives the same stacking, with the content view above both.
void ReusableCell::setBackgroundView(std::shared_ptr<View> v) { replace(background_, std::move(v), 0); }

void ReusableCell::setSelectedBackgroundView(std::shared_ptr<View> v)
{
    // Over the background view, when there is one.
    replace(selectedBackground_, std::move(v), background_ ? 1 : 0);
    if (selectedBackground_)
        selectedBackground_->setHidden(!selected_);
}

// The slot is the member itself, passed by reference. The old view must be detached before the
// slot is overwritten, or it would stay a subview with nothing here pointing to it. A null view
// just empties the slot.
void ReusableCell::replace(std::shared_ptr<View>& slot, std::shared_ptr<View> v, size_t index)
{
    if (slot)
        slot->removeFromSuperview();
    slot = std::move(v);
    if (slot)
        insertSubview(slot, index);
    setNeedsLayout();
}

void ReusableCell::layoutSubviews()
{
    View::layoutSubviews();
    content_->setFrame(bounds());
    if (background_)
        background_->setFrame(bounds());
    if (selectedBackground_)
        selectedBackground_->setFrame(bounds());
}

// ---- visible cells ----

template <class Owner, class Cell, class DataSource, class Delegate>
Cell* CellReuse<Owner, Cell, DataSource, Delegate>::cell(IndexPath p) const
{
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second.get();
}

template <class Owner, class Cell, class DataSource, class Delegate>
std::vector<Cell*> CellReuse<Owner, Cell, DataSource, Delegate>::visibleCells() const
{
    std::vector<Cell*> out;
    for (auto& [p, c] : visible_)
        out.push_back(c.get());
    return out;
}

template <class Owner, class Cell, class DataSource, class Delegate>
std::vector<IndexPath> CellReuse<Owner, Cell, DataSource, Delegate>::visibleIndexPaths() const
{
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_)
        out.push_back(p);
    return out;
}

// Does nothing for a path that has no cell, so repeated or off-screen paths are harmless. The
// selection set is left alone: a selected row that scrolls away is shown selected again when it
// returns.
template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::recycle(IndexPath p)
{
    auto it = visible_.find(p);
    if (it == visible_.end())
        return;
    // A copy, since the erase below destroys the map's entry. Erasing before the delegate is told
    // means that cell(p) already gives null inside didEndDisplaying.
    auto c = it->second;
    visible_.erase(it);
    if (Delegate* d = delegate())
        d->didEndDisplaying(owner_, *c, p);
    c->removeFromSuperview();
    // Cleared before pooling, so the next row to use the cell does not inherit the look of this
    // one.
    c->setSelected(false);
    c->setHighlighted(false);
    putBack(c);
}

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::recycleAll()
{
    // Walks a copy of the paths, because recycle erases from visible_.
    for (IndexPath p : visibleIndexPaths())
        recycle(p);
}

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::recycleOutside(Rect visible,
                                                                   const std::function<Rect(IndexPath)>& frameOf)
{
    // Collected first and recycled afterwards, since erasing while walking visible_ would break
    // the loop.
    std::vector<IndexPath> gone;
    for (auto& [p, c] : visible_)
        if (!frameOf(p).intersects(visible))
            gone.push_back(p);
    for (IndexPath p : gone)
        recycle(p);
}

// Returns false only when a new cell is needed and there is no data source. A null cell from the
// source still gives true, but nothing is recorded, so the source is asked again on the next call.
template <class Owner, class Cell, class DataSource, class Delegate>
bool CellReuse<Owner, Cell, DataSource, Delegate>::show(IndexPath p, Rect frame)
{
    if (auto it = visible_.find(p); it != visible_.end()) {
        it->second->setFrame(frame);
        return true;
    }
    DataSource* source = owner_.dataSource();
    if (!source)
        return false;
    auto c = (source->*calls_.cellFor)(owner_, p);
    if (!c)
        return true;
    c->setFrame(frame);
    c->setSelected(selected_.count(p) > 0);
    // Index 0 puts cells beneath subviews added on top, such as the section headers.
    owner_.insertSubview(c, 0);
    // Recorded before willDisplay, so the delegate can already find the cell by its path.
    visible_[p] = c;
    if (Delegate* d = delegate())
        d->willDisplay(owner_, *c, p);
    return true;
}

// ---- the data's changes ----

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::reset()
{
    // The selection is emptied without any didDeselect call.
    recycleAll();
    selected_.clear();
}

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::reload(const std::vector<IndexPath>& paths)
{
    // Only takes the cells away; a later show asks the data source for new ones. The selection is
    // kept.
    for (IndexPath p : paths)
        recycle(p);
}

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::insert(const std::vector<IndexPath>& inserted)
{
    // Selections at or after an inserted row move down.
    std::set<IndexPath> moved;
    // Each comparison uses the row as already moved, so the inserted paths need ascending order.
    // With row 3 selected and rows 2 and 4 inserted, 2 <= 3 moves it to 4, then 4 <= 4 moves it to
    // 5.
    for (IndexPath s : selected_) {
        for (auto& r : inserted)
            if (r.section == s.section && r.row <= s.row)
                ++s.row;
        moved.insert(s);
    }
    selected_ = moved;
    // Cells are keyed by path, and the paths after an insertion now mean other rows, so none can
    // stay.
    recycleAll();
}

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::remove(const std::vector<IndexPath>& deleted)
{
    // Selections of deleted rows go; those after them move up.
    std::set<IndexPath> kept;
    for (IndexPath s : selected_) {
        if (std::find(deleted.begin(), deleted.end(), s) != deleted.end())
            continue;
        // Counted against the unchanged row and subtracted once, so the order of the deleted paths
        // does not matter: row 5 with rows 1 and 3 deleted becomes 3. Each path should be listed
        // once, as a repeat would count again.
        int shift = 0;
        for (auto& r : deleted)
            if (r.section == s.section && r.row < s.row)
                ++shift;
        s.row -= shift;
        kept.insert(s);
    }
    selected_ = kept;
    recycleAll();
}

// ---- selection ----

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::addTapSelection()
{
    auto tapGesture = std::make_shared<TapGestureRecognizer>();
    tapGesture->setName(calls_.tapName);
    tapGesture->setCancelsTouchesInView(false);
    // The action holds a bare this, so this object must outlive any tap the recognizer can still
    // deliver.
    tapGesture->addAction([this](GestureRecognizer& g) {
        if (!owner_.allowsSelection)
            return;
        if (auto p = (owner_.*calls_.indexPathAt)(g.locationIn(&owner_)))
            tap(*p);
    });
    owner_.addGestureRecognizer(tapGesture);
}

// Selection from code: unlike tap, it neither asks shouldSelect nor tells the delegate, and it
// does not check allowsSelection. No path means clear everything.
template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::select(std::optional<IndexPath> p, ScrollPosition position)
{
    if (!p) {
        // A copy, because deselect erases from selected_ during the loop.
        for (auto s : std::set<IndexPath>(selected_))
            deselect(s);
        return;
    }
    if (!owner_.allowsMultipleSelection)
        for (auto s : std::set<IndexPath>(selected_))
            if (!(s == *p))
                deselect(s);
    selected_.insert(*p);
    if (Cell* c = cell(*p))
        c->setSelected(true);
    if (position != ScrollPosition::None)
        (owner_.*calls_.scrollTo)(*p, position, false);
}

// Updates the set and, if the row has a cell, its look. A row off screen needs only the set, which
// show reads later.
template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::deselect(IndexPath p)
{
    selected_.erase(p);
    if (Cell* c = cell(p))
        c->setSelected(false);
}

// The delegate can refuse first, and that refusal also covers a tap that would deselect. With
// multiple selection, tapping a selected row toggles it off. With single selection the row stays
// selected and didSelect is sent again.
template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::tap(IndexPath p)
{
    if (!owner_.allowsSelection)
        return;
    if (Delegate* d = delegate(); d && !(d->*calls_.shouldSelect)(owner_, p))
        return;
    if (owner_.allowsMultipleSelection && selected_.count(p)) {
        deselect(p);
        tell(calls_.didDeselect, p);
        return;
    }
    // Others are deselected and reported before the new row is added, so didDeselect arrives ahead
    // of didSelect. The copy also keeps the loop valid if the delegate changes the selection in
    // between.
    if (!owner_.allowsMultipleSelection)
        for (auto s : std::set<IndexPath>(selected_)) {
            if (s == p)
                continue;
            deselect(s);
            tell(calls_.didDeselect, s);
        }
    selected_.insert(p);
    if (Cell* c = cell(p))
        c->setSelected(true);
    tell(calls_.didSelect, p);
}

template <class Owner, class Cell, class DataSource, class Delegate>
void CellReuse<Owner, Cell, DataSource, Delegate>::tell(void (Delegate::*call)(Owner&, IndexPath), IndexPath p) const
{
    if (Delegate* d = delegate())
        (d->*call)(owner_, p);
}

// ---- the two views' instances ----

template class ReusePool<TableViewCell>;
// The template members are defined in this .cpp, so another cell or header type needs its own line
// here to link.
template class ReusePool<CollectionViewCell>;
template class ReusePool<CollectionReusableView>;
template class SectionHeaders<View>;
template class SectionHeaders<CollectionReusableView>;
// Both views share one body; where their method names differ, it goes through the member pointers
// in calls_.
template class CellReuse<TableView, TableViewCell, TableViewDataSource, TableViewDelegate>;
template class CellReuse<CollectionView, CollectionViewCell, CollectionViewDataSource, CollectionViewDelegate>;

}  // namespace ui
