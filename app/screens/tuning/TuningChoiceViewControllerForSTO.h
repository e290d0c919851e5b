#pragma once
// The body-kit choice of the service station and of technical tuning: one tile per group
// of parts, showing the first part's picture and the group's caption. A tile says which
// category is tuned ({"t":21,"s":screenId}) and opens the detail screen of the group.
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/ModeButtonsScreen.h"
#include "app/screens/tuning/TuningChoiceScreen.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"

namespace tuning {

// The first screen that opens it fills its GroupChoiceInput: the groups, the car record and
// itself as the holder of the detail screen a tile opens.
class TuningChoiceViewControllerForSTO : public TuningChoiceScreen, public GroupChoiceInput {
public:
    TuningChoiceViewControllerForSTO();
    const char* className() const override { return "TuningChoiceViewControllerForSTO"; }

    // The caption of a group by its first part's type (and selector for type 15).
    static std::string title(int64_t type, int64_t selector);

protected:
    int tileCount() const override { return static_cast<int>(items.size()); }
    std::string tileImage(int row) const override;
    std::string tileCaption(int row) const override;
    void tileTapped(int row) override;

private:
    const Entry* firstPart(int row) const;
};

}  // namespace tuning
