#pragma once
// The tuning dialog's car records and its shared list entry. An entry is one object that
// every screen, pop-up and cell holding it shares, so a status set anywhere shows
// everywhere. The car records decode from the opening message; only the money changes
// afterwards. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"

namespace tuning {

// One list entry: a catalogue item with its ownership status (0 not owned, 1 owned,
// 2 installed), its list kind screenId and its price.
class ItemForCollectionView {
public:
    ItemForCollectionView(int64_t id, int64_t type, int64_t selector, int64_t tuneId, std::string name,
                          std::string imageId, int64_t currency, int64_t def, int64_t status, int64_t screenId,
                          int64_t cost);
    int64_t id, type, selector, tuneId;
    std::string name;
    std::string imageId;
    int64_t currency, def;
    int64_t status, screenId, cost;
};
using Entry = std::shared_ptr<ItemForCollectionView>;

// A catalogue item as an entry of the list of kind screenId.
Entry EntryFromItem(const launcher::Item& item, int64_t status, int64_t screenId, int64_t cost);
// A vinyl of the catalogue as an entry of the vinyl list (its price is the caller's).
Entry EntryFromVinyl(const launcher::Vinyls& vinyl, int64_t cost);
// The complectation box of the detail screen's list, priced for the car.
Entry MakeBoxEntry(int64_t carPrice);

// What every car record offers: the car's price and name, and the player's money.
class MainInfo {
public:
    virtual ~MainInfo() = default;
    virtual int64_t j() const = 0;
    virtual const std::string& n() const = 0;
    virtual int64_t m() const = 0;
    virtual void setM(int64_t money) = 0;
};

// The opening record of the styling (w 0) and wheels (w 2) screens.
class TuningModel : public MainInfo {
public:
    int64_t j_ = 0, m_ = 0;
    std::string n_;
    int64_t o = 0, w = 0, s = 0;
    int64_t j() const override { return j_; }
    const std::string& n() const override { return n_; }
    int64_t m() const override { return m_; }
    void setM(int64_t money) override { m_ = money; }
    static std::shared_ptr<TuningModel> decode(const std::string& json);
    std::string encode() const;
};

// Ownership pairs (catalogue id, status); an unpaired last number is ignored.
struct StylingForK {
    std::vector<int64_t> k;
    static std::optional<StylingForK> decode(const std::string& json);
    std::string encode() const;
};
// Gives each entry named by a pair that pair's status.
void ApplyOwnershipPairs(const std::vector<int64_t>& k, const std::vector<Entry>& entries);

// The service-station car record (w 1), shared by the main screen and its children.
class STOMainModelClass : public MainInfo {
public:
    int64_t a = 0;
    std::vector<int64_t> d;
    int64_t j_ = 0;
    std::optional<std::vector<int64_t>> k;
    int64_t m_ = 0;
    std::string n_;
    int64_t o = 0, s = 0;
    int64_t j() const override { return j_; }
    const std::string& n() const override { return n_; }
    int64_t m() const override { return m_; }
    void setM(int64_t money) override { m_ = money; }
    static std::shared_ptr<STOMainModelClass> decode(const std::string& json);
    std::string encode() const;
};

// The technical screen's opening record (w 3).
struct TechnicalModel {
    int64_t j = 0, m = 0;
    std::string n;
    int64_t o = 0, s = 0;
    static std::optional<TechnicalModel> decode(const std::string& json);
    // The service-station record the technical screen works on: not diagnosed, no
    // conditions, no ownership pairs.
    std::shared_ptr<STOMainModelClass> toMainModel() const;
};

// The diagnosis result (t 6): the new condition of each part.
struct DiagnosticDetail {
    int64_t t = 0;
    std::vector<int64_t> d;
    static std::optional<DiagnosticDetail> decode(const std::string& json);
    // The record is diagnosed and holds these conditions.
    void applyTo(STOMainModelClass& model) const;
};

// One repairable part of the repair list: its index, name and picture.
class ItemForFix {
public:
    ItemForFix(int64_t id, std::string name, std::string image) : id(id), name(std::move(name)), image(std::move(image)) {}
    int64_t id;
    std::string name;
    std::string image;
};

}  // namespace tuning
