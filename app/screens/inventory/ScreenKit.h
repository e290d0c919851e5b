// Pieces the inventory, trade and storage screens share: interface-file stand-ins, the item
// grid's flow, taps that do nothing once the screen is gone.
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
#include "platform/ui/View.h"

struct ItemForInventoryWithCount;
namespace ui {
class GradientLayer;
class Label;
}  // namespace ui

namespace inventory {

// Connects the interface file's outlet `name` when the table holds it: the first view, as
// the outlet's kind (null when it is another kind). False when the name is not in the table.
template <class V, std::size_t N>
bool ConnectNamedOutlet(const std::string& name, const std::shared_ptr<ui::View>& one,
                        const std::pair<const char*, std::shared_ptr<V>*> (&table)[N])
{
    for (const auto& [n, out] : table)
        if (name == n) {
            *out = std::dynamic_pointer_cast<V>(one);
            return true;
        }
    return false;
}

// The views of one kind among those an outlet collection got, in their order.
template <class V>
std::vector<std::shared_ptr<V>> ViewsOfKind(const std::vector<std::shared_ptr<ui::View>>& views)
{
    std::vector<std::shared_ptr<V>> out;
    for (const auto& v : views)
        if (auto kind = std::dynamic_pointer_cast<V>(v))
            out.push_back(kind);
    return out;
}

// Outlets a broken interface file left out become detached stand-ins, in the order given;
// true when any did.
template <class... Outlets>
bool EnsureOutlets(Outlets&... outlets)
{
    bool missing = false;
    auto ensure = [&missing](auto& outlet) {
        using T = typename std::decay_t<decltype(outlet)>::element_type;
        if (!outlet) {
            outlet = ui::make<T>();
            missing = true;
        }
    };
    (ensure(outlets), ...);
    return missing;
}

// Fills the active-slot row up to its full width, each stand-in tagged with its key, and
// gives every slot a picture, fitted and hidden until an item shows; true when any was missing.
bool PrepareActiveSlotViews(std::vector<std::shared_ptr<ui::View>>& slots,
                           std::vector<std::shared_ptr<ui::ImageView>>& images);

// The item grid's flow: four cells a row, eight points apart.
void SetItemGridFlow(ui::CollectionView& grid);

// The border a picked cell or slot wears, eased in over 0.2 s, and its removal; null is no view.
void HighlightBorder(ui::View* v, ui::Color colour);
void ClearBorder(ui::View* v);

// The red radial glow of a slot cell and the white line that fades out at both ends,
// each sized to `frame`; where it goes is the caller's.
std::shared_ptr<ui::GradientLayer> MakeSlotGlow(const ui::Rect& frame);
std::shared_ptr<ui::GradientLayer> MakeFadingLine(const ui::Rect& frame);

// A grid cell's side: a quarter of the grid's width less the spacing, at least a point.
ui::Size ItemGridCellSize(const ui::CollectionView& grid);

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
