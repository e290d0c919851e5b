#pragma once
// A window: the root of a view tree drawn into an RGBA overlay that the GL host
// composites over the game frame. The host feeds touches and text, pumps time, and
// uploads the damaged rectangle after each render.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

class Window : public View {
public:
    // The screens are laid out for a phone's screen in landscape: 390 points tall, and
    // never narrower than the narrowest such phone.
    static constexpr double kScreenHeightPoints = 390;
    static constexpr double kMinScreenWidthPoints = 568;
    static constexpr double kTabletWidthPoints = 890, kTabletHeightPoints = 500;
    // Pixels per point that make a window of this many pixels that phone-like screen: the
    // window's height over kScreenHeightPoints, less when that would leave it narrower than
    // kMinScreenWidthPoints. A larger window of the same shape shows the same screen larger.
    static double screenScaleForPixels(int pixelWidth, int pixelHeight);

    // Overlay size in pixels and the pixels per point.
    Window(int pixelWidth, int pixelHeight, double scale = 1.0);
    ~Window() override;
    const char* className() const override { return "Window"; }

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double scale() const { return scale_; }
    // New overlay size: the root and its autoresizing subviews follow; all is redrawn.
    void resize(int pixelWidth, int pixelHeight, double scale);
    // Size classes from the size in points, unless set: regular both ways on a tablet-sized
    // screen (at least kTabletWidthPoints wide and kTabletHeightPoints tall); else vertical
    // compact (a phone in landscape), and horizontal compact when narrower than
    // kTabletWidthPoints.
    TraitCollection windowTraits() const;
    void overrideTraits(std::optional<TraitCollection> traits);
    EdgeInsets windowSafeAreaInsets() const { return safeArea_; }
    void setSafeAreaInsets(EdgeInsets insets);

    // The controller whose view fills the window; its view becomes the window's only
    // root subview. Modal presentations are added above it.
    ViewController* rootViewController() const { return root_.get(); }
    void setRootViewController(std::shared_ptr<ViewController> vc);
    void makeKeyAndVisible();
    static Window* keyWindow();

    // ---- frame work, called by the host on the UI thread ----
    // Pumps the main queue, runs layout and returns true when something must be redrawn.
    bool update();
    // Lays out and draws the damaged part. Returns the damaged rectangle in pixels
    // (empty when nothing changed); pixels() holds the whole overlay afterwards.
    PixelRect render();
    // Draws everything again (first frame, resize, after a context loss).
    void setNeedsFullRedraw();
    // RGBA8, premultiplied alpha, rows top down, pixelWidth*4 bytes a row.
    const uint8_t* pixels() const;
    // Writes the overlay as a PNG (tests and debugging). False when it cannot be written.
    bool writePNG(const std::string& path) const;

    // ---- input from the host (points are pixels of the overlay) ----
    // Returns true when a view of the tree took the touch; false when it fell through
    // to the host (no view there, or no responder handled it).
    bool touchBegan(int id, double px, double py);
    bool touchMoved(int id, double px, double py);
    bool touchEnded(int id, double px, double py);
    void touchCancelled(int id);
    void cancelAllTouches();
    // Text input for the first responder (UTF-8).
    void insertText(const std::string& utf8);
    void deleteBackward();
    void pressReturn();
    // Called when a text input starts (true) or ends (false), so the host can start and
    // stop its system text input.
    void setTextInputHandler(std::function<void(bool active)> handler) { textInputHandler_ = std::move(handler); }
    Responder* firstResponder() const { return firstResponder_; }

    // Kit internals.
    void setFirstResponder(Responder* r);
    void responderGone(Responder* r);
    void addDamage(const Rect& pointsRect);
    void setNeedsLayoutPass() { layoutPending_ = true; }
    // Did-appear calls wait for the layout pass that follows the appearance.
    void queueDidAppear(std::weak_ptr<ViewController> vc);
    View* presentationContainer();
    static std::vector<Window*> allWindows();
    struct Impl;

private:
    bool dispatchTouch(int id, TouchPhase phase, Point p);
    void runLayoutAndAppearance();
    int pixelWidth_, pixelHeight_;
    double scale_;
    std::optional<TraitCollection> traitOverride_;
    EdgeInsets safeArea_;
    std::shared_ptr<ViewController> root_;
    Responder* firstResponder_ = nullptr;
    std::function<void(bool)> textInputHandler_;
    bool layoutPending_ = true;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui

namespace ui {

// What the first responder implements to receive text from the host.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnKeyPressed() = 0;
};

}  // namespace ui
