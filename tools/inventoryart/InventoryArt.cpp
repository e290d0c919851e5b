// Draws the inventory's images (the VIP badges, the weight and satiety icons in the middle
// of their rings) with the UI kit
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
    });
}
