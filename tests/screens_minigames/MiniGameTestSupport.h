#pragma once
// Opens a job screen the way the server does (through the real router and screen table)
// and records every post with whether the screen was still open when it left.

#include <functional>
#include <string>
#include <vector>

#include "app/screens/minigames/MiniGameKit.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Cp1251.h"
#include "tools/screenharness/ScreenHarness.h"

struct JobPost {
    int guiId;
    std::string json;
    bool screenOpen;  // the sender was still in the router when it posted
};

class JobGame {
public:
    explicit JobGame(uint64_t seed, double widthPoints = 844, double heightPoints = 390)
        : h(widthPoints, heightPoints)
    {
        start(seed);
    }
    JobGame(uint64_t seed, uiharness::WindowPixels pixels) : h(pixels) { start(seed); }
    void start(uint64_t seed)
    {
        RegisterMiniGameScreens();
        minigames::SeedRandom(seed);
        SetGamePostSink([this](int id, const std::string& cp1251) {
            auto gid = GUIManager::caseForRawValue(id);
            posts.push_back({id, ui::cp1251::toUtf8(cp1251).value_or(cp1251),
                             gid && GUIManager::shared().screen(*gid) != nullptr});
        });
    }
    // Routes the opening message and keeps the screen alive for the test's asserts.
    template <class T>
    std::shared_ptr<T> open(GUIManager::GUIID id, const std::string& json)
    {
        h.route(id, json);
        return std::dynamic_pointer_cast<T>(GUIManager::shared().interfaces[GUIManager::rawValue(id)]);
    }
    // Steps the clock in small slices until the condition holds (bounded).
    bool advanceUntil(const std::function<bool()>& done, double step = 0.01, int limit = 20000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            h.advance(step);
        }
        return done();
    }
    uiharness::ScreenHarness h;
    std::vector<JobPost> posts;
};
