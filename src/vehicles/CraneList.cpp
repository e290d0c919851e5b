// The crane records: a scan that finds crane parts and a list that stays empty.

#include "src/vehicles/CraneList.h"

#include "src/core/PtrNode.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/world/Entity.h"
#include "src/world/World.h"

// Looks up the crane-part models by name, counts the buildings that use them, and keeps a bit mask
// of vehicle models. Init must run after the models and the world's building lists are in place,
// because it resolves the ids and then scans once. The count changes nothing else here, and the
// record queries answer false whatever they are given. SetModelBit and IsModelBitSet share the
// mask, which Init clears.
int32_t CCraneList::ms_partModelIds[kCranePartModels] = {-1, -1, -1, -1, -1, -1};
int32_t CCraneList::ms_recordCount;
int32_t CCraneList::ms_partsFound;
uint8_t CCraneList::ms_modelBits;

namespace {

const char* const kCranePartNames[kCranePartModels] = {"doc_crane_cab0", "doc_crane_cab01", "doc_crane_cab02",
                                                      "doc_crane_cab03", "boatcranelg0", "LODnetopa0"};
// The vehicle models a crane knows, by bit.
constexpr int32_t kCraneVehicleModels[] = {407, 416, 427, 490, 432, 433, 426};

// The bit is the model's place in the table: 427 is third, so it gives bit 2 and mask value 4. The
// mask is a uint8_t, so the table can hold at most eight models.
int32_t CraneModelBit(int32_t modelId)
{
    for (int32_t bit = 0; bit < static_cast<int32_t>(sizeof(kCraneVehicleModels) / sizeof(int32_t)); ++bit)
        if (kCraneVehicleModels[bit] == modelId)
            return bit;
    return -1;
}

bool IsCranePart(const CEntity* entity)
{
    // Names that were not found leave -1 here; the id test keeps them from matching an entity
    // whose model index is -1.
    for (const int32_t id : CCraneList::ms_partModelIds)
        if (id >= 0 && entity->m_modelIndex == id)
            return true;
    return false;
}

// Counts the crane parts of a list; a record would be added for each.
void ScanCraneList(CPtrList& list)
{
    // Nothing filters repeats, so an entity linked into several scanned lists is counted once in
    // each.
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        const CEntity* entity = static_cast<const CEntity*>(node->m_item);
        if (entity && IsCranePart(entity))
            ++CCraneList::ms_partsFound;
    }
}

}  // namespace

void CCraneList::Init()
{
    ms_modelBits = 0;
    ms_recordCount = 0;
    ms_partsFound = 0;
    for (int32_t i = 0; i < kCranePartModels; ++i) {
        int32_t id = -1;
        ms_partModelIds[i] = CModelInfo::FindByName(kCranePartNames[i], &id) ? id : -1;
    }
    for (int32_t y = 0; y < kNumSectorsY; ++y)
        for (int32_t x = 0; x < kNumSectorsX; ++x)
            if (CSector* sector = CWorld::GetSector(x, y))
                ScanCraneList(sector->m_lists[SECTOR_BUILDINGS]);
    ScanCraneList(CWorld::GetBigBuildingList(0));
}

void CCraneList::Process() {}

bool CCraneList::IsVehicleTargeted(const CVehicle* /*vehicle*/)
{
    // With no records nothing is targeted.
    return false;
}

bool CCraneList::IsEntityInActiveRecord(const CEntity* /*entity*/) { return false; }

void CCraneList::SetModelBit(int32_t modelId)
{
    const int32_t bit = CraneModelBit(modelId);
    if (bit >= 0)
        ms_modelBits = static_cast<uint8_t>(ms_modelBits | (1u << bit));
}

bool CCraneList::IsModelBitSet(int32_t modelId)
{
    const int32_t bit = CraneModelBit(modelId);
    // The sign test must come first, since shifting by -1 is undefined.
    return bit >= 0 && (ms_modelBits & (1u << bit)) != 0;
}
