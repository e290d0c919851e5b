#include "src/core/LoadingScreen.h"

#include <cstdio>

#include "app/shell/Bridge.h"
#include "gl3/RenderQueue.h"
#include "src/core/Game.h"
#include "src/core/GameSteps.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/skel/apple/MainThread.h"

namespace {

float gProgress = 0.0f;
int32_t gGroup = 0;

// Pairs of background numbers, one pair per group.
constexpr int32_t kBackgrounds[6][2] = {{1, 2}, {3, 4}, {5, 11}, {6, 8}, {9, 10}, {7, 12}};

}  // namespace

int32_t LoadingScreen_ResetProgress(int32_t value)
{
    GameSteps_Note(GameStep::LoadingScreen_ResetProgress);
    gProgress = 0.0f;
    return value;
}

float LoadingScreen_GetProgress() { return gProgress; }

void LoadingScreen_Show(const char* message, const char* detail, const char* background)
{
    GameSteps_Note(GameStep::LoadingScreen_Show, detail ? detail : message ? message : background);
    if (message) {
        gProgress += 1.0f;
        const float progress = gProgress / kLoadingProgressSteps;
        if (GameSteps_Observed()) {
            char text[16];
            snprintf(text, sizeof text, "%.4f", progress);
            GameSteps_Note(GameStep::OnLoadingProgress, text);
        }
        OnLoadingProgress(message, progress);
        // The UI thread drains what is recorded and returns from its draw call.
        RenderQueue::FlushAndStop();
        if (detail)
            return;
    }
    // The splash comes with the texture-dictionary store; until then the frame shows
    // the cleared background alone.
    GameSteps_StandIn(GameStep::LoadingScreen_LoadSplash, background);
    if (SkelGlobals.quit)
        return;
    if (!Screen_BeginWithClear(255, 0, 0, 0, 0, 0, 255))
        return;
    GameSteps_StandIn(GameStep::Sprite2d_InitPerFrame);
    GameSteps_StandIn(GameStep::CFont_InitPerFrame);
    GameSteps_StandIn(GameStep::RwHelper_SetDefaultRenderStates);
    GameSteps_Note(GameStep::RwRenderStateSet, "2=3");
    if (Skel_GetMainCamera())
        RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, reinterpret_cast<void*>(uintptr_t{3}));
    EndOfFrame();
}

const char* GetRandomLoadscreenName()
{
    static char name[16];
    // A 16-bit draw scaled to 0 or 1.
    const int32_t pick = ((GetRandomNumber() & 0xFFFF) * 2) >> 16;
    snprintf(name, sizeof name, "loadsc%d", kBackgrounds[gGroup][pick]);
    gGroup = gGroup == 5 ? 0 : gGroup + 1;
    return name;
}

int32_t LoadingScreen_GetGroup() { return gGroup; }
void LoadingScreen_SetGroup(int32_t group) { gGroup = group >= 0 && group <= 5 ? group : 0; }

const char* GetSplashName(int32_t index)
{
    static const char* const kNames[5] = {nullptr, "splash1", "splash2", "splash3", nullptr};
    return index >= 0 && index < 5 ? kNames[index] : nullptr;
}
