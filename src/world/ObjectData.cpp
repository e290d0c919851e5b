// The object data table: presets, the file reader and the copy into new objects.

#include "src/world/ObjectData.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "src/core/DebugLog.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/world/Object.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"

// Fills one table of physical records from four built-in presets and a text file, and gives each
// model named in the file the index of its record. Initialise must run before SetObjectData can
// find anything, and the models must be known by then, since lines are matched to them by name.
// SetObjectData follows the index kept in the model back to the record and copies it into the
// object. The record count marks the end of the filled part, and lookups are held to it.
CObjectInfo CObjectData::ms_aObjectInfo[NUMOBJECTINFO];
int32_t CObjectData::ms_numRecords = 0;

namespace {

// Mass at which an object neither falls nor gives way in collisions.
constexpr float kObjectDataImmovableMass = 99998.0f;

// Four fixed records: immovable, with and without camera avoidance, each with special
// response 0 or 4. The buoyancy is the file formula for mass 99999 half submerged.
constexpr CObjectInfo ObjectDataPreset(uint8_t response, uint8_t cameraAvoid)
{
    // The values go in by position, so reordering the fields of CObjectInfo would shift them
    // silently. The fifth is 99999 * (100 / 50) * 0.008, about 1599.98.
    return CObjectInfo{99999.0f, 99999.0f, 0.99f, 0.1f, 1599.9841f, 0.0f, 1.0f, 0, response, cameraAvoid};
}

// The %f of sscanf also accepts words such as nan and inf, so a line can have all its fields and
// still carry a number that would spread through the physics.
bool ObjectDataFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace

void CObjectData::Initialise(const char* path)
{
    ms_aObjectInfo[0] = ObjectDataPreset(0, 0);
    ms_aObjectInfo[1] = ObjectDataPreset(0, 1);
    ms_aObjectInfo[2] = ObjectDataPreset(4, 0);
    ms_aObjectInfo[3] = ObjectDataPreset(4, 1);
    // Counting the presets here keeps them available even when the file can't be opened.
    ms_numRecords = kObjectInfoPresets;

    CFileManager::SetDir("");
    const int32_t fd = CFileManager::OpenFile(path, "rb");
    if (fd <= 0) {
        AssertFailed("fd > 0", "src/objects/ObjectData", 71, "Initialise");
        return;
    }
    int32_t id = kObjectInfoPresets;
    while (const char* line = CFileLoader::ReadDataLine(fd)) {
        if (line[0] == '\0' || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '*')
            break;
        // Tested before the line is parsed, so a full table ends the reading even for a line that
        // would only have named a preset.
        if (id >= NUMOBJECTINFO) {
            // Nothing past the table is ever written; the rest of the file is left.
            AssertFailed("id < NUMOBJECTINFO", "src/objects/ObjectData", 81, "Initialise");
            break;
        }
        // A line is at most 255 characters, so no word of it overflows the name.
        char name[256];
        float mass = 0, turnMass = 0, airResistance = 0, elasticity = 0, percentSubmerged = 0, uprootLimit = 0;
        float damageMultiplier = 0;
        int32_t damageEffect = 0, response = 0, cameraAvoid = 0;
        const int fields = sscanf(line, "%255s %f %f %f %f %f %f %f %d %d %d", name, &mass, &turnMass,
                                  &airResistance, &elasticity, &percentSubmerged, &uprootLimit, &damageMultiplier,
                                  &damageEffect, &response, &cameraAvoid);
        // sscanf stops at the first field it can't convert, so a word where a number belongs drops
        // the line just as a missing field does.
        if (fields < 11) {
            DebugLog("[Debug]: object data line dropped: %d of 11 fields: %.40s\n", fields, line);
            continue;
        }
        // A zero share submerged would make the buoyancy infinite; no mass may be 0.
        if (!ObjectDataFinite({mass, turnMass, airResistance, elasticity, percentSubmerged, uprootLimit,
                               damageMultiplier}) ||
            !(mass > 0.0f) || !(turnMass > 0.0f) || !(percentSubmerged > 0.0f)) {
            DebugLog("[Debug]: object data line dropped: unusable numbers for %.40s\n", name);
            continue;
        }
        int32_t modelId = -1;
        CBaseModelInfo* model = CModelInfo::FindByName(name, &modelId);
        if (!model) {
            DebugLog("[Debug]: object data line dropped: no model %.40s\n", name);
            continue;
        }

        CObjectInfo record;
        record.mass = mass;
        record.turnMass = turnMass;
        record.airResistance = airResistance;
        record.elasticity = elasticity;
        // The smaller the submerged share, the stronger the lift: 50 percent gives 0.016 per unit
        // of mass, 10 percent gives 0.08.
        record.buoyancy = mass * ((100.0f / percentSubmerged) * 0.008f);
        record.uprootLimit = uprootLimit;
        record.damageMultiplier = damageMultiplier;
        record.collisionDamageEffect = static_cast<uint8_t>(damageEffect);
        record.specialCollisionResponse = static_cast<uint8_t>(response);
        // Reduced to 0 or 1 because the choice of preset below compares it for equality.
        record.cameraAvoid = cameraAvoid != 0 ? 1 : 0;

        const CObjectInfo& fixed = ms_aObjectInfo[0];
        // Only these values decide a match. Turn mass, air resistance, elasticity, buoyancy and
        // uproot limit of a matching line are dropped in favour of the preset's. Camera avoidance
        // needs no test, as there is a preset for either value.
        const bool matchesPreset = record.mass == fixed.mass && record.damageMultiplier == fixed.damageMultiplier &&
                                   record.collisionDamageEffect == fixed.collisionDamageEffect &&
                                   (record.specialCollisionResponse == ms_aObjectInfo[0].specialCollisionResponse ||
                                    record.specialCollisionResponse == ms_aObjectInfo[2].specialCollisionResponse);
        if (!matchesPreset) {
            ms_aObjectInfo[id] = record;
            model->m_objectDataIndex = static_cast<int16_t>(id);
            // The count stays one past the last filled record: the first line that gets its own
            // record fills 4 and makes the count 5.
            ms_numRecords = ++id;
            continue;
        }
        // Response 0 with camera avoidance 1 gives preset 1; response 4 without it gives preset 2.
        const int32_t preset = record.specialCollisionResponse == ms_aObjectInfo[0].specialCollisionResponse
                                   ? (record.cameraAvoid == ms_aObjectInfo[0].cameraAvoid ? 0 : 1)
                                   : (record.cameraAvoid == ms_aObjectInfo[2].cameraAvoid ? 2 : 3);
        model->m_objectDataIndex = static_cast<int16_t>(preset);
    }
    CFileManager::CloseFile(fd);
}

const CObjectInfo* CObjectData::GetObjectInfo(int32_t index)
{
    // Before Initialise has run the count is 0, so each index gives null.
    return index >= 0 && index < ms_numRecords ? &ms_aObjectInfo[index] : nullptr;
}

void CObjectData::SetObjectData(int32_t modelIndex, CObject& object)
{
    const CBaseModelInfo* model = CModelInfo::GetModelInfo(modelIndex);
    if (!model)
        return;
    const CObjectInfo* info = GetObjectInfo(model->m_objectDataIndex);
    if (!info)
        return;
    object.m_mass = info->mass;
    object.m_turnMass = info->turnMass;
    object.m_airResistance = info->airResistance;
    object.m_elasticity = info->elasticity;
    object.m_buoyancy = info->buoyancy;
    object.m_uprootLimit = info->uprootLimit;
    object.m_damageMultiplier = info->damageMultiplier;
    object.m_collisionDamageEffect = info->collisionDamageEffect;
    object.m_specialCollisionResponse = info->specialCollisionResponse;
    object.m_cameraAvoid = info->cameraAvoid;
    // The limit lies just below the presets' 99999, so a line of that mass with a record of its
    // own is frozen too. Copying a lighter record onto the same object later leaves these flags as
    // they are.
    if (info->mass >= kObjectDataImmovableMass) {
        object.m_physicalFlags.affectedByGravity = 0;
        object.m_physicalFlags.infiniteMass = 1;
        object.m_physicalFlags.immovableInCollisions = 1;
        object.m_flags.bit17 = 1;
    }
    if (info->specialCollisionResponse == 6)
        object.m_physicalFlags.zRotationOnly = 1;
}
