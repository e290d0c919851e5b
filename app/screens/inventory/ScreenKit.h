// Pieces the inventory, trade and storage screens share: the item grid's flow, taps that do
// nothing once the screen is gone.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

struct ItemForInventoryWithCount;
namespace ui {
class GradientLayer;
class Label;
}  // namespace ui

namespace inventory {

// Fills the active-slot row up to its full width, each stand-in tagged with its key, and
// gives every slot a picture, fitted and hidden until an item shows; true when any was missing.
bool PrepareActiveSlotViews(std::vector<std::shared_ptr<ui::View>>& slots,
                           std::vector<std::shared_ptr<ui::ImageView>>& images);

// An item grid's right edge: open, or under the app's scroll indicator pinned over it,
// whose strip the cells keep free (they end left of it: the fourth column's counts show).
enum class GridEdge { Open, UnderIndicator };

// The item grid's flow: four cells a row, eight points apart.
void SetItemGridFlow(ui::CollectionView& grid, GridEdge right = GridEdge::Open);

// The border a picked cell or slot wears, eased in over 0.2 s, and its removal; null is no view.
inline constexpr double kPickedBorderWidth = 2;
void HighlightBorder(ui::View* v, ui::Color colour);
void ClearBorder(ui::View* v);

// The size a grid's count badges read at: the largest from `font`'s own down to `least`
// (the window's least readable size) at which a five-digit stack ("99999") is no wider than
// `room`, so the cells of a grid show their counts alike.
double GridCountFontSize(const ui::Font& font, double room, double least);

// The red radial glow of a slot cell and the white line that fades out at both ends,
// each sized to `frame`; where it goes is the caller's.
std::shared_ptr<ui::GradientLayer> MakeSlotGlow(const ui::Rect& frame);
std::shared_ptr<ui::GradientLayer> MakeFadingLine(const ui::Rect& frame);

// A grid cell's side: a quarter of the grid's width (less the indicator's strip under one)
// less the spacing, at least a point. `right` is the one the grid's flow was set with.
ui::Size ItemGridCellSize(const ui::CollectionView& grid, GridEdge right = GridEdge::Open);

// "weight/maximumкг" with the maximum in the dimmed colour, in the label's own font.
void SetWeightText(int64_t weight, int64_t maximum, ui::Label& label);

// Makes the view tappable; the action runs only while the screen's token lives.
void OnTapWhileAlive(ui::View& v, std::weak_ptr<bool> alive, std::function<void()> action);

// Puts the placeholder into `image` now and asks for the item's picture; it lands mirrored
// only while the screen's token lives, `target` (which holds `image`) is still there and
// `stillShown(target)` holds: a late picture never shows in a reused cell or changed slot.
void ShowItemPreview(const std::shared_ptr<ui::View>& target, const std::shared_ptr<ui::ImageView>& image,
                     int64_t requestId, const ItemForInventoryWithCount& item, bool plates, std::weak_ptr<bool> alive,
                     std::function<bool(const ui::View& target)> stillShown);

}  // namespace inventory
