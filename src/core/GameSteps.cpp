#include "src/core/GameSteps.h"

#include <cstddef>

namespace {

constexpr const char* kNames[] = {
#define GAME_STEP_NAME(name) #name,
    GAME_REAL_STEPS(GAME_STEP_NAME) GAME_STAND_IN_STEPS(GAME_STEP_NAME)
#undef GAME_STEP_NAME
};
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(GameStep::Count));

constexpr uint16_t kFirstStandIn = [] {
    uint16_t count = 0;
#define GAME_STEP_COUNT(name) ++count;
    GAME_REAL_STEPS(GAME_STEP_COUNT)
#undef GAME_STEP_COUNT
    return count;
}();

GameStepObserver gObserver = nullptr;
void* gContext = nullptr;

}  // namespace

const char* GameStep_Name(GameStep step)
{
    const auto index = static_cast<size_t>(step);
    return index < static_cast<size_t>(GameStep::Count) ? kNames[index] : "?";
}

bool GameStep_IsStandIn(GameStep step)
{
    return static_cast<uint16_t>(step) >= kFirstStandIn && step < GameStep::Count;
}

void GameSteps_SetObserver(GameStepObserver observer, void* context)
{
    gObserver = observer;
    gContext = observer ? context : nullptr;
}

void GameSteps_Note(GameStep step, const char* detail)
{
    if (gObserver)
        gObserver(step, detail, gContext);
}

bool GameSteps_Observed() { return gObserver != nullptr; }
