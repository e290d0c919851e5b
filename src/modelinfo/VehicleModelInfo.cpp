// Vehicle model infos.
//
// 1. Frame tables
// 2. Construction, anim block, releasing
// 3. Preparing the clump
// 4. Instances and the choice of extras
// 5. Frame positions and passengers

#include "src/modelinfo/VehicleModelInfo.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/animation/AnimManager.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/renderer/Weather.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"

// Index of each extra picked by the latest CreateInstance, 255 for none; the next CreateInstance
// overwrites both, so read them before then.
uint8_t CVehicleModelInfo::ms_chosenComponents[2] = {255, 255};

// 1. Frame tables -----------------------------------------------------------------------

namespace {

// Rows are name, number, flags. In a row flagged as a position the number is an index into
// m_dummyPositions, in the numbered parts a hierarchy id, so ped_frontseat and wheel_rb_dummy can
// both carry 4. PreprocessHierarchy finds extras by name and doesn't use their number.
#define VEHICLE_EXTRA_ROWS                                                                                   \
    {"extra1", 0, 0x601}, {"extra2", 0, 0x601}, {"extra3", 0, 0x601}, {"extra4", 0, 0x601}, {"extra5", 0, 0x601}, \
        {"extra6", 0, 0x601}

#define VEHICLE_CAR_HEAD_ROWS                                                                                        \
    {"chassis", 1, 0x0}, {"wheel_rf_dummy", 2, 0x44}, {"wheel_rm_dummy", 3, 0x44}, {"wheel_rb_dummy", 4, 0x44},       \
        {"wheel_lf_dummy", 5, 0x24}, {"wheel_lm_dummy", 6, 0x24}, {"wheel_lb_dummy", 7, 0x24},                        \
        {"door_rf_dummy", 8, 0x5052}, {"door_rr_dummy", 9, 0x3152}, {"door_lf_dummy", 10, 0x5032},                    \
        {"door_lr_dummy", 11, 0x3132}, {"bump_front_dummy", 12, 0x82}, {"bump_rear_dummy", 13, 0x102},                \
        {"wing_rf_dummy", 14, 0x2}, {"wing_lf_dummy", 15, 0x2}, {"bonnet_dummy", 16, 0x2}, {"boot_dummy", 17, 0x102}, \
        {"windscreen_dummy", 18, 0xc82}, {"exhaust_ok", 19, 0x102}, {"misc_a", 20, 0x0}, {"misc_b", 21, 0x0},         \
        {"misc_c", 22, 0x0}

#define VEHICLE_CAR_TAIL_ROWS                                                                                     \
    {"ped_frontseat", 4, 0x9}, {"ped_backseat", 5, 0x9}, {"headlights", 0, 0x9}, {"taillights", 1, 0x9},           \
        {"headlights2", 2, 0x9}, {"taillights2", 3, 0x9}, {"exhaust", 6, 0x9}, {"engine", 7, 0x9},                 \
        {"petrolcap", 8, 0x9}, {"hookup", 9, 0x9}, VEHICLE_EXTRA_ROWS

const CFrameInfo kVehicleCarFrames[] = {
    VEHICLE_CAR_HEAD_ROWS, {"misc_d", 23, 0x0}, {"misc_c", 22, 0x0}, VEHICLE_CAR_TAIL_ROWS, {nullptr, 0, 0}};

const CFrameInfo kVehicleTrailerFrames[] = {VEHICLE_CAR_HEAD_ROWS, VEHICLE_CAR_TAIL_ROWS, {nullptr, 0, 0}};

const CFrameInfo kVehicleBoatFrames[] = {
    {"boat_moving_hi", 1, 0x0},     {"boat_rudder_hi", 3, 0x0},      {"boat_flap_left", 4, 0x0},
    {"boat_flap_right", 5, 0x0},    {"boat_rearflap_left", 6, 0x0},  {"boat_rearflap_right", 7, 0x0},
    {"windscreen", 2, 0xc00},       {"windscreen_hi_ok", 2, 0xc00},  {"ped_frontseat", 0, 0x9},
    {nullptr, 0, 0}};

const CFrameInfo kVehicleTrainFrames[] = {
    {"door_lhs_dummy", 1, 0x22},   {"door_rhs_dummy", 2, 0x22},   {"light_front", 0, 0x9},
    {"light_rear", 1, 0x9},        {"ped_left_entry", 2, 0x19},   {"ped_mid_entry", 3, 0x19},
    {"ped_right_entry", 4, 0x19},  {nullptr, 0, 0}};

const CFrameInfo kVehicleHeliFrames[] = {
    {"chassis_dummy", 1, 0x2}, {"toprotor", 2, 0x0},  {"backrotor", 3, 0x0},  {"tail", 4, 0x0},
    {"topknot", 5, 0x0},       {"skid_left", 6, 0x0}, {"skid_right", 7, 0x0}, {nullptr, 0, 0}};

const CFrameInfo kVehiclePlaneFrames[] = {
    {"wheel_front_dummy", 2, 0x0}, {"wheel_rear_dummy", 3, 0x0}, {"light_tailplane", 2, 0x9},
    {"light_left", 0, 0x9},        {"light_right", 1, 0x9},      {nullptr, 0, 0}};

const CFrameInfo kVehicleBikeFrames[] = {
    {"chassis_dummy", 1, 0x0}, {"forks_front", 2, 0x0},   {"forks_rear", 3, 0x0},  {"wheel_front", 4, 0x0},
    {"wheel_rear", 5, 0x0},    {"mudguard", 6, 0x0},      {"handlebars", 7, 0x0},  {"ped_frontseat", 4, 0x9},
    {"ped_backseat", 5, 0x9},  {"headlights", 0, 0x9},    {"taillights", 1, 0x9},  {"headlights2", 2, 0x9},
    {"taillights2", 3, 0x9},   {"exhaust", 6, 0x9},       VEHICLE_EXTRA_ROWS,      {nullptr, 0, 0}};

#undef VEHICLE_EXTRA_ROWS
#undef VEHICLE_CAR_HEAD_ROWS
#undef VEHICLE_CAR_TAIL_ROWS

// Atomic damage flags in the visibility flag word.
enum : uint32_t { kVehicleAtomicOk = 1, kVehicleAtomicDam = 2, kVehicleAtomicWindscreen = 0x80 };

// A number in [0, 1) from the low 16 bits of the world's generator.
float VehicleRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// The indices a rule's 12 bits name, lowest nibble first: the walk goes on while the
// rest is above 15 (so leading zero nibbles name nothing) and 0xF names nothing. A rule
// of 0 names extra 0.
int32_t VehicleRuleIndices(uint32_t bits, int32_t named[3])
{
    // 0x210 gives 0, 1, 2; 0xF21 gives 1, 2; 0xFFF gives none. The 12-bit mask ends the walk after
    // three nibbles at the latest, so named can't overflow.
    int32_t count = 0;
    for (uint32_t rest = bits & 0xFFF;; rest >>= 4) {
        if ((rest & 0xF) != 0xF)
            named[count++] = static_cast<int32_t>(rest & 0xF);
        if (rest <= 15)
            break;
    }
    return count;
}

bool VehicleNameHas(const char* name, const char* part) { return name && std::strstr(name, part) != nullptr; }

// "extra" as the first five characters, or a shorter leading part of that word.
bool VehicleNameIsExtra(const char* name)
{
    // Zero characters compare equal, so an empty name passes as well.
    return name && std::strncmp(name, "extra", std::strlen(name) < 5 ? std::strlen(name) : 5) == 0;
}

bool VehicleNameBegins(const char* name, const char* prefix)
{
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

RpAtomic* VehicleAtomicOf(RwObject* object)
{
    return RwObjectGetType(object) == rpATOMIC ? reinterpret_cast<RpAtomic*>(object) : nullptr;
}

// The atomics hanging on a frame (not its children), in frame order.
template <typename Visit>
void VehicleForAtomicsOfFrame(RwFrame* frame, Visit visit)
{
    struct Context {
        Visit* visit;
    } context{&visit};
    RwFrameForAllObjects(
        frame,
        [](RwObject* object, void* data) -> RwObject* {
            if (RpAtomic* atomic = VehicleAtomicOf(object))
                (*static_cast<Context*>(data)->visit)(atomic);
            return object;
        },
        &context);
}

RpAtomic* VehicleFirstAtomicOfFrame(RwFrame* frame)
{
    RpAtomic* first = nullptr;
    VehicleForAtomicsOfFrame(frame, [&first](RpAtomic* atomic) {
        if (!first)
            first = atomic;
    });
    return first;
}

// Depth first below first, each frame before its children: the frame of that name
// (any case) that has no hierarchy id.
rw::Frame* VehicleFindUnnamedFrame(rw::Frame* first, const char* name)
{
    // A frame that has an id isn't compared, but its children are still searched. This keeps a
    // position or extra row from taking a frame already numbered.
    for (rw::Frame* f = first; f; f = f->next) {
        if (EntityVisibility_GetFrameHierarchyId(f) == 0) {
            const char* own = NodeName_GetName(f);
            if (own && strcasecmp(own, name) == 0)
                return f;
        }
        if (rw::Frame* found = VehicleFindUnnamedFrame(f->child, name))
            return found;
    }
    return nullptr;
}

// Moves the atomics of every frame below frame onto target (deepest first) and
// destroys those frames.
void VehicleCollapseInto(rw::Frame* frame, rw::Frame* target)
{
    rw::Frame* child = frame->child;
    while (child) {
        rw::Frame* next = child->next;
        VehicleCollapseInto(child, target);
        // Gathered first, because RpAtomicSetFrame takes the atomic off the frame's object list
        // and would upset a walk over that list. Once they are moved, child has neither atomics
        // nor children left and can be destroyed alone.
        std::vector<RpAtomic*> atomics;
        VehicleForAtomicsOfFrame(child, [&atomics](RpAtomic* atomic) { atomics.push_back(atomic); });
        for (RpAtomic* atomic : atomics)
            RpAtomicSetFrame(atomic, target);
        RwFrameRemoveChild(child);
        RwFrameDestroy(child);
        child = next;
    }
}

}  // namespace

// Falls back on the car table for a type without a case, so the result is never null and callers
// walk it unchecked.
const CFrameInfo* CVehicleModelInfo::GetFrameTable(int32_t vehicleType)
{
    switch (vehicleType) {
    case VEHICLE_TYPE_BOAT: return kVehicleBoatFrames;
    case VEHICLE_TYPE_TRAIN: return kVehicleTrainFrames;
    case VEHICLE_TYPE_HELI: return kVehicleHeliFrames;
    case VEHICLE_TYPE_PLANE: return kVehiclePlaneFrames;
    case VEHICLE_TYPE_BIKE: return kVehicleBikeFrames;
    case VEHICLE_TYPE_TRAILER: return kVehicleTrailerFrames;
    default: return kVehicleCarFrames;
    }
}

// 2. Construction, anim block, releasing --------------------------------------------------

CVehicleModelInfo::CVehicleModelInfo() : CClumpModelInfo(MITYPE_VEHICLE)
{
    for (CVector& position : m_dummyPositions)
        position = CVector(0.0f, 0.0f, 0.0f);
}

CVehicleModelInfo::~CVehicleModelInfo() { free(m_vehicleAnimBlockName); }

// Keeps its own copy until ResolveAnimBlockName or the destructor frees it. The word "null", in
// upper or lower case, counts as no name and leaves an earlier name standing.
void CVehicleModelInfo::SetAnimBlockName(const char* name)
{
    if (!name || strcasecmp(name, "null") == 0)
        return;
    free(m_vehicleAnimBlockName);
    m_vehicleAnimBlockName = strdup(name);
}

// Turns the stored name into a group and a block index, then drops it, so a second call without a
// new name does nothing. The animation groups must be known by then: an unmatched name ends up as
// group 0, the same as a match on the first group.
void CVehicleModelInfo::ResolveAnimBlockName()
{
    if (!m_vehicleAnimBlockName)
        return;
    m_vehicleAnimGroup = 0;
    for (int32_t group = 0; group < kVehicleNumAnimGroups; ++group) {
        const char* name = CAnimManager::GetAnimGroupName(group);
        if (name && std::strcmp(name, m_vehicleAnimBlockName) == 0) {
            m_vehicleAnimGroup = static_cast<uint32_t>(group);
            break;
        }
    }
    m_vehicleAnimBlock = ModelInfoServices_GetAnimBlockIndex(m_vehicleAnimBlockName);
    free(m_vehicleAnimBlockName);
    m_vehicleAnimBlockName = nullptr;
}

// PreprocessHierarchy took the extras out of the clump, so destroying the clump wouldn't reach
// them: their atomics and detached frames go here, before the base class releases the rest.
// Clearing the count and pointers keeps a second call from freeing them again.
void CVehicleModelInfo::DeleteRwObject()
{
    for (int32_t i = 0; i < m_numExtras && i < kVehicleMaxExtras; ++i) {
        RpAtomic* extra = m_extras[i];
        if (!extra)
            continue;
        RwFrame* frame = RpAtomicGetFrame(extra);
        RpAtomicDestroy(extra);
        if (frame)
            RwFrameDestroy(frame);
        m_extras[i] = nullptr;
    }
    m_numExtras = 0;
    CClumpModelInfo::DeleteRwObject();
}

// 3. Preparing the clump -----------------------------------------------------------------

void CVehicleModelInfo::SetClump(rw::Clump* clump)
{
    // The order matters. Callbacks and damage marks are chosen by frame name, and
    // PreprocessHierarchy then moves atomics off their named frames. It also finds frames by the
    // ids set just before it, and pairs intact with damaged atomics by their marks.
    CClumpModelInfo::SetClump(clump);
    SetAtomicRenderCallbacks();
    SetFrameIds(GetFrameTable(m_vehicleType));
    PreprocessHierarchy();
    // Instances are clones and keep it.
    if (m_clump)
        RpClumpForAllAtomics(
            m_clump,
            [](RpAtomic* atomic, void*) -> RpAtomic* {
                ModelInfoServices_SetupVehiclePipeline(atomic);
                return atomic;
            },
            nullptr);
}

namespace {

bool VehicleAtomicHasAlpha(const RpAtomic* atomic)
{
    const rw::Geometry* geometry = atomic->geometry;
    for (int32_t i = 0; geometry && i < geometry->numMaterials; ++i)
        if (geometry->materials[i] && geometry->materials[i]->color.alpha < 255)
            return true;
    return false;
}

// What draws an atomic of the named frame: a callback, null for the default one, or
// `drop` set for the level-of-detail atomics the type never draws.
RpAtomicCallBackRender VehicleRenderCallbackFor(int32_t type, bool rotorNames, const char* name, bool alpha,
                                                bool& drop)
{
    drop = false;
    const bool hi = VehicleNameHas(name, "_hi");
    const bool extra = VehicleNameIsExtra(name);
    const bool vlo = VehicleNameHas(name, "_vlo");
    const bool lo = VehicleNameHas(name, "_lo");
    const bool glass = alpha || VehicleNameBegins(name, "windscreen");
    if (type == VEHICLE_TYPE_BOAT) {
        // "boat_hi" has to come before the general test, since that name contains "_hi" as well.
        if (VehicleNameBegins(name, "boat_hi") || extra)
            return BoatRender_Hi;
        if (hi)
            return alpha ? BoatRender_HiAlpha : VehicleRender_HiDetail;
        if (lo) {
            drop = true;
            return nullptr;
        }
        if (vlo)
            return BoatRender_VeryLoDetail;
        return alpha ? BoatRender_HiAlpha : nullptr;
    }
    if (type == VEHICLE_TYPE_PLANE) {
        if (hi || extra)
            return alpha ? PlaneRender_HiDetailAlpha : PlaneRender_HiDetail;
        if (lo)
            return alpha ? PlaneRender_LoDetailAlpha : PlaneRender_LoDetail;
        if (vlo)
            return PlaneRender_VeryLoDetail;
        return nullptr;
    }
    // Other vehicles whose handling flags ask for rotors share these names with helicopters. A
    // helicopter's remaining atomics keep the default callback, while those of the others go on to
    // the detail tests.
    if (type == VEHICLE_TYPE_HELI || rotorNames) {
        if (VehicleNameBegins(name, "toprotor"))
            return HeliRender_TopRotor;
        if (VehicleNameBegins(name, "rearrotor"))
            return HeliRender_RearRotor;
        if (type == VEHICLE_TYPE_HELI)
            return nullptr;
        if (hi || extra)
            return glass ? VehicleRender_HiDetailAlpha : VehicleRender_HiDetail;
        if (lo) {
            drop = true;
            return nullptr;
        }
        if (vlo)
            return VehicleRender_VeryLoDetail;
        return nullptr;
    }
    // The types left over drop nothing: what isn't "_vlo" is drawn in high detail, in the alpha
    // variant for a windscreen by name or any translucent material.
    if (vlo)
        return VehicleRender_VeryLoDetail;
    return glass ? VehicleRender_HiDetailAlpha : VehicleRender_HiDetail;
}

}  // namespace

// Each atomic gets its drawing callback by its frame's name and the vehicle type; the
// level-of-detail atomics a type never draws go, and the damage flags are set.
void CVehicleModelInfo::SetAtomicRenderCallbacks()
{
    if (!m_clump)
        return;
    // Collected first, because dropping an atomic changes the clump's list, which must not happen
    // during the walk.
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        m_clump,
        [](RpAtomic* atomic, void* data) -> RpAtomic* {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    const bool rotorNames = (m_handlingFlags & 0x2000000u) != 0;
    for (RpAtomic* atomic : atomics) {
        const char* name = NodeName_GetName(RpAtomicGetFrame(atomic));
        bool drop = false;
        const RpAtomicCallBackRender callback =
            VehicleRenderCallbackFor(m_vehicleType, rotorNames, name, VehicleAtomicHasAlpha(atomic), drop);
        if (drop) {
            RpClumpRemoveAtomic(m_clump, atomic);
            RpAtomicDestroy(atomic);
            continue;
        }
        EntityVisibility_SetAtomicRenderCallback(atomic, callback);
        if (m_vehicleType == VEHICLE_TYPE_HELI)
            continue;
        // A damaged part starts hidden: flags of 0 clear the render bit, so it is neither drawn
        // nor repainted by SaveEditableMaterials until the bit is set again. A name with both
        // marks counts as damaged.
        if (VehicleNameHas(name, "_dam")) {
            RpAtomicSetFlags(atomic, 0);
            EntityVisibility_SetAtomicFlag(atomic, kVehicleAtomicDam);
        } else if (VehicleNameHas(name, "_ok")) {
            EntityVisibility_SetAtomicFlag(atomic, kVehicleAtomicOk);
        }
    }
}

// Translates a table row's flags into visibility bits on the frame's own atomics. Child frames
// aren't reached, so a part must be collapsed before this runs. The windscreen row's 0xc82
// contains 0x800 and 0x400, which give the windscreen mark and alpha drawing.
void CVehicleModelInfo::SetVehicleComponentFlags(rw::Frame* frame, uint32_t flags)
{
    uint32_t bits = 0;
    if (flags & 0x800)
        bits |= kVehicleAtomicWindscreen;
    if (flags & 0x1000)
        bits |= VISIBILITY_HIDE_FACING_AWAY;
    // At most one of these four is set. A rear part that also has a side, such as a rear door,
    // counts as rear only with bit 0 of the handling flags; otherwise its side decides.
    if (flags & VEHICLE_FRAME_FRONT)
        bits |= VISIBILITY_FRONT;
    else if ((flags & VEHICLE_FRAME_REAR) &&
             (!(flags & (VEHICLE_FRAME_LEFT | VEHICLE_FRAME_RIGHT)) || (m_handlingFlags & 1u)))
        bits |= VISIBILITY_REAR;
    else if (flags & VEHICLE_FRAME_LEFT)
        bits |= VISIBILITY_SIDE_REVERSED;
    else if (flags & VEHICLE_FRAME_RIGHT)
        bits |= VISIBILITY_SIDE;
    if (flags & 0x2000)
        bits |= VISIBILITY_SECOND_REVERSED;
    else if (flags & 0x4000)
        bits |= VISIBILITY_SECOND;
    if (flags & 0x400)
        bits |= VISIBILITY_DRAW_ALPHA;
    // One model's windscreen-like parts carry no marks at all.
    if ((flags & 0x800) && m_modelId == 432)
        return;
    VehicleForAtomicsOfFrame(frame, [bits](RpAtomic* atomic) { EntityVisibility_SetAtomicFlag(atomic, bits); });
}

// The first pass takes out the frames that only mark a position, and the optional extras; the
// second works on the numbered frames that stay, collapsing parts and adding wheels. Doors are
// counted in both. The clump is changed for good, so each loaded clump should go through this
// once.
void CVehicleModelInfo::PreprocessHierarchy()
{
    m_numDoors = 0;
    m_numExtras = 0;
    if (!m_clump || !RpClumpGetFrame(m_clump))
        return;
    const CFrameInfo* table = GetFrameTable(m_vehicleType);
    rw::Frame* root = RpClumpGetFrame(m_clump);

    for (const CFrameInfo* row = table; row->name; ++row) {
        if (!(row->flags & (VEHICLE_FRAME_POSITION | VEHICLE_FRAME_EXTRA)))
            continue;
        rw::Frame* frame = VehicleFindUnnamedFrame(root->child, row->name);
        if (!frame)
            continue;
        if (row->flags & VEHICLE_FRAME_DOOR)
            ++m_numDoors;
        if (row->flags & VEHICLE_FRAME_POSITION) {
            if (row->hierId >= 0 && row->hierId < kVehicleNumDummies) {
                RwV3d position = frame->matrix.pos;
                // The frame's matrix is relative to its parent, so the ancestors up to the root
                // are applied in turn. With unrotated frames, 0, 1, 0 under a parent at 0, 2, 0.5
                // and a root at the origin gives 0, 3, 0.5.
                for (rw::Frame* up = frame->getParent(); up; up = up->getParent()) {
                    const RwV3d local = position;
                    RwV3dTransformPoints(&position, &local, 1, &up->matrix);
                }
                m_dummyPositions[row->hierId] = CVector(position.x, position.y, position.z);
            }
            RwFrameRemoveChild(frame);
            frame->destroyHierarchy();
            continue;
        }
        RpAtomic* atomic = VehicleFirstAtomicOfFrame(frame);
        // An extra without an atomic of its own, or one beyond kVehicleMaxExtras, stays in the
        // clump as an ordinary part.
        if (!atomic || m_numExtras >= kVehicleMaxExtras)
            continue;
        // Outside the clump, the atomic isn't cloned with it; CreateInstance adds a copy when the
        // extra is picked. The atomic and its frame now belong to this model until DeleteRwObject.
        RpClumpRemoveAtomic(m_clump, atomic);
        RwFrameRemoveChild(frame);
        SetVehicleComponentFlags(frame, row->flags);
        // The index is the order found, not the number in the name: if extra2 is missing, extra3
        // gets index 1. The component rules go by this index.
        m_extras[m_numExtras++] = atomic;
    }

    for (const CFrameInfo* row = table; row->name; ++row) {
        if (row->flags & (VEHICLE_FRAME_POSITION | VEHICLE_FRAME_EXTRA))
            continue;
        rw::Frame* frame = FindFrameById(m_clump, row->hierId);
        if (!frame)
            continue;
        if (row->flags & VEHICLE_FRAME_DOOR)
            ++m_numDoors;
        if (row->flags & VEHICLE_FRAME_COLLAPSE) {
            VehicleCollapseInto(frame, frame);
            RwFrameUpdateObjects(frame);
            RpAtomic* ok = nullptr;
            RpAtomic* dam = nullptr;
            VehicleForAtomicsOfFrame(frame, [&ok, &dam](RpAtomic* atomic) {
                const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
                if ((flags & kVehicleAtomicOk) && !ok)
                    ok = atomic;
                if ((flags & kVehicleAtomicDam) && !dam)
                    dam = atomic;
            });
            // The damaged part is drawn like the intact one it replaces, whatever its own name or
            // materials had chosen.
            if (ok && dam)
                RpAtomicSetRenderCallBack(dam, RpAtomicGetRenderCallBack(ok));
        }
        SetVehicleComponentFlags(frame, row->flags);
        // The wheel under frame 2 is the pattern for the others, so row 2 adds none. The search
        // goes down the first children until an atomic turns up; without one, the wheel comes from
        // m_wheelModelId if that is set.
        if ((row->flags & VEHICLE_FRAME_WHEEL) && row->hierId != 2) {
            RpAtomic* source = nullptr;
            for (rw::Frame* f = FindFrameById(m_clump, 2); f && !source; f = f->child)
                source = VehicleFirstAtomicOfFrame(f);
            RpAtomic* wheel = nullptr;
            if (source) {
                wheel = RpAtomicClone(source);
            } else if (m_wheelModelId != -1) {
                CBaseModelInfo* wheelModel = CModelInfo::GetModelInfo(m_wheelModelId);
                if (wheelModel && wheelModel->m_type != MITYPE_VEHICLE) {
                    rw::Object* instance = wheelModel->CreateInstance();
                    if (instance && RwObjectGetType(instance) == rpATOMIC) {
                        wheel = reinterpret_cast<RpAtomic*>(instance);
                        wheelModel->AddRef();
                        // The instance brings its own frame, which has to go before the wheel
                        // moves to the vehicle's frame, or nothing would own it.
                        if (RwFrame* own = RpAtomicGetFrame(wheel)) {
                            RpAtomicSetFrame(wheel, nullptr);
                            RwFrameDestroy(own);
                        }
                    }
                }
            }
            if (wheel) {
                RpAtomicSetFrame(wheel, frame);
                RpClumpAddAtomic(m_clump, wheel);
                EntityVisibility_SetAtomicRenderCallback(wheel, WheelRender);
            }
        }
    }
}

// 4. Instances and the choice of extras ----------------------------------------------------

bool CVehicleModelInfo::RuleApplies(int32_t which) const
{
    // m_compRules holds two rules: bits 12 to 15 give the first one's type and bits 0 to 11 its
    // indices; bits 28 to 31 and 16 to 27 do the same for the second. So 0x1210 is a first rule of
    // type 1 naming extras 0, 1 and 2, and no second rule.
    const uint32_t type = which == 0 ? (m_compRules >> 12) & 0xF : (m_compRules >> 28) & 0xF;
    if (type == 0)
        return false;
    return type != 2 || CWeather::OldWeatherType == 2 || CWeather::NewWeatherType == 2;
}

// Returns an index into m_extras, or -1 for none, without checking that such an extra exists;
// CreateInstance does that.
int32_t CVehicleModelInfo::ChooseComponentByRule(int32_t type, uint32_t bits)
{
    int32_t named[3];
    const int32_t count = VehicleRuleIndices(bits, named);
    switch (type) {
    case 1:
    case 2:
        if (count == 0)
            return -1;
        // The fraction stays below 1, so the product stays below count: with three named, 0.99
        // gives 2.97 and so named[2].
        return named[static_cast<int32_t>(static_cast<float>(count) * VehicleRandomFraction())];
    case 3: {
        // One more outcome than there are names, the first meaning none: with two named, each of
        // the three has about the same chance. Bits of 0 leave none as the only outcome, though
        // they name extra 0 for types 1 and 2.
        const int32_t k =
            static_cast<int32_t>(static_cast<float>((bits & 0xFFF) == 0 ? 1 : count + 1) * VehicleRandomFraction());
        return k == 0 || k > count ? -1 : named[k - 1];
    }
    case 4: return static_cast<int32_t>(6.0f * VehicleRandomFraction());
    default: return -1;
    }
}

// Lists the extras that no rule in force claims; a rule that doesn't apply at the moment claims
// nothing. The result may be empty, so callers check the count before picking.
int32_t CVehicleModelInfo::GetListOfUnusedComponents(int32_t list[kVehicleMaxExtras])
{
    bool used[16] = {};
    for (int32_t which = 0; which < 2; ++which) {
        // Only the rules that pick among their own indices name extras.
        const uint32_t type = which == 0 ? (m_compRules >> 12) & 0xF : (m_compRules >> 28) & 0xF;
        if (!RuleApplies(which) || type > 3)
            continue;
        const uint32_t bits = which == 0 ? m_compRules & 0xFFF : (m_compRules >> 16) & 0xFFF;
        int32_t named[3];
        const int32_t count = VehicleRuleIndices(bits, named);
        for (int32_t n = 0; n < count; ++n)
            used[named[n]] = true;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < m_numExtras && i < kVehicleMaxExtras; ++i)
        if (!used[i])
            list[count++] = i;
    return count;
}

// The first rule decides if it applies. Otherwise, about two times in three (three times the
// fraction, cut to 0 or 1 rather than 2), one of the unclaimed extras is picked, if there are any.
int32_t CVehicleModelInfo::ChooseComponent()
{
    if (RuleApplies(0))
        return ChooseComponentByRule(static_cast<int32_t>((m_compRules >> 12) & 0xF), m_compRules & 0xFFF);
    if (static_cast<int32_t>(3.0f * VehicleRandomFraction()) <= 1) {
        int32_t list[kVehicleMaxExtras];
        const int32_t count = GetListOfUnusedComponents(list);
        if (count > 0)
            return list[static_cast<int32_t>(static_cast<float>(count) * VehicleRandomFraction())];
    }
    return -1;
}

// Without a rule of its own, the second extra can appear only when the first rule applies. The
// unclaimed list then leaves out what a first rule of type 1 to 3 names, so this pick doesn't
// repeat the first.
int32_t CVehicleModelInfo::ChooseSecondComponent()
{
    if (RuleApplies(1))
        return ChooseComponentByRule(static_cast<int32_t>((m_compRules >> 28) & 0xF), (m_compRules >> 16) & 0xFFF);
    if (!RuleApplies(0))
        return -1;
    if (static_cast<int32_t>(3.0f * VehicleRandomFraction()) <= 1) {
        int32_t list[kVehicleMaxExtras];
        const int32_t count = GetListOfUnusedComponents(list);
        if (count > 0)
            return list[static_cast<int32_t>(static_cast<float>(count) * VehicleRandomFraction())];
    }
    return -1;
}

// Clones the clump and hangs copies of up to two extras on it. ms_chosenComponents is reset first,
// so a model without extras, which returns early, doesn't show an earlier vehicle's picks.
rw::Object* CVehicleModelInfo::CreateInstance()
{
    rw::Object* object = CClumpModelInfo::CreateInstance();
    RpClump* clone = reinterpret_cast<RpClump*>(object);
    ms_chosenComponents[0] = ms_chosenComponents[1] = 255;
    if (!clone || m_numExtras == 0)
        return object;
    // The braces fix the order of evaluation, so the first pick draws its random numbers before
    // the second.
    const int32_t picks[2] = {ChooseComponent(), ChooseSecondComponent()};
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t pick = picks[i];
        // Stored before the range check: -1 turns into 255, and a pick beyond the model's extras
        // is recorded though nothing is added.
        ms_chosenComponents[i] = static_cast<uint8_t>(pick);
        if (pick < 0 || pick >= m_numExtras || !m_extras[pick])
            continue;
        RpAtomic* atomic = RpAtomicClone(m_extras[pick]);
        RwFrame* frame = RwFrameCreate();
        if (!atomic || !frame) {
            if (atomic)
                RpAtomicDestroy(atomic);
            if (frame)
                RwFrameDestroy(frame);
            continue;
        }
        if (RwFrame* source = RpAtomicGetFrame(m_extras[pick]))
            *RwFrameGetMatrix(frame) = *RwFrameGetMatrix(source);
        RpAtomicSetFrame(atomic, frame);
        RpClumpAddAtomic(clone, atomic);
        RwFrameAddChild(RpClumpGetFrame(clone), frame);
    }
    return object;
}

// 5. Frame positions and passengers ---------------------------------------------------------

void CVehicleModelInfo::GetFramePosition(int32_t n, CVector& out) const
{
    // By the ids in the car table, 0 to 3 mean left front, left back, right front and right back.
    static constexpr int32_t kWheelIds[4] = {5, 7, 2, 4};
    out = CVector(0.0f, 0.0f, 0.0f);
    if (n < 0 || n > 3)
        return;
    // Relative to the parent frame, unlike m_dummyPositions, which are carried up through the
    // root. A missing frame leaves the origin.
    if (rw::Frame* frame = FindFrameById(m_clump, kWheelIds[n]))
        out = CVector(frame->matrix.pos.x, frame->matrix.pos.y, frame->matrix.pos.z);
}

// One seat fewer than the doors, for the driver: four doors give three passengers, and -1 is taken
// as three doors, giving two. PreprocessHierarchy counts m_numDoors, so the model's clump must
// have been set for its count to mean anything.
int32_t CVehicleModelInfo::GetMaxPassengers(int32_t modelId)
{
    int32_t doors;
    if (modelId == -1) {
        doors = 3;
    } else if (modelId == 425) {
        doors = 1;
    } else if (modelId == 407) {
        doors = 2;
    } else {
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelId);
        doors = info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info)->m_numDoors : 0;
    }
    if (doors != 0)
        return modelId == 437 ? 8 : doors - 1;
    // No doors counted, which also covers an unknown id or a model that isn't a vehicle: one
    // passenger, except for the three models listed.
    return modelId == 441 || modelId == 448 || modelId == 485 ? 0 : 1;
}
