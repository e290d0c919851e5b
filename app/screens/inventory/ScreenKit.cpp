/*
 * Holds the view helpers that the item screens have in common: grid geometry, slot borders and
 * glows, the weight caption, guarded taps and item pictures. SetItemGridFlow and ItemGridCellSize
 * must be given the same edge, since the insets of one and the cell side of the other add up to
 * one row. Work that finishes later holds its views and the screen's token weakly, so it does
 * nothing once they are gone.
 */
#include "app/screens/inventory/ScreenKit.h"

#include <algorithm>
#include <string>

#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/inventory/InventoryItems.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace inventory {

// Steps down by half a point until the sample fits or `least` is reached: from 10 with a least of
// 9.8 it tries 10, then stops at 9.8. The result may still be wider than `room` at `least`, and a
// font already at or below `least` keeps its size.
double GridCountFontSize(const ui::Font& font, double room, double least)
{
    const ui::AttributedString widest("99999");
    double size = font.size;
    while (size > least && ui::MeasureText(widest, font.withSize(size), 0, 1, ui::LineBreakMode::Clip).width > room)
        size = std::max(least, size - 0.5);
    return size;
}

// Views already present keep their place and tag. The added ones get no parent here, so a true
// result tells the caller there are new views to place.
bool PrepareActiveSlotViews(std::vector<std::shared_ptr<ui::View>>& slots,
                           std::vector<std::shared_ptr<ui::ImageView>>& images)
{
    bool missing = false;
    while (slots.size() < static_cast<size_t>(kActiveKeys)) {
        auto slot = ui::make<ui::View>();
        slot->setTag(static_cast<int>(slots.size()));
        slots.push_back(slot);
        missing = true;
    }
    while (images.size() < slots.size()) {
        images.push_back(ui::make<ui::ImageView>());
        missing = true;
    }
    for (auto& image : images) {
        image->setContentMode(ui::ContentMode::ScaleAspectFit);
        image->setHidden(true);
    }
    return missing;
}

namespace {
double KeptFree(GridEdge right) { return right == GridEdge::UnderIndicator ? CustomScrollIndicator::kWidth : 0; }
}  // namespace

void SetItemGridFlow(ui::CollectionView& grid, GridEdge right)
{
    ui::FlowLayout flow;
    flow.minimumInteritemSpacing = 8;
    flow.minimumLineSpacing = 8;
    // In a 320-point open grid the cells are 72 wide, 288 in all; three gaps of 8 and two insets
    // of 3 take 30 of the remaining 32, so the fourth cell does not wrap.
    flow.sectionInset = {4, 3, 4, 3 + KeptFree(right)};  // four cells of width/4 - 8 leave 32 points
    grid.setLayout(flow);
}

void HighlightBorder(ui::View* v, ui::Color colour)
{
    if (!v)
        return;
    ui::AnimationOptions linear;
    linear.curve = ui::TimingCurve::Linear;
    ui::View::animate(0.2, 0, linear, [v, colour] {
        v->layer().setBorderColor(colour);
        v->layer().setBorderWidth(kPickedBorderWidth);
    });
}

void ClearBorder(ui::View* v)
{
    if (!v)
        return;
    v->layer().setBorderColor(ui::Color::clear());
    v->layer().setBorderWidth(0);
}

std::shared_ptr<ui::GradientLayer> MakeSlotGlow(const ui::Rect& frame)
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setType(ui::GradientType::Radial);
    g->setColors({ui::Color::rgb(226, 49, 12, 0.72), ui::Color::clear()});
    // The stops lie outside 0 to 1, so on a straight blend the centre is already about 28% faded
    // and the rim about 83%, never fully clear.
    g->setLocations({-0.5, 1.3});
    g->setStartPoint({0.5, 0.5});
    g->setEndPoint({1, 1});
    g->setFrame(frame);
    return g;
}

std::shared_ptr<ui::GradientLayer> MakeFadingLine(const ui::Rect& frame)
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setColors({ui::Color::rgb(21, 21, 21, 0), ui::Color::white(), ui::Color::rgb(21, 21, 21, 0)});
    g->setStartPoint({0, 1});
    g->setEndPoint({1, 1});
    g->setFrame(frame);
    return g;
}

ui::Size ItemGridCellSize(const ui::CollectionView& grid, GridEdge right)
{
    // A 320-point open grid gives 80 - 8 = 72. Before layout the width is 0 and the sum is -8,
    // which the lower bound turns into 1.
    const double side = std::max(1.0, (grid.bounds().width() - KeptFree(right)) * 0.25 - 8);
    return ui::Size{side, side};
}

void SetWeightText(int64_t weight, int64_t maximum, ui::Label& label)
{
    const ui::Font font = label.font();
    ui::AttributedString t(std::to_string(weight), ui::TextAttributes(font, ui::Color::white()));
    t.append("/" + std::to_string(maximum), ui::TextAttributes(font, ui::Color::rgb(154, 117, 117)));
    t.append("кг", ui::TextAttributes(font, ui::Color::white()));
    label.setAttributedText(t);
}

void OnTapWhileAlive(ui::View& v, std::weak_ptr<bool> alive, std::function<void()> action)
{
    v.setUserInteractionEnabled(true);
    // Each call adds another recogniser, so a view set up twice runs both actions.
    v.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([alive, action](auto&) {
        if (alive.lock())
            action();
    }));
}

void ShowItemPreview(const std::shared_ptr<ui::View>& target, const std::shared_ptr<ui::ImageView>& image,
                     int64_t requestId, const ItemForInventoryWithCount& item, bool plates, std::weak_ptr<bool> alive,
                     std::function<bool(const ui::View& target)> stillShown)
{
    image->setImage(PreviewPlaceholder());
    std::weak_ptr<ui::View> held = target;
    std::weak_ptr<ui::ImageView> shownIn = image;
    RequestItemPreview(requestId, item, plates,
                       [held, shownIn, alive, stillShown = std::move(stillShown)](ui::ImageRef picture) {
                           // The views are locked before `stillShown` is called, as it needs a
                           // live target. A null picture leaves the placeholder in place.
                           auto v = held.lock();
                           auto into = shownIn.lock();
                           if (!v || !into || !picture || !alive.lock() || !stillShown(*v))
                               return;
                           into->setImage(Mirrored(picture));
                       });
}

}  // namespace inventory
