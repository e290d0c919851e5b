/*
 * Holds the pause menu's paused, map and editor-request flags and switches the world blur together
 * with the paused flag. A tap on the pause control or a numbered state from the menu changes them,
 * and the getters let others poll them. Each flag is atomic by itself, so another thread may see
 * one change before the next.
 */
#include "src/core/PauseMenu.h"

#include <atomic>

#include "src/core/DebugLog.h"
#include "src/renderer/ScenePostPass.h"
#include "src/skel/apple/ios.h"

namespace {
// Written on mainThread; the app and tests read them from their own threads.
std::atomic<bool> gPauseMenuPaused{false};
std::atomic<bool> gPauseMenuMapMode{false};
std::atomic<bool> gPauseMenuEditorRequested{false};
constexpr int kPauseMenuScreenId = 47;
}  // namespace

void PauseMenu_TapPauseControl()
{
    gPauseMenuPaused = true;
    ScenePost_SetPauseBlur(true);  // the world blurs behind the pause screen
    Skel_SendJsonToApp(kPauseMenuScreenId, "{\"o\":1}");
}

// 0 pauses, 1 and 2 enter and leave the map, 3 resumes, and 5 resumes with an editor request;
// other numbers, 4 included, change nothing. Unlike a tap, state 0 sends the app no message.
void PauseMenu_SetState(int state)
{
    switch (state) {
    case 0:
        gPauseMenuPaused = true;
        ScenePost_SetPauseBlur(true);
        break;
    case 1:
        gPauseMenuMapMode = true;
        break;
    case 2:
        gPauseMenuMapMode = false;
        break;
    case 3:
        gPauseMenuPaused = false;
        gPauseMenuMapMode = false;
        ScenePost_SetPauseBlur(false);
        break;
    case 5:
        ScenePost_SetPauseBlur(false);
        gPauseMenuPaused = false;
        gPauseMenuMapMode = false;
        // The request outlives the pause: it stays set, even through state 3, until
        // PauseMenu_EndLayoutEditor or PauseMenu_Reset clears it.
        gPauseMenuEditorRequested = true;
        DebugLog("[DBG-2]: pause menu: touch-control layout editor asked for\n");
        break;
    default:
        break;
    }
}

bool PauseMenu_IsPaused() { return gPauseMenuPaused; }
bool PauseMenu_IsMapMode() { return gPauseMenuMapMode; }
bool PauseMenu_IsLayoutEditorRequested() { return gPauseMenuEditorRequested; }

void PauseMenu_EndLayoutEditor() { gPauseMenuEditorRequested = false; }

void PauseMenu_Reset()
{
    gPauseMenuPaused = false;
    gPauseMenuMapMode = false;
    gPauseMenuEditorRequested = false;
    ScenePost_SetPauseBlur(false);
}
