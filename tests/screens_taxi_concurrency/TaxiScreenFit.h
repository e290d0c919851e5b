#pragma once
// The fit check's findings of one kind for a screen's own views, a line each.

#include <string>
#include <vector>

#include "platform/ui/Fit.h"

inline std::string TaxiScreenFitLines(ui::View& screen, ui::FitIssue::Kind kind)
{
    std::vector<ui::FitIssue> of;
    for (const ui::FitIssue& issue : ui::CheckFit(screen))
        if (issue.kind == kind)
            of.push_back(issue);
    return ui::DescribeFitIssues(of);
}
