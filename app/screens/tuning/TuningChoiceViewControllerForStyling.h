#pragma once
// The styling choice: the tiles of one styling tab (colours, window tints, sounds,
// lights). A tile points the car and the camera at its part ({"t":21,"s":code}) and opens
// the colour screen or the detail screen of its items. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/TuningChoiceScreen.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"

namespace tuning {

class TuningChoiceViewControllerForStyling : public TuningChoiceScreen {
public:
    TuningChoiceViewControllerForStyling(Tabs tab, std::shared_ptr<TuningModel> data,
                                         std::optional<ColorsArrayTun> colors);
    const char* className() const override { return "TuningChoiceViewControllerForStyling"; }

    // The row code of a tile (the selection id it sends), none for a row the tab lacks.
    static std::optional<int64_t> rowCode(Tabs tab, int row);

    int64_t id = 0;
    std::vector<std::string> detailsForTuning, imagesForDetails;
    std::vector<std::vector<Entry>> vinyls, sounds, light;
    Delegate* delegate = nullptr;  // the styling screen, which outlives its children
    std::optional<ColorsArrayTun> colors;
    const Tabs tab;
    std::shared_ptr<TuningModel> data;

protected:
    int tileCount() const override { return static_cast<int>(detailsForTuning.size()); }
    std::string tileImage(int row) const override;
    std::string tileCaption(int row) const override;
    void tileTapped(int row) override;
};

}  // namespace tuning
