/*
 * Builds the cells of the store, task and rating lists. Each list is given a factory that loads a
 * cell from its interface file, during which setOutlet stores the named views in the cell's
 * fields, and then has EnsureOutlets fill the fields still empty. That order lets setFill and
 * configure use the views without null checks. Look settings made in a factory are applied once
 * per cell made, not once per row shown.
 */
#include "app/screens/family/FamilyCatalogueCells.h"

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"

namespace family {

void RegisterFamilyCatalogueCellClasses()
{
    // These names must match the class names written in the interface files, and the registration
    // has to come before a list makes its first cell.
    ui::InterfaceFile::registerClass("CellForStoreFamily", [] { return ui::make<CellForStoreFamily>(); });
    ui::InterfaceFile::registerClass("CellForFamilyTask", [] { return ui::make<CellForFamilyTask>(); });
    ui::InterfaceFile::registerClass("CustomRatingFamilyCollectionViewCell",
                                     [] { return ui::make<CustomRatingFamilyCollectionViewCell>(); });
}

// ---- the store's good ----

void CellForStoreFamily::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        // The view type stays the same whether the file gave the cell or LoadCell made a bare one;
        // in the second case EnsureOutlets has all four views to fill.
        auto cell = LoadCell<CellForStoreFamily>(kReuseIdentifier);
        if (auto* good = dynamic_cast<CellForStoreFamily*>(cell.get()))
            EnsureOutlets(good->bgCell, good->imageCell, good->priceCell, good->titleCell);
        return cell;
    });
}

bool CellForStoreFamily::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // Each table pairs an outlet name with the address of the field to fill, so a new outlet needs
    // a new field, a row here and an argument in the EnsureOutlets call.
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"bgCell", &bgCell},
                                                                             {"imageCell", &imageCell}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"priceCell", &priceCell},
                                                                         {"titleCell", &titleCell}};
    return ConnectNamedOutlet(name, views.front(), images) || ConnectNamedOutlet(name, views.front(), labels);
}

// ---- the task's name ----

void CellForFamilyTask::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = LoadCell<CellForFamilyTask>(kReuseIdentifier);
        if (auto* task = dynamic_cast<CellForFamilyTask*>(cell.get()))
            EnsureOutlets(task->labelCell);
        cell->layer().setCornerRadius(5);
        return cell;
    });
}

bool CellForFamilyTask::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // A view that is not a label leaves labelCell null, though the name counts as handled;
    // EnsureOutlets then supplies the label.
    if (name != "labelCell" || views.empty())
        return false;
    labelCell = std::dynamic_pointer_cast<ui::Label>(views.front());
    return true;
}

// ---- the rating's row ----

void CustomRatingFamilyCollectionViewCell::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = LoadCell<CustomRatingFamilyCollectionViewCell>(kReuseIdentifier);
        if (auto* row = dynamic_cast<CustomRatingFamilyCollectionViewCell*>(cell.get()))
            EnsureOutlets(row->fillView, row->ratingImage, row->imageType, row->numberLabel, row->nickLabel,
                        row->repLabel, row->captureLabel);
        return cell;
    });
}

bool CustomRatingFamilyCollectionViewCell::setOutlet(const std::string& name,
                                                     const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"fillView", &fillView}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"ratingImage", &ratingImage},
                                                                             {"imageType", &imageType}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"numberLabel", &numberLabel},
                                                                         {"nickLabel", &nickLabel},
                                                                         {"repLabel", &repLabel},
                                                                         {"captureLabel", &captureLabel}};
    // The tables are tried in turn by view type, and a name found in none of them returns false.
    return ConnectNamedOutlet(name, views.front(), plain) || ConnectNamedOutlet(name, views.front(), images) ||
           ConnectNamedOutlet(name, views.front(), labels);
}

void CustomRatingFamilyCollectionViewCell::setFill(int row)
{
    // Rows count from zero as the list does: row 0 gets the darker (37, 39, 54), row 1 the lighter
    // (51, 53, 72), row 2 the darker again.
    fillView->setBackgroundColor(row % 2 != 0 ? ui::Color::rgb(51, 53, 72) : ui::Color::rgb(37, 39, 54));
}

void CustomRatingFamilyCollectionViewCell::configure(const std::string& number, const std::string& rep,
                                                     const std::string& capture)
{
    // Writes three of the texts. The nickname, badge and type icon are not touched here, so on a
    // reused cell they stay as they were until the caller sets them.
    numberLabel->setText(number);
    repLabel->setText(rep);
    captureLabel->setText(capture);
}

}  // namespace family
