/*
 * Builds the rim and suspension entries for a car, marks the owned ones and opens the choice
 * screen for each menu tile. The constructor decodes its own record of the car, fills the lists
 * with it and then reads the ownership pairs from the raw JSON. Colours and wheel settings are
 * asked for separately by requestCarValues; the settings arrive in handleOwn and go into choices
 * opened after that.
 */
#include "app/screens/tuning/TireFiringViewController.h"

#include <nlohmann/json.hpp>

#include "app/screens/tuning/TuningChoiceViewControllerForTire.h"
#include "src/core/DebugLog.h"

namespace tuning {

TireFiringViewController::TireFiringViewController(const std::string& json)
    : TuningFirstScreen("TireFiringViewController", json), disks(1), podveska(2)
{
    model = TuningModel::decode(json);
    // Without a record the lists are still built, with 0 in place of the car's value.
    const int64_t j = model ? model->j() : 0;
    disks[0] = CatalogueEntries(24, 31, j);
    podveska[0] = CatalogueEntries(21, 34, j);
    podveska[1] = CatalogueEntries(23, 35, j);
    // With exceptions turned off, bad input gives a discarded value to test instead of a throw out
    // of the constructor.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded()) {
        DebugLog("[Error]: TireFiringViewController: the opening message is not JSON\n");
        return;
    }
    if (!parsed.is_object() || !parsed.contains("k") || !parsed["k"].is_array())
        return;
    std::vector<int64_t> k;
    for (const auto& n : parsed["k"]) {
        // One value that is not an integer rejects the whole list. Skipping just that value would
        // shift the rest and pair ids with the wrong statuses.
        if (!n.is_number_integer())
            return;
        k.push_back(n.get<int64_t>());
    }
    ApplyOwnershipToGroups(k, resultLists());
}

void TireFiringViewController::takeMoney(int64_t money)
{
    TuningFirstScreen::takeMoney(money);
    // The second record needs the new amount as well, because the rims and suspension screens work
    // from it.
    if (model)
        model->setM(money);
}

std::vector<std::vector<Entry>*> TireFiringViewController::resultLists()
{
    std::vector<std::vector<Entry>*> lists;
    for (auto& row : disks)
        lists.push_back(&row);
    for (auto& row : podveska)
        lists.push_back(&row);
    return lists;
}

std::shared_ptr<ui::ViewController> TireFiringViewController::choiceFor(int tag)
{
    struct Tile {
        Tabs tab;
        std::vector<std::string> images, names;
    };
    // The row's position is the menu tag, and images and names are paired by position.
    static const Tile kTiles[] = {
        {Tabs::clearance, {"clearence1", "clearence2"}, {"Общий клиренс", "Отдельный клиренс"}},
        {Tabs::wheels,
         {"wheels1", "wheels2", "wheels3", "wheels4", "wheels5", "wheels6", "wheels7"},
         {"Вылет передних колес", "Вылет задних колес", "Развал передних колес", "Развал задних колес",
          "Ширина передних колес", "Ширина задних колес", "Радиус колес"}},
        {Tabs::disks, {"t_disks_icon", "disksColor"}, {"Диски", "Цвет дисков"}},
        {Tabs::suspension, {"t_hydraulics_icon", "t_pnevmo_icon"}, {"Гидравлика", "Пневмоподвеска"}},
    };
    if (tag < 0 || tag > 3)
        return nullptr;
    const Tile& tile = kTiles[tag];
    // Copies: replies that arrive later do not reach a choice already open.
    auto choice = std::make_shared<TuningChoiceViewControllerForTire>(tile.tab, colors, degrees);
    choice->imagesForDetails = tile.images;
    choice->detailsForTuning = tile.names;
    // Only these two tabs sell catalogue entries, so they get the lists, the second record and a
    // delegate. Clearance and wheels work from the base screen's record.
    if (tile.tab == Tabs::disks || tile.tab == Tabs::suspension) {
        choice->model = model;
        choice->items = tile.tab == Tabs::disks ? disks : podveska;
        choice->delegate = this;
    } else {
        choice->model = data;
    }
    return choice;
}

void TireFiringViewController::requestCarValues()
{
    sendTuningMessage(ColorsArrayTun{20, {}}, guiId);
    sendTuningMessage(DegreesArrayTun{28, {}}, guiId);
}

bool TireFiringViewController::handleOwn(int64_t t, const std::string& json)
{
    if (t != 28)
        return true;
    auto reply = DegreesArrayTun::decode(json);
    // A reply that cannot be decoded leaves the earlier settings in place.
    if (!reply)
        return false;
    degrees = std::move(reply);
    return true;
}

}  // namespace tuning
