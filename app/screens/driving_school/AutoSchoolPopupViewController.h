#pragma once
// The theory exam's result over the exam: pass or fail, the score line on a failure, a
// smiling or frowning sun and continue, which reports the result seen and closes the
// driving school. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/driving_school/DrivingSchoolScreen.h"
#include "platform/ui/ImageView.h"

class AutoSchoolPopupViewController : public drivingschool::DrivingSchoolScreen {
public:
    explicit AutoSchoolPopupViewController(int64_t amountAnswers);
    const char* className() const override { return "AutoSchoolPopupViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void continueAction();

    std::shared_ptr<ui::ImageView> sunImage;
    std::shared_ptr<ui::Label> buttonTitle, scoreCount, titleLabel, descriptionLabel;
    std::shared_ptr<ui::View> button, buttonBorder, mainView;
    int64_t amountAnswers = 0;

private:
    bool dressed_ = false;
};
