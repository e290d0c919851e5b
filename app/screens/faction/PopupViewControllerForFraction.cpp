/*
 * Decodes a test result when the screen is made, turns it into texts once the views are loaded,
 * and adds the gradients and border when the screen appears. The decoded result is optional, and
 * without it the interface file's texts stay. A tap leads to continueAction, which sends one
 * request through the gate shared with the other faction screens and then takes the view off.
 */
#include "app/screens/faction/PopupViewControllerForFraction.h"

#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

using ui::Color;

PopupViewControllerForFraction::PopupViewControllerForFraction(const faction::FactionScreenContext& c)
    : mainData(faction::ResultOfTesting::decode(c.json)), requests_(c.requests)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_FRACTIONS;
    setNibName("PopupViewControllerForFraction");
    // A context without a gate gets a private one, so continueAction can use requests_ without a
    // null check.
    if (!requests_)
        requests_ = std::make_shared<RequestGate>([](const std::string&) { return std::string(); });
}

bool PopupViewControllerForFraction::setOutlet(const std::string& name,
                                               const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"sunImage", &sunImage}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"buttonTitle", &buttonTitle},
                                                                         {"scoreCount", &scoreCount},
                                                                         {"titleLabel", &titleLabel},
                                                                         {"descriptionLabel", &descriptionLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"button", &button}, {"buttonBorder", &buttonBorder}, {"mainView", &mainView}};
    return ConnectNamedOutlet(name, one, images) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, plain);
}

// Picks the Russian plural by the last two digits, then the last one. The 11 to 19 check must come
// first: 111 gives 11 and "баллов", while 21 gives "балл" and 22 "балла". Zero and negative
// numbers end at "баллов".
const char* PopupViewControllerForFraction::pointsWord(int64_t n)
{
    const int64_t r = n % 100;
    if (r >= 11 && r <= 19)
        return "баллов";
    const int64_t d = r % 10;
    if (d == 1)
        return "балл";
    if (d >= 2 && d <= 4)
        return "балла";
    return "баллов";
}

void PopupViewControllerForFraction::viewDidLoad()
{
    if (EnsureOutlets(sunImage, buttonTitle, scoreCount, titleLabel, descriptionLabel, button, buttonBorder, mainView))
        DebugLog("[Error]: PopupViewControllerForFraction: the interface file did not give every view\n");
    // testing_total is read in two ways: as points earned when testing_result is 1, and otherwise
    // as the number of right answers, so 7 with a question_total of 10 reads "7 из 10".
    if (mainData && mainData->testing_result == 1) {
        titleLabel->setText("Поздравляем!");
        descriptionLabel->setText("Вы прошли тестирование и получили " + std::to_string(mainData->testing_total) + " " +
                                  pointsWord(mainData->testing_total) + "!");
        scoreCount->setText("");
        sunImage->setImage(family::Picture("funnySun"));
    } else if (mainData) {
        scoreCount->setText("Верных ответов: " + std::to_string(mainData->testing_total) + " из " +
                            std::to_string(mainData->question_total));
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    buttonBorder->setUserInteractionEnabled(true);
    // The tap is taken on the border view, not on `button`. The weak pointer keeps the recognizer
    // from holding the controller that owns the view.
    buttonBorder->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<PopupViewControllerForFraction>(weak.lock()))
            self->continueAction();
    }));
}

void PopupViewControllerForFraction::viewDidAppear(bool)
{
    for (auto* l : {buttonTitle.get(), scoreCount.get(), titleLabel.get(), descriptionLabel.get()})
        l->setAdjustsFontSizeToFitWidth(true);
    // The gradients are given the bounds of this moment, so they are added here, after layout,
    // rather than in viewDidLoad.
    auto dim = family::AddGradient(view(), "gradientBackground", {Color::rgb(0, 0, 0, 0.82), Color::rgb(226, 49, 12, 0.01)},
                                   ui::GradientType::Axial, std::nullopt, std::nullopt, view().bounds());
    dim->setLocations({0.5, 1.5});
    auto face = family::AddGradient(*buttonBorder, "gradientButton", {Color::white(), Color::rgb(172, 0, 0)},
                                    ui::GradientType::Axial, std::nullopt, std::nullopt, buttonBorder->bounds());
    face->setLocations({0.1, 0.5});
    mainView->layer().setBorderWidth(1);
    mainView->layer().setBorderColor(Color::white(1, 0.28));
}

void PopupViewControllerForFraction::continueAction()
{
    // Nothing waits for the answer: the view goes at once, while the controller itself stays with
    // its parent.
    requests_->send(guiId, faction::ModelForButton{6, 12}.encode());
    if (auto v = viewIfLoaded())
        v->removeFromSuperview();
}
