/*
 * Turns the exam's result message into texts and a picture, and reports when the player moves on.
 * The outlets are connected by name first; receiveJSON then fills those that are present and skips
 * the rest, so it has to come after them. The tap, gradients and border are added once, at the
 * first appearance. Continuing closes the whole school, not just this pop-up.
 */
#include "app/screens/driving_school/AutoSchoolPopupViewController.h"

#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using namespace drivingschool;
using ui::Color;

AutoSchoolPopupViewController::AutoSchoolPopupViewController(int64_t amount)
    : DrivingSchoolScreen("AutoSchoolPopupViewController"), amountAnswers(amount)
{
}

bool AutoSchoolPopupViewController::setOutlet(const std::string& name,
                                              const std::vector<std::shared_ptr<ui::View>>& views)
{
    return Take(name, "sunImage", views, sunImage) || Take(name, "buttonTitle", views, buttonTitle) ||
           Take(name, "scoreCount", views, scoreCount) || Take(name, "titleLabel", views, titleLabel) ||
           Take(name, "descriptionLabel", views, descriptionLabel) || Take(name, "button", views, button) ||
           Take(name, "buttonBorder", views, buttonBorder) || Take(name, "mainView", views, mainView);
}

void AutoSchoolPopupViewController::receiveJSON(const std::string& json)
{
    auto result = AnswersRequest::decode(json);
    if (!result)
        return;
    // Only an s of 0 is a failure; a result without s counts as passed.
    const bool passed = !result->s || *result->s != 0;
    if (titleLabel)
        titleLabel->setText(passed ? "Поздравляем!" : "К сожалению ...");
    if (descriptionLabel)
        descriptionLabel->setText(passed ? "Вы успешно сдали теоретическую часть экзамена. Отправляйтесь на дром и "
                                           "проверьте знания на практике."
                                         : "Вы не смогли сдать теоретическую часть экзамена.Не расстраивайтесь, в "
                                           "следующий раз у Вас всё получится!");
    // On a failure cq is the number of right answers: cq 12 with amountAnswers 20 reads "Верных
    // баллов: 12 из 20."
    if (scoreCount)
        scoreCount->setText(passed ? std::string("Желаем успехов!")
                                   : "Верных баллов: " + std::to_string(result->cq) + " из " +
                                         std::to_string(amountAnswers) + ".");
    if (sunImage)
        sunImage->setImage(ui::Image::named(passed ? "funnySun" : "sadSun"));
}

void AutoSchoolPopupViewController::viewDidAppear(bool)
{
    // The view can appear more than once, and a second run would stack further gradients and
    // attach a second tap, sending the continue message twice.
    if (dressed_)
        return;
    dressed_ = true;
    if (buttonBorder)
        OnTap(*buttonBorder, [this](ui::View&) { continueAction(); });
    for (const auto& label : {buttonTitle, scoreCount, titleLabel, descriptionLabel})
        if (label)
            label->setAdjustsFontSizeToFitWidth(true);
    auto background = std::make_shared<ui::GradientLayer>();
    background->setColors({Color::rgb(0, 0, 0, 0.82), Color::rgb(226, 49, 12, 0.01)});
    background->setLocations({0.5, 1.5});
    background->setZPosition(-1);
    // Both gradients copy their size from the bounds here, so the views must have been laid out by
    // now.
    background->setFrame(view().bounds());
    view().layer().addSublayer(background);
    if (buttonBorder) {
        auto fill = std::make_shared<ui::GradientLayer>();
        fill->setColors({Color::rgb(255, 255, 255), Color::rgb(172, 0, 0)});
        fill->setLocations({0.1, 0.5});
        fill->setZPosition(-1);
        fill->setFrame(buttonBorder->bounds());
        buttonBorder->layer().addSublayer(fill);
    }
    if (mainView) {
        mainView->layer().setBorderWidth(1);
        mainView->layer().setBorderColor(Color::white(1, 0.28));
    }
}

void AutoSchoolPopupViewController::continueAction() { SendAction(5); }
