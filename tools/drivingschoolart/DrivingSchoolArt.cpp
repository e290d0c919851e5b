// Draws the driving school's images (buttons, the result's suns, the theory questions' road
// and water signs and radial-menu buttons) with the UI kit and writes them as
// "<name>@2x.png" into the folder given, normally app/resources/images. Run after changing
// a picture; the images are committed.
//
//   driving_school_art <output folder>
//
// 1. drawing helpers  2. buttons and suns  3. signs  4. main

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

// ---- 1. drawing helpers ----

using Draw = std::function<void(Canvas&, Size)>;

struct Picture {
    std::string name;
    Size size;  // points; written at 2 pixels a point
    Draw draw;
};

class ArtView : public View {
public:
    explicit ArtView(Draw d) : draw_(std::move(d)) {}
    bool drawsContent() const override { return true; }
    void draw(Canvas& c, const Rect& r) override { draw_(c, r.size); }

private:
    Draw draw_;
};

const Color kRed = Color::rgb(226, 49, 12);
const Color kSignRed = Color::rgb(214, 30, 38);
const Color kSignBlue = Color::rgb(24, 92, 186);
const Color kSun = Color::rgb(255, 198, 52);
const Color kInk = Color::rgb(32, 32, 32);

BezierPath Line(Point a, Point b)
{
    BezierPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

BezierPath Poly(const std::vector<Point>& pts)
{
    BezierPath p;
    for (size_t i = 0; i < pts.size(); ++i)
        i ? p.lineTo(pts[i]) : p.moveTo(pts[i]);
    p.close();
    return p;
}

void Text(Canvas& c, Rect r, const std::string& text, double size, Color colour)
{
    c.drawText(AttributedString(text), Font::named("Montserrat-Bold", size), colour, r, TextAlignment::Center, 2,
               LineBreakMode::Clip, true);
}

// Text centred vertically in the box.
void Centred(Canvas& c, Rect r, const std::string& text, double size, Color colour)
{
    Text(c, {r.x(), r.midY() - size * 0.62, r.width(), size * 1.4}, text, size, colour);
}

// ---- 2. buttons and suns ----

Picture RedButton(const std::string& name, Size size, const std::string& caption)
{
    return {name, size, [caption](Canvas& c, Size s) {
                const BezierPath box = BezierPath::roundedRect({1, 1, s.width - 2, s.height - 2}, 8);
                c.fillLinearGradient(box, {0, 0}, {0, s.height}, {Color::rgb(255, 96, 52), kRed, Color::rgb(172, 0, 0)},
                                     {0, 0.5, 1});
                c.strokePath(box, Color::white(1, 0.35), 1);
                Centred(c, {0, 0, s.width, s.height}, caption, s.height * 0.32, Color::white());
            }};
}

Picture Sun(const std::string& name, bool smiling)
{
    return {name, {90, 90}, [smiling](Canvas& c, Size s) {
                const Point o{s.width / 2, s.height / 2};
                for (int i = 0; i < 12; ++i) {
                    const double a = i * M_PI / 6;
                    c.strokePath(Line({o.x + 30 * std::cos(a), o.y + 30 * std::sin(a)},
                                      {o.x + 42 * std::cos(a), o.y + 42 * std::sin(a)}),
                                 kSun, 4, LineCap::Round);
                }
                const BezierPath disc = BezierPath::ovalIn({o.x - 26, o.y - 26, 52, 52});
                c.fillRadialGradient(disc, {o.x - 8, o.y - 10}, 34, {Color::rgb(255, 226, 120), kSun}, {0, 1});
                c.fillPath(BezierPath::ovalIn({o.x - 11, o.y - 9, 6, 7}), kInk);
                c.fillPath(BezierPath::ovalIn({o.x + 5, o.y - 9, 6, 7}), kInk);
                BezierPath mouth;
                mouth.moveTo({o.x - 11, o.y + (smiling ? 6 : 13)});
                mouth.curveTo({o.x + 11, o.y + (smiling ? 6 : 13)}, {o.x - 5, o.y + (smiling ? 15 : 5)},
                              {o.x + 5, o.y + (smiling ? 15 : 5)});
                c.strokePath(mouth, kInk, 2.5, LineCap::Round);
            }};
}

Picture Close()
{
    return {"closecloseButton", {30, 30}, [](Canvas& c, Size s) {
                c.fillPath(BezierPath::ovalIn({1, 1, s.width - 2, s.height - 2}), Color::white(1, 0.12));
                c.strokePath(Line({10, 10}, {20, 20}), Color::white(), 2.2, LineCap::Round);
                c.strokePath(Line({20, 10}, {10, 20}), Color::white(), 2.2, LineCap::Round);
            }};
}

// A radial-menu button: a dark disc with a caption.
Picture MenuButton(const std::string& name, const std::string& caption)
{
    return {name, {120, 120}, [caption](Canvas& c, Size s) {
                const BezierPath disc = BezierPath::ovalIn({6, 6, s.width - 12, s.height - 12});
                c.fillRadialGradient(disc, {s.width * 0.4, s.height * 0.35}, s.width * 0.7,
                                     {Color::rgb(70, 74, 96), Color::rgb(30, 32, 44)}, {0, 1});
                c.strokePath(disc, kRed, 3);
                Centred(c, {10, 0, s.width - 20, s.height}, caption, 18, Color::white());
            }};
}

// ---- 3. signs ----

enum class Shape { Ring, Disc, Square, Diamond, Octagon, Triangle };

Picture Sign(const std::string& name, Shape shape, Color field, Color edge, const std::string& glyph, Color ink,
             bool slash = false)
{
    return {name, {120, 120}, [=](Canvas& c, Size s) {
                const Rect r{8, 8, s.width - 16, s.height - 16};
                const Point o{r.midX(), r.midY()};
                const double h = r.width() / 2;
                BezierPath outer, inner;
                switch (shape) {
                case Shape::Ring:
                case Shape::Disc:
                    outer = BezierPath::ovalIn(r);
                    inner = BezierPath::ovalIn({r.x() + 11, r.y() + 11, r.width() - 22, r.height() - 22});
                    break;
                case Shape::Square:
                    outer = BezierPath::roundedRect(r, 10);
                    inner = BezierPath::roundedRect({r.x() + 6, r.y() + 6, r.width() - 12, r.height() - 12}, 6);
                    break;
                case Shape::Diamond:
                    outer = Poly({{o.x, r.y()}, {r.maxX(), o.y}, {o.x, r.maxY()}, {r.x(), o.y}});
                    inner = Poly({{o.x, r.y() + 16}, {r.maxX() - 16, o.y}, {o.x, r.maxY() - 16}, {r.x() + 16, o.y}});
                    break;
                case Shape::Octagon: {
                    std::vector<Point> a, b;
                    for (int i = 0; i < 8; ++i) {
                        const double t = M_PI / 8 + i * M_PI / 4;
                        a.push_back({o.x + h * std::cos(t), o.y + h * std::sin(t)});
                        b.push_back({o.x + (h - 5) * std::cos(t), o.y + (h - 5) * std::sin(t)});
                    }
                    outer = Poly(a);
                    inner = Poly(b);
                    break;
                }
                case Shape::Triangle:
                    outer = Poly({{r.x(), r.maxY() - 6}, {o.x, r.y() + 2}, {r.maxX(), r.maxY() - 6}});
                    inner = Poly({{r.x() + 14, r.maxY() - 13}, {o.x, r.y() + 22}, {r.maxX() - 14, r.maxY() - 13}});
                    break;
                }
                c.fillPath(outer, edge);
                c.fillPath(inner, field);
                if (slash)
                    c.strokePath(Line({r.x() + 22, r.maxY() - 22}, {r.maxX() - 22, r.y() + 22}), kSignRed, 9);
                if (!glyph.empty())
                    Centred(c, {r.x() + 14, r.y() + 4, r.width() - 28, r.height() - 8}, glyph,
                            glyph.size() > 8 ? 15 : glyph.size() > 3 ? 22 : 30, ink);
            }};
}

void Signs(std::vector<Picture>& p)
{
    const Color white = Color::white();
    p.push_back(Sign("driving_school_icon_sign_main_road_res", Shape::Diamond, Color::rgb(255, 204, 0), white, "", kInk));
    p.push_back(Sign("driving_school_icon_sign_stop_res", Shape::Octagon, kSignRed, white, "STOP", white));
    p.push_back(Sign("driving_school_icon_sign_no_entry_res", Shape::Disc, kSignRed, kSignRed, "▬", white));
    p.push_back(Sign("driving_school_icon_sign_no_drive_res", Shape::Ring, white, kSignRed, "", kInk));
    p.push_back(Sign("constrHeighAS", Shape::Ring, white, kSignRed, "3.5 м", kInk));
    p.push_back(Sign("control", Shape::Ring, white, kSignRed, "КОНТРОЛЬ", kInk));
    p.push_back(Sign("7AS", Shape::Ring, white, kSignRed, "40", kInk));
    p.push_back(Sign("50AS", Shape::Ring, white, kSignRed, "50", kInk));
    p.push_back(Sign("9AS", Shape::Disc, white, Color::rgb(90, 90, 90), "", kInk, false));
    p.push_back(Sign("10AS", Shape::Disc, kSignBlue, kSignBlue, "↻", white));
    p.push_back(Sign("11AS", Shape::Square, Color::rgb(0, 128, 80), white, "A", white));
    p.push_back(Sign("12AS", Shape::Square, kSignBlue, white, "BUS", white));
    p.push_back(Sign("13AS", Shape::Square, white, kSignRed, "ЗОНА 40", kInk));
    p.push_back(Sign("14AS", Shape::Square, kSignBlue, white, "P", white));
    p.push_back(Sign("15AS", Shape::Triangle, white, kSignRed, "", kInk));
    p.push_back(Sign("16AS", Shape::Square, white, kInk, "ГОРОД", kInk));
    p.push_back(Sign("17AS", Shape::Square, white, kInk, "ГОРОД", kInk, true));
    p.push_back(Sign("18AS", Shape::Triangle, white, kSignRed, "", kInk));
    p.push_back(Sign("19AS", Shape::Disc, kSignBlue, kSignRed, "", white, true));
    p.push_back(Sign("20AS", Shape::Disc, kSignBlue, kSignRed, "", white, true));
    p.push_back(Sign("21AS", Shape::Disc, kSignBlue, kSignBlue, "↑", white));
    p.push_back(Sign("22AS", Shape::Ring, white, kSignRed, "↱", kInk, true));
    p.push_back(Sign("Group", Shape::Square, kSignBlue, white, "ФОТО", white));
    p.push_back(Sign("24AS", Shape::Square, kSignBlue, white, "↰ ↑", white));
    p.push_back(Sign("25AS", Shape::Ring, white, kSignRed, "ГРУЗ", kInk));
    p.push_back(Sign("26AS", Shape::Square, kSignBlue, white, "ГРУЗ ↑", white));
    p.push_back(Sign("27AS", Shape::Square, kSignBlue, white, "BUS", white));
    p.push_back(Sign("no-anchor 1znak1", Shape::Square, white, kSignRed, "ЯКОРЬ", kInk, true));
    p.push_back(Sign("no-anchor 1znak2", Shape::Square, white, kSignRed, "ВОЛНА", kInk, true));
    p.push_back(Sign("no-anchor 1znak3", Shape::Square, white, kSignRed, "ЛОДКА", kInk, true));
    p.push_back(Sign("no-anchor 1znak4", Shape::Square, white, kSignRed, "P", kInk, true));
    p.push_back(Sign("ds_02_questions_symbol", Shape::Disc, Color::rgb(48, 49, 64), kRed, "?", white));
    p.push_back(MenuButton("lightAS", "СВЕТ"));
    p.push_back(MenuButton("parkingAS", "P"));
    p.push_back(MenuButton("doorAS", "ДВЕРИ"));
    p.push_back(MenuButton("engeniAS", "ДВИГ."));
    p.push_back(MenuButton("keyAS", "КЛЮЧ"));
    p.push_back(MenuButton("suspensionAS", "ПОДВ."));
}

}  // namespace

// ---- 4. main ----

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    RegisterDefaultFonts();
    std::vector<Picture> pictures{Close(), RedButton("continueAS", {220, 48}, "ПРОДОЛЖИТЬ"),
                                  RedButton("startAs", {220, 44}, "НАЧАТЬ ЭКЗАМЕН"),
                                  RedButton("startAS", {220, 44}, "НАЧАТЬ ЭКЗАМЕН"),
                                  RedButton("startAs 1", {220, 44}, "НАЧАТЬ ЭКЗАМЕН"), Sun("funnySun", true),
                                  Sun("sadSun", false)};
    Signs(pictures);
    int failed = 0;
    for (const Picture& p : pictures) {
        Window window(static_cast<int>(p.size.width * 2), static_cast<int>(p.size.height * 2), 2.0);
        auto art = make<ArtView>(p.draw);
        art->setFrame({0, 0, p.size.width, p.size.height});
        art->setBackgroundColor(Color::clear());
        window.setBackgroundColor(Color::clear());
        window.addSubview(art);
        window.setNeedsFullRedraw();
        window.render();
        const std::string path = std::string(argv[1]) + "/" + p.name + "@2x.png";
        if (!window.writePNG(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    std::printf("%zu pictures written\n", pictures.size() - static_cast<size_t>(failed));
    return failed ? 1 : 0;
}
