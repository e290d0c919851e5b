#pragma once
// The vehicle rent, screen 6: four tap areas over the game world (step left, step right,
// rent, leave). Each tap is one message to the server, which decides what a step shows and
// what renting does; leaving also closes the screen at once. The screen reads nothing from
// the server and never waits for an answer. View from the interface file named after the
// class; UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

namespace rent {
// Leaving: {"t":0,"e":0}.
struct RentExitModel {
    int64_t t = 0;
    int64_t e = 0;
    std::string encode() const;
    static std::optional<RentExitModel> decode(const std::string& json);
};
}  // namespace rent

class RentViewController : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    RentViewController();
    const char* className() const override { return "RentViewController"; }

    // Data for screen 6 is dropped: the server only opens and closes it.
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void styleButtons();
    void exitClicked();
    void rendClicked();
    void rightClicked();
    void leftClicked();

    // Owned by the view tree; set once when the view loads.
    std::weak_ptr<ui::View> viewWithAllButtons, exitView, rendView, leftView, rightView;
};

// Registers the rent screen with the screen router by class name.
void RegisterRentScreens();
