/*
 * Maps a tapped wheel-part tile to an id and an editor, chosen by the tab the screen was built
 * with. Clearance and wheel settings open the slider panel, the first rims tile and the suspension
 * tiles open the detail screen through openDetail, and the other rims tile opens the colour
 * screen. Whichever branch runs, tileTapped ends by sending id, which keeps its former value when
 * no branch set it.
 */
#include "app/screens/tuning/TuningChoiceViewControllerForTire.h"

#include "app/screens/tuning/ChangeColorViewController.h"
#include "app/screens/tuning/PanelRegularViewController.h"
#include "app/screens/tuning/TuningViewController.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {
std::string TireTileText(const std::vector<std::string>& texts, int row)
{
    return row >= 0 && static_cast<size_t>(row) < texts.size() ? texts[static_cast<size_t>(row)] : std::string();
}
}  // namespace

TuningChoiceViewControllerForTire::TuningChoiceViewControllerForTire(std::optional<Tabs> tab,
                                                                     std::optional<ColorsArrayTun> colors,
                                                                     std::optional<DegreesArrayTun> degrees)
    : TuningChoiceScreen("TuningChoiceViewControllerForTire"), colors(std::move(colors)), degrees(std::move(degrees)),
      tab(tab)
{
}

std::string TuningChoiceViewControllerForTire::tileImage(int row) const { return TireTileText(imagesForDetails, row); }

std::string TuningChoiceViewControllerForTire::tileCaption(int row) const { return TireTileText(detailsForTuning, row); }

void TuningChoiceViewControllerForTire::openDetail(const char* title, size_t itemsRow)
{
    // A row without a list is logged, yet the detail screen still opens, with no parts in it.
    std::vector<Entry> list;
    if (itemsRow < items.size())
        list = items[itemsRow];
    else
        DebugLog("[Error]: TuningChoiceViewControllerForTire: no parts row %zu for \"%s\"\n", itemsRow, title);
    hideForEditor();
    ShowTuningDetail(*this, delegate, std::string(title), std::move(list), model);
}

void TuningChoiceViewControllerForTire::tileTapped(int row)
{
    const std::string caption = tileCaption(row);
    // A missing tab is read as Tabs::tuning, which has no case here, so such a tap opens nothing
    // and only sends the current id.
    switch (tab.value_or(Tabs::tuning)) {
    case Tabs::clearance:
        id = row == 0 ? 22 : 23;
        hideForEditor();
        ShowSliderPanel(*this, id, model, degrees, caption);
        break;
    case Tabs::wheels:
        // Rows 0 to 6 become ids 24 to 30, for example row 3 gives 27. Row 7 would give 31, the id
        // of the rims, so later rows open nothing.
        if (row > 6)
            break;
        id = 24 + row;
        hideForEditor();
        ShowSliderPanel(*this, id, model, degrees, caption);
        break;
    case Tabs::disks:
        if (row == 0) {
            id = 31;
            openDetail("Диски", 0);
        } else {
            id = 32;
            hideForEditor();
            ShowColourChange(*this, id, model, colors, caption);
        }
        break;
    case Tabs::suspension:
        // Without the car record there is nothing to price: no editor, the last id again.
        if (!model)
            break;
        // Row 0 gives id 34 with parts list 0; row 1 gives id 35 with parts list 1.
        id = row == 0 ? 34 : 35;
        openDetail(row == 0 ? "Гидравлика" : "Пневмоподвеска", row == 0 ? 0 : static_cast<size_t>(row));
        break;
    default:
        break;
    }
    sendTuningMessage(ChoiceModel{21, id}, guiId);
}

}  // namespace tuning
