#pragma once
// The faction screens' messages on screen 46: the main model with the player's progress
// through the faction's ten ranks, the rank titles and pictures of each faction, the
// other pages' records, the requests ({"page", "button", ...}), the exchange's goods
// and what each screen takes from the web catalogues (documents, tasks).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"

namespace faction {

// The cards of the progress list: one per rank.
inline constexpr size_t kRankCount = 10;

struct ModelForButton {
    int64_t page = 0, button = 0;
    std::string encode() const;
};

struct SelectedGoods {
    int64_t page = 8, button = 20, uniqueID = 0;
    std::string encode() const;
};

// Every key required; rank_status is kept to its first kRankCount statuses and
// rank_progress must hold done and needed, neither below zero.
struct MainModelForFractions {
    int64_t page = 0, fraction_id = 0;
    std::vector<int64_t> rank_status, rank_progress;
    static std::optional<MainModelForFractions> decode(const std::string& json);
};

// One rank card.
struct ModelsForRank {
    int64_t rank = 0;
    std::string name, image;
    int64_t status = 0;
    std::optional<std::vector<int64_t>> progress;
};

// The rank of card position k (0 to 9) of the faction: title and picture; both empty for
// a faction without ranks or a position past the tenth.
std::string RankTitle(int64_t fractionId, size_t k);
std::string RankImage(int64_t fractionId, size_t k);
std::vector<ModelsForRank> RankCards(const MainModelForFractions& model);

// The faction's header name and icon, and the picture of its tasks tile; none for an id
// without them.
std::optional<std::string> FactionName(int64_t fractionId);
std::optional<std::string> FactionIcon(int64_t fractionId);
std::optional<std::string> FactionTasksImage(int64_t fractionId);

// One good of the exchange: the store entry with its inventory entry's looks.
struct FractionItemModel {
    int64_t uniqueID = 0;
    std::string title;
    int64_t typeID = 0, objectID = 0, itemID = 0, price = 0;
    double weight = 0, addw = 0;
    int64_t fold = 0;
    double shiftX = 0, shiftY = 0, shiftZ = 0, x = 0, y = 0, z = 0, zoom = 0;
};

// The first store entry without an inventory item, then every store entry whose item the
// inventory catalogue knows (with its first match), in catalogue order. Entries with a
// price below zero are left out (one log line each); at most kMaxGoods.
inline constexpr size_t kMaxGoods = 300;
std::vector<FractionItemModel> BuildExchangeGoods(const std::optional<launcher::ModelForExchange>& store,
                                                  const std::optional<launcher::ArrayForInventory>& inventory);

// ---- the other messages of screen 46 ----
// Every key required with a value of its type; extra keys are ignored. A record that does
// not decode is none, with one log line naming it.

struct Page {
    int64_t page = 0;
    static std::optional<Page> decode(const std::string& json);
};

struct TypeOfJsonForFraction {
    int64_t type = 0;
    static std::optional<TypeOfJsonForFraction> decode(const std::string& json);
};

// A promotion: the rewards (money, faction tokens, chests; 0 for none) and the new rank.
struct ModelForPromotion {
    int64_t page = 0;
    std::vector<int64_t> rank_reward;
    int64_t new_rank = 0;
    static std::optional<ModelForPromotion> decode(const std::string& json);
};

// One pass status per document of the faction, in the catalogue's order (1 passed).
struct ModelForDocumentsStatus {
    std::vector<int64_t> document_status;
    static std::optional<ModelForDocumentsStatus> decode(const std::string& json);
};

// What the server decided about a test: passed (1) or not, the points earned on a pass
// or the right answers otherwise, and the number of questions.
struct ResultOfTesting {
    int64_t testing_result = 0, testing_total = 0, question_total = 0;
    static std::optional<ResultOfTesting> decode(const std::string& json);
};

// The members: names, and account id, rank and status per name in rs.
struct ModelForControlFraction {
    std::vector<std::string> np;
    std::vector<int64_t> rs;
    static std::optional<ModelForControlFraction> decode(const std::string& json);
};

struct AddInfoAboutPlayer {
    std::string nickname;
    int64_t skin_id = 0, level = 0;
    std::string rank_name;
    int64_t rank = 0, reprimand = 0;
    std::string phone;
    static std::optional<AddInfoAboutPlayer> decode(const std::string& json);
};

// A member's new rank (with its name), new reprimands, or dismissal; absent or null keys
// are none, and an empty field is left out of the text.
struct PlayerStatusChanged {
    std::optional<int64_t> new_reprimand, dismissed_account_id, new_rank;
    std::optional<std::string> new_rank_name;
    static std::optional<PlayerStatusChanged> decode(const std::string& json);
    std::string encode() const;
};

// ---- what the faction screens send ----

struct ModelForDocumentApply {
    int64_t page = 4, button = 9, document_id = 0, document_number = 0;
    std::string encode() const;
};

struct ModelForAnswer {
    int64_t page = 5, button = 13, answer_id = 0;
    std::string encode() const;
};

struct ModelForStartTask {
    int64_t page = 3, button = 10, task_id = 0;
    std::string encode() const;
};

struct ModelForTokensBuy {
    int64_t page = 7, type = 1, token_amount = 0;
    std::string encode() const;
};

struct ModelForChangeRank {
    int64_t page = 9, button = 0, change = 0;
    std::string encode() const;
};

struct ModelForReceivingAddInfoAboutPlayer {
    int64_t page = 9, button = 15, account_id = 0;
    std::string encode() const;
};

// One member of the staff list. Equal when all four fields are; ordered by rank alone.
struct ModelForStuff {
    std::string name;
    int64_t id = 0, rank = 0, status = 0;
    bool operator==(const ModelForStuff&) const = default;
    bool operator<(const ModelForStuff& o) const { return rank < o.rank; }
};

// The members of a staff list, three entries of rs per name; names past the last whole
// triple are not used, and at most kMaxStaff members are taken (one log line each).
inline constexpr size_t kMaxStaff = 1000;
std::vector<ModelForStuff> StaffMembers(const ModelForControlFraction& list);

// The player's rank: the position, from 1, of the first status equal to 1; 0 without one.
int64_t CurrentRank(const std::vector<int64_t>& rank_status);

// ---- the faction catalogues ----

// The documents of every catalogue entry of the faction, in catalogue order.
std::vector<launcher::ModelForDocuments> DocumentsOf(const std::optional<launcher::ArrayForDocuments>& catalogue,
                                                     int64_t fractionId);
// The faction's tasks whose rank range (the first two entries of taskAccess, both
// inclusive) holds the rank, in catalogue order.
std::vector<launcher::ModelForTask> TasksOf(const std::optional<launcher::ArrayOfTasks>& catalogue,
                                            int64_t fractionId, int64_t rank);

}  // namespace faction
