// 1. item ids and numbering  2. texts  3. item lists  4. records  5. previews
#include "app/screens/inventory/InventoryItems.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/screens/inventory/RecordDecode.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace inventory {

// ---- 1. item ids and numbering ----

bool IsPlateItem(int64_t id) { return id == 59 || id == 81 || id == 82 || id == 83; }

// For these items the count field holds something other than a quantity: a SIM card's number, a
// character's model or a plate's text. BuildItemMap() therefore lets their values below 1 through.
bool HasNoPieceCount(int64_t id) { return id == kSimCardId || id == kCharacterItemId || IsPlateItem(id); }

// The server counts the active slots from 0 and puts slot 6 first on the bar: 6 becomes key 1, and
// 0 to 5 become keys 2 to 7. Slot 3 gives key 5. Anything else has no key.
std::optional<int> ActiveKeyForServerSlot(int64_t serverSlot)
{
    if (serverSlot == 6)
        return 1;
    if (serverSlot >= 0 && serverSlot <= 5)
        return static_cast<int>(serverSlot) + 2;
    return std::nullopt;
}

// The exact inverse of ActiveKeyForServerSlot(), so the two must change together. Key 5 gives slot
// 3; keys 0 and 8 give nothing.
std::optional<int64_t> ServerSlotForActiveKey(int key)
{
    if (key == 1)
        return 6;
    if (key >= 2 && key <= 7)
        return key - 2;
    return std::nullopt;
}

// ---- 2. texts ----

const std::string& ShownName(const ItemForInventoryJSON& item) { return item.name_ios ? *item.name_ios : item.name; }

const std::string& ShownDescription(const ItemForInventoryJSON& item)
{
    return item.desc_ios ? *item.desc_ios : item.desc;
}

// Makes the text show a decimal part for whole weights too: 2 becomes "2.0кг" and 0.5 stays
// "0.5кг". Infinity and NaN read as zero.
std::string WeightText(double kilograms)
{
    if (!std::isfinite(kilograms))
        return "0.0кг";
    char buf[64];
    // Without a format, to_chars writes the shortest text that reads back as the same number, with
    // a dot whatever the locale. 64 bytes are ample for any double, so the error code need not be
    // looked at.
    auto r = std::to_chars(buf, buf + sizeof buf, kilograms);
    std::string s(buf, r.ptr);
    // The shortest form may be scientific, as 100000 is written "1e+05"; appending ".0" to that
    // would spoil the number.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s + "кг";
}

// Falls back to "1" for a text count and for the SIM card and character items, whose integer is
// not a quantity. An ordinary stack of 250 reads "250".
std::string CountBadgeText(const ItemForInventoryWithCount& item)
{
    const int64_t* n = item.intCount();
    if (n && *n != 1 && item.item.id != kSimCardId && item.item.id != kCharacterItemId)
        return std::to_string(*n);
    return "1";
}

// Gives shorter spellings of a count, to be tried in order by the item cell's layout. Digits are
// cut off, not rounded. "1234567" gives "1,2 млн" and "1 млн"; "250000" gives "250 тыс." and "0,2
// млн".
std::vector<std::string> ShortCountTexts(const std::string& count)
{
    const bool negative = !count.empty() && count[0] == '-';
    const std::string digits = negative ? count.substr(1) : count;
    // Fewer than four digits leave nothing to shorten. This check also guarantees that unit is at
    // least 1 below, so kUnits[unit - 1] stays inside the table.
    if (digits.size() < 4 || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return {};
    static const char* const kUnits[] = {"тыс.", "млн", "млрд"};
    // 4 to 6 digits give 1, 7 to 9 give 2, and 10 or more give 3. The cap means that counts beyond
    // the largest unit just get a longer whole part: 13 digits leave 4 in front.
    const size_t unit = std::min<size_t>((digits.size() - 1) / 3, 3);
    const size_t whole = digits.size() - 3 * unit;
    const std::string sign = negative ? "-" : "";
    const std::string name = kUnits[unit - 1];
    std::vector<std::string> out;
    // The tenth is written only after one or two whole digits and only if it is not zero, so
    // "1000000" gives plain "1 млн". The index is valid because at least three digits follow the
    // whole part.
    if (whole < 3 && digits[whole] != '0')
        out.push_back(sign + digits.substr(0, whole) + "," + digits[whole] + " " + name);
    out.push_back(sign + digits.substr(0, whole) + " " + name);
    // Hundreds of a unit: also as a tenth of the next.
    if (whole == 3 && unit < 3)
        out.push_back(sign + "0," + digits[0] + " " + kUnits[unit]);
    return out;
}

// Builds the SIM card entry in code, without the catalogue. The number goes into the name only;
// the count is 1, unlike in the lists from the server, where the count is the number.
InventoryItemRef SimCardItem(int64_t number)
{
    auto sim = std::make_shared<ItemForInventoryWithCount>();
    ItemForInventoryJSON& e = sim->item;
    e.id = kSimCardId;
    e.name = "SIM-Карта " + std::to_string(number);
    e.desc = "SIM-карта нужна для звонков и сообщений по телефону";
    e.modelid = 997;
    e.weight = 0.5;
    e.addw = 0;
    e.fold = 1;
    e.x = -90;
    e.y = 180;
    e.z = 0;
    e.zoom = 1.4;
    // The explicit type selects the integer form of the count, the one that intCount() reads.
    sim->count = int64_t{1};
    return sim;
}

// ---- 3. item lists ----

InventoryItemMap BuildItemMap(const std::string& arrayJson, const std::vector<ItemForInventoryJSON>& catalogue,
                              bool active, int gridSlots)
{
    // The last argument turns exceptions off: broken JSON yields a discarded value, which is not
    // an array, so it ends in an empty map like any other wrong type.
    auto list = nlohmann::json::parse(arrayJson, nullptr, false);
    if (!list.is_array())
        return {};
    std::vector<codable::Object::Element> elements;
    elements.reserve(list.size());
    for (const auto& v : list) {
        // An element is added for every value, even one that is neither an integer nor a string.
        // Leaving such a value out would shift all the triples after it; this way the other
        // overload sees it in place and skips just its triple.
        codable::Object::Element& e = elements.emplace_back();
        if (v.is_number_integer()) {
            e.kind = codable::Object::Element::Integer;
            e.integer = v.get<int64_t>();
        } else if (v.is_string()) {
            e.kind = codable::Object::Element::Text;
            e.text = v.get<std::string>();
        }
    }
    return BuildItemMap(elements, catalogue, active, gridSlots);
}

// Reads a flat list of triples (id, count, slot) into a map from the screen's slot key to the
// item. For the active bar the key comes from ActiveKeyForServerSlot() and gridSlots plays no
// part; for the grid the slot is the key. With active set, a known item 7 in the triple 7, 20, 6
// lands under key 1 with a count of 20.
InventoryItemMap BuildItemMap(const std::vector<codable::Object::Element>& list,
                              const std::vector<ItemForInventoryJSON>& catalogue, bool active, int gridSlots)
{
    using Element = codable::Object::Element;
    InventoryItemMap out;
    if (list.size() < 2 || catalogue.empty())
        return out;
    // The triples skipped: one line for the list, with the first one's reason.
    size_t skipped = 0;
    std::string firstSkipped;
    // Counts each bad triple but keeps only the first reason, so a badly damaged list still
    // produces a single log line.
    const auto skip = [&](size_t p, const std::string& why) {
        if (skipped++ == 0)
            firstSkipped = "the first at " + std::to_string(p) + ": " + why;
    };
    // The bound demands a complete triple, so one or two values left over at the end are ignored.
    for (size_t p = 0; p + 2 < list.size(); p += 3) {
        const Element& id = list[p];
        const Element& count = list[p + 1];
        const Element& slot = list[p + 2];
        if (id.kind != Element::Integer || slot.kind != Element::Integer) {
            skip(p, "no integer id or slot");
            continue;
        }
        ItemCount value;
        // A stack of zero or fewer pieces is not an item. The exempt ids are those whose number
        // means something else.
        if (count.kind == Element::Integer && count.integer < 1 && !HasNoPieceCount(id.integer)) {
            skip(p, "a count of " + std::to_string(count.integer));
            continue;
        }
        if (count.kind == Element::Integer) {
            value = count.integer;
        } else if (count.kind == Element::Text) {
            value = count.text;
        } else {
            skip(p, "a count that is neither a number nor a text");
            continue;
        }
        std::optional<int> key;
        const int64_t s = slot.integer;
        if (active)
            key = ActiveKeyForServerSlot(s);
        else if (s >= 0 && s < gridSlots)
            key = static_cast<int>(s);
        // Both branches above leave the key empty for a slot outside their range, so one check
        // covers the grid and the bar.
        if (!key) {
            skip(p, "slot " + std::to_string(s) + " out of range");
            continue;
        }
        const int64_t itemId = id.integer;
        const ItemForInventoryJSON* entry = nullptr;
        for (const auto& e : catalogue)
            if (e.id == itemId)
                entry = &e;  // the last one in the file wins
        // An id that the catalogue lacks is not counted among the skipped triples and so does not
        // appear in the log.
        if (!entry)
            continue;  // unknown items are not shown
        auto made = std::make_shared<ItemForInventoryWithCount>();
        // The catalogue entry is copied, so renaming a SIM card below changes this item alone.
        made->item = *entry;
        made->count = value;
        if (itemId == kSimCardId) {
            // A SIM card with a text count keeps its catalogue name, as there is no number to
            // append.
            if (const int64_t* n = made->intCount()) {
                made->item.name = ShownName(*entry) + " " + std::to_string(*n);
                made->item.name_ios.reset();  // the shown name carries the number
            }
        }
        // If two triples name the same slot, the later one replaces the earlier.
        out[*key] = std::move(made);
    }
    if (skipped > 0)
        DebugLog("[Inventory] %s: %zu triples skipped (%s)\n", active ? "ai" : "it", skipped, firstSkipped.c_str());
    return out;
}

// ---- 4. records ----

std::optional<ModelForData> ModelForData::decode(const std::string& json)
{
    // The lower bounds are checked after all the keys have been read, on the values already stored
    // in the record.
    return DecodeRecord<ModelForData>(json, "[Inventory]", "ModelForData",
                                      [](const codable::Object& o, ModelForData& d) {
                                          o.get("n", d.n);
                                          o.get("lv", d.lv);
                                          o.get("id", d.id);
                                          o.get("w", d.w);
                                          o.get("mw", d.mw);
                                          o.get("s", d.s);
                                          o.get("v", d.v);
                                          o.get("ai", d.ai);
                                          o.get("sl", d.sl);
                                          o.get("m", d.m);
                                          o.get("nm", d.nm);
                                          o.get("ps", d.ps);
                                          RequireAtLeast(d.w, 0, "w");
                                          RequireAtLeast(d.mw, 0, "mw");
                                          RequireAtLeast(d.m, 0, "m");
                                      });
}

// Turns a DecodingError into a log line and an empty result, so callers test the result instead of
// catching. record serves only to name the message in the log.
std::optional<int64_t> DecodeRequiredInt(const std::string& json, const char* key, const char* record)
{
    try {
        int64_t v = 0;
        GUIManager::parsedMessage(json).get(key, v);
        return v;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Inventory] %s does not decode: %s\n", record, e.what());
        return std::nullopt;
    }
}

// An empty result has two causes: the key is absent although it was optional, which is silent, or
// decoding failed, which is logged. With required set, the absence is not excused and get() has to
// deal with it.
std::optional<int64_t> DecodeWeight(const std::string& json, bool required)
{
    try {
        const auto o = GUIManager::parsedMessage(json);
        if (!required && !o.contains("w"))
            return std::nullopt;
        int64_t w = 0;
        o.get("w", w);
        RequireAtLeast(w, 0, "w");
        return w;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Inventory] W does not decode: %s\n", e.what());
        return std::nullopt;
    }
}

// The two levels of optional say different things. An empty outer one means the message did not
// decode; an empty inner one means it did, but s holds no value. Callers must test the outer level
// before reading the inner.
std::optional<std::optional<int64_t>> DecodeS(const std::string& json)
{
    try {
        std::optional<int64_t> s;
        GUIManager::parsedMessage(json).get("s", s);
        return s;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Inventory] S does not decode: %s\n", e.what());
        return std::nullopt;
    }
}

std::optional<UseAndDeleteItem> UseAndDeleteItem::decode(const std::string& json)
{
    return DecodeRecord<UseAndDeleteItem>(json, "[Inventory]", "UseAndDeleteItem",
                                          [](const codable::Object& o, UseAndDeleteItem& d) {
                                              o.get("t", d.t);
                                              o.get("ga", d.ga);
                                              o.get("s", d.s);
                                              o.get("w", d.w);
                                              o.get("nw", d.nw);
                                              o.get("ns", d.ns);
                                              o.get("i", d.i);
                                              o.get("nt", d.nt);
                                              RequireAtLeast(d.w, 0, "w");
                                              RequireAtLeast(d.nw, 0, "nw");
                                          });
}

// Writes the keys that decode() reads. t and s are written in any case, the others only when they
// hold a value, so a field left unset is absent from the message.
std::string UseAndDeleteItem::encode() const
{
    codable::Writer w;
    w.set("t", t).setIfPresent("ga", ga).set("s", s);
    // The local writer hides the member of the same name, hence the this-> in front of it.
    w.setIfPresent("w", this->w).setIfPresent("nw", nw).setIfPresent("ns", ns).setIfPresent("i", i);
    w.setIfPresent("nt", nt);
    return w.str();
}

std::string ReplaceItems::encode() const
{
    codable::Writer w;
    // os is left out of the message when it has no value, while the other keys are always there.
    w.set("t", t).set("ga", ga).setIfPresent("os", os).set("s", s);
    return w.str();
}

std::optional<UpdateInfo> UpdateInfo::decode(const std::string& json)
{
    return DecodeRecord<UpdateInfo>(json, "[Inventory]", "UpdateInfo", [](const codable::Object& o, UpdateInfo& d) {
        o.get("ns", d.ns);
        o.get("nw", d.nw);
        RequireAtLeast(d.nw, 0, "nw");
    });
}

std::string EncodeT(int64_t t) { return codable::Writer().set("t", t).str(); }

// ---- 5. previews ----

PreviewRequest PreviewForItem(const ItemForInventoryWithCount& item)
{
    // Starts from the catalogue's values, then overrides them in two cases: the character item,
    // and models with fixed angles.
    const ItemForInventoryJSON& e = item.item;
    PreviewRequest r;
    r.model = e.modelid;
    // A character's model is not in the catalogue entry but in the count. A text count gives model
    // 0.
    if (e.id == kCharacterItemId) {
        r.kind = 2;
        const int64_t* n = item.intCount();
        r.model = n ? *n : 0;
        r.colour1 = r.colour2 = 1;
    }
    r.ax = static_cast<float>(e.x);
    r.ay = static_cast<float>(e.y);
    r.az = static_cast<float>(e.z);
    r.zoom = static_cast<float>(e.zoom);
    // Models whose catalogue angles frame them badly in a cell.
    struct Fixed {
        int64_t model;
        float x, y, z, zoom;
    };
    static const Fixed kInventoryFixedAngles[] = {{7344, 20, 180, 0, 0.6f}, {7374, 20, 180, 0, 0.6f},
                                                  {7378, 0, 0, 90, 0.6f},   {7385, 45, 90, 70, 0.9f},
                                                  {7387, 0, 90, 70, 0.8f},  {7390, 0, 260, 0, 0.8f}};
    // The comparison uses the catalogue's model id, not r.model, so a character's count cannot
    // match by accident. A match replaces the angles and zoom but not the shifts: model 7385 gets
    // 45, 90, 70 and 0.9 whatever its entry says.
    for (const auto& f : kInventoryFixedAngles)
        if (f.model == e.modelid) {
            r.ax = f.x;
            r.ay = f.y;
            r.az = f.z;
            r.zoom = f.zoom;
        }
    r.bx = static_cast<float>(e.shiftX);
    r.by = static_cast<float>(e.shiftY);
    r.bz = static_cast<float>(e.shiftZ);
    return r;
}

// Splits a plate's text into the number and the region for the two styles that have a separate
// region, 59 and 83. "А123ВС 77" becomes "А123ВС" and "77"; "А123ВС777" becomes "А123ВС" and
// "777".
std::optional<PlatePreview> PlateForItem(const ItemForInventoryWithCount& item)
{
    const int64_t id = item.item.id;
    const std::string* text = item.textCount();
    if (!IsPlateItem(id) || !text)
        return std::nullopt;
    PlatePreview p;
    p.style = id == 59 ? 1 : id == 81 ? 2 : id == 82 ? 3 : 4;
    if (id == 59 || id == 83) {
        // Counted in characters: plate letters may be Cyrillic.
        std::vector<std::string> chars;
        // The first byte of a UTF-8 character tells its length: a Cyrillic letter starts with 0xD0
        // or 0xD1 and takes two bytes. Cutting by bytes would split such letters. substr() stops
        // at the end of the text, so a character broken off there does not read beyond it.
        for (size_t i = 0; i < text->size();) {
            size_t n = 1;
            const auto lead = static_cast<unsigned char>((*text)[i]);
            if (lead >= 0xF0)
                n = 4;
            else if (lead >= 0xE0)
                n = 3;
            else if (lead >= 0xC0)
                n = 2;
            chars.push_back(text->substr(i, n));
            i += n;
        }
        for (size_t i = 0; i < chars.size() && i < 6; ++i)
            p.plate += chars[i];
        // The region is the last three characters, less a leading space: in "А123ВС 77" they are "
        // 77", which leaves "77". With fewer than three characters the region starts at the first.
        size_t from = chars.size() >= 3 ? chars.size() - 3 : 0;
        if (from < chars.size() && chars[from] == " ")
            ++from;
        for (size_t i = from; i < chars.size(); ++i)
            p.region += chars[i];
    } else {
        // The other two styles pass the whole text as the plate and set no region.
        p.plate = *text;
    }
    return p;
}

}  // namespace inventory
