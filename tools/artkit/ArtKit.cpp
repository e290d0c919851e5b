/*
 * Turns a list of named drawings into PNG files. Run lets the caller fill the list, then gives
 * each entry a window of its own, with an ArtView inside that passes the canvas on to the entry's
 * draw function. A picture that cannot be written is reported and counted, and the loop goes on to
 * the next. Line, Star and Stroke keep no state, so a drawing can call them in any order.
 */
#include "tools/artkit/ArtKit.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

namespace artkit {

namespace {

class ArtView : public ui::View {
public:
    explicit ArtView(Draw d) : draw_(std::move(d)) {}
    bool drawsContent() const override { return true; }
    // Only the size is passed on, so a drawing works from (0, 0); Run sets the frame at that
    // origin.
    void draw(ui::Canvas& c, const ui::Rect& r) override { draw_(c, r.size); }

private:
    Draw draw_;
};

}  // namespace

ui::BezierPath Line(ui::Point a, ui::Point b)
{
    ui::BezierPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

void Stroke(ui::Canvas& c, const ui::BezierPath& p, ui::Color colour, double width)
{
    c.strokePath(p, colour, width, ui::LineCap::Round, ui::LineJoin::Round);
}

ui::BezierPath Star(ui::Point centre, double outer, double inner)
{
    ui::BezierPath p;
    // Ten corners 36 degrees apart, even ones at the outer radius and odd ones at the inner. y
    // grows downwards, so the start angle of -90 degrees points up.
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        const ui::Point q{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
        if (i == 0)
            p.moveTo(q);
        else
            p.lineTo(q);
    }
    p.close();
    return p;
}

int Run(int argc, char** argv, const std::function<void(std::vector<Picture>&)>& collect)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    ui::RegisterDefaultFonts();
    std::vector<Picture> pictures;
    collect(pictures);
    int failed = 0;
    for (const Picture& p : pictures) {
        // The window is sized in pixels, the frame below in points: 90 points give 180 pixels.
        ui::Window window(static_cast<int>(p.size.width * 2), static_cast<int>(p.size.height * 2), 2.0);
        auto art = ui::make<ArtView>(p.draw);
        art->setFrame({0, 0, p.size.width, p.size.height});
        art->setBackgroundColor(ui::Color::clear());
        window.setBackgroundColor(ui::Color::clear());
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

}  // namespace artkit

// Fontconfig keeps its font caches for the life of the process; the leak checker of a
// sanitized build would report them and fail the tool.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
