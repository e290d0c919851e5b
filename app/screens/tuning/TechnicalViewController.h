#pragma once
// Technical tuning: the first screen of the tuning dialog when the server opens it for
// the car's mechanics. Three mode buttons open the group choice with the mechanical
// groups (differentials, brakes, turbocharging, engine, superchargers; each closed by a
// box of parts priced from the car's price), launch control or nitro. It owns those
// entries, shared with its children, and applies the server's results to them; a box
// opened into a part announces the part to the case screen. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/ModeButtonsScreen.h"

namespace tuning {

class TechnicalViewController : public ModeButtonsScreen {
public:
    static constexpr size_t kGroupCount = 5;
    static constexpr size_t kMaxPairs = 4096;
    // The box that closes a mechanical group, priced for the car.
    static int64_t boxCost(int64_t carPrice);
    // The word the case screen shows for a part of this type ("" for none).
    static std::string groupWord(int64_t type);

    explicit TechnicalViewController(const std::string& json);
    const char* className() const override { return "TechnicalViewController"; }

    std::vector<Entry> nitroArray, launchControlArray;
    std::array<std::vector<Entry>, kGroupCount> tuningArray;

protected:
    void modeChosen(int tag) override;
    std::vector<const std::vector<Entry>*> resultLists() const override;
    bool applyOther(int64_t t, const std::string& json) override;

private:
    void addBoxItems();
};

}  // namespace tuning
