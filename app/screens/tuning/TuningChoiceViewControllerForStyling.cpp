/*
 * Turns a tap on a styling tile into a part code and an editor. rowCode maps the tab and row to
 * the code, tileTapped keeps it in id, and the code decides between the detail screen with a group
 * of parts and the colour screen with the tile's caption. The code is sent once the editor has
 * been asked for. Captions set the number of tiles, and a missing picture name reads as an empty
 * string.
 */
#include "app/screens/tuning/TuningChoiceViewControllerForStyling.h"

#include "app/screens/tuning/ChangeColorViewController.h"
#include "app/screens/tuning/TuningViewController.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {
std::string StylingTileText(const std::vector<std::string>& texts, int row)
{
    return row >= 0 && static_cast<size_t>(row) < texts.size() ? texts[static_cast<size_t>(row)] : std::string();
}
// The group of a tile that opens the detail screen; none when the list lacks it.
std::vector<Entry> StylingGroup(const std::vector<std::vector<Entry>>& groups, size_t index)
{
    // Returns a copy of the group, so tileTapped can move it into the detail screen while this
    // screen's own list stays filled for the next tap.
    return index < groups.size() ? groups[index] : std::vector<Entry>{};
}
}  // namespace

TuningChoiceViewControllerForStyling::TuningChoiceViewControllerForStyling(Tabs tab, std::shared_ptr<TuningModel> data,
                                                                           std::optional<ColorsArrayTun> colors)
    : TuningChoiceScreen("TuningChoiceViewControllerForStyling"), colors(std::move(colors)), tab(tab),
      data(std::move(data))
{
}

// The codes have gaps, so they can't be counted from the row alone. In the light tab row 2 gives
// 12 and row 4 gives 14, but row 5 gives 48; in sounds row 1 gives 9, not 8.
std::optional<int64_t> TuningChoiceViewControllerForStyling::rowCode(Tabs tab, int row)
{
    switch (tab) {
    case Tabs::body:
        return row >= 0 && row <= 2 ? std::optional<int64_t>(row) : std::nullopt;
    case Tabs::toning:
        return row >= 0 && row <= 1 ? std::optional<int64_t>(3 + row) : std::nullopt;
    case Tabs::sounds:
        return row == 0 ? std::optional<int64_t>(7) : row == 1 ? std::optional<int64_t>(9) : std::nullopt;
    case Tabs::light:
        if (row >= 0 && row <= 3)
            return 10 + row;
        return row == 4 ? std::optional<int64_t>(14) : row == 5 ? std::optional<int64_t>(48) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::string TuningChoiceViewControllerForStyling::tileImage(int row) const
{
    return StylingTileText(imagesForDetails, row);
}

std::string TuningChoiceViewControllerForStyling::tileCaption(int row) const
{
    return StylingTileText(detailsForTuning, row);
}

void TuningChoiceViewControllerForStyling::tileTapped(int row)
{
    const std::optional<int64_t> code = rowCode(tab, row);
    if (!code)
        return;
    id = *code;
    // A title left unset is what selects the colour screen below, so a new code that needs the
    // detail screen must set one here.
    std::optional<std::string> title;
    std::vector<Entry> group;
    switch (id) {
    // The group index is not the row everywhere: vinyls sit on row 2 of the body tab but are group
    // 0 of their own list, while the light groups 4 and 5 match their rows.
    case 2: title = "Винилы"; group = StylingGroup(vinyls, 0); break;
    case 7: title = "Клаксон"; group = StylingGroup(sounds, 0); break;
    case 9: title = "Звуки выхлопа"; group = StylingGroup(sounds, 1); break;
    case 14: title = "Стробоскопы"; group = StylingGroup(light, 4); break;
    case 48: title = "Дальний свет"; group = StylingGroup(light, 5); break;
    default: break;
    }
    hideForEditor();
    if (title)
        ShowTuningDetail(*this, delegate, title, std::move(group), data);
    else
        ShowColourChange(*this, id, data, colors, tileCaption(row));
    sendTuningMessage(ChoiceModel{21, id}, guiId);
}

}  // namespace tuning
