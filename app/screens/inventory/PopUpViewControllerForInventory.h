#pragma once
// The confirmation before a piece of an item is thrown away, laid over the inventory.
// Confirming plays a short press on the confirm control, then asks the inventory to send
// the delete request for the item selected at that moment; closing sends nothing. It is
// no screen of its own and talks to the server only through the inventory. UI thread only.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

class RequestsDelegate;

class PopUpViewControllerForInventory : public ui::ViewController {
public:
    PopUpViewControllerForInventory();
    const char* className() const override { return "PopUpViewControllerForInventory"; }
    void loadView() override;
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
