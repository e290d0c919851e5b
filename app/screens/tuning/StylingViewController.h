#pragma once
// The styling menu, the first screen of the tuning dialog when the server opens it with
// {"w":0}: paint and vinyls, window tints, horn and exhaust sounds, lights. It owns the
// vinyl, sound and light entries with their ownership, hands them to the styling choice
// and keeps them up to date from the game's results. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/TuningFirstScreen.h"

namespace tuning {

class StylingViewController : public TuningFirstScreen {
public:
    explicit StylingViewController(const std::string& json);
    const char* className() const override { return "StylingViewController"; }

    std::vector<Entry> vinyls;
    std::vector<std::vector<Entry>> light, sounds;

protected:
    std::vector<std::vector<Entry>*> resultLists() override;
    std::shared_ptr<ui::ViewController> choiceFor(int tag) override;
    void requestCarValues() override;
    bool handleOwn(int64_t t, const std::string& json) override;
};

}  // namespace tuning
