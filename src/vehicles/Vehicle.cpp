// The vehicle base.
//  1. The pool
//  2. Construction and destruction
//  3. Model and render objects
//  4. Queries
//  5. Flags

#include "src/vehicles/Vehicle.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/core/FireManager.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/renderer/Renderer.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/CarMod.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"

// Implements the part of a vehicle that every kind shares: a pool slot, construction and
// destruction, the link to its model and clump, tests on its pose and surroundings, and its flag
// bits. A vehicle gets its storage from the pool and registers with the sound and the type counts
// as it is built; the destructor undoes such links while the slot is still occupied. Other systems
// are reached through nullable function pointers, outward by ms_services and inward by the hooks
// that InstallWorldHooks puts into CPhysical and CPed. The static counters are shared by all
// vehicles, so they must change together with the flags they count.
CVehicleServices CVehicle::ms_services;
GAME_HOOK_TABLE("CVehicle::ms_services", CVehicleServices, CVehicle::ms_services, updateTypeCounts, removeBlips,
                pedLeaveVehicle, vehicleDeleted);
int32_t CVehicle::ms_lawEnforcerCount;
int32_t CVehicle::ms_dutyCount[2];

// 1. The pool ------------------------------------------------------------------------

void* CVehicle::operator new(size_t size) noexcept
{
    // A kind that outgrew the slot must grow CVehiclePoolSlot, never overrun it.
    if (size > sizeof(CVehiclePoolSlot)) {
        AssertFailed("size <= sizeof(CVehiclePoolSlot)", "src/vehicles/Vehicle", __LINE__, "operator new");
        return nullptr;
    }
    // Being noexcept, this may answer null, and the new expression then skips the constructor and
    // yields null; whoever creates a vehicle has to test for it.
    CVehiclePool* pool = CPools::GetVehiclePool();
    return pool ? pool->New() : nullptr;
}

// Runs after the destructors, so the slot still belongs to the vehicle during all of its teardown.
// Without a pool it does nothing.
void CVehicle::operator delete(void* vehicle) noexcept
{
    if (CVehiclePool* pool = CPools::GetVehiclePool())
        pool->Delete(static_cast<CVehicle*>(vehicle));
}

bool CVehicle::IsValidPointer(const CVehicle* vehicle)
{
    const CVehiclePool* pool = CPools::GetVehiclePool();
    // The slot lookup compares the pointer with the pool before anything is read through it; the
    // member reads below rely on that order.
    if (!vehicle || !pool || pool->FindSlotQuietly(vehicle) < 0)
        return false;
    // A slot's storage stays with the pool, so a stale pointer still reads safely here.
    return vehicle->m_vehicleType == VEHICLE_TYPE_PLANE || !vehicle->m_entryInfoList.IsEmpty();
}

// 2. Construction and destruction ----------------------------------------------------

CVehicle::CVehicle(uint8_t createdBy)
{
    SetType(ENTITY_TYPE_VEHICLE);
    m_createdBy = createdBy;
    SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
    SetFlag(VEHICLE_FLAG_ENTRY_GIFT, true);
    SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, true);
    SetFlag(VEHICLE_FLAG_NO_BULLET_PANELS, true);
    // The kind's own constructor has not run yet: the hook sees only the base part, with
    // m_vehicleType still at its default.
    if (ms_services.updateTypeCounts)
        ms_services.updateTypeCounts(this, true);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    m_ai.stuckSince = now;
    m_ai.tempActionEndTime = now;
    // A negative answer means no audio entity was had; the number is kept as it is, and both this
    // constructor and the destructor test for 0 or more before using it.
    m_audioEntity = DMAudio::Instance().CreateAudioEntity(0, this);
    if (m_audioEntity >= 0)
        DMAudio::Instance().SetAudioEntityActive(m_audioEntity, true);
    m_audioChoice = ChooseAudioChoice(m_modelIndex);
}

CVehicle::~CVehicle()
{
    // The entity's destructor takes the clump; the parts in it give their models back first.
    if (m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP)
        CCarMod::RemoveAllFromVehicle(this);
    if (m_trailer) {
        // The link is broken from the trailer's side, through its own override. The pointer here
        // is cleared whatever that call answers.
        m_trailer->BreakTowLink();
        m_trailer = nullptr;
    }
    // The loop walks the addresses of the members, not copies of them, so that each one is also
    // nulled after its texture is destroyed.
    for (rw::Texture** texture : {&m_tonerTexture, &m_remapTexture, &m_plateTexture}) {
        if (*texture)
            RwTextureDestroy(*texture);
        *texture = nullptr;
    }
    DMAudio::Instance().ReleaseVehicleAudio(this);
    m_netVehicleId = -1;
    m_alarmTimer = 0;
    if (m_audioEntity >= 0) {
        DMAudio::Instance().DestroyAudioEntity(m_audioEntity);
        // Any negative number would do here, since users of the entity test for 0 or more.
        m_audioEntity = -5;
    }
    if (ms_services.removeBlips) {
        const CVehiclePool* pool = CPools::GetVehiclePool();
        // The handle is the slot number times 256 plus the slot's flags: slot 3 with flags 5 gives
        // 773. It can still be worked out here because the slot is freed only after the
        // destructor.
        const int32_t index = pool ? pool->FindSlotQuietly(this) : -1;
        if (index >= 0)
            ms_services.removeBlips(index * 256 + pool->GetFlags(index));
    }
    if (ms_services.pedLeaveVehicle) {
        const CVector at = GetPosition();
        if (m_driver)
            ms_services.pedLeaveVehicle(m_driver, this, at);
        // Bounded twice: m_maxPassengers comes from the model info as a byte, and the array has
        // just kVehicleMaxPassengers seats.
        for (int32_t i = 0; i < m_maxPassengers && i < kVehicleMaxPassengers; ++i)
            if (m_passengers[i])
                ms_services.pedLeaveVehicle(m_passengers[i], this, at);
    }
    // The seats' references registered with the peds go with the vehicle.
    if (m_driver)
        reinterpret_cast<CEntity*>(m_driver)->UnregisterReference(reinterpret_cast<CEntity**>(&m_driver));
    // Takes each seat by reference, because UnregisterReference needs the address of the seat
    // itself; a copy's address would match nothing. It covers the whole array, and tests each seat
    // afresh since the hook above may have emptied some.
    for (CPed*& passenger : m_passengers)
        if (passenger)
            reinterpret_cast<CEntity*>(passenger)->UnregisterReference(reinterpret_cast<CEntity**>(&passenger));
    if (ms_services.vehicleDeleted)
        ms_services.vehicleDeleted(this);
    if (m_fire) {
        Fires_ExtinguishSlot(m_fire);
        m_fire = nullptr;
    }
    // Balances the constructor's call with true. By now the kind's destructor has finished, so
    // virtual calls from the hook reach the base versions.
    if (ms_services.updateTypeCounts)
        ms_services.updateTypeCounts(this, false);
    for (int32_t bit : {VEHICLE_FLAG_DUTY_1, VEHICLE_FLAG_DUTY_2}) {
        if (GetFlag(bit)) {
            // Flag bit 1 counts in entry 0 and bit 2 in entry 1. The flag is cleared along with
            // the count so that the two stay in step.
            --ms_dutyCount[bit - VEHICLE_FLAG_DUTY_1];
            SetFlag(bit, false);
        }
    }
    RemoveExtraAtomics();
    // The bomb's culprit is a registered reference that must not outlive the vehicle.
    if (m_bombCulprit)
        m_bombCulprit->UnregisterReference(&m_bombCulprit);
    m_bombCulprit = nullptr;
}

// 3. Model and render objects --------------------------------------------------------

void CVehicle::SetModelIndex(int32_t modelIndex)
{
    // Model numbers come from the server too: only a vehicle model is taken.
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    // A refused number leaves the vehicle as it was, with its earlier model, extras and seat
    // count.
    if (!info || info->m_type != MITYPE_VEHICLE) {
        DebugLog("[Error] vehicle model %d refused: not a vehicle model", modelIndex);
        return;
    }
    CEntity::SetModelIndex(modelIndex);
    // The model info leaves its picks of optional parts for the clump it just built.
    m_extras[0] = CVehicleModelInfo::ms_chosenComponents[0];
    // These picks are static and shared by all vehicles, so they have to be copied straight after
    // the clump is built, before another build replaces them.
    m_extras[1] = CVehicleModelInfo::ms_chosenComponents[1];
    m_maxPassengers = static_cast<uint8_t>(CVehicleModelInfo::GetMaxPassengers(modelIndex));
}

// The order matters: parts are taken off while the clump still exists, the cached frame pointers
// are dropped, and only then does the base destroy the object.
void CVehicle::DeleteRwObject()
{
    // The tuning parts live in the clump that goes.
    if (m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP)
        CCarMod::RemoveAllFromVehicle(this);
    ForgetNamedFrames();
    CEntity::DeleteRwObject();
}

bool CVehicle::SetupLighting() { return Lights_SetupForEntity(this); }

void CVehicle::RemoveLighting(bool changed) { Lights_RemoveForVehicle(this, changed); }

// Listed models get a fixed choice; the others get a random remainder of ten, so two calls for one
// model may differ. No remainder can be 10, so that value comes only from the second list, while 4
// can also come up at random.
uint8_t CVehicle::ChooseAudioChoice(int32_t modelIndex)
{
    switch (modelIndex) {
    case 425: case 436: case 463:
        return 4;
    case 441: case 457: case 459: case 464: case 465: case 485: case 501:
        return 10;
    default:
        return static_cast<uint8_t>(GetRandomNumber() % 10);
    }
}

// 4. Queries -------------------------------------------------------------------------

int32_t CVehicle::GetVehicleKind() const
{
    // A vehicle without a handling record has no flags set and so counts as a car. The tests below
    // run in order of precedence: a record with both the bike and the plane flag is a bike.
    const uint32_t flags = m_handling ? m_handling->m_modelFlags : 0;
    if (flags & HANDLING_MODEL_BIKE)
        return VEHICLE_KIND_BIKE;
    if (flags & HANDLING_MODEL_HELI)
        return VEHICLE_KIND_HELI;
    if (flags & HANDLING_MODEL_PLANE)
        return VEHICLE_KIND_PLANE;
    if (flags & HANDLING_MODEL_BOAT)
        return VEHICLE_KIND_BOAT;
    return VEHICLE_KIND_CAR;
}

// The matrix rows: right (x), up (the forward y axis), at (the up z axis).
bool CVehicle::IsUpsideDown() const { return m_matrix.at.z <= -0.9f; }

float CVehicle::GetHeadingForLeavingPed() const
{
    constexpr float kPi = 3.14159265f;
    // Zero when the forward axis points along +y, growing anticlockwise: forward along -x gives a
    // quarter turn, pi/2.
    float heading = std::atan2(-m_matrix.up.x, m_matrix.up.y);
    if (m_matrix.at.z < 0.0f)
        heading += kPi;
    // Only the upper end needs wrapping, as the half turn is only ever added: a heading of 2.0 on
    // an overturned vehicle becomes 5.14, then -1.14.
    if (heading > kPi)
        heading -= 2.0f * kPi;
    return heading;
}

// True once the side axis rises or dips by 0.8 or more, a roll of about 53 degrees. Because the
// range test is negated, a right.z that is not a number also counts as on its side.
bool CVehicle::IsOnSide() const { return !(m_matrix.right.z > -0.8f && m_matrix.right.z < 0.8f); }

bool CVehicle::HasClosedRoof() const
{
    const bool convertible = m_handling && (m_handling->m_modelFlags & HANDLING_MODEL_CONVERTIBLE);
    // The roof is open only on a convertible whose two extras are both non-zero; an extra of 0 in
    // either place closes it. The initial 255 counts as non-zero.
    return !(convertible && m_extras[0] != 0 && m_extras[1] != 0);
}

bool CVehicle::IsSirenModel(const CVehicle* vehicle)
{
    // A null vehicle becomes model -1, which matches no case, so the answer is false.
    switch (vehicle ? vehicle->m_modelIndex : -1) {
    case 407: case 416: case 417: case 423: case 426: case 427: case 430: case 490: case 506:
        return true;
    default:
        return false;
    }
}

// Overlaps the siren list without being equal to it: 432 and 433 are only here, while 407, 416,
// 417 and 423 are only there.
bool CVehicle::IsReservedModel(const CVehicle* vehicle)
{
    switch (vehicle ? vehicle->m_modelIndex : -1) {
    case 426: case 427: case 430: case 432: case 433: case 490: case 506:
        return true;
    default:
        return false;
    }
}

bool CVehicle::IsSphereTouching(float x, float y, float z, float radius) const
{
    const CColModel* model = GetColModel();
    if (!model)
        return false;
    const CVector d = CVector(x, y, z) - GetPosition();
    // Projecting the offset on the three axes turns it into the vehicle's own space, where the box
    // is axis-aligned. This takes the axes to be of unit length.
    const CVector local(DotProduct(d, m_matrix.right), DotProduct(d, m_matrix.up), DotProduct(d, m_matrix.at));
    const CBox& box = model->boundingBox;
    // The box is grown by the radius on every side, which is slightly generous at edges and
    // corners: a sphere of radius 1 that is 0.9 outside on two axes passes, though it is 1.27 from
    // the edge.
    return local.x >= box.min.x - radius && local.x <= box.max.x + radius && local.y >= box.min.y - radius &&
           local.y <= box.max.y + radius && local.z >= box.min.z - radius && local.z <= box.max.z + radius;
}

bool CVehicle::IsClearAhead()
{
    const CColModel* model = GetColModel();
    if (!model)
        return true;
    const float halfLength = (model->boundingBox.max.y - model->boundingBox.min.y) * 0.5f;
    // The start lies half the box's length plus 3 from the vehicle's position: a box from -2.5 to
    // 2.5 gives 5.5 ahead.
    const CVector start = GetPosition() + m_matrix.up * (halfLength + 3.0f);
    CColPoint point;
    CEntity* hit = nullptr;
    if (!CWorld::ProcessLineOfSight(start, GetPosition(), point, hit, true, true, false, false, false, false, false,
                                    false))
        return true;
    // The line ends at the vehicle's own position, so meeting its own body is expected and counts
    // as clear.
    return hit == this;
}

bool CVehicle::IsClearAbove()
{
    const CColModel* model = GetColModel();
    if (!model)
        return true;
    // The matrix's at axis is the vehicle's up.
    const CVector start = GetPosition() + m_matrix.at * (model->boundingBox.max.z + 3.0f);
    CColPoint point;
    CEntity* hit = nullptr;
    if (!CWorld::ProcessLineOfSight(start, GetPosition(), point, hit, true, true, true, true, false, false, false,
                                    false))
        return true;
    return hit == this;
}

float CVehicle::GetHeightAboveRoad()
{
    const CColModel* model = GetColModel();
    return model ? -model->boundingBox.min.z : 0.0f;
}

// 5. Flags ---------------------------------------------------------------------------

bool CVehicle::GetFlag(int32_t bit) const
{
    if (bit < 0 || bit >= kVehicleFlagBits)
        return false;
    // Bit 37, for example, is bit 5 of byte 4.
    return (m_vehicleFlags[bit / 8] >> (bit % 8)) & 1u;
}

void CVehicle::SetFlag(int32_t bit, bool on)
{
    // A bit outside the 48 is ignored here and reads as false in GetFlag, so a bad number never
    // touches the neighbouring members.
    if (bit < 0 || bit >= kVehicleFlagBits)
        return;
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    uint8_t& byte = m_vehicleFlags[bit / 8];
    byte = static_cast<uint8_t>(on ? byte | mask : byte & ~mask);
}

uint8_t CVehicle::GetBombKind() const
{
    uint8_t kind = 0;
    // The kind is spread over three flags, lowest bit first: flags 37 and 39 set, with 38 clear,
    // read as 5.
    for (int32_t i = 0; i < 3; ++i)
        kind = static_cast<uint8_t>(kind | (GetFlag(VEHICLE_FLAG_BOMB_KIND + i) ? 1u << i : 0u));
    return kind;
}

void CVehicle::SetBombKind(uint8_t kind)
{
    // Only the low three bits are kept, so a kind of 9 would be stored as 1.
    for (int32_t i = 0; i < 3; ++i)
        SetFlag(VEHICLE_FLAG_BOMB_KIND + i, (kind >> i) & 1u);
}

void CVehicle::SetLawEnforcer(bool on)
{
    // The count moves only when the flag really changes; repeated calls with the same value leave
    // it alone. Setting this bit through SetFlag would bypass the count.
    if (GetFlag(VEHICLE_FLAG_LAW_ENFORCER) == on)
        return;
    SetFlag(VEHICLE_FLAG_LAW_ENFORCER, on);
    ms_lawEnforcerCount += on ? 1 : -1;
}

// ---- The seams the physics and the peds read vehicles through ----

namespace {

int32_t VehicleHookType(const CPhysical* entity)
{
    return entity && entity->IsVehicle() ? static_cast<const CVehicle*>(entity)->m_vehicleType : 0;
}

rw::Frame* VehicleHookFrame(const CVehicle* vehicle)
{
    if (!vehicle || !vehicle->m_rwObject)
        return nullptr;
    return static_cast<rw::Frame*>(vehicle->m_rwObject->parent);
}

const rw::Matrix* VehicleHookMatrix(const CVehicle* vehicle)
{
    rw::Frame* frame = VehicleHookFrame(vehicle);
    // The pointer leads into the frame itself, so it is good only as long as the vehicle keeps
    // this clump.
    return frame ? frame->getLTM() : nullptr;
}

// What collision reads of a vehicle: its tow pair, its flags and the compressions of its
// four wheel lines (a car's or a bike's).
void VehicleHookCollisionInfo(CPhysical* entity, CVehicleCollisionInfo& info)
{
    // Cast without a test: the caller must already know that the entity is a vehicle.
    auto* vehicle = static_cast<CVehicle*>(entity);
    info.trailer = vehicle->m_trailer;
    info.tractor = vehicle->m_tractor;
    info.bouncy = vehicle->GetFlag(VEHICLE_FLAG_BOUNCY);
    info.keepProcessingWhileStationary = vehicle->GetFlag(VEHICLE_FLAG_KEEP_PROCESSING);
    // Only these two types have the wheel ratios; for any other, info.wheelCompression is left as
    // the caller set it.
    if (vehicle->m_vehicleType == VEHICLE_TYPE_CAR)
        info.wheelCompression = static_cast<CAutomobile*>(vehicle)->m_wheelRatio;
    else if (vehicle->m_vehicleType == VEHICLE_TYPE_BIKE)
        info.wheelCompression = static_cast<CBike*>(vehicle)->m_wheelRatio;
}

void VehicleHookSetCollisionProcessed(CPhysical* entity)
{
    static_cast<CVehicle*>(entity)->SetFlag(VEHICLE_FLAG_COLLISION_PROCESSED, true);
}

int16_t* VehicleHookCollisionTimer(CPhysical* entity)
{
    // Hands out the address of the member, so the physics can change the timer in place. Null
    // stands for an entity that has none.
    return entity && entity->IsVehicle() ? &static_cast<CVehicle*>(entity)->m_collisionTimer : nullptr;
}

float VehicleHookTrailerMass(const CPhysical* entity)
{
    const auto* vehicle = static_cast<const CVehicle*>(entity);
    return vehicle->m_trailer ? vehicle->m_trailer->m_mass : 0.0f;
}

rw::Clump* VehicleHookDriverClump(const CVehicle* vehicle, const CPed* ped)
{
    // Anyone but the vehicle's current driver gets null, passengers included.
    if (!vehicle || !ped || vehicle->m_driver != ped || !vehicle->m_rwObject ||
        vehicle->m_rwObject->type != rw::OBJTYPE_CLUMP)
        return nullptr;
    return reinterpret_cast<rw::Clump*>(vehicle->m_rwObject);
}

}  // namespace

void CVehicle::InstallWorldHooks(bool on)
{
    // Each pointer is set or nulled on its own; a hook added here needs its null too, so that
    // switching off withdraws them all.
    CPhysical::ms_vehicleType = on ? VehicleHookType : nullptr;
    CPed::ms_vehicleMatrix = on ? VehicleHookMatrix : nullptr;
    CPed::ms_vehicleDriverClump = on ? VehicleHookDriverClump : nullptr;
    CPhysical::ms_collisionHooks.vehicleInfo = on ? VehicleHookCollisionInfo : nullptr;
    CPhysical::ms_collisionHooks.vehicleSetCollisionProcessed = on ? VehicleHookSetCollisionProcessed : nullptr;
    CPhysical::ms_vehicleCollisionTimer = on ? VehicleHookCollisionTimer : nullptr;
    CPhysical::ms_vehicleTrailerMass = on ? VehicleHookTrailerMass : nullptr;
}

void CVehicle::FillFrameSlots(rw::Frame** frames, int32_t count)
{
    // Emptied before the clump is checked, so that after a failed check the caller finds nulls and
    // not old frame pointers.
    for (int32_t i = 0; i < count; ++i)
        frames[i] = nullptr;
    if (!m_rwObject || m_rwObject->type != rw::OBJTYPE_CLUMP) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "Entity.h", 160, "GetClump");
        return;
    }
    CClumpModelInfo::FillFrameArray(reinterpret_cast<rw::Clump*>(m_rwObject), frames, count);
}

bool CVehicle::TakeWheelLineContact(CEntity* other, float fraction, const CColPoint& contact, float& ratio,
                                    CColPoint& wheelContact, CEntity*& ground, CVector& groundOffset)
{
    // Keeps the nearest contact over many calls. From a ratio of 1.0, a contact at 0.6 is taken, a
    // later one at 0.8 refused and one at 0.4 taken again. An equal fraction is refused, so the
    // first of two ties stays.
    if (!(fraction < ratio))
        return false;
    ratio = fraction;
    wheelContact = contact;
    wheelContact.depth = 0.0f;
    // The old entity holds the address of this very pointer, so it must be unregistered before the
    // pointer changes.
    if (ground)
        ground->UnregisterReference(&ground);
    ground = nullptr;
    if (other->IsVehicle() || other->IsObject()) {
        ground = other;
        ground->RegisterReference(&ground);
        // The offset is along the world's axes and is written only together with ground; when
        // ground is null it holds an older value.
        groundOffset = contact.point - other->GetPosition();
    } else if (other->IsBuilding()) {
        m_entityBelow = other;
    }
    return true;
}
