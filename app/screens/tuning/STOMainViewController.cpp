// 1. the groups and the record  2. modes  3. results
#include "app/screens/tuning/STOMainViewController.h"

#include "app/launcher/API.h"
#include "app/screens/tuning/STOFixViewController.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "platform/ui/Codable.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {
// The body-kit groups: the selection id each group sends.
constexpr int64_t kStationScreenIds[STOMainViewController::kGroupCount] = {16, 17, 18, 19, 20, 21, 43, 45, 46, 47};
// The banner shown by modeChosen when no body-kit group has an entry for this car.
constexpr const char* kNoTuningBanner = "Для вашей машины нет доступного тюнинга";
}  // namespace

// ---- 1. the groups and the record ----

int STOMainViewController::groupOfType(int64_t type, int64_t selector)
{
    // The result indexes both allItems and kStationScreenIds, so a renumbered group has to move in
    // both. Several types can share a group: types 0 and 2 both give group 1, which sends
    // selection id 17.
    switch (type) {
    case 6:
        return 0;
    case 0:
    case 2:
        return 1;
    case 8:
        return 2;
    case 9:
        return 3;
    case 1:
        return 4;
    case 7:
        return 5;
    case 4:
        return 6;
    case 10:
    case 11:
    case 14:
    // The selector decides for types 10, 11, 14 and 15 alike. Type 15 with selector 36 gives -1
    // and is left out here, while TechnicalViewController takes it into its first group; with
    // another selector it lands in group 7, selection id 45.
    case 15:
        // The differentials are technical tuning's.
        return selector == 36 ? -1 : 7;
    case 12:
        return 8;
    case 13:
        return 9;
    default:
        return -1;
    }
}

// An index past the last group gives 0 instead of reading beyond the table.
int64_t STOMainViewController::screenIdOfGroup(size_t group) { return group < kGroupCount ? kStationScreenIds[group] : 0; }

STOMainViewController::STOMainViewController(const std::string& json)
{
    setNibName("STOMainViewController");
    std::vector<launcher::Item> catalogue;
    // Without the launcher's API or its items the catalogue stays empty, so no pair below finds an
    // entry and all the groups stay empty.
    if (auto api = launcher::API::shared())
        if (auto items = api->tuningItems())
            catalogue = std::move(items->array);
    model = STOMainModelClass::decode(json);
    if (!model) {
        DebugLog("[Error]: STOMainViewController: the opening message is not a service-station record\n");
        return;
    }
    // Fewer than two values cannot hold a pair, and the list itself is optional; either way the
    // groups stay empty.
    if (!model->k || model->k->size() < 2)
        return;
    const std::vector<int64_t>& k = *model->k;
    // The list is flat: catalogue id, then its ownership value, and so on. The division drops an
    // unpaired last value, so five values give two pairs.
    size_t pairs = k.size() / 2;
    if (pairs > kMaxPairs) {
        DebugLog("[Error]: STOMainViewController: %zu ownership pairs, only the first %zu are read\n", pairs,
                 kMaxPairs);
        pairs = kMaxPairs;
    }
    // The pairs drive the outer loop, so a group lists its entries in the order of the pairs, not
    // of the catalogue. An entry that no pair names is not shown, and an id named twice is added
    // twice.
    for (size_t p = 0; p < pairs; ++p)
        for (const launcher::Item& item : catalogue) {
            if (item.id != k[2 * p])
                continue;
            const int group = groupOfType(item.type, item.selector);
            if (group < 0)
                continue;
            const int64_t cost = AddCostForAllDetails::shared().costForDetail(item.type, model->j(), item.tuneId);
            // The casts to size_t hold because negative groups were skipped above.
            allItems[static_cast<size_t>(group)].push_back(
                EntryFromItem(item, k[2 * p + 1], screenIdOfGroup(static_cast<size_t>(group)), cost));
        }
}

std::vector<ItemForFix> STOMainViewController::makeItemsForFix() const
{
    if (!model)
        return {};
    // The number of conditions tells which set of parts the car has: seven for the combustion set,
    // three for the electric one. The first value of each part is its position, the same numbering
    // that a repair result uses to index model->d. Any other length gives an empty list.
    if (model->d.size() == 7)
        return {{0, "Двигатель", "engine"},   {1, "Воздушный фильтр", "airFilter"}, {2, "Топливная система", "gas"},
                {3, "Трансмиссия", "transmission"}, {4, "Подвеска", "podveska"},         {5, "Свечи", "spark"},
                {6, "Аккумулятор", "accum2"}};
    if (model->d.size() == 3)
        return {{0, "Электродвигатель", "electroEngine"}, {1, "Подвеска", "podveska"}, {2, "Аккумулятор", "accum"}};
    return {};
}

// ---- 2. modes ----

void STOMainViewController::modeChosen(int tag)
{
    if (tag == 0) {
        // The repair screen opens only if the message could be sent; otherwise the station stays
        // as it was.
        if (!sendTuningMessage(ChoiceModel{21, 15}, guiId))
            return;
        auto fix = std::make_shared<STOFixViewController>(model->a == 1 ? TunningType::fix : TunningType::diagnostic);
        itemsForFix = makeItemsForFix();
        fix->arrayForCollectionView = itemsForFix;
        // The child shares this record instead of copying it, so the results that applyOther
        // writes here are what the child shows after its reload.
        fix->model = model;
        showChild(fix);
        return;
    }
    // All ten groups are passed, empty ones included, so a position in this list is still the
    // group number. The pointers refer to allItems and hold only as long as this screen lives.
    std::vector<const std::vector<Entry>*> groups;
    for (const auto& group : allItems)
        groups.push_back(&group);
    bool any = false;
    for (const auto& group : allItems)
        any = any || !group.empty();
    // One entry in one group is enough to open the choice; with none, the player gets a banner
    // instead of an empty screen.
    if (!any) {
        const std::string banner =
            codable::Writer().set("o", 1).set("t", 2).set("d", 3).set("i", kNoTuningBanner).set("s", -1).set("b", 1).str();
        GUIManager::shared().onJsonData(GUIManager::GUIID::NOTIFICATION, banner);
        return;
    }
    openGroupChoice(groups);
}

// ---- 3. results ----

void STOMainViewController::reloadRepairRow()
{
    // A repaired or diagnosed part reads its new condition at once, not at its next scroll.
    for (const auto& child : children())
        if (auto* fix = dynamic_cast<STOFixViewController*>(child.get()); fix && fix->isViewLoaded())
            fix->collectionView->reloadData();
}

std::vector<const std::vector<Entry>*> STOMainViewController::resultLists() const
{
    std::vector<const std::vector<Entry>*> lists;
    for (const auto& group : allItems)
        lists.push_back(&group);
    return lists;
}

bool STOMainViewController::applyOther(int64_t t, const std::string& json)
{
    // False means that the message could not be decoded. Types without a case here return true.
    switch (t) {
    case 6: {
        auto result = DiagnosticDetail::decode(json);
        if (!result) {
            DebugLog("[Error]: STOMainViewController: a diagnosis result without its conditions\n");
            return false;
        }
        if (model)
            result->applyTo(*model);
        // The record is updated before the children are told, so what they read from it is already
        // the new diagnosis. Children of other classes and those without a loaded view are passed
        // over.
        for (const auto& child : children())
            if (auto* fix = dynamic_cast<STOFixViewController*>(child.get()); fix && fix->isViewLoaded())
                fix->diagnosisArrived();
        return true;
    }
    case 8: {
        auto repaired = P::decode(json);
        if (!repaired) {
            DebugLog("[Error]: STOMainViewController: a repair result without an integer \"p\"\n");
            return false;
        }
        if (model) {
            // The range is checked while p is still signed, because -1 cast to size_t would become
            // a huge index. With seven conditions 0 to 6 are accepted and set to 100; 7 is logged
            // and changes nothing, yet the message still counts as handled.
            if (repaired->p >= 0 && repaired->p < static_cast<int64_t>(model->d.size()))
                model->d[static_cast<size_t>(repaired->p)] = 100;
            else
                DebugLog("[Error]: STOMainViewController: the car has no part %lld to repair\n",
                         static_cast<long long>(repaired->p));
        }
        reloadRepairRow();
        return true;
    }
    case 9: {
        auto answer = ChoiceModel::decode(json);
        if (!answer) {
            DebugLog("[Error]: STOMainViewController: a repair answer without integers \"t\" and \"s\"\n");
            return false;
        }
        // Only an s of 1 is passed on, as a notification; another value is accepted silently.
        if (answer->s == 1)
            ui::NotificationCenter::defaultCenter().post(kFixDetailIsNeedNotification);
        return true;
    }
    default:
        return true;
    }
}

}  // namespace tuning
