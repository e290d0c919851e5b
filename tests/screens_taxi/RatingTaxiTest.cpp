/*
 * Drives the taxi rating dialog through a test harness: a server-style JSON opening creates the
 * screen, taps pick stars and a tip, and OK sends the reply. The tests compare the complete list
 * of JSON texts sent for the dialog's id, so a duplicate packet fails them as surely as a wrong
 * one. A star has to be chosen before a tip counts, and the last choice of each wins. The final
 * test opens the dialog in each fit window and measures how its title is drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TaxiTestSupport.h"
#include "app/screens/taxi/RatingTaxiViewController.h"
#include "tests/support/PixelFloor.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

// Opens the dialog on construction and keeps the screen in s, so each test or table case starts
// with no star, no tip and nothing sent.
struct Rating : TaxiHarness {
    explicit Rating(const std::string& opening = R"({"o":1,"p":[50,100,200]})") : TaxiHarness()
    {
        s = open<RatingTaxiViewController>(GUIID::DIALOG_TAXI_RATING, opening);
    }
    Strings sent() const { return jsons(GUIID::DIALOG_TAXI_RATING); }
    std::shared_ptr<RatingTaxiViewController> s;
};

}  // namespace

TEST(TaxiRating, OkAtOnceSendsMinusOneAndCloses)
{
    Rating g;
    ASSERT_NE(g.s, nullptr);
    EXPECT_NE(g.h.findText("ОК"), nullptr);
    ASSERT_TRUE(g.h.tapWithinFrame(g.s->okButton.get()));
    // The second tap comes before settle() lets the close finish, so it still lands on the button;
    // the single packet expected below shows that OK answers only once.
    ASSERT_TRUE(g.h.tapWithinFrame(g.s->okButton.get()));
    g.h.settle();
    EXPECT_EQ(g.sent(), Strings{R"({"t":-1})"});
    EXPECT_FALSE(g.isOpen(GUIID::DIALOG_TAXI_RATING));
}

TEST(TaxiRating, StarsAndTipsMakeTheRating)
{
    struct Case {
        std::vector<int> taps;  // star tags (0..4), then tip tags as 10 + tag
        const char* sent;
    };
    // Stars go out as tag + 1 and tips as the bare tag. In the first case tag 3 then tag 1 gives r
    // 2, with m -1 for no tip. In the second, tip 10 comes before a star and is dropped, then star
    // 4 gives r 5 and tip 12 gives m 2. In the third, the tips go medium, low, medium and end at m
    // 1.
    const Case cases[] = {
        {{3, 1}, R"({"t":0,"r":2,"m":-1})"},
        {{10, 4, 12}, R"({"t":0,"r":5,"m":2})"},
        {{0, 11, 10, 11}, R"({"t":0,"r":1,"m":1})"},
    };
    for (const Case& c : cases) {
        Rating g;
        for (int tap : c.taps) {
            ui::Button* stars[5] = {g.s->firstStarButton.get(), g.s->secondStarButton.get(), g.s->thirdStarButton.get(),
                                    g.s->foufthStarButton.get(), g.s->fifthStarButton.get()};
            ui::Button* tips[3] = {g.s->lowButton.get(), g.s->mediumButton.get(), g.s->highButton.get()};
            ASSERT_TRUE(g.h.tap(tap < 10 ? stars[tap] : tips[tap - 10]));
        }
        ASSERT_TRUE(g.h.tap(g.s->okButton.get()));
        g.h.settle();
        EXPECT_EQ(g.sent(), Strings{c.sent});
    }
}

TEST(TaxiRating, StarsFillUpToTheChoiceAndATipNeedsAStar)
{
    Rating g;
    ASSERT_TRUE(g.h.tap(g.s->highButton.get()));
    EXPECT_EQ(g.s->tips, -1);
    EXPECT_EQ(g.s->highButton->layer().borderWidth(), 0);
    ASSERT_TRUE(g.h.tap(g.s->foufthStarButton.get()));
    // Going down from four stars to two makes the screen empty stars three and four again, which a
    // fill-only update would miss.
    ASSERT_TRUE(g.h.tap(g.s->secondStarButton.get()));
    EXPECT_EQ(g.s->stars, 2);
    ui::Button* stars[5] = {g.s->firstStarButton.get(), g.s->secondStarButton.get(), g.s->thirdStarButton.get(),
                            g.s->foufthStarButton.get(), g.s->fifthStarButton.get()};
    auto filled = stars[0]->imageForState(ui::kStateNormal);
    auto empty = stars[4]->imageForState(ui::kStateNormal);
    EXPECT_NE(filled, empty);
    EXPECT_EQ(stars[1]->imageForState(ui::kStateNormal), filled);
    EXPECT_EQ(stars[2]->imageForState(ui::kStateNormal), empty);
    EXPECT_EQ(stars[3]->imageForState(ui::kStateNormal), empty);
    ASSERT_TRUE(g.h.tap(g.s->highButton.get()));
    EXPECT_EQ(g.s->tips, 2);
    EXPECT_EQ(g.s->highButton->layer().borderWidth(), 1);
    ASSERT_TRUE(g.h.tap(g.s->lowButton.get()));
    EXPECT_EQ(g.s->highButton->layer().borderWidth(), 0);
    EXPECT_EQ(g.s->tips, 0);
    // A message without "o" reaching the open dialog must neither reset the chosen stars nor cause
    // a reply.
    g.h.route(GUIID::DIALOG_TAXI_RATING, R"({"p":[1,2,3],"t":1})");
    EXPECT_EQ(g.s->stars, 2);
    EXPECT_TRUE(g.sent().empty());
}

TEST(TaxiRating, TipTitlesComeFromTheFirstThreeAmounts)
{
    struct Case {
        const char* opening;
        std::vector<std::string> titles;
    };
    // Each missing amount falls back by its own slot to 100, 500 or 1000, so [70] gives 70, 500,
    // 1000. A fourth amount is ignored, and a "p" that is not an array counts as absent.
    const Case cases[] = {
        {R"({"o":1,"p":[50,100,200,400]})", {"50₽", "100₽", "200₽"}},
        {R"({"o":1,"p":[70]})", {"70₽", "500₽", "1000₽"}},
        {R"({"o":1,"p":"many"})", {"100₽", "500₽", "1000₽"}},
        {R"({"o":1})", {"100₽", "500₽", "1000₽"}},
    };
    for (const Case& c : cases) {
        Rating g(c.opening);
        ASSERT_NE(g.s, nullptr) << c.opening;
        EXPECT_EQ(g.s->lowButton->currentTitle(), c.titles[0]) << c.opening;
        EXPECT_EQ(g.s->mediumButton->currentTitle(), c.titles[1]) << c.opening;
        EXPECT_EQ(g.s->highButton->currentTitle(), c.titles[2]) << c.opening;
        // Still usable: a star and OK send the rating.
        ASSERT_TRUE(g.h.tap(g.s->thirdStarButton.get()));
        ASSERT_TRUE(g.h.tap(g.s->mediumButton.get()));
        ASSERT_TRUE(g.h.tap(g.s->okButton.get()));
        g.h.settle();
        // m is the tip's position, not its amount: the medium button sends 1 whether it reads 100₽
        // or 500₽.
        EXPECT_EQ(g.sent(), Strings{R"({"t":0,"r":3,"m":1})"});
    }
}

// The title reads whole at the least readable size or larger in every window, both its
// runs: a panel too narrow for two lines at that size wraps it onto a third, and its frame
// holds three lines at that size.
TEST(TaxiRating, TheTitleReadsWholeInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        TaxiHarness g(px);
        auto s = g.open<RatingTaxiViewController>(GUIID::DIALOG_TAXI_RATING, R"({"o":1,"p":[50,100,200]})");
        ASSERT_NE(s, nullptr);
        auto* title = dynamic_cast<ui::Label*>(s->view().viewWithName("titleLabel"));
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(title->attributedText());
        // The shrink factor of the drawn title, applied to each run's own font size because the
        // runs may differ from the label's font.
        const double k = title->effectiveFontSize() / title->font().size;
        for (const auto& run : title->attributedText()->runs()) {
            ASSERT_TRUE(run.attributes.font);
            EXPECT_GE(run.attributes.font->size * k, ui::LeastReadableFontSize(*title) - 1e-6);
        }
        EXPECT_TRUE(title->textFitsBounds());
        EXPECT_LE(title->drawnLines().size(), 3u);
        // High enough for three lines at the window's least readable size, both faces.
        double line = 0;
        for (const auto& run : title->attributedText()->runs())
            line = std::max(line, run.attributes.font->withSize(ui::LeastReadableFontSize(*title)).lineHeight());
        EXPECT_GE(title->bounds().height(), 3 * line - 0.01);
        pixelfloor::ExpectEveryTextAtTheFloor(g.h);
    }
}
