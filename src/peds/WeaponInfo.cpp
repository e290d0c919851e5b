// The weapon table and its data file.
//   1. Names and look-ups
//   2. Start-up
//   3. Reading DATA\WEAPON.DAT (three row kinds)
//   4. The first-person animation swap

#include "src/peds/WeaponInfo.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "src/animation/AnimManager.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "src/peds/FightData.h"
#include "src/peds/WeaponDataColumns.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"

// Builds the table of weapon records from defaults and the rows of WEAPON.DAT, and answers
// look-ups by type or name. Initialise resets the live table, LoadWeaponData picks a row reader by
// the line's first byte, and SetWeaponModelTypes then needs the finished records. Each reader
// takes in its whole row before it touches a record, so a refused row changes nothing. Loading
// ends by copying the live table, and RestoreAnimSet takes the first animation set back from that
// copy after UseSecondAnimSet has overwritten it.
CWeaponInfo CWeaponInfo::ms_apWeaponInfo[kNumWeaponTypes];
CWeaponInfo CWeaponInfo::ms_loadedWeaponInfo[kNumWeaponTypes];

namespace {

// 1. Names and look-ups -------------------------------------------------------------

// The key table: fixed 32-byte names in type order; 45 and 46 are empty. The camera and the
// second sniper rifle carry the names of their behaviour, so that the file can give them a
// model: without one the server's give of the camera would be dropped.
const char kWeaponKeyNames[kNumWeaponTypes][kWeaponNameSize] = {
    "UNARMED", "BRASSKNUCKLE", "GOLFCLUB", "NIGHTSTICK", "KNIFE", "BASEBALLBAT", "SHOVEL", "POOLCUE",
    "KATANA", "CHAINSAW", "DILDO1", "DILDO2", "VIBE1", "VIBE2", "FLOWERS", "CANE", "GRENADE", "TEARGAS",
    "MOLOTOV", "ROCKET", "ROCKET_HS", "FREEFALL_BOMB", "PISTOL", "PISTOL_SILENCED", "DESERT_EAGLE",
    "SHOTGUN", "SAWNOFF", "SPAS12", "MICRO_UZI", "MP5", "AK47", "M4", "TEC9", "COUNTRYRIFLE",
    "SNIPERRIFLE", "RLAUNCHER", "RLAUNCHER_HS", "FTHROWER", "MINIGUN", "DETONATOR", "HELLICANON",
    "CAMERA", "EXTINGUISHER", "PED_CAMERA", "SNIPERRIFLE_ALT", "", "",
};

// The position is the fire type's number, so the order has to match eWeaponFireType: PROJECTILE at
// index 2 is WEAPON_FIRE_PROJECTILE.
const char* const kWeaponFireTypeNames[] = {"MELEE", "INSTANT_HIT", "PROJECTILE", "AREA_EFFECT", "CAMERA"};

// Bounds of the file's numbers: a row outside them is refused whole.
constexpr int32_t kWeaponMaxFrame = 30000;  // frames at 30 a second: 1000 s
constexpr int32_t kWeaponMaxDamage = 100000;
constexpr float kWeaponMaxDistance = 100000.0f;

// Takes the first exact match; a group without a name is passed over, as strcmp cannot take null.
// An unknown name gives 8, which for a second set also means that the swap leaves the weapon
// alone.
int32_t WeaponInfoFindAnimGroup(const char* name)
{
    for (int32_t group = 0; group < kNumAnimAssocGroups; ++group) {
        const char* groupName = CAnimManager::GetAnimGroupName(group);
        if (groupName && std::strcmp(groupName, name) == 0)
            return group;
    }
    return kWeaponNoAnimGroup;
}

float WeaponInfoFrameTime(float frame) { return frame / 30.0f; }

// The loop's length rounded down to whole 1/50 s, ending 0.006 s early; the multiply-add
// is rounded once, as the table's times were made.
float WeaponInfoLoopEnd(float start, float endFrame)
{
    // The added 0.1 of a step keeps a length of whole steps from losing one through float
    // rounding. Frames 10 to 20 run from 0.333 to 0.667 s: 0.333 * 50 + 0.1 = 16.77, so 16 steps
    // or 0.32 s, and the end is 0.333 + 0.32 - 0.006 = 0.647 s.
    const float steps = std::floor(std::fmaf(WeaponInfoFrameTime(endFrame) - start, 50.0f, 0.1f));
    return start + steps / 50.0f - 0.006f;
}

// Start, end and fire frames into the three times of one animation.
void WeaponInfoSetAnimTimes(float* times, const float frames[3])
{
    times[0] = WeaponInfoFrameTime(frames[0]);
    times[1] = WeaponInfoLoopEnd(times[0], frames[1]);
    times[2] = WeaponInfoFrameTime(frames[2]);
}

}  // namespace

CWeaponInfo* CWeaponInfo::GetWeaponInfoChecked(int32_t type, const char* caller)
{
    if (IsValidWeaponType(type))
        return &ms_apWeaponInfo[type];
    DebugLog("[Error]: Unknown weapon type %d, %s, WeaponInfo\n", type, caller ? caller : "");
    return nullptr;
}

int32_t CWeaponInfo::FindWeaponFireType(const char* name)
{
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kWeaponFireTypeNames)); ++i)
        if (name && std::strcmp(kWeaponFireTypeNames[i], name) == 0)
            return i;
    DebugLog("[Error]: Unknown weapon fire type, WeaponInfo\n");
    return WEAPON_FIRE_INSTANT_HIT;
}

int32_t CWeaponInfo::FindWeaponType(const char* name)
{
    // Without this an empty name would equal the empty key of type 45 and be taken for that
    // weapon.
    if (!name || !name[0])
        return -1;
    for (int32_t type = 0; type < kNumWeaponTypes; ++type)
        if (std::strncmp(kWeaponKeyNames[type], name, kWeaponNameSize) == 0)
            return type;
    return -1;
}

int32_t GetWeaponSlotOfType(int32_t type)
{
    // The range test comes first because GetWeaponInfo indexes the table unchecked. A type that no
    // row has set still has the default slot 0, not -1.
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type)->m_slot : kNoWeaponSlot;
}

// 2. Start-up ------------------------------------------------------------------------

void CWeaponInfo::Initialise()
{
    DebugLog("[Debug]: Initialising CWeaponInfo...\n");
    // Back to the defaults first, because each row kind sets only some of the fields; a second
    // start would otherwise keep values from the first.
    for (CWeaponInfo& info : ms_apWeaponInfo)
        info = CWeaponInfo{};
    DebugLog("[Debug]: Loading weapon data...\n");
    LoadWeaponData();
    SetWeaponModelTypes();
    DebugLog("[Debug]: CWeaponInfo ready\n");
}

// 3. Reading DATA\WEAPON.DAT -----------------------------------------------------------

namespace {

// The record a row names: an unknown name writes into UNARMED's record.
CWeaponInfo& WeaponInfoRowRecord(const char* name)
{
    const int32_t type = CWeaponInfo::FindWeaponType(name);
    return *CWeaponInfo::GetWeaponInfo(type < 0 ? WEAPONTYPE_UNARMED : type);
}

// Called after the columns were read and before the record is looked up. The needed count includes
// the marker as column 0, so 30 stands for columns 0 to 29.
bool WeaponInfoRowRefused(const WeaponDataColumns& row, int32_t needed, int32_t lineNumber, const char* kind)
{
    if (row.Count() < needed) {
        DebugLog("[Error]: WEAPON.DAT line %d: %s row has %d of %d columns; skipped\n", lineNumber, kind,
                 row.Count(), needed);
        return true;
    }
    if (row.Bad()) {
        DebugLog("[Error]: WEAPON.DAT line %d: %s row column %d unreadable or out of range; skipped\n", lineNumber,
                 kind, row.BadColumn());
        return true;
    }
    return false;
}

// "$": every column of the record the file can set.
void WeaponInfoReadFullRow(WeaponDataColumns& row, int32_t lineNumber)
{
    const char* name = row.Word(1);
    const char* fireTypeName = row.Word(2);
    const float range = row.Float(3, 0.0f, kWeaponMaxDistance);
    // Read only for the check: the value is dropped, but an unreadable or out-of-range one still
    // refuses the row. Columns 14, 15 and 27 are treated the same way.
    row.Float(4, -kWeaponMaxDistance, kWeaponMaxDistance);
    const int32_t modelId = row.Int(5, -1, kNumModelInfos - 1);
    const int32_t model2Id = row.Int(6, -1, kNumModelInfos - 1);
    const int32_t slot = row.Int(7, kNoWeaponSlot, 12);
    const char* groupName = row.Word(8);
    const int32_t clipSize = row.Int(9, 0, kWeaponMaxAmmo);
    const int32_t damage = row.Int(10, 0, kWeaponMaxDamage);
    CVector offset;
    offset.x = row.Float(11, -kWeaponMaxDistance, kWeaponMaxDistance);
    offset.y = row.Float(12, -kWeaponMaxDistance, kWeaponMaxDistance);
    offset.z = row.Float(13, -kWeaponMaxDistance, kWeaponMaxDistance);
    row.Int(14, INT32_MIN, INT32_MAX);
    row.Int(15, INT32_MIN, INT32_MAX);
    const float accuracy = row.Float(16, -kWeaponMaxDistance, kWeaponMaxDistance);
    const float animSpeed = row.Float(17, -kWeaponMaxDistance, kWeaponMaxDistance);
    float frames[7];
    // Columns 18 to 20 are start, end and fire frame of the first animation, 21 to 23 those of the
    // alternative one, and 24 is the break frame.
    for (int32_t i = 0; i < 7; ++i)
        frames[i] = static_cast<float>(row.Int(18 + i, 0, kWeaponMaxFrame));
    const uint32_t flags = row.Hex(25);
    const float shotSpeed = row.Float(26, -kWeaponMaxDistance, kWeaponMaxDistance);
    row.Float(27, -kWeaponMaxDistance, kWeaponMaxDistance);
    const float shotLifetime = row.Float(28, -kWeaponMaxDistance, kWeaponMaxDistance);
    const float shotSpread = row.Float(29, -kWeaponMaxDistance, kWeaponMaxDistance);
    if (WeaponInfoRowRefused(row, 30, lineNumber, "weapon"))
        return;

    // The second animation set is left alone here, so a weapon's "$" and "*" rows may come in
    // either order; of two "$" rows for one weapon the later wins.
    CWeaponInfo& info = WeaponInfoRowRecord(name);
    info.m_fireType = CWeaponInfo::FindWeaponFireType(fireTypeName);
    info.m_range = range;
    info.m_modelId = modelId;
    info.m_model2Id = model2Id;
    info.m_slot = slot;
    info.m_animGroup = WeaponInfoFindAnimGroup(groupName);
    info.m_clipSize = clipSize;
    info.m_damage = damage;
    info.m_fireOffset = offset;
    info.m_accuracy = accuracy;
    info.m_animSpeed = animSpeed;
    float times[6];
    WeaponInfoSetAnimTimes(times, frames);
    WeaponInfoSetAnimTimes(times + 3, frames + 3);
    info.m_animLoopStart = times[0];
    info.m_animLoopEnd = times[1];
    info.m_animFireTime = times[2];
    info.m_anim2LoopStart = times[3];
    info.m_anim2LoopEnd = times[4];
    info.m_anim2FireTime = times[5];
    info.m_animBreakTime = WeaponInfoFrameTime(frames[6]);
    // Replaces the default flags whole: a row that gives 0 also clears the two bits of
    // kWeaponDefaultFlags.
    info.m_flags = flags;
    info.m_shotSpeed = shotSpeed;
    info.m_shotLifetime = shotLifetime;
    info.m_shotSpread = shotSpread;
}

// 0xA3: a melee weapon; its animation group comes from its fight style. Clip, damage and
// flags are not the row's to set.
void WeaponInfoReadMeleeRow(WeaponDataColumns& row, int32_t lineNumber)
{
    const char* name = row.Word(1);
    const char* fireTypeName = row.Word(2);
    const float range = row.Float(3, 0.0f, kWeaponMaxDistance);
    row.Float(4, -kWeaponMaxDistance, kWeaponMaxDistance);
    const int32_t modelId = row.Int(5, -1, kNumModelInfos - 1);
    const int32_t model2Id = row.Int(6, -1, kNumModelInfos - 1);
    const int32_t slot = row.Int(7, kNoWeaponSlot, 12);
    const char* styleName = row.Word(8);
    row.Int(9, INT32_MIN, INT32_MAX);
    row.Hex(10);
    row.Word(11);
    if (WeaponInfoRowRefused(row, 12, lineNumber, "melee"))
        return;

    CWeaponInfo& info = WeaponInfoRowRecord(name);
    info.m_fireType = CWeaponInfo::FindWeaponFireType(fireTypeName);
    info.m_range = range;
    info.m_modelId = modelId;
    info.m_model2Id = model2Id;
    info.m_slot = slot;
    // The style goes in before the group, which is derived from it. Style 0, or an index without a
    // style, gives no group.
    info.m_fightStyle = CFightStyle::GetIndexFromName(styleName);
    const CFightStyle* style = CFightStyle::Get(info.m_fightStyle);
    info.m_animGroup = info.m_fightStyle != 0 && style ? style->m_animGroup : kWeaponNoAnimGroup;
}

// "*": the second animation set, used in first-person view.
void WeaponInfoReadSecondSetRow(WeaponDataColumns& row, int32_t lineNumber)
{
    const char* name = row.Word(1);
    const char* groupName = row.Word(2);
    float frames[6];
    for (int32_t i = 0; i < 6; ++i)
        frames[i] = row.Float(3 + i, 0.0f, static_cast<float>(kWeaponMaxFrame));
    if (WeaponInfoRowRefused(row, 9, lineNumber, "second animation"))
        return;

    CWeaponInfo& info = WeaponInfoRowRecord(name);
    info.m_secondAnimGroup = WeaponInfoFindAnimGroup(groupName);
    WeaponInfoSetAnimTimes(info.m_secondAnimTimes, frames);
    WeaponInfoSetAnimTimes(info.m_secondAnimTimes + 3, frames + 3);
}

}  // namespace

void CWeaponInfo::LoadWeaponData()
{
    CFileManager::SetDir("DATA");
    const int32_t file = CFileManager::OpenFile("WEAPON.DAT", "rb");
    // Set back at once, whether or not the file opened, so that later opens do not look in DATA.
    CFileManager::SetDir("");
    // 0 means the file did not open; the records then keep their present values, and the copy
    // below is still made.
    if (file != 0) {
        int32_t lineNumber = 0;
        while (char* line = CFileLoader::ReadDataLine(file)) {
            ++lineNumber;
            if (std::strstr(line, "ENDWEAPONDATA"))
                break;
            // As a plain char, the byte 0xA3 is negative where char is signed and would never
            // equal 0xA3.
            const unsigned char marker = static_cast<unsigned char>(line[0]);
            if (marker != '$' && marker != 0xA3 && marker != '*')
                continue;
            WeaponDataColumns row(line);
            if (marker == '$')
                WeaponInfoReadFullRow(row, lineNumber);
            else if (marker == 0xA3)
                WeaponInfoReadMeleeRow(row, lineNumber);
            else
                WeaponInfoReadSecondSetRow(row, lineNumber);
        }
        CFileManager::CloseFile(file);
    }
    // Taken while the first animation set is in the live table, also when no file was read;
    // RestoreAnimSet depends on it.
    for (int32_t type = 0; type < kNumWeaponTypes; ++type)
        ms_loadedWeaponInfo[type] = ms_apWeaponInfo[type];
}

void CWeaponInfo::SetWeaponModelTypes()
{
    // One mark per model id: types run upwards and a marked id is skipped, so of types 5 and 9
    // naming the same weapon model, 5 stays.
    bool named[kNumModelInfos] = {};
    for (int32_t type = 0; type < kNumWeaponTypes; ++type) {
        for (const int32_t id : {ms_apWeaponInfo[type].m_modelId, ms_apWeaponInfo[type].m_model2Id}) {
            if (id < 0 || id >= kNumModelInfos || named[id])
                continue;
            CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
            // The cast below holds only for weapon models. A record no row has set names model 0,
            // which is skipped here unless it is one.
            if (!info || info->m_type != MITYPE_WEAPON)
                continue;
            static_cast<CWeaponModelInfo*>(info)->m_weaponType = static_cast<uint32_t>(type);
            named[id] = true;
        }
    }
}

// 4. The first-person animation swap ---------------------------------------------------

void CWeaponInfo::UseSecondAnimSet()
{
    for (CWeaponInfo& info : ms_apWeaponInfo) {
        // Group 8 means no second set; its six times may still be 0 and would wipe out the first
        // set's.
        if (info.m_secondAnimGroup == kWeaponNoAnimGroup)
            continue;
        // The first set is not saved here, since the loaded table still has it; a second call in a
        // row therefore changes nothing more.
        info.m_animGroup = info.m_secondAnimGroup;
        // The order has to match m_secondAnimTimes: start, end and fire of the first animation,
        // then of the alternative one. The break time is not swapped.
        float* times[6] = {&info.m_animLoopStart,  &info.m_animLoopEnd,  &info.m_animFireTime,
                           &info.m_anim2LoopStart, &info.m_anim2LoopEnd, &info.m_anim2FireTime};
        for (int32_t i = 0; i < 6; ++i)
            *times[i] = info.m_secondAnimTimes[i];
    }
}

void CWeaponInfo::RestoreAnimSet()
{
    for (int32_t type = 0; type < kNumWeaponTypes; ++type) {
        CWeaponInfo& info = ms_apWeaponInfo[type];
        if (info.m_secondAnimGroup == kWeaponNoAnimGroup)
            continue;
        const CWeaponInfo& loaded = ms_loadedWeaponInfo[type];
        // Only the seven swapped fields go back. Copying the whole record would also reset the
        // reload time, which is set in the live table after loading.
        info.m_animGroup = loaded.m_animGroup;
        info.m_animLoopStart = loaded.m_animLoopStart;
        info.m_animLoopEnd = loaded.m_animLoopEnd;
        info.m_animFireTime = loaded.m_animFireTime;
        info.m_anim2LoopStart = loaded.m_anim2LoopStart;
        info.m_anim2LoopEnd = loaded.m_anim2LoopEnd;
        info.m_anim2FireTime = loaded.m_anim2FireTime;
    }
}
