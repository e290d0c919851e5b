/*
 * Runs app screens inside a test window through the shared GUIManager. Both constructors end in
 * start, which points the global screen and post sinks at this object; the destructor undoes that,
 * so two harnesses must not overlap.
 */
#include "tools/screenharness/ScreenHarness.h"

#include "app/shell/GamePost.h"
#include "app/shell/ui/ShellInterfaceClasses.h"
#include "platform/ui/Cp1251.h"

namespace uiharness {

namespace {
// The app's game view without its first-appearance open of the loading screen, so
// that tests start with no screen open.
class HarnessGameView : public ViewController {
public:
    void viewDidAppear(bool) override {}
};
}  // namespace

ScreenHarness::ScreenHarness(double w, double h, double scale) : UiHarness(w, h, scale) { start(); }

ScreenHarness::ScreenHarness(WindowPixels pixels) : UiHarness(pixels) { start(); }

void ScreenHarness::start()
{
    // Copied before the size and scale change, so the destructor can put the old values back.
    savedScreen_ = UIScreen::main();
    UIScreen::main().nativeScale = window().scale();
    UIScreen::main().bounds = window().bounds().size;
    RegisterShellInterfaceClasses();
    SetGamePostSink([this](int id, const std::string& cp1251) {
        // Text that fails to convert is kept as its raw bytes.
        posts_.push_back({id, ui::cp1251::toUtf8(cp1251).value_or(cp1251)});
    });
    SetTouchPostSink([this](const TouchPost& p) { touchPosts_.push_back(p); });
    GUIManager::shared().reset();
    game_ = std::make_shared<HarnessGameView>();
    show(game_);
    // Drops touch posts made while the game view was being shown, so tests start with none.
    touchPosts_.clear();
}

ScreenHarness::~ScreenHarness()
{
    GUIManager::shared().reset();
    // Both sinks capture this, so they must go before the post vectors do.
    SetTouchPostSink(nullptr);
    SetGamePostSink(nullptr);
    UIScreen::main() = savedScreen_;
}

void ScreenHarness::windowDidResize()
{
    UIScreen::main().nativeScale = window().scale();
    UIScreen::main().bounds = window().bounds().size;
}

void ScreenHarness::setFactory(Factory f) { GUIManager::shared().setFactoryOverride(std::move(f)); }

ui::ViewController* ScreenHarness::screen(GUIManager::GUIID id) const { return GUIManager::shared().screen(id); }

bool ScreenHarness::route(GUIManager::GUIID id, const std::string& text)
{
    // Decoding repeats the router's escaping only to get the result; DIALOG_INVALID counts as
    // decoded whatever its text.
    bool decodes = id == GUIManager::GUIID::DIALOG_INVALID ||
                   GUIManager::InternalData::decode(GUIManager::escapeTabsAndNewlines(text)).has_value();
    GUIManager::shared().onJsonData(id, text);
    settle();
    return decodes;
}

}  // namespace uiharness
