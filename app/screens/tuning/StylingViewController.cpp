/*
 * Builds the styling entries from the catalogue, marks the owned ones and hands them to a choice
 * screen for the chosen tab. The constructor fills the lists, applies the ownership pairs and then
 * asks the game for the vinyl on the car, whose answer comes back through handleOwn. The choice
 * gets copies of the lists, but the entries in them are shared, so a status changed here is seen
 * there too. Sounds and lights are open to results through resultLists, while vinyls are matched
 * by name.
 */
#include "app/screens/tuning/StylingViewController.h"

#include "app/launcher/API.h"
#include "app/screens/tuning/TuningChoiceViewControllerForStyling.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "src/core/DebugLog.h"

namespace tuning {

StylingViewController::StylingViewController(const std::string& json)
    : TuningFirstScreen("StylingViewController", json), light(6), sounds(2)
{
    if (data) {
        const int64_t j = data->j();
        // All vinyls cost the same for one car, as the price is looked up with the same arguments
        // for each.
        if (auto api = launcher::API::shared())
            for (const auto& vinyl : api->tuneVinyls())
                vinyls.push_back(EntryFromVinyl(vinyl, Cost::shared().price(j, 2)));
        sounds[0] = CatalogueEntries(27, 7, j);
        sounds[1] = CatalogueEntries(28, 9, j);
        // The six light groups follow the six light tiles. Only the last two hold catalogue
        // entries; groups 0 to 3 belong to the colour tiles and stay empty, but they must exist to
        // keep the positions.
        light[4] = CatalogueEntries(20, 14, j);
        light[5] = CatalogueEntries(26, 48, j);
        // Ownership comes last because it marks entries that must already be in the lists.
        if (auto k = StylingForK::decode(json))
            ApplyOwnershipToGroups(k->k, resultLists());
    } else {
        DebugLog("[Error]: StylingViewController: the opening message is not a car record\n");
    }
    // The game answers with the vinyl on the car.
    sendTuningMessage(T{26}, guiId);
}

std::vector<std::vector<Entry>*> StylingViewController::resultLists()
{
    std::vector<std::vector<Entry>*> lists;
    for (auto& group : sounds)
        lists.push_back(&group);
    for (auto& group : light)
        lists.push_back(&group);
    return lists;
}

std::shared_ptr<ui::ViewController> StylingViewController::choiceFor(int tag)
{
    struct TabTiles {
        Tabs tab;
        std::vector<std::string> images, names;
    };
    // A row's position is the menu tag, so the order matters: tag 2 opens the sounds. Within a
    // row, images and names are paired by position and need equal lengths.
    static const TabTiles kTabs[] = {
        {Tabs::body, {"bodyColor", "disksColor", "vinils"}, {"Цвет кузова", "Цвет дисков", "Винилы"}},
        {Tabs::toning, {"forwardGlass", "backGlass"}, {"Тонировка передних стекол", "Тонировка задних стекол"}},
        {Tabs::sounds, {"t_horn_icon", "t_exhaust_sound_icon"}, {"Клаксон", "Звук выхлопа"}},
        {Tabs::light,
         {"light1", "light2", "light3", "light4", "t_stroboscope_icon", "t_stroboscope_icon"},
         {"Цвет фар", "Цвет свечения под автомобилем", "Цвет свечения слева", "Цвет свечения справа", "Стробоскопы",
          "Дальний свет"}},
    };
    // The bound matches the four rows above; a fifth tab would have to raise it.
    if (tag < 0 || tag > 3)
        return nullptr;
    const TabTiles& tiles = kTabs[tag];
    auto choice = std::make_shared<TuningChoiceViewControllerForStyling>(tiles.tab, data, colors);
    choice->imagesForDetails = tiles.images;
    choice->detailsForTuning = tiles.names;
    switch (tiles.tab) {
    case Tabs::body: choice->vinyls = {vinyls}; break;
    case Tabs::sounds: choice->sounds = sounds; break;
    case Tabs::light: choice->light = light; break;
    default: break;
    }
    if (tiles.tab != Tabs::toning)
        choice->delegate = this;
    return choice;
}

void StylingViewController::requestCarValues() { sendTuningMessage(ColorsArrayTun{20, {}}, guiId); }

bool StylingViewController::handleOwn(int64_t t, const std::string& json)
{
    switch (t) {
    // There may be no detail screen open when the result comes, and then there is nothing to mark.
    case 3:
        if (auto detail = openDetail())
            detail->markCurrentInstalled();
        return true;
    case 26: {
        // This answers the request sent at the end of the constructor. The message carries a name,
        // not an id, so each vinyl with that name gets status 2.
        auto vinyl = Vinyl::decode(json);
        if (!vinyl)
            return false;
        // The vinyl on the car; an empty name is no vinyl.
        if (!vinyl->v.empty())
            for (const auto& e : vinyls)
                if (e->name == vinyl->v)
                    e->status = 2;
        return true;
    }
    default:
        return true;
    }
}

}  // namespace tuning
