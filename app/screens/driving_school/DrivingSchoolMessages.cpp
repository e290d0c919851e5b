/*
 * Converts between the driving school's JSON texts and its records, and posts outgoing texts to
 * the game. The decoders share ReadRecord, which turns both unreadable text and a DecodingError
 * into a log line and an empty optional, so callers test the result and need no try block. The
 * encoders only build text; Send posts it, and SendAction also closes the school for the codes
 * that end the visit.
 */
#include "app/screens/driving_school/DrivingSchoolMessages.h"

#include "app/shell/GamePost.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace drivingschool {

namespace {
// Reads one record through `read`; a text that is no object, or a required key missing or
// of the wrong kind, is one log line and none.
template <class Record, class Read>
std::optional<Record> ReadRecord(const std::string& json, const char* name, Read read)
{
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[DrivingSchool] %s: %s\n", name, error.c_str());
        return std::nullopt;
    }
    // A record whose reading throws halfway is dropped whole, so a caller never gets one with only
    // some keys filled.
    try {
        Record r;
        read(*o, r);
        return r;
    } catch (const codable::DecodingError& e) {
        DebugLog("[DrivingSchool] %s: %s\n", name, e.what());
        return std::nullopt;
    }
}
}  // namespace

std::optional<OutputModelAS> OutputModelAS::decode(const std::string& json)
{
    return ReadRecord<OutputModelAS>(json, "OutputModelAS", [](const codable::Object& o, OutputModelAS& r) {
        o.get("a", r.a);
        o.get("p", r.p);
    });
}

std::string MainModelAS::encode() const { return codable::Writer().set("t", t).set("s", s).str(); }

std::optional<S> S::decode(const std::string& json)
{
    return ReadRecord<S>(json, "S", [](const codable::Object& o, S& r) { o.get("s", r.s); });
}

std::optional<AmountAnswers> AmountAnswers::decode(const std::string& json)
{
    return ReadRecord<AmountAnswers>(json, "AmountAnswers",
                                     [](const codable::Object& o, AmountAnswers& r) { o.get("q", r.q); });
}

std::optional<AnswersAS> AnswersAS::decode(const std::string& json)
{
    return ReadRecord<AnswersAS>(json, "AnswersAS", [](const codable::Object& o, AnswersAS& r) {
        o.get("a", r.a);
        o.get("b", r.b);
        o.get("cq", r.cq);
        o.get("t", r.t);
    });
}

std::string AnswersRequest::encode() const
{
    codable::Writer w;
    w.set("t", t).set("cq", cq);
    // An absent s leaves the key out altogether: answering with position 2 writes just t 3 and cq
    // 2.
    if (s)
        w.set("s", *s);
    return w.str();
}

std::optional<AnswersRequest> AnswersRequest::decode(const std::string& json)
{
    return ReadRecord<AnswersRequest>(json, "AnswersRequest", [](const codable::Object& o, AnswersRequest& r) {
        o.get("t", r.t);
        o.get("cq", r.cq);
        o.get("s", r.s);
    });
}

void Send(const std::string& json) { PostJsonToGame(kSchoolId, json); }

void SendAction(int64_t t)
{
    Send(T{t}.encode());
    // The message is posted before the interface closes; any other code leaves the school open.
    if (t == 0 || t == 5)
        GUIManager::shared().closeInterface(kSchoolId);
}

}  // namespace drivingschool
