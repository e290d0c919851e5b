// Car modifications.
//  1. The table and its two files
//  2. Attaching and removing a part
//  3. Wheel sets

#include "src/vehicles/CarMod.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"
#include "streaming/Streaming.h"

// Reads part records from two data files into a table and uses them to swap models on and off a
// vehicle's clump. A record's index is its unique id, and Find returns a pointer into the table,
// not a copy. AttachToVehicle empties the slot, then places one atomic on a named frame or hands
// wheel sets to AttachCompound. The vehicle's upgrade slot remembers the record and the placed
// atomics, and removal works from those. Each placed instance holds one reference on its model
// info until it comes off.
CCarMod CCarMod::ms_table[kCarModCount];

// ---- 1. The table and its two files ---------------------------------------------------

CCarMod* CCarMod::Find(int32_t uniqueId)
{
    if (uniqueId < 0 || uniqueId >= kCarModCount || !ms_table[uniqueId].filled) {
        DebugLog("[Error]: car modification %d unknown; nothing fitted or removed\n", uniqueId);
        return nullptr;
    }
    return &ms_table[uniqueId];
}

// Removal reads the slot, the wheel-set flag and the model id from the record, so parts must come
// off their vehicles before the table is cleared.
void CCarMod::Reset()
{
    for (CCarMod& mod : ms_table)
        mod = CCarMod{};
}

// The model id doubles as the unique id: a name that resolves to model 1100 fills record 1100 as a
// wheel set in slot 20. Names without a model, or with an id of 3500 or more, are logged and
// skipped.
void CCarMod::LoadLegacyComponent(const char* name)
{
    int32_t id = -1;
    if (!CModelInfo::FindByName(name, &id) || id < 0) {
        DebugLog("[Debug]: carmods-legacy: cannot find component %s\n", name);
        return;
    }
    if (id >= kCarModCount) {
        DebugLog("[Debug]: carmods-legacy: max carmods uniqueId %d\n", id);
        return;
    }
    CCarMod& mod = ms_table[id];
    if (mod.filled)
        DebugLog("[Debug]: uniqueid %d is already initialized in carmods.dat\n", id);
    // A repeated id replaces the earlier record whole, so no field of the old one survives.
    mod = CCarMod{};
    mod.uniqueId = id;
    mod.value = kCarModLegacyValue;
    mod.slot = kCarModLegacySlot;
    mod.modelId = id;
    mod.isWheelSet = 1;
    mod.filled = true;
}

void LoadCarModsLegacy()
{
    const int32_t file = CFileManager::OpenFile("DATA\\CARMODS-LEGACY.DAT", "r");
    if (!file)
        return;
    enum class Section { None, Link, Mods, Wheels } section = Section::None;
    while (const char* line = CFileLoader::ReadDataLine(file)) {
        if (*line == '\0' || *line == '#')
            continue;
        // The keywords come before the section's content, so content starting with one acts as it.
        if (std::strncmp(line, "link", 4) == 0) {
            section = Section::Link;
        } else if (std::strncmp(line, "mods", 4) == 0) {
            section = Section::Mods;
        } else if (std::strncmp(line, "wheel", 5) == 0) {
            section = Section::Wheels;
        } else if (std::strncmp(line, "end", 3) == 0) {
            section = Section::None;
        } else if (section == Section::Wheels) {
            char text[256];
            std::snprintf(text, sizeof text, "%s", line);
            char* save = nullptr;
            char* token = strtok_r(text, " ", &save);  // the first token is not a model
            while ((token = strtok_r(nullptr, " ", &save)) != nullptr)
                CCarMod::LoadLegacyComponent(token);
        } else if (section == Section::None) {
            DebugLog("[Debug]: invalid section in carmods-legacy\n");
        }
        // Link lines name pairs that nothing keeps; mods lines are not read.
    }
    CFileManager::CloseFile(file);
}

void LoadCarMods()
{
    // The legacy file goes first, so a line of the second file with the same id replaces its
    // record, and the wheel-set flag falls back to 0.
    LoadCarModsLegacy();
    const int32_t file = CFileManager::OpenFile("DATA\\CARMODS.DAT", "r");
    if (!file)
        return;
    while (const char* line = CFileLoader::ReadDataLine(file)) {
        if (*line == '\0' || *line == '#')
            continue;
        // These values stand for fields the line lacks: without a leading number the id stays -1
        // and the line is dropped below, and without a sixth field the hide name stays empty.
        int32_t id = -1, value = 0, slot = 0, model = 0;
        char attach[256] = {}, hide[256] = {};
        std::sscanf(line, "%d %d %d %255s %d %255s", &id, &value, &slot, attach, &model, hide);
        if (id >= kCarModCount) {
            DebugLog("[Debug]: carmods: max carmods uniqueId %d\n", id);
            continue;
        }
        if (id < 0)
            continue;
        CCarMod& mod = CCarMod::ms_table[id];
        if (mod.filled)
            DebugLog("[Debug]: uniqueid %d is already initialized in carmods.dat or legacy carmods\n", id);
        mod = CCarMod{};
        mod.uniqueId = id;
        mod.value = value;
        mod.slot = slot;
        mod.modelId = model;
        std::snprintf(mod.attachFrame, sizeof mod.attachFrame, "%s", attach);
        std::snprintf(mod.hideFrame, sizeof mod.hideFrame, "%s", hide);
        mod.filled = true;
        if (!CModelInfo::GetModelInfo(model))
            DebugLog("[Debug]: carmod: cannot find modelid %d\n", model);
        // A bad slot or a missing model is only logged and the record stays filled; CarModSlotOk
        // later keeps such a slot from indexing a vehicle's upgrades.
        if (slot < 0 || slot >= kCarModSlots)
            DebugLog("[Debug]: carmod: max slots exceeded\n");
    }
    CFileManager::CloseFile(file);
}

// ---- 2. Attaching and removing a part ----------------------------------------------------

namespace {

constexpr int32_t kCarModLoadAttempts = 999;
// Entry i belongs to wheels[i] of a slot. Attaching and removing both rely on this order to pair a
// fitted wheel with the original it hides.
constexpr int32_t kWheelFrameIds[4] = {2, 4, 5, 7};

// The cast is unchecked, so the type test has to come first. A null vehicle gives null silently,
// while an object that is no clump is also reported.
rw::Clump* CarModClumpOf(CVehicle* vehicle)
{
    rw::Object* object = vehicle ? vehicle->m_rwObject : nullptr;
    if (!object || object->type != rw::OBJTYPE_CLUMP) {
        if (vehicle)
            AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/entities/Entity", 160, "GetClump");
        return nullptr;
    }
    return reinterpret_cast<rw::Clump*>(object);
}

// Attaching blocks until streaming has read the part. The attempts are bounded so that a
// model that never arrives cannot hang the game.
bool CarModLoadModel(int32_t model)
{
    for (int32_t attempt = 0; attempt < kCarModLoadAttempts && !CStreaming::IsLoaded(model); ++attempt) {
        CStreaming::RequestModel(model, STREAMFLAGS_URGENT);
        CStreaming::FlushRequests(false);
    }
    if (CStreaming::IsLoaded(model))
        return true;
    DebugLog("[Error]: car modification model %d could not be loaded\n", model);
    return false;
}

rw::Atomic* CarModFirstAtomicOn(rw::Frame* frame)
{
    rw::Atomic* found = nullptr;
    if (frame)
        RwFrameForAllObjects(
            frame,
            [](rw::Object* object, void* data) -> rw::Object* {
                if (object->type != rw::OBJTYPE_ATOMIC)
                    return object;
                *static_cast<rw::Atomic**>(data) = reinterpret_cast<rw::Atomic*>(object);
                return nullptr;
            },
            &found);
    return found;
}

// The first atomic on the frame, else on its first child, that child's first child and so on.
rw::Atomic* CarModFirstAtomicBelow(rw::Frame* frame)
{
    for (; frame; frame = frame->child)
        if (rw::Atomic* atomic = CarModFirstAtomicOn(frame))
            return atomic;
    return nullptr;
}

// With any set, each atomic directly on the frame gets the new flags; otherwise only those whose
// flags equal from exactly. Child frames are not visited.
void CarModSetFrameAtomicFlags(rw::Frame* frame, uint8_t from, uint8_t to, bool any)
{
    struct Change {
        uint8_t from, to;
        bool any;
    } change{from, to, any};
    RwFrameForAllObjects(
        frame,
        [](rw::Object* object, void* data) -> rw::Object* {
            const Change& c = *static_cast<Change*>(data);
            if (object->type == rw::OBJTYPE_ATOMIC) {
                auto* atomic = reinterpret_cast<rw::Atomic*>(object);
                if (c.any || atomic->getFlags() == c.from)
                    atomic->setFlags(c.to);
            }
            return object;
        },
        &change);
}

// The instance moves from its own frame onto the vehicle's frame and into its clump.
void CarModPlace(rw::Atomic* atomic, rw::Frame* frame, rw::Clump* clump)
{
    rw::Frame* own = atomic->getFrame();
    // The atomic changes frames before its own one is destroyed, so it never points at a freed
    // frame. The old frame must be read before this call.
    atomic->setFrame(frame);
    if (own)
        RwFrameDestroy(own);
    clump->addAtomic(atomic);
    ModelInfoServices_SetupVehiclePipeline(atomic);
}

// The atomic leaves both frame and clump before it is destroyed, so neither keeps a pointer to it.
// The frame is the vehicle's and stays.
void CarModUnplace(rw::Atomic* atomic, rw::Clump* clump)
{
    atomic->setFrame(nullptr);
    clump->removeAtomic(atomic);
    atomic->destroy();
}

bool CarModHasAlpha(const rw::Atomic* atomic)
{
    const rw::Geometry* geometry = atomic->geometry;
    for (int32_t i = 0; geometry && i < geometry->numMaterials; ++i)
        if (geometry->materials[i] && geometry->materials[i]->color.alpha < 255)
            return true;
    return false;
}

// Parts are single atomics; anything else the model makes goes again.
void CarModDropInstance(rw::Object* object)
{
    if (object->type == rw::OBJTYPE_CLUMP)
        reinterpret_cast<rw::Clump*>(object)->destroy();
}

bool CarModSlotOk(const CCarMod& mod) { return mod.slot >= 0 && mod.slot < kCarModSlots; }

}  // namespace

void CCarMod::AttachToVehicle(CCarMod& mod, CVehicle* vehicle)
{
    if (!vehicle || !CarModSlotOk(mod))
        return;
    CVehicleUpgradeSlot& slot = vehicle->m_upgrades[mod.slot];
    // The old part comes off before the new one is checked, so a missing frame or a failed load
    // below leaves the slot empty.
    if (slot.component)
        RemoveFromVehicle(*slot.component, vehicle);
    if (mod.isWheelSet) {
        AttachCompound(mod, vehicle);
        return;
    }
    rw::Clump* clump = CarModClumpOf(vehicle);
    if (!clump)
        return;
    rw::Frame* attach = CClumpModelInfo::FindFrameByName(clump, mod.attachFrame);
    rw::Frame* hide = mod.hideFrame[0] ? CClumpModelInfo::FindFrameByName(clump, mod.hideFrame) : nullptr;
    // Only the attach frame is required. Testing it before the load avoids blocking on a part that
    // has nowhere to go.
    if (!attach)
        return;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(mod.modelId);
    if (!info || !CarModLoadModel(mod.modelId))
        return;
    rw::Object* object = info->CreateInstance();
    if (!object)
        return;
    if (object->type != rw::OBJTYPE_ATOMIC) {
        DebugLog("[Error]: car modification %d: model %d is not a single part\n", mod.uniqueId, mod.modelId);
        CarModDropInstance(object);
        return;
    }
    auto* atomic = reinterpret_cast<rw::Atomic*>(object);
    // Hiding waits until the instance is known to be usable, so a failed attach hides nothing. It
    // also comes before placing: if both names lead to the same frame, the new atomic is not on it
    // yet and keeps its flags.
    if (hide)
        CarModSetFrameAtomicFlags(hide, 0, 0, true);
    info->AddRef();
    CarModPlace(atomic, attach, clump);
    const bool alpha = CarModHasAlpha(atomic);
    EntityVisibility_SetAtomicRenderCallback(atomic, alpha ? VehicleRender_HiDetailAlpha : VehicleRender_HiDetail);
    if (alpha)
        EntityVisibility_SetAtomicFlag(atomic, VISIBILITY_DRAW_ALPHA);
    slot.atomic = atomic;
    // The slot keeps the record's address and RemoveFromVehicle compares it, so mod must be a
    // lasting record such as a table entry, not a local copy.
    slot.component = &mod;
}

void CCarMod::RemoveFromVehicle(CCarMod& mod, CVehicle* vehicle)
{
    // Only what is attached comes off: another part of the slot keeps its model's references.
    if (!vehicle || !CarModSlotOk(mod) || vehicle->m_upgrades[mod.slot].component != &mod)
        return;
    if (mod.isWheelSet) {
        RemoveCompound(mod, vehicle);
        return;
    }
    CVehicleUpgradeSlot& slot = vehicle->m_upgrades[mod.slot];
    if (!slot.atomic)
        return;
    rw::Clump* clump = CarModClumpOf(vehicle);
    if (!clump)
        return;
    CarModUnplace(slot.atomic, clump);
    slot.atomic = nullptr;
    slot.component = nullptr;
    // Only atomics whose flags are exactly 0, as attaching left them, are turned back on; those
    // given other flags since then are left alone.
    if (mod.hideFrame[0])
        if (rw::Frame* hide = CClumpModelInfo::FindFrameByName(clump, mod.hideFrame))
            CarModSetFrameAtomicFlags(hide, 0, rw::Atomic::RENDER, false);
    if (CBaseModelInfo* info = CModelInfo::GetModelInfo(mod.modelId))
        info->RemoveRef();
}

// Call this while the clump still exists, since removal detaches atomics and looks up hidden
// frames through it.
void CCarMod::RemoveAllFromVehicle(CVehicle* vehicle)
{
    if (!vehicle)
        return;
    for (CVehicleUpgradeSlot& slot : vehicle->m_upgrades)
        if (slot.component)
            RemoveFromVehicle(*slot.component, vehicle);
}

// ---- 3. Wheel sets ------------------------------------------------------------------

void CCarMod::AttachCompound(CCarMod& mod, CVehicle* vehicle)
{
    // The slot index is not checked here; AttachToVehicle has already done that and removed the
    // slot's previous part.
    rw::Clump* clump = CarModClumpOf(vehicle);
    CBaseModelInfo* info = CModelInfo::GetModelInfo(mod.modelId);
    if (!clump || !info || !CarModLoadModel(mod.modelId))
        return;
    CVehicleUpgradeSlot& slot = vehicle->m_upgrades[mod.slot];
    // A wheel that cannot be replaced ends the loop, yet the slot is still claimed below. If i = 2
    // fails, wheels 0 and 1 are new, 2 and 3 stay original, and RemoveCompound can still undo the
    // first two.
    for (int32_t i = 0; i < 4; ++i) {
        rw::Frame* wheel = CClumpModelInfo::FindFrameById(clump, kWheelFrameIds[i]);
        rw::Atomic* original = CarModFirstAtomicBelow(wheel);
        if (!original)
            break;
        rw::Object* object = info->CreateInstance();
        if (!object)
            break;
        if (object->type != rw::OBJTYPE_ATOMIC) {
            CarModDropInstance(object);
            break;
        }
        info->AddRef();
        original->setFlags(0);
        auto* atomic = reinterpret_cast<rw::Atomic*>(object);
        CarModPlace(atomic, original->getFrame(), clump);
        EntityVisibility_SetAtomicRenderCallback(atomic, WheelRender);
        slot.wheels[i] = atomic;
    }
    slot.atomic = nullptr;
    slot.component = &mod;
    // The size comes from the vehicle's own model info, not from the wheel part; RemoveCompound
    // sets it to 1.0.
    if (CBaseModelInfo* own = CModelInfo::GetModelInfo(vehicle->m_modelIndex); own && own->m_type == MITYPE_VEHICLE)
        vehicle->m_wheelSizeDefault = static_cast<CVehicleModelInfo*>(own)->m_wheelScale;
}

// Wheels are undone one by one because an attach that stopped early leaves null entries. One model
// reference is given back for each wheel taken off.
void CCarMod::RemoveCompound(CCarMod& mod, CVehicle* vehicle)
{
    rw::Clump* clump = CarModClumpOf(vehicle);
    if (!clump)
        return;
    CVehicleUpgradeSlot& slot = vehicle->m_upgrades[mod.slot];
    CBaseModelInfo* info = CModelInfo::GetModelInfo(mod.modelId);
    for (int32_t i = 0; i < 4; ++i) {
        rw::Atomic* atomic = slot.wheels[i];
        if (!atomic)
            continue;
        // The fitted wheel has to leave first: it shares a frame with the original, and the search
        // below could otherwise return it instead of the hidden one.
        CarModUnplace(atomic, clump);
        slot.wheels[i] = nullptr;
        if (rw::Atomic* original = CarModFirstAtomicBelow(CClumpModelInfo::FindFrameById(clump, kWheelFrameIds[i])))
            original->setFlags(rw::Atomic::RENDER);
        if (info)
            info->RemoveRef();
    }
    slot.atomic = nullptr;
    slot.component = nullptr;
    vehicle->m_wheelSizeDefault = 1.0f;
}
