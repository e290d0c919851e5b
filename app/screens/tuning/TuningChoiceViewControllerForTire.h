#pragma once
// The wheel-part choice: the parts behind one tile of the wheels screen (clearance,
// wheel settings, rims and their colour, suspension). A tile says which part is tuned
// ({"t":21,"s":id}) and opens the slider panel, the colour screen or the detail screen.
// UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/TuningChoiceScreen.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"

namespace tuning {

class TuningChoiceViewControllerForTire : public TuningChoiceScreen {
public:
    TuningChoiceViewControllerForTire(std::optional<Tabs> tab, std::optional<ColorsArrayTun> colors,
                                      std::optional<DegreesArrayTun> degrees);
    const char* className() const override { return "TuningChoiceViewControllerForTire"; }

    std::shared_ptr<TuningModel> model;
    std::optional<ColorsArrayTun> colors;
    std::optional<DegreesArrayTun> degrees;
    int64_t id = 0;
    std::vector<std::string> detailsForTuning, imagesForDetails;
    std::vector<std::vector<Entry>> items;
    Delegate* delegate = nullptr;  // the wheels screen, which outlives its children
    const std::optional<Tabs> tab;

protected:
    int tileCount() const override { return static_cast<int>(detailsForTuning.size()); }
    std::string tileImage(int row) const override;
    std::string tileCaption(int row) const override;
    void tileTapped(int row) override;

private:
    void openDetail(const char* title, size_t itemsRow);
};

}  // namespace tuning
