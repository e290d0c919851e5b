// 1. the random source  2. the result  3. the drawn pictures  4. registration
#include "app/screens/minigames/MiniGameKit.h"

#include <cmath>
#include <map>
#include <random>

#include "app/screens/minigames/DanceViewController.h"
#include "app/screens/minigames/HaxViewController.h"
#include "app/screens/minigames/PipesViewController.h"
#include "app/screens/minigames/ViewControllerForSawmill.h"
#include "app/screens/minigames/WiresViewController.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace minigames {

// ---- 1. the random source ----

namespace {
// Built on the first draw and seeded from the system once. SeedRandom and RandomBelow both go
// through this one object, so seeding restarts the sequence for every game that draws from it.
std::mt19937_64& engine()
{
    static std::mt19937_64 e{std::random_device{}()};
    return e;
}
}  // namespace

void SeedRandom(uint64_t seed) { engine().seed(seed); }

// The distribution maps engine output evenly onto the range, without the bias a plain remainder
// would give. How many engine values it consumes is up to the standard library, so the same seed
// can give other numbers on another library.
uint32_t RandomBelow(uint32_t bound)
{
    // Without this exit, bound - 1 would wrap to 4294967295 and a request for nothing would draw
    // from the full 32-bit range.
    if (bound == 0)
        return 0;
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(engine());
}

// ---- 2. the result ----

void SendResultAndClose(GUIManager::GUIID id, const std::string& json)
{
    // No flag here stops a second post. Callers keep the once-only rule themselves, as
    // PipesViewController::send does with sent_.
    PostJsonToGame(id, json);
    GUIManager::shared().closeInterface(id);
}

// ---- 3. the drawn pictures ----

namespace {

using ui::Color;
using ui::Point;
using ui::Rect;

// ArtView::draw uses the keys both to recognise a wire name and to pick its colour. It searches
// with find, so an unknown name adds no entry.
const std::map<std::string, Color>& wireColours()
{
    static const std::map<std::string, Color> m = {
        {"redWire", Color::rgb(255, 31, 31)},   {"yellowWire", Color::rgb(255, 220, 74)},
        {"greenWire", Color::rgb(60, 188, 101)}, {"blueWire", Color::rgb(63, 91, 188)},
        {"pinkWire", Color::rgb(202, 64, 255)},
    };
    return m;
}

// Scales the three colour parts and leaves alpha alone, so a factor of 0.8 keeps 80% of the
// brightness and the same opacity.
Color darker(Color c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// In a 100 x 100 box the tooth tips lie 42 from the middle, the notches 35.28, the inner disc has
// radius 26.04 and the hole 6.72. The pieces are painted from large to small because each covers
// the middle of the one before.
void drawSaw(ui::Canvas& c, Rect b, bool active)
{
    Point mid{b.midX(), b.midY()};
    double r = std::min(b.width(), b.height()) * 0.42;
    ui::BezierPath teeth;
    const int n = 16;
    // Two points per tooth make 32 points, 11.25 degrees apart: even ones sit on the tip radius,
    // odd ones on the notch radius.
    for (int i = 0; i < n * 2; ++i) {
        double a = M_PI * i / n;
        double rr = i % 2 ? r * 0.84 : r;
        Point p{mid.x + rr * std::cos(a), mid.y + rr * std::sin(a)};
        // The first point has to start the path; the others extend it.
        i ? teeth.lineTo(p) : teeth.moveTo(p);
    }
    teeth.close();
    Color metal = active ? Color::rgb(255, 150, 60) : Color::rgb(200, 204, 210);
    c.fillPath(teeth, metal);
    c.fillPath(ui::BezierPath::ovalIn({mid.x - r * 0.62, mid.y - r * 0.62, r * 1.24, r * 1.24}), darker(metal, 0.8));
    c.fillPath(ui::BezierPath::ovalIn({mid.x - r * 0.16, mid.y - r * 0.16, r * 0.32, r * 0.32}), Color::rgb(40, 40, 44));
}

// Widths are fractions of the box: the coloured sheath fills 0 to 0.72, the dark collar 0.72 to
// 0.78 and the bare copper 0.78 to 0.92. The last 0.08 stays empty.
void drawWire(ui::Canvas& c, Rect b, Color colour)
{
    double h = b.height() * 0.22;
    double y = b.midY() - h / 2;
    c.fillPath(ui::BezierPath::roundedRect({b.x(), y, b.width() * 0.72, h}, h / 2), colour);
    c.fillRect({b.x(), y + h * 0.15, b.width() * 0.72, h * 0.2}, Color::white(1, 0.35));
    c.fillRect({b.x() + b.width() * 0.72, y + h * 0.1, b.width() * 0.06, h * 0.8}, Color::rgb(60, 60, 64));
    c.fillRect({b.x() + b.width() * 0.78, b.midY() - h * 0.18, b.width() * 0.14, h * 0.36}, Color::rgb(216, 140, 60));
}

// One centre line is stroked two or three times, each time narrower, so the wider stroke shows as
// a rim. For a side of 100 the widths are 42 for the edge, 38 for the metal and 21 for the water.
// The unturned shapes must agree with Pipe::updateSides at counter 0: a horizontal line, and a
// corner open to the left and top.
void drawPipe(ui::Canvas& c, Rect b, bool corner, bool water)
{
    double w = std::min(b.width(), b.height());
    double thick = w * 0.42;
    Color metal = Color::rgb(150, 156, 166), edge = Color::rgb(70, 74, 82), blue = Color::rgb(40, 130, 235);
    ui::BezierPath centre;
    if (corner) {
        // Opens onto the left and the top edge: an arc about the top-left corner.
        centre.addArc({b.x(), b.y()}, w / 2, M_PI / 2, 0, false);
    } else {
        // The line ends at the middle of the left and right edges. In a square box the corner's
        // arc, with its radius of half a side, also meets the edges at their middles, so
        // neighbouring pipes join up.
        centre.moveTo({b.x(), b.midY()});
        centre.lineTo({b.maxX(), b.midY()});
    }
    c.strokePath(centre, edge, thick);
    c.strokePath(centre, metal, thick - 4);
    if (water)
        c.strokePath(centre, blue, thick * 0.5);
}

void drawBackdrop(ui::Canvas& c, Rect b)
{
    c.fillLinearGradient(ui::BezierPath::rect(b), {b.x(), b.y()}, {b.x(), b.maxY()},
                         {Color::rgb(34, 38, 48), Color::rgb(14, 15, 20)}, {0, 1});
    // Grid lines start one step in and stop before the far edge, so none is drawn on the border
    // itself.
    for (double x = b.x() + 40; x < b.maxX(); x += 40)
        c.fillRect({x, b.y(), 1, b.height()}, Color::white(1, 0.04));
    for (double y = b.y() + 40; y < b.maxY(); y += 40)
        c.fillRect({b.x(), y, b.width(), 1}, Color::white(1, 0.04));
}

// A log lying across: bark, then the cut face with its rings at the right end.
void drawLog(ui::Canvas& c, Rect b)
{
    // The height sets the size of the cut face, a circle of that diameter at the right end. The
    // bark stops at the circle's centre, and the face is painted later so that it hides the bark's
    // end.
    double h = b.height();
    c.fillPath(ui::BezierPath::roundedRect({b.x(), b.y(), b.width() - h / 2, h}, h * 0.3), Color::rgb(120, 72, 36));
    for (double x = b.x() + 14; x < b.maxX() - h; x += 26)
        c.fillRect({x, b.y() + h * 0.2, 10, 2}, Color::rgb(84, 48, 22));
    Rect face{b.maxX() - h, b.y(), h, h};
    c.fillPath(ui::BezierPath::ovalIn(face), Color::rgb(222, 180, 120));
    for (double f : {0.7, 0.45, 0.2})
        c.strokePath(ui::BezierPath::ovalIn({face.midX() - h * f / 2, face.midY() - h * f / 2, h * f, h * f}),
                     Color::rgb(170, 120, 70), 1.5);
}

void drawAlert(ui::Canvas& c, Rect b)
{
    // A square on the shorter side, centred in the box, keeps the disc round in a view of any
    // shape. The mark is a bar from 0.2 to 0.58 of the height and a dot from 0.66 to 0.8.
    double w = std::min(b.width(), b.height());
    Rect disc{b.midX() - w / 2, b.midY() - w / 2, w, w};
    c.fillPath(ui::BezierPath::ovalIn(disc), Color::rgb(226, 49, 21));
    c.fillRect({disc.midX() - w * 0.07, disc.y() + w * 0.2, w * 0.14, w * 0.38}, Color::white());
    c.fillRect({disc.midX() - w * 0.07, disc.y() + w * 0.66, w * 0.14, w * 0.14}, Color::white());
}

// The dance moves: an open hand, or a leg with its shoe; a left one is the right one mirrored.
void drawMove(ui::Canvas& c, Rect b, bool leg, bool left)
{
    double w = std::min(b.width(), b.height());
    Rect u{b.midX() - w / 2, b.midY() - w / 2, w, w};
    // Takes positions and sizes as fractions of the square. Mirroring also subtracts the width,
    // because x names the left edge: the thumb at 0.12 with width 0.22 moves to 1 - 0.12 - 0.22 =
    // 0.66.
    auto at = [&](double x, double y, double rw, double rh) {
        double fx = left ? 1 - x - rw : x;
        return Rect{u.x() + fx * w, u.y() + y * w, rw * w, rh * w};
    };
    const Color skin = Color::white();
    if (!leg) {
        c.fillPath(ui::BezierPath::roundedRect(at(0.28, 0.42, 0.42, 0.42), w * 0.1), skin);
        // Finger tops differ, but each finger is 0.4 long, so even the shortest reach, 0.1 + 0.4 =
        // 0.5, ends inside the palm that begins at 0.42. A step of 0.105 with a width of 0.085
        // leaves a narrow gap between fingers.
        const double tops[4] = {0.16, 0.1, 0.12, 0.2};
        for (int k = 0; k < 4; ++k)
            c.fillPath(ui::BezierPath::roundedRect(at(0.29 + k * 0.105, tops[k], 0.085, 0.4), w * 0.04), skin);
        c.fillPath(ui::BezierPath::roundedRect(at(0.12, 0.44, 0.22, 0.09), w * 0.04), skin);
        return;
    }
    c.fillPath(ui::BezierPath::roundedRect(at(0.4, 0.08, 0.18, 0.6), w * 0.06), skin);
    c.fillPath(ui::BezierPath::roundedRect(at(0.4, 0.62, 0.42, 0.2), w * 0.09), Color::rgb(255, 99, 24));
}

}  // namespace

// The app's image is looked up again on each call and wins over a drawn one. The name test comes
// before the cache, so the cache can hold no more than the two gradient names.
std::shared_ptr<ui::Image> GameImage(const std::string& name)
{
    auto image = ui::Image::named(name);
    if (!image->isMissing() || (name != "danceButtonGradient" && name != "danceLineGradient"))
        return image;
    static std::map<std::string, std::shared_ptr<ui::Image>> drawn;
    // A reference into the map: filling it below stores the picture for later calls.
    auto& made = drawn[name];
    if (!made) {
        // Orange on the left to red on the right, a little darker at the bottom.
        const int w = 64, h = 16;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // Sampling at pixel centres keeps x strictly between 0 and 1. The top-left pixel
                // comes out as 253, 98, 23 and the bottom-right one as 193, 42, 10, so the casts
                // to a byte stay in range.
                const double x = (i + 0.5) / w, shade = 1 - 0.15 * (j + 0.5) / h;
                uint8_t* p = &px[(static_cast<size_t>(j) * w + i) * 4];
                p[0] = static_cast<uint8_t>((255 - 29 * x) * shade);
                p[1] = static_cast<uint8_t>((99 - 50 * x) * shade);
                p[2] = static_cast<uint8_t>((24 - 12 * x) * shade);
                p[3] = 255;
            }
        made = ui::Image::fromRGBA(w, h, px.data(), px.size(), 1.0);
    }
    return made;
}

ArtView::ArtView(std::string art) : art_(std::move(art)) {}

// An empty name is a valid way to clear the view: drawsContent turns false and draw returns at
// once. PipesViewController::removePipe relies on this.
void ArtView::setArt(std::string art)
{
    art_ = std::move(art);
    setNeedsDisplay();
}

void ArtView::setMirrored(bool m)
{
    mirrored_ = m;
    setNeedsDisplay();
}

// The app's own image is tried first, then the drawn shapes by name; a name that matches none
// leaves the view blank. The early return comes before the save, so save and restore stay paired.
void ArtView::draw(ui::Canvas& c, const ui::Rect&)
{
    Rect b = bounds();
    if (art_.empty() || b.width() <= 0 || b.height() <= 0)
        return;
    c.save();
    if (mirrored_) {
        // Together with the scale this maps x to 2 * b.x() + width - x, which flips the picture
        // within its own box. With a box from 0 to 100, a point at 10 lands at 90. The scale alone
        // would throw the picture out to the left of the box.
        c.translate(b.x() + b.width() + b.x(), 0);
        c.scale(-1, 1);
    }
    auto image = ui::Image::named(art_);
    auto wire = wireColours().find(art_);
    if (!image->isMissing())
        c.drawImage(*image, b);
    else if (art_ == "saw" || art_ == "sawActive")
        drawSaw(c, b, art_ == "sawActive");
    else if (wire != wireColours().end())
        drawWire(c, b, wire->second);
    else if (art_.rfind("pipe", 0) == 0)
        drawPipe(c, b, art_.find("Corner") != std::string::npos, art_.find("Water") != std::string::npos);
    else if (art_ == "mainImage")
        drawBackdrop(c, b);
    else if (art_ == "log")
        drawLog(c, b);
    else if (art_ == "alert" || art_ == "alertDance")
        drawAlert(c, b);
    else if (art_ == "handLeft" || art_ == "handRight" || art_ == "legLeft" || art_ == "legRight")
        drawMove(c, b, art_.rfind("leg", 0) == 0, art_.find("Left") != std::string::npos);
    // Undoes the mirroring, so it does not carry over to whatever is drawn next on this canvas.
    c.restore();
}

}  // namespace minigames

// ---- 4. registration ----

void RegisterMiniGameScreens()
{
    using Choice = GUIManager::ScreenChoice;
    // The string is the name a screen is asked for by, so it has to stay as it is even if the
    // class is renamed. Each call of the function makes a new controller.
    GUIManager::registerScreen("ViewControllerForSawmill", [](const std::string& json, const Choice&) {
        return std::make_shared<ViewControllerForSawmill>(json);
    });
    GUIManager::registerScreen("HaxViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<HaxViewController>(json);
    });
    GUIManager::registerScreen("WireViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<WireViewController>(json);
    });
    GUIManager::registerScreen("DanceViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<DanceViewController>(json);
    });
    // The JSON is dropped because the pipes field and its solution are fixed in code.
    GUIManager::registerScreen("PipesViewController", [](const std::string&, const Choice&) {
        return std::make_shared<PipesViewController>();
    });
}
