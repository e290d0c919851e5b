#pragma once
// The trade's records on screen 33 (incoming and outgoing), its copy of the inventory's
// opening model, the slot record the trade grids hold, and the checks on what the
// player types before it is sent. Plain data; the server's JSON is untrusted: a record
// that does not decode is one log line and none.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/inventory/InventoryItems.h"

// One slot of the trade screen. Shared: moving a whole stack hands the same object from
// one map to another, and counts change in place.
struct ItemForTradekWithParameters {
    std::optional<ItemForInventoryJSON> item;
    ItemCount count = int64_t{0};
    std::optional<int64_t> slot;     // own offer: the inventory slot it came from
    std::optional<int64_t> oldSlot;  // the server's slot of an active or inventory item

    const int64_t* intCount() const { return std::get_if<int64_t>(&count); }
    const std::string* textCount() const { return std::get_if<std::string>(&count); }
    std::optional<int64_t> itemId() const { return item ? std::optional<int64_t>(item->id) : std::nullopt; }
    // The same as the inventory's item, for its previews; none without a catalogue entry.
    std::optional<ItemForInventoryWithCount> asInventoryItem() const;
};
using TradeItemRef = std::shared_ptr<ItemForTradekWithParameters>;
using TradeItemMap = std::map<int, TradeItemRef>;

namespace trade {

// Request id bases of the trade's previews (the inventory uses 0..39, 500.., 1000).
constexpr int64_t kOfferPreviewBase = 100;
constexpr int64_t kInventoryPreviewBase = 200;
constexpr int64_t kPartnerPreviewBase = 300;
constexpr int64_t kActivePreviewBase = 10000;
constexpr int64_t kPopUpPreviewId = 1000;
// The partner's grid and the own inventory grid.
constexpr int kTradeGridCells = 40;
// Cells of the own offer are the server's slot count, kept within this.
constexpr int kMaxOfferCells = 40;
// A chat line of the partner is cut to this many bytes (at a character boundary).
constexpr size_t kMaxChatLineBytes = 512;
// The money input takes at most this many characters.
constexpr size_t kMaxMoneyDigits = 8;

// Items that always move whole: their second value is no piece count.
inline bool NeverSplit(std::optional<int64_t> id) { return id && inventory::HasNoPieceCount(*id); }

// The opening model as the trade reads it: nine keys, all required.
struct TradeMainModel {
    std::string n;
    int64_t id = 0, w = 0, mw = 0;
    std::vector<int64_t> ai;
    int64_t sl = 0, m = 0, nm = 0, ps = 0;
    static std::optional<TradeMainModel> decode(const std::string& json);
};

// Slot records from a flat triple array: key is the slot (inventory) or the active key;
// oldSlot is the triple's slot. Bad triples are left out as the inventory does.
TradeItemMap BuildSlotMap(const std::string& arrayJson, const std::vector<ItemForInventoryJSON>& catalogue,
                          bool activeSlots);
TradeItemRef SimCardEntry(int64_t number);

// ---- incoming ----
struct OutputMoney {
    int64_t gm = 0;
    static std::optional<OutputMoney> decode(const std::string& json);
};
struct OutputNick {
    std::string en;
    static std::optional<OutputNick> decode(const std::string& json);
};
struct EditItemTrade {
    int64_t n = 0, w = 0;
    static std::optional<EditItemTrade> decode(const std::string& json);
};
struct NewActiveTrade {
    int64_t nw = 0, ns = 0;
    static std::optional<NewActiveTrade> decode(const std::string& json);
};
// A chat line, both ways.
struct Message {
    int64_t t = 31;
    std::string tx;
    static std::optional<Message> decode(const std::string& json);
    std::string encode() const;
};

// ---- outgoing ----
struct ReplaceItemTrade {
    int64_t t = 5, ga = 0, s = 0;
    std::optional<int64_t> os;
    std::string encode() const;  // os left out when none
};
struct EditSlotTrade {
    int64_t t = 24, ga = 0, s = 0, sl = 0;
    std::string encode() const;
};
struct TradeMoneyModel {
    int64_t t = 6, em = 0;
    std::string encode() const;
};

// ---- what the player types ----
// The money offer: 1..kMaxMoneyDigits ASCII digits, no sign, at most the money owned.
// None for anything else (the server still judges the amount).
std::optional<int64_t> ParseMoneyOffer(const std::string& text, int64_t owned);
// Whether the typed text may stand in the money input: digits only, bounded length.
bool AcceptsMoneyText(const std::string& text);
// A stack amount chosen in the pop-up: 1..owned.
bool ValidStackAmount(int64_t amount, int64_t owned);
// A partner's chat line as shown: cut to kMaxChatLineBytes at a character boundary,
// bytes that are no UTF-8 and control characters other than a line break become "?".
std::string BoundedChatLine(const std::string& text);

}  // namespace trade
