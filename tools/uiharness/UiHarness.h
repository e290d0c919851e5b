#pragma once
// Test harness for screens built on the UI kit: a window on a manual clock, finding
// views, driving taps, drags, text and time, and PNG snapshots compared with goldens.
// No GL: the overlay is drawn with Cairo in memory.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Fit.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace uiharness {

struct SnapshotResult {
    bool ok = false;
    bool created = false;   // the golden was written (recording asked for)
    double meanDifference = 0;   // per channel, 0..255
    double badPixelShare = 0;    // share of pixels off by more than the tolerance
    std::string message;
};

// The window's overlay as drawn at one moment, for reading many pixels (UiHarness::picture).
class Picture {
public:
    Picture(const uint8_t* pixels, int pixelWidth, int pixelHeight, double scale);
    // RGBA of one pixel, as UiHarness::pixelAt reads it (window points are scaled).
    std::array<uint8_t, 4> at(double x, double y) const;

private:
    std::vector<uint8_t> pixels_;
    int width_, height_;
    double scale_;
};

// A window of this many pixels at the kit's screen scale, as the app's host makes it.
struct WindowPixels {
    int width = 1280, height = 720;
};

class UiHarness {
public:
    // A window of the given size in points (scale 1 unless given), a manual clock at a
    // fixed start time, an empty main queue and a user-defaults file in a fresh folder.
    explicit UiHarness(double widthPoints = 844, double heightPoints = 390, double scale = 1.0);
    // The same with a window of so many pixels, its scale and size in points chosen by
    // ui::Window::screenScaleForPixels (taps and pixelAt still take points).
    explicit UiHarness(WindowPixels pixels);
    virtual ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    ui::Window& window() { return *window_; }
    ui::ManualClock& clock() { return clock_; }
    ui::ViewController& root() { return *root_; }
    // A scratch folder removed with the harness (user defaults live here).
    const std::string& dataDirectory() const { return dataDir_; }

    // Adds the controller as a child of the root controller, its view pinned over the
    // whole window, and lays out.
    void show(std::shared_ptr<ui::ViewController> vc);
    void showView(std::shared_ptr<ui::View> view);

    // Moves the clock forward, running queue tasks, timers and animation completions at
    // their due times, then lays out.
    void advance(double seconds);
    // Runs what is due now and lays out.
    void settle();

    // ---- finding ----
    ui::View* find(const std::string& name);
    ui::View* findTag(int tag);
    // Every view of the kit class (or deriving from T when used with findAll<T>).
    template <class T>
    std::vector<T*> findAll()
    {
        std::vector<T*> out;
        collect(&window(), [&](ui::View* v) {
            if (auto* t = dynamic_cast<T*>(v))
                out.push_back(t);
        });
        return out;
    }
    // The first visible label or button whose text is exactly the given text.
    ui::View* findText(const std::string& text);
    // Frame of a view in window coordinates.
    ui::Rect frameInWindow(const ui::View* v) const;
    bool isVisible(const ui::View* v) const;

    // ---- input (window points) ----
    bool tap(const ui::View* v);
    bool tapAt(ui::Point p);
    // A tap inside the current frame: down and up with nothing run before, between or
    // after, so that work a first tap queued for the next frame has not run yet.
    bool tapWithinFrame(const ui::View* v);
    bool longPress(const ui::View* v, double seconds = 0.6);
    void drag(ui::Point from, ui::Point to, double seconds = 0.3, int steps = 10);
    void typeText(const std::string& utf8);
    void deleteBackward(int times = 1);
    void pressReturn();

    // ---- pictures ----
    // Renders and compares with <golden directory>/<name>.png (tolerance per channel).
    // A missing golden fails. Recording is asked for explicitly: UI_UPDATE_GOLDEN=1
    // writes the golden of every snapshot taken, UI_UPDATE_GOLDEN=missing only the
    // absent ones; a written golden reports created.
    // Every snapshot also holds the screen to the fit rules (ui::CheckFit) as it stands,
    // laid out again in each of fitWindows(), then back: any issue fails the snapshot,
    // listed in its message (recording too). Faults found and not mended yet are listed
    // in <golden directory>/fit-known-faults.txt ("<name> | <issue line>"): a listed line
    // does not fail the snapshot.
    // A faithful render matches its golden exactly in the plain and the sanitized builds;
    // the share left over (about 18 pixels at 1280x720) is a margin, so an icon as small as
    // a search glass drawn by its stand-in, or a caption moved, fails.
    SnapshotResult snapshot(const std::string& name, int tolerance = 24, double maxBadShare = 0.00002);

    // ---- fit ----
    // The rules the snapshots hold the window to; a test may add the regions its screen
    // must leave clear or set the screen's least text size.
    ui::FitRules& fitRules() { return fitRules_; }
    // The windows every snapshot's fit check lays the screen out in besides its own: 16:9
    // small, common and large (640x360, 1280x720, 1920x1080), the narrowest the app takes
    // (4:3, 800x600, which the screen scale makes 568 points wide,
    // ui::Window::kMinScreenWidthPoints), a near-square one (700x620) and a 21:9 phone's
    // (2520x1080, 910 points wide: the one of them wide enough for the horizontally
    // regular phone layout; a 20:9 phone's 2400x1080 is 866 points wide).
    static std::vector<WindowPixels> fitWindows();
    // The fit issues of the window as it stands, and in each of fitWindows() (laid out
    // there, then back), each line starting with the window it was seen in; with a name,
    // without the lines the known faults' list gives under it (see snapshot).
    std::string fitReport(const std::string& knownAs = {});
    // Gives the window another size (pixels, at the screen scale) and lays it out.
    void resizeWindow(WindowPixels pixels);
    bool writePNG(const std::string& path);
    // RGBA of one overlay pixel (window points are scaled), settled and drawn first.
    std::array<uint8_t, 4> pixelAt(double x, double y);
    // The overlay settled and drawn once, kept: a test reading many pixels of one moment
    // reads them off it (each pixelAt settles and draws the whole window again).
    Picture picture();

    // tests/ui/golden in the source tree unless set (the harness's own tests use a scratch folder).
    const std::string& goldenDirectory() const { return goldenDir_; }
    void setGoldenDirectory(std::string dir) { goldenDir_ = std::move(dir); }
    // Where a snapshot that fails writes the picture it took (snapshot-<name>.png): beside the
    // test program in the build folder, so runs from other checkouts keep their own.
    static std::string failureDirectory();

protected:
    // The window changed size (a screen harness moves the main screen with it).
    virtual void windowDidResize() {}

private:
    UiHarness(int pixelWidth, int pixelHeight, double scale, int);
    void resizeWindow(int pixelWidth, int pixelHeight, double scale);
    SnapshotResult comparePicture(const std::string& name, int tolerance, double maxBadShare);
    // The window's picture in failureDirectory(); its path.
    std::string writeFailurePicture(const std::string& name);
    std::string fitIssuesHere(const std::string& where);
    std::string fitReportAll();
    void collect(ui::View* v, const std::function<void(ui::View*)>& fn);
    ui::ManualClock clock_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> root_;
    std::string dataDir_;
    std::string goldenDir_;
    ui::FitRules fitRules_;
    std::string currentShot_;
    int nextTouch_ = 1;
};

}  // namespace uiharness
