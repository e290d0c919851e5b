#pragma once
// The inventory's items and messages: catalogue entries paired with the count the
// server sent, the item lists of the opening message (flat id, count, slot triples),
// the active-slot numbering and every record of screen 33 that the inventory reads or
// writes. The trade and storage screens resolve their items with the same helpers.
//
// Everything here is plain data and runs on any thread; the server's JSON is untrusted:
// a record that does not decode is one log line and none.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Codable.h"

#include "app/launcher/WebConfigFiles.h"

using launcher::ArrayForInventory;
using launcher::ItemForInventoryJSON;

// The second value of a triple exactly as received: a piece count, a phone number, a
// character model id or a licence-plate text, depending on the item.
using ItemCount = std::variant<int64_t, std::string>;

struct ItemForInventoryWithCount {
    ItemForInventoryJSON item;
    ItemCount count;

    const int64_t* intCount() const { return std::get_if<int64_t>(&count); }
    const std::string* textCount() const { return std::get_if<std::string>(&count); }
};
using InventoryItemRef = std::shared_ptr<const ItemForInventoryWithCount>;
// Slot or key number to item.
using InventoryItemMap = std::map<int, InventoryItemRef>;

namespace inventory {

constexpr int kMainSlots = 40;   // cells of the main grid
constexpr int kActiveKeys = 8;   // active-bar keys: 0 the SIM card, 1..7 the server's slots
constexpr int64_t kSimCardId = 58;
constexpr int64_t kCharacterItemId = 134;

// Ids whose second value is a licence-plate text.
bool IsPlateItem(int64_t id);
// Ids whose second value is no piece count (SIM card, character, plates).
bool HasNoPieceCount(int64_t id);

// Server active slot 6 is key 1, slots 0..5 are keys 2..7; none for other slots.
std::optional<int> ActiveKeyForServerSlot(int64_t serverSlot);
// Key 1 is slot 6, keys 2..7 are slots 0..5; none for key 0 and others.
std::optional<int64_t> ServerSlotForActiveKey(int key);

// The name and description a screen shows (the _ios variants win).
const std::string& ShownName(const ItemForInventoryJSON& item);
const std::string& ShownDescription(const ItemForInventoryJSON& item);
// The weight of one piece as the detail panel shows it: shortest decimal that reads
// back, at least one digit after the point, then "кг" (0.5 -> "0.5кг", 2 -> "2.0кг").
std::string WeightText(double kilograms);
// The text of a cell's count badge: the count for a piece count other than 1, else "1".
std::string CountBadgeText(const ItemForInventoryWithCount& item);
// A count's shorter forms for a badge too narrow for its digits, longest first: in the
// largest of thousands, millions and billions it holds, with one decimal (a comma) and
// whole, hundreds also as a tenth of the next unit, never more than it is ("2,1 млрд",
// "2 млрд" for 2147483647; "999 тыс.", "0,9 млн" for 999999). None under 1000 or for a text
// that is not a count.
std::vector<std::string> ShortCountTexts(const std::string& count);

// The item the app makes for a SIM card number (not from the catalogue), count 1.
InventoryItemRef SimCardItem(int64_t number);

// Builds slot -> item from a flat JSON array of triples (the array's JSON text).
// Triples whose id is not in the catalogue, whose id or slot is not an integer, whose
// count is neither an integer nor a text, or whose slot falls outside the grid (or the
// active bar, for active) are left out; the last catalogue entry with an id wins.
// gridSlots is the number of grid cells a slot must fall in (not used for active).
InventoryItemMap BuildItemMap(const std::string& arrayJson, const std::vector<ItemForInventoryJSON>& catalogue,
                              bool active, int gridSlots = kMainSlots);
// The same from the array's elements as parsed already.
InventoryItemMap BuildItemMap(const std::vector<codable::Object::Element>& list,
                              const std::vector<ItemForInventoryJSON>& catalogue, bool active,
                              int gridSlots = kMainSlots);

// ---- records of screen 33 ----

// The player's state in the opening message; all twelve keys required.
struct ModelForData {
    std::string n;
    int64_t lv = 0, id = 0, w = 0, mw = 0, s = 0, v = 0;
    std::vector<int64_t> ai;
    int64_t sl = 0, m = 0, nm = 0, ps = 0;
    static std::optional<ModelForData> decode(const std::string& json);
};

// Reads one required integer key ("t" of T, "i" of I, "w" of W); none and a log line
// when the text is no object or the key is missing or not an integer.
std::optional<int64_t> DecodeRequiredInt(const std::string& json, const char* key, const char* record);
// W: the carried weight "w", at least 0. Required: none (logged) when it is missing too;
// not required: a missing "w" is none without a log line, a bad one is logged.
std::optional<int64_t> DecodeWeight(const std::string& json, bool required);
// S: the optional result "s"; none (logged) when the text is no object or "s" is
// present but not an integer; a missing s is a decoded record without a value.
std::optional<std::optional<int64_t>> DecodeS(const std::string& json);

// The use/delete request and the use reply.
struct UseAndDeleteItem {
    int64_t t = 0;
    std::optional<int64_t> ga;
    int64_t s = 0;
    std::optional<int64_t> w, nw, ns, i;
    std::optional<std::string> nt;
    static std::optional<UseAndDeleteItem> decode(const std::string& json);
    std::string encode() const;  // optional keys without a value are left out
};

// A move request: 23 within the grid, 4 off an active slot, 32 the SIM card.
struct ReplaceItems {
    int64_t t = 0, ga = 0;
    std::optional<int64_t> os;
    int64_t s = 0;
    std::string encode() const;
};

// Reply to a take-off (action 4).
struct UpdateInfo {
    int64_t ns = 0, nw = 0;
    static std::optional<UpdateInfo> decode(const std::string& json);
};

// An action-only message.
std::string EncodeT(int64_t t);

// ---- previews ----

// What a preview request carries, after the model table and the character item's rule.
struct PreviewRequest {
    int64_t kind = 0, model = 0, colour1 = 3, colour2 = 3;
    float ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0, zoom = 1;
};
PreviewRequest PreviewForItem(const ItemForInventoryWithCount& item);

// A licence plate's style and texts; none when the item is no plate or its count is
// no text.
struct PlatePreview {
    int64_t style = 0;
    std::string plate, region;
};
std::optional<PlatePreview> PlateForItem(const ItemForInventoryWithCount& item);

}  // namespace inventory
