/*
 * Answers a picture name with the app's own image or, when that one is missing, with a raster
 * computed pixel by pixel. TaxiArt asks the image kit first, then its map of earlier drawings,
 * then DrawnTaxiArt, which picks a shading function by name and passes it to DrawTaxiArt to be
 * sampled. The order card also has a path of its own: TaxiPanelArt draws for the size it is given
 * and bypasses the map. The map has no lock, so these calls belong on one thread.
 */
#include "app/screens/taxi/TaxiArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/screens/shared/SizedPictureView.h"
#include "platform/ui/Image.h"

namespace {

// The width of the order card's red frame, points.
constexpr double kTaxiPanelFrame = 1.5;

// Channels run from 0 to 1; DrawTaxiArt clamps values outside that range, and colour is not
// multiplied by alpha here.
struct TaxiRgba {
    double r, g, b, a;
};

// Takes w and h in pixels and calls shade at pixel centres in unit coordinates, y growing
// downwards. A picture 4 pixels wide is sampled at x = 0.125, 0.375, 0.625 and 0.875, so a shade
// never sees exactly 0 or 1.
std::shared_ptr<ui::Image> DrawTaxiArt(int w, int h, const std::function<TaxiRgba(double x, double y)>& shade,
                                       double scale = 2.0)
{
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            TaxiRgba c = shade((i + 0.5) / w, (j + 0.5) / h);
            uint8_t* p = &px[(static_cast<size_t>(j) * w + i) * 4];
            const double a = std::clamp(c.a, 0.0, 1.0);
            // Adding 0.5 before the cast rounds to nearest: 1.0 gives 255.5 and is stored as 255.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
            p[3] = static_cast<uint8_t>(a * 255 + 0.5);
        }
    return ui::Image::fromRGBA(w, h, px.data(), px.size(), scale);
}

// Linear from a at t = 0 to b at t = 1; t is not clamped.
double TaxiMix(double a, double b, double t) { return a + (b - a) * t; }
// Softens an edge over one pixel. The distance is negative inside the shape: -0.5 gives full
// cover, 0 gives half, 0.5 gives none.
double TaxiCover(double distancePx) { return std::clamp(0.5 - distancePx, 0.0, 1.0); }

// Coverage of a five-pointed star of unit radius round (0.5, 0.5) at a point.
bool TaxiInStar(double x, double y)
{
    const double dx = x - 0.5, dy = 0.52 - y;
    const double r = std::sqrt(dx * dx + dy * dy);
    double a = std::atan2(dx, dy);
    const double step = 2 * M_PI / 5;
    // Folds the angle into one fifth of the turn, -36 to 36 degrees, so one edge formula serves
    // all five points. The added full turn keeps fmod's argument positive, since fmod keeps the
    // sign of its first argument.
    a = std::fmod(a + 2 * M_PI, step) - step / 2;
    const double outer = 0.48, inner = 0.2;
    // Edge between an outer point (angle 0) and an inner one (angle step/2).
    const double t = std::fabs(a) / (step / 2);
    // The edge radius falls from 0.48 at t = 0 to 0.2 at t = 1; halfway it is about 0.32, a little
    // nearer the centre than a straight mix would give.
    return r < TaxiMix(outer, inner, std::pow(t, 0.8));
}

// The order card: opaque (the world drawn under it must not read through), dark blue going
// darker to the bottom right, in a red frame of one width on every side.
std::shared_ptr<ui::Image> DrawTaxiPanel(ui::Size size, double scale)
{
    const int w = screens::SizedPicturePixels(size.width, scale), h = screens::SizedPicturePixels(size.height, scale);
    // The frame is turned into pixels because the edge distance below is in pixels: 1.5 points at
    // scale 2 are 3 pixels.
    const double frame = kTaxiPanelFrame * scale;
    return DrawTaxiArt(
        w, h,
        [w, h, frame](double x, double y) -> TaxiRgba {
            const double t = 0.5 * (x + y);
            const double edge = std::min({x * w, (1 - x) * w, y * h, (1 - y) * h});
            // 1 in the frame, 0 on the card, with a one-pixel ramp between. For a 3-pixel frame,
            // centres at 0.5, 1.5 and 2.5 pixels from the side are fully red and the one at 3.5
            // has none.
            const double red = std::clamp(frame - edge + 0.5, 0.0, 1.0);
            return {TaxiMix(TaxiMix(0.09, 0.05, t), 0.89, red), TaxiMix(TaxiMix(0.10, 0.05, t), 0.19, red),
                    TaxiMix(TaxiMix(0.15, 0.07, t), 0.05, red), 1};
        },
        scale);
}

// Shapes are given in fractions of the picture, and the sizes passed to DrawTaxiArt are pixels at
// its default scale of 2. Null means the name has no drawing, which TaxiArt turns into the kit's
// missing image.
std::shared_ptr<ui::Image> DrawnTaxiArt(const std::string& name)
{
    if (name == "padView")
        return DrawTaxiPanel({120, 75}, 2.0);
    if (name == "closeDanceButton")
        return DrawTaxiArt(120, 40, [](double x, double y) -> TaxiRgba {
            return {TaxiMix(0.60, 0.89, x), TaxiMix(0.06, 0.19, x), TaxiMix(0.03, 0.05, x), 0.95 - 0.2 * y};
        });
    if (name == "danceButtonGradient")
        return DrawTaxiArt(40, 40, [](double x, double y) -> TaxiRgba {
            return {TaxiMix(1.0, 0.78, y), TaxiMix(0.39, 0.0, x), TaxiMix(0.09, 0.0, y), 1};
        });
    if (name == "gradientButton")
        return DrawTaxiArt(120, 40, [](double x, double) -> TaxiRgba {
            return {TaxiMix(0.78, 1.0, x), TaxiMix(0.0, 0.39, x), TaxiMix(0.0, 0.09, x), 1};
        });
    // Just these two names reach the shade, so the first letter is enough to tell the bright state
    // from the dimmed one.
    if (name == "selectedMoneyView" || name == "unselectedMoneyView")
        return DrawTaxiArt(40, 40, [on = name[0] == 's'](double x, double y) -> TaxiRgba {
            // A banknote with a round mark.
            const double v = on ? 1.0 : 0.45;
            const bool note = std::fabs(x - 0.5) < 0.42 && std::fabs(y - 0.5) < 0.24;
            const double dx = x - 0.5, dy = y - 0.5;
            const bool dot = dx * dx + dy * dy < 0.012;
            if (!note)
                return {0, 0, 0, 0};
            return dot ? TaxiRgba{0.1, 0.1, 0.1, v} : TaxiRgba{0.35 * v, 0.80 * v, 0.35 * v, 1};
        });
    if (name == "selectedCardView" || name == "unselectedCardView")
        return DrawTaxiArt(40, 40, [on = name[0] == 's'](double x, double y) -> TaxiRgba {
            const double v = on ? 1.0 : 0.45;
            const bool card = std::fabs(x - 0.5) < 0.42 && std::fabs(y - 0.5) < 0.28;
            if (!card)
                return {0, 0, 0, 0};
            if (y > 0.33 && y < 0.43)
                return {0.1, 0.1, 0.1, 1};
            return {0.35 * v + 0.2, 0.55 * v + 0.1, 0.95 * v, 1};
        });
    if (name == "lineBetween")
        return DrawTaxiArt(4, 40, [](double, double y) -> TaxiRgba {
            // Eight dashes down the height. At 40 pixels each period is 5 rows, 3 white and 2
            // clear.
            return std::fmod(y * 8, 1.0) < 0.6 ? TaxiRgba{1, 1, 1, 0.8} : TaxiRgba{0, 0, 0, 0};
        });
    if (name == "thunderView")
        return DrawTaxiArt(24, 36, [](double x, double y) -> TaxiRgba {
            // A zigzag bolt.
            const double centre = y < 0.55 ? TaxiMix(0.7, 0.35, y / 0.55) : TaxiMix(0.65, 0.3, (y - 0.55) / 0.45);
            // The half-width is 0.154 at mid-height and narrows to about 0.084 at both ends.
            const bool in = std::fabs(x - centre) < 0.14 * (1.1 - std::fabs(y - 0.5));
            return in ? TaxiRgba{1.0, 0.73, 0.03, 1} : TaxiRgba{0, 0, 0, 0};
        });
    if (name == "cancelSearchButton")
        return DrawTaxiArt(30, 30, [](double x, double y) -> TaxiRgba {
            // Offset in pixels, measured along a row, to the nearer of the two diagonals; the
            // cover below is full up to 1 and gone from 2.
            const double d = std::min(std::fabs(x - y), std::fabs(x + y - 1)) * 30;
            const bool inside = x > 0.15 && x < 0.85 && y > 0.15 && y < 0.85;
            return {1, 1, 1, inside ? TaxiCover(d - 1.5) : 0};
        });
    if (name == "backButton-1" || name == "nextButton")
        return DrawTaxiArt(30, 30, [back = name[0] == 'b'](double x, double y) -> TaxiRgba {
            // Mirroring x lets one chevron formula draw both arrows.
            const double u = back ? 1 - x : x;
            // A chevron pointing along u.
            const double d = std::fabs(u - 0.35 - (0.5 - std::fabs(y - 0.5)) * 0.6) * 30;
            const bool inside = std::fabs(y - 0.5) < 0.32;
            return {1, 1, 1, inside ? TaxiCover(d - 2) : 0};
        });
    if (name == "chatButton" || name == "activeChatButton")
        return DrawTaxiArt(40, 40, [on = name[0] == 'a'](double x, double y) -> TaxiRgba {
            const double dx = (x - 0.5) / 0.42, dy = (y - 0.45) / 0.32;
            const bool bubble = dx * dx + dy * dy < 1 || (x > 0.25 && x < 0.4 && y > 0.6 && y < 0.9 - (x - 0.25));
            if (!bubble)
                return {0, 0, 0, 0};
            // Within the x limits the fmod test passes in three stretches, starting at 0.3, 0.5
            // and 0.7, which makes the three dots.
            const bool dots = std::fabs(y - 0.45) < 0.05 && std::fmod(x * 5 + 0.5, 1.0) < 0.35 && x > 0.25 &&
                              x < 0.75;
            if (dots)
                return {0.1, 0.1, 0.1, 1};
            return on ? TaxiRgba{0.89, 0.19, 0.05, 1} : TaxiRgba{0.45, 0.45, 0.48, 1};
        });
    if (name == "star" || name == "starSelected")
        return DrawTaxiArt(48, 48, [on = name == "starSelected"](double x, double y) -> TaxiRgba {
            if (!TaxiInStar(x, y))
                return {0, 0, 0, 0};
            return on ? TaxiRgba{1.0, 0.73, 0.03, 1} : TaxiRgba{0.35, 0.35, 0.38, 1};
        });
    return nullptr;
}

}  // namespace

std::shared_ptr<ui::Image> TaxiArt(const std::string& name)
{
    auto image = ui::Image::named(name);
    if (!image->isMissing())
        return image;
    // Drawings are kept for the life of the program. The kit is asked before this map, so an image
    // of the app wins even over a picture drawn earlier, and names without a drawing are not
    // stored.
    static std::map<std::string, std::shared_ptr<ui::Image>> drawn;
    auto it = drawn.find(name);
    if (it != drawn.end())
        return it->second;
    auto made = DrawnTaxiArt(name);
    if (!made)
        return image;
    drawn.emplace(name, made);
    return made;
}

std::shared_ptr<ui::Image> TaxiPanelArt(ui::Size size, double scale)
{
    auto shipped = ui::Image::named("padView");
    return shipped->isMissing() ? DrawTaxiPanel(size, scale) : shipped;
}

std::shared_ptr<ui::ImageView> MakeTaxiPanelView()
{
    return ui::make<screens::SizedPictureView>(TaxiArt("padView"), TaxiPanelArt);
}
