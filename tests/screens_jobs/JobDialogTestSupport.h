#pragma once
// Opens a job dialog the way the server does (through the real router and screen table)
// and records every post with whether the screen was still open when it left.

#include <string>
#include <vector>

#include "app/screens/jobs/JobDialogs.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Cp1251.h"
#include "tools/screenharness/ScreenHarness.h"

struct DialogPost {
    int guiId;
    std::string json;
    bool screenOpen;  // the sender was still in the router when it posted
};

class JobDialog {
public:
    explicit JobDialog(double widthPoints = 844, double heightPoints = 390) : h(widthPoints, heightPoints)
    {
        RegisterJobDialogScreens();
        SetGamePostSink([this](int id, const std::string& cp1251) {
            auto gid = GUIManager::caseForRawValue(id);
            posts.push_back({id, ui::cp1251::toUtf8(cp1251).value_or(cp1251),
                             gid && GUIManager::shared().screen(*gid) != nullptr});
        });
    }
    ~JobDialog() { SetGamePostSink(nullptr); }
    // Routes the opening message and keeps the screen alive for the test's asserts.
    template <class T>
    std::shared_ptr<T> open(GUIManager::GUIID id, const std::string& json)
    {
        h.route(id, json);
        return std::dynamic_pointer_cast<T>(GUIManager::shared().interfaces[GUIManager::rawValue(id)]);
    }
    std::vector<std::string> jsons() const
    {
        std::vector<std::string> out;
        for (const auto& p : posts)
            out.push_back(p.json);
        return out;
    }
    uiharness::ScreenHarness h;
    std::vector<DialogPost> posts;
};
