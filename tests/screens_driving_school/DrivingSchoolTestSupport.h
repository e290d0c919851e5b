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
#include "tools/screenharness/ScreenHarness.h"

namespace schoolfixture {
// A player with money for A and D, not for B, already holding C; the water card's state
// is one the client does not know.
inline const char* const kOpening = R"({"o":1,"a":[1,0,2,1,5],"p":[2500,15000,40000,35000,60000]})";
inline const char* const kExamStart = R"({"t":2,"s":1,"q":20})";
}  // namespace schoolfixture

struct SchoolHarness {
    static constexpr GUIManager::GUIID kSchool = GUIManager::GUIID::DIALOG_DRIVING_SCHOOL;

    explicit SchoolHarness(uiharness::WindowPixels pixels) : h(pixels) { RegisterDrivingSchoolScreens(); }
    SchoolHarness() { RegisterDrivingSchoolScreens(); }

    MainViewController* open(const std::string& opening = schoolfixture::kOpening)
    {
        h.route(kSchool, opening);
        h.advance(0.3);
        return school();
    }
    MainViewController* school() { return h.screenAs<MainViewController>(kSchool); }
    void reply(const std::string& json)
    {
        h.route(kSchool, json);
        h.advance(0.1);
    }
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts()) {
            EXPECT_EQ(p.guiId, 37);
            out.push_back(p.json);
        }
        return out;
    }
    bool tap(const ui::View* v)
    {
        const bool taken = h.tap(v);
        h.advance(0.1);
        return taken;
    }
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

    uiharness::ScreenHarness h;
};

using Strings = std::vector<std::string>;
