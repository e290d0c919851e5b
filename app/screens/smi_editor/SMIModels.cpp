/*
 * Turns advert records to and from JSON and picks the captions of catalogue entries. Decoding logs
 * a failure and returns nothing, so callers test the result and need not catch a decoding error.
 * The finished advert needs both its keys, while a server message needs just its action.
 */
#include "app/screens/smi_editor/SMIModels.h"

#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace smieditor {

std::string ModelForOutputSMI::encode() const { return codable::Writer().set("t", t).set("s", s).str(); }

std::optional<ModelForOutputSMI> ModelForOutputSMI::decode(const std::string& json)
{
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[SMIEditor] ModelForOutputSMI: %s\n", error.c_str());
        return std::nullopt;
    }
    try {
        ModelForOutputSMI m;
        o->get("t", m.t);
        o->get("s", m.s);
        return m;
    } catch (const codable::DecodingError& e) {
        DebugLog("[SMIEditor] ModelForOutputSMI: %s\n", e.what());
        return std::nullopt;
    }
}

std::optional<EditorMessage> EditorMessage::decode(const std::string& json)
{
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    auto t = o ? T::decode(json) : std::nullopt;
    if (!t) {
        // Logs the parser's error when the text is not JSON, and the text itself when the action
        // could not be read.
        DebugLog("[SMIEditor] message without an action: %s\n", o ? json.c_str() : error.c_str());
        return std::nullopt;
    }
    EditorMessage m;
    m.t = t->t;
    // A key of another type loses only its own effect.
    try {
        // For example, {"t":1,"d":5,"a":3} gives t 1, no d and a 3.
        o->get("d", m.d);
    } catch (const codable::DecodingError&) {
        m.d.reset();
    }
    try {
        o->get("a", m.a);
    } catch (const codable::DecodingError&) {
        m.a.reset();
    }
    return m;
}

const std::string& ListedCaption(const launcher::FirstBodySMI& entry)
{
    return entry.title_ios ? *entry.title_ios : entry.title;
}

const std::string& ListedCaption(const launcher::Accessory& item) { return item.name_ios ? *item.name_ios : item.name; }

}  // namespace smieditor
