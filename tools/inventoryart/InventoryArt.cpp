// Draws the inventory's images (the VIP badges, the weight and satiety icons in the middle
// of their rings, the item picture shown until an item's own is rendered, the trade grid's direction arrows and state mark) and the tutorial hint's
// instructor with the UI kit
// and writes them as "<name>@2x.png" into the folder given, normally app/resources/images.
// Run after changing a picture; the images are committed.
//
//   inventory_art <output folder>

#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "tools/artkit/ArtKit.h"

using namespace ui;

namespace {

using artkit::Line;
using artkit::Picture;
using artkit::Stroke;

// A badge: a rounded plate in its colours with its word.
Picture Badge(const std::string& name, const std::string& word, Color top, Color bottom, Color text)
{
    return {name, {64, 24}, [=](Canvas& c, Size s) {
                const BezierPath plate = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 6);
                c.fillLinearGradient(plate, {0, 0}, {0, s.height}, {top, bottom}, {0, 1});
                c.drawText(AttributedString(word), Font::named("Montserrat-Bold", 12), text, {0, 4, s.width, 16},
                           TextAlignment::Center, 1, LineBreakMode::Clip, true);
            }};
}

// A weight: a rounded block with a handle.
Picture WeightIcon()
{
    return {"useButton", {32, 32}, [](Canvas& c, Size) {
                Stroke(c, BezierPath::ovalIn({11, 4, 10, 9}), Color::white(), 2.5);
                c.fillPath(BezierPath::roundedRect({5, 12, 22, 16}, 4), Color::white());
            }};
}

// Satiety: a fork and a knife.
Picture SatietyIcon()
{
    return {"hungerIndicator", {32, 32}, [](Canvas& c, Size) {
                for (double x : {8.0, 11.0, 14.0})
                    Stroke(c, Line({x, 4}, {x, 12}), Color::white(), 1.8);
                Stroke(c, Line({8, 12}, {14, 12}), Color::white(), 1.8);
                Stroke(c, Line({11, 12}, {11, 28}), Color::white(), 2.5);
                c.fillPath(BezierPath::roundedRect({19, 4, 6, 14}, 3), Color::white());
                Stroke(c, Line({22, 16}, {22, 28}), Color::white(), 2.5);
            }};
}

// An item whose picture is not rendered yet: a closed parcel, faint on the cell.
Picture ItemPreviewPlaceholder()
{
    return {"itemPreviewPlaceholder", {64, 64}, [](Canvas& c, Size) {
                const Color ink = Color{1, 1, 1, 0.35};
                BezierPath box;
                box.moveTo({32, 10});
                box.lineTo({52, 20});
                box.lineTo({52, 44});
                box.lineTo({32, 54});
                box.lineTo({12, 44});
                box.lineTo({12, 20});
                box.close();
                Stroke(c, box, ink, 2.5);
                BezierPath lid;
                lid.moveTo({12, 20});
                lid.lineTo({32, 30});
                lid.lineTo({52, 20});
                Stroke(c, lid, ink, 2.5);
                Stroke(c, Line({32, 30}, {32, 54}), ink, 2.5);
                Stroke(c, Line({22, 15}, {42, 25}), ink, 2);
            }};
}

// A trade cell's direction: an arrow on a small disc, green up (given) or orange down (taken).
Picture TradeArrow(const std::string& name, bool up)
{
    return {name, {12, 12}, [up](Canvas& c, Size s) {
                const Color disc = up ? Color::rgb(46, 160, 84) : Color::rgb(230, 126, 34);
                c.fillPath(BezierPath::ovalIn({0.5, 0.5, s.width - 1, s.height - 1}), disc);
                const double tip = up ? 3 : 9, base = up ? 6.5 : 5.5;
                Stroke(c, Line({6, up ? 9.0 : 3.0}, {6, tip}), Color::white(), 1.4);
                Stroke(c, Line({3.5, base}, {6, tip}), Color::white(), 1.4);
                Stroke(c, Line({8.5, base}, {6, tip}), Color::white(), 1.4);
            }};
}

// A trade cell's state: a check mark on a blue disc.
Picture TradeStateMark()
{
    return {"tradeState", {12, 12}, [](Canvas& c, Size s) {
                c.fillPath(BezierPath::ovalIn({0.5, 0.5, s.width - 1, s.height - 1}), Color::rgb(52, 120, 220));
                BezierPath tick;
                tick.moveTo({3.2, 6.2});
                tick.lineTo({5.2, 8.2});
                tick.lineTo({8.8, 4});
                Stroke(c, tick, Color::white(), 1.4);
            }};
}

// The tutorial's instructor: head and shoulders in a cap on a round plate.
Picture Instructor()
{
    return {"instructor", {70, 70}, [](Canvas& c, Size s) {
                c.fillLinearGradient(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), {0, 0}, {0, s.height},
                                     {Color::rgb(74, 128, 196), Color::rgb(36, 62, 110)}, {0, 1});
                const Color skin = Color::rgb(240, 200, 160), shirt = Color::rgb(245, 245, 250);
                BezierPath body;
                body.moveTo({12, 62});
                body.curveTo({58, 62}, {14, 44}, {56, 44});
                body.close();
                c.fillPath(body, shirt);
                c.fillPath(BezierPath::ovalIn({24, 16, 22, 26}), skin);
                BezierPath cap;
                cap.moveTo({22, 24});
                cap.curveTo({48, 24}, {24, 10}, {46, 10});
                cap.close();
                c.fillPath(cap, Color::rgb(30, 40, 60));
                c.fillPath(BezierPath::roundedRect({21, 22, 28, 4}, 2), Color::rgb(255, 196, 0));
                Stroke(c, Line({35, 46}, {35, 58}), Color::rgb(200, 40, 40), 2.5);
            }};
}

}  // namespace

int main(int argc, char** argv)
{
    return artkit::Run(argc, argv, [](std::vector<Picture>& out) {
        out.push_back(Badge("vipNone", "БЕЗ VIP", Color::rgb(70, 72, 82), Color::rgb(45, 46, 54), Color::rgb(190, 190, 200)));
        out.push_back(Badge("vipAg", "SILVER", Color::rgb(225, 228, 235), Color::rgb(150, 155, 165), Color::rgb(40, 40, 48)));
        out.push_back(Badge("vipAu", "GOLD", Color::rgb(255, 214, 90), Color::rgb(215, 150, 20), Color::rgb(60, 35, 0)));
        out.push_back(Badge("vipPl", "PLATINUM", Color::rgb(200, 225, 240), Color::rgb(110, 150, 185), Color::rgb(20, 35, 60)));
        out.push_back(WeightIcon());
        out.push_back(SatietyIcon());
        out.push_back(ItemPreviewPlaceholder());
        out.push_back(TradeArrow("upArrow", true));
        out.push_back(TradeArrow("downArrow", false));
        out.push_back(TradeStateMark());
        out.push_back(Instructor());
    });
}
