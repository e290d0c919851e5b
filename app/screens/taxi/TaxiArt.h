#pragma once
// The taxi screens' pictures by asset name: the app's image of that name when it has one,
// otherwise a plain stand-in drawn here (the order card, the dark-red buttons, the chosen
// aggregator's gradient, the cash and card marks, the markers' connector and lightning,
// the cancel cross, the arrows, the comment bubble, the stars), so that a build without
// the artwork still reads well. Other names give the kit's missing image. UI thread.

#include <memory>
#include <string>

namespace ui {
class Image;
}

std::shared_ptr<ui::Image> TaxiArt(const std::string& name);
