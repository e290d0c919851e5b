/*
 * Turns the JSON records of the tuning and service-station screens into objects and back, and
 * builds the list entries those screens share. Each decode fills a fresh record inside
 * ReadTuningRecord, so a parse or field error gives the caller null or nullopt instead of a
 * half-filled record. Records that carry a car price pass it through ReadCarPrice, which refuses
 * values out of range. Ownership pairs and diagnosis results are written in place into entries and
 * records that already exist, so whoever shares them sees the change.
 */
#include "app/screens/tuning/records/TuningRecords.h"

#include "app/screens/tuning/records/TuningPrices.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {

// Runs read on the parsed object and turns a failure into a log line and false. Read may have set
// some fields before it throws, so a caller must drop its record on false. DecodingError is the
// one exception type caught; others pass through to the caller.
template <class Read>
bool ReadTuningRecord(const std::string& json, const char* name, Read read)
{
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[Debug]: %s: %s\n", name, error.c_str());
        return false;
    }
    try {
        read(*o);
        return true;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: %s: %s\n", name, e.what());
        return false;
    }
}

// The car price, within what the price rules take.
void ReadCarPrice(const codable::Object& o, int64_t& out)
{
    // The bounds are inclusive: a price of exactly kMaxCarPrice passes, one more throws. The throw
    // ends the whole decode, since ReadTuningRecord catches it.
    o.get("j", out);
    if (out > kMaxCarPrice || out < -kMaxCarPrice)
        throw codable::DecodingError("\"j\" " + std::to_string(out) + " is beyond the car prices the price rules take");
}

}  // namespace

ItemForCollectionView::ItemForCollectionView(int64_t id, int64_t type, int64_t selector, int64_t tuneId,
                                             std::string name, std::string imageId, int64_t currency, int64_t def,
                                             int64_t status, int64_t screenId, int64_t cost)
    : id(id),
      type(type),
      selector(selector),
      tuneId(tuneId),
      name(std::move(name)),
      imageId(std::move(imageId)),
      currency(currency),
      def(def),
      status(status),
      screenId(screenId),
      cost(cost)
{
}

// Makes a new object per call, so two calls for one item give entries whose statuses change
// independently. To share a status, pass the same Entry around.
Entry EntryFromItem(const launcher::Item& item, int64_t status, int64_t screenId, int64_t cost)
{
    return std::make_shared<ItemForCollectionView>(item.id, item.type, item.selector, item.tuneId, item.name,
                                                   item.imageId, item.currency, item.def, status, screenId, cost);
}

Entry EntryFromVinyl(const launcher::Vinyls& vinyl, int64_t cost)
{
    // The vinyl's name doubles as its image id. The entry starts as not owned (status 0), in the
    // list of kind 2.
    return std::make_shared<ItemForCollectionView>(vinyl.id, 29, 1, 400, vinyl.nameVinyl, vinyl.nameVinyl, 0, 1, 0, 2,
                                                   cost);
}

Entry MakeBoxEntry(int64_t carPrice)
{
    // The price lookup gets the entry's own type (-1) and its id (3). The cost is worked out once
    // here, so a later change of car price does not reach this entry.
    return std::make_shared<ItemForCollectionView>(3, -1, 36, 3, "Коробка", "t_box_in_details_list_icon", 0, 1, 0, 0,
                                                   AddCostForAllDetails::shared().costForDetail(-1, carPrice, 3));
}

std::shared_ptr<TuningModel> TuningModel::decode(const std::string& json)
{
    auto r = std::make_shared<TuningModel>();
    if (!ReadTuningRecord(json, "TuningModel", [&](const codable::Object& o) {
            ReadCarPrice(o, r->j_);
            o.get("m", r->m_);
            o.get("n", r->n_);
            o.get("o", r->o);
            o.get("w", r->w);
            o.get("s", r->s);
        }))
        return nullptr;
    return r;
}

std::string TuningModel::encode() const
{
    // Writes the keys that decode reads, so a new field has to be added in both places. The price
    // range is checked on decode alone.
    return codable::Writer().set("j", j_).set("m", m_).set("n", n_).set("o", o).set("w", w).set("s", s).str();
}

std::optional<StylingForK> StylingForK::decode(const std::string& json)
{
    StylingForK r;
    if (!ReadTuningRecord(json, "StylingForK", [&](const codable::Object& o) { o.get("k", r.k); }))
        return std::nullopt;
    return r;
}

std::string StylingForK::encode() const { return codable::Writer().set("k", k).str(); }

void ApplyOwnershipPairs(const std::vector<int64_t>& k, const std::vector<Entry>& entries)
{
    // Testing i + 1 avoids the unsigned wrap that size() - 1 would give on an empty list, and
    // skips an unpaired last number. With {5, 2, 9, 1, 7}, entry 5 gets status 2, entry 9 gets 1,
    // and 7 is ignored. If an id occurs in two pairs, the later one wins.
    for (size_t i = 0; i + 1 < k.size(); i += 2)
        for (const auto& e : entries)
            if (e && e->id == k[i])
                e->status = k[i + 1];
}

std::shared_ptr<STOMainModelClass> STOMainModelClass::decode(const std::string& json)
{
    auto r = std::make_shared<STOMainModelClass>();
    if (!ReadTuningRecord(json, "STOMainModelClass", [&](const codable::Object& o) {
            o.get("a", r->a);
            o.get("d", r->d);
            ReadCarPrice(o, r->j_);
            // A missing "k" leaves the optional unset, which differs from an empty list; encode
            // keeps that difference by leaving the key out.
            if (o.has("k")) {
                std::vector<int64_t> k;
                o.get("k", k);
                r->k = std::move(k);
            }
            o.get("m", r->m_);
            o.get("n", r->n_);
            o.get("o", r->o);
            o.get("s", r->s);
        }))
        return nullptr;
    return r;
}

std::string STOMainModelClass::encode() const
{
    codable::Writer w;
    w.set("a", a).set("d", d).set("j", j_);
    if (k)
        w.set("k", *k);
    return w.set("m", m_).set("n", n_).set("o", o).set("s", s).str();
}

std::optional<TechnicalModel> TechnicalModel::decode(const std::string& json)
{
    TechnicalModel r;
    if (!ReadTuningRecord(json, "TechnicalModel", [&](const codable::Object& o) {
            ReadCarPrice(o, r.j);
            o.get("m", r.m);
            o.get("n", r.n);
            o.get("o", r.o);
            o.get("s", r.s);
        }))
        return std::nullopt;
    return r;
}

std::shared_ptr<STOMainModelClass> TechnicalModel::toMainModel() const
{
    auto r = std::make_shared<STOMainModelClass>();
    r->a = 0;
    r->j_ = j;
    // Set to an empty list, not left unset, so encode still writes "k" for this record.
    r->k = std::vector<int64_t>{};
    r->m_ = m;
    r->n_ = n;
    r->o = o;
    r->s = s;
    return r;
}

std::optional<DiagnosticDetail> DiagnosticDetail::decode(const std::string& json)
{
    DiagnosticDetail r;
    if (!ReadTuningRecord(json, "DiagnosticDetail", [&](const codable::Object& o) {
            o.get("t", r.t);
            o.get("d", r.d);
        }))
        return std::nullopt;
    return r;
}

void DiagnosticDetail::applyTo(STOMainModelClass& model) const
{
    // Replaces the whole condition list instead of merging it, so d has to cover every part.
    model.d = d;
    model.a = 1;
}

}  // namespace tuning
