// Decoders of the web API's JSON files (see WebConfigFiles.h).
//  1. the reader: values, required and optional keys, first fault wins
//  2. one read function per record
//  3. the entry point and its instantiations

#include "app/launcher/WebConfigFiles.h"

#include "platform/ui/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace launcher {

namespace {

using json = nlohmann::json;

// Deeper nesting than this (the advert catalogue recurses) is refused.
constexpr int kMaxDepth = 32;

// ---- 1. The reader -----------------------------------------------------------------------

// Every read goes through one Reader; its first fault is kept and every later read fails,
// so a record's read function is a plain list of keys.
struct Reader {
    // Turns false at the first fault and is not set back, so a Reader serves one document.
    // DecodeWebJson judges the whole result by it.
    bool ok = true;
    std::string error;
    // Works as a stack: a key or an index such as "[3]" is pushed before its value is read and
    // popped after, so while a fault is being recorded it spells the way from the root to the
    // value.
    std::vector<std::string> where;  // key path for the fault text
    // Counts the arrays open around the current value. Objects are not counted, as a record
    // recurses only through its lists.
    int depth = 0;

    // Builds the text from `where`, so it has to be called while the faulty key is still on the
    // stack. With "array", "[2]", "basePrice" stacked and "missing" given, the text is
    // "array.[2].basePrice: missing"; a fault at the root has no path and gives the bare reason.
    // Later calls leave the text alone.
    bool fail(const char* what)
    {
        if (ok) {
            ok = false;
            for (const std::string& w : where)
                error += w + ".";
            if (!error.empty())
                error.pop_back();
            error += (error.empty() ? "" : ": ") + std::string(what);
        }
        // The result is false on each call, which lets IsObject return it directly as its own
        // answer.
        return false;
    }

    // Both templates are defined below the basic Read overloads but call Read for records declared
    // later still. Those are found by argument-dependent lookup at instantiation, through the
    // Reader argument's namespace, so a record's Read must stay in the same namespace as Reader.
    template <class T>
    void required(const json& object, const char* key, T& out);
    template <class T>
    void optional(const json& object, const char* key, std::optional<T>& out);
};

// The output is a non-const reference, so the field's exact type picks the overload and with it
// the accepted JSON kinds. Changing a field from int64_t to double or bool therefore changes which
// files decode.
void Read(Reader& r, const json& j, int64_t& out)
{
    // nlohmann reports unsigned numbers as integers too, so the upper bound is tested for them
    // alone: 9300000000000000000 fits uint64_t but not int64_t and is refused. A float passes when
    // it is whole, so 3.0 gives 3 and 3.5 is a fault. The 9.2e18 limits lie just inside the
    // int64_t range, because casting a double outside it is undefined.
    if (j.is_number_integer() && (!j.is_number_unsigned() || j.get<uint64_t>() <= INT64_MAX))
        out = j.get<int64_t>();
    else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() && j.get<double>() >= -9.2e18 &&
             j.get<double>() <= 9.2e18)
        out = static_cast<int64_t>(j.get<double>());
    else
        r.fail("not an integer");
}

void Read(Reader& r, const json& j, uint64_t& out)
{
    // Signed storage is accepted from zero up, so -1 is a fault instead of wrapping to a huge
    // value. Whole floats are taken up to 1.8e19, just under 2^64, to keep the cast defined.
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<int64_t>() >= 0))
        out = j.get<uint64_t>();
    else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() && j.get<double>() >= 0 &&
             j.get<double>() <= 1.8e19)
        out = static_cast<uint64_t>(j.get<double>());
    else
        r.fail("not an unsigned integer");
}

void Read(Reader& r, const json& j, double& out)
{
    // Integers count as numbers here, so both 5 and 5.0 are read; an integer beyond 2^53 may lose
    // its last digits.
    if (j.is_number())
        out = j.get<double>();
    else
        r.fail("not a number");
}

void Read(Reader& r, const json& j, float& out)
{
    // The range is checked on the double before narrowing: 1e39 is a fault, not an infinity. fabs
    // covers the negative side with the same test. Digits beyond float precision are rounded
    // without a fault.
    if (j.is_number() && std::fabs(j.get<double>()) <= std::numeric_limits<float>::max())
        out = static_cast<float>(j.get<double>());
    else
        r.fail("not a 32-bit number");
}

void Read(Reader& r, const json& j, std::string& out)
{
    // Nothing is converted: for a text field such as `port`, "7777" is read and a bare 7777 is a
    // fault.
    if (j.is_string())
        out = j.get<std::string>();
    else
        r.fail("not text");
}

void Read(Reader& r, const json& j, bool& out)
{
    // Only true and false pass; 0, 1 and "true" are faults.
    if (j.is_boolean())
        out = j.get<bool>();
    else
        r.fail("not a flag");
}

// Reads an array of anything that has a Read, records and nested lists included. An empty array is
// valid and gives an empty vector.
template <class T>
void Read(Reader& r, const json& j, std::vector<T>& out)
{
    if (!j.is_array()) {
        r.fail("not an array");
        return;
    }
    // The 33rd array inside one another is refused, which bounds the recursion of the records that
    // nest into each other. This exit leaves the count raised, which has no effect: `ok` is now
    // false and no further value is read.
    if (++r.depth > kMaxDepth) {
        r.fail("nested too deep");
        return;
    }
    out.clear();
    out.reserve(j.size());
    // The test of `ok` stops the loop at the first bad element, so a long list is not walked after
    // a fault.
    for (std::size_t i = 0; i < j.size() && r.ok; ++i) {
        r.where.push_back("[" + std::to_string(i) + "]");
        // The element is created with its defaults and then filled in place. After a fault a
        // half-filled one stays at the end, but DecodeWebJson drops the whole value then.
        out.emplace_back();
        Read(r, j[i], out.back());
        r.where.pop_back();
    }
    // Undone on the way out, so lists side by side do not add up; only nesting does.
    --r.depth;
}

template <class T>
void Reader::required(const json& object, const char* key, T& out)
{
    if (!ok)
        return;
    where.push_back(key);
    const auto it = object.find(key);
    // A null is found like any other value and goes on to Read, so in a required field it is
    // reported as the wrong kind, not as "missing".
    if (it == object.end())
        fail("missing");
    else
        Read(*this, *it, out);
    where.pop_back();
}

template <class T>
void Reader::optional(const json& object, const char* key, std::optional<T>& out)
{
    // Reset comes before the `ok` test, so the field ends up empty after an earlier fault as well.
    out.reset();
    if (!ok)
        return;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return;
    where.push_back(key);
    // Read into a local first: the field gets a value only when all of it was good. A present
    // value of the wrong kind is still a fault of the whole document, not an absent field.
    T value{};
    Read(*this, *it, value);
    if (ok)
        out = std::move(value);
    where.pop_back();
}

// Without this check, find() on an array or a number would come up empty and the fault would name
// the first required key as "missing" instead of the real cause.
bool IsObject(Reader& r, const json& j) { return j.is_object() ? true : r.fail("not an object"); }

// ---- 2. Records --------------------------------------------------------------------------

void Read(Reader& r, const json& j, APIServer& v)
{
    // The pattern of all records: leave on a non-object, then name the keys. Keys not listed are
    // ignored, and the order of the lines decides only which of several faults is reported.
    if (!IsObject(r, j)) return;
    r.required(j, "online", v.online);
    r.required(j, "maxonline", v.maxonline);
    r.required(j, "color", v.color);
    r.required(j, "x2", v.x2);
    r.required(j, "key", v.key);
    r.required(j, "name", v.name);
    r.required(j, "firstname", v.firstname);
    r.required(j, "url", v.url);
    r.required(j, "ip", v.ip);
    r.required(j, "port", v.port);
}

void Read(Reader& r, const json& j, Donate_Items& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "internalId", v.internalId);
    r.required(j, "gameId", v.gameId);
    r.optional(j, "modelId", v.modelId);
    r.optional(j, "header", v.header);
    r.optional(j, "header_ios", v.header_ios);
    r.optional(j, "subheader_ios", v.subheader_ios);
    r.optional(j, "subheader", v.subheader);
    r.optional(j, "modelZoom", v.modelZoom);
    r.optional(j, "desc", v.desc);
    r.optional(j, "desc_ios", v.desc_ios);
    r.required(j, "basePrice", v.basePrice);
    r.optional(j, "imageId", v.imageId);
    r.optional(j, "count", v.count);
    r.optional(j, "type", v.type);
    r.optional(j, "rot", v.rot);
    r.optional(j, "scale", v.scale);
    // An empty list and no list differ here: [] gives a present, empty vector, while null or no
    // key gives nothing. The comparison of two items keeps them apart.
    r.optional(j, "colors", v.colors);
    r.optional(j, "specs", v.specs);
    r.optional(j, "contains", v.contains);
    r.optional(j, "rubles", v.rubles);
    // A number despite its flag-like name, so true or false in the file is a fault.
    r.optional(j, "isNew", v.isNew);
    r.optional(j, "salePercent", v.salePercent);
    r.optional(j, "upTag", v.upTag);
    r.optional(j, "timeLeft", v.timeLeft);
    r.optional(j, "countLeft", v.countLeft);
    r.optional(j, "appleReferenceName", v.appleReferenceName);
    r.optional(j, "appleReferenceId", v.appleReferenceId);
}

void Read(Reader& r, const json& j, Donate_Items_Info& v)
{
    // The list sits under one key of a wrapping object, so a file that is a bare array fails with
    // "not an object".
    if (IsObject(r, j)) r.required(j, "array", v.array);
}

void Read(Reader& r, const json& j, CarColor& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "gameColor", v.gameColor);
    r.required(j, "price", v.price);
    r.required(j, "color", v.color);
}

void Read(Reader& r, const json& j, KestrelPassLevelItem& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "name", v.name);
    r.optional(j, "name_ios", v.name_ios);
    r.required(j, "typeId", v.typeId);
    r.required(j, "awardId", v.awardId);
    r.required(j, "count", v.count);
}

void Read(Reader& r, const json& j, TaskItem& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "type", v.type);
    r.required(j, "text", v.text);
    r.required(j, "description", v.description);
    r.required(j, "count", v.count);
    r.required(j, "typeint", v.typeint);
    r.required(j, "award", v.award);
    r.optional(j, "typeTask", v.typeTask);
    r.optional(j, "progressTask", v.progressTask);
}

void Read(Reader& r, const json& j, KestrelPassItems& v)
{
    if (!IsObject(r, j)) return;
    // Keys are matched letter by letter, so the capitals and the spelling "StandartLevel" have to
    // stay as the files have them.
    r.required(j, "StandartLevel", v.StandartLevel);
    r.required(j, "PremiumLevel", v.PremiumLevel);
    r.required(j, "MarathonLevel", v.MarathonLevel);
    r.required(j, "LevelPrices", v.LevelPrices);
    r.required(j, "Tasks", v.Tasks);
}

void Read(Reader& r, const json& j, ItemForInventoryJSON& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "name", v.name);
    r.required(j, "desc", v.desc);
    r.required(j, "modelid", v.modelid);
    r.required(j, "weight", v.weight);
    r.required(j, "addw", v.addw);
    r.required(j, "fold", v.fold);
    r.required(j, "shiftX", v.shiftX);
    r.required(j, "shiftY", v.shiftY);
    r.required(j, "shiftZ", v.shiftZ);
    r.required(j, "x", v.x);
    r.required(j, "y", v.y);
    r.required(j, "z", v.z);
    r.required(j, "zoom", v.zoom);
    r.optional(j, "name_ios", v.name_ios);
    r.optional(j, "desc_ios", v.desc_ios);
}

void Read(Reader& r, const json& j, ArrayForInventory& v)
{
    if (IsObject(r, j)) r.required(j, "array", v.array);
}

void Read(Reader& r, const json& j, Item& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "type", v.type);
    r.required(j, "selector", v.selector);
    r.required(j, "tuneId", v.tuneId);
    r.required(j, "name", v.name);
    r.required(j, "imageId", v.imageId);
    r.required(j, "currency", v.currency);
    r.required(j, "def", v.def);
}

void Read(Reader& r, const json& j, ArrayForItem& v)
{
    if (IsObject(r, j)) r.required(j, "array", v.array);
}

void Read(Reader& r, const json& j, ModelForTask& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "taskID", v.taskID);
    r.required(j, "taskTitle", v.taskTitle);
    r.required(j, "taskInfo", v.taskInfo);
    r.required(j, "taskDescription", v.taskDescription);
    r.required(j, "taskMoney", v.taskMoney);
    r.required(j, "taskPoint", v.taskPoint);
    r.required(j, "taskToken", v.taskToken);
    // A plain list of integers, the third array deep after "fractionTask" and "taskList"; a bad
    // entry is reported with all three indexes in its path.
    r.required(j, "taskAccess", v.taskAccess);
}

void Read(Reader& r, const json& j, ModelForTasks& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "fractionID", v.fractionID);
    r.required(j, "taskList", v.taskList);
}

void Read(Reader& r, const json& j, ArrayOfTasks& v)
{
    if (IsObject(r, j)) r.required(j, "fractionTask", v.fractionTask);
}

void Read(Reader& r, const json& j, Testing& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "testingQuestion", v.testingQuestion);
    r.required(j, "testingAnswers", v.testingAnswers);
}

void Read(Reader& r, const json& j, ModelForDocuments& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "documentID", v.documentID);
    r.required(j, "documentTitle", v.documentTitle);
    r.required(j, "documentsContent", v.documentsContent);
    r.required(j, "documentTesting", v.documentTesting);
}

void Read(Reader& r, const json& j, DocumentsMenu& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "fractionID", v.fractionID);
    r.required(j, "fractionDocuments", v.fractionDocuments);
}

void Read(Reader& r, const json& j, ArrayForDocuments& v)
{
    if (IsObject(r, j)) r.required(j, "fractionMenuDocuments", v.fractionMenuDocuments);
}

// Declared ahead because the two advert records read each other through "body". The recursion ends
// where "body" is absent, null or empty, or at the depth limit.
void Read(Reader& r, const json& j, BodySMI& v);

void Read(Reader& r, const json& j, FirstBodySMI& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "title", v.title);
    r.optional(j, "title_ios", v.title_ios);
    // The one key that differs from its field's name.
    r.required(j, "text_for_ad", v.textForAd);
    r.required(j, "column", v.column);
    r.required(j, "type", v.type);
    r.optional(j, "body", v.body);
    v.isOn.reset();
}

void Read(Reader& r, const json& j, BodySMI& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "title", v.title);
    r.optional(j, "body", v.body);
    r.optional(j, "column", v.column);
}

void Read(Reader& r, const json& j, TypeSMI& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "title", v.title);
    r.required(j, "body", v.body);
}

void Read(Reader& r, const json& j, Accessory& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "name", v.name);
    r.optional(j, "name_ios", v.name_ios);
    // Unlike the advert record's field of the same name, this one is taken from the file.
    r.optional(j, "isOn", v.isOn);
}

void Read(Reader& r, const json& j, ItemsSMI& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "lowClass", v.lowClass);
    r.required(j, "middleClass", v.middleClass);
    r.required(j, "highClass", v.highClass);
    r.required(j, "motoClass", v.motoClass);
    r.required(j, "uniqueClass", v.uniqueClass);
    r.required(j, "accessories", v.accessories);
}

void Read(Reader& r, const json& j, Vinyls& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "nameVinyl", v.nameVinyl);
}

void Read(Reader& r, const json& j, FractionMenuStore& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "uniqueID", v.uniqueID);
    r.required(j, "title", v.title);
    r.required(j, "typeID", v.typeID);
    r.required(j, "objectID", v.objectID);
    r.required(j, "itemID", v.itemID);
    r.required(j, "price", v.price);
}

void Read(Reader& r, const json& j, ModelForExchange& v)
{
    if (IsObject(r, j)) r.required(j, "fractionMenuStore", v.fractionMenuStore);
}

void Read(Reader& r, const json& j, ModelForTaskFamily& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "title", v.title);
    r.required(j, "description", v.description);
    r.required(j, "money_reward", v.money_reward);
    r.required(j, "score_reward", v.score_reward);
    r.required(j, "token_reward", v.token_reward);
}

void Read(Reader& r, const json& j, ModelForStore& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "title", v.title);
    r.required(j, "object_id", v.object_id);
    r.required(j, "type", v.type);
    r.required(j, "price", v.price);
    r.required(j, "type_id", v.type_id);
    r.required(j, "server_id", v.server_id);
}

void Read(Reader& r, const json& j, ModelForUpgrade& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "level", v.level);
    r.required(j, "money", v.money);
    r.required(j, "materials", v.materials);
    r.required(j, "masks", v.masks);
    r.required(j, "gasoline", v.gasoline);
    r.required(j, "armour", v.armour);
    r.required(j, "people", v.people);
    r.required(j, "ammo", v.ammo);
    r.required(j, "price", v.price);
}

void Read(Reader& r, const json& j, ModelForReward& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "place", v.place);
    r.required(j, "accessories_object_id", v.accessories_object_id);
    r.required(j, "accessories_time", v.accessories_time);
    r.required(j, "accessories_gameId", v.accessories_gameId);
    r.required(j, "additional_car", v.additional_car);
    r.required(j, "money_reward", v.money_reward);
    r.required(j, "score_reward", v.score_reward);
    r.required(j, "token_reward", v.token_reward);
}

void Read(Reader& r, const json& j, ModelForColors& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "title", v.title);
    r.required(j, "color", v.color);
}

void Read(Reader& r, const json& j, MainModelJsonFamily& v)
{
    if (!IsObject(r, j)) return;
    // All five lists must be present, though each may be empty: one bad colour costs the caller
    // the tasks and the shop too.
    r.required(j, "Tasks", v.Tasks);
    r.required(j, "Shop", v.Shop);
    r.required(j, "Upgrade", v.Upgrade);
    r.required(j, "RewardTop", v.RewardTop);
    r.required(j, "Colors", v.Colors);
}

void Read(Reader& r, const json& j, SocialActionJSON::SocialActions& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "id", v.id);
    r.required(j, "name", v.name);
    r.required(j, "type", v.type);
    r.required(j, "org", v.org);
}

void Read(Reader& r, const json& j, SocialActionJSON& v)
{
    if (IsObject(r, j)) r.required(j, "array", v.array);
}

void Read(Reader& r, const json& j, MyFile& v)
{
    if (!IsObject(r, j)) return;
    r.required(j, "name", v.name);
    r.required(j, "path", v.path);
    // Size and date go through the unsigned overload, so a negative number is a fault.
    r.required(j, "size", v.size);
    r.required(j, "date", v.date);
    r.optional(j, "nologo", v.nologo);
}

}  // namespace

// ---- 3. Entry point ----------------------------------------------------------------------

template <class T>
std::optional<T> DecodeWebJson(std::string_view body, std::string* error)
{
    // The parser's own depth is bounded too: it keeps its stack on the heap.
    json doc = json::parse(body.begin(), body.end(), nullptr, false);
    // The parser is told not to throw and marks bad input as discarded instead. An empty body ends
    // here too.
    if (doc.is_discarded()) {
        if (error)
            *error = "not JSON";
        return std::nullopt;
    }
    Reader r;
    T value{};
    // The type T alone picks the reader: a vector expects an array at the root, a record expects
    // an object.
    Read(r, doc, value);
    // The value may be partly filled at this point, so it is not handed out. `error` is written on
    // failure only; a caller's old text survives a success.
    if (!r.ok) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    return value;
}

namespace {
bool SameText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    // Two absent texts are equal, and an absent one differs from an empty one. Canonical equality
    // lets "é" as one code point match "e" followed by a combining accent, which a byte comparison
    // would not.
    return a ? b && ui::CanonicallyEqual(*a, *b) : !b;
}
}  // namespace

bool Donate_Items::operator==(const Donate_Items& o) const
{
    // The fields are listed by hand because the default comparison would compare texts byte by
    // byte. A new field has to be added here, or items differing only in it count as equal. Floats
    // must match exactly, and lists in order as well.
    return internalId == o.internalId && gameId == o.gameId && modelId == o.modelId && SameText(header, o.header) &&
           SameText(header_ios, o.header_ios) && SameText(subheader_ios, o.subheader_ios) &&
           SameText(subheader, o.subheader) && modelZoom == o.modelZoom && SameText(desc, o.desc) &&
           SameText(desc_ios, o.desc_ios) && basePrice == o.basePrice && SameText(imageId, o.imageId) &&
           count == o.count && type == o.type && rot == o.rot && scale == o.scale && colors == o.colors &&
           specs == o.specs && contains == o.contains && rubles == o.rubles && isNew == o.isNew &&
           salePercent == o.salePercent && upTag == o.upTag && timeLeft == o.timeLeft && countLeft == o.countLeft &&
           SameText(appleReferenceName, o.appleReferenceName) && SameText(appleReferenceId, o.appleReferenceId);
}

// The template's body is visible only in this source file, so other files can link only to the
// types listed here. A new root type needs its Read above and a line in this list; records nested
// in a listed type need no line.
template std::optional<std::vector<APIServer>> DecodeWebJson(std::string_view, std::string*);
template std::optional<Donate_Items_Info> DecodeWebJson(std::string_view, std::string*);
template std::optional<std::vector<CarColor>> DecodeWebJson(std::string_view, std::string*);
template std::optional<KestrelPassItems> DecodeWebJson(std::string_view, std::string*);
template std::optional<ArrayForInventory> DecodeWebJson(std::string_view, std::string*);
template std::optional<ArrayForItem> DecodeWebJson(std::string_view, std::string*);
template std::optional<ArrayOfTasks> DecodeWebJson(std::string_view, std::string*);
template std::optional<ArrayForDocuments> DecodeWebJson(std::string_view, std::string*);
template std::optional<std::vector<TypeSMI>> DecodeWebJson(std::string_view, std::string*);
template std::optional<ItemsSMI> DecodeWebJson(std::string_view, std::string*);
template std::optional<std::vector<Vinyls>> DecodeWebJson(std::string_view, std::string*);
template std::optional<ModelForExchange> DecodeWebJson(std::string_view, std::string*);
template std::optional<MainModelJsonFamily> DecodeWebJson(std::string_view, std::string*);
template std::optional<SocialActionJSON> DecodeWebJson(std::string_view, std::string*);
template std::optional<std::vector<MyFile>> DecodeWebJson(std::string_view, std::string*);

}  // namespace launcher
