/*
 * Builds the taxi screens' labels and buttons with their common fonts, colours and pictures
 * already set. The makers give no frame or constraints and attach no action: the caller wraps a
 * view in Named where constraints place it, adds it to a parent and connects it. Button pictures
 * come through TaxiArt, so they show even without shipped artwork.
 */
#pragma once
// The taxi screens' shared look: colours and the small view makers they all use.

#include <memory>
#include <string>

#include "app/screens/taxi/TaxiArt.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace taxilook {

inline const ui::Color kRed{0.886, 0.192, 0.047, 1};
inline const ui::Color kDarkFill{0, 0, 0, 0.54};

// Named, and placed by constraints.
template <class T>
std::shared_ptr<T> Named(std::shared_ptr<T> v, const char* name)
{
    // The same pointer comes back with its type kept, so a maker's call can be wrapped directly.
    v->setName(name);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// The size is an upper limit, as the label may shrink its text to fit the width.
inline std::shared_ptr<ui::Label> PlainLabel(const std::string& text, const char* font, double size,
                                             ui::Color colour = ui::Color::white())
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(ui::Font::named(font, size));
    l->setTextColor(colour);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

inline std::shared_ptr<ui::Label> BoldLabel(const std::string& text, double size, ui::Color colour)
{
    return PlainLabel(text, "Montserrat-Bold", size, colour);
}

// The dark-red button of the taxi screens: "closeDanceButton", a white bold title.
inline std::shared_ptr<ui::Button> RedButton(const std::string& title, double size, double cornerRadius = 10)
{
    auto b = ui::make<ui::Button>();
    b->setBackgroundImage(TaxiArt("closeDanceButton"));
    b->setTitle(title);
    b->setTitleColor(ui::Color::white());
    b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", size));
    b->layer().setCornerRadius(cornerRadius);
    // Without the mask the background image would show past the rounded corners.
    b->layer().setMasksToBounds(true);
    return b;
}

inline std::shared_ptr<ui::Button> IconButton(const char* image)
{
    auto b = ui::make<ui::Button>();
    b->setImage(TaxiArt(image));
    return b;
}

}  // namespace taxilook
