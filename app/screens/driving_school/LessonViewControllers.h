#pragma once
// The lesson before the theory exam, one per licence card: the radial menu's controls and
// the signs the category must know, with start (asks for the exam) and close. Five lessons
// from one template; they differ in their captions, the water lesson's words and pictures.
// Shown inside the school's main screen; they read nothing from the server. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/driving_school/DrivingSchoolScreen.h"
#include "platform/ui/Control.h"

class LessonViewController : public drivingschool::DrivingSchoolScreen {
public:
    struct Kind {
        const char* className;
        std::vector<std::string> captions;  // the signs, in label order
        bool water = false;                 // four controls, water words
        bool shrinks = true;                // labels shrink their text to fit
        const char* appearImage;            // the start button's picture once shown
        const char* loadImage = nullptr;    // its first picture, as the file connects it
    };
    explicit LessonViewController(Kind kind);
    const char* className() const override { return kind_.className; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void startButtonAction();
    void closeAction();

    // White first run, green second run.
    void setLabelText(ui::Label& label, const std::string& first, const std::string& second, const ui::Font& font);
    static void addLineGradient(ui::View& view, const std::string& direction);

    static inline const std::string sing = "Знак ";
    const std::vector<std::string>& propertySing() const { return kind_.captions; }

    std::vector<std::shared_ptr<ui::View>> horizontalLine, verticalLine;
    std::shared_ptr<ui::Label> fifthLabel, forthLabel, thirdLabel, secondLabel, firstLabel, sixLabel,
        traficSingsLabel, fifthText, radialnoeMenuLabel;
    std::vector<std::shared_ptr<ui::Label>> traficSingsLabels;
    std::shared_ptr<ui::Button> starButton, closeButton;

private:
    Kind kind_;
};

class CategoryAViewController : public LessonViewController {
public:
    CategoryAViewController();
};
class CategoryBViewController : public LessonViewController {
public:
    CategoryBViewController();
};
class CategoryCViewController : public LessonViewController {
public:
    CategoryCViewController();
};
class CategoryDViewController : public LessonViewController {
public:
    CategoryDViewController();
};
class WaterTransportViewContoller : public LessonViewController {
public:
    WaterTransportViewContoller();
};

// The lesson of a card: 0 to 3 categories A to D, any other or none water transport.
std::shared_ptr<LessonViewController> MakeLesson(std::optional<int> card);

namespace drivingschool {
// The second colour of the lessons' texts.
inline const ui::Color kLessonGreen = ui::Color::rgb(76, 217, 100);
}  // namespace drivingschool
