#pragma once
// The driving school, screen 37: a scrolling row of licence cards (A, B, C, D, water) with
// their prices and locks, a description with the payment warning, continue and close. The
// player picks a choosable card and continues; on the server's go-ahead the lesson of that
// card, later the theory exam, opens inside this screen, which hands the exam its messages.
// UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/driving_school/DrivingSchoolScreen.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"

class AnswerViewController;

class MainViewController : public drivingschool::DrivingSchoolScreen, public ui::ScrollViewDelegate {
public:
    explicit MainViewController(const std::string& json);
    const char* className() const override { return "MainViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    void rectClick(int tag);
    void continueButtonAction();
    void closeAction();
    void passToExam(int64_t t, const std::string& json);
    void openLesson();

    void scrollViewDidScroll(ui::ScrollView& s) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override { indicator->setHidden(false); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool) override { indicator->setHidden(true); }

    // The description: the school, then the warning that the money goes at the exam's start
    // and does not come back.
    static ui::AttributedString descriptionText(double pointSize);

    std::optional<drivingschool::OutputModelAS> model;
    std::optional<int> newVCTag;
    std::shared_ptr<AnswerViewController> answerVC;
    std::shared_ptr<CustomScrollIndicator> indicator;

    std::vector<std::shared_ptr<ui::Label>> pricesArray, lockLabels;
    std::vector<std::shared_ptr<ui::View>> rect, shadowBan, viewsOnRec;
    std::shared_ptr<ui::Label> text;
    std::shared_ptr<ui::Button> closeButton, continueButton;
    std::shared_ptr<ui::ScrollView> scrollView;

private:
    void showCards();
    // The continue request waits for the server's answer before it goes again.
    RequestGate requests_{[](const std::string&) { return std::string(); }};
    bool dressed_ = false;
};
