// The settings screen and its panels over a stand-in pause screen in the screen harness:
// what the panels show and store, the sections, the button placement, and a slider's
// change reaching the native game's settings reader when the player returns.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/settings/SettingsScreens.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/GamePost.h"
#include "app/shell/UIScreen.h"
#include "app/shell/ui/SettingsPopups.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Label.h"
#include "src/core/GameSettings.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/MainThread.h"
#include "tests/screens_settings/SettingsTestSupport.h"
#include "tools/screenharness/ScreenHarness.h"

using GUIID = GUIManager::GUIID;
using json = nlohmann::json;
using namespace settingstest;

namespace {

struct SettingsScreen : testing::Test {
    SettingsScreen()
    {
        RegisterSettingsScreens();
        h.setFactory([](GUIID id, const std::string&) -> std::shared_ptr<ui::ViewController> {
            if (id == GUIID::DIALOG_PAUSEMENU)
                return std::make_shared<StandInPause>();
            return nullptr;
        });
        // The main screen object is shared by the process and tests set its rate to 60 or 120, so
        // the value found here is put back in the destructor.
        maxFps_ = UIScreen::main().maximumFramesPerSecond;
    }
    ~SettingsScreen() override
    {
        UIScreen::main().maximumFramesPerSecond = maxFps_;
        GUIManager::shared().reset();
    }
    // The pause screen opened by the native pause control, then its settings action.
    std::shared_ptr<SettingsViewController> openFromPause()
    {
        h.route(GUIID::DIALOG_PAUSEMENU, R"({"o":1})");
        // The cast gives null if the id holds no screen or one of another type; callers then get a
        // null settings screen and stop at their first assertion.
        pause = std::dynamic_pointer_cast<StandInPause>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_PAUSEMENU)]);
        if (!pause)
            return nullptr;
        auto s = pause->openSettings();
        h.advance(0.1);
        return s;
    }
    // The start screen's settings button: no pause screen, nothing hidden.
    std::shared_ptr<SettingsViewController> openFromStart()
    {
        // The host is a member so that the parent controller outlives this call; the test itself
        // receives just the settings screen.
        host = std::make_shared<ui::ViewController>();
        h.show(host);
        auto s = std::make_shared<SettingsViewController>();
        attachInterfaceView(*host, s);
        h.advance(0.1);
        return s;
    }
    void tapAtFraction(ui::Slider& slider, double fraction)
    {
        // The point is a share of the slider's whole frame, halfway down: a slider at x 100 and
        // 400 wide, tapped at 0.25, is hit at x 200. A failed assertion leaves this helper but not
        // the calling test, whose own check of the value then fails as well.
        const ui::Rect f = h.frameInWindow(&slider);
        ASSERT_TRUE(h.tapAt({f.origin.x + f.size.width * fraction, f.origin.y + f.size.height / 2}));
        h.advance(0.5);
    }
    std::string text(const std::shared_ptr<ui::Label>& l) { return l->text(); }
    std::vector<std::string> pauseJsons() const
    {
        // Keeps the order of posting and leaves out posts under other ids, so an empty result says
        // nothing about those; tests that mean no post at all look at h.posts().
        std::vector<std::string> out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(GUIID::DIALOG_PAUSEMENU))
                out.push_back(p.json);
        return out;
    }

    uiharness::ScreenHarness h;
    std::shared_ptr<StandInPause> pause;
    std::shared_ptr<ui::ViewController> host;
    int maxFps_ = 60;
};

// The thumb colour the panels give a switch that is on; IsDark() is its counterpart for off. Tests
// check it beside isOn(), because a value set in code could change one without the other.
bool IsRed(const ui::Switch& s) { return s.thumbTintColor == ui::Color::rgb(255, 59, 48); }
bool IsDark(const ui::Switch& s) { return s.thumbTintColor == ui::Color::rgb(38, 40, 54); }

// ---- the screen ----

TEST_F(SettingsScreen, OpensOnTheControlsPageWithThePanelDefaultsWhenNothingIsStored)
{
    auto s = openFromPause();
    ASSERT_TRUE(s);
    // The settings screen carries the pause menu's id, so a message posted under that id by either
    // of them would turn up in pauseJsons().
    EXPECT_EQ(s->guiId, GUIID::DIALOG_PAUSEMENU);
    EXPECT_TRUE(s->dismissTouches);
    ASSERT_EQ(s->settingsScreens.size(), 3u);
    EXPECT_EQ(s->settingsScreens[0].get(), s->controlSettings.get());
    EXPECT_EQ(s->settingsScreens[1].get(), s->soundSettings.get());
    EXPECT_EQ(s->settingsScreens[2].get(), s->graphicsSettings.get());
    EXPECT_EQ(s->scrollView->contentOffset().x, 0);
    // The pages lie side by side, each as wide as the scroll view: at a width of 800 the content
    // is 2400 and page 2 starts at 1600.
    EXPECT_EQ(s->scrollView->contentSize().width, 3 * s->scrollView->bounds().size.width);
    EXPECT_FALSE(s->scrollView->isScrollEnabled()) << "pages change only through the titles";
    EXPECT_EQ(s->titlesOfSettings[0]->textColor(), ui::Color::white());
    EXPECT_EQ(s->titlesOfSettings[1]->textColor(), ui::Color::rgb(71, 73, 96));
    EXPECT_FALSE(h.isVisible(h.find("pauseContent"))) << "the pause screen's content is hidden under the settings";
    EXPECT_EQ(s->controlSettings->autoControl->text(), "Джойстик");
    EXPECT_EQ(text(s->controlSettings->labelsForSliders[0]), "1.0");
    EXPECT_EQ(text(s->soundSettings->labelsForSliders[2]), "Отключение микрофона через: 5 секунд");
    EXPECT_TRUE(s->soundSettings->voiceChatView->isHidden());
    EXPECT_EQ(text((*s->graphicsSettings->labelsForSliders)[GraphicsSettings::kDrawDistance]), "Низкая");
    // The panel refers back to its screen through a weak pointer, so the two don't keep each other
    // alive.
    EXPECT_EQ(s->controlSettings->delegate.lock(), s);
}

TEST_F(SettingsScreen, StoredEntriesFillThePanelsEachOnItsOwn)
{
    // Mixes Booleans, whole and fractional numbers and one entry of the wrong type, and leaves
    // several keys out. An entry that is absent or unusable must not disturb its neighbours: the
    // control without one keeps the panel's own value.
    StoreDictionary(json{{"fxaa", true},
                         {"shadowQuality", 2.5},
                         {"reflection", 3},
                         {"fps", 40},
                         {"usersVolume", 37.6},
                         {"microOff", 12},
                         {"voiceChat", true},
                         {"backView", false},
                         {"control", 1},
                         {"joysens", 0.5},
                         {"waterQuality", "high"}});
    auto s = openFromPause();
    ASSERT_TRUE(s);
    GraphicsSettings& g = *s->graphicsSettings;
    EXPECT_TRUE((*g.switches)[0]->isOn());
    EXPECT_TRUE(IsRed(*(*g.switches)[0]));
    EXPECT_EQ((*g.sliders)[GraphicsSettings::kShadows]->value(), 2.5) << "between steps it stands as stored";
    EXPECT_EQ(text((*g.labelsForSliders)[GraphicsSettings::kShadows]), "Выключено") << "its label unchanged";
    // Mark n turns red once the value reaches n + 1. The stored 2.5 is past both 1 and 2, so both
    // marks are red although the slider stands on no step.
    EXPECT_EQ(g.circles[GraphicsSettings::kShadows][0]->fillColor(), ui::Color::rgb(255, 59, 48));
    EXPECT_EQ(g.circles[GraphicsSettings::kShadows][1]->fillColor(), ui::Color::rgb(255, 59, 48));
    EXPECT_EQ(text((*g.labelsForSliders)[GraphicsSettings::kReflections]), "Высокое");
    EXPECT_EQ((*g.sliders)[GraphicsSettings::kWater]->value(), 1) << "a text entry is skipped";
    EXPECT_EQ((*g.sliders)[GraphicsSettings::kFrameRate]->value(), 40);
    EXPECT_EQ(text((*g.labelsForSliders)[GraphicsSettings::kFrameRate]), "40");
    SoundSettingsNew& snd = *s->soundSettings;
    // The label drops the fraction rather than rounding: 37.6 reads 37, not 38.
    EXPECT_EQ(text(snd.labelsForSliders[1]), "37");
    EXPECT_EQ(text(snd.labelsForSliders[2]), "Отключение микрофона через: 12 секунд");
    EXPECT_TRUE(snd.switches[1]->isOn());
    EXPECT_TRUE(IsRed(*snd.switches[1]));
    EXPECT_TRUE(snd.switches[0]->isOn()) << "no \"displayUsers\": the panel's own value";
    ControlSettings& c = *s->controlSettings;
    EXPECT_FALSE(c.switches[0]->isOn());
    EXPECT_TRUE(IsDark(*c.switches[0]));
    EXPECT_EQ(c.autoControl->text(), "Кнопки");
    EXPECT_EQ(text(c.labelsForSliders[0]), "0.5");
    // No camera entry is stored, so this slider stays at 1.0 while "joysens" moves just the first
    // one.
    EXPECT_EQ(text(c.labelsForSliders[1]), "1.0");
}

TEST_F(SettingsScreen, ATitleTapShowsItsPageAndTheIndicatorsForThreeSeconds)
{
    auto s = openFromPause();
    ASSERT_TRUE(s);
    ASSERT_TRUE(h.tap(s->titlesOfSettings[2].get()));
    h.advance(0.5);
    EXPECT_EQ(s->scrollView->contentOffset().x, 2 * s->scrollView->bounds().size.width);
    EXPECT_EQ(s->activeSettings, 2);
    EXPECT_EQ(s->titlesOfSettings[2]->textColor(), ui::Color::white());
    EXPECT_EQ(s->titlesOfSettings[0]->textColor(), ui::Color::rgb(71, 73, 96));
    // The tap selected the graphics page, yet the indicators of the other panels come on with it.
    EXPECT_FALSE(s->graphicsSettings->indicator->isHidden());
    EXPECT_FALSE(s->soundSettings->indicator->isHidden());
    h.advance(2.0);
    EXPECT_FALSE(s->controlSettings->indicator->isHidden());
    // The checks stand on both sides of the three seconds: 0.5 + 2.0 = 2.5 s after the tap the
    // indicator still shows, and at 3.5 s it is gone.
    h.advance(1.0);
    EXPECT_TRUE(s->graphicsSettings->indicator->isHidden());
    EXPECT_TRUE(s->controlSettings->indicator->isHidden());
    EXPECT_TRUE(h.isVisible(s->graphicsSettings->labelH.get()));
}

TEST_F(SettingsScreen, ClosingStoresTwentyOneEntriesAndUncoversThePauseScreen)
{
    auto s = openFromPause();
    ASSERT_TRUE(s);
    // Set in code without sending an action, so the stored 57 has to come from reading the slider
    // at closing. The fraction is cut, not rounded, and the one slider fills both "usersVolume"
    // and "speakervol".
    s->soundSettings->sliders[1]->setValue(57.8);
    ASSERT_TRUE(h.tap(s->closeButton.get()));
    h.advance(0.1);
    const json d = StoredDictionary();
    // The stored dictionary is larger than the record sent to the game, which has 17 entries; the
    // two counts are checked apart.
    EXPECT_EQ(d.size(), 21u);
    EXPECT_EQ(d.at("usersVolume"), 57);
    EXPECT_EQ(d.at("speakervol"), 57);
    EXPECT_TRUE(h.isVisible(h.find("pauseContent")));
    EXPECT_EQ(s->view().superview(), nullptr);
    EXPECT_TRUE(pauseJsons().empty()) << "closing only stores";
    // The function returns a variant. If it held another alternative, std::get would throw and the
    // test would fail here instead of comparing a wrong value.
    EXPECT_EQ(std::get<Settings>(SettingsViewController::currentSettingsJson(true)).speakervol, 57);
}

TEST_F(SettingsScreen, ResetPutsEveryPanelBackButStoresNothing)
{
    // Reset takes the frame rate from the screen's maximum, so the 120 set here is what the last
    // row of the table expects.
    UIScreen::main().maximumFramesPerSecond = 120;
    StoreDictionary(json{{"fxaa", true}, {"shadowQuality", 3}, {"volume", 20}, {"voiceChat", true}, {"control", 1},
                         {"backView", false}, {"camSensY", 0.2}});
    // Read back from the store rather than reusing the literal, so the comparison at the end is
    // between two readings of the same kind.
    const json before = StoredDictionary();
    auto s = openFromPause();
    ASSERT_TRUE(s);
    ASSERT_TRUE(h.tap(s->resetSettings.get()));
    h.advance(0.5);
    GraphicsSettings& g = *s->graphicsSettings;
    // One pair per slider, in slider order: the value after the reset and the text beside it. The
    // index printed on failure is the slider's.
    const std::vector<std::pair<double, std::string>> graphics{
        {1, "Стандартное"}, {0, "Низкое"}, {0, "Выключено"}, {0, "Низкое"}, {1, "Низкая"}, {120, "120"}};
    for (size_t i = 0; i < graphics.size(); ++i) {
        EXPECT_EQ((*g.sliders)[i]->value(), graphics[i].first) << i;
        EXPECT_EQ(text((*g.labelsForSliders)[i]), graphics[i].second) << i;
    }
    EXPECT_EQ(g.circles[GraphicsSettings::kEffects][0]->fillColor(), ui::Color::rgb(255, 59, 48));
    EXPECT_EQ(g.circles[GraphicsSettings::kDrawDistance][0]->fillColor(), ui::Color::rgb(255, 59, 48));
    // Draw distance goes back to 1, which reaches the first mark but not the second.
    EXPECT_EQ(g.circles[GraphicsSettings::kDrawDistance][1]->fillColor(), ui::Color::white());
    EXPECT_FALSE((*g.switches)[0]->isOn());
    EXPECT_TRUE(IsDark(*(*g.switches)[0]));
    SoundSettingsNew& snd = *s->soundSettings;
    EXPECT_EQ(text(snd.labelsForSliders[0]), "100");
    EXPECT_EQ(text(snd.labelsForSliders[1]), "100");
    EXPECT_EQ(text(snd.labelsForSliders[2]), "Отключение микрофона через: 5 секунд");
    EXPECT_TRUE(snd.switches[0]->isOn() && IsRed(*snd.switches[0]));
    EXPECT_TRUE(!snd.switches[1]->isOn() && IsDark(*snd.switches[1]));
    ControlSettings& c = *s->controlSettings;
    EXPECT_TRUE(c.switches[0]->isOn() && IsRed(*c.switches[0]));
    EXPECT_EQ(c.autoControl->text(), "Джойстик");
    for (auto& l : c.labelsForSliders)
        EXPECT_EQ(text(l), "1.0");
    // The panels have changed but the store has not: stored values are replaced when the screen is
    // closed, so the reset alone must leave them as they were.
    EXPECT_EQ(StoredDictionary(), before);
}

// ---- the panels ----

TEST_F(SettingsScreen, GraphicsStepSlidersSnapAndName)
{
    auto s = openFromPause();
    ASSERT_TRUE(s);
    GraphicsSettings& g = *s->graphicsSettings;
    // The slider is put at start, moved to a point between steps, and must end on snapped with
    // that step's name. The nearest step wins and a half goes up: 1.4 gives 1, 2.6 gives 3, 0.5
    // gives 1 and 1.5 gives 2. redMarks holds as many entries as the slider has marks to check, so
    // the effects rows have one and the others two.
    struct Case {
        int slider;
        double start, moved, snapped;
        const char* label;
        std::vector<bool> redMarks;
    } cases[] = {
        {GraphicsSettings::kShadows, 0, 1.4, 1, "Низкое", {true, false}},
        {GraphicsSettings::kShadows, 0, 2.6, 3, "Высокое", {true, true}},
        {GraphicsSettings::kEffects, 0, 1.5, 2, "Высокое", {true}},
        {GraphicsSettings::kEffects, 1, 0.4, 0, "Отключено", {false}},
        {GraphicsSettings::kWater, 3, 0.5, 1, "Стандартное", {true, false}},
        {GraphicsSettings::kDrawDistance, 0, 2.4, 2, "Стандартная", {true, true}},
        {GraphicsSettings::kReflections, 2, 0.2, 0, "Низкое", {false, false}},
    };
    for (const auto& c : cases) {
        ui::Slider& slider = *(*g.sliders)[c.slider];
        // Sets the starting step first, because earlier rows may have left the same slider
        // elsewhere.
        slider.setValue(c.start);
        slider.setValue(c.moved);
        // Setting the value in code doesn't snap it, as the stored 2.5 in the test above shows;
        // the value-changed action is what makes the panel snap the slider and refresh label and
        // marks.
        slider.sendActions(ui::kValueChanged);
        EXPECT_EQ(slider.value(), c.snapped) << c.slider << " moved to " << c.moved;
        EXPECT_EQ(text((*g.labelsForSliders)[c.slider]), c.label) << c.slider;
        for (size_t n = 0; n < c.redMarks.size(); ++n)
            EXPECT_EQ(g.circles[c.slider][n]->fillColor(),
                      c.redMarks[n] ? ui::Color::rgb(255, 59, 48) : ui::Color::white())
                << c.slider << " mark " << n;
    }
}

TEST_F(SettingsScreen, TapsOnTheTracksSetWhatThePanelsPromise)
{
    // The frame-rate slider runs from 30 to the screen's maximum. With 120, a tap in the middle
    // gives 30 + 0.5 * 90 = 75.
    UIScreen::main().maximumFramesPerSecond = 120;
    auto s = openFromPause();
    ASSERT_TRUE(s);
    struct Case {
        int page;
        // Slider and label are callables so that the label's text is read after the tap, not when
        // the table is built. They capture the screen by reference and must not outlive this test.
        std::function<ui::Slider&()> slider;
        std::function<std::string()> label;
        double fraction, value;
        std::string shown;
    } cases[] = {
        {0, [&]() -> ui::Slider& { return *s->controlSettings->sliders[0]; },
         [&] { return text(s->controlSettings->labelsForSliders[0]); }, 0.25, 0.5, "0.5"},
        {0, [&]() -> ui::Slider& { return *s->controlSettings->sliders[2]; },
         [&] { return text(s->controlSettings->labelsForSliders[2]); }, 0.33, 0.7, "0.7"},
        {1, [&]() -> ui::Slider& { return *s->soundSettings->sliders[1]; },
         [&] { return text(s->soundSettings->labelsForSliders[1]); }, 0.5, 50, "50"},
        {1, [&]() -> ui::Slider& { return *s->soundSettings->sliders[2]; },
         [&] { return text(s->soundSettings->labelsForSliders[2]); }, 0.5, 25,
         "Отключение микрофона через: 25 секунд"},
        {2, [&]() -> ui::Slider& { return *(*s->graphicsSettings->sliders)[GraphicsSettings::kDrawDistance]; },
         [&] { return text((*s->graphicsSettings->labelsForSliders)[GraphicsSettings::kDrawDistance]); }, 0.8, 2,
         "Стандартная"},
        {2, [&]() -> ui::Slider& { return *(*s->graphicsSettings->sliders)[GraphicsSettings::kFrameRate]; },
         [&] { return text((*s->graphicsSettings->labelsForSliders)[GraphicsSettings::kFrameRate]); }, 0.5, 75,
         "75"},
    };
    for (const auto& c : cases) {
        s->selectSection(c.page);
        h.advance(0.5);
        ui::Slider& slider = c.slider();
        // Bring the row into view on its page.
        auto* page = dynamic_cast<settingsui::PanelBase*>(s->settingsScreens[c.page].get());
        // The tap goes by window coordinates, so a slider scrolled out of the page could not be
        // hit. The scroll isn't animated, and the short advance lets the layout follow before the
        // frame is read.
        page->scrollView->scrollRectToVisible(slider.frame(), false);
        h.advance(0.1);
        tapAtFraction(slider, c.fraction);
        // A tolerance, since values such as 0.7 have no exact binary form. The slider itself has
        // to stand at the rounded value; a label that merely shows 0.7 over 0.66 would fail.
        EXPECT_NEAR(slider.value(), c.value, 1e-4) << c.shown;
        EXPECT_EQ(c.label(), c.shown);
    }
}

TEST_F(SettingsScreen, TheModeLabelAlternatesWithAnUnderlineAsWideAsItsText)
{
    auto s = openFromPause();
    ASSERT_TRUE(s);
    ControlSettings& c = *s->controlSettings;
    // The underline's width under the first mode's text. The second tap must bring back exactly
    // this number, which shows the line is measured again at each change.
    const double joystickWidth = c.lineLayer->frame().size.width;
    EXPECT_GT(joystickWidth, 0);
    ASSERT_TRUE(h.tap(c.autoControl.get()));
    EXPECT_EQ(c.autoControl->text(), "Кнопки");
    EXPECT_EQ(c.index, 1);
    EXPECT_NE(c.lineLayer->frame().size.width, joystickWidth);
    ASSERT_TRUE(h.tap(c.autoControl.get()));
    EXPECT_EQ(c.autoControl->text(), "Джойстик");
    EXPECT_EQ(c.lineLayer->frame().size.width, joystickWidth);
}

TEST_F(SettingsScreen, SelectingAPlayerRowStoresAndSendsNothing)
{
    auto s = openFromPause();
    ASSERT_TRUE(s);
    auto& list = *s->soundSettings->collectionView;
    EXPECT_EQ(list.numberOfItems(0), 5);
    list.selectItem(ui::IndexPath{0, 2}, false);
    // Called by hand rather than relying on selectItem() to tell the delegate, so the panel's own
    // reaction to a chosen row is what gets tested.
    s->soundSettings->didSelectItem(list, {0, 2});
    // Looks for the key itself, not for unchanged contents: nothing was stored beforehand, so even
    // writing the defaults would count as storing.
    EXPECT_FALSE(ui::UserDefaults::standard().hasKey(kSettingsDefaultsKey));
    EXPECT_TRUE(h.posts().empty());
}

// ---- button placement ----

TEST_F(SettingsScreen, ButtonPlacementFromThePauseScreenSendsFiveClosesThePauseAndStoresNothing)
{
    StoreDictionary(FullDictionary());
    const json before = StoredDictionary();
    auto s = openFromPause();
    ASSERT_TRUE(s);
    // Hidden on purpose, so that the true at the end can come just from the button's path and not
    // from the value left by an earlier test.
    RenderOptions::showTouchControls.store(false);
    // An unsaved change. Had this way out stored the panels as the close button does, the
    // dictionary would differ from before.
    s->controlSettings->sliders[0]->setValue(0.2);
    ASSERT_TRUE(h.tap(s->controlSettings->buttonsPlace.get()));
    h.advance(0.1);
    ASSERT_EQ(h.posts().size(), 1u);
    EXPECT_EQ(h.posts()[0].guiId, 47);
    // Compared as parsed JSON, so the spacing of the text doesn't matter while an extra key would
    // still fail.
    EXPECT_EQ(json::parse(h.posts()[0].json), json({{"b", 5}}));
    EXPECT_EQ(GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU), nullptr);
    EXPECT_EQ(s->view().window(), nullptr) << "gone with the pause screen";
    EXPECT_EQ(StoredDictionary(), before);
    EXPECT_TRUE(RenderOptions::showTouchControls.load()) << "the native overlay is shown again";
}

TEST_F(SettingsScreen, ButtonPlacementFromTheStartScreenShowsThePopUpAndSendsNothing)
{
    auto s = openFromStart();
    ASSERT_TRUE(s);
    ASSERT_TRUE(h.tap(s->controlSettings->buttonsPlace.get()));
    h.advance(0.1);
    EXPECT_TRUE(h.posts().empty());
    // The pop-up is attached as a child controller of the settings screen, which therefore stays
    // open beneath it.
    ASSERT_EQ(s->children().size(), 1u);
    auto* popUp = dynamic_cast<PopUpForSettings*>(s->children()[0].get());
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(h.isVisible(popUp->mainView.lock().get()));
}

// ---- to the native game ----

class SettingsReachTheGame : public SettingsScreen {
protected:
    // ApplyGameSettingsText() writes into globals of the native game, so the ones these tests
    // touch are saved here and put back in TearDown(), also when an assertion ends a test early.
    // The base fixture works in its constructor and destructor and has no SetUp() to call on to.
    void SetUp() override
    {
        shadow_ = GameSettings::shadowQuality;
        water_ = GameSettings::waterQuality;
        camX_ = GameSettings::camSensX;
        scale_ = RenderOptions::resolutionScale;
        fps_ = SkelGlobals.maxFps;
    }
    void TearDown() override
    {
        GameSettings::shadowQuality = shadow_;
        GameSettings::waterQuality = water_;
        GameSettings::camSensX = camX_;
        RenderOptions::resolutionScale = scale_;
        SkelGlobals.maxFps = fps_;
    }
    int32_t shadow_ = 0, water_ = 0, fps_ = 30;
    float camX_ = 1, scale_ = 1;
};

TEST_F(SettingsReachTheGame, AGraphicsSliderChangedIsStoredAndReachesTheNativeReaderOnReturn)
{
    // Gives the frame-rate slider the range 30 to 60, so the tap at 0.5 further down lands on 30 +
    // 0.5 * 30 = 45.
    UIScreen::main().maximumFramesPerSecond = 60;
    auto s = openFromPause();
    ASSERT_TRUE(s);
    s->selectSection(2);
    h.advance(0.5);
    auto& shadows = *(*s->graphicsSettings->sliders)[GraphicsSettings::kShadows];
    // Near the right end but not on it: 0.95 of a range of 0 to 3 is 2.85, which snaps to 3.
    tapAtFraction(shadows, 0.95);
    ASSERT_EQ(shadows.value(), 3);
    auto& water = *(*s->graphicsSettings->sliders)[GraphicsSettings::kWater];
    tapAtFraction(water, 0.6);
    ASSERT_EQ(water.value(), 2);
    auto& rate = *(*s->graphicsSettings->sliders)[GraphicsSettings::kFrameRate];
    s->graphicsSettings->scrollView->scrollRectToVisible(rate.frame(), false);
    h.advance(0.1);
    tapAtFraction(rate, 0.5);
    ASSERT_EQ(rate.value(), 45);
    // Not a whole tenth on purpose: 1.66 must leave the screen as 1.7, both in the record and in
    // the native variable.
    s->controlSettings->sliders[1]->setValue(1.66);
    ASSERT_TRUE(h.tap(s->closeButton.get()));
    h.advance(0.1);
    EXPECT_EQ(StoredDictionary().at("shadowQuality"), 3);
    // Storing and sending are two steps. Closing the settings has written the dictionary, and the
    // game hears of it when the pause screen is left.
    EXPECT_TRUE(pauseJsons().empty());

    // Going back to the game makes the one message of this test: "b" names the action and "s"
    // carries the settings record built from what was stored.
    pause->backToGame();
    const auto sent = pauseJsons();
    ASSERT_EQ(sent.size(), 1u);
    const json message = json::parse(sent[0]);
    EXPECT_EQ(message.at("b"), 3);
    const json& record = message.at("s");
    EXPECT_EQ(record.size(), 17u);
    EXPECT_EQ(record.at("shad"), 3);
    EXPECT_EQ(record.at("water"), 2);
    EXPECT_EQ(record.at("fps"), 45);
    EXPECT_EQ(record.at("camSensX"), 1.7);

    // The native game applies "s" of "b" 3 with its settings reader.
    ASSERT_TRUE(ApplyGameSettingsText(record.dump().c_str()));
    // From here on the native variables are checked, so a key the sender and the reader spell
    // differently would show up even though the record looked right.
    EXPECT_EQ(GameSettings::shadowQuality, 3);
    EXPECT_EQ(GameSettings::waterQuality, 2);
    EXPECT_FLOAT_EQ(GameSettings::camSensX, 1.7f);
    EXPECT_EQ(SkelGlobals.maxFps, 45);
    // Supersampling was not switched on, so the scale is 1; the last test in the file shows 1.25
    // with it on.
    EXPECT_FLOAT_EQ(RenderOptions::resolutionScale, 1.0f);
}

// ---- every window ----

// The frames of the gradient layers drawn straight into the view's layer.
std::vector<ui::Rect> GradientFrames(const ui::View& view)
{
    std::vector<ui::Rect> out;
    // Looks at direct sublayers, not at those of subviews. Because the caller compares the result
    // with a list of one rectangle, a view with no gradient or with two fails just as one with a
    // stale frame does.
    for (const auto& layer : view.layer().sublayers())
        if (dynamic_cast<const ui::GradientLayer*>(layer.get()))
            out.push_back(layer->frame());
    return out;
}

// A resized window: the pages take its width, the selected one stays shown, the background
// gradients cover the window, and every text on the pages, each step text of the graphics
// sliders too, breaks between words only.
TEST_F(SettingsScreen, ThePagesFollowTheWindowAndBreakTheirTextsBetweenWords)
{
    UIScreen::main().maximumFramesPerSecond = 120;
    auto s = openFromStart();
    ASSERT_TRUE(s);
    GraphicsSettings& g = *s->graphicsSettings;
    for (const uiharness::WindowPixels& window : uiharness::UiHarness::fitWindows()) {
        // The same screen is resized from window to window rather than opened anew, so a frame or
        // scroll offset kept from the previous size is caught.
        h.resizeWindow(window);
        const std::string where = std::to_string(window.width) + "x" + std::to_string(window.height);
        const double width = s->view().bounds().size.width;
        for (int page = 0; page < 3; ++page) {
            s->selectSection(page);
            // Lets the scroll to the page finish; the window position checked below would
            // otherwise be read on the way.
            h.advance(1);
            const ui::Rect frame = s->settingsScreens[page]->frame();
            EXPECT_EQ(frame.origin.x, width * page) << where << " page " << page;
            EXPECT_EQ(frame.size.width, width) << where << " page " << page;
            EXPECT_EQ(frame.size.height, s->scrollView->bounds().size.height) << where << " page " << page;
            // The frame above is in the scroll view's content. This one is in the window and is 0
            // only if the scroll offset has followed the new width as well.
            EXPECT_EQ(h.frameInWindow(s->settingsScreens[page].get()).origin.x, 0) << where << " page " << page;
        }
        for (const ui::View* v : std::vector<const ui::View*>{&s->view(), s->bgImageView.get(), s->viewForRedGrad.get()})
            EXPECT_EQ(GradientFrames(*v), std::vector<ui::Rect>{v->bounds()}) << where << " " << v->name();
        // Every step of every graphics slider, at the last page.
        for (int step = 0; step < 4; ++step) {
            // Stops before the frame rate, which comes last and shows a number instead of named
            // steps.
            for (int i = 0; i < GraphicsSettings::kFrameRate; ++i) {
                ui::Slider& slider = *(*g.sliders)[i];
                // Sliders differ in their number of steps. One whose maximum is 2 is passed over
                // at step 3 and keeps the text of its last step.
                if (step > slider.maximumValue())
                    continue;
                slider.setValue(step);
                slider.sendActions(ui::kValueChanged);
            }
            // The new label texts have to be laid out before their line breaks are examined.
            h.settle();
            ExpectShownTextsBrokenBetweenWords(s->view(), where);
        }
    }
}

// ---- pictures ----

TEST_F(SettingsScreen, EachPageLooksRight)
{
    // Fixes the top of the frame-rate slider, so the graphics picture doesn't depend on the
    // machine's display.
    UIScreen::main().maximumFramesPerSecond = 60;
    auto s = openFromStart();
    ASSERT_TRUE(s);
    const char* names[3] = {"settings_controls", "settings_sound", "settings_graphics"};
    for (int page = 0; page < 3; ++page) {
        s->selectSection(page);
        // Longer than the three seconds for which the indicators show, so they are gone from the
        // picture.
        h.advance(3.5);
        const auto shot = h.snapshot(names[page]);
        EXPECT_TRUE(shot.ok) << names[page] << "\n" << shot.message;
    }
}

}  // namespace

namespace {

// The first start hands the native game the default text, whose flags are JSON Booleans.
TEST_F(SettingsReachTheGame, TheDefaultTextAndItsBooleanFlagsAreTakenByTheNativeReader)
{
    // Emptied before the sink is set, so the error count covers just what this test causes to be
    // logged.
    LogLines().clear();
    DebugLog_SetSink(CaptureLog);
    // Starts from a scale that neither application should leave behind, so a reader that skipped
    // the scale would be noticed.
    RenderOptions::resolutionScale = 0.5f;
    const bool applied = ApplyGameSettingsText(kDefaultSettingsText);
    // Counted before the second text is applied, so a refusal there isn't charged to the default
    // text.
    const size_t refusals = ErrorLines();
    std::string text = kDefaultSettingsText;
    // 12 is the length of "ssaa":false with its quotes. If the default text no longer held exactly
    // this, find() would return npos and replace() would throw, failing the test instead of
    // applying an unchanged text.
    text.replace(text.find("\"ssaa\":false"), 12, "\"ssaa\":true");
    ApplyGameSettingsText(text.c_str());
    const float scaleWithSsaa = RenderOptions::resolutionScale;
    // The capturing sink is taken out before the checks, which work on the copies made above.
    DebugLog_SetSink(nullptr);
    EXPECT_TRUE(applied);
    EXPECT_EQ(refusals, 0u) << (LogLines().empty() ? "" : LogLines().front());
    EXPECT_EQ(SkelGlobals.maxFps, 30);
    EXPECT_FLOAT_EQ(scaleWithSsaa, 1.25f) << "SSAA on as a Boolean";
}

}  // namespace
