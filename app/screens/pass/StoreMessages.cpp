/*
 * Turns the text of a store message into a typed record. Each decode hands DecodeRecord the text,
 * a name for it and a callback that copies the fields out by their exact keys. The target's type
 * decides the rule: a plain field is required, an optional one may be absent. Lists go through
 * BoundedList, which adds a length limit. A caller reads the kind with TypeJSONIncoming first and
 * then decodes the same text again as the record for that kind; the decoders don't check `t`
 * themselves.
 */
#include "app/screens/pass/StoreMessages.h"

#include "app/screens/inventory/RecordDecode.h"

namespace {

constexpr const char* kStoreArea = "[Donate]";

// The required form: the plain vector makes get insist on the key. An empty list is accepted.
void BoundedList(const codable::Object& o, const char* key, std::vector<int64_t>& out)
{
    o.get(key, out);
    // Tested after the list is read: 4096 values pass, 4097 throw. As every list here holds pairs,
    // that allows 2048 items. The exception fails the whole record, so no shortened list gets
    // through.
    if (out.size() > kMaxStoreMessageList)
        throw codable::DecodingError(std::string("\"") + key + "\" holds " + std::to_string(out.size()) +
                                     " values, more than " + std::to_string(kMaxStoreMessageList));
}

// The optional form. It adds only the absence check and leaves reading and the limit to the
// overload above.
void BoundedList(const codable::Object& o, const char* key, std::optional<std::vector<int64_t>>& out)
{
    // Leaves `out` without a value, so a reader can tell "no list sent" from "an empty list sent".
    if (!o.has(key))
        return;
    // The vector has to exist before it can be filled. `*out` is then a plain vector, so the next
    // call picks the required overload and doesn't recurse.
    out.emplace();
    BoundedList(o, key, *out);
}

}  // namespace

// Reads nothing but the kind and ignores other keys, so it works on a message of any kind that has
// `t`.
std::optional<TypeJSONIncoming> TypeJSONIncoming::decode(const std::string& json)
{
    return inventory::DecodeRecord<TypeJSONIncoming>(json, kStoreArea, "TypeJSONIncoming",
                                                     [](const codable::Object& o, TypeJSONIncoming& r) {
                                                         o.get("t", r.t);
                                                     });
}

// `t`, `y`, `m` and `n` must be there or the record is refused; the other fields are optional. A
// decoded record doesn't mean the purchase succeeded: the caller still has to look at `y`.
std::optional<BuyingJSONIncoming> BuyingJSONIncoming::decode(const std::string& json)
{
    return inventory::DecodeRecord<BuyingJSONIncoming>(json, kStoreArea, "BuyingJSONIncoming",
                                                       [](const codable::Object& o, BuyingJSONIncoming& r) {
                                                           o.get("t", r.t);
                                                           o.get("y", r.y);
                                                           o.get("m", r.m);
                                                           o.get("n", r.n);
                                                           o.get("r", r.r);
                                                           o.get("s", r.s);
                                                           o.get("g", r.g);
                                                           o.get("id", r.id);
                                                           o.get("u", r.u);
                                                           o.get("k", r.k);
                                                       });
}

std::optional<StockArrayAndPresentUpdateJSONIncoming> StockArrayAndPresentUpdateJSONIncoming::decode(
    const std::string& json)
{
    return inventory::DecodeRecord<StockArrayAndPresentUpdateJSONIncoming>(
        json, kStoreArea, "StockArrayAndPresentUpdateJSONIncoming",
        [](const codable::Object& o, StockArrayAndPresentUpdateJSONIncoming& r) {
            // The pairs stay flat, so {12, 3600, 15, 60} describes two offers. The length isn't
            // checked for being even, so a reader stepping by two has to mind the end.
            BoundedList(o, "s", r.s);
            o.get("p", r.p);
            o.get("t", r.t);
        });
}

// The four amounts are optional, and a missing one stays empty rather than becoming 0. Treating it
// as 0 would wipe a balance the message never mentioned.
std::optional<UpdateMoneyJSONIncoming> UpdateMoneyJSONIncoming::decode(const std::string& json)
{
    return inventory::DecodeRecord<UpdateMoneyJSONIncoming>(json, kStoreArea, "UpdateMoneyJSONIncoming",
                                                            [](const codable::Object& o, UpdateMoneyJSONIncoming& r) {
                                                                o.get("t", r.t);
                                                                // `s` and `r` have the opposite meaning to the same
                                                                // keys in BuyingJSONIncoming, so don't share the
                                                                // code that applies them.
                                                                o.get("s", r.s);
                                                                o.get("r", r.r);
                                                                o.get("f", r.f);
                                                                o.get("d", r.d);
                                                            });
}

std::optional<LimitisZeroJSONIncoming> LimitisZeroJSONIncoming::decode(const std::string& json)
{
    return inventory::DecodeRecord<LimitisZeroJSONIncoming>(json, kStoreArea, "LimitisZeroJSONIncoming",
                                                            [](const codable::Object& o, LimitisZeroJSONIncoming& r) {
                                                                o.get("t", r.t);
                                                                // Required here, while the same key in a purchase
                                                                // result is optional: without it this message names
                                                                // no item.
                                                                o.get("id", r.id);
                                                            });
}

std::optional<LimitsJSONIncoming> LimitsJSONIncoming::decode(const std::string& json)
{
    return inventory::DecodeRecord<LimitsJSONIncoming>(json, kStoreArea, "LimitsJSONIncoming",
                                                       [](const codable::Object& o, LimitsJSONIncoming& r) {
                                                           o.get("t", r.t);
                                                           // Required, so a message without the list gives no
                                                           // record, while an empty list gives a record with no
                                                           // counts.
                                                           BoundedList(o, "b", r.b);
                                                       });
}

std::optional<NewStockArrayJSONIncoming> NewStockArrayJSONIncoming::decode(const std::string& json)
{
    return inventory::DecodeRecord<NewStockArrayJSONIncoming>(json, kStoreArea, "NewStockArrayJSONIncoming",
                                                              [](const codable::Object& o, NewStockArrayJSONIncoming& r) {
                                                                  o.get("t", r.t);
                                                                  // The same key and pair layout as in
                                                                  // StockArrayAndPresentUpdateJSONIncoming, but
                                                                  // required here.
                                                                  BoundedList(o, "s", r.s);
                                                              });
}
