/*
 * Sends runs of numeric states through the net game's default services and compares the pause,
 * map, editor and blur flags at the end. The flags outlive a case, so each run starts from
 * PauseMenu_Reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "netgame/NetGameServices.h"
#include "src/core/PauseMenu.h"
#include "src/renderer/ScenePostPass.h"

namespace {

struct PauseMenuState {
    bool paused, map, editor;
    bool blur;  // the scene's pause blur
    bool operator==(const PauseMenuState&) const = default;
};

PauseMenuState Now()
{
    return {PauseMenu_IsPaused(), PauseMenu_IsMapMode(), PauseMenu_IsLayoutEditorRequested(), ScenePost_PauseBlur()};
}

}  // namespace

TEST(PauseMenuState, TheAppsMessagesSetThePauseTheMapAndTheEditorRequest)
{
    struct Case {
        std::vector<int> states;  // "b" values in order, through the net game's default services
        PauseMenuState after;
    };
    // The last state does not decide alone: 2 closes the map but leaves the pause, 3 ends both,
    // and 5 ends both and asks for the editor. 4, 6, -1 and 99 change nothing.
    const std::vector<Case> cases = {
        {{0}, {true, false, false, true}},
        {{0, 1}, {true, true, false, true}},
        {{0, 1, 2}, {true, false, false, true}},
        {{0, 1, 3}, {false, false, false, false}},
        {{0, 1, 5}, {false, false, true, false}},
        {{1, 2, 1}, {false, true, false, false}},
        {{0, 4}, {true, false, false, true}},
        {{0, 1, 6, -1, 99}, {true, true, false, true}},
    };
    for (const auto& c : cases) {
        PauseMenu_Reset();
        for (int b : c.states)
            NetGameServices_Default()->SetPauseMenuState(b);
        EXPECT_EQ(Now(), c.after) << c.states.size() << " states ending in " << c.states.back();
    }
    PauseMenu_Reset();
    EXPECT_EQ(Now(), (PauseMenuState{false, false, false, false}));
}
