/*
 * Builds the menu, member, upgrade and rank rows of the family lists. A list's factory loads the
 * cell, setOutlet receives its views by name, and EnsureOutlets fills the gaps before anything
 * dereferences them. Row contents come later through configure, show or the screen itself. The
 * member and rank rows also fit their text in layoutSubviews, since the size depends on the
 * laid-out row.
 */
#include "app/screens/family/FamilyCells.h"

#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "src/core/DebugLog.h"

namespace family {

// Kept out of the LoadCell template, so the header needs no logging include.
void LogNoCell(const char* name) { DebugLog("[Error]: %s: its interface file gave no cell\n", name); }

void RegisterFamilyCellClasses()
{
    // The key is the class name the interface file asks for, and the lambda makes an empty cell
    // whose views arrive afterwards through setOutlet.
    ui::InterfaceFile::registerClass("CustomMenuCollectionViewCell",
                                     [] { return ui::make<CustomMenuCollectionViewCell>(); });
    ui::InterfaceFile::registerClass("CellForStaffFamily", [] { return ui::make<CellForStaffFamily>(); });
    ui::InterfaceFile::registerClass("UpgradeFamilyCollectionViewCell",
                                     [] { return ui::make<UpgradeFamilyCollectionViewCell>(); });
    ui::InterfaceFile::registerClass("RangsFamilyCollectionViewCell",
                                     [] { return ui::make<RangsFamilyCollectionViewCell>(); });
}

void CustomMenuCollectionViewCell::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = LoadCell<CustomMenuCollectionViewCell>(kReuseIdentifier);
        if (auto* row = dynamic_cast<CustomMenuCollectionViewCell*>(cell.get()))
            EnsureOutlets(row->labelNAme);
        // Set in the factory, so a screen that repaints this background for a highlighted row must
        // also paint it back: reuse does not run the factory again.
        cell->layer().setCornerRadius(4);
        cell->setBackgroundColor(ui::Color::white(1, 0.12));
        return cell;
    });
}

bool CustomMenuCollectionViewCell::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (name != "labelNAme" || views.empty())
        return false;
    // The cast gives null for a view that is not a label, and EnsureOutlets in registerIn then
    // fills the field.
    labelNAme = std::dynamic_pointer_cast<ui::Label>(views.front());
    return true;
}

void CellForStaffFamily::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = LoadCell<CellForStaffFamily>(kReuseIdentifier);
        cell->layer().setCornerRadius(4);
        if (auto* member = dynamic_cast<CellForStaffFamily*>(cell.get())) {
            // Must come before setUp, which dereferences nickLabel: with an outlet missing from
            // the file, the other order would use a null pointer.
            EnsureOutlets(member->onlineIndicator, member->nickLabel, member->rankLabel);
            member->nick.setUp(*member, *member->nickLabel);
        }
        return cell;
    });
}

bool CellForStaffFamily::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"nickLabel", &nickLabel},
                                                                         {"rankLabel", &rankLabel}};
    // The labels go through the typed table; the dot is a plain view, so it is matched by name
    // below and stored without a cast.
    if (ConnectNamedOutlet(name, views.front(), labels))
        return true;
    if (name != "onlineIndicator")
        return false;
    onlineIndicator = views.front();
    return true;
}

void CellForStaffFamily::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    // Runs after the base class has laid out the cell, so the nickname is fitted to the row's new
    // size and not the former one.
    nick.layOut();
    // Half the height makes a square dot a circle: a height of 10 gives a radius of 5. The check
    // covers a layout pass that comes before the outlets are filled.
    if (onlineIndicator)
        onlineIndicator->layer().setCornerRadius(onlineIndicator->bounds().height() / 2);
}

void CellForStaffFamily::configure(const std::string& nick, int64_t status, int64_t rank)
{
    nickLabel->setText(nick);
    rankLabel->setText(std::to_string(rank));
    // There is no final else, so a reused cell given a status such as 2 still shows the colour of
    // the member it held before.
    if (status == 1)
        onlineIndicator->setBackgroundColor(ui::Color::rgb(0, 255, 0));
    else if (status == 0)
        onlineIndicator->setBackgroundColor(ui::Color::rgb(255, 0, 0));
}

void UpgradeFamilyCollectionViewCell::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = LoadCell<UpgradeFamilyCollectionViewCell>(kReuseIdentifier);
        if (auto* row = dynamic_cast<UpgradeFamilyCollectionViewCell*>(cell.get()))
            EnsureOutlets(row->levelLabel, row->textLabel);
        cell->layer().setCornerRadius(4);
        cell->setBackgroundColor(ui::Color::white(1, 0.12));
        return cell;
    });
}

bool UpgradeFamilyCollectionViewCell::setOutlet(const std::string& name,
                                                const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // Both texts are labels, so one table is enough; a name outside it returns false.
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"levelLabel", &levelLabel},
                                                                         {"textLabel", &textLabel}};
    return ConnectNamedOutlet(name, views.front(), labels);
}

void RangsFamilyCollectionViewCell::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = LoadCell<RangsFamilyCollectionViewCell>(kReuseIdentifier);
        // EnsureOutlets returns true when the file left something out. The button is then added to
        // the cell by hand, because one made in code has not been placed by the file and could not
        // be seen or tapped.
        if (EnsureOutlets(cell->nameLabel, cell->button))
            cell->addSubview(cell->button);
        // The button is an image view, so interaction is turned on explicitly for it to take taps.
        cell->button->setUserInteractionEnabled(true);
        cell->layer().setCornerRadius(4);
        cell->setBackgroundColor(ui::Color::white(1, 0.12));
        return cell;
    });
}

bool RangsFamilyCollectionViewCell::setOutlet(const std::string& name,
                                              const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"nameLabel", &nameLabel}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"button", &button}};
    return ConnectNamedOutlet(name, views.front(), labels) || ConnectNamedOutlet(name, views.front(), images);
}

void RangsFamilyCollectionViewCell::show(const std::string& name,
                                         std::shared_ptr<const std::vector<std::string>> listNames)
{
    // The list of names is shared between rows rather than copied, since every row needs all of
    // them to arrive at the same size. Nothing is measured here: setNeedsLayout asks for a layout
    // pass, where the size is applied to the new name.
    nameSize_.setList(std::move(listNames));
    nameLabel->setText(name);
    setNeedsLayout();
}

void RangsFamilyCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    // The label may still be null if a layout pass comes before the outlets are filled; nameSize_
    // is then left for the next pass.
    if (nameLabel)
        nameSize_.layOut(*nameLabel);
}

}  // namespace family
