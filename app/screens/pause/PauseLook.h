#pragma once
// Looks the pause menu and its map share, and the stand-in pictures of the pause-menu
// screens for assets the app does not ship.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {
class GradientLayer;
class Image;
class View;
}  // namespace ui

// A gradient layer behind the view's content (z position -1) with the frame of its bounds.
std::shared_ptr<ui::GradientLayer> AddPauseGradient(ui::View& view, std::vector<ui::Color> colours,
                                                    ui::Point start, ui::Point end, bool radial = false);
// The return and back buttons: the accent fading in and out from left to right, and a
// light 1-point border.
void AddPauseButtonLook(ui::View& button);

// The pause screens' pictures by asset name: the app's image when it ships one, otherwise
// a plain stand-in drawn here; other names give the kit's missing image.
std::shared_ptr<ui::Image> PauseArt(const std::string& name);
// The social offer's title bar for a size in points at a scale: the app's asset when it
// ships one, otherwise the stand-in drawn at that size, so that its rounded ends keep
// their shape.
std::shared_ptr<ui::Image> PauseTitleBarArt(ui::Size size, double scale);
// Whether the image is one of the stand-ins drawn here (the app ships no such asset).
bool PauseArtIsStandIn(const ui::Image* image);
// The asset name an image was asked for by (PauseArt or the kit), or "" for others.
std::string PauseArtName(const ui::Image* image);
