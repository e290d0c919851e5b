/*
 * Drives a UI window in memory for tests: the constructors set up the surroundings, the input
 * methods send it touches and text, and snapshots compare its pixels with PNG goldens. Points are
 * multiplied by the window's scale on the way in, and time moves only through advance, which
 * settle and the gestures share. A snapshot compares the picture first, then lays the screen out
 * at other window sizes and adds the fit issues to the same result. The clock, main queue and
 * defaults path are set process-wide and reset by the destructor, so harnesses must not overlap in
 * time.
 */
#include "tools/uiharness/UiHarness.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"

namespace uiharness {

namespace {
std::string sourceDir()
{
#ifdef GAME_SOURCE_DIR
    return GAME_SOURCE_DIR;
#else
    return ".";
#endif
}
}  // namespace

std::string UiHarness::failureDirectory()
{
    // On Linux /proc/self/exe links to the running program; if the link cannot be read, the
    // working directory takes the place of its folder.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::current_path() : program.parent_path()) / "snapshot-failures").string();
}

// Points become whole pixels here: 844 x 390 at scale 1.5 gives 1266 x 585. The trailing 0 picks
// the private constructor; without that extra parameter, a test passing two ints and a double
// would match the private one instead of this.
UiHarness::UiHarness(double w, double h, double scale)
    : UiHarness((int)std::lround(w * scale), (int)std::lround(h * scale), scale, 0)
{
}

UiHarness::UiHarness(WindowPixels pixels)
    : UiHarness(pixels.width, pixels.height, ui::Window::screenScaleForPixels(pixels.width, pixels.height), 0)
{
}

UiHarness::UiHarness(int pixelWidth, int pixelHeight, double scale, int) : goldenDir_(sourceDir() + "/tests/ui/golden")
{
    // The manual clock goes in before the queue, the window and the controller, so nothing created
    // below starts on another clock.
    ui::SetClock(&clock_);
    ui::MainQueue::reset();
    // mkdtemp fills in the X's in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/uiharness-XXXXXX";
    if (char* d = mkdtemp(tmpl))
        dataDir_ = d;
    ui::UserDefaults::standard().setStorePath(dataDir_ + "/UserDefaults.json");
    ui::Image::addSearchPath(sourceDir() + "/app/resources/images");
    ui::Image::addSearchPath(sourceDir() + "/tests/ui/assets");
    ui::InterfaceFile::addSearchPath(sourceDir() + "/app/resources/interface");
    window_ = std::make_shared<ui::Window>(pixelWidth, pixelHeight, scale);
    window_->makeKeyAndVisible();
    root_ = std::make_shared<ui::ViewController>();
    window_->setRootViewController(root_);
    root_->notifyAppearance(true, false);
    settle();
}

UiHarness::~UiHarness()
{
    // Teardown order matters: the controller leaves the window before both are released, and the
    // queue is emptied before the clock goes. clock_ is a member and dies after this body, so the
    // global pointer to it must be cleared here.
    window_->setRootViewController(nullptr);
    root_.reset();
    window_.reset();
    ui::MainQueue::reset();
    ui::UserDefaults::standard().setStorePath("");
    ui::SetClock(nullptr);
    // With an error code, a folder that cannot be removed does not throw a filesystem error out of
    // the destructor.
    std::error_code ec;
    if (!dataDir_.empty())
        std::filesystem::remove_all(dataDir_, ec);
}

void UiHarness::show(std::shared_ptr<ui::ViewController> vc)
{
    root_->addChild(vc);
    auto v = vc->viewRef();
    root_->view().addSubview(v);
    // The four anchors below are meant to decide the frame alone, so the view also follows the
    // root through later window resizes.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::View& r = root_->view();
    ui::LayoutConstraint::activate({v->topAnchor().equalTo(r.topAnchor()), v->bottomAnchor().equalTo(r.bottomAnchor()),
                                    v->leftAnchor().equalTo(r.leftAnchor()), v->rightAnchor().equalTo(r.rightAnchor())});
    vc->didMoveToParent(root_.get());
    settle();
}

void UiHarness::showView(std::shared_ptr<ui::View> view)
{
    // No constraints are added, unlike in show: the view's own frame or constraints place it.
    root_->view().addSubview(std::move(view));
    settle();
}

void UiHarness::settle()
{
    // Tasks run before the layout, so what they change is laid out in the same call.
    ui::MainQueue::runDue();
    window_->update();
}

void UiHarness::advance(double seconds)
{
    // Time jumps from one due time to the next. With tasks due 0.1 and 0.25 s from now,
    // advance(0.3) stops at both and ends at 0.3; a task queued by the first for 0.1 s later runs
    // at 0.2, within the same call.
    double target = clock_.now() + seconds;
    // The bound ends the loop even when a task keeps queuing itself again without time moving on.
    for (int guard = 0; guard < 1000000; ++guard) {
        double next = ui::MainQueue::nextDueTime();
        if (next < 0 || next > target)
            break;
        // An overdue task runs at the present time; the clock is not set back to when it was due.
        if (next > clock_.now())
            clock_.set(next);
        ui::MainQueue::runDue();
        window_->update();
    }
    clock_.set(target);
    settle();
}

void UiHarness::collect(ui::View* v, const std::function<void(ui::View*)>& fn)
{
    // The view comes before its subviews, and their list is copied only after the callback. The
    // copy holds shared pointers, so a callback may add or remove views without breaking the loop.
    fn(v);
    for (auto& s : std::vector<std::shared_ptr<ui::View>>(v->subviews()))
        collect(s.get(), fn);
}

ui::View* UiHarness::find(const std::string& name) { return window_->viewWithName(name); }
ui::View* UiHarness::findTag(int tag) { return window_->viewWithTag(tag); }

ui::View* UiHarness::findText(const std::string& text)
{
    ui::View* found = nullptr;
    collect(window_.get(), [&](ui::View* v) {
        // The walk cannot stop early, so this test is what keeps the first match; later views are
        // passed over. Null comes back when nothing matches.
        if (found || !isVisible(v))
            return;
        if (auto* l = dynamic_cast<ui::Label*>(v); l && l->text() == text) {
            // A button's title label stands for its button.
            found = dynamic_cast<ui::Button*>(l->superview()) ? l->superview() : l;
        }
    });
    return found;
}

// The null target asks for window coordinates, the space in which tapAt and drag take their
// points.
ui::Rect UiHarness::frameInWindow(const ui::View* v) const { return v->convertRectTo(v->bounds(), nullptr); }

bool UiHarness::isVisible(const ui::View* v) const
{
    // One hidden or nearly transparent ancestor is enough to hide the view. Alphas are tested one
    // by one, not multiplied, so 0.1 inside 0.1 still counts as visible.
    for (const ui::View* x = v; x; x = x->superview())
        if (x->isHidden() || x->alpha() <= 0.01)
            return false;
    // A view taken out of the hierarchy, or sitting in another window, is not visible. Being
    // clipped or covered is not looked at.
    return v->window() == window_.get();
}

bool UiHarness::tapAt(ui::Point p)
{
    settle();
    // Each gesture takes a new touch id, which its began, moved and ended calls share.
    int id = nextTouch_++;
    double s = window_->scale();
    bool taken = window_->touchBegan(id, p.x * s, p.y * s);
    // The press lasts 0.05 s of clock time, so work due in that time runs while the finger is
    // still down.
    advance(0.05);
    window_->touchEnded(id, p.x * s, p.y * s);
    settle();
    return taken;
}

bool UiHarness::tap(const ui::View* v)
{
    if (!v)
        return false;
    // Queued work may still move the view, so it is run before the frame is read. The result tells
    // whether the window took the touch at that point, not that this very view did.
    settle();
    ui::Rect f = frameInWindow(v);
    return tapAt({f.midX(), f.midY()});
}

bool UiHarness::tapWithinFrame(const ui::View* v)
{
    if (!v)
        return false;
    // Read without settling, this is the frame from the last layout; pending changes are not in
    // it.
    const ui::Rect f = frameInWindow(v);
    const int id = nextTouch_++;
    const double s = window_->scale();
    const bool taken = window_->touchBegan(id, f.midX() * s, f.midY() * s);
    window_->touchEnded(id, f.midX() * s, f.midY() * s);
    return taken;
}

bool UiHarness::longPress(const ui::View* v, double seconds)
{
    if (!v)
        return false;
    settle();
    ui::Rect f = frameInWindow(v);
    int id = nextTouch_++;
    double s = window_->scale();
    bool taken = window_->touchBegan(id, f.midX() * s, f.midY() * s);
    // Timers due during the hold fire here, before the finger lifts.
    advance(seconds);
    window_->touchEnded(id, f.midX() * s, f.midY() * s);
    settle();
    return taken;
}

void UiHarness::drag(ui::Point from, ui::Point to, double seconds, int steps)
{
    settle();
    int id = nextTouch_++;
    double s = window_->scale();
    window_->touchBegan(id, from.x * s, from.y * s);
    // At least one step keeps the divisions below from dividing by zero.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Time passes before each move. From x 0 to 100 in 0.3 s and 10 steps, the touch moves 10
        // points every 0.03 s. The last step has t = 1, so it lands on the end point, and the
        // release follows at the same clock time.
        advance(seconds / steps);
        double t = (double)i / steps;
        window_->touchMoved(id, (from.x + (to.x - from.x) * t) * s, (from.y + (to.y - from.y) * t) * s);
    }
    window_->touchEnded(id, to.x * s, to.y * s);
    settle();
}

void UiHarness::typeText(const std::string& utf8)
{
    // The text goes to the window, not to a view named here, so the field has to be ready for
    // input beforehand.
    window_->insertText(utf8);
    settle();
}

void UiHarness::deleteBackward(int times)
{
    // The deletions run in a row with one settle at the end; a count of zero or less only settles.
    for (int i = 0; i < times; ++i)
        window_->deleteBackward();
    settle();
}

void UiHarness::pressReturn()
{
    window_->pressReturn();
    settle();
}

bool UiHarness::writePNG(const std::string& path)
{
    settle();
    window_->render();
    return window_->writePNG(path);
}

namespace {

std::array<uint8_t, 4> PixelOf(const uint8_t* pixels, int width, int height, double scale, double x, double y)
{
    // Coordinates are cut down, not rounded, and clamped: at scale 1.5, x = 10.5 gives 15.75 and
    // so pixel 15, while a point outside the window reads the nearest edge pixel.
    int px = std::clamp((int)(x * scale), 0, width - 1);
    int py = std::clamp((int)(y * scale), 0, height - 1);
    // Rows are packed with no padding, four bytes a pixel. The size_t cast comes first so the
    // product is not computed in int.
    const uint8_t* p = pixels + ((size_t)py * width + px) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

Picture::Picture(const uint8_t* pixels, int pixelWidth, int pixelHeight, double scale)
    : pixels_(pixels, pixels + (size_t)pixelWidth * pixelHeight * 4), width_(pixelWidth), height_(pixelHeight),
      scale_(scale)
{
}

std::array<uint8_t, 4> Picture::at(double x, double y) const
{
    return PixelOf(pixels_.data(), width_, height_, scale_, x, y);
}

std::array<uint8_t, 4> UiHarness::pixelAt(double x, double y)
{
    settle();
    window_->render();
    return PixelOf(window_->pixels(), window_->pixelWidth(), window_->pixelHeight(), window_->scale(), x, y);
}

Picture UiHarness::picture()
{
    settle();
    window_->render();
    // Picture copies the bytes, so it stays valid after the window is drawn again or resized.
    return Picture(window_->pixels(), window_->pixelWidth(), window_->pixelHeight(), window_->scale());
}

std::vector<WindowPixels> UiHarness::fitWindows()
{
    return {{640, 360}, {800, 600}, {700, 620}, {1280, 720}, {1920, 1080}, {2520, 1080}};
}

void UiHarness::resizeWindow(WindowPixels pixels)
{
    resizeWindow(pixels.width, pixels.height, ui::Window::screenScaleForPixels(pixels.width, pixels.height));
}

void UiHarness::resizeWindow(int pixelWidth, int pixelHeight, double scale)
{
    window_->resize(pixelWidth, pixelHeight, scale);
    // The hook runs before settle, so what a subclass changes for the new size is part of the same
    // layout.
    windowDidResize();
    settle();
}

std::string UiHarness::fitIssuesHere(const std::string& where)
{
    std::string out;
    // The known faults' list is matched against this whole line, window prefix included, so a
    // change of wording here makes its entries stop matching.
    for (const ui::FitIssue& i : ui::CheckFit(*window_, fitRules_))
        out += where + ": " + i.describe() + "\n";
    return out;
}

namespace {

// The lines of the known faults' list (goldens' folder) that name the snapshot, without
// the name: "<snapshot> | <issue line>".
std::vector<std::string> KnownMisfits(const std::string& goldenDir, const std::string& name)
{
    std::vector<std::string> out;
    std::ifstream in(goldenDir + "/fit-known-faults.txt");
    // The separator belongs to the prefix, so the name "menu" does not pick up lines of "menu2". A
    // file that cannot be opened gives an empty list.
    const std::string prefix = name + " | ";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

// The report without the lines listed as known.
std::string WithoutKnown(const std::string& report, const std::vector<std::string>& known)
{
    std::string out;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (std::find(known.begin(), known.end(), line) == known.end())
            out += line + "\n";
    return out;
}

}  // namespace

std::string UiHarness::fitReport(const std::string& knownAs)
{
    return WithoutKnown(fitReportAll(), knownAs.empty() ? std::vector<std::string>{} : KnownMisfits(goldenDir_, knownAs));
}

std::string UiHarness::fitReportAll()
{
    settle();
    auto sizeText = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    const int w = window_->pixelWidth(), h = window_->pixelHeight();
    const double scale = window_->scale();
    std::string out = fitIssuesHere(sizeText(w, h) + (scale != 1 ? " pixels" : " points"));
    auto classes = [this] {
        const ui::TraitCollection t = window_->windowTraits();
        return std::pair{t.horizontal, t.vertical};
    };
    // Taken at the window's own size, before any resize, as the measure for the loop below.
    const auto ownClasses = classes();
    for (const WindowPixels& other : fitWindows()) {
        // The window's own size is skipped only when its scale agrees too; the same pixels at
        // another scale make a different layout and are checked.
        if (other.width == w && other.height == h && scale == ui::Window::screenScaleForPixels(w, h))
            continue;
        resizeWindow(other);
        // A screen picks its layout by the size classes: one laid out for other classes is
        // held to the fit rules at its own size only.
        if (classes() != ownClasses)
            continue;
        out += fitIssuesHere(sizeText(other.width, other.height) + " pixels");
        // Optional pictures of each size checked. Their names start with currentShot_, which
        // snapshot sets before it asks for the report.
        if (const char* shots = std::getenv("UI_FIT_SHOTS")) {
            window_->setNeedsFullRedraw();
            window_->render();
            window_->writePNG(std::string(shots) + "/" + currentShot_ + "_" + sizeText(other.width, other.height) + ".png");
        }
    }
    // The loop leaves the last size behind, so the starting one is put back with its own scale,
    // which may differ from the screen scale for those pixels.
    if (window_->pixelWidth() != w || window_->pixelHeight() != h || window_->scale() != scale)
        resizeWindow(w, h, scale);
    return out;
}

SnapshotResult UiHarness::snapshot(const std::string& name, int tolerance, double maxBadShare)
{
    // The picture is compared before the fit report, which resizes the window and lays it out
    // again.
    SnapshotResult r = comparePicture(name, tolerance, maxBadShare);
    currentShot_ = name;
    const std::string misfits = fitReport(name);
    // In survey mode the misfits are appended to the named file, and the result rests on the
    // picture alone.
    if (const char* survey = std::getenv("UI_FIT_SURVEY")) {
        if (FILE* f = std::fopen(survey, "a")) {
            std::fprintf(f, "== %s\n%s", name.c_str(), misfits.c_str());
            std::fclose(f);
        }
        return r;
    }
    // This also applies to a golden just written: created stays true while ok turns false.
    if (!misfits.empty()) {
        r.ok = false;
        r.message += (r.message.empty() ? "" : "\n") + std::string("the screen does not fit:\n") + misfits;
    }
    return r;
}

std::string UiHarness::writeFailurePicture(const std::string& name)
{
    const std::filesystem::path folder = failureDirectory();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = (folder / ("snapshot-" + name + ".png")).string();
    // Writes the pixels as last drawn, without settling or rendering, so the file shows the very
    // picture that was compared.
    window_->writePNG(path);
    return path;
}

SnapshotResult UiHarness::comparePicture(const std::string& name, int tolerance, double maxBadShare)
{
    SnapshotResult r;
    settle();
    window_->setNeedsFullRedraw();
    window_->render();
    std::string golden = goldenDir_ + "/" + name + ".png";
    const char* env = std::getenv("UI_UPDATE_GOLDEN");
    // Values other than "1" and "missing" act like an unset variable: a plain comparison.
    const std::string record = env ? env : "";
    std::error_code ec;
    const bool exists = std::filesystem::exists(golden, ec);
    if (record == "1" || (record == "missing" && !exists)) {
        std::filesystem::create_directories(goldenDir_, ec);
        r.ok = window_->writePNG(golden);
        r.created = r.ok;
        r.message = r.ok ? "golden written: " + golden : "cannot write golden " + golden;
        return r;
    }
    if (!exists) {
        // Never written by a plain run: a check that records its own answer cannot fail.
        const std::string actual = writeFailurePicture(name);
        r.message = "no golden " + golden + " (actual written to " + actual +
                    "; look at it, then record it with UI_UPDATE_GOLDEN=missing)";
        return r;
    }
    cairo_surface_t* g = cairo_image_surface_create_from_png(golden.c_str());
    // Cairo reports a failed load through the status of the surface it returns, not with a null
    // pointer, and that surface is still released.
    if (cairo_surface_status(g) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(g);
        r.message = "cannot read golden " + golden;
        return r;
    }
    int w = window_->pixelWidth(), h = window_->pixelHeight();
    if (cairo_image_surface_get_width(g) != w || cairo_image_surface_get_height(g) != h) {
        cairo_surface_destroy(g);
        r.message = "golden size differs";
        return r;
    }
    // Cairo asks for a flush before a surface's memory is read directly.
    cairo_surface_flush(g);
    const uint8_t* gd = cairo_image_surface_get_data(g);
    int stride = cairo_image_surface_get_stride(g);
    const uint8_t* px = window_->pixels();
    double sum = 0;
    long bad = 0;
    for (int y = 0; y < h; ++y) {
        // The stride is in bytes and may include padding, so the row is found from the byte
        // pointer before the cast to 32-bit pixels.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(gd + y * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            // Cairo packs a pixel into one 32-bit number with alpha on top, while the window keeps
            // bytes in RGBA order. 0xFF102030 becomes 16, 32, 48, 255.
            int ga[4] = {(int)((p >> 16) & 255), (int)((p >> 8) & 255), (int)(p & 255), (int)(p >> 24)};
            const uint8_t* q = px + ((size_t)y * w + x) * 4;
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                int d = std::abs(ga[c] - q[c]);
                sum += d;
                worst = std::max(worst, d);
            }
            // The worst channel decides. With tolerance 24, differences of 30, 0, 0, 0 make one
            // bad pixel, while 20 in all four make none; both still add to the mean.
            if (worst > tolerance)
                ++bad;
        }
    }
    cairo_surface_destroy(g);
    r.meanDifference = sum / ((double)w * h * 4);
    r.badPixelShare = (double)bad / ((double)w * h);
    // Only the share of bad pixels decides; the mean is just reported. At 844 x 390 there are
    // 329160 pixels, so a limit of 0.00002 lets 6 bad ones pass and fails on 7.
    r.ok = r.badPixelShare <= maxBadShare;
    if (!r.ok) {
        const std::string actual = writeFailurePicture(name);
        r.message = "snapshot differs from " + golden + " (" + std::to_string(r.badPixelShare * 100) +
                    "% pixels); actual written to " + actual;
    }
    return r;
}

}  // namespace uiharness

// Fontconfig keeps its font caches for the life of the process; the leak checker of
// sanitized test runs would report them. Only binaries with the harness carry this.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    // The leak checker's runtime looks this function up by its plain C name, hence the C linkage
    // and default visibility. The pattern leaves out leaks whose stack passes through that
    // library.
    return "leak:libfontconfig.so\n";
}
