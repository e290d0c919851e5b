#pragma once
// The pictures of the HUD screens by asset name. The app's image of that name when it has
// one; otherwise a plain stand-in drawn here (place pictures, lock, highlight, red circle,
// button background, backdrop, close cross, magnifier, the diner's meals, title strip and
// cart), so that a build without the artwork still reads well. Other names give the kit's missing image. UI thread.

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {
class Image;
}

std::shared_ptr<ui::Image> HudArt(const std::string& name);
// The chosen spawn card's highlight for a size in points at a scale: the app's
// "gradientForSelectedView" when it ships one, otherwise the stand-in drawn at that size,
// its frame one width on every side.
std::shared_ptr<ui::Image> HudSelectedCardArt(ui::Size size, double scale);
