// The driving school in the whole app, headless, with the game thread running and joined to
// a test server on 127.0.0.1 in this process: the server opens the school, lets a lesson and
// the exam start, names questions from the bank and sends the result; the test taps as a
// player would, and the server must receive each message once, from this client.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/screens/driving_school/AnswerViewController.h"
#include "app/screens/driving_school/AutoSchoolPopupViewController.h"
#include "app/screens/driving_school/DrivingSchoolScreens.h"
#include "app/screens/driving_school/LessonViewControllers.h"
#include "app/screens/driving_school/MainViewController.h"
#include "tests/screens_driving_school/LockReasonPlace.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

class ServerDrivesDrivingSchool : public ServerOpensScreens {
protected:
    static constexpr GUIID kSchool = GUIID::DIALOG_DRIVING_SCHOOL;

    static void SetUpTestSuite()
    {
        RegisterDrivingSchoolScreens();
        LaunchWorld("drivingschool-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    [[nodiscard]] testing::AssertionResult SendAndShow(const std::string& json, const std::function<bool()>& shown)
    {
        return ServerOpensScreens::SendAndShow(kSchool, json, shown);
    }
    Strings ReceivedTexts() const { return ServerOpensScreens::ReceivedTexts(kSchool); }
    bool ServerGot(size_t count) const { return ServerOpensScreens::ServerGot(kSchool, count); }

    static bool Press(const ui::View* v)
    {
        const bool taken = Tap(v);
        Advance(0.1);
        return taken;
    }

    static MainViewController* School() { return ScreenAs<MainViewController>(kSchool); }
};

}  // namespace

TEST_F(ServerDrivesDrivingSchool, AVisitFromTheCardsThroughTheExamToTheResult)
{
    ASSERT_TRUE(SendAndShow(R"({"o":1,"a":[1,0,2,1,1],"p":[2500,15000,40000,35000,60000]})",
                            [] { return School() != nullptr; }));
    auto* school = School();
    ASSERT_NE(school, nullptr);
    EXPECT_EQ(school->pricesArray[3]->text(), "35000");
    EXPECT_TRUE(schoolfixture::LockReasonStandsClear(*school, 1)) << "too little money";
    EXPECT_TRUE(schoolfixture::LockReasonStandsClear(*school, 2)) << "already held";

    // The licence D, asked for once; the server lets its lesson start.
    ASSERT_TRUE(Press(school->rect[3].get()));
    ASSERT_TRUE(Press(school->continueButton.get()));
    ASSERT_TRUE(Press(school->continueButton.get()));
    ASSERT_TRUE(ServerGot(1));
    ASSERT_TRUE(SendAndShow(R"({"t":1,"s":1})", [&] { return !school->children().empty(); }));
    auto* lesson = dynamic_cast<CategoryDViewController*>(school->children().back().get());
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(Press(lesson->starButton.get()));
    ASSERT_TRUE(ServerGot(2));

    // The exam: three questions of the bank, each answered by a choice and a confirmation.
    ASSERT_TRUE(SendAndShow(R"({"t":2,"s":1,"q":3})", [&] { return school->answerVC != nullptr; }));
    auto* exam = school->answerVC.get();
    ASSERT_NE(exam, nullptr);
    const int bank[] = {11, 24, 45};
    for (int i = 0; i < 3; ++i) {
        const std::string question = R"({"t":3,"a":)" + std::to_string(i) + R"(,"b":)" + std::to_string(bank[i]) +
                                     R"(,"cq":)" + std::to_string(i + 1) + "}";
        ASSERT_TRUE(SendAndShow(question, [&] { return exam->answerModel && exam->answerModel->cq == i + 1; }));
        EXPECT_EQ(exam->numberOfQuestion->text(), "Вопрос №" + std::to_string(i + 1));
        EXPECT_EQ(exam->questionLabel->text(), exam->answerCat.arr[bank[i] - 1]);
        ASSERT_TRUE(Press(exam->answers[3 - i].get()));
        ASSERT_TRUE(Press(exam->answers[3 - i].get()));
        ASSERT_TRUE(ServerGot(3 + i));
    }
    ASSERT_TRUE(SendAndShow(R"({"t":4,"cq":2,"s":0})", [&] { return exam->popup != nullptr; }));
    ASSERT_NE(exam->popup, nullptr);
    EXPECT_EQ(exam->popup->scoreCount->text(), "Верных баллов: 2 из 3.");
    ASSERT_TRUE(Press(exam->popup->buttonBorder.get()));
    ASSERT_TRUE(ServerGot(6));
    ASSERT_TRUE(FramesUntil([] { return School() == nullptr; }));
    Advance(6);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(ReceivedTexts(), (Strings{R"({"t":1,"s":3})", R"({"t":2})", R"({"t":3,"cq":3})", R"({"t":3,"cq":2})",
                                        R"({"t":3,"cq":1})", R"({"t":5})"}));
}
