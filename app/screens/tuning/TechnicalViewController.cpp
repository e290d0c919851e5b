// 1. the lists  2. modes  3. results
#include "app/screens/tuning/TechnicalViewController.h"

#include <cmath>

#include "app/launcher/API.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "platform/ui/Codable.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {
// A mechanical group: its catalogue type, the selection id it sends, the prefix of its
// entries' names and its box's id (which is also the box's tuneId).
struct MechanicalGroup {
    int64_t type, screenId;
    const char* word;
    int64_t boxId;
};
// A row's position is its index in tuningArray. The differentials must stay first, because the
// constructor applies their extra selector test to row 0 alone.
constexpr MechanicalGroup kMechanicalGroups[TechnicalViewController::kGroupCount] = {
    {15, 36, "Дифференциалы", 3}, {16, 37, "Тормоза", 8},       {17, 38, "Турбонадув", 13},
    {18, 39, "Двигатель", 18},    {19, 40, "Нагнетатели", 23}};
constexpr int64_t kLaunchControlType = 22, kLaunchControlScreenId = 41;
constexpr int64_t kNitroType = 25, kNitroScreenId = 42;
constexpr int64_t kDifferentialSelector = 36;
constexpr const char* kShowOpenCardNotification = "showOpenCard";
}  // namespace

// ---- 1. the lists ----

int64_t TechnicalViewController::boxCost(int64_t carPrice)
{
    // Eight percent of the car's price plus 15000, with the fraction dropped: 12345 gives 987.6 +
    // 15000 = 15987.6, so 15987. Working in double keeps the multiplication by 8 from overflowing
    // an integer.
    return static_cast<int64_t>(std::trunc(static_cast<double>(carPrice) * 8 / 100 + 15000));
}

std::string TechnicalViewController::groupWord(int64_t type)
{
    // Only the five mechanical types have a word; launch control and nitro fall through to the
    // empty string.
    for (const auto& g : kMechanicalGroups)
        if (g.type == type)
            return g.word;
    return "";
}

TechnicalViewController::TechnicalViewController(const std::string& json)
{
    setNibName("TechnicalViewController");
    auto opening = TechnicalModel::decode(json);
    if (!opening) {
        DebugLog("[Error]: TechnicalViewController: the opening message is not a technical record\n");
        return;
    }
    // The model has to be set before the loop and addBoxItems, since both take their prices from
    // it.
    model = opening->toMainModel();
    std::vector<launcher::Item> catalogue;
    if (auto api = launcher::API::shared())
        if (auto items = api->tuningItems())
            catalogue = std::move(items->array);
    for (const launcher::Item& item : catalogue) {
        const int64_t cost = AddCostForAllDetails::shared().costForDetail(item.type, model->j(), item.tuneId);
        if (item.type == kLaunchControlType) {
            launchControlArray.push_back(EntryFromItem(item, 0, kLaunchControlScreenId, cost));
            continue;
        }
        if (item.type == kNitroType) {
            nitroArray.push_back(EntryFromItem(item, 0, kNitroScreenId, cost));
            continue;
        }
        // A type 15 entry with a selector other than 36 matches no row and is left out here; the
        // service station lists it among its body kits.
        for (size_t g = 0; g < kGroupCount; ++g) {
            const MechanicalGroup& group = kMechanicalGroups[g];
            if (item.type != group.type || (g == 0 && item.selector != kDifferentialSelector))
                continue;
            // The status starts at 0 and is replaced below if a pair names this entry.
            Entry entry = EntryFromItem(item, 0, group.screenId, cost);
            // The group's word goes in front of the catalogue name, so the lists and the
            // announcement in applyOther both show the full name.
            entry->name = std::string(group.word) + " " + item.name;
            tuningArray[g].push_back(std::move(entry));
        }
    }
    // The boxes are added once all the parts are in, which puts each box last in its group and
    // lets empty groups be recognised.
    addBoxItems();
    // The starting statuses: pairs (catalogue id, status) read from the raw object.
    auto object = codable::Object::tryParse(json);
    // Without pairs the lists are still complete; every entry just keeps its starting status.
    if (!object || !object->has("k"))
        return;
    std::vector<int64_t> pairs;
    // The get call throws when the value has another type. Catching it here keeps the filled lists
    // usable instead of failing the whole screen.
    try {
        object->get("k", pairs);
    } catch (const codable::DecodingError&) {
        DebugLog("[Error]: TechnicalViewController: \"k\" is not a list of integers\n");
        return;
    }
    // An unpaired last value is dropped: five values make two pairs.
    size_t count = pairs.size() / 2;
    if (count > kMaxPairs) {
        DebugLog("[Error]: TechnicalViewController: %zu ownership pairs, only the first %zu are read\n", count,
                 kMaxPairs);
        count = kMaxPairs;
    }
    // The search does not stop at the first match, so a pair reaches each entry with its id. If an
    // id comes twice, the later pair wins.
    for (size_t p = 0; p < count; ++p)
        for (const auto* list : resultLists())
            for (const auto& e : *list)
                if (e->id == pairs[2 * p])
                    e->status = pairs[2 * p + 1];
}

void TechnicalViewController::addBoxItems()
{
    // An empty group gets no box: there is nothing of that kind to win for this car.
    for (size_t g = 0; g < kGroupCount; ++g) {
        if (tuningArray[g].empty())
            continue;
        // The price depends on the car alone, so the boxes of all groups cost the same.
        const MechanicalGroup& group = kMechanicalGroups[g];
        tuningArray[g].push_back(std::make_shared<ItemForCollectionView>(
            group.boxId, -1, group.screenId, group.boxId, "Коробка", "t_box_in_details_list_icon", 0, 1, 0, 0,
            boxCost(model->j())));
    }
}

// ---- 2. modes ----

void TechnicalViewController::modeChosen(int tag)
{
    // Tag 0 passes all five groups, empty ones included, so positions match kMechanicalGroups.
    // Tags 1 and 2 pass a single list, and another tag passes none.
    std::vector<const std::vector<Entry>*> groups;
    if (tag == 0)
        for (const auto& group : tuningArray)
            groups.push_back(&group);
    else if (tag == 1)
        groups.push_back(&launchControlArray);
    else if (tag == 2)
        groups.push_back(&nitroArray);
    openGroupChoice(groups);
}

// ---- 3. results ----

std::vector<const std::vector<Entry>*> TechnicalViewController::resultLists() const
{
    // The lists are const but the entries are shared pointers, so callers can change an entry's
    // status, as the constructor does, without being able to add or remove entries.
    std::vector<const std::vector<Entry>*> lists;
    for (const auto& group : tuningArray)
        lists.push_back(&group);
    lists.push_back(&nitroArray);
    lists.push_back(&launchControlArray);
    return lists;
}

bool TechnicalViewController::applyOther(int64_t t, const std::string& json)
{
    // Type 11, a box opened into a part, is the only one handled here; others are accepted
    // unchanged.
    if (t != 11)
        return true;
    auto won = P::decode(json);
    if (!won) {
        DebugLog("[Error]: TechnicalViewController: a box result without an integer \"p\"\n");
        return false;
    }
    // The part is searched by id among the mechanical groups only. An id found in none of them
    // announces nothing, and the message still counts as handled.
    for (const auto& group : tuningArray)
        for (const auto& e : group)
            if (e->id == won->p) {
                ui::NotificationCenter::defaultCenter().post(
                    kShowOpenCardNotification, nullptr,
                    ui::UserInfo{{"name", std::string(e->name)}, {"type", groupWord(e->type)}});
                e->status = 1;
            }
    // The reload follows the status change, so the open grid draws the won part as owned. The
    // screen may have gone already, be of another class or have no grid yet, hence the three
    // tests.
    if (auto open = delegate.lock())
        if (auto* detail = dynamic_cast<TuningViewController*>(open.get()); detail && detail->collectionView)
            detail->collectionView->reloadData();
    return true;
}

}  // namespace tuning
