// 1. titles and tables  2. incoming records  3. outgoing records
#include "app/screens/storage/TrunkItems.h"

#include <nlohmann/json.hpp>

#include "app/screens/inventory/RecordDecode.h"

namespace storage {

// ---- 1. titles and tables ----

std::optional<std::string> TitleForStorage(int64_t tb)
{
    if (tb == kHomeWardrobe)
        return std::string("ШКАФ ДОМА");
    if (tb == kFamilyWarehouse)
        return std::string("СКЛАД СЕМЬИ");
    return std::nullopt;
}

TrunkItemMap BuildTrunkTable(const std::string& arrayJson, const std::vector<ItemForInventoryJSON>& catalogue,
                             bool active)
{
    TrunkItemMap out;
    // Parsing and the row limit are left to the inventory's BuildItemMap; the loop only rewraps
    // each result as a trade entry under the same key.
    for (const auto& [key, item] : inventory::BuildItemMap(arrayJson, catalogue, active, kMaxGridCells)) {
        auto r = std::make_shared<ItemForTrunkWithParameters>();
        r->item = item->item;
        r->count = item->count;
        r->slot = key;
        // A grid key is already the server's row, so slot and oldSlot agree. An active key is a
        // local number and is mapped back to the server's slot, which didSelectItem later sends as
        // os; an entry without oldSlot is not sent that way.
        r->oldSlot = active ? inventory::ServerSlotForActiveKey(key) : std::optional<int64_t>(key);
        out[key] = std::move(r);
    }
    return out;
}

// ---- 2. incoming records ----

std::optional<TrunkModel> TrunkModel::decode(const std::string& json)
{
    return inventory::DecodeRecord<TrunkModel>(json, "[Trunk]", "TrunkModel",
                                               [](const codable::Object& o, TrunkModel& m) {
                                                   o.get("w", m.w);
                                                   o.get("mw", m.mw);
                                                   o.get("ai", m.ai);
                                                   o.get("sl", m.sl);
                                                   o.get("tb", m.tb);
                                                   o.get("bw", m.bw);
                                                   o.get("cw", m.cw);
                                                   o.get("sb", m.sb);
                                                   o.get("nm", m.nm);
                                                   // Checks the weights and their limits: w and mw
                                                   // belong to the player, bw and cw to the storage.
                                                   // The cell counts sl and sb pass with any value
                                                   // because BoundedCells clamps them at use: 250
                                                   // becomes 200 and -3 becomes 0.
                                                   inventory::RequireAtLeast(m.w, 0, "w");
                                                   inventory::RequireAtLeast(m.mw, 0, "mw");
                                                   inventory::RequireAtLeast(m.bw, 0, "bw");
                                                   inventory::RequireAtLeast(m.cw, 0, "cw");
                                               });
}

std::optional<TrunkOutput> TrunkOutput::decode(const std::string& json)
{
    return inventory::DecodeRecord<TrunkOutput>(json, "[Trunk]", "TrunkOutput",
                                                [](const codable::Object& o, TrunkOutput& r) {
                                                    // Only the kind and the result are read, so
                                                    // receiveJSON can choose a path before the same text
                                                    // is decoded again as a fuller record.
                                                    o.get("t", r.t);
                                                    o.get("s", r.s);
                                                });
}

std::optional<NewDataTrunk> NewDataTrunk::decode(const std::string& json)
{
    return inventory::DecodeRecord<NewDataTrunk>(json, "[Trunk]", "NewDataTrunk",
                                                 [](const codable::Object& o, NewDataTrunk& r) {
                                                     o.get("w", r.w);
                                                     o.get("bw", r.bw);
                                                     // Both are new current weights; the limits they are
                                                     // shown against stay those in the model.
                                                     inventory::RequireAtLeast(r.w, 0, "w");
                                                     inventory::RequireAtLeast(r.bw, 0, "bw");
                                                 });
}

std::optional<NewActiveTrunk> NewActiveTrunk::decode(const std::string& json)
{
    return inventory::DecodeRecord<NewActiveTrunk>(json, "[Trunk]", "NewActiveTrunk",
                                                   [](const codable::Object& o, NewActiveTrunk& r) {
                                                       o.get("nw", r.nw);
                                                       o.get("ns", r.ns);
                                                       // nw replaces the player's weight limit. ns replaces
                                                       // the player's cell count and needs no check here,
                                                       // as it is clamped at use like sl.
                                                       inventory::RequireAtLeast(r.nw, 0, "nw");
                                                   });
}

// ---- 3. outgoing records ----

std::string TrunkOutput::encode() const
{
    // An ordered_json writes keys in the order they are assigned, while the plain json type would
    // sort them by name.
    nlohmann::ordered_json j;
    j["t"] = t;
    j["s"] = s;
    return j.dump();
}

std::string ReplaceItemsTrunk::encode() const
{
    // Moving 5 of item 12 from the player's row 3 to storage row 7 gives
    // {"t":0,"ga":12,"os":3,"ns":7,"v":5}.
    nlohmann::ordered_json j;
    j["t"] = t;
    j["ga"] = ga;
    j["os"] = os;
    j["ns"] = ns;
    j["v"] = v;
    return j.dump();
}

std::string ReplaceItemsActivity::encode() const
{
    // t keeps its default of 2, the value by which receiveJSON recognises the answer. os is the
    // server's slot number, and s is the destination row in the player's grid.
    nlohmann::ordered_json j;
    j["t"] = t;
    j["ga"] = ga;
    j["os"] = os;
    j["s"] = s;
    return j.dump();
}

std::string ModelMenu::encode() const
{
    nlohmann::ordered_json j;
    j["t"] = t;
    return j.dump();
}

}  // namespace storage
