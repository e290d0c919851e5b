/*
 * Follows the wound screen through time, moving the harness clock by hand. A timer counts down
 * from 15 once a second and the hospital button is locked while it ticks; dismissing the help,
 * waiting for help and the server's message with t 1 can each start the count or act on it. The
 * tests therefore read the seconds in the note to tell one timer from two and a running count from
 * a restarted one. Choosing the hospital posts the choice and leaves the screen up until the
 * server closes it.
 */
#include <gtest/gtest.h>

#include "JobDialogTestSupport.h"
#include "app/screens/jobs/WoundSystemViewController.h"
#include "platform/ui/VisualEffectView.h"
#include "tests/support/LongestServerTexts.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

struct WoundScreen : JobDialog {
    // A help value of 0 opens with the pop-up, 1 and 7 without it. The id is spliced in unquoted
    // because the screen wants a number there; a quoted one makes no screen.
    explicit WoundScreen(int help, const std::string& nick = "Nick", const std::string& id = "12")
    {
        s = open<WoundSystemViewController>(GUIID::DIALOG_WOUND_SYSTEM, R"({"o":1,"p":")" + nick + R"(","id":)" + id +
                                                                             R"(,"h":)" + std::to_string(help) + "}");
        EXPECT_NE(s, nullptr);
    }
    // What the hospital note says: the plain text, or the seconds of the countdown.
    std::string note()
    {
        // The countdown is attributed text and takes precedence; the plain text is read when there
        // is none.
        const auto& a = s->toIntensiveLabel->attributedText();
        return a ? a->string() : s->toIntensiveLabel->text();
    }
    static std::string counting(int seconds)
    {
        return "*отправляет Вас в больницу - доступно через " + std::to_string(seconds) + " секунд";
    }
    bool blurred()
    {
        // Searches the root view's direct subviews, so a blur nested deeper would not be found.
        for (auto& v : s->view().subviews())
            if (dynamic_cast<ui::VisualEffectView*>(v.get()))
                return true;
        return false;
    }
    bool hospitalOpen() { return s->toIntensiveButton->isEnabled(); }
    std::shared_ptr<WoundSystemViewController> s;
};

}  // namespace

TEST(WoundScreen, WithoutHelpTheCountdownUnlocksTheHospitalAndTheChoiceIsSent)
{
    WoundScreen g(7);
    EXPECT_TRUE(g.s->dismissTouches);
    EXPECT_EQ(g.s->nickLabel->text(), "Nick (12)");
    EXPECT_EQ(g.s->helpPopUp->superview(), nullptr);
    EXPECT_EQ(g.s->dontShowMoreButton->superview(), nullptr);
    g.h.advance(0.5);
    EXPECT_TRUE(g.hospitalOpen()) << "until the first tick";
    EXPECT_EQ(g.note(), WoundSystemViewController::kHospitalText);
    // Completes the first second: the first tick turns 15 into 14 and locks the button.
    g.h.advance(0.5);
    EXPECT_FALSE(g.hospitalOpen());
    EXPECT_EQ(g.note(), WoundScreen::counting(14));
    EXPECT_TRUE(g.h.snapshot("jobs_wound").ok);
    // Fifteen seconds in, the note shows 0 and the lock still holds. It takes a sixteenth tick to
    // open the button and bring back the plain note.
    g.h.advance(14);
    EXPECT_EQ(g.note(), WoundScreen::counting(0));
    EXPECT_FALSE(g.hospitalOpen());
    EXPECT_FALSE(g.h.tap(g.s->toIntensiveButton.get()) && !g.posts.empty()) << "locked while counting";
    g.h.advance(1);
    EXPECT_TRUE(g.hospitalOpen());
    EXPECT_EQ(g.note(), WoundSystemViewController::kHospitalText);
    EXPECT_FALSE(g.s->countdownRunning());
    ASSERT_TRUE(g.h.tap(g.s->toIntensiveButton.get()));
    // Two taps give two posts: the screen does not hold back a repeated choice.
    ASSERT_TRUE(g.h.tap(g.s->toIntensiveButton.get()));
    EXPECT_EQ(g.jsons(), (Strings{R"({"t":2})", R"({"t":2})"}));
    EXPECT_EQ(g.posts[0].guiId, 40);
    g.h.settle();
    EXPECT_NE(g.h.screen(GUIID::DIALOG_WOUND_SYSTEM), nullptr) << "the server closes the screen";
    // As a post, t 2 is the hospital; as a server message it closes the screen.
    g.h.route(GUIID::DIALOG_WOUND_SYSTEM, R"({"t":2})");
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_WOUND_SYSTEM), nullptr);
}

TEST(WoundScreen, TheHelpHoldsTheCountdownUntilItIsDismissed)
{
    // Both ways out of the help start the countdown, but only the button against showing it again
    // tells the server.
    for (bool dontShowAgain : {true, false}) {
        WoundScreen g(0);
        EXPECT_TRUE(g.blurred());
        EXPECT_NE(g.s->helpPopUp->superview(), nullptr);
        // Time under the pop-up costs nothing, as no timer runs yet: after the dismissal below the
        // first tick still shows 14.
        g.h.advance(5);
        EXPECT_TRUE(g.hospitalOpen());
        EXPECT_FALSE(g.s->countdownRunning());
        if (dontShowAgain) {
            EXPECT_TRUE(g.h.snapshot("jobs_wound_with_help").ok);
            ASSERT_TRUE(g.h.tap(g.s->dontShowMoreButton.get()));
            EXPECT_EQ(g.jsons(), Strings{R"({"t":3})"});
        } else {
            ASSERT_TRUE(g.h.tap(g.s->helpPopUp->closePopButton.get()));
            EXPECT_TRUE(g.posts.empty());
        }
        EXPECT_FALSE(g.blurred());
        EXPECT_EQ(g.s->helpPopUp->superview(), nullptr);
        EXPECT_EQ(g.s->dontShowMoreButton->superview(), nullptr);
        // Unlike an opening without help, the dismissal locks the button at once and not at the
        // first tick.
        EXPECT_FALSE(g.hospitalOpen());
        g.h.advance(1);
        EXPECT_EQ(g.note(), WoundScreen::counting(14));
    }
}

TEST(WoundScreen, WaitingForHelpRestartsTheCountAtThirty)
{
    {
        WoundScreen g(7);
        g.h.advance(6);
        EXPECT_EQ(g.note(), WoundScreen::counting(9));
        ASSERT_TRUE(g.h.tap(g.s->waitHelpButton.get()));
        EXPECT_EQ(g.jsons(), Strings{R"({"t":1})"});
        EXPECT_FALSE(g.s->waitHelpButton->isEnabled());
        // The tap set the count to 30 and one tick makes it 29; a second timer would have taken it
        // to 28.
        g.h.advance(1);
        EXPECT_EQ(g.note(), WoundScreen::counting(29)) << "the running timer goes on alone";
        g.h.advance(29);
        EXPECT_EQ(g.note(), WoundScreen::counting(0));
    }
    {
        WoundScreen g(7);
        // Past the sixteenth tick the first timer has ended, so waiting has to start a new one.
        g.h.advance(16);
        EXPECT_TRUE(g.hospitalOpen());
        ASSERT_TRUE(g.h.tap(g.s->waitHelpButton.get()));
        EXPECT_TRUE(g.hospitalOpen()) << "until the new timer's first tick";
        g.h.advance(1);
        EXPECT_FALSE(g.hospitalOpen());
        EXPECT_EQ(g.note(), WoundScreen::counting(29));
    }
}

TEST(WoundScreen, TheServersMessages)
{
    {
        WoundScreen g(7);
        g.h.advance(3);
        g.h.route(GUIID::DIALOG_WOUND_SYSTEM, R"({"t":1})");
        // Three ticks had left 12, so one more gives 11; a timer added by the message would have
        // made it 10.
        g.h.advance(1);
        EXPECT_EQ(g.note(), WoundScreen::counting(11)) << "one a second, not two";
        // Four seconds have passed, and twelve more reach the sixteenth tick, which unlocks.
        g.h.advance(12);
        EXPECT_TRUE(g.hospitalOpen());
        g.h.route(GUIID::DIALOG_WOUND_SYSTEM, R"({"t":1})");
        EXPECT_FALSE(g.hospitalOpen());
        // The count is spent and the message does not refill it: the button locks, and a single
        // tick opens it again.
        g.h.advance(1);
        EXPECT_TRUE(g.hospitalOpen());
        EXPECT_FALSE(g.s->countdownRunning());
        // An unknown t, t as text, no t, an array and no JSON must neither lock the open button
        // nor close the screen.
        for (const char* junk : {R"({"t":5})", R"({"t":"1"})", R"({"x":1})", "[]", "nonsense"}) {
            g.h.route(GUIID::DIALOG_WOUND_SYSTEM, junk);
            EXPECT_TRUE(g.hospitalOpen()) << junk;
            EXPECT_NE(g.h.screen(GUIID::DIALOG_WOUND_SYSTEM), nullptr) << junk;
        }
        g.h.route(GUIID::DIALOG_WOUND_SYSTEM, R"({"t":0})");
        g.h.settle();
        EXPECT_EQ(g.h.screen(GUIID::DIALOG_WOUND_SYSTEM), nullptr);
        EXPECT_TRUE(g.posts.empty());
    }
    {
        WoundScreen g(0);
        g.h.route(GUIID::DIALOG_WOUND_SYSTEM, R"({"t":1})");
        EXPECT_FALSE(g.hospitalOpen());
        g.h.advance(2);
        ASSERT_TRUE(g.h.tap(g.s->helpPopUp->closePopButton.get()));
        // Two ticks under the pop-up left 13, so this one gives 12. A restart on dismissal would
        // show 14, a second timer 11.
        g.h.advance(1);
        EXPECT_EQ(g.note(), WoundScreen::counting(12)) << "dismissing the help starts no second timer";
    }
}

TEST(WoundScreen, ClosingStopsTheCountdown)
{
    WoundScreen g(7, "");
    EXPECT_EQ(g.s->nickLabel->text(), " (12)");
    g.h.advance(2);
    // Held apart from the screen, so that its state can still be asked after the close.
    auto timer = g.s->timer;
    ASSERT_TRUE(timer && timer->isValid());
    g.h.route(GUIID::DIALOG_WOUND_SYSTEM, R"({"c":1})");
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_WOUND_SYSTEM), nullptr);
    EXPECT_FALSE(timer->isValid());
    g.h.advance(20);
    // The fixture keeps the closed screen alive, so its note can be read: 15 less two ticks,
    // unmoved by twenty more seconds.
    EXPECT_EQ(g.note(), WoundScreen::counting(13));
}

TEST(WoundScreen, OpeningsWithoutTheAttackerMakeNoScreen)
{
    // In turn: no nick, no id, no help value, a nick that is a number, and an id that is text.
    for (const char* j : {R"({"o":1,"id":12,"h":0})", R"({"o":1,"p":"N","h":0})", R"({"o":1,"p":"N","id":12})",
                          R"({"o":1,"p":5,"id":12,"h":0})", R"({"o":1,"p":"N","id":"12","h":0})"}) {
        // A fresh harness for each opening keeps one case from leaning on another.
        JobDialog d;
        d.h.route(GUIID::DIALOG_WOUND_SYSTEM, j);
        EXPECT_EQ(d.h.screen(GUIID::DIALOG_WOUND_SYSTEM), nullptr) << j;
    }
}

// The longest attacker the opening names (a 24-letter nick and a 32-bit id) reads in every
// window the fit check lays the screen out in, with the help pop-up over it and without.
TEST(WoundScreen, TheLongestAttackerFitsEveryWindow)
{
    for (int help : {0, 1}) {
        SCOPED_TRACE(help);
        WoundScreen g(help, longest::kNick, longest::kCountText);
        g.h.advance(0.5);
        EXPECT_EQ(g.h.fitReport("longest_wound"), "");
    }
}
