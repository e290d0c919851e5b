#pragma once
// The confirmation before a piece of an item is thrown away, laid over the inventory.
// Confirming plays a short press on the confirm control, then asks the inventory to send
// the delete request for the item selected at that moment; closing sends nothing. It is
// no screen of its own and talks to the server only through the inventory. UI thread only.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

class RequestsDelegate;

// Its views come from the interface file of the same name.
class PopUpViewControllerForInventory : public ui::ViewController, public ui::OutletTarget {
public:
    PopUpViewControllerForInventory();
    const char* className() const override { return "PopUpViewControllerForInventory"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    std::shared_ptr<ui::View> popUpView;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::View> backButton;   // cancel
    std::shared_ptr<ui::View> applyButton;  // confirm
    std::weak_ptr<RequestsDelegate> delegate;

    void closeAction();
    void deleteAction();

private:
    bool confirming_ = false;
};
