/*
 * Feeds and paints the side menu for whichever settings page owns it. attach has to run first: it
 * registers the cell class and points the list at this object, which then answers for counts,
 * cells, sizes and taps. A tap only reaches the stored callback; the painted row moves when the
 * page calls setCurrent.
 */
#include "app/screens/family/FamilySettingsTabs.h"

#include <algorithm>

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"

namespace family {

FamilySettingsTabs::FamilySettingsTabs(int current, std::function<void(int row)> choose)
    : current_(current), choose_(std::move(choose))
{
}

void FamilySettingsTabs::attach(ui::CollectionView& list, std::weak_ptr<ui::View> band)
{
    band_ = std::move(band);
    list.setBounces(false);
    list.setBackgroundColor(kListBackground.withAlpha(0.49));
    CustomMenuCollectionViewCell::registerIn(list);
    list.setCollectionDelegate(this);
    list.setDataSource(this);
}

void FamilySettingsTabs::setCurrent(ui::CollectionView& list, int current)
{
    // Stored before the reload, because cellForItem compares each row with it to choose the
    // background.
    current_ = current;
    list.reloadData();
}

int FamilySettingsTabs::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(kTitles.size()); }

std::shared_ptr<ui::CollectionViewCell> FamilySettingsTabs::cellForItem(ui::CollectionView& list,
                                                                        ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(CustomMenuCollectionViewCell::kReuseIdentifier, indexPath);
    if (auto* tab = dynamic_cast<CustomMenuCollectionViewCell*>(cell.get());
        tab && indexPath.row >= 0 && indexPath.row < static_cast<int>(kTitles.size())) {
        tab->labelNAme->setText(kTitles[static_cast<size_t>(indexPath.row)]);
        tab->setBackgroundColor(indexPath.row == current_ ? kChosen : ui::Color::white(1, 0.12));
    }
    return cell;
}

std::optional<ui::Size> FamilySettingsTabs::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    auto band = band_.lock();
    // The floors keep both sides positive: a list 8 wide would otherwise give -2, and a band
    // already destroyed counts as height 0.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, band ? band->bounds().height() : 0.0)};
}

void FamilySettingsTabs::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    // Calling an empty std::function throws, so a menu made without a callback ignores taps.
    if (choose_)
        choose_(indexPath.row);
}

}  // namespace family
