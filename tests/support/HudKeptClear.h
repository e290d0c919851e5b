#pragma once
// The regions of the window that the game's own 2D drawing takes, for screens that stand
// over the game: a screen's fit check keeps its views off them (ui::FitRules::keptClear).

#include "platform/ui/Fit.h"

// The HUD's status panel (money, water, weapon, health and armour) and the radar disc in the
// top-left corner, in a window of the given size in points. The HUD measures both axes in
// 480ths of the window's height, the vertical ones times the aspect scale 15/14
// (docs/overlay.md): the panel and the disc span 20 to 248 across (with the water
// indicator) and 25 to 163 down (the disc's shadow).
inline ui::KeptClear HudPanelKeptClear()
{
    return {"the HUD's money, health and radar", {}, [](ui::Size window) {
                const double k = window.height / 480.0, ky = k * 15.0 / 14.0;
                return ui::Rect{20 * k, 25 * ky, (248 - 20) * k, (163 - 25) * ky};
            }};
}

// The menu button of the shipped touch layout at the top right, in 480ths of the window's
// height: from 60 in from the right edge to 10 in, from 10 down, 40 high times the aspect
// scale 15/14.
inline ui::KeptClear MenuButtonKeptClear()
{
    return {"the menu button", {}, [](ui::Size window) {
                const double u = window.height / 480.0;
                return ui::Rect{window.width - 60 * u, 10 * u, (60 - 10) * u, 40 * u * 15.0 / 14.0};
            }};
}

// The speedometer at the bottom centre while the player drives: its turn arrows reach 169
// 448ths of the window's height either side of the middle, from 358 to 438 down.
inline ui::KeptClear SpeedometerKeptClear()
{
    return {"the speedometer", {}, [](ui::Size window) {
                const double u = window.height / 448.0;
                return ui::Rect{window.width / 2 - 169 * u, 358 * u, 2 * 169 * u, (438 - 358) * u};
            }};
}

// The car's round touch buttons of the shipped layout, anchored to the bottom right corner
// in 480ths of the window's height: from the horn's left (250 in) to the accelerator's and the
// brake's right (40 in), from the enter button's top (240 up) to the brake's bottom (18 up).
inline ui::KeptClear CarTouchButtonsKeptClear()
{
    return {"the car's touch buttons", {}, [](ui::Size window) {
                const double u = window.height / 480.0;
                return ui::Rect{window.width - 250 * u, window.height - 240 * u, (250 - 40) * u, (240 - 18) * u};
            }};
}
