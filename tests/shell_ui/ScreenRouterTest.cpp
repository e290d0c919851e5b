// The screen router through the app's game view: the envelope, opening, feeding and
// closing screens, the touch-controls flag, the touch gate and the spawn offer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/NotificationBanners.h"
#include "app/shell/UIHostingController.h"
#include "app/shell/ViewController.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/ios.h"
#include "tools/screenharness/ScreenHarness.h"

using GUIID = GUIManager::GUIID;

namespace {

// Stands in for a real screen and records what the router hands it: the opening JSON once, then
// each later message in order. keepsTouches goes straight into dismissTouches, the field the touch
// gate reads.
class TestScreen : public ui::ViewController, public GUIInterface {
public:
    TestScreen(GUIID id, bool keepsTouches, std::string json) : opening(std::move(json))
    {
        guiId = id;
        dismissTouches = keepsTouches;
    }
    void receiveJSON(const std::string& json) override { received.push_back(json); }
    std::string opening;
    std::vector<std::string> received;
};

// The dialog window's view: adopts the protocol itself.
class TestDialogView : public ui::View, public GUIInterface {
public:
    explicit TestDialogView(bool keepsTouches) { dismissTouches = keepsTouches; }
    void receiveJSON(const std::string&) override { ++received; }
    int received = 0;
};

// A global, because the log sink is a lambda without captures and has no scene to write to. It
// outlives each test, so RouterScene empties it first.
std::vector<std::string> gLog;

// Fixture with a harness, a captured log and a factory that makes TestScreens. Its constructor
// also resets the process-wide log sink and touch-controls flag, so what an earlier test left
// there does not count.
struct RouterScene {
    uiharness::ScreenHarness h;
    // Which ids keep touches from the game when opened.
    std::vector<int> keeping;
    int made = 0;

    RouterScene()
    {
        gLog.clear();
        DebugLog_SetSink([](const char* line) { gLog.emplace_back(line); });
        Skel_SetTouchControlsHidden(0);
        h.setFactory([this](GUIID id, const std::string& json) -> std::shared_ptr<ui::ViewController> {
            if (id == GUIID::DIALOG_VOICE || id == GUIID::DIALOG_TAB || id == GUIID::NOTIFICATION)
                return nullptr;
            ++made;
            // Looked up at open time, so an id must be in keeping before its open message is
            // routed.
            bool keeps = std::find(keeping.begin(), keeping.end(), GUIManager::rawValue(id)) != keeping.end();
            return std::make_shared<TestScreen>(id, keeps, json);
        });
    }
    // Runs before the harness member is destroyed, so lines logged during its teardown no longer
    // reach gLog.
    ~RouterScene() { DebugLog_SetSink(nullptr); }
    TestScreen* screen(GUIID id) { return h.screenAs<TestScreen>(id); }
    bool controlsShown() const { return RenderOptions::showTouchControls.load(); }
};

}  // namespace

TEST(ScreenRouter, OpenFeedAndCloseAScreenOverTheGameView)
{
    RouterScene s;
    s.h.route(GUIID::DIALOG_DINER, "{\"o\":1,\"s\":\"a\tb\"}");
    TestScreen* diner = s.screen(GUIID::DIALOG_DINER);
    ASSERT_NE(diner, nullptr);
    EXPECT_EQ(diner->opening, R"({"o":1,"s":"a\tb"})") << "the screen gets the escaped bytes, envelope included";
    EXPECT_EQ(diner->parent(), &s.h.game());
    EXPECT_EQ(s.h.game().view().subviews().back().get(), &diner->view()) << "topmost over the game view";
    EXPECT_EQ(diner->view().backgroundColor(), ui::Color::clear());
    EXPECT_EQ(diner->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);

    s.h.route(GUIID::DIALOG_DINER, R"({"o":1,"x":2})");
    EXPECT_EQ(s.made, 1) << "a second open of an open id is dropped";
    EXPECT_EQ(s.screen(GUIID::DIALOG_DINER), diner);

    s.h.route(GUIID::DIALOG_DINER, R"({"t":3})");
    // A null "o" counts as no open request, so the whole message is delivered as data instead of
    // being dropped as a second open.
    s.h.route(GUIID::DIALOG_DINER, R"({"o":null,"v":1})");
    EXPECT_EQ(diner->received, (std::vector<std::string>{R"({"t":3})", R"({"o":null,"v":1})"}));

    s.h.route(GUIID::DIALOG_DINER, R"({"c":1})");
    EXPECT_EQ(s.screen(GUIID::DIALOG_DINER), nullptr);
    EXPECT_TRUE(s.h.game().children().empty());
    EXPECT_TRUE(s.h.game().view().subviews().empty());
}

TEST(ScreenRouter, DataForAClosedIdAndUndecodableTextsAreDropped)
{
    RouterScene s;
    s.h.route(GUIID::DIALOG_DINER, R"({"t":1})");
    EXPECT_TRUE(gLog.empty()) << "data for a screen that is not open is dropped silently";
    s.h.route(GUIID::DIALOG_INVALID, R"({"o":1})");
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(s.made, 0);
    EXPECT_FALSE(s.h.route(GUIID::DIALOG_DINER, R"({"o":"1"})"));
    EXPECT_FALSE(s.h.route(GUIID::DIALOG_DINER, "{\"o\":\t1}")) << "a tab between tokens cannot be decoded";
    EXPECT_EQ(s.made, 0);
    EXPECT_EQ(gLog.size(), 2u) << "each undecodable message is written to the log";
}

TEST(ScreenRouter, TouchControlsFollowTheListedIds)
{
    RouterScene s;
    s.h.route(GUIID::DIALOG_RENT, R"({"o":1})");
    EXPECT_TRUE(s.controlsShown()) << "rent is not listed";
    s.h.route(GUIID::DIALOG_TAB, R"({"o":1})");
    EXPECT_FALSE(s.controlsShown()) << "an open of a listed id hides them even when no screen is made";
    s.h.route(GUIID::DIALOG_TAB, R"({"c":1})");
    EXPECT_TRUE(s.controlsShown());

    s.h.route(GUIID::DIALOG_MENU, R"({"o":1})");
    // The flag is one on/off value, not a count: menu hides the controls, donate hides them again,
    // and donate's close shows them with the menu still open.
    s.h.route(GUIID::DONATE, R"({"o":1})");
    s.h.route(GUIID::DONATE, R"({"c":1})");
    EXPECT_TRUE(s.controlsShown()) << "one close shows them although another listed screen is open";
    EXPECT_NE(s.screen(GUIID::DIALOG_MENU), nullptr);

    GUIManager::shared().openInterface(GUIID::DIALOG_PLAYER_LIST, "");
    EXPECT_TRUE(s.controlsShown()) << "a direct open leaves the flag";
    Skel_SetTouchControlsHidden(1);
    s.h.route(GUIID::DIALOG_DINER, R"({"c":1})");
    EXPECT_FALSE(s.controlsShown()) << "closing an unlisted id leaves the flag";
}

TEST(ScreenRouter, EveryOpenButANotificationReleasesTheGamesTouches)
{
    RouterScene s;
    std::vector<std::string> shown;
    NotificationBanners::setShowHandler([&](const std::string& json) { shown.push_back(json); });
    s.h.route(GUIID::DIALOG_VOICE, R"({"o":1})");
    ASSERT_EQ(s.h.touchPosts().size(), 3u) << "even an id that makes no screen";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.h.touchPosts()[i].action, 1);
        EXPECT_EQ(s.h.touchPosts()[i].index, i);
    }
    s.h.clearTouchPosts();
    // Both messages use the same id. If the first filled a slot, the second would be dropped as a
    // repeated open and shown would hold one entry.
    s.h.route(GUIID::NOTIFICATION, R"({"o":1,"m":"a"})");
    s.h.route(GUIID::NOTIFICATION, R"({"o":1,"m":"b"})");
    EXPECT_TRUE(s.h.touchPosts().empty());
    EXPECT_EQ(shown.size(), 2u) << "notifications fill no slot, so they can follow each other";
    EXPECT_EQ(s.h.screen(GUIID::NOTIFICATION), nullptr);
    // The handler captures the local vector by reference, so it has to be removed before the test
    // returns.
    NotificationBanners::setShowHandler(nullptr);
}

TEST(ScreenRouter, BannersStayInFrontOfNewScreens)
{
    RouterScene s;
    auto banner = ui::make<ui::View>(ui::Rect{0, 0, 100, 20});
    s.h.game().view().addSubview(banner);
    NotificationBanners::banners().push_back(banner);
    s.h.route(GUIID::DIALOG_DINER, R"({"o":1})");
    EXPECT_EQ(s.h.game().view().subviews().back(), banner);
    // The list is shared by everything that calls banners(), so it is emptied to keep this view
    // out of later tests.
    NotificationBanners::banners().clear();
}

TEST(ScreenRouter, MessagesAfterACloseInOneTurnApplyInOrder)
{
    RouterScene s;
    s.h.route(GUIID::DIALOG_DINER, R"({"o":1})");
    TestScreen* first = s.screen(GUIID::DIALOG_DINER);
    // The manager is called directly, so the close, the open and the data all arrive before settle
    // lets queued work run. Through route, a close has already taken effect by the next line, and
    // this order could not be tested.
    GUIManager::shared().onJsonData(GUIID::DIALOG_DINER, R"({"c":1})");
    GUIManager::shared().onJsonData(GUIID::DIALOG_DINER, R"({"o":1,"n":2})");
    GUIManager::shared().onJsonData(GUIID::DIALOG_DINER, R"({"t":5})");
    EXPECT_TRUE(first->received.empty()) << "data after the close is not the closing screen's";
    s.h.settle();
    TestScreen* second = s.screen(GUIID::DIALOG_DINER);
    ASSERT_NE(second, nullptr) << "the reopened screen shows";
    EXPECT_EQ(s.made, 2);
    EXPECT_EQ(second->opening, R"({"o":1,"n":2})");
    EXPECT_EQ(second->received, (std::vector<std::string>{R"({"t":5})"}));

    // Close, open, close: the id ends closed; close-all holds back every id the same way.
    GUIManager::shared().onJsonData(GUIID::DIALOG_DINER, R"({"c":1})");
    GUIManager::shared().onJsonData(GUIID::DIALOG_DINER, R"({"o":1})");
    GUIManager::shared().onJsonData(GUIID::DIALOG_DINER, R"({"c":1})");
    s.h.settle();
    EXPECT_EQ(s.screen(GUIID::DIALOG_DINER), nullptr);
    // One for the first open, one for the reopen and one for the open between the two closes: that
    // screen is really built before the last close removes it.
    EXPECT_EQ(s.made, 3);
    GUIManager::shared().closeAllInterfaces();
    GUIManager::shared().onJsonData(GUIID::DIALOG_MENU, R"({"o":1})");
    s.h.settle();
    EXPECT_NE(s.screen(GUIID::DIALOG_MENU), nullptr);
}

TEST(ScreenRouter, CloseAllShowsTheControlsAndRemovesEveryScreenLater)
{
    RouterScene s;
    s.h.route(GUIID::DIALOG_MENU, R"({"o":1})");
    s.h.route(GUIID::DIALOG_DINER, R"({"o":1})");
    EXPECT_FALSE(s.controlsShown());
    GUIManager::shared().closeAllInterfaces();
    EXPECT_TRUE(s.controlsShown());
    EXPECT_NE(s.screen(GUIID::DIALOG_DINER), nullptr) << "the removals wait for the main queue";
    s.h.settle();
    EXPECT_EQ(s.screen(GUIID::DIALOG_DINER), nullptr);
    EXPECT_EQ(s.screen(GUIID::DIALOG_MENU), nullptr);
    EXPECT_TRUE(s.h.game().view().subviews().empty());

    Skel_SetTouchControlsHidden(1);
    GUIManager::shared().closeAllInterfaces();
    s.h.settle();
    EXPECT_TRUE(s.controlsShown()) << "close-all with nothing open still shows them";
}

// Each case opens its screens in a fresh scene, may add the dialog, then asks the gate. The cases
// describe a walk up the raw ids: a slot that keeps touches blocks, and the dialog's answer ends
// the walk. So screen 40 keeping touches does not matter once the dialog lets them through, but
// screen 3 is met before the dialog and blocks.
TEST(ScreenRouter, TheTouchGateFollowsDismissTouchesAndTheDialogWindowFirst)
{
    struct Case {
        std::vector<std::pair<int, bool>> screens;  // raw id, keeps touches
        int dialog;                                 // -1 none, 0 lets touches through, 1 keeps them
        bool passes;
    } cases[] = {
        {{}, -1, true},
        {{{3, false}}, -1, true},
        {{{3, true}}, -1, false},
        {{{3, false}, {40, true}}, -1, false},
        {{{40, true}}, 0, true},   // the dialog answers before slots above it are looked at
        {{{3, true}}, 0, false},   // a slot below it still blocks
        {{}, 1, false},
    };
    for (const Case& c : cases) {
        RouterScene s;
        for (auto [raw, keeps] : c.screens)
            if (keeps)
                s.keeping.push_back(raw);
        for (auto [raw, keeps] : c.screens)
            s.h.route(*GUIManager::caseForRawValue(raw), R"({"o":1})");
        if (c.dialog >= 0) {
            auto dialog = std::make_shared<TestDialogView>(c.dialog == 1);
            // Replaces the scene's factory only after the other screens are open. The shared
            // pointer is captured so the test can still read the view's counter while the hosting
            // controller shows it.
            s.h.setFactory([dialog](GUIID, const std::string&) { return std::make_shared<UIHostingController>(dialog); });
            s.h.route(GUIID::DIALOG_WINDOW_VEXA, R"({"o":1})");
            s.h.route(GUIID::DIALOG_WINDOW_VEXA, R"({"t":1})");
            EXPECT_EQ(dialog->received, 0) << "the hosted dialog gets no data";
        }
        // The index comes from the element's address, which works only because c is a reference
        // into cases and not a copy.
        EXPECT_EQ(GUIManager::shared().canPassTouchesToGame(), c.passes) << "case " << (&c - cases);
    }
}

TEST(ScreenRouter, PauseScreenHidesTheTutorialWithoutClosingIt)
{
    RouterScene s;
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"o":1})");
    TestScreen* tutorial = s.screen(GUIID::DIALOG_TUTORIAL);
    ASSERT_NE(tutorial, nullptr);
    s.h.setFactory(nullptr);  // the screen table: the pause screen's own maker is not in this build
    GUIManager::shared().setFactoryOverride(nullptr);
    s.h.route(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
    // The open of the pause id alone hides the tutorial's view; no pause screen has to exist for
    // it. The tutorial keeps its slot, as the next check shows.
    EXPECT_TRUE(tutorial->view().isHidden());
    EXPECT_EQ(s.screen(GUIID::DIALOG_TUTORIAL), tutorial);
}

TEST(ScreenRouter, TheScreenTableMakesRegisteredScreensAndNothingForOthers)
{
    RouterScene s;
    GUIManager::shared().setFactoryOverride(nullptr);
    std::string given;
    // Makers are registered by class name, and the table leads from the id to that name. This one
    // captures given by reference, so it is unregistered below before given goes away.
    GUIManager::registerScreen("FuelFillViewController", [&](const std::string& json, const GUIManager::ScreenChoice&) {
        given = json;
        return std::make_shared<TestScreen>(GUIID::DIALOG_FUELFILL, true, json);
    });
    s.h.route(GUIID::DIALOG_FUELFILL, R"({"o":1,"l":5})");
    EXPECT_NE(s.h.screen(GUIID::DIALOG_FUELFILL), nullptr);
    EXPECT_EQ(given, R"({"o":1,"l":5})");
    GUIManager::registerScreen("FuelFillViewController", nullptr);

    gLog.clear();
    s.h.route(GUIID::DIALOG_HACK, R"({"o":1})");
    EXPECT_EQ(s.h.screen(GUIID::DIALOG_HACK), nullptr);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("HaxViewController"), std::string::npos);

    s.h.route(GUIID::DIALOG_CHOOSE_SERVER, R"({"o":1})");
    EXPECT_STREQ(s.h.screen(GUIID::DIALOG_CHOOSE_SERVER)->className(), "ChooseServerPlaceholder")
        << "a stand-in until the account screens land";
}

// The offer opens when the show key is "1" or absent and the list holds at least one non-zero
// entry; {0, 1} passes, while {0, 0}, an empty list and a missing list do not. Nothing here
// removes the keys, so the missing ones rely on a new scene starting with empty defaults.
TEST(ScreenRouter, SpawnOffersTheSocialLinkSevenSecondsLaterWhenAllowed)
{
    struct Case {
        const char* show;               // "IsToShowConnectSocialNetworks", null: absent
        std::vector<int64_t> connected; // "ConnectSocailButton"
        bool hasList;
        bool offered;
    } cases[] = {
        {"1", {1, 0}, true, true},
        {nullptr, {0, 1}, true, true},
        {"1", {0, 0}, true, false},
        {"0", {1, 1}, true, false},
        {"1", {}, false, false},
        {"1", {}, true, false},
    };
    for (const Case& c : cases) {
        RouterScene s;
        auto& defaults = ui::UserDefaults::standard();
        if (c.show)
            defaults.set("IsToShowConnectSocialNetworks", c.show);
        if (c.hasList)
            defaults.set("ConnectSocailButton", c.connected);
        GUIManager::shared().onSpawn();
        // The two steps end at 6.9 and 7.1 seconds, one on each side of the seven-second delay, on
        // the harness's clock.
        s.h.advance(6.9);
        EXPECT_EQ(s.made, 0);
        s.h.advance(0.2);
        EXPECT_EQ(s.screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK) != nullptr, c.offered) << "case " << (&c - cases);
        // When the offer was made it still fills its slot, so the second timer adds no screen and
        // made stays 1; otherwise it stays 0.
        GUIManager::shared().onSpawn();
        s.h.advance(7.1);
        EXPECT_EQ(s.made, c.offered ? 1 : 0) << "a spawn while the offer is open opens nothing new";
    }
}
