/*
 * Turns the server's JSON into records and the screens' requests into JSON. Each decode gives
 * FamilyDecode a function that reads the keys one by one; a DecodingError from a read or from a
 * check here ends it, so callers get a whole record or none, never a half-filled one.
 * FamilyAnswerKey stands apart from the records: it reduces a message to the text by which
 * requests and answers are paired, and reads the JSON without demanding a full record.
 */
#include "app/screens/family/FamilyMessages.h"

#include "app/shell/GUIHelper.h"
#include "src/core/DebugLog.h"

namespace family {

namespace {

// Throws the type FamilyDecode catches, so a value below zero ends in the same log line and empty
// result as a missing key.
void NotNegative(int64_t v, const char* key)
{
    if (v < 0)
        throw codable::DecodingError(std::string("\"") + key + "\" is " + std::to_string(v) + ", below 0");
}

// A count or amount: refused below zero.
void GetCount(const codable::Object& o, const char* key, int64_t& v)
{
    o.get(key, v);
    NotNegative(v, key);
}

// Server text, kept to a screen's room.
void GetName(const codable::Object& o, const char* key, std::string& v, const char* what)
{
    // A text that is too long is cut, not refused, so one long name does not lose the whole
    // record. The limit counts bytes, not characters.
    o.get(key, v);
    v = CutServerText(v, kMaxNameBytes, what);
}

// A list of counts with at least `need` entries, none of them below zero.
std::vector<int64_t> Counts(const codable::Object& o, const char* key, size_t need)
{
    std::vector<int64_t> v;
    o.get(key, v);
    // A shorter list refuses the record, so readers may use indexes 0 to need - 1 without checking
    // the size. Extra entries are kept, and they too must not be below zero.
    if (v.size() < need)
        throw codable::DecodingError(std::string("\"") + key + "\" holds " + std::to_string(v.size()) +
                                     " numbers, not " + std::to_string(need));
    for (int64_t x : v)
        NotNegative(x, key);
    return v;
}

}  // namespace

std::optional<MainFamilyModel> MainFamilyModel::decode(const std::string& json)
{
    // Only j, m and y are refused below zero; the other numbers may hold any integer.
    return FamilyDecode<MainFamilyModel>(json, "MainFamilyModel", [](const codable::Object& o, MainFamilyModel& r) {
        o.get("b", r.b);
        o.get("is", r.is);
        GetCount(o, "j", r.j);
        o.get("k", r.k);
        GetCount(o, "m", r.m);
        GetName(o, "n", r.n, "[Family] the family's name");
        o.get("o", r.o);
        o.get("pi", r.pi);
        GetName(o, "pn", r.pn, "[Family] the player's nickname");
        GetCount(o, "y", r.y);
    });
}

std::optional<ExitFamilyModel> ExitFamilyModel::decode(const std::string& json)
{
    return FamilyDecode<ExitFamilyModel>(json, "ExitFamilyModel", [](const codable::Object& o, ExitFamilyModel& r) {
        o.get("t", r.t);
        o.get("s", r.s);
    });
}

std::string TID::encode() const { return codable::Writer().set("t", t).set("id", id).str(); }

std::optional<TID> TID::decode(const std::string& json)
{
    return FamilyDecode<TID>(json, "TID", [](const codable::Object& o, TID& r) {
        o.get("t", r.t);
        o.get("id", r.id);
    });
}

std::optional<LogsFamilyModel> LogsFamilyModel::decode(const std::string& json)
{
    return FamilyDecode<LogsFamilyModel>(json, "LogsFamilyModel", [](const codable::Object& o, LogsFamilyModel& r) {
        o.get("t", r.t);
        o.get("id", r.id);
        o.get("s", r.s);
    });
}

std::optional<S> S::decode(const std::string& json)
{
    return FamilyDecode<S>(json, "S", [](const codable::Object& o, S& r) { o.get("s", r.s); });
}

std::optional<CaseFamilyModel> CaseFamilyModel::decode(const std::string& json)
{
    return FamilyDecode<CaseFamilyModel>(json, "CaseFamilyModel", [](const codable::Object& o, CaseFamilyModel& r) {
        GetCount(o, "am", r.am);
        // Six entries make three (current, maximum) pairs, where each of the other lists needs one
        // pair.
        r.ug = Counts(o, "ug", 6);
        r.my = Counts(o, "my", 2);
        r.ms = Counts(o, "ms", 2);
        r.mk = Counts(o, "mk", 2);
        r.kb = Counts(o, "kb", 2);
        r.bt = Counts(o, "bt", 2);
        r.pn = Counts(o, "pn", 2);
        o.get("s", r.s);
        o.get("r", r.r);
    });
}

std::string ModelForTokensBuyFamily::encode() const
{
    return codable::Writer().set("t", t).set("s", s).set("v", v).str();
}

std::optional<std::vector<ModelForMember>> DecodeMembers(const std::string& json)
{
    struct Staff {
        std::vector<std::string> np;
        std::vector<int64_t> rs;
    };
    auto staff = FamilyDecode<Staff>(json, "ModelForStaff", [](const codable::Object& o, Staff& r) {
        o.get("np", r.np);
        o.get("rs", r.rs);
    });
    // None means the message did not decode; a message with empty lists gives an empty vector
    // instead.
    if (!staff)
        return std::nullopt;
    // The numbers are a flat list in which member i owns entries 2i and 2i + 1. With three
    // nicknames and five numbers, i = 2 would need entry 5, so two members come out and the loose
    // number is ignored.
    std::vector<ModelForMember> members;
    // A member needs a nickname and both numbers; the first that lacks one ends the list.
    for (size_t i = 0; 2 * i + 1 < staff->rs.size() && i < staff->np.size(); ++i) {
        // Tested before adding, inside the loop, so exactly kMaxMembers members log nothing; the
        // line appears only when one more complete member follows.
        if (members.size() == kMaxMembers) {
            DebugLog("[Family] the members list holds more than %zu members: the rest is not shown\n", kMaxMembers);
            break;
        }
        // The status comes from the odd entry and the rank from the even one, the reverse of their
        // order in the message, because the struct declares status first. The index i is kept as
        // the member's place in the server's list, which still holds if the members are sorted or
        // filtered for display.
        members.push_back({CutServerText(staff->np[i], kMaxNameBytes, "[Family] a member's nickname"),
                           staff->rs[2 * i + 1], staff->rs[2 * i], i});
    }
    return members;
}

std::optional<AddInfoAboutMember> AddInfoAboutMember::decode(const std::string& json)
{
    // rb, rv and m are refused below zero, while s, r, sk, rp and rk may be negative.
    return FamilyDecode<AddInfoAboutMember>(json, "AddInfoAboutMember",
                                            [](const codable::Object& o, AddInfoAboutMember& r) {
                                                o.get("s", r.s);
                                                o.get("r", r.r);
                                                o.get("sk", r.sk);
                                                GetCount(o, "rb", r.rb);
                                                GetName(o, "rn", r.rn, "[Family] a member's post");
                                                GetCount(o, "rv", r.rv);
                                                o.get("rp", r.rp);
                                                GetCount(o, "m", r.m);
                                                o.get("rk", r.rk);
                                            });
}

std::string ModelForMemberChoice::encode() const
{
    return codable::Writer().set("t", t).set("id", id).set("s", s).set("n", n).str();
}

std::string ModelForActionWithMembers::encode() const
{
    // The defaults already give t, id and s their values for this request, so a caller has r and k
    // left to fill in.
    return codable::Writer().set("t", t).set("id", id).set("s", s).set("r", r).set("k", k).str();
}

std::string SafeFamilyModel::encode() const { return codable::Writer().set("t", t).set("id", id).set("r", r).str(); }

void LogUndecoded(const char* name, const char* error) { DebugLog("[Family] %s does not decode: %s\n", name, error); }

std::string FamilyAnswerKey(const std::string& json)
{
    auto o = codable::Object::tryParse(json);
    // "?" stands for a message that is not readable as an object or has no integer t. It cannot
    // begin a key made of numbers, so such a request is not settled by an ordinary answer.
    if (!o)
        return "?";
    std::string key;
    // The car park's answers carry neither id nor s, and the upgrade's refusals carry
    // another s than the request: any of their answers settles their requests.
    if (auto t = Peek<int64_t>(*o, "t"); t == 2 || t == 4)
        return std::to_string(*t) + "/";
    for (const char* k : {"t", "id", "s"}) {
        auto v = Peek<int64_t>(*o, k);
        // Stops at the first gap instead of skipping it, so a number keeps its position: a message
        // with t 5 and s 1 but no id gives "5/", not "5/1/", which would read as id 1.
        if (!v)
            break;
        // The slash closes each number, so that in a comparison by beginning "5/" does not match
        // "52/". A request with t 5, id 3 and no s gives "5/3/", which an answer "5/3/1/" settles.
        key += std::to_string(*v) + "/";
    }
    return key.empty() ? "?" : key;
}

}  // namespace family
