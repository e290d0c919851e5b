#pragma once
// The service station: the first screen of the tuning dialog when the server opens it
// for repairs and body kits. It shows the car's name and the money; one mode button
// opens the repair and diagnosis screen, the other the body-kit groups of this car. It
// owns the station's car record, shared with its children, and applies the server's
// purchase, diagnosis and repair results to it and to the groups. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/ModeButtonsScreen.h"

namespace tuning {

class STOMainViewController : public ModeButtonsScreen {
public:
    // The body-kit groups of the catalogue, in the order the choice shows them.
    static constexpr size_t kGroupCount = 10;
    // The group of a catalogue entry and the selection id it sends, or -1 for none.
    static int groupOfType(int64_t type, int64_t selector);
    static int64_t screenIdOfGroup(size_t group);
    // More ownership pairs than any car has: the rest of a longer list is ignored.
    static constexpr size_t kMaxPairs = 4096;

    explicit STOMainViewController(const std::string& json);
    const char* className() const override { return "STOMainViewController"; }

    // The repairable parts, by the length of the record's conditions.
    std::vector<ItemForFix> makeItemsForFix() const;

    std::array<std::vector<Entry>, kGroupCount> allItems;
    std::vector<ItemForFix> itemsForFix;

protected:
    void modeChosen(int tag) override;
    std::vector<const std::vector<Entry>*> resultLists() const override;
    bool applyOther(int64_t t, const std::string& json) override;

private:
    void reloadRepairRow();
};

}  // namespace tuning
