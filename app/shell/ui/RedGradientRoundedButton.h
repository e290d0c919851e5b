#pragma once
// Rounded caption buttons of the server dialog windows: one filled with a red-orange
// gradient, one outlined with it; the caption is white "Muller Bold". They take no action
// themselves: the window gives each a fixed frame and a tap action.

#include <string>

#include "platform/ui/View.h"

class RedGradientRoundedButton : public ui::View {
public:
    RedGradientRoundedButton(double cornerRadius, std::string text, double size);
    const char* className() const override { return "RedGradientRoundedButton"; }
    double cornerRadius;
    std::string text;
    double size;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }
};

class RedStrokedRoundedButton : public ui::View {
public:
    RedStrokedRoundedButton(std::string text, double cornerRadius, double size);
    const char* className() const override { return "RedStrokedRoundedButton"; }
    std::string text;
    double cornerRadius;
    double size;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }
};

