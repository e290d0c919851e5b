#pragma once
// Opens the driving school the way the server does (through the real router and screen
// table), answers it and reads what it sent.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/driving_school/AnswerViewController.h"
#include "app/screens/driving_school/AutoSchoolPopupViewController.h"
#include "app/screens/driving_school/DrivingSchoolScreens.h"
#include "app/screens/driving_school/LessonViewControllers.h"
#include "app/screens/driving_school/MainViewController.h"
#include "tests/support/OpenedScreen.h"

namespace schoolfixture {
// A player with money for A and D, not for B, already holding C; the water card's state
// is one the client does not know.
inline const char* const kOpening = R"({"o":1,"a":[1,0,2,1,5],"p":[2500,15000,40000,35000,60000]})";
inline const char* const kExamStart = R"({"t":2,"s":1,"q":20})";
}  // namespace schoolfixture

struct SchoolHarness : OpenedScreen<MainViewController, GUIManager::GUIID::DIALOG_DRIVING_SCHOOL> {
    explicit SchoolHarness(uiharness::WindowPixels pixels) : OpenedScreen(pixels) { RegisterDrivingSchoolScreens(); }
    SchoolHarness() { RegisterDrivingSchoolScreens(); }

    MainViewController* open(const std::string& opening = schoolfixture::kOpening) { return OpenedScreen::open(opening); }
    MainViewController* school() { return screen(); }
    // The exam, started by the server after a lesson of card 0.
    AnswerViewController* startExam()
    {
        auto* s = open();
        if (!s || !tap(s->rect[0].get()))
            return nullptr;
        reply(R"({"t":1,"s":1})");
        reply(schoolfixture::kExamStart);
        h.clearPosts();
        return s->answerVC.get();
    }
    template <class C>
    std::vector<C*> childrenOf(ui::ViewController& parent)
    {
        std::vector<C*> out;
        for (const auto& c : parent.children())
            if (auto* kind = dynamic_cast<C*>(c.get()))
                out.push_back(kind);
        return out;
    }
};

using Strings = std::vector<std::string>;

// `check(f, s)` on the school s opened and settled in each window the fit check lays
// screens out in, traced by the window's size; a fatal failure ends the run.
template <class Check>
void InEveryFitWindow(Check check)
{
    for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        SchoolHarness f(pixels);
        auto* s = f.open();
        ASSERT_NE(s, nullptr);
        f.h.settle();
        check(f, s);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
