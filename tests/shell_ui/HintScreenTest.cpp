// The tutorial hint: opened by the router, fed and hidden by data messages, black HTML
// text shown white in the label's font.

#include <gtest/gtest.h>

#include "app/shell/GUIHelper.h"
#include "app/shell/ViewControllerWithHint.h"
#include "platform/ui/ImageView.h"
#include "tests/support/HudKeptClear.h"
#include "tests/support/ScreenLogCapture.h"
#include "tools/screenharness/ScreenHarness.h"

using GUIID = GUIManager::GUIID;

namespace {

// Opens the tutorial through the router instead of building the controller directly, so the choice
// of screen is tested too. The hint pointer is null when another screen or none was opened, hence
// the check at the start of the tests.
struct HintScene {
    uiharness::ScreenHarness h;
    ViewControllerWithHint* hint = nullptr;
    explicit HintScene(const std::string& opening)
    {
        h.route(GUIID::DIALOG_TUTORIAL, opening);
        hint = h.screenAs<ViewControllerWithHint>(GUIID::DIALOG_TUTORIAL);
    }
    // (text, colour hex) of the label's runs as drawn (later runs win).
    std::vector<std::pair<std::string, std::string>> shown()
    {
        std::vector<std::pair<std::string, std::string>> out;
        const auto& text = *hint->hintLabel->attributedText();
        // Walks the text by byte offset and joins neighbours with equal attributes into one run,
        // so "Go " and "left" come out as two entries. The colour is dereferenced without a check,
        // so each run must have a foreground colour.
        for (size_t i = 0; i < text.string().size();) {
            ui::TextAttributes a = text.attributesAt(i);
            size_t j = i + 1;
            while (j < text.string().size() && text.attributesAt(j) == a)
                ++j;
            out.emplace_back(text.string().substr(i, j - i), *UIColor::hexString(*a.foregroundColor));
            i = j;
        }
        return out;
    }
};

}  // namespace

// Text without a colour of its own comes out white, while the red span keeps FF0000.
TEST(HintScreen, OpensFromTheTutorialIdAndLetsTouchesThrough)
{
    HintScene s(R"({"o":1,"s":"Go <span style=\"color:#FF0000\">left</span>"})");
    ASSERT_NE(s.hint, nullptr);
    EXPECT_TRUE(GUIManager::shared().canPassTouchesToGame());
    EXPECT_FALSE(s.hint->view().isUserInteractionEnabled());
    EXPECT_EQ(s.shown(), (std::vector<std::pair<std::string, std::string>>{{"Go ", "FFFFFF"}, {"left", "FF0000"}}));
    EXPECT_EQ(s.hint->hintLabel->font(), s.hint->fontHint) << "the label keeps its own font";
    ASSERT_TRUE(s.hint->widthOfHint);
    // The width is derived from the window's height: 390 / 1.38 is about 282.6 points.
    EXPECT_NEAR(s.hint->widthOfHint->constant(), 390 / 1.38, 0.01);
    s.h.clearTouchPosts();
    s.h.window().touchBegan(1, 422, 60);
    EXPECT_EQ(s.h.touchPosts().size(), 1u) << "a touch on the hint box reaches the game";
}

// One message does both things: it takes the box off the screen and still updates the model and
// the label. The controller stays registered, so later messages have somewhere to go.
TEST(HintScreen, DataHidesTheBoxAndStillBringsNewText)
{
    HintScene s(R"({"o":1,"s":"old"})");
    ASSERT_NE(s.hint, nullptr);
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"t":2,"s":"new"})");
    EXPECT_EQ(s.hint->view().superview(), nullptr) << "the box is taken away";
    EXPECT_EQ(s.h.screen(GUIID::DIALOG_TUTORIAL), s.hint) << "the screen stays open until closed";
    ASSERT_TRUE(s.hint->model);
    EXPECT_EQ(s.hint->model->s, "new");
    EXPECT_EQ(s.hint->hintLabel->text(), "new");
}

TEST(HintScreen, BadMessagesKeepTheCurrentHint)
{
    HintScene s(R"({"o":1})");
    ASSERT_NE(s.hint, nullptr);
    // An open message without "s" still opens the screen; the model stays empty until a usable
    // text arrives.
    EXPECT_FALSE(s.hint->model) << "no usable s: no text until data brings one";
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"s":"first"})");
    // Here "s" has the wrong type, and in the next message it is missing. Both are dropped whole,
    // so "first" stays.
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"s":5})");
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"x":1})");
    EXPECT_EQ(s.hint->hintLabel->text(), "first");
}

// The recolouring has nothing to do when the whole text is red, and the new text must reach the
// label even then.
TEST(HintScreen, AHintWithNoBlackTextStillReplacesTheOldOne)
{
    HintScene s(R"({"o":1,"s":"old"})");
    ASSERT_NE(s.hint, nullptr);
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"s":"<font color=\"#FF0000\">all red</font>"})");
    EXPECT_EQ(s.shown(), (std::vector<std::pair<std::string, std::string>>{{"all red", "FF0000"}}));
}

TEST(HintScreen, AHintIsReadOncePerNewTextNotPerLayoutPass)
{
    HintScene s(R"({"o":1,"s":"<b>first</b>"})");
    ASSERT_NE(s.hint, nullptr);
    // The counter rises when the hint's HTML is read. Opening accounts for one read, and the later
    // checks compare against that.
    const size_t reads = s.hint->hintReads;
    EXPECT_EQ(reads, 1u);
    for (int i = 0; i < 5; ++i) {
        s.hint->view().setNeedsLayout();
        s.hint->view().layoutIfNeeded();
    }
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"s":"<b>first</b>"})");
    EXPECT_EQ(s.hint->hintReads, reads) << "the same text again is not read again";
    // New text costs exactly one read, and the layout pass forced after it adds none.
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"s":"<i>second</i>"})");
    s.hint->view().setNeedsLayout();
    s.hint->view().layoutIfNeeded();
    EXPECT_EQ(s.hint->hintReads, reads + 1);
    EXPECT_EQ(s.hint->hintLabel->text(), "second");
}

TEST(HintScreen, AHintLongerThanTheBoundIsCutWithOneLogLine)
{
    // The capture has to exist before the scene, because the line about the cut is written while
    // the hint opens.
    ScreenLogCapture log;
    // The size in the log line follows from this: 4096 * 4 = 16384 letters plus 7 bytes for the
    // two tags is 16391. The bound applies to the HTML as sent, so the opening tag uses part of
    // the 4096 bytes and the closing tag is cut away.
    const std::string huge = "<b>" + std::string(ModelHintAS::kMaxHintBytes * 4, 'x') + "</b>";
    HintScene s(R"({"o":1,"s":")" + huge + R"("})");
    ASSERT_NE(s.hint, nullptr);
    ASSERT_TRUE(s.hint->model);
    EXPECT_EQ(s.hint->model->s.size(), ModelHintAS::kMaxHintBytes);
    EXPECT_EQ(log.count("the hint is 16391 bytes: cut to 4096"), 1u);
    log.clear();
    s.h.route(GUIID::DIALOG_TUTORIAL, R"({"s":"Короткая подсказка"})");
    EXPECT_EQ(s.hint->model->s, "Короткая подсказка");
    EXPECT_EQ(log.count("cut to"), 0u);
}

TEST(HintScreen, TheBoxShowsTheInstructorPicture)
{
    HintScene s(R"({"o":1,"s":"Езжайте к точке"})");
    ASSERT_NE(s.hint, nullptr);
    auto iv = s.hint->instructoroImage.lock();
    ASSERT_TRUE(iv);
    // Having an image object is not enough, since one can be marked as missing; the checks below
    // also ask for that mark and for a real width.
    ASSERT_TRUE(iv->image()) << "the interface file gives the image view a picture";
    EXPECT_FALSE(iv->image()->isMissing()) << iv->image()->name();
    EXPECT_GT(iv->image()->size().width, 0);
    s.h.settle();
    const ui::Rect r = iv->convertRectTo(iv->bounds(), nullptr);
    ASSERT_FALSE(r.isEmpty());
    // The face sits in the middle of the picture: light, where the box alone is dark grey.
    auto px = s.h.pixelAt(r.midX(), r.midY());
    EXPECT_GT(px[0] + px[1] + px[2], 300) << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
}

// The box stands over the game beside the HUD's money, health and radar and left of the
// menu button, never on them, in every window the fit check lays it out in.
TEST(HintScreen, SnapshotOfTheHintBox)
{
    HintScene s(R"({"o":1,"s":"Садитесь в <font color=\"#F5C542\">машину</font> и езжайте к точке на карте"})");
    // The areas to keep clear must be added before the snapshot, because its fit check is what
    // reads them.
    s.h.fitRules().keptClear.push_back(HudPanelKeptClear());
    s.h.fitRules().keptClear.push_back(MenuButtonKeptClear());
    auto r = s.h.snapshot("hint_screen");
    EXPECT_TRUE(r.ok) << r.message;
}

// Opened in a near-square window, where the box's width from the window's height leaves no
// room between the panel and the menu button, with a hint as long as the server's run.
TEST(HintScreen, OpenedInANearSquareWindowTheBoxKeepsOffTheHudPanel)
{
    // At 390 points tall this window would be only about 440 wide, so it becomes 568 wide and
    // about 503 tall. A box of 503 / 1.38, about 365 points, would then take most of the width.
    uiharness::ScreenHarness h(uiharness::WindowPixels{700, 620});
    h.route(GUIID::DIALOG_TUTORIAL,
            R"({"o":1,"s":"Садитесь в <font color=\"#F5C542\">машину</font>, заведите двигатель и езжайте к отмеченной )"
            R"(на карте точке. Соблюдайте правила дорожного движения: за каждое нарушение инструктор снимает баллы"})");
    ASSERT_NE(h.screenAs<ViewControllerWithHint>(GUIID::DIALOG_TUTORIAL), nullptr);
    h.fitRules().keptClear.push_back(HudPanelKeptClear());
    h.fitRules().keptClear.push_back(MenuButtonKeptClear());
    // An empty report means that no fit rule was broken; otherwise the text shown by the failure
    // says which.
    EXPECT_EQ(h.fitReport(), "");
}
