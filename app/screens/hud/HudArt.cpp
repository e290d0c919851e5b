/*
 * Returns a picture for a name: the app's own image when there is one, otherwise a bitmap computed
 * here pixel by pixel. A lambda receives each pixel centre in unit coordinates and returns a
 * colour. Most shapes are signed distances in pixels, negative inside, which HudCover turns into
 * soft edged coverage and HudOver layers from back to front. HudArt keeps what it draws in a map
 * by name, so each of those pictures is computed once. HudSelectedCardArt takes a size and scale
 * and keeps nothing.
 */
#include "app/screens/hud/HudArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/screens/shared/SizedPictureView.h"
#include "platform/ui/Image.h"

namespace {

// Channels run from 0 to 1, but shaders may overshoot: DrawHudArt clamps them when it writes the
// bytes.
struct HudRgba {
    double r, g, b, a;
};

// One stand-in bitmap: a shader called per pixel centre in unit coordinates.
std::shared_ptr<ui::Image> DrawHudArt(int w, int h, const std::function<HudRgba(double x, double y)>& shade,
                                      double scale = 2.0)
{
    // Four bytes per pixel, row by row from the top. The cast comes first so that the product is
    // worked out in size_t and not in int.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Sampling at centres keeps x and y strictly between 0 and 1: with w = 200 they run
            // from 0.0025 to 0.9975. HudPlacePicture relies on this, as x * 9 then never reaches a
            // tenth block.
            HudRgba c = shade((i + 0.5) / w, (j + 0.5) / h);
            uint8_t* p = &px[(static_cast<size_t>(j) * w + i) * 4];
            // Adding 0.5 before the cast rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5,
            // cut to 255. The clamp keeps the cast within a byte.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
            p[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0, 1.0) * 255 + 0.5);
        }
    return ui::Image::fromRGBA(w, h, px.data(), px.size(), scale);
}

double HudMix(double a, double b, double t) { return a + (b - a) * t; }
// Coverage of a shape from its signed distance in pixels (negative inside).
double HudCover(double distancePx) { return std::clamp(0.5 - distancePx, 0.0, 1.0); }

// Sky, a far skyline and a street: each place in its own hue.
std::shared_ptr<ui::Image> HudPlacePicture(int id)
{
    static const HudRgba hues[8] = {{0.25, 0.35, 0.75, 1}, {0.85, 0.55, 0.30, 1}, {0.35, 0.65, 0.55, 1},
                                 {0.55, 0.45, 0.70, 1}, {0.80, 0.40, 0.45, 1}, {0.30, 0.55, 0.80, 1},
                                 {0.70, 0.60, 0.35, 1}, {0.40, 0.70, 0.85, 1}};
    // The mask keeps the index within the eight hues for any id.
    const HudRgba sky = hues[id & 7];
    return DrawHudArt(300, 400, [sky, id](double x, double y) -> HudRgba {
        double t = y;
        HudRgba c{HudMix(sky.r, 0.10, t), HudMix(sky.g, 0.10, t), HudMix(sky.b, 0.14, t), 1};
        // Blocks of a skyline, their heights from the place id.
        int block = static_cast<int>(x * 9);
        // Roof lines fall between 0.58 and 0.74 of the height, so every block stands above the
        // street at 0.86. The + 1 and + 2 keep the sine's argument from being zero for block 0 or
        // id 0, which would flatten roofs. Block 0 of id 0 gives |sin(3.4)| = 0.256 and a top of
        // about 0.62.
        double top = 0.58 + 0.16 * std::fabs(std::sin((block + 1) * (id + 2) * 1.7));
        if (y > top && y < 0.86) {
            c = {0.08, 0.09, 0.13, 1};
            // wx repeats four times across a block and wy sixty times over the picture's height,
            // counted from the roof. The modulo 3 test lights only some windows and shifts the
            // pattern from block to block.
            double wx = std::fmod(x * 9 * 4, 1.0), wy = std::fmod((y - top) * 60, 1.0);
            if (wx > 0.35 && wx < 0.65 && wy > 0.3 && wy < 0.7 && ((block + static_cast<int>(y * 60)) % 3) == 0)
                c = {0.95, 0.80, 0.45, 1};
        }
        if (y >= 0.86)
            c = {0.16, 0.17, 0.22, 1};
        return c;
    });
}

// Signed distance in pixels to a rounded box centred at (cx, cy) with half sizes hx, hy.
double HudBox(double px, double py, double cx, double cy, double hx, double hy, double r)
{
    // qx and qy measure how far the point lies beyond the box shrunk by r; taking r off at the end
    // rounds the corners. With centre 50, 58, half sizes 42, 16 and r 16, the point (100, 58)
    // gives 24 - 16 = 8, just its distance past the right edge at 92. Keep r no larger than either
    // half size.
    const double qx = std::fabs(px - cx) - (hx - r), qy = std::fabs(py - cy) - (hy - r);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// The colour moves towards the top layer by its alpha times the coverage, while alpha keeps the
// larger value. An opaque layer therefore stays opaque under a translucent one such as the steam.
HudRgba HudOver(HudRgba under, HudRgba top, double cover)
{
    const double a = top.a * cover;
    return {HudMix(under.r, top.r, a), HudMix(under.g, top.g, a), HudMix(under.b, top.b, a),
            std::max(under.a, a)};
}

const HudRgba kCrust{0.86, 0.60, 0.28, 1};
const HudRgba kCrustDark{0.66, 0.40, 0.16, 1};
const HudRgba kSausage{0.72, 0.26, 0.18, 1};

// The diner's meals and drinks on a 100 x 100 grid, each its own simple shape.
std::shared_ptr<ui::Image> HudMealPicture(const std::string& name)
{
    return DrawHudArt(100, 100, [name](double x, double y) -> HudRgba {
        // The grid matches the bitmap, so one unit is one pixel and HudCover's edge is one pixel
        // wide.
        const double px = x * 100, py = y * 100;
        HudRgba c{0, 0, 0, 0};
        if (name == "hotdog") {
            c = HudOver(c, kCrust, HudCover(HudBox(px, py, 50, 58, 42, 16, 16)));
            c = HudOver(c, kSausage, HudCover(HudBox(px, py, 50, 48, 46, 8, 8)));
            const double zig = 48 + 3 * std::sin(px * 0.6);
            if (px > 14 && px < 86)
                c = HudOver(c, {0.98, 0.82, 0.15, 1}, HudCover(std::fabs(py - zig) - 1.2));
        } else if (name == "cheburek") {
            // The larger of two distances is the overlap of two shapes: here a disc of radius 40
            // and everything above py = 64, which leaves a half disc with its flat side down.
            const double d = std::max(std::hypot(px - 50, py - 64) - 40, py - 64);
            c = HudOver(c, kCrust, HudCover(d));
            // Eight dots, from 0.3 to 2.75 radians, on an arc of radius 34. The sine is subtracted
            // because y grows downwards.
            for (double a = 0.3; a < 3.0; a += 0.35)
                c = HudOver(c, kCrustDark, HudCover(std::hypot(px - 50 - 34 * std::cos(a), py - 64 + 34 * std::sin(a)) - 2));
        } else if (name == "pie") {
            // Dividing by 1.6 stretches the circle into an ellipse 35.2 wide by 22 high from its
            // centre. The lighter one is smaller and sits 4 higher, so the dark rim shows mainly
            // below.
            c = HudOver(c, kCrustDark, HudCover(std::hypot((px - 50) / 1.6, py - 58) - 22));
            c = HudOver(c, kCrust, HudCover(std::hypot((px - 50) / 1.6, py - 54) - 19));
        } else if (name == "sausage") {
            c = HudOver(c, kSausage, HudCover(HudBox(px, py, 50, 52, 46, 9, 9)));
            // Drawn over the longer box, which spans 4 to 96, this one spans 16 to 84 and leaves
            // 12 units showing at each end.
            c = HudOver(c, kCrust, HudCover(HudBox(px, py, 50, 52, 34, 16, 12)));
            for (double k : {-18.0, 0.0, 18.0})
                c = HudOver(c, kCrustDark, HudCover(std::fabs(px - 50 - k + (py - 52) * 0.4) - 1.5) *
                                               (std::fabs(py - 52) < 12 ? 1 : 0));
        } else {
            // A cup: coffee dark, tea amber, a handle on the right and a wisp of steam.
            const HudRgba drink = name == "coffee" ? HudRgba{0.36, 0.20, 0.10, 1} : HudRgba{0.85, 0.52, 0.12, 1};
            // The handle is a full ring; the cup's body, drawn next, hides the part left of 70.
            c = HudOver(c, {1, 1, 1, 1}, HudCover(std::fabs(std::hypot(px - 72, py - 58) - 9) - 3));
            c = HudOver(c, {1, 1, 1, 1}, HudCover(HudBox(px, py, 46, 60, 24, 22, 8)));
            c = HudOver(c, drink, HudCover(HudBox(px, py, 46, 44, 20, 4, 3)));
            if (py < 34 && py > 8)
                c = HudOver(c, {1, 1, 1, 0.6}, HudCover(std::fabs(px - 46 - 4 * std::sin(py * 0.35)) - 1.5));
        }
        return c;
    });
}

// The chosen spawn card's highlight: red rising from the bottom, in a red frame of one
// width on every side.
std::shared_ptr<ui::Image> DrawSelectedCard(ui::Size size, double scale)
{
    const int w = screens::SizedPicturePixels(size.width, scale), h = screens::SizedPicturePixels(size.height, scale);
    const double frame = 1.5 * scale;
    return DrawHudArt(
        w, h,
        [w, h, frame](double x, double y) -> HudRgba {
            // Measured in pixels, not unit coordinates: on a card that isn't square, unit
            // distances would give side and top borders of different widths.
            const double edge = std::min({x * w, (1 - x) * w, y * h, (1 - y) * h});
            // At scale 2 the frame is 3 pixels: a centre 2.5 from the edge gives 1, and one 3.5
            // away gives 0.
            const double border = std::clamp(frame - edge + 0.5, 0.0, 1.0);
            return {0.886, 0.192, 0.047, HudMix(0.55 * y * y, 1, border)};
        },
        scale);
}

// Matches exact names and returns null for the rest, which HudArt turns into the kit's missing
// image.
std::shared_ptr<ui::Image> DrawnHudArt(const std::string& name)
{
    if (name == "hotdog" || name == "cheburek" || name == "pie" || name == "sausage" || name == "coffee" ||
        name == "tea")
        return HudMealPicture(name);
    if (name == "menuTitle")
        return DrawHudArt(200, 20, [](double x, double) -> HudRgba {
            return {HudMix(0.886, 0.10, x), HudMix(0.192, 0.10, x), HudMix(0.047, 0.12, x), 0.95};
        });
    if (name == "toBuy")
        return DrawHudArt(40, 40, [](double x, double y) -> HudRgba {
            const double px = x * 40, py = y * 40;
            // A basket: a tapered body, a handle arch and two wheels.
            const double body = HudBox(px, py, 21, 20, 13 - (py - 13) * 0.2, 7, 2);
            // The larger distance intersects a vertical and a horizontal band, giving a bar from
            // 4.5 to 7.5 across and 5 to 15 down. The wheels below use the smaller distance, which
            // joins two discs.
            const double handle = std::max(std::fabs(px - 6) - 1.5, std::fabs(py - 10) - 5);
            const double wheels = std::min(std::hypot(px - 14, py - 32) - 3, std::hypot(px - 28, py - 32) - 3);
            return {1, 1, 1, std::max({HudCover(body), HudCover(handle), HudCover(wheels)})};
        });
    if (name == "closeDinner")
        return DrawnHudArt("close");
    const std::string place = "spawn_location_res_";
    // Just one digit from 0 to 7 may follow the prefix, so "spawn_location_res_12" is not matched.
    if (name.rfind(place, 0) == 0 && name.size() == place.size() + 1 && name.back() >= '0' && name.back() <= '7')
        return HudPlacePicture(name.back() - '0');
    if (name == "gradientForSelectedView")
        return DrawSelectedCard({75, 100}, 2.0);
    if (name == "lockImageViewForSpawn")
        return DrawHudArt(42, 52, [](double x, double y) -> HudRgba {
            const double px = x * 42, py = y * 52;
            // The body: a rounded box in the lower half.
            const double bx = std::fabs(px - 21) - 14, by = std::fabs(py - 37) - 10;
            const double body = std::hypot(std::max(bx, 0.0), std::max(by, 0.0)) + std::min(std::max(bx, by), 0.0) - 3;
            // The shackle: an arch over the body, its legs going down into it.
            const double arch = py < 18 ? std::fabs(std::hypot(px - 21, py - 18) - 10) - 2.5
                                        : std::fabs(std::fabs(px - 21) - 10) - 2.5;
            // The legs end at 26, two pixels below the body's top at 24, so no gap shows. The huge
            // distance gives zero coverage.
            const double shackle = py < 26 ? arch : 1e9;
            const double keyhole = std::hypot(px - 21, py - 36) - 3;
            double a = std::max(HudCover(body), HudCover(shackle));
            // Thins the alpha to 20 % at the keyhole's centre; 0.5 is the distance at which
            // HudCover reaches zero.
            if (keyhole < 0.5)
                a *= 1 - 0.8 * HudCover(keyhole);
            return {1, 1, 1, a};
        });
    if (name == "redCircleView")
        return DrawHudArt(200, 200, [](double x, double y) -> HudRgba {
            const double d = std::hypot(x, y);  // centred on the top left corner
            return {0.886, 0.192, 0.047, std::clamp(0.75 * (1 - d), 0.0, 0.75)};
        });
    if (name == "littleRedButtonBackground")
        return DrawHudArt(144, 45, [](double x, double y) -> HudRgba {
            const double px = x * 144, py = y * 45, r = 10;
            const double qx = std::fabs(px - 72) - (72 - r), qy = std::fabs(py - 22.5) - (22.5 - r);
            const double d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
            return {HudMix(198, 255, x) / 255, HudMix(0, 99, x) / 255, HudMix(0, 24, x) / 255, HudCover(d)};
        });
    if (name == "BG")
        return DrawHudArt(160, 90, [](double x, double y) -> HudRgba {
            const double t = std::clamp(0.6 * y + 0.4 * x, 0.0, 1.0);
            return {HudMix(37, 14, t) / 255, HudMix(39, 15, t) / 255, HudMix(54, 22, t) / 255, 0.96};
        });
    if (name == "close")
        return DrawHudArt(50, 50, [](double x, double y) -> HudRgba {
            const double px = x * 50 - 25, py = y * 50 - 25;
            const double along = std::max(std::fabs(px), std::fabs(py));
            // Distances to the two diagonals: the smaller one joins both strokes, and the limit on
            // along cuts their ends at 20 pixels from the centre.
            const double d1 = std::fabs(px - py) / std::sqrt(2.0), d2 = std::fabs(px + py) / std::sqrt(2.0);
            const double d = std::max(std::min(d1, d2) - 3, along - 20);
            return {1, 1, 1, HudCover(d)};
        });
    if (name == "searchButton")
        return DrawHudArt(30, 30, [](double x, double y) -> HudRgba {
            const double px = x * 30, py = y * 30;
            const double ring = std::fabs(std::hypot(px - 12.5, py - 12.5) - 8) - 1.6;
            const double hx = px - 22, hy = py - 22;
            const double along = (hx + hy) / std::sqrt(2.0), across = std::fabs(hx - hy) / std::sqrt(2.0);
            // The bar runs from -6 to 3 along the diagonal through (22, 22). Its start lies about
            // 7.4 from the lens centre, within the ring's band of 6.4 to 9.6, so the two join.
            const double handle = std::max(across - 1.8, std::fabs(along + 1.5) - 4.5);
            return {1, 1, 1, std::max(HudCover(ring), HudCover(handle))};
        });
    return nullptr;
}

}  // namespace

std::shared_ptr<ui::Image> HudArt(const std::string& name)
{
    auto image = ui::Image::named(name);
    if (!image->isMissing())
        return image;
    // There is no lock on this map, so calls must stay on one thread. Entries are never dropped.
    static std::map<std::string, std::shared_ptr<ui::Image>> drawn;
    auto it = drawn.find(name);
    if (it != drawn.end())
        return it->second;
    auto made = DrawnHudArt(name);
    // Hands back the missing image rather than null, and stores nothing, so an unknown name is
    // looked up again on each call.
    if (!made)
        return image;
    drawn.emplace(name, made);
    return made;
}

std::shared_ptr<ui::Image> HudSelectedCardArt(ui::Size size, double scale)
{
    auto shipped = ui::Image::named("gradientForSelectedView");
    // An image shipped with the app is returned as it is, whatever size and scale were asked for.
    return shipped->isMissing() ? DrawSelectedCard(size, scale) : shipped;
}
