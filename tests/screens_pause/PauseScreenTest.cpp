/*
 * Drives the pause menu and its map child through the router and checks what the views show, what
 * is posted to the native game and how the native flags are left. Tests that open a menu start
 * from a fresh harness, put the saved server, player name or settings in place first, then tap and
 * advance the kit's clock. Posts on the menu's id carry a "b" code: 1 turns the map on, 2 turns it
 * off and 3 returns to the game with the settings record in "s". Visibility, touch passing and the
 * overlay flag are checked together because the menu and the map switch them together.
 */
#include <gtest/gtest.h>

#include "PauseTestSupport.h"
#include "app/screens/pause/PauseScreenViewController.h"
#include "app/screens/pause/PauseSettingsRecord.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "tests/support/LongestServerTexts.h"

using GUIID = GUIManager::GUIID;
using nlohmann::json;

namespace {

// The caption is built from "firstname", upper-cased, so this record gives "- RED server". Tests
// derive broken or Cyrillic variants by replacing text in it, so the quoted "red" and "port" must
// stay findable.
const char* const kSavedRed =
    R"({"online":"10","maxonline":"1000","color":"#FF0000","x2":"0","key":"k","name":"Red","firstname":"red",)"
    R"("url":"u","ip":"127.0.0.1","port":"7777"})";

// Starts a test with the menu already open. The base constructor has registered the screens and
// reset the native state before the body here routes the open message.
struct PauseMenu : PauseHarness {
    PauseMenu()
    {
        // The result is null when the router made no menu or one of another type, so tests assert
        // it before use.
        menu = open<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
        h.settle();
    }
    // Returns the menu's direct subviews without the map child's root view, which sits in the same
    // parent but must stay visible while the rest hide. A settings child is not filtered out. The
    // raw pointers last only as long as the view tree keeps those views.
    std::vector<ui::View*> elements() const
    {
        std::vector<ui::View*> out;
        for (auto& sub : menu->view().subviews())
            if (!menu->mapVC || sub.get() != &menu->mapVC->view())
                out.push_back(sub.get());
        return out;
    }
    // An empty list counts as failure, so a menu that built no views cannot pass as visible.
    bool allElementsVisible() const
    {
        for (auto* v : elements())
            if (v->isHidden())
                return false;
        return !elements().empty();
    }
    bool noElementVisible() const
    {
        for (auto* v : elements())
            if (!v->isHidden())
                return false;
        return true;
    }
    // A shared reference keeps the controller alive even if the router drops it during a test. As
    // a member of the derived struct it is released before the harness base resets the native
    // state.
    std::shared_ptr<PauseScreenViewController> menu;
};

// The full key set of the record sent on return. Checking that each key is present and that the
// sizes match also rules out extra keys.
const std::vector<std::string> kRecordKeys = {"res",  "water",       "refl",    "shad",     "dd",
                                              "effect", "fps",       "ssaa",    "carcontrols", "joysens",
                                              "camSensX", "camSensY", "lookBehind", "speakervol", "mutemicro",
                                              "showspeakers", "showvoicechat"};

// A complete stored dictionary whose values differ from the defaults wherever they reach the
// record, for example fps 60 against 30 and mutemicro 9 against 5. A default that slips through
// therefore shows up as a mismatch.
json StoredSettings()
{
    return json{{"shadowQuality", 2}, {"farOfDrawing", 3}, {"reflection", 1},   {"effectQuality", 2},
                {"waterQuality", 3},  {"fps", 60},         {"fxaa", true},       {"volume", 80},
                {"usersVolume", 57},  {"microOff", 9},     {"displayUsers", false}, {"voiceChat", true},
                {"backView", false},  {"control", 2},      {"joysens", 0.5},     {"camSensX", 1.3},
                {"camSensY", 0.7},    {"speakervol", 57},  {"mutemicro", 9},     {"showspeakers", false},
                {"showvoicechat", true}};
}

}  // namespace

TEST(PauseMenu, TheNativePauseControlOpensTheMenuWithClockNicknameAndServer)
{
    // The harness comes first because its constructor publishes an empty player name, which would
    // wipe one published earlier.
    PauseHarness p;
    ui::UserDefaults::standard().set("MyServer", kSavedRed);
    LocalPlayerView_Publish(7, "Ivan_Petrov");
    // The native pause control pauses and hands the app its open envelope.
    PauseMenu_TapPauseControl();
    // The pause is already in force before the app settles; the menu itself is looked up only
    // after settling.
    EXPECT_TRUE(PauseMenu_IsPaused());
    p.h.settle();
    auto* menu = p.h.screenAs<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->dismissTouches);
    EXPECT_FALSE(GUIManager::shared().canPassTouchesToGame());
    EXPECT_FALSE(PauseHarness::overlayShown()) << "the menu hides the native overlay";
    EXPECT_EQ(menu->nickName->text(), "Ivan_Petrov");
    EXPECT_EQ(menu->serverName->text(), "- RED server");
    p.h.advance(1.0);
    EXPECT_EQ(menu->timeLabel->text(), "00:01");
    // The clock is cumulative: 1 s and then 60 s more make 61 s, shown as "01:01".
    p.h.advance(60.0);
    EXPECT_EQ(menu->timeLabel->text(), "01:01");
    EXPECT_TRUE(p.h.posts().empty()) << "opening sends nothing";
}

TEST(PauseMenu, ElapsedTimeReadsMinutesAndSeconds)
{
    // Minutes are not carried into hours: 6001 s is 100 * 60 + 1 and reads "100:01". Both parts
    // are padded to two digits, and 59, 599 and 600 cover the carry from seconds to minutes.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {1, "00:01"}, {61, "01:01"}, {599, "09:59"}, {600, "10:00"}, {6001, "100:01"}, {0, "00:00"}, {59, "00:59"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PauseElapsedText(seconds), text) << seconds;
}

TEST(PauseMenu, TheSavedServerNamesTheServerAndBadRecordsLeaveTheLabel)
{
    struct Case {
        std::optional<std::string> saved;  // none: no default
        std::optional<std::string> caption;
        bool error;
    };
    std::string cyrillic = kSavedRed;
    // The search is case-sensitive and includes the quotes, so it skips the name "Red" and hits
    // the "firstname" value. The expected capitals show that upper-casing covers Cyrillic as well
    // as ASCII.
    cyrillic.replace(cyrillic.find("\"red\""), 5, "\"москва\"");
    std::string missingField = kSavedRed;
    // Renaming the key keeps the JSON valid while taking the field away, which separates a missing
    // field from a parse failure.
    missingField.replace(missingField.find("\"port\""), 6, "\"porta\"");
    // A missing default is a normal state and gives no caption and no error. A record that is
    // present but unusable gives no caption and an error: a field missing, text that is not JSON,
    // an array instead of an object, or 40000 blanks.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, false},
        {std::string(kSavedRed), "- RED server", false},
        {cyrillic, "- МОСКВА server", false},
        {missingField, std::nullopt, true},
        {std::string("not json"), std::nullopt, true},
        {std::string("[1,2]"), std::nullopt, true},
        {std::string(40000, ' '), std::nullopt, true},
    };
    for (const auto& c : cases) {
        PauseHarness p;
        // With no saved value the key stays unset, which is a different case from storing an empty
        // string.
        if (c.saved)
            ui::UserDefaults::standard().set("MyServer", *c.saved);
        std::string error;
        EXPECT_EQ(PauseServerCaption(&error), c.caption) << c.saved.value_or("(none)").substr(0, 40);
        EXPECT_EQ(!error.empty(), c.error);
        auto menu = p.open<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
        ASSERT_NE(menu, nullptr);
        // The same record goes through the opened menu as well, so a failed caption must leave the
        // label empty and still let the screen open.
        EXPECT_EQ(menu->serverName->text(), c.caption.value_or("")) << "the label keeps its text";
    }
}

TEST(PauseMenu, TheMapSwitchesTheNativeMapOnAndOffAndTheMenuComesBack)
{
    PauseMenu m;
    ASSERT_NE(m.menu, nullptr);
    ASSERT_TRUE(m.h.tap(m.menu->mapButton.get()));
    m.h.settle();
    ASSERT_NE(m.menu->mapVC, nullptr);
    EXPECT_EQ(m.sent(GUIID::DIALOG_PAUSEMENU), (std::vector<json>{json{{"b", 1}}}));
    EXPECT_TRUE(m.noElementVisible());
    EXPECT_FALSE(m.menu->dismissTouches) << "the native map takes the game's touches";
    EXPECT_TRUE(GUIManager::shared().canPassTouchesToGame());
    EXPECT_TRUE(PauseHarness::overlayShown()) << "the native overlay draws the map";
    EXPECT_TRUE(m.h.isVisible(m.menu->mapVC->backButton.get()));

    // This shared copy keeps the button alive after the map controller is gone, so its missing
    // superview can be checked at the end.
    auto back = m.menu->mapVC->backButton;
    ASSERT_TRUE(m.h.tap(back.get()));
    // The tap alone must not close the map: the only post so far is the earlier {"b":1}, and
    // {"b":2} follows once the clock has moved on.
    EXPECT_EQ(m.sent(GUIID::DIALOG_PAUSEMENU).size(), 1u) << "off only once the press has played";
    EXPECT_NE(m.menu->mapVC, nullptr);
    m.h.advance(0.5);
    EXPECT_EQ(m.sent(GUIID::DIALOG_PAUSEMENU), (std::vector<json>{json{{"b", 1}}, json{{"b", 2}}}));
    EXPECT_EQ(m.menu->mapVC, nullptr);
    EXPECT_TRUE(m.allElementsVisible());
    EXPECT_TRUE(m.menu->dismissTouches);
    EXPECT_FALSE(GUIManager::shared().canPassTouchesToGame());
    EXPECT_FALSE(PauseHarness::overlayShown());
    EXPECT_TRUE(m.menu->children().empty());
    EXPECT_EQ(back->superview(), nullptr);

    // Open again and tap back twice during the press: the map closes once.
    m.h.clearPosts();
    // The posts were cleared above, so the final comparison sees just this second round of on and
    // off.
    ASSERT_TRUE(m.h.tap(m.menu->mapButton.get()));
    m.h.settle();
    ASSERT_NE(m.menu->mapVC, nullptr);
    // The first map was detached when it closed, so the button has to be fetched again from the
    // new map controller.
    back = m.menu->mapVC->backButton;
    ASSERT_TRUE(m.h.tap(back.get()));
    // The button still accepts this second tap because the map is open until the press ends. The
    // single {"b":2} expected below shows that the close is not queued twice.
    ASSERT_TRUE(m.h.tap(back.get()));
    m.h.advance(0.5);
    EXPECT_EQ(m.sent(GUIID::DIALOG_PAUSEMENU), (std::vector<json>{json{{"b", 1}}, json{{"b", 2}}}));
    EXPECT_TRUE(m.allElementsVisible());
    EXPECT_TRUE(m.menu->dismissTouches);
    EXPECT_FALSE(PauseHarness::overlayShown());
}

TEST(PauseMenu, ReturningSendsTheSettingsRecordOnceAndClosesTheMenu)
{
    PauseHarness p;
    // A tutorial hint is hidden under the menu and shown again on return.
    p.h.route(GUIID::DIALOG_TUTORIAL, R"({"o":1,"s":"Подсказка"})");
    ui::ViewController* tutorial = p.h.screen(GUIID::DIALOG_TUTORIAL);
    ASSERT_NE(tutorial, nullptr);
    auto menu = p.open<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(tutorial->view().isHidden());
    p.h.settle();
    ASSERT_TRUE(p.h.tap(menu->returnToGame.get()));
    p.h.settle();
    auto sent = p.sent(GUIID::DIALOG_PAUSEMENU);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["b"], 3);
    ASSERT_TRUE(sent[0]["s"].is_object());
    for (const auto& key : kRecordKeys)
        EXPECT_TRUE(sent[0]["s"].contains(key)) << key;
    // Together with the loop above, an equal size means the record holds exactly the listed keys.
    EXPECT_EQ(sent[0]["s"].size(), kRecordKeys.size());
    EXPECT_EQ(sent[0]["s"]["fps"], 30) << "nothing stored: the default record";
    EXPECT_EQ(p.h.screen(GUIID::DIALOG_PAUSEMENU), nullptr);
    EXPECT_TRUE(PauseHarness::overlayShown());
    EXPECT_FALSE(tutorial->view().isHidden());
    EXPECT_EQ(p.h.posts().size(), 1u) << "nothing else was posted, on any id";
}

TEST(PauseMenu, TheRecordComesFromTheStoredSettingsOrIsTheDefaultWhole)
{
    struct Case {
        const char* what;
        std::function<void(json&)> edit;  // applied to the stored dictionary; null: nothing stored
        json expected;                    // a subset of the record
    };
    // The record expected when nothing usable is stored. Flags are the numbers 0 and 1 here, not
    // JSON booleans, and the JSON comparison treats false and 0 as different.
    const json defaults = {{"res", 100}, {"water", 1}, {"refl", 0}, {"shad", 0}, {"dd", 1}, {"effect", 1},
                           {"fps", 30}, {"ssaa", 0}, {"carcontrols", 0}, {"joysens", 1.0}, {"camSensX", 1.0},
                           {"camSensY", 1.0}, {"lookBehind", 1}, {"speakervol", 100}, {"mutemicro", 5},
                           {"showspeakers", 1}, {"showvoicechat", 0}};
    // One missing or unusable value discards the whole stored dictionary instead of patching that
    // field: a fractional "reflection" also resets fps to 30. A number such as 2.0 still counts as
    // whole. The stored names differ from the record's, so farOfDrawing 3 becomes dd 3 and
    // backView true becomes lookBehind 1.
    const std::vector<Case> cases = {
        {"nothing stored", nullptr, defaults},
        {"all stored", [](json&) {},
         {{"res", 100}, {"water", 3}, {"refl", 1}, {"shad", 2}, {"dd", 3}, {"effect", 2}, {"fps", 60}, {"ssaa", 1},
          {"carcontrols", 2}, {"joysens", 0.5}, {"lookBehind", 0}, {"speakervol", 57}, {"mutemicro", 9},
          {"showspeakers", 0}, {"showvoicechat", 1}}},
        {"backView true", [](json& d) { d["backView"] = true; }, {{"lookBehind", 1}}},
        {"a whole 2.0", [](json& d) { d["fps"] = 2.0; }, {{"fps", 2}}},
        {"speakervol missing", [](json& d) { d.erase("speakervol"); }, defaults},
        {"a fraction where a whole number goes", [](json& d) { d["reflection"] = 2.5; }, defaults},
        {"text where a number goes", [](json& d) { d["fps"] = "60"; }, defaults},
        {"a number out of range", [](json& d) { d["fps"] = 1e12; }, defaults},
        {"text where a Boolean goes", [](json& d) { d["fxaa"] = "yes"; }, defaults},
        {"not a dictionary", [](json& d) { d = json::array({1, 2}); }, defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PauseHarness p;
        // A null function is false, so nothing is stored. The empty lambda of "all stored" is not
        // null and saves the dictionary unchanged.
        if (c.edit) {
            json stored = StoredSettings();
            c.edit(stored);
            ASSERT_TRUE(ui::UserDefaults::standard().setJSON("settings", stored.dump()));
        }
        json record = json::parse(PauseSettingsRecordJson());
        EXPECT_EQ(record.size(), kRecordKeys.size());
        for (const auto& [key, value] : c.expected.items()) {
            // Sensitivities are compared as floats with a tolerance, since a value may pass
            // through single precision on its way into the record. The other values must match
            // exactly.
            if (value.is_number_float())
                EXPECT_FLOAT_EQ(record[key].get<float>(), value.get<float>()) << key;
            else
                EXPECT_EQ(record[key], value) << key;
        }
    }
}

TEST(PauseMenu, DataMessagesChangeNothingAndASecondOpenMakesNoSecondMenu)
{
    PauseMenu m;
    ASSERT_NE(m.menu, nullptr);
    // This has the form of the menu's own return post, but arriving from outside it must neither
    // close the menu nor be echoed.
    m.h.route(GUIID::DIALOG_PAUSEMENU, R"({"b":3})");
    m.h.route(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
    // Comparing the address shows that the second open kept the same controller instead of
    // replacing it.
    EXPECT_EQ(m.h.screen(GUIID::DIALOG_PAUSEMENU), m.menu.get());
    EXPECT_TRUE(m.allElementsVisible());
    EXPECT_TRUE(m.menu->dismissTouches);
    // Checked before the close below, because a close from the router makes the menu post {"b":3}
    // to end the pause.
    EXPECT_TRUE(m.h.posts().empty());
    // The router closing the id ends the menu and its timer.
    m.h.route(GUIID::DIALOG_PAUSEMENU, R"({"c":1})");
    EXPECT_EQ(m.h.screen(GUIID::DIALOG_PAUSEMENU), nullptr);
}

TEST(PauseMenu, TheSettingsTileOpensTheSettingsScreenAsAChildByItsClassName)
{
    {
        // No settings screen is registered in this block, so the tap finds no class to create and
        // the menu must not hide its tiles.
        PauseMenu m;
        ASSERT_TRUE(m.h.tap(m.menu->settingsButton.get()));
        m.h.settle();
        EXPECT_TRUE(m.allElementsVisible()) << "without a settings screen the menu stays";
        EXPECT_TRUE(m.menu->children().empty());
    }
    // A weak reference leaves ownership to the menu: if the menu did not keep its child, the lock
    // below would return null.
    std::weak_ptr<ui::ViewController> made;
    GUIManager::registerScreen("SettingsViewController", [&made](const std::string&, const GUIManager::ScreenChoice&) {
        auto vc = std::make_shared<ui::ViewController>();
        auto bg = ui::make<ui::View>();
        // The settings screen's background is found by this name and hidden when it is shown
        // inside the menu.
        bg->setName("bgImageView");
        vc->view().addSubview(bg);
        made = vc;
        return vc;
    });
    {
        PauseMenu m;
        ASSERT_TRUE(m.h.tap(m.menu->settingsButton.get()));
        m.h.settle();
        auto settings = made.lock();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->parent(), m.menu.get());
        EXPECT_EQ(settings->view().superview(), &m.menu->view());
        EXPECT_EQ(settings->view().frame(), m.menu->view().bounds());
        EXPECT_TRUE(settings->view().subviews().front()->isHidden()) << "the menu's background shows through";
        // The list still includes the settings view, because only the map's view is filtered out,
        // so it is skipped by address.
        for (auto* v : m.elements()) {
            if (v != &settings->view()) {
                EXPECT_TRUE(v->isHidden());
            }
        }
        EXPECT_TRUE(m.menu->dismissTouches);
        EXPECT_FALSE(PauseHarness::overlayShown());
    }
    // The screen table outlives the test and the factory holds a reference to the local weak
    // pointer, so it is unregistered before that variable goes away.
    GUIManager::registerScreen("SettingsViewController", nullptr);
}

TEST(PauseMenu, Snapshot)
{
    PauseHarness p;
    ui::UserDefaults::standard().set("MyServer", kSavedRed);
    LocalPlayerView_Publish(7, "Ivan_Petrov");
    auto menu = p.open<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
    ASSERT_NE(menu, nullptr);
    // A fixed advance makes the clock label the same in every run; 75 s reads "01:15".
    p.h.advance(75.0);
    auto r = p.h.snapshot("pause_menu");
    EXPECT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(p.h.tap(menu->mapButton.get()));
    p.h.settle();
    r = p.h.snapshot("pause_map");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(PauseMenu, TabletSnapshot)
{
    PauseHarness p(1180, 820);
    LocalPlayerView_Publish(7, "Ivan_Petrov");
    ui::UserDefaults::standard().set("MyServer", kSavedRed);
    auto menu = p.open<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
    ASSERT_NE(menu, nullptr);
    // 601 s is 10 * 60 + 1, so the tablet picture has two-digit minutes.
    p.h.advance(601.0);
    EXPECT_EQ(menu->timeLabel->text(), "10:01");
    auto r = p.h.snapshot("pause_menu_tablet");
    EXPECT_TRUE(r.ok) << r.message;
}

// The longest nickname and the highest id the game names the player by read whole in every
// window the fit check lays the menu out in.
TEST(PauseMenu, TheLongestNickFitsEveryWindow)
{
    PauseHarness p;
    ui::UserDefaults::standard().set("MyServer", kSavedRed);
    LocalPlayerView_Publish(999, longest::kNick.c_str());
    auto menu = p.open<PauseScreenViewController>(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
    ASSERT_NE(menu, nullptr);
    p.h.advance(75.0);
    // The whole nickname must be in the label's text first, since a string cut short beforehand
    // would fit without any complaint. An empty fit report means nothing was found that does not
    // fit.
    ASSERT_NE(menu->nickName->text().find(longest::kNick), std::string::npos) << menu->nickName->text();
    EXPECT_EQ(p.h.fitReport(), "");
}
