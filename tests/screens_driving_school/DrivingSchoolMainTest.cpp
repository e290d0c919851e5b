// The driving school's main screen: cards, prices and locks from the opening message, the
// player's choice, continue and close, and the server's go-aheads.
#include <gtest/gtest.h>

#include "DrivingSchoolTestSupport.h"
#include "LockReasonPlace.h"
#include "platform/ui/Layer.h"

namespace {
const ui::Color kAccent = ui::Color::rgb(226, 49, 12);
const ui::Color kBorder = ui::Color::rgb(98, 96, 111);
}  // namespace

TEST(DrivingSchoolMain, OpensWithPricesAndLocksFromTheServer)
{
    SchoolHarness f;
    auto* s = f.open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->rect.size(), 5u);
    ASSERT_EQ(s->shadowBan.size(), 5u);
    const char* prices[] = {"2500", "15000", "40000", "35000", "60000"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s->pricesArray[i]->text(), prices[i]);
        EXPECT_EQ(s->rect[i]->tag(), static_cast<int>(i));
        EXPECT_EQ(s->rect[i]->layer().borderColor(), kBorder);
        EXPECT_EQ(s->rect[i]->layer().borderWidth(), 3);
    }
    EXPECT_TRUE(s->shadowBan[0]->isHidden());
    EXPECT_FALSE(s->shadowBan[1]->isHidden());
    EXPECT_EQ(s->lockLabels[1]->text(), "Недостаточно средств");
    EXPECT_FALSE(s->shadowBan[2]->isHidden());
    EXPECT_EQ(s->lockLabels[2]->text(), "Уже имеется");
    EXPECT_TRUE(s->shadowBan[3]->isHidden());
    EXPECT_TRUE(s->shadowBan[4]->isHidden()) << "an unknown state keeps the file's";
    ASSERT_TRUE(s->text->attributedText());
    const auto& text = *s->text->attributedText();
    EXPECT_EQ(text.string(),
              "Образовательное учреждение, в котором происходит обучение вождению транспортных средств.\n\n"
              "Помните, обучение в автошколе платное.  Деньги будут списаны после начала теоретического "
              "экзамена.\n\nВ случае неудачи, деньги возвращены \nне будут.");
    ASSERT_EQ(text.runs().size(), 6u);
    EXPECT_EQ(text.runs()[2].attributes.backgroundColor, ui::Color::rgb(255, 198, 52));
    EXPECT_EQ(text.runs()[5].attributes.foregroundColor, ui::Color::rgb(32, 32, 32));
    EXPECT_FALSE(s->dismissTouches);
}

// Whatever the opening carries, the school opens; cards it does not describe keep the file's
// state.
TEST(DrivingSchoolMain, AnOpeningThatDoesNotReadLeavesTheCardsAsTheFileHasThem)
{
    for (const char* opening : {R"({"o":1})", R"({"o":1,"a":[1,1,1,1,1]})", R"({"o":1,"a":"1","p":[1,2]})",
                                R"({"o":1,"a":[1,1],"p":[1.5,2]})", R"({"o":1,"a":[],"p":[]})",
                                R"({"o":1,"a":[0,2],"p":[7]})"}) {
        SCOPED_TRACE(opening);
        SchoolHarness f;
        auto* s = f.open(opening);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->pricesArray.size(), 5u);
        for (size_t i = 1; i < 5; ++i) {
            EXPECT_EQ(s->pricesArray[i]->text(), "—");
            EXPECT_TRUE(s->shadowBan[i]->isHidden() || i == 1);
        }
    }
    SchoolHarness f;
    auto* s = f.open(R"({"o":1,"a":[0,2],"p":[7]})");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pricesArray[0]->text(), "7");
    EXPECT_EQ(s->lockLabels[1]->text(), "Уже имеется");
    EXPECT_TRUE(s->shadowBan[2]->isHidden());
}

TEST(DrivingSchoolMain, ChoosingACardLightsItAndContinueAsksForItsLicence)
{
    SchoolHarness f;
    auto* s = f.open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.tap(s->continueButton.get()));
    EXPECT_TRUE(f.sent().empty()) << "no card chosen";
    ASSERT_TRUE(f.tap(s->rect[3].get()));
    EXPECT_EQ(s->newVCTag, 3);
    EXPECT_EQ(s->rect[3]->layer().borderColor(), kAccent);
    EXPECT_EQ(s->viewsOnRec[3]->backgroundColor(), kAccent);
    ASSERT_TRUE(f.tap(s->rect[0].get()));
    EXPECT_EQ(s->newVCTag, 0);
    EXPECT_EQ(s->rect[3]->layer().borderColor(), kBorder);
    EXPECT_EQ(s->viewsOnRec[3]->backgroundColor(), ui::Color::clear());
    // A locked card dims every card and keeps the choice.
    ASSERT_TRUE(f.tap(s->shadowBan[1].get()));
    EXPECT_EQ(s->newVCTag, 0);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(s->rect[i]->layer().borderColor(), kBorder) << i;
    ASSERT_TRUE(f.tap(s->continueButton.get()));
    ASSERT_TRUE(f.tap(s->continueButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":0})"}) << "once until the server answers";
    // A refusal leaves the player on the cards, free to ask again.
    f.reply(R"({"t":1,"s":0})");
    f.reply(R"({"t":1})");
    EXPECT_TRUE(s->children().empty());
    EXPECT_FALSE(s->scrollView->isHidden());
    ASSERT_TRUE(f.tap(s->continueButton.get()));
    EXPECT_EQ(f.sent(), (Strings{R"({"t":1,"s":0})", R"({"t":1,"s":0})"}));
}

TEST(DrivingSchoolMain, CloseTellsTheServerAndClosesTheSchool)
{
    SchoolHarness f;
    auto* s = f.open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.tap(s->closeButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":0})"});
    EXPECT_EQ(f.school(), nullptr);
}

// The go-ahead opens the lesson of the chosen card inside the school; none chosen is water.
TEST(DrivingSchoolMain, TheGoAheadOpensTheLessonOfTheChosenCard)
{
    struct Case {
        std::optional<int> card;
        const char* lesson;
    };
    const std::string opening = R"({"o":1,"a":[1,1,1,1,1],"p":[1,2,3,4,5]})";
    for (const Case& c : {Case{0, "CategoryAViewController"}, Case{1, "CategoryBViewController"},
                          Case{2, "CategoryCViewController"}, Case{3, "CategoryDViewController"},
                          Case{4, "WaterTransportViewContoller"}, Case{std::nullopt, "WaterTransportViewContoller"}}) {
        SCOPED_TRACE(c.lesson);
        SchoolHarness f;
        auto* s = f.open(opening);
        ASSERT_NE(s, nullptr);
        if (c.card) {
            s->scrollView->scrollRectToVisible(s->rect[*c.card]->frame(), false);
            f.h.settle();
            ASSERT_TRUE(f.tap(s->rect[*c.card].get()));
        }
        f.reply(R"({"t":1,"s":1})");
        auto lessons = f.childrenOf<LessonViewController>(*s);
        ASSERT_EQ(lessons.size(), 1u);
        EXPECT_STREQ(lessons[0]->className(), c.lesson);
        EXPECT_TRUE(s->scrollView->isHidden());
        EXPECT_EQ(lessons[0]->view().superview(), &s->view());
        EXPECT_EQ(lessons[0]->view().frame(), s->view().bounds());
    }
}

TEST(DrivingSchoolMain, MessagesItDoesNotKnowChangeNothing)
{
    SchoolHarness f;
    auto* s = f.open();
    ASSERT_NE(s, nullptr);
    for (const char* ignored : {R"({"t":5})", R"({"t":0})", R"({"t":"1","s":1})", "not json", "[1,2]",
                                R"({"t":2,"s":0,"q":20})", R"({"t":2})", R"({"t":3,"a":0,"b":1,"cq":1})",
                                R"({"t":4,"cq":3})", R"({"t":1,"s":"1"})"}) {
        SCOPED_TRACE(ignored);
        f.reply(ignored);
        EXPECT_TRUE(s->children().empty());
        EXPECT_EQ(s->answerVC, nullptr);
        EXPECT_FALSE(s->scrollView->isHidden());
    }
    EXPECT_TRUE(f.sent().empty());
}

TEST(DrivingSchoolMain, SnapshotAt1280x720)
{
    SchoolHarness f(uiharness::WindowPixels{1280, 720});
    auto* s = f.open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.tap(s->rect[0].get()));
    f.h.advance(0.5);
    auto r = f.h.snapshot("driving_school_main_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}

// The continue picture carries the button's caption: in every window the fit check lays the
// screen out in, it keeps its image's shape and covers the whole button, which draws no
// caption of its own under it; a locked card's reason, "Недостаточно средств" or "Уже
// имеется", keeps the card's margin and a band of its own, the texts of the card it dims
// beside it, not under it; the screen fits each window as laid out for it.
TEST(DrivingSchoolMain, TheContinuePictureAndTheLockReasonsStandWholeInEveryWindow)
{
    InEveryFitWindow([](SchoolHarness& f, MainViewController* s) {
        ui::ImageView* picture = nullptr;
        for (const auto& v : s->continueButton->subviews())
            if (auto* i = dynamic_cast<ui::ImageView*>(v.get()); i && i->image() && i->image()->name() == "continueAS")
                picture = i;
        ASSERT_NE(picture, nullptr);
        const ui::Size image = picture->image()->size();
        const ui::Rect drawn = picture->frame();
        ASSERT_GT(drawn.height(), 0);
        EXPECT_NEAR((drawn.width() / drawn.height()) / (image.width / image.height), 1.0, 0.01)
            << drawn.width() << " x " << drawn.height();
        EXPECT_EQ(drawn, s->continueButton->bounds());
        const auto title = s->continueButton->currentTitle();
        EXPECT_TRUE(!title || title->empty()) << *title;
        for (size_t i : {1u, 2u})
            EXPECT_TRUE(schoolfixture::LockReasonStandsClear(*s, i));
        EXPECT_EQ(f.h.fitReport(), "");
    });
}

// The cards' scroll indicator stands in the margin right of the cards, clear of the right
// column's frames and short of the text and the continue button, in every window, scrolled
// to the top and to the bottom.
TEST(DrivingSchoolMain, TheScrollIndicatorStandsClearOfTheCardsInEveryWindow)
{
    InEveryFitWindow([](SchoolHarness& f, MainViewController* s) {
        ui::ScrollView& list = *s->scrollView;
        ASSERT_GT(list.contentSize().height, list.bounds().height()) << "the cards scroll";
        for (const double offset : {0.0, list.contentSize().height - list.bounds().height()}) {
            SCOPED_TRACE(offset);
            list.setContentOffset({0, offset});
            f.h.settle();
            ASSERT_TRUE(f.h.isVisible(s->indicator.get()));
            const ui::Rect bar = f.h.frameInWindow(s->indicator.get());
            ASSERT_GT(bar.width(), 0);
            for (const auto& card : s->rect) {
                const ui::Rect frame = f.h.frameInWindow(card.get());
                EXPECT_GE(bar.minX(), frame.maxX() + 1) << card->name() << " ends at " << frame.maxX();
            }
            EXPECT_LE(bar.maxX(), f.h.frameInWindow(s->text.get()).minX());
            EXPECT_LE(bar.maxX(), f.h.frameInWindow(s->continueButton.get()).minX());
        }
    });
}
