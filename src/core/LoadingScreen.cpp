/*
 * Draws the loading screen and keeps its progress count and splash picture. LoadingScreen_Show
 * counts a step for each message, reports the fraction, then makes sure the requested splash is
 * loaded and draws a frame. The splash's dictionary sits in a texture slot of its own, added on
 * first use and kept until LoadingScreen_UnloadSplash. GetRandomLoadscreenName supplies background
 * names, moving through the groups in turn.
 */
#include "src/core/LoadingScreen.h"

#include <cstdio>
#include <cstring>

#include "gl3/RenderQueue.h"
#include "hud/Font.h"
#include "hud/Sprite2d.h"
#include "src/core/Game.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSteps.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/AppBridge.h"
#include "src/skel/apple/MainThread.h"
#include "streaming/FileMgr.h"

namespace {

// A count of steps, not a fraction; it is divided by kLoadingProgressSteps when reported.
float gProgress = 0.0f;
int32_t gGroup = 0;
Sprite2d gSplash;
int32_t gSplashSlot = -1;

// Pairs of background numbers, one pair per group.
constexpr int32_t kBackgrounds[6][2] = {{1, 2}, {3, 4}, {5, 11}, {6, 8}, {9, 10}, {7, 12}};

}  // namespace

// The argument is handed back unchanged and does not affect the progress.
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
        // The text is formatted only when somebody observes the steps.
        if (GameSteps_Observed()) {
            char text[16];
            snprintf(text, sizeof text, "%.4f", progress);
            GameSteps_Note(GameStep::OnLoadingProgress, text);
        }
        OnLoadingProgress(message, progress);
        // The UI thread drains what is recorded and returns from its draw call.
        RenderQueue::FlushAndStop();
        // A message with a detail only advances the progress: no splash is loaded and no frame
        // drawn.
        if (detail)
            return;
    }
    // A null background keeps the splash that is already there.
    LoadingScreen_LoadSplash(background);
    if (SkelGlobals.quit)
        return;
    // If no frame could be begun, EndOfFrame must not be reached either.
    if (!Screen_BeginWithClear(255, 0, 0, 0, 0, 0, 255))
        return;
    // The sprite and font batches start empty and the render states at their defaults.
    GameSteps_Note(GameStep::Sprite2d_InitPerFrame);
    Sprite2d_InitPerFrame();
    Sprite2d_Nop();
    GameSteps_Note(GameStep::CFont_InitPerFrame);
    CFont::InitPerFrame();
    GameSteps_Note(GameStep::RwHelper_SetDefaultRenderStates);
    // The step is noted with or without a camera; only the render state call depends on one.
    if (Skel_GetMainCamera())
        RwHelper_SetDefaultRenderStates();
    GameSteps_Note(GameStep::RwRenderStateSet, "2=3");
    if (Skel_GetMainCamera())
        RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, reinterpret_cast<void*>(uintptr_t{3}));
    EndOfFrame();
}

namespace {

// The splash's dictionary file into the slot, when there is one; a missing file is
// the usual case (the splash then comes from the texture databases).
void LoadSplashDictionary(int32_t slot, const char* name)
{
    char path[64];
    // snprintf returns the length it needed, so a cut path is detected. The fixed parts take 8
    // characters and the NUL one, leaving 55 for the name.
    if (snprintf(path, sizeof path, "TXD/%s.txd", name) >= static_cast<int>(sizeof path)) {
        DebugLog("[Error]: splash %.32s...: name too long for its dictionary file\n", name);
        return;
    }
    RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path);
    if (!stream)
        return;
    // Stays null both when no dictionary chunk is found and when reading it fails, so one check
    // after closing the stream covers both.
    RwTexDictionary* dictionary = nullptr;
    if (RwStreamFindChunk(stream, rwID_TEXDICTIONARY, nullptr, nullptr))
        dictionary = TexDictionaryStreamRead(stream);
    RwStreamClose(stream, nullptr);
    if (!dictionary) {
        DebugLog("[Error]: %s is not a texture dictionary; the splash is looked up by name\n", path);
        return;
    }
    // The slot takes over the dictionary; without a slot it is destroyed here, as nothing else
    // would hold it.
    if (TxdDef* def = CTxdStore::GetSlot(slot))
        def->texDict = dictionary;
    else
        RwTexDictionaryDestroy(dictionary);
}

// True when the sprite's texture has this name, compared over at most 32 characters, or when the
// slot's dictionary contains it. LoadingScreen_LoadSplash then skips the reload.
bool SplashShows(const char* name)
{
    if (gSplash.texture && strncmp(RwTextureGetName(gSplash.texture), name, 32) == 0)
        return true;
    const TxdDef* def = gSplashSlot >= 0 ? CTxdStore::GetSlot(gSplashSlot) : nullptr;
    return def && def->texDict && RwTexDictionaryFindNamedTexture(def->texDict, name);
}

}  // namespace

Sprite2d* LoadingScreen_LoadSplash(const char* name)
{
    GameSteps_Note(GameStep::LoadingScreen_LoadSplash, name);
    if (!name)
        return &gSplash;
    // The slot can only be added once the pool exists; until then each call tries again.
    if (gSplashSlot < 0 && CTxdStore::ms_pTxdPool)
        gSplashSlot = CTxdStore::AddSlot("splash");
    if (SplashShows(name))
        return &gSplash;
    CFileManager::SetDir("TXD\\");
    // The sprite goes first, because its texture may belong to the dictionary destroyed next.
    Sprite2d_Delete(&gSplash);
    if (gSplashSlot >= 0) {
        CTxdStore::DestroyDictionary(gSplashSlot);
        LoadSplashDictionary(gSplashSlot, name);
        // The splash holds one reference on its slot while it exists.
        if (CTxdStore::GetRefCount(gSplashSlot) == 0)
            CTxdStore::AddRef(gSplashSlot);
        // The splash's slot is current only while the texture is set; the caller's current
        // dictionary is put back afterwards.
        CTxdStore::SaveCurrent();
        CTxdStore::MakeCurrent(gSplashSlot);
        Sprite2d_SetTexture(&gSplash, name);
        CTxdStore::RestoreSaved();
    } else {
        Sprite2d_SetTexture(&gSplash, name);
    }
    CFileManager::SetDir("");
    return &gSplash;
}

void LoadingScreen_UnloadSplash()
{
    GameSteps_Note(GameStep::LoadingScreen_UnloadSplash);
    Sprite2d_Delete(&gSplash);
    if (gSplashSlot >= 0) {
        CTxdStore::RemoveSlot(gSplashSlot);
        // Back at -1, the next load adds a new slot.
        gSplashSlot = -1;
    }
}

int32_t LoadingScreen_GetSplashSlot() { return gSplashSlot; }

// The name lives in a static buffer that the next call overwrites, so copy it to keep it.
const char* GetRandomLoadscreenName()
{
    static char name[16];
    // A 16-bit draw scaled to 0 or 1.
    const int32_t pick = ((GetRandomNumber() & 0xFFFF) * 2) >> 16;
    // With group 2, a draw of 0x7FFF picks 0 and gives "loadsc5"; 0x8000 picks 1 and gives
    // "loadsc11".
    snprintf(name, sizeof name, "loadsc%d", kBackgrounds[gGroup][pick]);
    gGroup = gGroup == 5 ? 0 : gGroup + 1;
    return name;
}

int32_t LoadingScreen_GetGroup() { return gGroup; }
// An out-of-range group becomes 0, which keeps gGroup a valid index into kBackgrounds.
void LoadingScreen_SetGroup(int32_t group) { gGroup = group >= 0 && group <= 5 ? group : 0; }

// Indices 0 and 4 give null just like those out of range, so callers must expect null.
const char* GetSplashName(int32_t index)
{
    static const char* const kNames[5] = {nullptr, "splash1", "splash2", "splash3", nullptr};
    return index >= 0 && index < 5 ? kNames[index] : nullptr;
}
