/*
 * Drives the launcher's start screen in the harness: typing a nickname, the check when editing
 * ends, the play button and the settings screen. Text goes in either through type(), which asks
 * the keystroke filter first, or through setText(), which bypasses it; textField1EditingEnd() then
 * judges the result and stores a nickname that passes. State travels through the user defaults,
 * which a test fills before show(), and through the static nickName and settingsJSON of
 * ::ViewController, where playClick() leaves what the game gets. Rule numbers count the lines of
 * rulesText() from 1, and 0 means that none is highlighted.
 */
#include "app/launcher/StartViewController.h"

#include "app/screens/settings/Settings.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/ui/ShellInterfaceClasses.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "tests/launcher/StartScreenFixture.h"

#include <nlohmann/json.hpp>

namespace {

// A change is taken or refused as a whole: "ab1" fails for its one digit. Rule 4 is the Latin-only
// line, rule 5 the one against digits and symbols. "_" passes while the name is typed in one
// field, but not once clickFam() has opened the surname field.
TEST_F(StartScreenTest, TheKeystrokeFilterRefusesByRule)
{
    struct Case {
        const char* text;
        bool surnameOpen;
        bool taken;
        int rule;
    };
    const Case cases[] = {
        {"ab", false, true, 0},  {"ж", false, false, 4},  {"1", false, false, 5},
        {"!", false, false, 5},  {"😀", false, false, 5}, {"ab1", false, false, 5},
        {"_", false, true, 0},   {"_", true, false, 5},   {"é", false, true, 0},
    };
    for (const Case& c : cases) {
        auto vc = show();
        if (c.surnameOpen)
            vc->clickFam();
        // type() appends to what the field holds, so it is emptied to leave the typed text alone
        // in it.
        vc->textField1().setText("");
        EXPECT_EQ(type(*vc, vc->textField1(), c.text), c.taken) << c.text;
        EXPECT_EQ(vc->highlightedRule(), c.rule) << c.text;
        EXPECT_EQ(vc->rulesShown(), !c.taken) << c.text;
        EXPECT_EQ(vc->nicknameBoxInError(), !c.taken) << c.text;
    }
}

TEST_F(StartScreenTest, ChangesPastTwentyFiveCharactersAreTakenButShowTheLengthRule)
{
    auto vc = show();
    // setText() skips the filter, so the two changes typed below bring the 25th and the 26th
    // character.
    vc->textField1().setText(std::string(24, 'a'));
    EXPECT_TRUE(type(*vc, vc->textField1(), "b"));  // the 25th character
    EXPECT_EQ(vc->highlightedRule(), 0);
    // Set by hand to show that going past the length takes away a permission to play given
    // earlier.
    vc->accessForPlay = 1;
    EXPECT_TRUE(type(*vc, vc->textField1(), "c"));
    EXPECT_EQ(vc->highlightedRule(), 2);
    EXPECT_EQ(vc->accessForPlay, 0);
    vc->textField1EditingEnd();
    EXPECT_EQ(vc->highlightedRule(), 2);
}

TEST_F(StartScreenTest, TheNicknameCheckCapitalisesStoresAndArmsPlay)
{
    struct Case {
        const char* typed;
        const char* shown;
        int access;
        int rule;
    };
    const Case cases[] = {
        {"ivan_ivanov", "Ivan_ivanov", 1, 0},
        {"ab", "Ab", 0, 2},
        {"ivan ivanov", "Ivan Ivanov", 1, 0},
        {"", StartViewController::kPrompt, 0, 0},
    };
    for (const Case& c : cases) {
        // The case before may have stored a nickname, which show() would bring back and the last
        // check would find.
        ui::UserDefaults::standard().removeObject("nickname");
        auto vc = show();
        vc->textField1().setText(c.typed);
        vc->textField1EditingEnd();
        EXPECT_EQ(vc->textField1().text(), c.shown) << c.typed;
        EXPECT_EQ(vc->accessForPlay, c.access) << c.typed;
        EXPECT_EQ(vc->highlightedRule(), c.rule) << c.typed;
        EXPECT_EQ(ui::UserDefaults::standard().string("nickname"),
                  c.access ? std::optional<std::string>(c.shown) : std::nullopt)
            << c.typed;
    }
}

TEST_F(StartScreenTest, FirstNameAndSurnameAreJoinedWhenTheKeyboardCloses)
{
    auto vc = show();
    vc->textField1().setText("");
    type(*vc, vc->textField1(), "iv");
    vc->textField1EditingEnd();  // two letters: fails with the length rule
    EXPECT_EQ(vc->accessForPlay, 0);
    vc->clickFam();
    EXPECT_FALSE(vc->surnameLabelVisible());
    type(*vc, vc->textField2(), "ivanov");
    vc->textField2EditingEnd();
    // Joins the two fields with "_": "Iv" and "Ivanov" become "Iv_Ivanov". The joined name is
    // stored, but accessForPlay keeps the 0 it got from the two-letter check.
    vc->keyboardClosed();
    EXPECT_EQ(vc->textField1().text(), "Iv_Ivanov");
    EXPECT_TRUE(vc->isSplit);
    EXPECT_TRUE(vc->textField2().isHidden());
    EXPECT_EQ(ui::UserDefaults::standard().string("nickname"), "Iv_Ivanov");
    vc->playClick();  // the earlier check still holds play back
    EXPECT_FALSE(::ViewController::nickName);
    EXPECT_EQ(vc->highlightedRule(), 2);
}

TEST_F(StartScreenTest, PlayIsRefusedByRuleUntilTheNicknameIsComplete)
{
    auto vc = show();
    // Ten letters are long enough, so it is play itself that refuses the name for its missing
    // surname.
    vc->textField1().setText("ivanivanov");
    vc->textField1EditingEnd();
    vc->playClick();  // surname label still shown, no "_"
    EXPECT_EQ(vc->highlightedRule(), 1);
    EXPECT_TRUE(vc->nicknameBoxInError());
    EXPECT_TRUE(vc->surnameBoxInError());
    vc->textField1().setText("ivan_ivanov");
    vc->textField1EditingEnd();
    vc->playClick();  // label still shown
    EXPECT_EQ(vc->highlightedRule(), 2);
    EXPECT_FALSE(::ViewController::nickName);
}

// A returning player: the stored nickname comes back unchanged and play hands it over
// with the settings JSON (the record made from the stored settings, else the default text).
TEST_F(StartScreenTest, PlayHandsTheNicknameAndSettingsToTheGameView)
{
    ui::UserDefaults::standard().set("nickname", "Old_NAME");
    // The order matters: store() leaves settings behind in the defaults, so the pass without them
    // has to come first.
    for (const bool storedSettings : {false, true}) {
        if (storedSettings) {
            StoredSettings stored;
            stored.fps = 60;
            stored.store();
        }
        auto vc = show();
        EXPECT_EQ(vc->textField1().text(), "Old_NAME");
        EXPECT_FALSE(vc->surnameLabelVisible());
        vc->textField1EditingEnd();
        EXPECT_EQ(vc->textField1().text(), "Old_NAME");  // not capitalised again
        vc->playClick();
        // Reset at the end of the pass, so the second one has to hand the name over anew.
        EXPECT_EQ(::ViewController::nickName, "Old_NAME");
        ASSERT_TRUE(::ViewController::settingsJSON);
        if (storedSettings) {
            const auto record = nlohmann::json::parse(*::ViewController::settingsJSON);
            EXPECT_EQ(record.at("fps"), 60);
            EXPECT_EQ(record.at("res"), 100);
            EXPECT_FALSE(record.contains("shadowQuality")) << "the record's keys, not the dictionary's";
        } else {
            EXPECT_EQ(*::ViewController::settingsJSON, kDefaultSettingsText);
        }
        ::ViewController::nickName.reset();
    }
}

// The settings button puts the settings screen over the whole start screen; what it
// stores there is what play hands to the game.
TEST_F(StartScreenTest, TheSettingsButtonOpensTheSettingsScreenOverTheStartScreen)
{
    RegisterShellInterfaceClasses();  // the sound panel's list rows, as the app host does
    ui::UserDefaults::standard().set("nickname", "Old_NAME");
    auto vc = show();
    ASSERT_TRUE(h_->tap(h_->find("settingsView")));
    h_->advance(0.5);
    ASSERT_EQ(vc->children().size(), 1u);
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(vc->children()[0]);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->view().superview(), &vc->view());
    EXPECT_EQ(settings->view().frame(), vc->view().bounds());
    EXPECT_TRUE(h_->isVisible(settings->bgImageView.get()));
    auto& shadows = *(*settings->graphicsSettings->sliders)[GraphicsSettings::kShadows];
    shadows.setValue(2);
    ASSERT_TRUE(h_->tap(settings->closeButton.get()));
    h_->advance(0.1);
    EXPECT_TRUE(vc->children().empty());
    // Play picks the settings up after their screen has closed: the 2 set on the shadows slider
    // comes out under the record's key "shad".
    vc->playClick();
    ASSERT_TRUE(::ViewController::settingsJSON);
    EXPECT_EQ(nlohmann::json::parse(*::ViewController::settingsJSON).at("shad"), 2);
}

// A failed nickname check takes the play button's recognizer away: taps do nothing until
// a later check passes.
TEST_F(StartScreenTest, ThePlayButtonAnswersOnlyAfterAPassedCheck)
{
    ui::UserDefaults::standard().set("nickname", "Ivan_Petrov");
    auto vc = show();
    vc->textField1().setText("ab");
    vc->textField1EditingEnd();
    // Hides the rules that the failed check brought up. If the tap reached playClick(), a refusal
    // would show them again, so rulesShown() staying false proves that the button did not answer.
    vc->closeViewAction();
    h_->tap(h_->find("playButton"));
    h_->advance(0.5);
    EXPECT_FALSE(vc->rulesShown());
    vc->textField1().setText("Ivan_Petrov");
    vc->textField1EditingEnd();
    h_->tap(h_->find("playButton"));
    h_->advance(0.5);
    EXPECT_EQ(::ViewController::nickName, "Ivan_Petrov");
}

TEST(StartScreenText, CapitalisationAndRules)
{
    EXPECT_EQ(StartViewController::capitalized("ivan_ivanov"), "Ivan_ivanov");
    // A new word starts after a space, not after "_", and its remaining letters are lowered.
    EXPECT_EQ(StartViewController::capitalized("iVAN pETROV"), "Ivan Petrov");
    // "ё" takes two bytes in UTF-8, so the change of case has to work on letters, not on bytes.
    EXPECT_EQ(StartViewController::capitalized("ёжик"), "Ёжик");
    const ui::AttributedString rules = StartViewController::rulesText(4);
    EXPECT_EQ(rules.string(),
              "· формат ввода: Nick_Name\n· допустимая длина никнейма 3-24 символа\n· в никнейме запрещены "
              "оскорбительные и нецензурные слова\n· никнейм должен содержать только латиницу\n· запрещено "
              "использование цифр и символов");
    ASSERT_EQ(rules.runs().size(), 5u);
    // Rule n colours run n - 1, so rulesText(4) marks runs()[3].
    EXPECT_EQ(rules.runs()[3].attributes.foregroundColor, ui::Color::rgb(255, 85, 49));
    EXPECT_EQ(rules.runs()[0].attributes.foregroundColor, ui::Color::white());
    // Rule 3 is not coloured even when asked for: its run stays white.
    EXPECT_EQ(StartViewController::rulesText(3).runs()[2].attributes.foregroundColor, ui::Color::white());
}

}  // namespace
