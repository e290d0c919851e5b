#pragma once
// The settings pop-up; its layout comes from the interface file "PopUpForSettings".

#include <memory>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

class PopUpForSettings : public ui::ViewController, public ui::OutletTarget {
public:
    PopUpForSettings();
    const char* className() const override { return "PopUpForSettings"; }
    std::weak_ptr<ui::View> mainView;
    std::weak_ptr<ui::Button> applyButton;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Removes the pop-up's view; the controller stays its parent's child.
    void close();
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
};
