#pragma once
// A tuning sub-screen's world for tests: the harness with the game view, a plain host
// screen in the place of the tuning screen that opens the pop-ups and pages, and what
// was sent on screen 28; and a first screen's world: the router opens it with a served
// tuning catalogue.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/tuning/TuningScreens.h"
#include "app/shell/ui/ChildScreens.h"
#include "tests/screens_tuning/ServedTuningCatalogue.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/ServedWebCatalogues.h"
#include "tools/screenharness/ScreenHarness.h"

namespace tuningtest {

using Strings = std::vector<std::string>;

// The screen that opens the sub-screens: a panel they cover.
class TuningHostScreen : public ui::ViewController {
public:
    const char* className() const override { return "TuningHostScreen"; }
    void loadView() override
    {
        auto root = ui::make<ui::View>();
        root->setBackgroundColor(ui::Color::rgb(31, 32, 36));
        panel = ui::make<ui::View>();
        panel->setName("hostPanel");
        panel->setBackgroundColor(ui::Color::rgb(70, 72, 80));
        panel->setFrame({40, 60, 300, 200});
        root->addSubview(panel);
        setView(root);
    }
    std::shared_ptr<ui::View> panel;
};

struct TuningWorld {
    TuningWorld() { start(); }
    explicit TuningWorld(uiharness::WindowPixels pixels) : h(pixels) { start(); }
    void start()
    {
        RegisterTuningScreens();
        ShowChildScreen(h.game(), host, false);
        h.advance(0.1);
        h.clearPosts();
    }
    Strings sent() const
    {
        Strings out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(GUIManager::GUIID::DIALOG_TUNING))
                out.push_back(p.json);
        return out;
    }
    // A tap and the bounce that runs its action.
    bool tap(ui::View* v)
    {
        const bool taken = h.tap(v);
        h.advance(0.2);
        return taken;
    }
    uiharness::ScreenHarness h;
    std::shared_ptr<TuningHostScreen> host = std::make_shared<TuningHostScreen>();
};

// The opening of a first screen of the given kind (`w`) with the largest values it carries:
// a 32-bit car price and money and a long car name (the name has no limit; the longest
// the game's cars are given), then the screen's own keys.
inline std::string LongestOpening(int kind, const std::string& extra = "")
{
    const std::string n = longest::kCountText;
    return R"({"o":1,"w":)" + std::to_string(kind) + R"(,"j":)" + n + R"(,"m":)" + n +
           R"(,"n":"Mercedes-Benz G63 AMG 6x6 Brabus","s":0)" + extra + "}";
}

}  // namespace tuningtest

namespace tuningtest {

// A first screen opened by the router with a catalogue served through the web client (by
// default the styling and wheels one), the server's later texts routed to it, and what it
// sent.
struct FirstScreenWorld {
    using Files = std::vector<std::pair<std::string, std::string>>;
    static Files StylingCatalogue() { return {{"tune-items.json", kTuneItems}, {"tune-vinyls.json", kTuneVinyls}}; }

    FirstScreenWorld() : catalogues("tuning-first", StylingCatalogue()) { RegisterTuningScreens(); }
    explicit FirstScreenWorld(uiharness::WindowPixels pixels, const std::string& tag = "tuning-first",
                              const Files& files = StylingCatalogue())
        : catalogues(tag, files), h(pixels)
    {
        RegisterTuningScreens();
    }
    template <class Screen>
    Screen* open(const std::string& opening)
    {
        h.route(GUIManager::GUIID::DIALOG_TUNING, opening);
        h.advance(openSettle);
        return h.screenAs<Screen>(GUIManager::GUIID::DIALOG_TUNING);
    }
    // The server's text for the dialog, then the frames that show it.
    void says(const std::string& json)
    {
        h.route(GUIManager::GUIID::DIALOG_TUNING, json);
        h.advance(saySettle);
    }
    Strings sent() const
    {
        Strings out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(GUIManager::GUIID::DIALOG_TUNING))
                out.push_back(p.json);
        return out;
    }
    bool tap(const ui::View* v)
    {
        const bool taken = v && h.tap(v);
        h.advance(0.3);
        return taken;
    }
    bool tap(const std::shared_ptr<ui::View>& v) { return tap(v.get()); }
    // The child of the given kind whose view is on screen.
    template <class T>
    static T* shownChild(ui::ViewController& of)
    {
        for (const auto& c : of.children())
            if (auto* made = dynamic_cast<T*>(c.get()); made && made->view().superview())
                return made;
        return nullptr;
    }
    ServedWebCatalogues catalogues;
    uiharness::ScreenHarness h;
    double openSettle = 0.3, saySettle = 0.1;
};

}  // namespace tuningtest
