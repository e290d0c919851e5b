#include "app/shell/UIHostingController.h"

#include "platform/ui/Window.h"

UIHostingController::UIHostingController(std::shared_ptr<ui::View> rootView) : rootView_(std::move(rootView)) {}

void UIHostingController::loadView()
{
    // A plain container holding the hosted view over its whole size.
    ui::ViewController::loadView();
    if (!rootView_)
        return;
    rootView_->setFrame(view().bounds());
    rootView_->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view().addSubview(rootView_);
}
