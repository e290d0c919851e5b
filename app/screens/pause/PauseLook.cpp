#include "app/screens/pause/PauseLook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

#include "app/screens/shared/SizedPictureView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace {

const ui::Color kPauseAccent = ui::Color::rgb(226, 49, 12);

// Channels run from 0 to 1, and the colour is not multiplied by the alpha.
struct PauseRgba {
    double r, g, b, a;
};

// One stand-in bitmap of w x h points (scale 2 unless given): a shader called per pixel
// centre in points.
std::shared_ptr<ui::Image> DrawPauseArt(double w, double h, const std::function<PauseRgba(double x, double y)>& shade,
                                        double scale = 2.0)
{
    const int pw = screens::SizedPicturePixels(w, scale), ph = screens::SizedPicturePixels(h, scale);
    std::vector<uint8_t> px(static_cast<size_t>(pw) * ph * 4);
    for (int j = 0; j < ph; ++j)
        for (int i = 0; i < pw; ++i) {
            // The half moves the sample to the pixel's centre: at scale 2, pixel 0 is sampled at
            // 0.25 points and pixel 1 at 0.75.
            PauseRgba c = shade((i + 0.5) / scale, (j + 0.5) / scale);
            uint8_t* p = &px[(static_cast<size_t>(j) * pw + i) * 4];
            // Clamping comes first because a shader may leave 0 to 1, and a double outside the
            // byte's range has no defined conversion. Adding 0.5 rounds to nearest: 0.5 gives
            // 127.5 + 0.5 = 128.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
            p[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0, 1.0) * 255 + 0.5);
        }
    return ui::Image::fromRGBA(pw, ph, px.data(), px.size(), scale);
}

// Coverage from a signed distance in points (negative inside), half a pixel soft.
double PauseCover(double d) { return std::clamp(0.5 - d * 2, 0.0, 1.0); }

// Signed distance in points to a w x h box at the origin with corner radius r. For 34 x 26 with r
// 2, the centre (17, 13) has qx -15 and qy -11, so the result is -11 - 2 = -13, the distance to
// the nearest edge. The corner point (0, 0) gives about 2.83 - 2 = 0.83, just outside the
// rounding.
double RoundedBoxDistance(double x, double y, double w, double h, double r)
{
    double qx = std::fabs(x - w / 2) - (w / 2 - r), qy = std::fabs(y - h / 2) - (h / 2 - r);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// A service button: a rounded plate in the service's colour with a white round mark.
std::shared_ptr<ui::Image> ServicePlate(int w, int h, PauseRgba plate, bool telegram)
{
    return DrawPauseArt(w, h, [=](double x, double y) -> PauseRgba {
        double box = PauseCover(RoundedBoxDistance(x, y, w, h, h * 0.2));
        // Everything is measured from the height, so the mark stays at the left of a wide plate:
        // 200 x 50 puts a radius of 14 at (30, 25).
        double cx = h * 0.6, cy = h / 2, r = h * 0.28;
        double mark = PauseCover(std::hypot(x - cx, y - cy) - r);
        // Telegram: a paper plane cut out of the mark; VK: a bar.
        double cut = 0;
        // The Telegram cut is a band rising to the right, ended at 0.6 of the radius either side
        // of the centre; the other is a level bar 14 points wide on a 50-point plate.
        if (telegram)
            cut = PauseCover(std::fabs((y - cy) + 0.5 * (x - cx)) - r * 0.18) * (std::fabs(x - cx) < r * 0.6 ? 1 : 0);
        else
            cut = PauseCover(std::max(std::fabs(x - cx) - r * 0.5, std::fabs(y - cy) - r * 0.14));
        // White is what remains of the mark after the cut, and it blends the plate's colour
        // towards 1, so the cut shows the plate rather than a hole.
        double white = mark * (1 - cut);
        return {plate.r + (1 - plate.r) * white, plate.g + (1 - plate.g) * white, plate.b + (1 - plate.b) * white,
                box};
    });
}

// The social offer's title bar: the accent fading out to the right on a rounded plate.
std::shared_ptr<ui::Image> DrawTitleBar(ui::Size size, double scale)
{
    const double w = size.width, h = size.height;
    return DrawPauseArt(
        w, h,
        [w, h](double x, double y) -> PauseRgba {
            // Alpha falls from full at the left to 0.3 of the cover at the right edge, while red
            // drops from 0.89 to 0.59.
            double bar = PauseCover(RoundedBoxDistance(x, y, w, h, 3));
            return {0.89 - x / w * 0.3, 0.19, 0.05, bar * (1 - x / w * 0.7)};
        },
        scale);
}

// Matches exact asset names and draws anew on each call; keeping the result is left to PauseArt.
// Null means there is no drawing for that name.
std::shared_ptr<ui::Image> DrawnPauseArt(const std::string& name)
{
    if (name == "pauseMapIcon")
        return DrawPauseArt(34, 34, [](double x, double y) -> PauseRgba {
            // A folded map: three panels, the middle one darker.
            double d = RoundedBoxDistance(x, y, 34, 26, 2);
            double inside = PauseCover(std::fabs(d + 0.0) - 1.2) + (d < 0 && x > 11 && x < 23 ? 0.35 : 0);
            // The folds stand at the thirds of the 34-point width, about 11.3 and 22.7.
            double fold = (std::fabs(x - 11.3) < 0.8 || std::fabs(x - 22.7) < 0.8) && y < 26 ? 1 : 0;
            // An outline crossed by a fold adds up to more than 1, hence the cap. The box is only
            // 26 points high, so the rows below it stay clear.
            return {1, 1, 1, std::min(1.0, y < 26 ? inside + fold : 0)};
        });
    if (name == "pauseSettingsIcon")
        return DrawPauseArt(34, 34, [](double x, double y) -> PauseRgba {
            double dx = x - 17, dy = y - 17, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
            // The cosine of eight times the angle peaks eight times a turn, giving eight teeth
            // that reach 15 points, with gaps at 12.5.
            double teeth = 12.5 + 2.5 * (std::cos(a * 8) > 0.3 ? 1 : 0);
            double gear = PauseCover(r - teeth) * (1 - PauseCover(r - 5));
            return {1, 1, 1, gear};
        });
    if (name == "mes_icon")
        return DrawPauseArt(90, 110, [](double x, double y) -> PauseRgba {
            double head = PauseCover(std::hypot(x - 45, y - 32) - 20);
            // Dividing x by 1.3 widens the circle into an ellipse; its centre is on the bottom
            // edge, so only the shoulders show.
            double body = PauseCover(std::hypot((x - 45) / 1.3, y - 110) - 40);
            double a = std::max(head, body);
            return {0.93, 0.55, 0.35, a};
        });
    if (name == "socialIntergationBackgroundView" || name == "socialIntergationBackgroundViewBig")
        return DrawPauseArt(422, 195, [](double x, double y) -> PauseRgba {
            double glow = std::exp(-(std::pow((x - 330) / 120, 2) + std::pow((y - 110) / 90, 2)));
            return {0.07 + 0.5 * glow, 0.08 + 0.06 * glow, 0.12 + 0.02 * glow, 1};
        });
    if (name == "titleViewConnectSoical")
        return DrawTitleBar({200, 20}, 2.0);
    if (name == "vipImageViewConnect")
        return DrawPauseArt(100, 100, [](double x, double y) -> PauseRgba {
            double d = std::hypot(x - 50, y - 50);
            double ring = PauseCover(d - 44), inner = PauseCover(d - 34);
            return {1.0, 0.78 - 0.2 * inner, 0.2, std::max(ring * 0.9, inner)};
        });
    if (name == "plusImageViewConnect")
        return DrawPauseArt(20, 20, [](double x, double y) -> PauseRgba {
            // Each max is one bar, 18 by 4 points, and the min joins the two into a plus.
            double bar = std::min(std::max(std::fabs(x - 10) - 9, std::fabs(y - 10) - 2),
                                  std::max(std::fabs(x - 10) - 2, std::fabs(y - 10) - 9));
            return {1, 1, 1, PauseCover(bar)};
        });
    if (name == "moneyImageViewConnect")
        return DrawPauseArt(100, 100, [](double x, double y) -> PauseRgba {
            // Three stacked notes.
            double a = 0;
            for (int k = 0; k < 3; ++k)
                a = std::max(a, PauseCover(RoundedBoxDistance(x - 10, y - 24 - k * 14, 80, 34, 4)));
            return {0.25, 0.72, 0.38, a};
        });
    if (name == "vkButtonViewConnect")
        return ServicePlate(200, 50, {0.27, 0.47, 0.78, 1}, false);
    if (name == "tgButtonViewConnect")
        return ServicePlate(200, 50, {0.16, 0.63, 0.87, 1}, true);
    if (name == "vkBigButtonViewConnect")
        return ServicePlate(400, 100, {0.27, 0.47, 0.78, 1}, false);
    if (name == "tgBigButtonViewConnect")
        return ServicePlate(400, 100, {0.16, 0.63, 0.87, 1}, true);
    // The two names differ in their first letter, which is enough to choose the mark.
    if (name == "vkButtonViewConnectDisabled" || name == "tgButtonViewConnectDisabled")
        return ServicePlate(200, 50, {0.32, 0.33, 0.38, 1}, name[0] == 't');
    if (name == "vkBigButtonViewConnectDisabled" || name == "tgBigButtonViewConnectDisabled")
        return ServicePlate(400, 100, {0.32, 0.33, 0.38, 1}, name[0] == 't');
    if (name == "dontShowMoreButtonUnselected" || name == "dontShowMoreButtonSelected") {
        bool selected = name == "dontShowMoreButtonSelected";
        return DrawPauseArt(18, 18, [selected](double x, double y) -> PauseRgba {
            double d = RoundedBoxDistance(x, y, 18, 18, 3);
            // The frame's line is centred 1 point inside the edge, so its 1.6-point width is not
            // cut off by the picture's border.
            double frame = PauseCover(std::fabs(d + 1) - 0.8);
            double fill = selected ? PauseCover(RoundedBoxDistance(x - 4, y - 4, 10, 10, 2)) : 0;
            return {1, 1, 1, std::max(frame, fill)};
        });
    }
    if (name == "closeButtonView")
        return DrawPauseArt(15, 15, [](double x, double y) -> PauseRgba {
            double u = x - 7.5, v = y - 7.5;
            // Dividing by the root of 2 turns the coordinate difference into the true distance
            // from a diagonal; the nearer diagonal counts, and 0.9 is half the stroke. The next
            // line ends the strokes 7 points from the centre.
            double cross = std::min(std::fabs(u - v), std::fabs(u + v)) / std::sqrt(2.0) - 0.9;
            return {1, 1, 1, PauseCover(std::max(cross, std::max(std::fabs(u), std::fabs(v)) - 7))};
        });
    return nullptr;
}

// Keyed by address, so an image entered here must never be freed: both caches below hold theirs
// for the life of the program.
std::map<const ui::Image*, std::string>& drawnNames()
{
    static std::map<const ui::Image*, std::string> names;
    return names;
}

}  // namespace

// The frame is copied from the bounds at the moment of the call, so call this once the view has
// its size. Every call adds another layer.
std::shared_ptr<ui::GradientLayer> AddPauseGradient(ui::View& view, std::vector<ui::Color> colours, ui::Point start,
                                                    ui::Point end, bool radial)
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setColors(std::move(colours));
    g->setStartPoint(start);
    g->setEndPoint(end);
    g->setType(radial ? ui::GradientType::Radial : ui::GradientType::Axial);
    g->setFrame(view.bounds());
    g->setZPosition(-1);
    view.layer().addSublayer(g);
    return g;
}

void AddPauseButtonLook(ui::View& button)
{
    // The outer stops are the accent at zero alpha, not a clear colour, so the hue stays the same
    // through the fade.
    AddPauseGradient(button, {kPauseAccent.withAlpha(0), kPauseAccent, kPauseAccent.withAlpha(0)}, {0, 0.5},
                     {1, 0.5});
    button.layer().setBorderWidth(1);
    button.layer().setBorderColor(ui::Color::rgb(255, 222, 216));
}

// An unknown name gives back the missing image that the kit returned, and nothing is cached for
// it.
std::shared_ptr<ui::Image> PauseArt(const std::string& name)
{
    auto image = ui::Image::named(name);
    if (!image->isMissing())
        return image;
    static std::map<std::string, std::shared_ptr<ui::Image>> drawn;
    auto it = drawn.find(name);
    if (it != drawn.end())
        return it->second;
    auto made = DrawnPauseArt(name);
    if (!made)
        return image;
    drawn.emplace(name, made);
    drawnNames()[made.get()] = name;
    return made;
}

std::shared_ptr<ui::Image> PauseTitleBarArt(ui::Size size, double scale)
{
    const std::string name = "titleViewConnectSoical";
    auto shipped = ui::Image::named(name);
    if (!shipped->isMissing())
        return shipped;
    // Kept alive: a stand-in is told by its address, which a freed image could hand on.
    static std::map<std::tuple<double, double, double>, std::shared_ptr<ui::Image>> drawn;
    // Sizes and scales are matched exactly, so 200 x 20 at scale 2 and at scale 3 are two
    // pictures. A new key starts as a null pointer, which the check below fills.
    auto& made = drawn[{size.width, size.height, scale}];
    if (!made) {
        made = DrawTitleBar(size, scale);
        // Every size is recorded under the one asset name, so PauseArtName answers the same for
        // all of them.
        drawnNames()[made.get()] = name;
    }
    return made;
}

bool PauseArtIsStandIn(const ui::Image* image) { return image && drawnNames().count(image) > 0; }

std::string PauseArtName(const ui::Image* image)
{
    if (!image)
        return "";
    // Drawn pictures are looked up first because they are built from raw pixels, without being
    // given their asset name.
    auto it = drawnNames().find(image);
    return it != drawnNames().end() ? it->second : image->name();
}
