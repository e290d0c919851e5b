// The game view controller. Sections:
//   start-up of the game view (view-did-load, GL set-up, appearance)
//   the per-frame draw hook
//   touches (gate, slots, posts)
//   native reads, pause notice, web ping

#include "app/shell/ViewController.h"

#include <cctype>
#include <climits>
#include <cmath>

#include "app/shell/GUIManager.h"
#include "app/shell/UIApplication.h"
#include "app/shell/UIScreen.h"
#include "platform/foundation/WebClient.h"
#include "platform/foundation/WebWorkers.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

std::optional<std::string> ViewController::nickName;
std::optional<std::string> ViewController::settingsJSON;

namespace {

std::weak_ptr<ui::ViewController>& currentController()
{
    static std::weak_ptr<ui::ViewController> current;
    return current;
}

TouchPostSink& touchSink()
{
    static TouchPostSink sink;
    return sink;
}

// Truncation toward zero, held to the int32 range.
int32_t TruncateToInt32(double value)
{
    if (!(value == value))
        return 0;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Points back to the host's pixels: points came from pixels divided by the scale, and
// the product may fall a hair below the whole pixel it was; that hair is not a pixel.
int32_t PointsToPixels(double points, double scale)
{
    const double pixels = points * scale;
    return TruncateToInt32(pixels + (pixels < 0 ? -1e-6 : 1e-6));
}

// The screen's size in pixels, read afresh on every call.
void PixelSize(int32_t& width, int32_t& height)
{
    const UIScreen& screen = UIScreen::main();
    width = PointsToPixels(screen.bounds.width, screen.nativeScale);
    height = PointsToPixels(screen.bounds.height, screen.nativeScale);
}

// Windows-1251 for the start parameters; none (logged) when the text has no such form.
std::optional<std::string> StartParamText(const std::optional<std::string>& utf8, const char* what)
{
    if (!utf8)
        return std::nullopt;
    auto text = ui::cp1251::fromUtf8(*utf8);
    if (!text)
        DebugLog("[Error]: ViewController: the %s has no Windows-1251 form; passed as absent\n", what);
    return text;
}

// Bytes read as UTF-8; every byte of a bad sequence becomes U+FFFD.
std::string DecodeUtf8Lossy(const char* text)
{
    std::string out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = length > 0;
        for (int i = 1; ok && i < length; ++i)
            ok = (p[i] & 0xC0) == 0x80;
        if (ok && length == 2)
            ok = c >= 0xC2;
        if (ok && length == 3)
            ok = !(c == 0xE0 && p[1] < 0xA0) && !(c == 0xED && p[1] >= 0xA0);
        if (ok && length == 4)
            ok = c <= 0xF4 && !(c == 0xF0 && p[1] < 0x90) && !(c == 0xF4 && p[1] >= 0x90);
        if (ok) {
            out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
            p += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++p;
        }
    }
    return out;
}

}  // namespace

void SetTouchPostSink(TouchPostSink sink) { touchSink() = std::move(sink); }

ViewController::ViewController() = default;

ViewController::~ViewController() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

std::shared_ptr<ViewController> ViewController::current()
{
    return std::static_pointer_cast<ViewController>(currentController().lock());
}

// ---- Start-up of the game view ----

void ViewController::viewDidLoad()
{
    GLKViewController::viewDidLoad();
    ui::NotificationCenter::defaultCenter().addObserver(
        kUIApplicationWillResignActiveNotification, nullptr, [this](const ui::Notification&) { gameHasBeenPaused(); },
        this);
    // Landscape is the host's: the window is made landscape and never rotates.
    currentController() = shared_from_this();
    setUpGL();

    int32_t width = 0, height = 0;
    PixelSize(width, height);
    double inset = 0;
    if (ui::Window* window = UIApplication::shared().firstWindow())
        inset = window->windowSafeAreaInsets().left;
    auto nick = StartParamText(nickName, "nickname");
    auto settings = StartParamText(settingsJSON, "settings JSON");
    Skel_SetStartParams(width, height, nick ? nick->c_str() : nullptr, settings ? settings->c_str() : nullptr,
                        static_cast<float>(inset * 1.55));
    Skel_NotifyScreenSize(width, height);
    UIApplication::shared().setIdleTimerDisabled(true);
}

void ViewController::setUpGL()
{
    preferredFramesPerSecond = UIScreen::main().maximumFramesPerSecond;
    context = EAGLContext::makeES3();
    if (context)
        context->makeCurrent();
    if (GLKView* v = glkView(); v && context) {
        v->context = context;
        v->delegate = this;
    }
}

void ViewController::viewDidAppear(bool)
{
    GUIManager::shared().openInterface(GUIManager::GUIID::DIALOG_LOADING_SCREEN, "");
}

// ---- Draw hook ----

void ViewController::glkViewDrawInRect(GLKView&, ui::Rect)
{
    int32_t width = 0, height = 0;
    PixelSize(width, height);
    Skel_NotifyScreenSize(width, height);
    Skel_DrawFrame();
}

// ---- Touches ----

int ViewController::freeSlot() const
{
    for (int i = 0; i < 3; ++i)
        if (!pointsArray[i].identity)
            return i;
    return -1;
}

int ViewController::slotOf(int64_t identity) const
{
    for (int i = 0; i < 3; ++i)
        if (pointsArray[i].identity == identity)
            return i;
    return -1;
}

void ViewController::touchesBegan(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event)
{
    if (!GUIManager::shared().canPassTouchesToGame())
        return;
    for (ui::Touch* t : touches) {
        int slot = freeSlot();
        if (slot < 0)
            continue;  // a fourth finger never reaches the game
        pointsArray[slot].identity = t->id;
        pointsArray[slot].position = t->locationIn(&view());
        postTouchEvent(0, slot);
    }
    GLKViewController::touchesBegan(touches, event);
}

void ViewController::touchesMoved(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event)
{
    if (!GUIManager::shared().canPassTouchesToGame())
        return;
    for (ui::Touch* t : touches) {
        int slot = slotOf(t->id);
        if (slot < 0)
            continue;
        pointsArray[slot].position = t->locationIn(&view());
        postTouchEvent(2, slot);
    }
    GLKViewController::touchesMoved(touches, event);
}

void ViewController::endTouches(const std::vector<ui::Touch*>& touches)
{
    for (ui::Touch* t : touches) {
        int slot = slotOf(t->id);
        if (slot < 0)
            continue;
        pointsArray[slot] = {};
        postTouchEvent(1, slot);
    }
}

void ViewController::touchesEnded(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event)
{
    if (!GUIManager::shared().canPassTouchesToGame())
        return;
    endTouches(touches);
    GLKViewController::touchesEnded(touches, event);
}

void ViewController::touchesCancelled(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event)
{
    if (!GUIManager::shared().canPassTouchesToGame())
        return;
    endTouches(touches);
    GLKViewController::touchesCancelled(touches, event);
}

void ViewController::postTouchEvent(int action, int index)
{
    const double scale = UIScreen::main().nativeScale;
    TouchPost post;
    post.action = action;
    post.index = index;
    for (int i = 0; i < 3; ++i) {
        if (!pointsArray[i].identity || !pointsArray[i].position)
            continue;
        post.x[i] = PointsToPixels(pointsArray[i].position->x, scale);
        post.y[i] = PointsToPixels(pointsArray[i].position->y, scale);
    }
    if (touchSink()) {
        touchSink()(post);
        return;
    }
    Skel_PostMultiTouch(post.action, post.index, post.x[0], post.y[0], post.x[1], post.y[1], post.x[2], post.y[2]);
}

void ViewController::releaseAllTouches()
{
    for (int i = 0; i < 3; ++i) {
        pointsArray[i] = {};
        postTouchEvent(1, i);
    }
}

// ---- Native reads, pause notice, web ping ----

std::string ViewController::nativeString() { return DecodeUtf8Lossy(Skel_GetLocalPlayerName()); }

int64_t ViewController::nativeInt() { return Skel_GetLocalPlayerId(); }

void ViewController::gameHasBeenPaused() { DebugLog("[Debug]: ИГРА СВЕРНУТА\n"); }

void ViewController::httpGet(const std::string& host)
{
    // The host comes from the server list: it may only name a host (and port), never
    // add a path, query or credentials to the address.
    bool valid = !host.empty() && host.size() <= 253;
    for (char c : host)
        valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':');
    if (!valid) {
        DebugLog("[Error]: httpGet: not a host name, no request made\n");
        return;
    }
    // Nobody reads the answer: the request runs on a web worker, bounded by the session's
    // limits. It does not log (the native log is not thread-safe).
    foundation::WebWorkers::post([url = "http://" + host + "/"] {
        foundation::WebSessionSettings s;
        s.connectTimeoutSeconds = 5;
        s.stallSeconds = 5;
        s.timeoutSeconds = 10;
        s.maxBodyBytes = 64 * 1024;
        foundation::WebSession(s).get(url);
    });
}
