#pragma once
// The marathon's header: two gold badges with an icon each on the left, and beside them
// two lines of text, today's finished tasks above and the days left below, split by a thin
// rule. The marathon page writes both lines. Made in code only. UI thread only.

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MaraphonLabel : public ui::View {
public:
    MaraphonLabel();
    const char* className() const override { return "MaraphonLabel"; }
    void layoutSubviews() override;

    std::shared_ptr<ui::View> topView;
    std::shared_ptr<ui::ImageView> tasksView;
    std::shared_ptr<ui::Label> taskLabel;
    std::shared_ptr<ui::ImageView> lineView;
    std::shared_ptr<ui::View> bottomView;
    std::shared_ptr<ui::ImageView> timeLeftView;
    std::shared_ptr<ui::Label> timeLeftLabel;
};
