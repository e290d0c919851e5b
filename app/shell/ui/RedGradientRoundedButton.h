#pragma once
// Rounded caption buttons of the server dialog windows: one filled with a red-orange
// gradient, one outlined with it; the caption is white "Muller Bold", a label inside the
// button fitted to it at every layout (broken only between words, shrunk no further than
// the least readable size, then cut with an ellipsis). They take no action themselves: the
// window gives each a fixed frame and a tap action.

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The caption's room inside the button.
inline constexpr double kRoundedButtonCaptionInsetX = 2;
inline constexpr double kRoundedButtonCaptionInsetY = 2;

class RoundedCaptionButton : public ui::View {
public:
    RoundedCaptionButton(std::string text, double cornerRadius, double size);
    std::string text;
    double cornerRadius;
    double size;
    // The caption as drawn (named "caption").
    ui::Label& caption() const { return *caption_; }
    // Fits the caption to the button as it stands, at no more than upTo (nor than size); a
    // window that shows two buttons gives both the smaller of their sizes. Layout keeps it.
    void fitCaption(double upTo);
    void layoutSubviews() override;
    bool drawsContent() const override { return true; }

private:
    std::shared_ptr<ui::Label> caption_;
    double upTo_ = 0;  // 0: the button's own size
};

class RedGradientRoundedButton : public RoundedCaptionButton {
public:
    RedGradientRoundedButton(double cornerRadius, std::string text, double size);
    const char* className() const override { return "RedGradientRoundedButton"; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
};

class RedStrokedRoundedButton : public RoundedCaptionButton {
public:
    RedStrokedRoundedButton(std::string text, double cornerRadius, double size);
    const char* className() const override { return "RedStrokedRoundedButton"; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
};
