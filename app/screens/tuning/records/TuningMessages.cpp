/*
 * Turns the tuning records into JSON text and back, and hands outgoing text to the game. Encoding
 * writes the fields under short keys; decoding goes through one shared helper, which parses the
 * text and then runs a small lambda for the record at hand to pull its fields out. A record comes
 * back whole or not at all, so a caller need only test the optional. Nothing but the matching key
 * strings ties an encode to its decode, so the two must change together. No state is kept between
 * calls.
 */
#include "app/screens/tuning/records/TuningMessages.h"

#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {

// Decodes a record from an object; a parse or key failure is logged and gives none.
template <class Record, class Read>
std::optional<Record> DecodeRecord(const std::string& json, const char* name, Read read)
{
    std::string error;
    // Text that does not parse is reported through the error string, not by an exception, so it
    // needs its own check before the try block.
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[Debug]: %s: %s\n", name, error.c_str());
        return std::nullopt;
    }
    // A failed read leaves by exception, possibly with some fields already filled. The half-read
    // record is a local and dies here, so the caller gets none instead of a mix of read values and
    // defaults.
    try {
        Record r;
        read(*o, r);
        return r;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: %s: %s\n", name, e.what());
        return std::nullopt;
    }
}

}  // namespace

std::string ModelMenu::encode() const { return codable::Writer().set("t", t).str(); }
std::optional<ModelMenu> ModelMenu::decode(const std::string& json)
{
    // Only t is read and its value is not checked, so {"t":18,"d":5} decodes too. Success shows
    // that t was there, not which message it was.
    return DecodeRecord<ModelMenu>(json, "ModelMenu", [](const codable::Object& o, ModelMenu& r) { o.get("t", r.t); });
}

std::string Detail::encode() const { return codable::Writer().set("t", t).set("d", d).str(); }
std::optional<Detail> Detail::decode(const std::string& json)
{
    return DecodeRecord<Detail>(json, "Detail", [](const codable::Object& o, Detail& r) {
        o.get("t", r.t);
        o.get("d", r.d);
    });
}

std::string ChoiceModel::encode() const { return codable::Writer().set("t", t).set("s", s).str(); }
std::optional<ChoiceModel> ChoiceModel::decode(const std::string& json)
{
    return DecodeRecord<ChoiceModel>(json, "ChoiceModel", [](const codable::Object& o, ChoiceModel& r) {
        o.get("t", r.t);
        o.get("s", r.s);
    });
}

std::string ColorModel::encode() const { return codable::Writer().set("t", t).set("co", co).str(); }
std::optional<ColorModel> ColorModel::decode(const std::string& json)
{
    // co is taken as plain text; its length and hexadecimal digits are not checked here.
    return DecodeRecord<ColorModel>(json, "ColorModel", [](const codable::Object& o, ColorModel& r) {
        o.get("t", r.t);
        o.get("co", r.co);
    });
}

std::string Vinyl::encode() const { return codable::Writer().set("t", t).set("v", v).str(); }
std::optional<Vinyl> Vinyl::decode(const std::string& json)
{
    return DecodeRecord<Vinyl>(json, "Vinyl", [](const codable::Object& o, Vinyl& r) {
        o.get("t", r.t);
        o.get("v", r.v);
    });
}

std::string Sound::encode() const { return codable::Writer().set("t", t).set("h", h).str(); }
std::optional<Sound> Sound::decode(const std::string& json)
{
    return DecodeRecord<Sound>(json, "Sound", [](const codable::Object& o, Sound& r) {
        o.get("t", r.t);
        o.get("h", r.h);
    });
}

std::string ColorsArrayTun::encode() const { return codable::Writer().set("t", t).set("a", a).str(); }
std::optional<ColorsArrayTun> ColorsArrayTun::decode(const std::string& json)
{
    // The array key is a here and u in DegreesArrayTun, and each is required, so the text of one
    // does not decode as the other.
    return DecodeRecord<ColorsArrayTun>(json, "ColorsArrayTun", [](const codable::Object& o, ColorsArrayTun& r) {
        o.get("t", r.t);
        o.get("a", r.a);
    });
}

std::string DegreesArrayTun::encode() const { return codable::Writer().set("t", t).set("u", u).str(); }
std::optional<DegreesArrayTun> DegreesArrayTun::decode(const std::string& json)
{
    return DecodeRecord<DegreesArrayTun>(json, "DegreesArrayTun", [](const codable::Object& o, DegreesArrayTun& r) {
        o.get("t", r.t);
        o.get("u", r.u);
    });
}

std::string ChangeColorId::encode() const { return codable::Writer().set("t", t).set("d", d).set("m", m).str(); }
std::optional<ChangeColorId> ChangeColorId::decode(const std::string& json)
{
    // Same keys as OutputRegular, but d is text here and an integer there, so the two are not
    // interchangeable.
    return DecodeRecord<ChangeColorId>(json, "ChangeColorId", [](const codable::Object& o, ChangeColorId& r) {
        o.get("t", r.t);
        o.get("d", r.d);
        o.get("m", r.m);
    });
}

std::string OutputRegular::encode() const { return codable::Writer().set("t", t).set("d", d).set("m", m).str(); }
std::optional<OutputRegular> OutputRegular::decode(const std::string& json)
{
    return DecodeRecord<OutputRegular>(json, "OutputRegular", [](const codable::Object& o, OutputRegular& r) {
        o.get("t", r.t);
        o.get("d", r.d);
        o.get("m", r.m);
    });
}

std::string ResetTuning::encode() const { return codable::Writer().set("t", t).set("m", m).set("mt", mt).str(); }
std::optional<ResetTuning> ResetTuning::decode(const std::string& json)
{
    return DecodeRecord<ResetTuning>(json, "ResetTuning", [](const codable::Object& o, ResetTuning& r) {
        o.get("t", r.t);
        o.get("m", r.m);
        o.get("mt", r.mt);
    });
}

std::string StockOutput::encode() const { return codable::Writer().set("t", t).set("m", m).set("mt", mt).str(); }
std::optional<StockOutput> StockOutput::decode(const std::string& json)
{
    // The keys are those of ResetTuning, so the text alone cannot tell the two apart. The default
    // of -1 for mt matters only to a record built in code, because decoding requires the key and
    // overwrites it.
    return DecodeRecord<StockOutput>(json, "StockOutput", [](const codable::Object& o, StockOutput& r) {
        o.get("t", r.t);
        o.get("m", r.m);
        o.get("mt", r.mt);
    });
}

std::string P::encode() const { return codable::Writer().set("p", p).str(); }
std::optional<P> P::decode(const std::string& json)
{
    return DecodeRecord<P>(json, "P", [](const codable::Object& o, P& r) { o.get("p", r.p); });
}

std::string ResponseForBuy::encode() const { return codable::Writer().set("p", p).set("r", r).str(); }
std::optional<ResponseForBuy> ResponseForBuy::decode(const std::string& json)
{
    // Both keys are required: {"p":1} decodes as P but gives none here, while {"p":1,"r":0}
    // decodes as either.
    return DecodeRecord<ResponseForBuy>(json, "ResponseForBuy", [](const codable::Object& o, ResponseForBuy& r) {
        o.get("p", r.p);
        o.get("r", r.r);
    });
}

// A record without s encodes with the key left out, which decode accepts because the field it
// fills is optional, so an empty record survives the round trip.
std::string S::encode() const { return codable::Writer().setIfPresent("s", s).str(); }
std::optional<S> S::decode(const std::string& json)
{
    return DecodeRecord<S>(json, "S", [](const codable::Object& o, S& r) { o.get("s", r.s); });
}

// The header's template encodes its record and then calls this overload. For a std::string
// argument the plain function wins over the template, which is what keeps the template from
// calling itself.
bool sendTuningMessage(const std::string& json, GUIManager::GUIID guiId)
{
    // The wire id is the case's raw value; PostJsonToGame logs a text without a
    // Windows-1251 form and sends nothing.
    return PostJsonToGame(guiId, json);
}

std::optional<int64_t> IncomingMoney(const std::string& json)
{
    // No error string is passed and the catch below is silent, unlike DecodeRecord: a message
    // without money is an ordinary case here, not a failure worth a log line.
    auto o = codable::Object::tryParse(json);
    if (!o)
        return std::nullopt;
    try {
        // Reading into an optional lets a missing m give none without an exception; {"m":500}
        // gives 500.
        std::optional<int64_t> m;
        o->get("m", m);
        return m;
    } catch (const codable::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace tuning
