// The theory exam inside the school: questions named by the server from the built-in bank,
// choosing and confirming an answer, the countdown, the close and the result pop-up.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "DrivingSchoolTestSupport.h"
#include "platform/ui/Layer.h"
#include "tests/support/LongestServerTexts.h"

namespace {
// The border and background of the chosen answer; the others have a clear border and colorAnswers
// behind them.
const ui::Color kChosenBorder = ui::Color::rgb(149, 158, 185);
const ui::Color kChosenBackground = ui::Color::rgb(69, 71, 94);
}  // namespace

TEST(TheoryExam, TheServersGoAheadOpensTheExamAndItsQuestionsComeFromTheBank)
{
    SchoolHarness f;
    auto* exam = f.startExam();
    ASSERT_NE(exam, nullptr);
    auto* school = f.school();
    EXPECT_EQ(exam->view().superview(), &school->view());
    EXPECT_TRUE(school->scrollView->isHidden());
    ASSERT_TRUE(exam->amount);
    // The go-ahead's "q" is kept as the exam's question total and becomes the right-hand number of
    // the score line, " 3 / 20" below.
    EXPECT_EQ(exam->amount->q, 20);
    // Three numbers with three uses: "a" is the running score, "b" picks the question from the
    // bank, and "cq" is the number in the heading, here «Вопрос №4».
    f.reply(R"({"t":3,"a":3,"b":11,"cq":4})");
    EXPECT_EQ(exam->questionLabel->text(), "Что означает знак, отображенный на картинке?");
    ASSERT_EQ(exam->answerLabels.size(), 4u);
    EXPECT_EQ(exam->answerLabels[0]->text(),
              "Данный знак призывает водителя остановить свое транспортное средство перед СТОП-линией или перед "
              "краем пересекаемой проезжей части.");
    EXPECT_EQ(exam->answerLabels[3]->text(), "Данный знак разрешает только движение прямо. Аналогичные знаки с "
                                             "движением направо, налево, разворотом и другими знаками.");
    EXPECT_EQ(exam->countOfCorrectAnswers->text(), " 3 / 20");
    EXPECT_EQ(exam->numberOfQuestion->text(), "Вопрос №4");
    // The server counts questions from 1 and the bank from 0, so question 11 has picture 10.
    EXPECT_EQ(exam->imageOnAnswer->image(), exam->answerCat.arrOfImages[10]);
    // The comparison above would also pass with two null pictures; this rules that out.
    EXPECT_NE(exam->imageOnAnswer->image(), nullptr);
    // Question 47 is the last in the bank. Its text differs from question 11's only by a trailing
    // space, so the exact comparison still shows that the text was replaced.
    f.reply(R"({"t":3,"a":0,"b":47,"cq":1})");
    EXPECT_EQ(exam->questionLabel->text(), "Что означает знак, отображенный на картинке? ");
    EXPECT_EQ(exam->answerLabels[1]->text(), "Данный знак запрещает швартовку малых лодок");
    EXPECT_EQ(exam->countOfCorrectAnswers->text(), " 0 / 20");
    EXPECT_EQ(exam->numberOfQuestion->text(), "Вопрос №1");
    EXPECT_TRUE(f.sent().empty());
}

TEST(TheoryExam, AFirstTapChoosesAndATapOnTheChosenAnswerSendsIt)
{
    SchoolHarness f;
    auto* exam = f.startExam();
    ASSERT_NE(exam, nullptr);
    f.reply(R"({"t":3,"a":0,"b":2,"cq":1})");
    ASSERT_EQ(exam->answers.size(), 4u);
    ASSERT_TRUE(f.tap(exam->answers[1].get()));
    // A tap on another answer moves the choice there; it does not confirm the first one.
    ASSERT_TRUE(f.tap(exam->answers[2].get()));
    EXPECT_TRUE(f.sent().empty()) << "choosing sends nothing";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool chosen = i == 2;
        EXPECT_EQ(exam->answers[i]->layer().borderColor(), chosen ? kChosenBorder : ui::Color::clear());
        EXPECT_EQ(exam->answers[i]->backgroundColor(), chosen ? kChosenBackground : AnswerViewController::colorAnswers);
    }
    // Answer 2 is already chosen, so this tap sends it, with "cq" as its index counted from 0. The
    // tap after it adds nothing, because the server has not answered yet.
    ASSERT_TRUE(f.tap(exam->answers[2].get()));
    ASSERT_TRUE(f.tap(exam->answers[2].get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":3,"cq":2})"}) << "no \"s\"; once until the server answers";
    // The next question clears the choice: its first tap only chooses again.
    f.reply(R"({"t":3,"a":1,"b":3,"cq":2})");
    EXPECT_FALSE(exam->bufClick);
    for (const auto& card : exam->answers)
        EXPECT_EQ(card->backgroundColor(), AnswerViewController::colorAnswers);
    // The same position as in the last question: had the old choice survived, this tap would send
    // at once and the count below would be 2.
    ASSERT_TRUE(f.tap(exam->answers[2].get()));
    EXPECT_EQ(f.sent().size(), 1u);
    ASSERT_TRUE(f.tap(exam->answers[2].get()));
    EXPECT_EQ(f.sent(), (Strings{R"({"t":3,"cq":2})", R"({"t":3,"cq":2})"}));
}

// A question the bank cannot serve clears the choice and shows nothing new.
TEST(TheoryExam, AQuestionThatDoesNotReadChangesNoText)
{
    SchoolHarness f;
    auto* exam = f.startExam();
    ASSERT_NE(exam, nullptr);
    // A readable question first, so that there are known texts for the bad messages to leave
    // alone.
    f.reply(R"({"t":3,"a":5,"b":4,"cq":6})");
    // The numbers 0 and 48 lie just outside the bank's 1 to 47. The rest have "b" missing, as a
    // string, as a huge negative number and as a fraction.
    for (const char* bad : {R"({"t":3,"a":5,"b":0,"cq":7})", R"({"t":3,"a":5,"b":48,"cq":7})",
                            R"({"t":3,"a":5,"cq":7})", R"({"t":3,"a":5,"b":"4","cq":7})",
                            R"({"t":3,"a":5,"b":-9223372036854775807,"cq":7})", R"({"t":3,"a":5,"b":4.5,"cq":7})"}) {
        SCOPED_TRACE(bad);
        // One tap per pass, always on the same answer. If a bad message failed to clear the
        // choice, the tap of the next pass would confirm it and something would be sent.
        ASSERT_TRUE(f.tap(exam->answers[0].get()));
        f.reply(bad);
        EXPECT_FALSE(exam->bufClick);
        EXPECT_EQ(exam->answers[0]->backgroundColor(), AnswerViewController::colorAnswers);
        EXPECT_EQ(exam->questionLabel->text(), "За что отвечает данная кнопка?");
        EXPECT_EQ(exam->answerLabels[0]->text(), "Включает двигатель");
        // The heading stays at 6 although the bad messages say "cq":7: a message is shown whole or
        // not at all.
        EXPECT_EQ(exam->numberOfQuestion->text(), "Вопрос №6");
    }
    EXPECT_TRUE(f.sent().empty()) << "each tap after a cleared choice only chose";
}

TEST(TheoryExam, TheCountdownShowsMinutesAndSecondsAndReportsTheTimeOutOnce)
{
    // Both parts are padded to two digits, and the pairs sit around the places where a digit
    // appears or a minute turns: 600 gives "10 : 00", 599 gives "09 : 59".
    const std::pair<int, const char*> texts[] = {{900, "15 : 00"}, {600, "10 : 00"}, {599, "09 : 59"},
                                                 {65, "01 : 05"},  {60, "01 : 00"},  {10, "00 : 10"},
                                                 {9, "00 : 09"},   {1, "00 : 01"}};
    for (const auto& [seconds, text] : texts)
        EXPECT_EQ(AnswerViewController::timeText(seconds), text) << seconds;

    SchoolHarness f;
    auto* exam = f.startExam();
    ASSERT_NE(exam, nullptr);
    // The first second still shows the full 900, so after n seconds the clock reads 901 - n: 299
    // seconds give 602, "10 : 02", and 899 give 2, "00 : 02".
    f.h.advance(1.0);
    EXPECT_EQ(exam->time->text(), "15 : 00");
    f.h.advance(298.0);
    EXPECT_EQ(exam->time->text(), "10 : 02");
    f.h.advance(600.0);
    EXPECT_EQ(exam->time->text(), "00 : 02");
    EXPECT_TRUE(f.sent().empty());
    f.h.advance(1.0);
    EXPECT_EQ(exam->time->text(), "00 : 01");
    // The time-out is reported when the clock reaches "00 : 01", 900 seconds after the start, not
    // at zero.
    EXPECT_EQ(f.sent(), Strings{R"({"t":4})"});
    f.h.advance(30.0);
    EXPECT_EQ(f.sent(), Strings{R"({"t":4})"}) << "the countdown has stopped";
}

TEST(TheoryExam, TheCloseTellsTheServerAndClosesTheWholeSchool)
{
    SchoolHarness f;
    auto* exam = f.startExam();
    ASSERT_NE(exam, nullptr);
    ASSERT_TRUE(f.tap(exam->closeImage.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":0})"});
    EXPECT_EQ(f.school(), nullptr);
    // Longer than the 900 seconds a running exam needs to report its time-out, so a countdown that
    // outlived the close would show up as a {"t":4}.
    f.h.advance(901.0);
    EXPECT_EQ(f.sent(), Strings{R"({"t":0})"}) << "a closed exam counts nothing down";
}

TEST(TheoryExam, TheResultShowsPassOrFailAndContinueClosesTheSchool)
{
    struct Case {
        const char* result;
        const char* title;
        const char* score;
    };
    // Only "s":0 means failure: a result without "s" and one with "s":2 both pass. The failed
    // score line joins the result's "cq" with the total from the go-ahead, so 12 and 20 give
    // «Верных баллов: 12 из 20.»
    for (const Case& c :
         {Case{R"({"t":4,"cq":18})", "Поздравляем!", "Желаем успехов!"},
          Case{R"({"t":4,"cq":15,"s":2})", "Поздравляем!", "Желаем успехов!"},
          Case{R"({"t":4,"cq":12,"s":0})", "К сожалению ...", "Верных баллов: 12 из 20."},
          Case{R"({"t":4,"cq":0,"s":0})", "К сожалению ...", "Верных баллов: 0 из 20."}}) {
        SCOPED_TRACE(c.result);
        SchoolHarness f;
        auto* exam = f.startExam();
        ASSERT_NE(exam, nullptr);
        // Puts a question on the screen first, so that the result has something to replace.
        f.reply(R"({"t":3,"a":0,"b":1,"cq":1})");
        f.reply(c.result);
        ASSERT_NE(exam->popup, nullptr);
        auto& popup = *exam->popup;
        EXPECT_EQ(popup.view().superview(), &exam->view());
        // Either the question label or the view that holds it may be the one hidden; the test
        // accepts both.
        EXPECT_TRUE(exam->questionLabel->superview()->isHidden() || exam->questionLabel->isHidden());
        EXPECT_EQ(popup.titleLabel->text(), c.title);
        EXPECT_EQ(popup.scoreCount->text(), c.score);
        const bool passed = std::string(c.title) == "Поздравляем!";
        EXPECT_EQ(popup.descriptionLabel->text(),
                  passed ? "Вы успешно сдали теоретическую часть экзамена. Отправляйтесь на дром и проверьте знания "
                           "на практике."
                         : "Вы не смогли сдать теоретическую часть экзамена.Не расстраивайтесь, в следующий раз у Вас "
                           "всё получится!");
        EXPECT_EQ(popup.sunImage->image(), ui::Image::named(passed ? "funnySun" : "sadSun"));
        ASSERT_TRUE(f.tap(popup.buttonBorder.get()));
        // Leaving by the result's button sends "t":5, where the exam's close button sends "t":0.
        EXPECT_EQ(f.sent(), Strings{R"({"t":5})"});
        EXPECT_EQ(f.school(), nullptr);
    }
}

TEST(TheoryExam, AResultThatDoesNotReadKeepsTheFilesTextsAndContinueStillWorks)
{
    SchoolHarness f;
    auto* exam = f.startExam();
    ASSERT_NE(exam, nullptr);
    // Without "cq" the result is not read, even though "s":0 alone would mean failure: the pop-up
    // opens with an empty title, and its button still ends the visit.
    f.reply(R"({"t":4,"s":0})");
    ASSERT_NE(exam->popup, nullptr);
    EXPECT_EQ(exam->popup->titleLabel->text(), "");
    ASSERT_TRUE(f.tap(exam->popup->buttonBorder.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":5})"});
    EXPECT_EQ(f.school(), nullptr);
}

TEST(TheoryExam, SnapshotsAt1280x720)
{
    {
        SchoolHarness f(uiharness::WindowPixels{1280, 720});
        auto* exam = f.startExam();
        ASSERT_NE(exam, nullptr);
        f.reply(R"({"t":3,"a":7,"b":11,"cq":9})");
        ASSERT_TRUE(f.tap(exam->answers[0].get()));
        // Lets the countdown run well past its start; time moves only as the harness advances it,
        // so the picture shows the same clock on each run.
        f.h.advance(95.0);
        auto r = f.h.snapshot("driving_school_exam_1280x720");
        EXPECT_TRUE(r.ok) << r.message;
    }
    for (const char* result : {R"({"t":4,"cq":18,"s":1})", R"({"t":4,"cq":12,"s":0})"}) {
        SchoolHarness f(uiharness::WindowPixels{1280, 720});
        auto* exam = f.startExam();
        ASSERT_NE(exam, nullptr);
        f.reply(result);
        f.h.advance(0.5);
        // The picture's name follows the result message itself: the one with "s":0 is saved as
        // failed, the other as passed.
        const bool failed = std::string(result).find("\"s\":0") != std::string::npos;
        auto r = f.h.snapshot(std::string("driving_school_result_") + (failed ? "failed" : "passed") + "_1280x720");
        EXPECT_TRUE(r.ok) << r.message;
    }
}

TEST(QuestionBank, HoldsTheFortySevenQuestionsInTheServersNumbering)
{
    SchoolHarness f;  // the app's picture folders, as the game has them
    AnswerCategories bank;
    ASSERT_EQ(bank.arr.size(), 47u);
    ASSERT_EQ(bank.arrOfImages.size(), 47u);
    ASSERT_EQ(bank.dict.size(), 47u);
    // Keys 0 to 46 stand for the server's questions 1 to 47. With the size fixed at 47 above,
    // finding each key also proves there are no others. The key is looked up before dict[key] is
    // read, since indexing a map would add a missing entry.
    for (int key = 0; key < 47; ++key) {
        ASSERT_EQ(bank.dict.count(key), 1u) << key;
        EXPECT_EQ(bank.dict[key].size(), 4u);
        EXPECT_NE(bank.arrOfImages[key], nullptr) << "every question's picture is an asset: " << key + 1;
    }
    EXPECT_EQ(bank.arr[0], "Что означает знак, отображенный на картинке?");
    EXPECT_EQ(bank.dict[0][0], "Знак \"Уступи дорогу\" - водитель должен уступить дорогу транспортным средствам. ");
    EXPECT_EQ(bank.arr[36], "Как открыть радиальное меню для управления плавсредством? ");
    EXPECT_EQ(bank.dict[5], (std::vector<std::string>{"Открывает или закрывает двери", "Открывает водительскую дверь",
                                                      "Выключает двигатель автомобиля", "Достает ключ из автомобиля"}));
    EXPECT_EQ(bank.dict[46][3], "Данный знак относится к автомобилям");
    EXPECT_EQ(bank.arr[46], "Что означает знак, отображенный на картинке? ");
}

// The largest values the school's messages carry: 32-bit prices on every card; an exam of
// 32-bit many questions, with a 32-bit running score and question number, on the bank's
// question with the longest text and the one with the longest answer; the failed result's
// score line with both counts 32-bit. Every text reads in every window the fit check lays
// the screens out in.
TEST(DrivingSchoolLongest, TheLargestValuesFitEveryWindow)
{
    // Kept as text because it is spliced unquoted into the messages, where it has to read as a
    // JSON number.
    const std::string n = longest::kCountText;
    {
        SchoolHarness f(uiharness::WindowPixels{1280, 720});
        ASSERT_NE(f.open(R"({"o":1,"a":[1,1,1,1,1],"p":[)" + n + "," + n + "," + n + "," + n + "," + n + "]}"), nullptr);
        f.h.advance(0.5);
        // An empty report means that nothing failed to fit.
        EXPECT_EQ(f.h.fitReport("longest_driving_school_main"), "") << "the cards";
    }
    const auto& bank = AnswerCategories::questions();
    // Returns the server's number of the question for which `size` is largest, as text ready for a
    // message. The strict comparison keeps the first of equals, and the 1 added turns the index
    // into the server's count: index 10 gives "11".
    auto longestBy = [&](auto size) {
        size_t at = 0;
        for (size_t i = 1; i < bank.size(); ++i)
            if (size(bank[i]) > size(bank[at]))
                at = i;
        return std::to_string(at + 1);
    };
    const std::string longestText = longestBy([](const Question& q) { return std::strlen(q.text); });
    // A question is measured by its longest single answer, not by all its answers together, since
    // each answer has a card of its own to fit.
    const std::string longestAnswer = longestBy([](const Question& q) {
        size_t most = 0;
        for (const char* a : q.answers)
            most = std::max(most, std::strlen(a));
        return most;
    });
    for (const std::string& b : {longestText, longestAnswer}) {
        SCOPED_TRACE("question " + b);
        SchoolHarness f(uiharness::WindowPixels{1280, 720});
        // startExam() is no use here, as its go-ahead fixes the total at 20; the same steps are
        // taken by hand to put the large number in "q".
        ASSERT_NE(f.open(), nullptr);
        ASSERT_TRUE(f.tap(f.school()->rect[0].get()));
        f.reply(R"({"t":1,"s":1})");
        f.reply(R"({"t":2,"s":1,"q":)" + n + "}");
        f.reply(R"({"t":3,"a":)" + n + R"(,"b":)" + b + R"(,"cq":)" + n + "}");
        f.h.advance(0.5);
        EXPECT_EQ(f.h.fitReport("longest_driving_school_exam"), "") << "the exam";
    }
    {
        SchoolHarness f(uiharness::WindowPixels{1280, 720});
        ASSERT_NE(f.open(), nullptr);
        ASSERT_TRUE(f.tap(f.school()->rect[0].get()));
        f.reply(R"({"t":1,"s":1})");
        f.reply(R"({"t":2,"s":1,"q":)" + n + "}");
        // A failure, because the passed result shows no numbers; the large "q" sent just before
        // supplies the second count of the score line.
        f.reply(R"({"t":4,"cq":)" + n + R"(,"s":0})");
        f.h.advance(0.5);
        EXPECT_EQ(f.h.fitReport("longest_driving_school_result"), "") << "the failed result";
    }
}
