#pragma once
// What a game start-up leaves behind in the process, released by the tests that run one.

#include "src/fakerw/fake.h"
#include "src/peds/PlayerPed.h"
#include "streaming/CdStream.h"

inline void ReleaseGameStartUp()
{
    CdStream_Shutdown();  // the archive reader thread
    PlayerPed_InstallWeaponServices(false);
    // The level's texture dictionary, the current one.
    if (RwTexDictionary* current = RwTexDictionaryGetCurrent()) {
        RwTexDictionarySetCurrent(nullptr);
        RwTexDictionaryDestroy(current);
    }
}
