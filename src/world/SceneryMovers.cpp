/*
 * Builds a fixed table of the world's buildings whose models are of a moving kind, each with that
 * kind and the position it had when found. Initialising turns a short list of model names into
 * model ids, then walks the building list of every sector and the big-building list of each level,
 * appending matches until the table is full. Entries are chained in table order by pointers into
 * the table itself. The getters read this shared state, so initialising has to come after the
 * special models have their ids and the world lists are filled.
 */
#include "src/world/SceneryMovers.h"

#include <cstring>

#include "src/core/PtrNode.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Entity.h"
#include "src/world/World.h"

namespace {

CSceneryMover gSceneryMovers[kSceneryMoversMax];
int32_t gSceneryMoverCount = 0;
CVector gSceneryParking[kSceneryParkingPoints];

// The moving models by their special-model names.
struct SceneryMoverModel {
    const char* name;
    int16_t kind;
};
constexpr SceneryMoverModel kSceneryMoverModels[] = {
    {"od_lightbeam", SCENERY_MOVER_LIGHT_BEAM}, {"ap_radar1_01", SCENERY_MOVER_RADAR_DISH},
    {"mall_fans", SCENERY_MOVER_FAN},           {"htl_fan_rotate_nt", SCENERY_MOVER_FAN},
    {"htl_fan_rotate_dy", SCENERY_MOVER_FAN},   {"hotroomfan", SCENERY_MOVER_FAN},
    {"blimp_night", SCENERY_MOVER_BLIMP},       {"blimp_day", SCENERY_MOVER_BLIMP},
};
constexpr int32_t kSceneryMoverModelCount = sizeof kSceneryMoverModels / sizeof kSceneryMoverModels[0];

// The model ids of the moving kinds as the model store resolved them (-1 when absent).
void SceneryMoverIds(int16_t ids[kSceneryMoverModelCount])
{
    for (int32_t m = 0; m < kSceneryMoverModelCount; ++m) {
        ids[m] = -1;
        for (int32_t i = 0; i < kNumSpecialModels; ++i) {
            // A slot without a name is passed over, as strcmp may not be given null.
            const char* name = CSpecialModels::GetName(i);
            if (name && std::strcmp(name, kSceneryMoverModels[m].name) == 0) {
                ids[m] = CSpecialModels::ms_aModelIds[i];
                break;
            }
        }
    }
}

void SceneryMoversCollect(CPtrList& list, const int16_t ids[kSceneryMoverModelCount])
{
    for (CPtrNode* node = list.first; node && gSceneryMoverCount < kSceneryMoversMax; node = node->m_next) {
        auto* entity = static_cast<CEntity*>(node->m_item);
        for (int32_t m = 0; m < kSceneryMoverModelCount; ++m) {
            // An absent model has id -1 and must be skipped, or it would match an entity whose own
            // index is -1.
            if (ids[m] < 0 || entity->m_modelIndex != ids[m])
                continue;
            CSceneryMover& mover = gSceneryMovers[gSceneryMoverCount];
            mover.previous = gSceneryMoverCount > 0 ? &gSceneryMovers[gSceneryMoverCount - 1] : nullptr;
            mover.next = nullptr;
            if (mover.previous)
                mover.previous->next = &mover;
            mover.entity = entity;
            mover.kind = kSceneryMoverModels[m].kind;
            mover.spare = 0;
            mover.position = entity->GetPosition();
            ++gSceneryMoverCount;
            break;
        }
    }
}

}  // namespace

void SceneryMovers_Initialise()
{
    // Reset first, because collecting appends at the count and links to the entry before it.
    gSceneryMoverCount = 0;
    for (CSceneryMover& mover : gSceneryMovers)
        mover = CSceneryMover{};
    // The x values repeat every eight points: index 10 would give (2, 0, -60).
    for (int32_t n = 0; n < kSceneryParkingPoints; ++n)
        gSceneryParking[n] = CVector(static_cast<float>(n % 8), 0.0f, -60.0f);
    int16_t ids[kSceneryMoverModelCount];
    SceneryMoverIds(ids);
    for (int32_t y = 0; y < kNumSectorsY; ++y)
        for (int32_t x = 0; x < kNumSectorsX; ++x)
            SceneryMoversCollect(CWorld::GetSector(x, y)->m_lists[SECTOR_BUILDINGS], ids);
    for (int32_t level = 0; level < kNumLevels; ++level)
        SceneryMoversCollect(CWorld::GetBigBuildingList(level), ids);
}

int32_t SceneryMovers_Count() { return gSceneryMoverCount; }

// The pointer leads into the table itself, so the next SceneryMovers_Initialise overwrites what it
// points at.
const CSceneryMover* SceneryMovers_Get(int32_t n)
{
    return n >= 0 && n < gSceneryMoverCount ? &gSceneryMovers[n] : nullptr;
}

CVector SceneryMovers_ParkingPoint(int32_t n)
{
    return n >= 0 && n < kSceneryParkingPoints ? gSceneryParking[n] : CVector(0.0f, 0.0f, 0.0f);
}
