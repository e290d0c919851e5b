#pragma once
// A button, a plain view and a progress bar that carry a thin white highlight image
// ("whiteGradientView") centred at their top edge: 0.55 of the width, 0.05 of the height.
// Made in code only.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"

class CustomButtonWithWhiteGradient : public ui::Button {
public:
    CustomButtonWithWhiteGradient();
    const char* className() const override { return "CustomButtonWithWhiteGradient"; }
    std::shared_ptr<ui::ImageView> whiteGradient;
};

class CustomViewWithWhiteGradient : public ui::View {
public:
    CustomViewWithWhiteGradient();
    const char* className() const override { return "CustomViewWithWhiteGradient"; }
    std::shared_ptr<ui::ImageView> whiteGradient;
};

class CustomProgressViewWithWhiteGradient : public ui::ProgressView {
public:
    CustomProgressViewWithWhiteGradient();
    const char* className() const override { return "CustomProgressViewWithWhiteGradient"; }
    std::shared_ptr<ui::ImageView> whiteGradient;
};
