// The lessons shown inside the school: their texts and signs, start and close.
#include <gtest/gtest.h>

#include "DrivingSchoolTestSupport.h"

namespace {
// The school with the lesson of a card open.
LessonViewController* OpenLesson(SchoolHarness& f, int card)
{
    // All five states are 1 here, so any card can be chosen; the harness's default opening locks
    // cards 1 and 2.
    auto* s = f.open(R"({"o":1,"a":[1,1,1,1,1],"p":[1,2,3,4,5]})");
    if (!s)
        return nullptr;
    // The cards scroll, so the chosen one is brought into view without animation and the layout
    // settled before the tap, which has to land on it.
    s->scrollView->scrollRectToVisible(s->rect[card]->frame(), false);
    f.h.settle();
    if (!f.tap(s->rect[card].get()))
        return nullptr;
    f.reply(R"({"t":1,"s":1})");
    auto lessons = f.childrenOf<LessonViewController>(*s);
    // Drops what was sent on the way here, so a test's first look at sent() holds only the
    // lesson's own messages.
    f.h.clearPosts();
    // Anything but exactly one lesson counts as a failure to open. The school owns the lesson, so
    // the pointer is good only while the school is open.
    return lessons.size() == 1 ? lessons[0] : nullptr;
}

// Gives an empty string both for a label that is missing and for one without attributed text, so a
// comparison with "" accepts either.
std::string Text(const std::shared_ptr<ui::Label>& l)
{
    return l && l->attributedText() ? l->attributedText()->string() : std::string();
}
}  // namespace

TEST(DrivingSchoolLesson, EachLessonShowsItsControlsAndSigns)
{
    struct Case {
        int card;
        size_t signs;
        const char* lastSign;
        bool water;
    };
    for (const Case& c : {Case{0, 23, "«Фотовидеофиксация»", false}, Case{1, 23, "«Фотовидеофиксация»", false},
                          Case{2, 26, "«Движение грузовых автомобилей»", false},
                          Case{3, 24, "«Автобусная полоса»", false}, Case{4, 4, "«Стоянка и швартовка запрещены»", true}}) {
        SCOPED_TRACE(c.card);
        SchoolHarness f;
        auto* lesson = OpenLesson(f, c.card);
        ASSERT_NE(lesson, nullptr);
        // Fatal on a wrong count, because the lines below index the list and call back() on it.
        ASSERT_EQ(lesson->traficSingsLabels.size(), c.signs);
        EXPECT_EQ(Text(lesson->traficSingsLabels[0]), c.water ? "Знак «Якоря не бросать»" : "Знак «Главная дорога»");
        EXPECT_EQ(Text(lesson->traficSingsLabels.back()), std::string("Знак ") + c.lastSign);
        const auto& runs = lesson->traficSingsLabels[0]->attributedText()->runs();
        // The caption is two runs: the word «Знак» in white, then the quoted name in the lesson's
        // green.
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].attributes.foregroundColor, ui::Color::white());
        EXPECT_EQ(runs[1].attributes.foregroundColor, drivingschool::kLessonGreen);
        // The water lesson has only 4 signs, so indexes 12 and 15 exist just for the road lessons,
        // whose shortest list has 23.
        if (!c.water) {
            EXPECT_EQ(Text(lesson->traficSingsLabels[12]), "Знак «Зона с ограничением\nмаксимальной скорости»");
            EXPECT_EQ(Text(lesson->traficSingsLabels[15]), "Знак «Населеннный пункт»");
        }
        EXPECT_EQ(Text(lesson->firstLabel), "Включить или выключить двигатель");
        EXPECT_EQ(Text(lesson->forthLabel), "Забрать или вставить ключ");
        EXPECT_EQ(Text(lesson->fifthLabel), c.water ? "" : "Припарковать свой автомобиль");
        EXPECT_EQ(Text(lesson->sixLabel), c.water ? "" : "Управление вашей подвеской");
        EXPECT_EQ(Text(lesson->traficSingsLabel), c.water ? "Знаки водного движения" : "Знаки дорожного движения");
        EXPECT_EQ(lesson->fifthText->text(),
                  "При выборе данной кнопки, Ваш\nавтомобиль будет припаркован\nна месте, в котором Вы нажали эту "
                  "кнопку.");
        EXPECT_EQ(Text(lesson->radialnoeMenuLabel), "Радиальное меню — способ взаимодействия с Вашим автомобилем. ");
        // Only the lessons of cards 2 and 3 keep this label at its set size; those of cards 0, 1
        // and 4 let it shrink to its width.
        EXPECT_EQ(lesson->firstLabel->adjustsFontSizeToFitWidth(), c.card != 2 && c.card != 3);
    }
}

TEST(DrivingSchoolLesson, StartAsksForTheExamOnEveryTapAndCloseClosesTheSchool)
{
    SchoolHarness f;
    auto* lesson = OpenLesson(f, 1);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(f.tap(lesson->starButton.get()));
    ASSERT_TRUE(f.tap(lesson->starButton.get()));
    // Two taps give two requests: unlike the continue button on the cards, start does not wait for
    // the server's answer before sending again.
    EXPECT_EQ(f.sent(), (Strings{R"({"t":2})", R"({"t":2})"}));
    EXPECT_NE(f.school(), nullptr) << "the lesson stays open";
    // An exam question handed straight to the lesson leaves its texts as they were.
    lesson->receiveJSON(R"({"t":3,"a":1,"b":2,"cq":1})");
    EXPECT_EQ(Text(lesson->firstLabel), "Включить или выключить двигатель");
    ASSERT_TRUE(f.tap(lesson->closeButton.get()));
    EXPECT_EQ(f.sent().back(), R"({"t":0})");
    EXPECT_EQ(f.school(), nullptr);
}

// The whole visit: a licence, its lesson, the exam through questions of the bank, the
// answers and the result.
TEST(DrivingSchoolLesson, AVisitFromTheCardsToTheResult)
{
    SchoolHarness f;
    auto* lesson = OpenLesson(f, 2);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(f.tap(lesson->starButton.get()));
    f.reply(R"({"t":2,"s":1,"q":3})");
    auto* exam = f.school()->answerVC.get();
    ASSERT_NE(exam, nullptr);
    // The exam hides the lesson but does not remove it, which is why the pointer can still be read
    // here.
    EXPECT_TRUE(lesson->view().isHidden());
    const int questions[] = {5, 33, 44};
    // Each pass asks one question and answers it with two taps, one to choose and one to send. For
    // i = 1 the server's message is {"t":3,"a":1,"b":33,"cq":2} and the player's answer is
    // {"t":3,"cq":1}.
    for (int i = 0; i < 3; ++i) {
        f.reply(R"({"t":3,"a":)" + std::to_string(i) + R"(,"b":)" + std::to_string(questions[i]) + R"(,"cq":)" +
                std::to_string(i + 1) + "}");
        ASSERT_TRUE(f.tap(exam->answers[i].get()));
        ASSERT_TRUE(f.tap(exam->answers[i].get()));
    }
    f.reply(R"({"t":4,"cq":3,"s":1})");
    EXPECT_EQ(f.sent(), (Strings{R"({"t":2})", R"({"t":3,"cq":0})", R"({"t":3,"cq":1})", R"({"t":3,"cq":2})"}));
    ASSERT_NE(exam->popup, nullptr);
    EXPECT_EQ(exam->popup->titleLabel->text(), "Поздравляем!");
    ASSERT_TRUE(f.tap(exam->popup->buttonBorder.get()));
    EXPECT_EQ(f.sent().back(), R"({"t":5})");
    EXPECT_EQ(f.school(), nullptr);
}

TEST(DrivingSchoolLesson, SnapshotsAt1280x720)
{
    // One road lesson and the water lesson, which differ in their signs and in the fifth and sixth
    // labels.
    for (int card : {2, 4}) {
        SchoolHarness f(uiharness::WindowPixels{1280, 720});
        ASSERT_NE(OpenLesson(f, card), nullptr);
        f.h.advance(0.5);
        auto r = f.h.snapshot(card == 2 ? "driving_school_lesson_c_1280x720" : "driving_school_lesson_water_1280x720");
        EXPECT_TRUE(r.ok) << r.message;
    }
}
