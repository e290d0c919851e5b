#pragma once
// The faction screens' messages on screen 46: the main model with the player's progress
// through the faction's ten ranks, the rank titles and pictures of each faction, the
// requests ({"page", "button"}) and the exchange's goods built from the web catalogues.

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

}  // namespace faction
