/*
 * Turns the JSON text of each reward pass message into its record, or into none. Every decode goes
 * through inventory::DecodeRecord with a small function that reads the keys one by one and then
 * checks limits. A broken limit throws the same DecodingError as a bad key, so one bad value costs
 * the whole record and no half-filled one gets out. The three probes at the top answer with true
 * or false instead, so that a caller can choose the record type before decoding. Nothing is kept
 * between calls.
 */
#include "app/screens/pass/PassMessages.h"

#include "app/screens/inventory/RecordDecode.h"
#include "app/screens/pass/StoreMessages.h"

namespace {

constexpr const char* kPassArea = "[Pass]";

// A list of exactly the limit passes; one more fails the record, as a shortened list could lose
// part of a group such as the task triples in `pi`.
template <class List>
void Bounded(const codable::Object& o, const char* key, List& out)
{
    o.get(key, out);
    if (out.size() > kMaxStoreMessageList)
        throw codable::DecodingError(std::string("\"") + key + "\" holds " + std::to_string(out.size()) +
                                     " values, more than " + std::to_string(kMaxStoreMessageList));
}

// Texts from the server are shown in labels: a name longer than this is cut.
constexpr std::size_t kMaxPassText = 256;

// A longer text is refused, not shortened, and the record fails with it. The size counts bytes:
// Cyrillic letters take two each in UTF-8, so 128 of them just fit.
void Text(const codable::Object& o, const char* key, std::string& out)
{
    o.get(key, out);
    if (out.size() > kMaxPassText)
        throw codable::DecodingError(std::string("\"") + key + "\" is longer than any name");
}

}  // namespace

// Tries the same read that decode uses, so both agree on what an integer is. A missing key and a
// wrong type both give false; exceptions of other kinds pass through.
bool PassKeyHoldsInt(const codable::Object& o, const char* key)
{
    try {
        int64_t v = 0;
        o.get(key, v);
        return true;
    } catch (const codable::DecodingError&) {
        return false;
    }
}

// The limit on length is not applied here: an overlong list still answers true and is turned down
// later by Bounded.
bool PassKeyHoldsIntList(const codable::Object& o, const char* key)
{
    try {
        std::vector<int64_t> v;
        o.get(key, v);
        return true;
    } catch (const codable::DecodingError&) {
        return false;
    }
}

bool PassKeyHoldsTextList(const codable::Object& o, const char* key)
{
    try {
        std::vector<std::string> v;
        o.get(key, v);
        return true;
    } catch (const codable::DecodingError&) {
        return false;
    }
}

// The body is a macro argument, and braces do not shield commas: one outside parentheses, as in a
// declaration of two variables, would split it. Bodies must call the object `o` and the record
// `r`.
#define PASS_RECORD(Type, body) \
    std::optional<Type> Type::decode(const std::string& json) \
    { \
        return inventory::DecodeRecord<Type>(json, kPassArea, #Type, [](const codable::Object& o, Type& r) body); \
    }

// In these bodies the member's type decides how strict a key is: a plain member needs it, a
// std::optional one may go without. Range checks follow the reads because they look at the stored
// values. In the offer, a `p` of 999999999 passes and 1000000000 fails the record, and `th` may
// reach 86313600.
PASS_RECORD(TypeKestrelPassJSONIncoming, { o.get("la", r.la); })
PASS_RECORD(ActivateShowJSONIncoming, { o.get("ty", r.ty); })
PASS_RECORD(MainKestrelPassJSONIncoming, {
    o.get("ty", r.ty);
    o.get("t", r.t);
    o.get("a", r.a);
    Text(o, "sn", r.sn);
    Text(o, "ln", r.ln);
    o.get("lv", r.lv);
    o.get("td", r.td);
    o.get("ec", r.ec);
    o.get("is", r.is);
    o.get("ps", r.ps);
})
PASS_RECORD(KestrelPassJSONIncoming, {
    o.get("t", r.t);
    o.get("la", r.la);
    o.get("ty", r.ty);
    o.get("s", r.s);
})
PASS_RECORD(TasksJSONIncoming, {
    o.get("t", r.t);
    o.get("ty", r.ty);
    o.get("tm", r.tm);
    Bounded(o, "pi", r.pi);
})
PASS_RECORD(UpdateTaskJSONIncoming, {
    o.get("t", r.t);
    o.get("la", r.la);
    o.get("ty", r.ty);
    o.get("s", r.s);
    o.get("d", r.d);
})
PASS_RECORD(GetRewardJSONIncoming, {
    o.get("t", r.t);
    o.get("la", r.la);
    o.get("ty", r.ty);
    o.get("e", r.e);
    o.get("l", r.l);
})
PASS_RECORD(MaraphonJSONIncoming, {
    o.get("tm", r.tm);
    o.get("mtd", r.mtd);
    o.get("tc", r.tc);
    o.get("cl", r.cl);
    o.get("it", r.it);
    o.get("la", r.la);
    o.get("t", r.t);
    o.get("ty", r.ty);
})
PASS_RECORD(RatingJSONIncoming, {
    o.get("ty", r.ty);
    o.get("t", r.t);
    o.get("la", r.la);
    o.get("p", r.p);
    Bounded(o, "ns", r.ns);
    for (const std::string& name : r.ns)
        if (name.size() > kMaxPassText)
            throw codable::DecodingError("a rating name is longer than any nick");
    Bounded(o, "es", r.es);
})
PASS_RECORD(RatingUpdateJSONIncoming, {
    o.get("ty", r.ty);
    o.get("p", r.p);
})
PASS_RECORD(ConfirmActivatePremiumJSONIncoming, {
    o.get("ty", r.ty);
    o.get("s", r.s);
})
PASS_RECORD(ActivateJSONIncoming, {
    o.get("a", r.a);
    o.get("la", r.la);
    o.get("p", r.p);
    o.get("pp", r.pp);
    o.get("t", r.t);
    o.get("ty", r.ty);
    o.get("op", r.op);
    o.get("s", r.s);
    o.get("th", r.th);
    inventory::RequireWithin(r.p, 0, kMaxOfferPrice, "p");
    inventory::RequireWithin(r.pp, 0, kMaxOfferPrice, "pp");
    inventory::RequireWithin(r.s, 0, 100, "s");
    inventory::RequireWithin(r.th, 0, kMaxOfferSeconds, "th");
})

#undef PASS_RECORD
