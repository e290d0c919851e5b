// The object-type files: sections of model lines, one model info per line.
//
// 1. Links to the subsystems that own the clump, vehicle and ped kinds and the paths
// 2. Small helpers: fields, flag mapping
// 3. objs, tobj, weap
// 4. hier, anim, cars, peds
// 5. path groups
// 6. The file: sections and dispatch

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "src/animation/AnimManager.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "src/world/ObjectData.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/FileLoader.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/FileMgr.h"

// 1. Links ----------------------------------------------------------------------------

namespace {

// Only the clump, ped and vehicle kinds have a branch here. Any other kind is logged and gives
// null, and the section loaders answer a null by dropping their line without touching a model.
CBaseModelInfo* ObjectTypeDefaultAddModel(uint8_t kind, int32_t id)
{
    if (kind == MITYPE_CLUMP)
        return CModelInfo::AddClumpModel(id);
    if (kind == MITYPE_PED)
        return CModelInfo::AddPedModel(id);
    if (kind == MITYPE_VEHICLE)
        return CModelInfo::AddVehicleModel(id);
    DebugLog("[Debug]: model %d of kind %d dropped: no store for its kind\n", id, kind);
    return nullptr;
}
// The vehicles' class lists and handling records come with the vehicles; until then the
// model keeps its class and frequency and no handling record.
void ObjectTypeDefaultVehicleData(CBaseModelInfo* info, const VehicleObjectLine& line)
{
    // The cast below is valid only for a model of the vehicle kind, so null and every other kind
    // leave here with nothing written.
    if (!info || info->m_type != MITYPE_VEHICLE)
        return;
    auto* vehicle = static_cast<CVehicleModelInfo*>(info);
    // The model keeps nine characters of the name.
    snprintf(vehicle->m_gameName, sizeof vehicle->m_gameName, "%.*s", static_cast<int>(sizeof vehicle->m_gameName - 1),
             line.gameName);
    vehicle->m_compRules = line.compRules;
    vehicle->m_classByte = 0;
    vehicle->m_vehicleType = line.vehicleType;
    if (line.setsWheelModel) {
        // The id is range checked before it is narrowed to 16 bits. -1 is accepted as well as real
        // ids; anything else is logged and the model keeps the wheel model it had.
        if (line.wheelModelId >= -1 && line.wheelModelId < kNumModelInfos)
            vehicle->m_wheelModelId = static_cast<int16_t>(line.wheelModelId);
        else
            DebugLog("[Debug]: vehicle %d: wheel model %d is no model id, none taken\n", line.id, line.wheelModelId);
    }
    if (line.setsWheelScales) {
        vehicle->m_wheelScale = line.wheelScale;
        vehicle->m_wheelScale2 = line.wheelScale2;
    }
    if (line.setsBikeAngle)
        vehicle->m_bikeAngle = line.bikeAngle;
    // An "ignore" line arrives here with class -1, which the narrowing turns into 255. Without
    // hasClass the model's present class stays.
    if (line.hasClass)
        vehicle->m_vehicleClass = static_cast<uint8_t>(line.vehicleClass);
    // The frequency is clamped to 16 bits instead of wrapping: -5 is stored as 0 and 70000 as
    // 65535. Lines marked "ignore" do not raise addToClassList, so their frequency is left alone.
    if (line.addToClassList)
        vehicle->m_frequency =
            static_cast<uint16_t>(line.frequency < 0 ? 0 : line.frequency > 0xFFFF ? 0xFFFF : line.frequency);
}
// Ped types and stats have no tables yet and stay 0.
void ObjectTypeDefaultPedData(CBaseModelInfo* info, const PedObjectLine& line)
{
    if (!info || info->m_type != MITYPE_PED)
        return;
    auto* ped = static_cast<CPedModelInfo*>(info);
    // Set before the search, so a name that matches no group leaves kNoAnimGroup. The match is
    // exact, case included, and the first group found wins. GetAnimGroupName may give null for a
    // group, hence the test before strcmp.
    ped->m_animGroup = kNoAnimGroup;
    for (int32_t group = 0; group < kNumAnimAssocGroups; group++) {
        const char* name = CAnimManager::GetAnimGroupName(group);
        if (name && strcmp(name, line.animGroup) == 0) {
            ped->m_animGroup = static_cast<uint32_t>(group);
            break;
        }
    }
    ped->m_carFlags = line.carFlags;
    // Only the low byte of each radio number is kept, so 256 would be stored as 0.
    ped->m_lineBytes[0] = static_cast<uint8_t>(line.radio1);
    ped->m_lineBytes[1] = static_cast<uint8_t>(line.radio2);
}
void ObjectTypeDefaultPedNode(int32_t modelId, int32_t node, const PathNodeLine& line)
{
    PathNodes_AddPedLine(modelId, node, line);
}
void ObjectTypeDefaultCarNode(int32_t modelId, int32_t node, const PathNodeLine& line, bool kind2)
{
    PathNodes_AddCarLine(modelId, node, line, kind2);
}
void ObjectTypeDefaultTextureDatabase(const char* name) { TextureDatabaseRuntime::Open(name); }
void ObjectTypeDefaultObjectData(const char* path) { CObjectData::Initialise(path); }
void ObjectTypeDefaultStreetFurniture() { CWorld::PlaceStreetFurnitureOnGround(); }

// The initialiser is positional: the order here must follow the order of the fields in
// FileLoaderLinks.
constexpr FileLoaderLinks kObjectTypeDefaultLinks = {
    ObjectTypeDefaultAddModel,        ObjectTypeDefaultVehicleData, ObjectTypeDefaultPedData,
    ObjectTypeDefaultPedNode,         ObjectTypeDefaultCarNode,     ObjectTypeDefaultTextureDatabase,
    ObjectTypeDefaultObjectData,      ObjectTypeDefaultStreetFurniture};
// The live table, starting as a copy of the defaults. The loaders call through it without testing
// for null, so each slot must hold a function at all times.
FileLoaderLinks gFileLoaderLinks = kObjectTypeDefaultLinks;
GAME_HOOK_TABLE("FileLoaderLinks", FileLoaderLinks, gFileLoaderLinks, addModel, setVehicleData, setPedData, addPedNode,
                addCarNode, openTextureDatabase, initialiseObjectData, placeStreetFurnitureOnGround);

}  // namespace

// Installs a caller's table over the defaults. A null field means "use the default", not "keep
// what was set before": after one call that sets only addModel and a second that sets only
// setPedData, addModel is the default again. This also keeps null out of the live table.
void FileLoader_SetLinks(const FileLoaderLinks& links)
{
    FileLoader_ResetLinks();
    if (links.addModel)
        gFileLoaderLinks.addModel = links.addModel;
    if (links.setVehicleData)
        gFileLoaderLinks.setVehicleData = links.setVehicleData;
    if (links.setPedData)
        gFileLoaderLinks.setPedData = links.setPedData;
    if (links.addPedNode)
        gFileLoaderLinks.addPedNode = links.addPedNode;
    if (links.addCarNode)
        gFileLoaderLinks.addCarNode = links.addCarNode;
    if (links.openTextureDatabase)
        gFileLoaderLinks.openTextureDatabase = links.openTextureDatabase;
    if (links.initialiseObjectData)
        gFileLoaderLinks.initialiseObjectData = links.initialiseObjectData;
    if (links.placeStreetFurnitureOnGround)
        gFileLoaderLinks.placeStreetFurnitureOnGround = links.placeStreetFurnitureOnGround;
}

void FileLoader_ResetLinks() { gFileLoaderLinks = kObjectTypeDefaultLinks; }

// Hands out the live table itself, so a reference kept by the caller sees later changes made by
// FileLoader_SetLinks and FileLoader_ResetLinks.
const FileLoaderLinks& FileLoader_GetLinks() { return gFileLoaderLinks; }

// 2. Helpers --------------------------------------------------------------------------

namespace {

// A normalised line is at most 255 characters, so no field of it is longer.
enum { kObjectTypeFieldSize = 256 };
using ObjectTypeField = char[kObjectTypeFieldSize];

// Taking the array by reference lets sizeof give its real size. A longer word is cut to fit and
// the result is always terminated.
void ObjectTypeCopyWord(char (&out)[kObjectTypeWordSize], const char* word)
{
    snprintf(out, sizeof out, "%.*s", static_cast<int>(sizeof out - 1), word);
}

void ObjectTypeSkipped(const char* section, const char* line)
{
    DebugLog("[Debug]: %s line skipped: %.60s\n", section, line);
}

// Line flag bit -> bit of the simple model info's flag word; bits not listed are dropped.
uint16_t ObjectTypeMapFlags(uint32_t lineFlags)
{
    // Line flags 0x9, bits 0 and 3, become bits 2 and 7, which is 0x0084. No entry targets bits 0
    // and 1, where LoadTimeObject puts its damaged level, or bits 3 and 4, which belong to
    // kObjectTypeKeptFlags. A new entry has to stay clear of those four.
    static constexpr struct {
        uint8_t from, to;
    } kMap[] = {{0, 2}, {1, 5}, {3, 7}, {4, 8}, {5, 9}, {6, 10}, {7, 11}, {8, 12}, {9, 13}, {10, 14}, {21, 15}};
    uint16_t flags = 0;
    for (const auto& bit : kMap)
        if (lineFlags & (1u << bit.from))
            flags = static_cast<uint16_t>(flags | (1u << bit.to));
    return flags;
}

// Bits 3-4 of the flag word are the model's own; everything else comes from the line.
constexpr uint16_t kObjectTypeKeptFlags = 0x0018;

void ObjectTypeNameModel(CBaseModelInfo* info, const char* name, const char* txd)
{
    info->SetModelName(name);
    info->SetTexDictionary(txd);
}

}  // namespace

// 3. objs, tobj, weap -----------------------------------------------------------------

void CFileLoader::LoadObject(const char* line)
{
    int32_t id = 0, distance = 0;
    uint32_t flags = 0;
    ObjectTypeField name, txd;
    // The width 255 leaves room for the terminator in a field of 256. sscanf returns the number of
    // fields it converted, so a short line or a word where a number belongs gives less than 5, and
    // the line is dropped before any model is added.
    if (sscanf(line, "%d %255s %255s %d %u", &id, name, txd, &distance, &flags) < 5) {
        ObjectTypeSkipped("objs", line);
        return;
    }
    CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
    if (!info)
        return;
    ObjectTypeNameModel(info, name, txd);
    const float d = static_cast<float>(distance);
    // The line has one distance and the model one atomic, but SetLodDistances takes a full array,
    // so the same value fills all the slots.
    const float distances[kMaxSimpleAtomics] = {d, d, d};
    info->SetLodDistances(distances);
    info->m_numAtomics = 1;
    // Bit 5 is set for every model of this section, whether or not line flag 1 maps to it. With
    // line flags 1 and no kept bits the word becomes 0x0004 | 0x0020 = 0x0024. Other bits the
    // model held before are cleared.
    info->m_flags = static_cast<uint16_t>((info->m_flags & kObjectTypeKeptFlags) | ObjectTypeMapFlags(flags) | 0x0020);
    CSpecialModels::MatchName(name, static_cast<int16_t>(id));
}

// Scans the line twice. The first pass reads only as far as the count, which decides how many
// distances follow; the second reads the whole line again in that layout. The model is added only
// once the second scan is complete.
void CFileLoader::LoadTimeObject(const char* line)
{
    int32_t id = 0, count = 0;
    ObjectTypeField name, txd;
    if (sscanf(line, "%d %255s %255s %d", &id, name, txd, &count) < 4) {
        ObjectTypeSkipped("tobj", line);
        return;
    }
    // Slots beyond the count stay 0 and are still handed to SetLodDistances.
    float d[kMaxSimpleAtomics] = {0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    int32_t timeOn = 0, timeOff = 0, firstDamaged = 0, scanned = 0, wanted = 0;
    switch (count) {
    case 3:
        wanted = 10;
        scanned = sscanf(line, "%d %255s %255s %d %f %f %f %u %d %d", &id, name, txd, &count, &d[0], &d[1], &d[2],
                         &flags, &timeOn, &timeOff);
        // Finds the first level whose distance is not greater than that of the level before it.
        // Distances 100, 50, 200 give 1; 50, 100, 80 give 2; 50, 100, 200 rise all the way and
        // give 0.
        firstDamaged = d[0] >= d[1] ? 1 : (d[1] >= d[2] ? 2 : 0);
        break;
    case 2:
        wanted = 9;
        scanned = sscanf(line, "%d %255s %255s %d %f %f %u %d %d", &id, name, txd, &count, &d[0], &d[1], &flags,
                         &timeOn, &timeOff);
        // Equal distances count as not rising, so 80, 80 gives 1 just as 100, 80 does.
        firstDamaged = d[0] < d[1] ? 0 : 1;
        break;
    case 1:
        wanted = 8;
        scanned = sscanf(line, "%d %255s %255s %d %f %u %d %d", &id, name, txd, &count, &d[0], &flags, &timeOn,
                         &timeOff);
        break;
    // Reached when the fourth field is not 1, 2 or 3. In "400 a b 299 0 20 6" the first scan reads
    // a count of 299; the rescan takes 299 as the distance, 0 as the flags and 20 and 6 as the
    // times, and the count becomes 1.
    default:
        // The fourth field is the only distance.
        wanted = 7;
        scanned = sscanf(line, "%d %255s %255s %f %u %d %d", &id, name, txd, &d[0], &flags, &timeOn, &timeOff);
        count = 1;
        break;
    }
    if (scanned < wanted) {
        ObjectTypeSkipped("tobj", line);
        return;
    }
    CTimeModelInfo* info = CModelInfo::AddTimeModel(id);
    if (!info)
        return;
    ObjectTypeNameModel(info, name, txd);
    // The switch leaves count between 1 and 3, so it fits the byte and the distance array.
    info->m_numAtomics = static_cast<uint8_t>(count);
    info->SetLodDistances(d);
    // firstDamaged is 0 to 2 and fits bits 0 and 1, which neither the kept mask nor the flag map
    // uses. A value of 2 with line flags 1 gives 0x0006. Unlike LoadObject, bit 5 is set only when
    // the line asks for it.
    info->m_flags = static_cast<uint16_t>((info->m_flags & kObjectTypeKeptFlags) | firstDamaged |
                                          ObjectTypeMapFlags(flags));
    info->m_timeOn = timeOn;
    info->m_timeOff = timeOff;
    // The link is written into the partner, not into this model. With no partner found there is
    // nothing to write.
    if (CTimeModelInfo* other = info->FindOtherTimeModel())
        other->m_otherModel = id;
    CSpecialModels::MatchName(name, static_cast<int16_t>(id));
}

void CFileLoader::LoadWeaponObject(const char* line)
{
    int32_t id = 0, unused = 0;
    float distance = 0.0f;
    ObjectTypeField name, txd, anim;
    // The fifth field is read only to get past it to the distance, but it must be present for the
    // line to count.
    if (sscanf(line, "%d %255s %255s %255s %d %f", &id, name, txd, anim, &unused, &distance) < 6) {
        ObjectTypeSkipped("weap", line);
        return;
    }
    CWeaponModelInfo* info = CModelInfo::AddWeaponModel(id);
    if (!info)
        return;
    ObjectTypeNameModel(info, name, txd);
    info->m_numAtomics = 1;
    // Only the first slot is written, which matches the single atomic.
    info->m_lodDistances[0] = distance;
    info->SetAnimBlockName(anim);
    // Weapon models share one built-in box. The model only borrows it, so the ownership flag must
    // be false along with the pointer.
    info->m_colModel = &CBuiltinColModels::weaponBox;
    info->m_bOwnsColModel = false;
    CSpecialModels::MatchName(name, static_cast<int16_t>(id));
}

// 4. hier, anim, cars, peds -----------------------------------------------------------

void CFileLoader::LoadHierObject(const char* line)
{
    int32_t id = 0;
    ObjectTypeField name, txd;
    if (sscanf(line, "%d %255s %255s", &id, name, txd) < 3) {
        ObjectTypeSkipped("hier", line);
        return;
    }
    // Clumps go through the link table, unlike the simple, time and weapon models, which
    // CModelInfo adds directly. A replaced addModel may return null, and the line is then dropped.
    CBaseModelInfo* info = gFileLoaderLinks.addModel(MITYPE_CLUMP, id);
    if (!info)
        return;
    ObjectTypeNameModel(info, name, txd);
    info->m_colModel = &CBuiltinColModels::genericBox;
    info->m_bOwnsColModel = false;
}

void CFileLoader::LoadClumpObject(const char* line)
{
    int32_t id = 0, unused1 = 0, unused2 = 0;
    ObjectTypeField name, txd, anim;
    // The two trailing numbers are not used, yet a line without them is skipped.
    if (sscanf(line, "%d %255s %255s %255s %d %d", &id, name, txd, anim, &unused1, &unused2) < 6) {
        ObjectTypeSkipped("anim", line);
        return;
    }
    CBaseModelInfo* info = gFileLoaderLinks.addModel(MITYPE_CLUMP, id);
    if (!info)
        return;
    ObjectTypeNameModel(info, name, txd);
    info->SetAnimBlockName(anim);
    // The word "null" stands in the column when the model has no animation. The name is still
    // passed on above, but the flag is raised only for another word.
    if (strcmp(anim, "null") != 0)
        info->m_hasAnimation = true;
    CSpecialModels::MatchName(name, static_cast<int16_t>(id));
}

namespace {

struct ObjectTypeWord {
    const char* word;
    int32_t value;
};

// Words are compared exactly. One that is not listed leaves hasClass unset, and the model keeps
// the class it has.
constexpr ObjectTypeWord kObjectTypeVehicleClasses[] = {
    {"normal", 0}, {"poorfamily", 1}, {"richfamily", 2}, {"executive", 3}, {"worker", 4},        {"big", 5},
    {"taxi", 6},   {"moped", 7},      {"motorbike", 8},  {"leisureboat", 9}, {"workerboat", 10},
};

}  // namespace

void CFileLoader::LoadVehicleObject(const char* line)
{
    // These starting values matter for "ignore" lines, which may end after the eighth field: the
    // wheel model then stays -1 and both scales 1.
    int32_t id = 0, frequency = 0, wheelModel = -1, unused = 0;
    uint32_t level = 0, compRules = 0;
    float scale = 1.0f, scale2 = 1.0f;
    ObjectTypeField name, txd, type, handling, gameName, animGroup, vehicleClass;
    const int32_t scanned = sscanf(line, "%d %255s %255s %255s %255s %255s %255s %255s %d %x %x %d %f %f %d", &id,
                                   name, txd, type, handling, gameName, animGroup, vehicleClass, &frequency, &level,
                                   &compRules, &wheelModel, &scale, &scale2, &unused);
    // The count is tested first because vehicleClass holds nothing until the eighth field has been
    // read. An "ignore" line needs only those 8 fields, any other all 15, so a line with 14 fields
    // and class "normal" is skipped.
    const bool ignore = scanned >= 8 && strcmp(vehicleClass, "ignore") == 0;
    if (scanned < (ignore ? 8 : 15)) {
        ObjectTypeSkipped("cars", line);
        return;
    }
    CBaseModelInfo* info = gFileLoaderLinks.addModel(MITYPE_VEHICLE, id);
    if (!info)
        return;
    ObjectTypeNameModel(info, name, txd);

    VehicleObjectLine v{};
    v.id = id;
    // Replaced before the copy below, so the line record and the anim block name both get "van".
    if (strcmp(animGroup, "truck") == 0) {
        DebugLog("[Debug]: [warning] vehicle %d animgroup changed to VAN\n", id);
        strcpy(animGroup, "van");
    }
    ObjectTypeCopyWord(v.animGroup, animGroup);
    info->SetAnimBlockName(v.animGroup);
    // Fields are split at white space, so a name of several words is written with underscores:
    // "big_red_van" becomes "big red van".
    for (char* c = gameName; *c; ++c)
        if (*c == '_')
            *c = ' ';
    ObjectTypeCopyWord(v.gameName, gameName);
    ObjectTypeCopyWord(v.handlingName, handling);
    v.compRules = compRules;

    // A type word that matches nothing below keeps -1 and raises none of the sets flags; the
    // record is still handed on.
    v.vehicleType = -1;
    v.wheelModelId = wheelModel;
    v.wheelScale = scale;
    v.wheelScale2 = scale2;
    if (strcmp(type, "car") == 0 || strcmp(type, "mtruck") == 0 || strcmp(type, "trailer") == 0 ||
        strcmp(type, "quad") == 0) {
        // The comparison above has already limited the word to four, so the first letter is
        // enough: car gives 0, mtruck 6, trailer 7 and quad 8. A fifth word here would need its
        // own letter.
        v.vehicleType = type[0] == 'c' ? 0 : type[0] == 'm' ? 6 : type[0] == 't' ? 7 : 8;
        v.setsWheelModel = v.setsWheelScales = true;
    } else if (strcmp(type, "boat") == 0) {
        v.vehicleType = 1;
    } else if (strcmp(type, "train") == 0) {
        v.vehicleType = 2;
    } else if (strcmp(type, "heli") == 0) {
        // Helicopters share the car type.
        v.vehicleType = 0;
        // The scales in the line are overridden with 1, and the wheel model column is not passed
        // on as one.
        v.setsWheelScales = true;
        v.wheelScale = v.wheelScale2 = 1.0f;
    } else if (strcmp(type, "plane") == 0) {
        v.vehicleType = 4;
        // Planes take the wheel model from the line, but not its scales.
        v.setsWheelModel = v.setsWheelScales = true;
        v.wheelScale = v.wheelScale2 = 1.0f;
    } else if (strcmp(type, "bike") == 0) {
        v.vehicleType = 5;
        // For bikes the wheel model column holds the angle: 23 there means 23.0, not model 23.
        // setsWheelModel must therefore stay unset.
        v.setsBikeAngle = v.setsWheelScales = true;
        v.bikeAngle = static_cast<float>(wheelModel);
    } else if (strcmp(type, "bmx") == 0) {
        v.vehicleType = 9;
    }

    // An ignored vehicle gets class -1 and stays out of the class list, so its frequency is never
    // passed on.
    if (ignore) {
        v.hasClass = true;
        v.vehicleClass = -1;
    } else {
        for (const ObjectTypeWord& word : kObjectTypeVehicleClasses)
            if (strcmp(vehicleClass, word.word) == 0) {
                v.hasClass = true;
                v.vehicleClass = word.value;
            }
        v.addToClassList = true;
        v.frequency = frequency;
    }
    gFileLoaderLinks.setVehicleData(info, v);
}

void CFileLoader::LoadPedObject(const char* line)
{
    int32_t id = 0, radio1 = 0, radio2 = 0;
    uint32_t carFlags = 0, unused = 0;
    ObjectTypeField name, txd, pedType, pedStats, animGroup, anim;
    // Two columns concern animation: animGroup goes into the ped record, while anim names the
    // block the model needs. The second hexadecimal field is read past but must be present.
    if (sscanf(line, "%d %255s %255s %255s %255s %255s %x %x %255s %d %d", &id, name, txd, pedType, pedStats,
               animGroup, &carFlags, &unused, anim, &radio1, &radio2) < 11) {
        ObjectTypeSkipped("peds", line);
        return;
    }
    CBaseModelInfo* info = gFileLoaderLinks.addModel(MITYPE_PED, id);
    if (!info)
        return;
    ObjectTypeNameModel(info, name, txd);
    PedObjectLine p{};
    p.id = id;
    // The replacement comes before the copy, so the group search in the ped link sees "player".
    // The field buffer is far larger than the new word.
    if (strcmp(animGroup, "oldfatwoman") == 0 || strcmp(animGroup, "pro") == 0 || strcmp(animGroup, "swat") == 0) {
        DebugLog("[Debug]: [warning] ped %d animgroup changed to PLAYER\n", id);
        strcpy(animGroup, "player");
    }
    ObjectTypeCopyWord(p.animGroup, animGroup);
    ObjectTypeCopyWord(p.pedType, pedType);
    ObjectTypeCopyWord(p.pedStats, pedStats);
    p.carFlags = carFlags;
    p.radio1 = radio1;
    p.radio2 = radio2;
    info->SetAnimBlockName(anim);
    info->m_colModel = &CBuiltinColModels::ped;
    info->m_bOwnsColModel = false;
    gFileLoaderLinks.setPedData(info, p);
}

// 5. Path groups ----------------------------------------------------------------------

namespace {

enum { kPathNodesPerGroup = 12 };

// Never rejects a line, since a group is counted by lines. A short line keeps the initial values
// for the fields not reached, and its rate falls back to 1, stored as 15.
PathNodeLine ObjectTypeReadNode(const char* line)
{
    PathNodeLine node{};
    float rate = 1.0f;
    if (sscanf(line, "%d %d %d %f %f %f %f %d %d %d %d %f", &node.kind, &node.next, &node.crossing, &node.x, &node.y,
               &node.z, &node.width, &node.lanesOneWay, &node.lanesOtherWay, &node.speedClass, &node.lineFlags,
               &rate) < 12)
        rate = 1.0f;
    // A wild rate must not overflow the conversion.
    const float scaled = rate * 15.0f;
    // The stored rate is in fifteenths, cut toward zero: 0.5 gives 7.5 and is kept as 7. Infinity,
    // not-a-number and anything of 1.0e9 or more after scaling become 0, as converting a float
    // outside the range of int32_t is undefined.
    node.spawnRate = std::isfinite(scaled) && std::fabs(scaled) < 1.0e9f ? static_cast<int32_t>(scaled) : 0;
    return node;
}

}  // namespace

void CFileLoader::LoadPedPathNode(const char* line, int32_t modelId, int32_t node)
{
    gFileLoaderLinks.addPedNode(modelId, node, ObjectTypeReadNode(line));
}

void CFileLoader::LoadCarPathNode(const char* line, int32_t modelId, int32_t node, bool kind2)
{
    gFileLoaderLinks.addCarNode(modelId, node, ObjectTypeReadNode(line), kind2);
}

// 6. The file -------------------------------------------------------------------------

namespace {

// OTS_NONE means the reader is between sections, where a line is tested as a section name instead
// of being loaded.
enum ObjectTypeSection { OTS_NONE, OTS_OBJS, OTS_TOBJ, OTS_WEAP, OTS_HIER, OTS_CARS, OTS_PEDS, OTS_PATH, OTS_2DFX,
                         OTS_ANIM };

constexpr struct {
    const char* name;
    ObjectTypeSection section;
} kObjectTypeSections[] = {{"objs", OTS_OBJS}, {"tobj", OTS_TOBJ}, {"weap", OTS_WEAP},
                           {"hier", OTS_HIER}, {"cars", OTS_CARS}, {"peds", OTS_PEDS},
                           {"path", OTS_PATH}, {"2dfx", OTS_2DFX}, {"anim", OTS_ANIM}};

// Where the reader is inside a "path" section: a header comes, then twelve nodes.
struct ObjectTypePathState {
    int32_t groupKind = -1;  // -1: the next line is a header
    int32_t modelId = -1;
    int32_t node = 0;
};

// Consumes one line of a path section. The kind from the header selects the loader for the nodes
// that follow, and the state carries the model id and node number from line to line.
void ObjectTypePathLine(ObjectTypePathState& path, const char* line)
{
    if (path.groupKind < 0) {
        int32_t kind = 0, modelId = -1;
        ObjectTypeField name;
        // The name may be absent, as nothing uses it. A header that fails leaves groupKind at -1,
        // so the next line is tried as a header too.
        if (sscanf(line, "%d %d %255s", &kind, &modelId, name) < 2) {
            ObjectTypeSkipped("path", line);
            return;
        }
        path.groupKind = kind;
        path.modelId = modelId;
        path.node = 0;
        return;
    }
    switch (path.groupKind) {
    case 0:
        CFileLoader::LoadPedPathNode(line, path.modelId, path.node);
        break;
    case 1:
    case 2:
        CFileLoader::LoadCarPathNode(line, path.modelId, path.node, path.groupKind == 2);
        break;
    default:
        // An unknown group kind: its nodes are read past and dropped.
        break;
    }
    // Nodes of unknown kinds are counted as well, which keeps the next header in step. Nodes run
    // from 0 to 11; after the twelfth line the count reaches 12 and a header is due again.
    if (++path.node == kPathNodesPerGroup)
        path.groupKind = -1;
}

}  // namespace

// Reads the file line by line with one current section. A section name opens it, "end" closes it,
// and the lines between go to that section's loader. A loader that rejects a line returns
// normally, so one bad line does not stop the file.
void CFileLoader::LoadObjectTypes(const char* path)
{
    DebugLog("[Debug]: Loading object types from %s...\n", path);
    const int32_t file = CFileManager::OpenFile(path, "rb");
    if (!file)
        return;
    ObjectTypeSection section = OTS_NONE;
    ObjectTypePathState pathState;
    while (const char* line = ReadDataLine(file)) {
        if (*line == '\0' || *line == '#')
            continue;
        if (section == OTS_NONE) {
            // Only the first four characters are compared. A line that matches no name leaves the
            // section at OTS_NONE, so the line after it is tested as a name again.
            for (const auto& known : kObjectTypeSections)
                if (strncmp(line, known.name, 4) == 0)
                    section = known.section;
            // A group cut short by "end" must not carry over: the next path section has to start
            // with a header.
            pathState = ObjectTypePathState();
            continue;
        }
        // Tested before the dispatch so that no loader sees it. The loaders expect a number first,
        // so a data line cannot be mistaken for it.
        if (strncmp(line, "end", 3) == 0) {
            section = OTS_NONE;
            continue;
        }
        switch (section) {
        case OTS_OBJS: LoadObject(line); break;
        case OTS_TOBJ: LoadTimeObject(line); break;
        case OTS_WEAP: LoadWeaponObject(line); break;
        case OTS_HIER: LoadHierObject(line); break;
        case OTS_CARS: LoadVehicleObject(line); break;
        case OTS_PEDS: LoadPedObject(line); break;
        case OTS_PATH: ObjectTypePathLine(pathState, line); break;
        case OTS_ANIM: LoadClumpObject(line); break;
        // The section is known by name so that its lines are read past up to "end" and not tested
        // as section names.
        case OTS_2DFX:
        case OTS_NONE: break;
        }
    }
    CFileManager::CloseFile(file);
}
