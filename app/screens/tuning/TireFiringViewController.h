#pragma once
// The wheels and suspension screen, the first screen of the tuning dialog when the server
// opens it with {"w":2}: clearance, wheel settings, rims and suspension. It owns the rim
// and suspension entries, keeps them up to date from the game's results, and keeps the
// car's colours and wheel settings that the game reports for the choice screens it opens.
// UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/TuningFirstScreen.h"

namespace tuning {

class TireFiringViewController : public TuningFirstScreen {
public:
    explicit TireFiringViewController(const std::string& json);
    const char* className() const override { return "TireFiringViewController"; }

    std::optional<DegreesArrayTun> degrees;
    std::vector<std::vector<Entry>> disks, podveska;
    // A second record of the same car: the one the rims and suspension screens price with.
    std::shared_ptr<TuningModel> model;

protected:
    MainInfo* car() const override { return model.get(); }
    void takeMoney(int64_t money) override;
    std::vector<std::vector<Entry>*> resultLists() override;
    std::shared_ptr<ui::ViewController> choiceFor(int tag) override;
    void requestCarValues() override;
    bool handleOwn(int64_t t, const std::string& json) override;
};

}  // namespace tuning
