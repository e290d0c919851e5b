/*
 * Turns the JSON texts of the faction screens into records and back, and works out from those
 * records what the screens list. Incoming text goes through a decode that gives a whole record or,
 * after a log line, none. A fixed table of factions then supplies names, pictures and rank titles,
 * so a decoded main model can become rank cards. The exchange, document and task lists are built
 * by joining or filtering launcher catalogues, and a missing catalogue gives an empty or shorter
 * list. Outgoing records only write their fields out. Nothing here changes shared state, so the
 * functions need no order of calls among themselves.
 */
#include "app/screens/faction/FactionMessages.h"

#include <algorithm>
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

// A failed key, a wrong type and a failed rule below all leave through the same catch, so a caller
// gets either a complete model or none.
std::optional<MainModelForFractions> MainModelForFractions::decode(const std::string& json)
{
    try {
        auto o = codable::Object::parse(json);
        MainModelForFractions m;
        o.get("page", m.page);
        o.get("fraction_id", m.fraction_id);
        o.get("rank_status", m.rank_status);
        o.get("rank_progress", m.rank_progress);
        // The size is tested first because the two indexed reads need both entries. {3, 10}
        // passes, while {3} and {-1, 10} are refused; entries after the second are not looked at.
        if (m.rank_progress.size() < 2 || m.rank_progress[0] < 0 || m.rank_progress[1] < 0)
            throw codable::DecodingError("\"rank_progress\" does not hold done and needed");
        // Too many statuses are cut, not refused: with 12 the model keeps the first 10 and still
        // decodes. A shorter list is kept as it is, so later code must go by its size and not by
        // kRankCount.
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

// One ladder of ranks. Index 0 is rank 1, and imageWord is the tail of the picture names that
// RankImage builds.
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
// The titles equal those of kMilitaryFsb; only the image word differs, and with it the pictures.
// Four factions in the table below share this set, so a changed title shows in all four.
const RankSet kMilitaryMvd = {{"Рядовой", "Ефрейтор", "Сержант", "Старшина", "Прапорщик", "Лейтенант", "Капитан",
                               "Майор", "Подполковник", "Полковник"},
                              "MVD"};
const RankSet kMedical = {{"Интерн", "Парамедик", "Фельдшер", "Нарколог", "Педиатр", "Терапевт", "Травматолог",
                           "Хирург", "Заведующий", "Грав. врач"},
                          "MED"};
const RankSet kMedia = {{"Практикант", "Фотограф", "Журналист", "Корреспондент", "Ведущий", "Редактор",
                         "Маркетолог", "Менеджер", "Продюсер", "Директор"},
                        "SMI"};

// A row of the faction table. ranks points to one of the constant sets above and is set in every
// row, which is why the lookups use it without a null test.
struct Faction {
    int64_t id;
    const char* name;
    const char* icon;
    const char* tasksImage;
    const RankSet* ranks;
};

// The ids jump from 7 to 11, so an id must be searched for and can't serve as an index.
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

// Gives a pointer into the constant table, valid for the whole run, or null for an id without a
// row. Each caller has to test for null before reading the row.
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
    // Both tests come before the array read: an unknown faction has no set to read from, and k =
    // 10 would lie past the last title.
    return f && k < kRankCount ? f->ranks->titles[k] : "";
}

std::string RankImage(int64_t fractionId, size_t k)
{
    const Faction* f = FindFaction(fractionId);
    // Positions count from 0 but pictures from 1: faction 3 with k = 0 gives "rank1MED", and
    // faction 1 with k = 9 gives "rank10GOVERNMENT".
    return f && k < kRankCount ? "rank" + std::to_string(k + 1) + f->ranks->imageWord : "";
}

std::vector<ModelsForRank> RankCards(const MainModelForFractions& model)
{
    std::vector<ModelsForRank> cards;
    // The number of cards follows the statuses received, so 4 statuses give 4 cards. Each card
    // carries its own copy of the same progress pair, whatever its status. An unknown faction
    // still gets its cards, with empty titles and pictures.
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

// Works in two passes over the store, first for the good without an item and then for those with
// one, so that good stands first wherever the store has it. Both passes go through add, which
// applies the price rule and the limit.
std::vector<FractionItemModel> BuildExchangeGoods(const std::optional<launcher::ModelForExchange>& store,
                                                  const std::optional<launcher::ArrayForInventory>& inventory)
{
    std::vector<FractionItemModel> goods;
    if (!store)
        return goods;
    // item may be null; the good then keeps the zero weight, shifts, position and zoom of a new
    // FractionItemModel.
    auto add = [&goods](const launcher::FractionMenuStore& s, const launcher::ItemForInventoryJSON* item) {
        if (s.price < 0) {
            DebugLog("[Faction] the good %lld costs %lld: not listed\n", static_cast<long long>(s.uniqueID),
                     static_cast<long long>(s.price));
            return;
        }
        // Tested after the price, so refused entries use up no places. The loops go on when the
        // list is full, which means one log line for each further good: 310 acceptable goods give
        // 300 listed and 10 lines.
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
    // The loop stops at the first entry with item id 0 even when add refuses its price, so a later
    // entry of that kind never takes its place.
    for (const auto& s : store->fractionMenuStore)
        if (s.itemID == 0) {
            add(s, nullptr);
            break;
        }
    // Without the inventory no other good can get its looks, so the list ends here with one good
    // at most.
    if (!inventory)
        return goods;
    // Each item id's first entry, so that a long catalogue is read once.
    std::map<int64_t, const launcher::ItemForInventoryJSON*> items;
    // emplace leaves an existing key alone, which is what makes the first of several equal ids
    // win. The map holds pointers into the caller's catalogue, so it must not outlive this call.
    for (const auto& item : inventory->array)
        items.emplace(item.id, &item);
    // Store entries whose item id is not in the map are passed over without a log line.
    for (const auto& s : store->fractionMenuStore)
        if (auto it = items.find(s.itemID); it != items.end())
            add(s, it->second);
    return goods;
}

// ---- the other messages of screen 46 ----

namespace {

// Reads the record with `read` from the object; none (one log line) when it does not fit.
template <class Record, class Read>
std::optional<Record> DecodeRecord(const std::string& json, const char* what, Read read)
{
    // parse and the reads inside `read` report trouble by throwing DecodingError, so a half-filled
    // record is dropped with the stack and never returned. Exceptions of other types pass on to
    // the caller.
    try {
        auto o = codable::Object::parse(json);
        Record r;
        read(o, r);
        return r;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Faction] %s does not decode: %s\n", what, e.what());
        return std::nullopt;
    }
}

}  // namespace

std::optional<Page> Page::decode(const std::string& json)
{
    // Only the page number is asked for, so a fuller message with a "page" key also decodes as a
    // Page.
    return DecodeRecord<Page>(json, "Page", [](const codable::Object& o, Page& r) { o.get("page", r.page); });
}

std::optional<TypeOfJsonForFraction> TypeOfJsonForFraction::decode(const std::string& json)
{
    return DecodeRecord<TypeOfJsonForFraction>(json, "TypeOfJsonForFraction",
                                               [](const codable::Object& o, auto& r) { o.get("type", r.type); });
}

std::optional<ModelForPromotion> ModelForPromotion::decode(const std::string& json)
{
    return DecodeRecord<ModelForPromotion>(json, "ModelForPromotion", [](const codable::Object& o, auto& r) {
        o.get("page", r.page);
        o.get("rank_reward", r.rank_reward);
        o.get("new_rank", r.new_rank);
    });
}

std::optional<ModelForDocumentsStatus> ModelForDocumentsStatus::decode(const std::string& json)
{
    return DecodeRecord<ModelForDocumentsStatus>(json, "ModelForDocumentsStatus", [](const codable::Object& o, auto& r) {
        o.get("document_status", r.document_status);
    });
}

std::optional<ResultOfTesting> ResultOfTesting::decode(const std::string& json)
{
    return DecodeRecord<ResultOfTesting>(json, "ResultOfTesting", [](const codable::Object& o, auto& r) {
        o.get("testing_result", r.testing_result);
        o.get("testing_total", r.testing_total);
        o.get("question_total", r.question_total);
    });
}

std::optional<ModelForControlFraction> ModelForControlFraction::decode(const std::string& json)
{
    // The lengths of np and rs are not compared here; a list that doesn't match still decodes, and
    // StaffMembers decides how much of it is used.
    return DecodeRecord<ModelForControlFraction>(json, "ModelForControlFraction", [](const codable::Object& o, auto& r) {
        o.get("np", r.np);
        o.get("rs", r.rs);
    });
}

std::optional<AddInfoAboutPlayer> AddInfoAboutPlayer::decode(const std::string& json)
{
    return DecodeRecord<AddInfoAboutPlayer>(json, "AddInfoAboutPlayer", [](const codable::Object& o, auto& r) {
        o.get("nickname", r.nickname);
        o.get("skin_id", r.skin_id);
        o.get("level", r.level);
        o.get("rank_name", r.rank_name);
        o.get("rank", r.rank);
        o.get("reprimand", r.reprimand);
        o.get("phone", r.phone);
    });
}

std::optional<PlayerStatusChanged> PlayerStatusChanged::decode(const std::string& json)
{
    return DecodeRecord<PlayerStatusChanged>(json, "PlayerStatusChanged", [](const codable::Object& o, auto& r) {
        o.get("new_reprimand", r.new_reprimand);
        o.get("dismissed_account_id", r.dismissed_account_id);
        o.get("new_rank", r.new_rank);
        o.get("new_rank_name", r.new_rank_name);
    });
}

std::string PlayerStatusChanged::encode() const
{
    // The keys are the ones decode reads, and a field without a value writes no key, so decode
    // reads the text back as the same set of present and absent fields.
    return codable::Writer()
        .setIfPresent("new_reprimand", new_reprimand)
        .setIfPresent("dismissed_account_id", dismissed_account_id)
        .setIfPresent("new_rank", new_rank)
        .setIfPresent("new_rank_name", new_rank_name)
        .str();
}

// ---- what the faction screens send ----

std::string ModelForDocumentApply::encode() const
{
    return codable::Writer()
        .set("page", page)
        .set("button", button)
        .set("document_id", document_id)
        .set("document_number", document_number)
        .str();
}

std::string ModelForAnswer::encode() const
{
    return codable::Writer().set("page", page).set("button", button).set("answer_id", answer_id).str();
}

std::string ModelForStartTask::encode() const
{
    return codable::Writer().set("page", page).set("button", button).set("task_id", task_id).str();
}

std::string ModelForTokensBuy::encode() const
{
    // This request carries "type" where the other requests here carry "button".
    return codable::Writer().set("page", page).set("type", type).set("token_amount", token_amount).str();
}

std::string ModelForChangeRank::encode() const
{
    return codable::Writer().set("page", page).set("button", button).set("change", change).str();
}

std::string ModelForReceivingAddInfoAboutPlayer::encode() const
{
    return codable::Writer().set("page", page).set("button", button).set("account_id", account_id).str();
}

std::vector<ModelForStuff> StaffMembers(const ModelForControlFraction& list)
{
    // Integer division drops an incomplete last triple: 7 numbers make 2 triples.
    const size_t triples = list.rs.size() / 3;
    // Logged when either count is off, but the list is still used. With 3 names and 7 numbers
    // there are 2 triples, and the line reports 2 members taken.
    if (list.rs.size() % 3 != 0 || triples != list.np.size())
        DebugLog("[Faction] a staff list of %zu names and %zu numbers: %zu members taken\n", list.np.size(),
                 list.rs.size(), std::min(triples, list.np.size()));
    std::vector<ModelForStuff> members;
    // Both bounds are needed, since either names or triples may run out first.
    for (size_t k = 0; k < triples && k < list.np.size(); ++k) {
        if (members.size() == kMaxStaff) {
            DebugLog("[Faction] a staff list lists at most %zu members: the rest are left out\n", kMaxStaff);
            break;
        }
        // Member k owns rs[3k] to rs[3k + 2] as id, rank and status, so k = 2 reads entries 6, 7
        // and 8. k < triples keeps the last of these inside rs.
        members.push_back({CutServerText(list.np[k], 64, "[Faction] a member's name"), list.rs[3 * k],
                           list.rs[3 * k + 1], list.rs[3 * k + 2]});
    }
    return members;
}

int64_t CurrentRank(const std::vector<int64_t>& rank_status)
{
    // Only the value 1 counts, and the first one ends the search: {2, 2, 1, 0} gives 3.
    for (size_t i = 0; i < rank_status.size(); ++i)
        if (rank_status[i] == 1)
            return static_cast<int64_t>(i + 1);
    return 0;
}

// ---- the faction catalogues ----

std::vector<launcher::ModelForDocuments> DocumentsOf(const std::optional<launcher::ArrayForDocuments>& catalogue,
                                                     int64_t fractionId)
{
    std::vector<launcher::ModelForDocuments> documents;
    if (!catalogue)
        return documents;
    // The search doesn't stop at the first match, so a faction with several entries gets the
    // documents of all of them joined. They are copies and stay usable after the catalogue is
    // gone.
    for (const auto& entry : catalogue->fractionMenuDocuments)
        if (entry.fractionID == fractionId)
            documents.insert(documents.end(), entry.fractionDocuments.begin(), entry.fractionDocuments.end());
    return documents;
}

std::vector<launcher::ModelForTask> TasksOf(const std::optional<launcher::ArrayOfTasks>& catalogue, int64_t fractionId,
                                            int64_t rank)
{
    std::vector<launcher::ModelForTask> tasks;
    if (!catalogue)
        return tasks;
    for (const auto& entry : catalogue->fractionTask) {
        if (entry.fractionID != fractionId)
            continue;
        // The size test guards the two indexed reads, and a task with fewer than two bounds is
        // offered to no rank. With {2, 5} the task shows for ranks 2 and 5 but not for 6. A rank
        // of 0, as CurrentRank gives without a current status, needs a range that reaches down to
        // 0.
        for (const auto& task : entry.taskList)
            if (task.taskAccess.size() >= 2 && task.taskAccess[0] <= rank && rank <= task.taskAccess[1])
                tasks.push_back(task);
    }
    return tasks;
}

}  // namespace faction
