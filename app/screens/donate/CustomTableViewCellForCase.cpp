/*
 * Builds the rows of a one-label list from an interface file. registerIn ties a class factory and
 * a cell builder to one identifier; the builder loads the file and returns the first object of
 * this class. setOutlet keeps the label only weakly, so it lives as long as the view tree holds
 * it.
 */
#include "app/screens/donate/CustomTableViewCellForCase.h"

#include "src/core/DebugLog.h"

CustomTableViewCellForCase::CustomTableViewCellForCase(std::string reuseIdentifier)
    : ui::TableViewCell(std::move(reuseIdentifier))
{
    selectionStyle = ui::CellSelectionStyle::None;
}

bool CustomTableViewCellForCase::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (name != "detailName" || views.empty())
        return false;
    // A view that is not a label leaves detailName empty; registerIn then finds it expired and
    // adds a plain label.
    detailName = std::dynamic_pointer_cast<ui::Label>(views.front());
    return true;
}

void CustomTableViewCellForCase::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    // Square again: the screen rounds only the rows that are first or last now.
    layer().setCornerRadius(0);
}

void CustomTableViewCellForCase::registerIn(ui::TableView& list)
{
    ui::InterfaceFile::registerClass(kReuseIdentifier, [] { return ui::make<CustomTableViewCellForCase>(); });
    list.registerCell(kReuseIdentifier, [](const std::string&) -> std::shared_ptr<ui::TableViewCell> {
        for (auto& o : ui::InterfaceFile::load(kReuseIdentifier))
            if (auto cell = std::dynamic_pointer_cast<CustomTableViewCellForCase>(o)) {
                if (cell->detailName.expired()) {
                    // Kept by the row, since the outlet itself is weak.
                    DebugLog("[Error]: CustomTableViewCellForCase: the interface file gave no detailName\n");
                    auto label = ui::make<ui::Label>();
                    cell->contentView().addSubview(label);
                    cell->detailName = label;
                }
                return cell;
            }
        // Reached when the load yields no object of this class: the list still gets a row with a
        // label, built in code.
        DebugLog("[Error]: CustomTableViewCellForCase: no row in its interface file\n");
        auto cell = ui::make<CustomTableViewCellForCase>();
        auto label = ui::make<ui::Label>();
        cell->contentView().addSubview(label);
        cell->detailName = label;
        return cell;
    });
}
