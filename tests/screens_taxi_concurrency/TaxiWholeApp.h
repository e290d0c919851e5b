#pragma once
// What the whole-app taxi suites share: the server's opening of the order screen and the fit
// check's findings of one kind for a screen's own views.

#include <string>
#include <vector>

#include "platform/ui/Cp1251.h"
#include "platform/ui/Fit.h"

// The passenger's order screen as the server opens it (Windows-1251): 5000 in cash, nothing on
// the card, Ya.Taxi the fastest and in demand.
inline std::string TaxiOrderOpening()
{
    return ui::cp1251::fromUtf8(
               R"({"o":1,"pl":"Кестрел","m":5000,"ca":0,"p":[37,52,80,33,48,75,30,45,70],"x":0,"y":0,"f":1,"s":0})")
        .value();
}

inline std::string TaxiScreenFitLines(ui::View& screen, ui::FitIssue::Kind kind)
{
    std::vector<ui::FitIssue> of;
    for (const ui::FitIssue& issue : ui::CheckFit(screen))
        if (issue.kind == kind)
            of.push_back(issue);
    return ui::DescribeFitIssues(of);
}
