#pragma once
// The driving school's theory exam, shown inside the school's main screen: the question
// the server names from the built-in bank, four answers (a first tap chooses, a tap on the
// chosen one answers), the running score and ordinal, a 15-minute countdown that reports
// the time out once, and the result pop-up. The server picks the questions and judges.
// UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/driving_school/AnswerCategories.h"
#include "app/screens/driving_school/DrivingSchoolScreen.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RunLoop.h"

class AutoSchoolPopupViewController;

class AnswerViewController : public drivingschool::DrivingSchoolScreen {
public:
    AnswerViewController();
    ~AnswerViewController() override;
    const char* className() const override { return "AnswerViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLayoutSubviews() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void redrawView(int k);
    void closeAction();
    // One tick of the countdown.
    void update();
    // "MM : SS" for the seconds left.
    static std::string timeText(int seconds);

    static inline const ui::Color colorAnswers = ui::Color::rgb(36, 37, 47, 0.54);

    std::shared_ptr<ui::ImageView> imageOnAnswer, closeImage;
    std::shared_ptr<ui::Label> questionLabel, time, countOfCorrectAnswers, numberOfQuestion;
    std::vector<std::shared_ptr<ui::Label>> answerLabels;
    std::vector<std::shared_ptr<ui::View>> answers;

    std::optional<drivingschool::AnswersAS> answerModel;
    int countOfSeconds = 900;
    std::optional<int> bufClick;
    std::optional<drivingschool::AmountAnswers> amount;
    AnswerCategories answerCat;
    std::shared_ptr<AutoSchoolPopupViewController> popup;

private:
    void showQuestion(const std::string& json);
    void showResult(const std::string& json);
    std::shared_ptr<ui::Timer> timer_;
    bool dressed_ = false;
    // An answer waits for the server's next message before the same one goes again.
    RequestGate requests_{[](const std::string&) { return std::string(); }};
};
