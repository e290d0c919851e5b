#pragma once
// The game view controller: hosts the GL view the native renderer draws into, hands
// the native side its start parameters, drives one native frame per display refresh
// and turns touches into the native game's three-finger touch events. Its class-level
// half is how the native game reaches the app (Bridge.cpp) and how screens ask for
// previews (GameRender.cpp).
//
// UI thread, except the class methods the bridge calls from native threads (marked).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GLKView.h"

namespace ui {
class Image;
}

class ViewController : public GLKViewController {
public:
    ViewController();
    ~ViewController() override;
    const char* className() const override { return "ViewController"; }

    // The one game view controller, set when its view loads; null before.
    static std::shared_ptr<ViewController> current();
    // Set by the start screen just before it makes this controller; read once when the
    // view loads.
    static std::optional<std::string> nickName;      // UTF-8
    static std::optional<std::string> settingsJSON;  // UTF-8

    std::shared_ptr<EAGLContext> context;

    // The three touch slots; a slot is free when it has no identity.
    struct TouchSlot {
        std::optional<int64_t> identity;
        std::optional<ui::Point> position;  // points, in this controller's view
    };
    std::array<TouchSlot, 3> pointsArray;

    static constexpr unsigned kSupportedInterfaceOrientations = 24;  // landscape left and right

    void viewDidLoad() override;
    // Opens the in-game loading screen on every appearance (ignored while it is open).
    void viewDidAppear(bool animated) override;
    // One native frame: the screen size again, then Skel_DrawFrame.
    void glkViewDrawInRect(GLKView& view, ui::Rect rect) override;
    void glkViewControllerUpdate() override {}

    void touchesBegan(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;
    void touchesMoved(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;
    void touchesEnded(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;
    void touchesCancelled(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;

    virtual void setUpGL();
    // Frees the three slots, posting an ended event for each.
    virtual void releaseAllTouches();
    // Posts the three slots in pixels with the action (0 down, 1 up, 2 moved) and the
    // index of the slot that changed.
    virtual void postTouchEvent(int action, int index);
    // The local player's name and id from the native side.
    virtual std::string nativeString();
    virtual int64_t nativeInt();

    // Observer of the will-resign-active notification: a log line only.
    void gameHasBeenPaused();
    // A fire-and-forget GET of "http://" + host + "/". The host must be a plain host
    // name or address with an optional port; anything else is refused with a log line.
    static void httpGet(const std::string& host);

    // ---- native to app (the bridge's C functions call these) ----
    // Native threads: hop to the main queue and return at once, in call order.
    static void onJsonDataIncoming(int32_t guiid, std::string data);
    static void onSpawn();
    static void onNativeRendered(int64_t id, std::shared_ptr<ui::Image> image);
    static void onDialogIncoming(int32_t dialogid, int32_t style, std::string header, std::string content,
                                 std::string btn1, std::string btn2);
    static void loadingProgress(std::string text, float progress);
    static void onTabEvent(std::vector<int64_t> ids, std::string nicks, std::vector<int64_t> levels,
                           std::vector<int64_t> pings, int64_t event);
    // On the calling thread.
    static void closeAllGui();
    static void show();
    static void bindDrawable();
    static std::string getClipboardString();
    static void toggle2DRenderStuff(int64_t toggle);

    // The server dialog window's opening JSON (built with a JSON writer, so any text is
    // carried safely).
    static std::string dialogJSON(int32_t dialogid, int32_t style, const std::string& header,
                                  const std::string& content, const std::string& btn1, const std::string& btn2);

    // ---- preview requests (GameRender posts through these) ----
    // id is the request's token, echoed back with its picture. False, logged, when an
    // integer does not fit in 32 bits or a text has no Windows-1251 form; nothing is
    // posted then.
    static bool requestRender(int64_t kind, int64_t id, int64_t model, int64_t colour1, int64_t colour2, float ax,
                              float ay, float az, float bx, float by, float bz, float zoom);
    static bool requestRenderNamed(int64_t id, const std::string& name);
    static bool requestRenderPair(int64_t id, int64_t number, const std::string& text1, const std::string& text2,
                                  float ax, float ay, float az, float zoom);

private:
    int freeSlot() const;
    int slotOf(int64_t identity) const;
    void endTouches(const std::vector<ui::Touch*>& touches);
};

// Tests: touch posts go to the sink instead of Skel_PostMultiTouch.
struct TouchPost {
    int action = 0;
    int index = 0;
    int x[3] = {0, 0, 0};
    int y[3] = {0, 0, 0};
};
using TouchPostSink = std::function<void(const TouchPost&)>;
void SetTouchPostSink(TouchPostSink sink);
