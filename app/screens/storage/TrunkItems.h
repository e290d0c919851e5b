#pragma once
// The storage screen's records on screen 34 (the vehicle trunk, the home wardrobe and the
// family warehouse): its opening model, the server's confirmations, the moves and menu
// choices it sends, and the item tables it builds from the opening's triples. The slot
// entry is the trade's: the same fields, and the slot cell shows it.
//
// Plain data; the server's JSON is untrusted: a record that does not decode is one log
// line and none, and item tables keep only well-formed triples within the grid.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/trade/TradeItems.h"

using ItemForTrunkWithParameters = ItemForTradekWithParameters;
using TrunkItemRef = TradeItemRef;
using TrunkItemMap = TradeItemMap;

namespace storage {

// Preview request ids: storage grid 0 + row, the player's grid 200 + row, active slots
// 10000 + key, the amount pop-up 1000 (the trade's ranges, as the two never share a view).
constexpr int64_t kStoragePreviewBase = 0;
constexpr int64_t kPlayerPreviewBase = 200;
constexpr int64_t kActivePreviewBase = trade::kActivePreviewBase;
constexpr int64_t kPopUpPreviewId = trade::kPopUpPreviewId;
// Cell counts the server may ask for are kept within this, and so are the rows of items.
constexpr int kMaxGridCells = 200;

// Kinds of storage by the opening's tb.
constexpr int64_t kHomeWardrobe = 1;
constexpr int64_t kFamilyWarehouse = 2;
// The title a kind shows; none keeps the laid-out title (the vehicle trunk).
std::optional<std::string> TitleForStorage(int64_t tb);

// The opening message; every key required.
struct TrunkModel {
    int64_t w = 0, mw = 0;
    std::vector<int64_t> ai;
    int64_t sl = 0, tb = 0, bw = 0, cw = 0, sb = 0, nm = 0;
    static std::optional<TrunkModel> decode(const std::string& json);
};

// The peek record of every later message; with t 9 also the SIM card's move.
struct TrunkOutput {
    int64_t t = 0, s = 0;
    static std::optional<TrunkOutput> decode(const std::string& json);
    std::string encode() const;
};
struct NewDataTrunk {
    int64_t w = 0, bw = 0;
    static std::optional<NewDataTrunk> decode(const std::string& json);
};
struct NewActiveTrunk {
    int64_t nw = 0, ns = 0;
    static std::optional<NewActiveTrunk> decode(const std::string& json);
};

// t 0 from the player's grid into the storage, 1 back.
struct ReplaceItemsTrunk {
    int64_t t = 0, ga = 0, os = 0, ns = 0, v = 1;
    std::string encode() const;
};
// An active item into the player's grid.
struct ReplaceItemsActivity {
    int64_t t = 2, ga = 0, os = 0, s = 0;
    std::string encode() const;
};
// A side-menu choice (3 menu ... 8 close).
struct ModelMenu {
    int64_t t = 0;
    std::string encode() const;
};

// The table of a flat triple array: key = the cell row (within cells, at most
// kMaxGridCells), or for active the active-slot key; oldSlot = the triple's own slot.
TrunkItemMap BuildTrunkTable(const std::string& arrayJson, const std::vector<ItemForInventoryJSON>& catalogue,
                             bool active);
// Grid cell counts as the screen uses them.
inline int BoundedCells(int64_t n) { return n < 0 ? 0 : n > kMaxGridCells ? kMaxGridCells : static_cast<int>(n); }

}  // namespace storage
