#pragma once
// The taxi screens' pictures by asset name: the app's image of that name when it has one,
// otherwise a plain stand-in drawn here (the order card, the dark-red buttons, the chosen
// aggregator's gradient, the cash and card marks, the markers' connector and lightning,
// the cancel cross, the arrows, the comment bubble, the stars), so that a build without
// the artwork still reads well. Other names give the kit's missing image. UI thread.

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {
class Image;
class ImageView;
}  // namespace ui

std::shared_ptr<ui::Image> TaxiArt(const std::string& name);
// The order card's panel for a size in points at a scale: the app's "padView" when it ships
// one, otherwise the stand-in drawn at that size, its frame one width on every side.
std::shared_ptr<ui::Image> TaxiPanelArt(ui::Size size, double scale);
// An image view showing the order card's panel, drawn again at each size it is shown at.
std::shared_ptr<ui::ImageView> MakeTaxiPanelView();
