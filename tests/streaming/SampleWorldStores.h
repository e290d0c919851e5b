#pragma once
// The stores the sample world's level loads into, opened in the game's start-up order, and
// the release of what streaming and loading it leave in the process. No test framework:
// the benchmarks use it too.

#include <cstdint>

#include "src/core/Pools.h"
#include "src/core/StreamScramble.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/rw/TxdStore.h"
#include "src/world/World.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"
#include "streaming/CollisionStore.h"
#include "streaming/FileMgr.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"

// In the game's start-up order, the reader on the world's archive with its channels, then
// the stores the level loads into, empty: before CFileLoader::LoadLevel.
inline void OpenSampleWorldStores(int32_t channels = 2)
{
    CdStream_OpenImage(channels);
    CFileManager::Initialise();
    CPools::Initialise();
    CCollision::Init();
    CBuiltinColModels::Initialise();
    CSpecialModels::Reset();
    CModelInfo::Initialise();
    CTxdStore::Initialise();
    WorldLists_Initialise();
    CWorld::Initialise();
    InstanceGrid::Clear();
}

// The instance grid emptied, the requests cancelled, every loaded model removed and
// streaming shut down; the reader still runs.
inline void ShutDownSampleWorldStreaming()
{
    InstanceGrid::UpdateAround(CVector(1.0e6f, 1.0e6f, 0.0f));
    InstanceGrid::Clear();
    CStreaming::CancelAllRequests();
    for (int32_t id = 0; id < NUM_STREAMING_IDS; ++id)
        if (CStreaming::IsLoaded(id))
            CStreaming::RemoveModel(id);
    CStreaming::Shutdown();
}

// The same, then the reader stopped: the first of the release.
inline void StopSampleWorldStreaming()
{
    ShutDownSampleWorldStreaming();
    CdStreamStop();
}

// After streaming and the reader have stopped: the models' engine objects, the stores, the
// world, the level's texture dictionary and the data folder's settings.
inline void ReleaseSampleWorldStores()
{
    for (int32_t id = 0; id < kNumModelInfos; ++id)
        if (CBaseModelInfo* info = CModelInfo::GetModelInfo(id))
            info->DeleteRwObject();
    CModelInfo::Initialise();
    CCollisionStore::Shutdown();
    CTxdStore::Shutdown();
    CWorld::ShutDown();
    if (RwTexDictionary* current = RwTexDictionaryGetCurrent()) {
        RwTexDictionarySetCurrent(nullptr);
        RwTexDictionaryDestroy(current);
    }
    CFileManager::SetDir("");
    StreamScramble_LoadSettings("");
}
