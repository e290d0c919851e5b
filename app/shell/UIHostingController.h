#pragma once
// A view controller that hosts one view built elsewhere (the server dialog window's
// declarative view). It does not adopt the screen protocol itself: the router reads
// the hosted view's protocol where it needs it.

#include <memory>

#include "platform/ui/ViewController.h"

class UIHostingController : public ui::ViewController {
public:
    explicit UIHostingController(std::shared_ptr<ui::View> rootView);
    const char* className() const override { return "UIHostingController"; }
    const std::shared_ptr<ui::View>& rootView() const { return rootView_; }
    void loadView() override;

private:
    std::shared_ptr<ui::View> rootView_;
};
