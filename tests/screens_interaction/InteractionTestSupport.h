#pragma once
// Opens the in-game menus the way the server does (through the real router and screen
// table) in the screen harness, and reads back what they posted to the native game.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/interaction/InteractionScreens.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "tools/screenharness/ScreenHarness.h"

struct InteractionHarness {
    explicit InteractionHarness(double widthPoints = 844, double heightPoints = 390) : h(widthPoints, heightPoints)
    {
        RegisterInteractionScreens();
    }
    explicit InteractionHarness(uiharness::WindowPixels pixels) : h(pixels) { RegisterInteractionScreens(); }
    // Routes the message and keeps the screen alive for the test's asserts.
    template <class T>
    std::shared_ptr<T> open(GUIManager::GUIID id, const std::string& json)
    {
        h.route(id, json);
        return std::dynamic_pointer_cast<T>(GUIManager::shared().interfaces[GUIManager::rawValue(id)]);
    }
    bool isOpen(GUIManager::GUIID id) const { return GUIManager::shared().screen(id) != nullptr; }
    std::vector<std::string> jsons(GUIManager::GUIID id) const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(id))
                out.push_back(p.json);
        return out;
    }
    uiharness::ScreenHarness h;
};

// The name of the image a button shows in the state, "" when none.
inline std::string ImageName(const ui::Button& b, unsigned state = ui::kStateNormal)
{
    auto image = b.imageForState(state);
    return image ? image->name() : std::string();
}
