#include "src/core/GameSteps.h"

#include <cstddef>

namespace {

constexpr const char* kNames[] = {
#define GAME_STEP_NAME(name) #name,
    GAME_REAL_STEPS(GAME_STEP_NAME)
#undef GAME_STEP_NAME
};
// Count is the enum's last entry and has no name, so it must equal the table's length.
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(GameStep::Count));

// A trailing entry keeps the tables valid while the stand-in list is empty.
constexpr const char* kStandInNames[] = {
#define GAME_STAND_IN_NAME(name, filler) #name,
    GAME_STAND_IN_STEPS(GAME_STAND_IN_NAME)
#undef GAME_STAND_IN_NAME
    "?"};
constexpr const char* kStandInFillers[] = {
#define GAME_STAND_IN_FILLER(name, filler) filler,
    GAME_STAND_IN_STEPS(GAME_STAND_IN_FILLER)
#undef GAME_STAND_IN_FILLER
    "?"};
// The extra one is the trailing "?".
static_assert(sizeof kStandInNames / sizeof kStandInNames[0] == static_cast<size_t>(GameStandIn::Count) + 1);

GameStepObserver gObserver = nullptr;
void* gContext = nullptr;
GameStandInObserver gStandInObserver = nullptr;
void* gStandInContext = nullptr;

}  // namespace

const char* GameStep_Name(GameStep step)
{
    const auto index = static_cast<size_t>(step);
    // Count itself and values beyond it give "?" instead of reading past the table.
    return index < static_cast<size_t>(GameStep::Count) ? kNames[index] : "?";
}

const char* GameStandIn_Name(GameStandIn standIn)
{
    const auto index = static_cast<size_t>(standIn);
    return index < static_cast<size_t>(GameStandIn::Count) ? kStandInNames[index] : "?";
}

const char* GameStandIn_Filler(GameStandIn standIn)
{
    const auto index = static_cast<size_t>(standIn);
    return index < static_cast<size_t>(GameStandIn::Count) ? kStandInFillers[index] : "?";
}

void GameSteps_SetObserver(GameStepObserver observer, void* context)
{
    gObserver = observer;
    // Removing the observer drops its context too, so no stale pointer is kept.
    gContext = observer ? context : nullptr;
}

void GameSteps_Note(GameStep step, const char* detail)
{
    // The observer runs synchronously, before the caller goes on; detail is passed on uncopied.
    if (gObserver)
        gObserver(step, detail, gContext);
}

bool GameSteps_Observed() { return gObserver != nullptr; }

void GameSteps_SetStandInObserver(GameStandInObserver observer, void* context)
{
    gStandInObserver = observer;
    gStandInContext = observer ? context : nullptr;
}

void GameSteps_StandIn(GameStandIn standIn, const char* detail)
{
    if (gStandInObserver)
        gStandInObserver(standIn, detail, gStandInContext);
}
