// The pause menu. Sections:
//   1. saved server and elapsed-time texts
//   2. creation, outlets, load
//   3. look and timer once shown
//   4. map, settings and the return to the game

#include "app/screens/pause/PauseScreenViewController.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "app/screens/pause/PauseLook.h"
#include "app/screens/pause/PauseSettingsRecord.h"
#include "app/shell/GamePost.h"
#include "app/shell/ViewController.h"
#include "platform/ui/Control.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

namespace {

using GUIID = GUIManager::GUIID;

// The saved record is small; anything longer is not the server choice's.
constexpr size_t kPauseSavedServerMax = 16 * 1024;

// All ten must be present as text for the record to be accepted, although the caption uses only
// "firstname".
const char* const kPauseServerFields[] = {"online", "maxonline", "color", "x2",  "key",
                                          "name",   "firstname", "url",   "ip", "port"};

// Visits the view itself first, then its subviews in depth.
void ForEachPauseView(ui::View& v, const std::function<void(ui::View&)>& fn)
{
    fn(v);
    for (auto& sub : v.subviews())
        ForEachPauseView(*sub, fn);
}

}  // namespace

// ---- 1. saved server and elapsed-time texts ----

std::optional<std::string> PauseServerCaption(std::string* error)
{
    auto& defaults = ui::UserDefaults::standard();
    // Nothing saved is not an error: the error text is left untouched, and that is how viewDidLoad
    // knows to log nothing.
    if (!defaults.hasKey("MyServer"))
        return std::nullopt;
    auto fail = [error](const char* why) -> std::optional<std::string> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    auto text = defaults.string("MyServer");
    if (!text)
        return fail("the saved server is not text");
    if (text->size() > kPauseSavedServerMax)
        return fail("the saved server is too long");
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // fails at the next check.
    auto record = nlohmann::json::parse(*text, nullptr, false);
    if (!record.is_object())
        return fail("the saved server is not an object");
    for (const char* key : kPauseServerFields) {
        auto it = record.find(key);
        if (it == record.end() || !it->is_string())
            return fail("the saved server lacks one of its ten text fields");
    }
    std::string first = record["firstname"].get<std::string>();
    // Upper case for ASCII and Cyrillic letters (UTF-8 two-byte forms).
    std::string upper;
    upper.reserve(first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(first[i]);
        if (c < 0x80) {
            upper += static_cast<char>(std::toupper(c));
            continue;
        }
        // These two lead bytes cover U+0400 to U+047F. The length check keeps a lead byte at the
        // very end from reading past the text.
        if ((c == 0xD0 || c == 0xD1) && i + 1 < first.size()) {
            // Joins the low bits of both bytes: D0 B0 gives 0x430, which becomes 0x410 and is
            // written as D0 90. D1 80 gives 0x440, which becomes 0x420, or D0 A0, so the lead byte
            // can change and both must be rebuilt. The second range covers letters such as 0x451,
            // which becomes 0x401.
            unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(first[i + 1]) & 0x3F);
            if (cp >= 0x430 && cp <= 0x44F)
                cp -= 0x20;
            else if (cp >= 0x450 && cp <= 0x45F)
                cp -= 0x50;
            upper += static_cast<char>(0xC0 | (cp >> 6));
            upper += static_cast<char>(0x80 | (cp & 0x3F));
            // Steps over the second byte, which has already been written.
            ++i;
            continue;
        }
        // Other bytes are copied as they are, so letters of other scripts keep their encoding.
        upper += static_cast<char>(c);
    }
    return "- " + upper + " server";
}

// Minutes and seconds with at least two digits each: 75 gives "01:15", 599 gives "09:59" and 600
// gives "10:00". There is no hours part, so 3600 reads "60:00".
std::string PauseElapsedText(int64_t seconds)
{
    int64_t minutes = seconds / 60, rest = seconds % 60;
    std::string text = (seconds <= 599 ? "0" : "") + std::to_string(minutes) + ":";
    return text + (rest <= 9 ? "0" : "") + std::to_string(rest);
}

// ---- 2. creation, outlets, load ----

PauseScreenViewController::PauseScreenViewController()
{
    dismissTouches = true;
    guiId = GUIID::DIALOG_PAUSEMENU;
    setNibName("PauseScreenViewController");
}

// The timer repeats, so it has to be stopped here; its block holds the menu only weakly and does
// not keep it alive.
PauseScreenViewController::~PauseScreenViewController()
{
    if (timer)
        timer->invalidate();
}

// A view of the wrong type leaves its outlet null and returns false; viewDidLoad then puts an
// empty element in its place.
bool PauseScreenViewController::setOutlet(const std::string& name,
                                          const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& v = views.front();
    if (name == "timeLabel")
        return (timeLabel = std::dynamic_pointer_cast<ui::Label>(v)) != nullptr;
    if (name == "nickName")
        return (nickName = std::dynamic_pointer_cast<ui::Label>(v)) != nullptr;
    if (name == "serverName")
        return (serverName = std::dynamic_pointer_cast<ui::Label>(v)) != nullptr;
    if (name == "returnToGame")
        return (returnToGame = std::dynamic_pointer_cast<ui::Button>(v)) != nullptr;
    if (name == "viewForGradient")
        viewForGradient = v;
    else if (name == "mapButton")
        mapButton = v;
    else if (name == "settingsButton")
        settingsButton = v;
    else
        return false;
    return true;
}

bool PauseScreenViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "returnToTheGame:")
        return false;
    returnToTheGame();
    return true;
}

void PauseScreenViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // An interface file without an element still gives a working menu.
    auto ensure = [this](auto& outlet) {
        using T = typename std::decay_t<decltype(outlet)>::element_type;
        // After this, code that uses the outlets need not check them for null. The replacement
        // gets no frame here.
        if (!outlet) {
            DebugLog("[Error]: PauseScreenViewController: an element is missing from its interface file\n");
            outlet = ui::make<T>();
            view().addSubview(outlet);
        }
    };
    ensure(timeLabel);
    ensure(viewForGradient);
    ensure(returnToGame);
    ensure(mapButton);
    ensure(settingsButton);
    ensure(nickName);
    ensure(serverName);

    std::string error;
    // Without a caption the label keeps the text it already has.
    if (auto caption = PauseServerCaption(&error))
        serverName->setText(*caption);
    else if (!error.empty())
        DebugLog("[Debug]: PauseScreenViewController: %s\n", error.c_str());

    // The recognizers belong to views that this controller owns, so a strong pointer in their
    // blocks would form a cycle and keep the menu alive.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto onTap = [weak](void (PauseScreenViewController::*action)()) {
        return std::make_shared<ui::TapGestureRecognizer>([weak, action](ui::GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<PauseScreenViewController>(weak.lock()))
                ((*self).*action)();
        });
    };
    mapButton->addGestureRecognizer(onTap(&PauseScreenViewController::mapAction));
    settingsButton->addGestureRecognizer(onTap(&PauseScreenViewController::settingsAction));

    if (auto game = ::ViewController::current())
        nickName->setText(game->nativeString());
    else
        nickName->setText(Skel_GetLocalPlayerName());

    // The icons are not outlets, so they are found by view name; the cast skips a view with that
    // name that is not an image view.
    ForEachPauseView(view(), [](ui::View& v) {
        auto* icon = dynamic_cast<ui::ImageView*>(&v);
        if (icon && (v.name() == "mapIcon" || v.name() == "settingsIcon"))
            icon->setImage(PauseArt(v.name() == "mapIcon" ? "pauseMapIcon" : "pauseSettingsIcon"));
    });
}

// Layout may run again after the menu has returned to the game, and returned_ keeps it from hiding
// the touch controls once more.
void PauseScreenViewController::viewDidLayoutSubviews()
{
    // The overlay is hidden behind the menu and shown under the map, which it draws.
    if (!returned_)
        Skel_SetTouchControlsHidden(mapVC ? 0 : 1);
}

// ---- 3. look and timer once shown ----

void PauseScreenViewController::viewDidAppear(bool)
{
    // The screen can appear more than once, and a second pass would stack more gradient layers.
    // The work waits until now because the layers and the font take their sizes from the current
    // bounds.
    if (!styled_) {
        styled_ = true;
        const ui::Color dark = ui::Color::rgb(37, 39, 54);
        const ui::Color accent = ui::Color::rgb(226, 49, 12);
        for (ui::View* tile : {mapButton.get(), settingsButton.get()})
            AddPauseGradient(*tile, {dark, dark.withAlpha(0.5)}, {0.5, 0}, {0.5, 1});
        AddPauseButtonLook(*returnToGame);
        auto glow = AddPauseGradient(*viewForGradient, {accent, ui::Color::clear()}, {0.5, 0.5}, {1, 1}, true);
        // The accent stays full over the first tenth of the radius, then fades to clear.
        glow->setLocations({0.1, 1});
        // The two tiles read as one rounded block, map above settings.
        mapButton->layer().setCornerRadius(6);
        mapButton->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
        settingsButton->layer().setCornerRadius(6);
        settingsButton->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
        const double w = settingsButton->bounds().width();
        for (ui::View* tile : {mapButton.get(), settingsButton.get()}) {
            auto shine = std::make_shared<ui::GradientLayer>();
            shine->setColors({ui::Color::white(), ui::Color::clear()});
            shine->setType(ui::GradientType::Radial);
            shine->setStartPoint({0.5, 0.5});
            shine->setEndPoint({1, 1});
            // A width of 170 gives a frame from y -50 to 35, so the glow's centre lies 7.5 points
            // above the tile and only its lower part falls on it.
            shine->setFrame({0, -w / 3.4, w, w / 2});
            tile->layer().addSublayer(shine);
        }
        // The title scales with the button: a width of 300 gives 18 points.
        returnToGame->titleLabel().setFont(ui::Font::boldSystem(0.06 * returnToGame->bounds().width()));
    }
    // Checked apart from styled_: a second timer would make the count run twice as fast.
    if (!timer) {
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        timer = ui::Timer::scheduledTimer(1.0, true, [weak](ui::Timer&) {
            if (auto self = std::static_pointer_cast<PauseScreenViewController>(weak.lock()))
                self->updateTime();
        });
    }
}

void PauseScreenViewController::updateTime()
{
    // Time is counted in timer ticks, not read from a clock.
    ++seconds;
    timeLabel->setText(PauseElapsedText(seconds));
}

// ---- 4. map, settings and the return to the game ----

void PauseScreenViewController::mapAction()
{
    // mapVC is set for as long as the map is open, so another tap cannot open a second one.
    if (mapVC)
        return;
    dismissTouches = false;  // the native map pans and zooms with the game's touches
    // Hidden only for a moment: the map's viewDidLoad shows the overlay again once its view is
    // loaded below.
    Skel_SetTouchControlsHidden(1);
    // Must come before the map's view is added, or that view would be hidden too. The map shows
    // its siblings again when the player goes back.
    for (auto& sub : view().subviews())
        sub->setHidden(true);
    mapVC = std::make_shared<MapViewController>();
    // The map holds its delegate weakly, so parent and child do not keep each other alive.
    mapVC->delegate = std::static_pointer_cast<PauseScreenViewController>(shared_from_this());
    addChild(mapVC);
    mapVC->view().setFrame(view().bounds());
    view().addSubview(mapVC->viewRef());
    mapVC->didMoveToParent(this);
}

void PauseScreenViewController::mapDidClose()
{
    // The map's view has left; let its controller go too, so that maps opened again do
    // not pile up as children.
    if (mapVC)
        mapVC->removeFromParent();
    // Clearing this lets mapAction open a map again and makes later layouts hide the overlay. The
    // map holds itself in finishBack while it calls here, so dropping it now does not destroy it
    // in mid-call.
    mapVC.reset();
    Skel_SetTouchControlsHidden(1);
    dismissTouches = true;
}

void PauseScreenViewController::settingsAction()
{
    auto settings = GUIManager::makeScreen("SettingsViewController");
    // Checked before anything is hidden, so without a settings screen the menu stays usable.
    if (!settings) {
        DebugLog("[Error]: PauseScreenViewController: no settings screen on this build\n");
        return;
    }
    for (auto& sub : view().subviews())
        sub->setHidden(true);
    addChild(settings);
    settings->view().setFrame(view().bounds());
    view().addSubview(settings->viewRef());
    settings->didMoveToParent(this);
    // This menu's background shows through the settings screen.
    bool hidden = false;
    ForEachPauseView(settings->view(), [&hidden](ui::View& v) {
        if (v.name() == "bgImageView") {
            v.setHidden(true);
            hidden = true;
        }
    });
    if (!hidden)
        DebugLog("[Debug]: PauseScreenViewController: the settings screen has no bgImageView\n");
}

// A null parent means the menu is being removed. returnToTheGame sets returned_ before it closes
// the screen, so {"b":3} is sent once, whichever way the menu ends.
void PauseScreenViewController::willMoveToParent(ui::ViewController* parent)
{
    if (parent || returned_)
        return;
    // Closed by something other than its return: the game must not stay paused and blurred
    // with its HUD, its touch controls (the way back to this menu) and the tutorial hidden.
    returned_ = true;
    // The map's {"b":2} has to go out before the {"b":3} that ends the pause.
    if (mapVC)
        mapVC->switchNativeMapOff();
    PostJsonToGame(GUIID::DIALOG_PAUSEMENU, R"({"b":3})");
    Skel_SetTouchControlsHidden(0);
    if (ui::ViewController* tutorial = GUIManager::shared().screen(GUIID::DIALOG_TUTORIAL))
        tutorial->view().setHidden(false);
}

void PauseScreenViewController::returnToTheGame()
{
    if (returned_)
        return;
    // Set before closeInterface, since removing the screen can lead into willMoveToParent, which
    // would otherwise end the pause a second time. It also stops a repeated tap.
    returned_ = true;
    nlohmann::json message = {{"b", 3}};
    // Parsed so that "s" holds an object rather than quoted text: {"b":3,"s":{...}}. If that
    // fails, the message still goes with "b" alone, so the game is told to resume even when the
    // settings cannot be sent.
    auto record = nlohmann::json::parse(PauseSettingsRecordJson(), nullptr, false);
    if (record.is_object())
        message["s"] = record;
    else
        DebugLog("[Error]: PauseScreenViewController: the settings record is not an object; not sent\n");
    PostJsonToGame(GUIID::DIALOG_PAUSEMENU, message.dump());
    auto& router = GUIManager::shared();
    router.closeInterface(GUIID::DIALOG_PAUSEMENU);
    Skel_SetTouchControlsHidden(0);
    // The tutorial screen may not be open, in which case there is nothing to show again.
    if (ui::ViewController* tutorial = router.screen(GUIID::DIALOG_TUTORIAL))
        tutorial->view().setHidden(false);
}
