/*
 * Writes and reads JSON objects holding one integer field. Both decoders share a helper that turns
 * unparsable text and a field that cannot be read into the same empty optional, so callers cannot
 * tell the two apart.
 */
#include "app/shell/ui/OneFieldMessages.h"

#include "platform/ui/Codable.h"

namespace {
std::optional<int64_t> OneFieldDecode(const std::string& json, const char* key)
{
    auto o = codable::Object::tryParse(json);
    if (!o)
        return std::nullopt;
    try {
        int64_t v = 0;
        // get() reports failure by throwing; only DecodingError is turned into an empty result.
        o->get(key, v);
        return v;
    } catch (const codable::DecodingError&) {
        return std::nullopt;
    }
}
}  // namespace

std::string T::encode() const { return codable::Writer().set("t", t).str(); }

std::optional<T> T::decode(const std::string& json)
{
    auto v = OneFieldDecode(json, "t");
    return v ? std::optional<T>(T{*v}) : std::nullopt;
}

std::string R::encode() const { return codable::Writer().set("r", r).str(); }

std::optional<R> R::decode(const std::string& json)
{
    auto v = OneFieldDecode(json, "r");
    return v ? std::optional<R>(R{*v}) : std::nullopt;
}
