#include "app/screens/faction/FactionMessages.h"

#include <map>

#include "app/shell/GUIHelper.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace faction {

std::string ModelForButton::encode() const { return codable::Writer().set("page", page).set("button", button).str(); }

std::string SelectedGoods::encode() const
{
    return codable::Writer().set("page", page).set("button", button).set("uniqueID", uniqueID).str();
}

std::optional<MainModelForFractions> MainModelForFractions::decode(const std::string& json)
{
    try {
        auto o = codable::Object::parse(json);
        MainModelForFractions m;
        o.get("page", m.page);
        o.get("fraction_id", m.fraction_id);
        o.get("rank_status", m.rank_status);
        o.get("rank_progress", m.rank_progress);
        if (m.rank_progress.size() < 2 || m.rank_progress[0] < 0 || m.rank_progress[1] < 0)
            throw codable::DecodingError("\"rank_progress\" does not hold done and needed");
        if (m.rank_status.size() > kRankCount) {
            DebugLog("[Faction] %zu rank statuses: the ranks past the tenth are not shown\n", m.rank_status.size());
            m.rank_status.resize(kRankCount);
        }
        return m;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Faction] MainModelForFractions does not decode: %s\n", e.what());
        return std::nullopt;
    }
}

namespace {

struct RankSet {
    const char* titles[kRankCount];
    const char* imageWord;
};

const RankSet kGovernment = {{"Водитель", "Охранник", "Начальник охраны", "Секретарь", "Советник", "Лицензер",
                              "Адвокат", "Депутат", "Вице-губернатор", "Губернатор"},
                             "GOVERNMENT"};
const RankSet kMilitaryFsb = {{"Рядовой", "Ефрейтор", "Сержант", "Старшина", "Прапорщик", "Лейтенант", "Капитан",
                               "Майор", "Подполковник", "Полковник"},
                              "FSB"};
const RankSet kMilitaryMvd = {{"Рядовой", "Ефрейтор", "Сержант", "Старшина", "Прапорщик", "Лейтенант", "Капитан",
                               "Майор", "Подполковник", "Полковник"},
                              "MVD"};
const RankSet kMedical = {{"Интерн", "Парамедик", "Фельдшер", "Нарколог", "Педиатр", "Терапевт", "Травматолог",
                           "Хирург", "Заведующий", "Грав. врач"},
                          "MED"};
const RankSet kMedia = {{"Практикант", "Фотограф", "Журналист", "Корреспондент", "Ведущий", "Редактор",
                         "Маркетолог", "Менеджер", "Продюсер", "Директор"},
                        "SMI"};

struct Faction {
    int64_t id;
    const char* name;
    const char* icon;
    const char* tasksImage;
    const RankSet* ranks;
};

const Faction kFactions[] = {
    {1, "Правительство", "govIcon", "governmentTasks", &kGovernment},
    {2, "Министерство обороны", "moIcon", "MOtasks", &kMilitaryFsb},
    {3, "Больница", "hospitalIcon", "hospitalTasks", &kMedical},
    {4, "СМИ", "smiIcon", "smiTasks", &kMedia},
    {5, "ДПС", "dpsIcon", "dpsTasks", &kMilitaryMvd},
    {6, "МВД", "mvdIcon", "mvdTasks", &kMilitaryMvd},
    {7, "ФСБ", "fsbIcon", "fsbTasks", &kMilitaryMvd},
    {11, "ФСИН", "iconForName", "fsinTasks", &kMilitaryMvd},
};

const Faction* FindFaction(int64_t id)
{
    for (const auto& f : kFactions)
        if (f.id == id)
            return &f;
    return nullptr;
}

}  // namespace

std::string RankTitle(int64_t fractionId, size_t k)
{
    const Faction* f = FindFaction(fractionId);
    return f && k < kRankCount ? f->ranks->titles[k] : "";
}

std::string RankImage(int64_t fractionId, size_t k)
{
    const Faction* f = FindFaction(fractionId);
    return f && k < kRankCount ? "rank" + std::to_string(k + 1) + f->ranks->imageWord : "";
}

std::vector<ModelsForRank> RankCards(const MainModelForFractions& model)
{
    std::vector<ModelsForRank> cards;
    for (size_t i = 0; i < model.rank_status.size(); ++i)
        cards.push_back({static_cast<int64_t>(i + 1), RankTitle(model.fraction_id, i), RankImage(model.fraction_id, i),
                         model.rank_status[i], model.rank_progress});
    return cards;
}

std::optional<std::string> FactionName(int64_t id)
{
    const Faction* f = FindFaction(id);
    return f ? std::optional<std::string>(f->name) : std::nullopt;
}

std::optional<std::string> FactionIcon(int64_t id)
{
    const Faction* f = FindFaction(id);
    return f ? std::optional<std::string>(f->icon) : std::nullopt;
}

std::optional<std::string> FactionTasksImage(int64_t id)
{
    const Faction* f = FindFaction(id);
    return f ? std::optional<std::string>(f->tasksImage) : std::nullopt;
}

std::vector<FractionItemModel> BuildExchangeGoods(const std::optional<launcher::ModelForExchange>& store,
                                                  const std::optional<launcher::ArrayForInventory>& inventory)
{
    std::vector<FractionItemModel> goods;
    if (!store)
        return goods;
    auto add = [&goods](const launcher::FractionMenuStore& s, const launcher::ItemForInventoryJSON* item) {
        if (s.price < 0) {
            DebugLog("[Faction] the good %lld costs %lld: not listed\n", static_cast<long long>(s.uniqueID),
                     static_cast<long long>(s.price));
            return;
        }
        if (goods.size() == kMaxGoods) {
            DebugLog("[Faction] the exchange lists at most %zu goods: the rest are left out\n", kMaxGoods);
            return;
        }
        FractionItemModel g;
        g.uniqueID = s.uniqueID;
        g.title = CutServerText(s.title, 64, "[Faction] a good's title");
        g.typeID = s.typeID;
        g.objectID = s.objectID;
        g.itemID = s.itemID;
        g.price = s.price;
        if (item) {
            g.weight = item->weight;
            g.addw = item->addw;
            g.fold = item->fold;
            g.shiftX = item->shiftX;
            g.shiftY = item->shiftY;
            g.shiftZ = item->shiftZ;
            g.x = item->x;
            g.y = item->y;
            g.z = item->z;
            g.zoom = item->zoom;
        }
        goods.push_back(g);
    };
    for (const auto& s : store->fractionMenuStore)
        if (s.itemID == 0) {
            add(s, nullptr);
            break;
        }
    if (!inventory)
        return goods;
    // Each item id's first entry, so that a long catalogue is read once.
    std::map<int64_t, const launcher::ItemForInventoryJSON*> items;
    for (const auto& item : inventory->array)
        items.emplace(item.id, &item);
    for (const auto& s : store->fractionMenuStore)
        if (auto it = items.find(s.itemID); it != items.end())
            add(s, it->second);
    return goods;
}

}  // namespace faction
