// 1. slot records  2. incoming records  3. outgoing records  4. what the player types
#include "app/screens/trade/TradeItems.h"

#include <nlohmann/json.hpp>

#include "app/screens/inventory/RecordDecode.h"

// ---- 1. slot records ----

std::optional<ItemForInventoryWithCount> ItemForTradekWithParameters::asInventoryItem() const
{
    if (!item)
        return std::nullopt;
    // The slot numbers are not carried over, so a caller that needs slot or oldSlot must keep the
    // trade record itself.
    return ItemForInventoryWithCount{*item, count};
}

namespace trade {

std::optional<TradeMainModel> TradeMainModel::decode(const std::string& json)
{
    return inventory::DecodeRecord<TradeMainModel>(json, "[Trade]", "TradeMainModel",
                                                   [](const codable::Object& o, TradeMainModel& d) {
                                                       o.get("n", d.n);
                                                       o.get("id", d.id);
                                                       o.get("w", d.w);
                                                       o.get("mw", d.mw);
                                                       o.get("ai", d.ai);
                                                       o.get("sl", d.sl);
                                                       o.get("m", d.m);
                                                       o.get("nm", d.nm);
                                                       o.get("ps", d.ps);
                                                       // The bounds come after the reads because the fields
                                                       // start at 0: a check placed above its get would
                                                       // pass whatever the server sent. id, ai, sl, nm and
                                                       // ps have no bound here, so code that uses them as
                                                       // an index or a size must limit them itself.
                                                       inventory::RequireAtLeast(d.w, 0, "w");
                                                       inventory::RequireAtLeast(d.mw, 0, "mw");
                                                       inventory::RequireAtLeast(d.m, 0, "m");
                                                   });
}

TradeItemMap BuildSlotMap(const std::string& arrayJson, const std::vector<ItemForInventoryJSON>& catalogue,
                          bool activeSlots)
{
    // The inventory's reader checks the triples; the slot record keeps the server's slot.
    TradeItemMap out;
    for (const auto& [key, item] : inventory::BuildItemMap(arrayJson, catalogue, activeSlots)) {
        // A new record for each slot, since the trade changes counts in place and shares records
        // between its maps. slot stays empty; it belongs to items in the own offer.
        auto r = std::make_shared<ItemForTradekWithParameters>();
        r->item = item->item;
        r->count = item->count;
        // An inventory key already is the server's slot, so key 7 gives oldSlot 7. An active key
        // is the client's own numbering and has to be translated back.
        r->oldSlot = activeSlots ? inventory::ServerSlotForActiveKey(key) : std::optional<int64_t>(key);
        out[key] = std::move(r);
    }
    return out;
}

TradeItemRef SimCardEntry(int64_t number)
{
    auto sim = inventory::SimCardItem(number);
    auto r = std::make_shared<ItemForTradekWithParameters>();
    r->item = sim->item;
    // Stored as the integer alternative of the count, so intCount() finds it. Both slot fields
    // stay empty.
    r->count = int64_t{1};
    return r;
}

// ---- 2. incoming records ----

std::optional<OutputMoney> OutputMoney::decode(const std::string& json)
{
    return inventory::DecodeRecord<OutputMoney>(json, "[Trade]", "OutputMoney",
                                                [](const codable::Object& o, OutputMoney& r) {
                                                    o.get("gm", r.gm);
                                                    // The bound is inclusive: an amount of 0 is a valid
                                                    // record.
                                                    inventory::RequireAtLeast(r.gm, 0, "gm");
                                                });
}

std::optional<OutputNick> OutputNick::decode(const std::string& json)
{
    return inventory::DecodeRecord<OutputNick>(json, "[Trade]", "OutputNick",
                                               [](const codable::Object& o, OutputNick& r) { o.get("en", r.en); });
}

std::optional<EditItemTrade> EditItemTrade::decode(const std::string& json)
{
    return inventory::DecodeRecord<EditItemTrade>(json, "[Trade]", "EditItemTrade",
                                                  [](const codable::Object& o, EditItemTrade& r) {
                                                      o.get("n", r.n);
                                                      o.get("w", r.w);
                                                      // Only w is bounded; n is passed on as received,
                                                      // negative values included.
                                                      inventory::RequireAtLeast(r.w, 0, "w");
                                                  });
}

std::optional<NewActiveTrade> NewActiveTrade::decode(const std::string& json)
{
    return inventory::DecodeRecord<NewActiveTrade>(json, "[Trade]", "NewActiveTrade",
                                                   [](const codable::Object& o, NewActiveTrade& r) {
                                                       o.get("nw", r.nw);
                                                       o.get("ns", r.ns);
                                                       inventory::RequireAtLeast(r.nw, 0, "nw");
                                                   });
}

std::optional<Message> Message::decode(const std::string& json)
{
    // The received t replaces the default 31 and is not compared with it. tx is kept at full
    // length; bounding it for display is the separate step in BoundedChatLine.
    return inventory::DecodeRecord<Message>(json, "[Trade]", "Message", [](const codable::Object& o, Message& r) {
        o.get("t", r.t);
        o.get("tx", r.tx);
    });
}

// ---- 3. outgoing records ----

std::string Message::encode() const
{
    // The ordered type writes keys in the order they are assigned; plain nlohmann::json would sort
    // them by name.
    nlohmann::ordered_json j;
    j["t"] = t;
    j["tx"] = tx;
    // Text that is no UTF-8 is replaced, not thrown on.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ReplaceItemTrade::encode() const
{
    nlohmann::ordered_json j;
    j["t"] = t;
    j["ga"] = ga;
    j["s"] = s;
    // Without a value the key is absent, not null: ga 1, s 3 gives {"t":5,"ga":1,"s":3}, and an os
    // of 7 adds "os":7 at the end.
    if (os)
        j["os"] = *os;
    return j.dump();
}

std::string EditSlotTrade::encode() const
{
    nlohmann::ordered_json j;
    j["t"] = t;
    j["ga"] = ga;
    j["s"] = s;
    j["sl"] = sl;
    return j.dump();
}

std::string TradeMoneyModel::encode() const
{
    nlohmann::ordered_json j;
    j["t"] = t;
    j["em"] = em;
    return j.dump();
}

// ---- 4. what the player types ----

bool AcceptsMoneyText(const std::string& text)
{
    // Empty text passes, so the input can be cleared while typing; ParseMoneyOffer is where it is
    // refused.
    if (text.size() > kMaxMoneyDigits)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<int64_t> ParseMoneyOffer(const std::string& text, int64_t owned)
{
    // The digit check must come before the loop, which relies on c - '0' being 0 to 9 and on the
    // bounded length.
    if (text.empty() || !AcceptsMoneyText(text))
        return std::nullopt;
    int64_t v = 0;
    for (char c : text)
        v = v * 10 + (c - '0');  // eight digits cannot overflow
    // "250" builds up as 2, 25, 250 and is refused when 200 is owned. "0" gives 0, and leading
    // zeros are harmless: "007" gives 7.
    if (v > owned)
        return std::nullopt;
    return v;
}

// With nothing owned no amount is valid, as the range 1..0 is empty.
bool ValidStackAmount(int64_t amount, int64_t owned) { return amount >= 1 && amount <= owned; }

std::string BoundedChatLine(const std::string& text)
{
    std::string out;
    size_t k = 0;
    while (k < text.size()) {
        const auto c = static_cast<unsigned char>(text[k]);
        // The lead byte's high bits give the sequence length: 0xD0 shifted right by 5 is 6, so two
        // bytes. A stray continuation byte matches no case and gets 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence running past the end is refused first, which keeps the text[k + m] reads
        // below in range.
        bool ok = len != 0 && k + len <= text.size();
        for (size_t m = 1; ok && m < len; ++m)
            ok = (static_cast<unsigned char>(text[k + m]) & 0xC0) == 0x80;
        std::string piece = ok ? text.substr(k, len) : "?";
        if (ok && len == 1 && (c < 0x20 || c == 0x7F))
            piece = c == '\n' ? "\n" : "?";
        // Tested before appending, so a character goes in whole or not at all: at 511 bytes a
        // two-byte one ends the line there.
        if (out.size() + piece.size() > kMaxChatLineBytes)
            break;
        out += piece;
        // A bad byte advances by one only, so reading resumes at the next byte: 0xD0 followed by
        // "A" gives "?A". It also keeps the loop moving when len is 0.
        k += ok ? len : 1;
    }
    return out;
}

}  // namespace trade
