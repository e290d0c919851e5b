// Dynamic world objects.
//
// 1. Models that behave specially
// 2. The pool
// 3. Construction, set-up and destruction
// 4. Static flag, teleport, lighting and drawing
// 5. The per-frame step
// 6. Damage
// 7. A body hitting a static object
// 8. Temporary objects, pool membership and services

#include "src/world/Object.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/audio/AudioManager.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/renderer/Glass.h"
#include "src/renderer/Radar.h"
#include "src/renderer/SpecialFX.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/rw/Lights.h"
#include "src/world/Dummy.h"
#include "src/world/ObjectData.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"

uint16_t CObject::ms_nNoTempObjects = 0;

// 1. Models that behave specially ----------------------------------------------------

namespace {

// Indices into the special-model table, looked up by name once.
struct ObjectSpecialIndices {
    // Each holds -1 when the table has no such name, and ObjectIsModel then matches nothing.
    int32_t hydrant, parkingMeter, parkingMeterG, barrel4, petrolPump, washGasPump, bouy, rcbomb, beachball;
    int32_t lightPoles[7];
};

int32_t ObjectSpecialIndexOf(const char* name)
{
    for (int32_t i = 0; i < kNumSpecialModels; ++i) {
        const char* entry = CSpecialModels::GetName(i);
        if (entry && std::strcmp(entry, name) == 0)
            return i;
    }
    return -1;
}

const ObjectSpecialIndices& ObjectSpecials()
{
    // Filled on the first call and kept for the rest of the run, so the special-model table must
    // have its names by then: a name missing at that moment stays -1 and its model behaves as an
    // ordinary one.
    static const ObjectSpecialIndices indices = [] {
        ObjectSpecialIndices s{};
        s.hydrant = ObjectSpecialIndexOf("fire_hydrant");
        s.parkingMeter = ObjectSpecialIndexOf("parkingmeter");
        s.parkingMeterG = ObjectSpecialIndexOf("parkingmeterg");
        s.barrel4 = ObjectSpecialIndexOf("barrel4");
        s.petrolPump = ObjectSpecialIndexOf("petrolpump");
        s.washGasPump = ObjectSpecialIndexOf("washgaspump");
        s.bouy = ObjectSpecialIndexOf("bouy");
        s.rcbomb = ObjectSpecialIndexOf("rcbomb");
        s.beachball = ObjectSpecialIndexOf("beachball");
        const char* poles[7] = {"MTraffic1", "MTraffic2", "mlamppost", "lamppost1",
                                "lamppost2", "lamppost3", "doublestreetlght1"};
        for (int32_t i = 0; i < 7; ++i)
            s.lightPoles[i] = ObjectSpecialIndexOf(poles[i]);
        return s;
    }();
    return indices;
}

bool ObjectIsModel(const CEntity& entity, int32_t special)
{
    // The entity's own index is tested too, so that an entity without a model (-1) cannot match a
    // table slot that holds -1.
    return special >= 0 && entity.m_modelIndex >= 0 && CSpecialModels::ms_aModelIds[special] == entity.m_modelIndex;
}

// The models that vanish at random once damaged, and that keep no damaged mark when
// knocked loose.
bool ObjectIsFuelModel(const CEntity& entity)
{
    const ObjectSpecialIndices& s = ObjectSpecials();
    return ObjectIsModel(entity, s.barrel4) || ObjectIsModel(entity, s.petrolPump) ||
           ObjectIsModel(entity, s.washGasPump);
}

// The angle about z, in radians from -pi to pi, read back from the matrix: an up axis of (-1, 0)
// gives atan2(1, 0), a quarter turn.
float ObjectHeading(const CMatrix& m) { return std::atan2(-m.up.x, m.up.y); }

void ObjectPlaySound(int32_t sound, const CVector& at)
{
    if (CObject::ms_services.playScriptSound)
        CObject::ms_services.playScriptSound(sound, at);
}

void ObjectDefaultScriptSound(int32_t sound, const CVector& at) { PlayScriptSoundAt(static_cast<int16_t>(sound), at); }

// The beach ball's keep-up count rises over it.
void ObjectShowCount(const CObject& ball)
{
    // Room enough: the count is a byte, so at most three digits and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(ball.m_bounceCount));
    const CVector& at = ball.GetPosition();
    CSpecialFX::AddFloatingText(text, 255, 50, 0, at.x, at.y, at.z, 0.6f, 0.5f);
}

// Only the sound has a default. The other four stay null until a subsystem joins, and each is
// tested before its call.
constexpr CObject::Services kObjectDefaultServices = {nullptr, nullptr, nullptr, nullptr, ObjectDefaultScriptSound};

}  // namespace

CObject::Services CObject::ms_services = kObjectDefaultServices;
GAME_HOOK_TABLE("CObject::ms_services", CObject::Services, CObject::ms_services, computeWaterForces, damageParticles,
                spawnHydrantJet, scatterMoney, playScriptSound);

void CObject::ResetServices() { ms_services = kObjectDefaultServices; }

// 2. The pool ------------------------------------------------------------------------

void* CObject::operator new(size_t) noexcept
{
    // Being noexcept, a null result here makes the whole new expression null without running a
    // constructor, so callers must test what they get.
    CObjectPool* pool = CPools::GetObjectPool();
    if (!pool)
        return nullptr;
    if (CObject* slot = pool->New())
        return slot;
    // Full: the first temporary object makes room, but not inside the world's frame, where
    // it may be the entity whose step is running or the one a walk goes on with (a part
    // knocked off a car in a collision would destroy another under the passes): there
    // nothing is made.
    if (CWorld::ms_inProcess)
        return nullptr;
    for (int32_t i = 0; i < pool->GetSize(); ++i) {
        CObject* object = pool->GetSlot(i);
        if (!object || object->m_creator != OBJECT_CREATOR_TEMPORARY)
            continue;
        // Out of the world first, while the object is still whole: the sector lists would
        // otherwise keep entries for a destroyed object. Deleting it frees the slot that the
        // second New then takes.
        CWorld::Remove(object);
        delete object;
        CObject* slot = pool->New();
        pool->MoveSearchHintToFirstFree();
        return slot;
    }
    return nullptr;
}

void* CObject::operator new(size_t, int32_t handle) noexcept
{
    // Takes the slot the handle names instead of searching for a free one, and makes no room:
    // without a pool the result is null.
    CObjectPool* pool = CPools::GetObjectPool();
    return pool ? pool->NewAt(handle) : nullptr;
}

void CObject::operator delete(void* object) noexcept
{
    if (CObjectPool* pool = CPools::GetObjectPool())
        pool->Delete(static_cast<CObject*>(object));
}

// The counterpart of the handle form of new; the language calls it only if a constructor throws
// after that form.
void CObject::operator delete(void* object, int32_t) noexcept { operator delete(object); }

// 3. Construction, set-up and destruction --------------------------------------------

CObject::CObject()
{
    SetType(ENTITY_TYPE_OBJECT);
    m_startMatrix.SetIdentity();
    m_area = 13;
}

CObject::CObject(int32_t modelIndex, bool createRwObject) : CObject()
{
    // The model index has to be in place before Init, which looks up the object data, the model
    // info and the special models by it.
    if (createRwObject)
        SetModelIndex(modelIndex);
    else
        SetModelIndexNoCreate(modelIndex);
    Init();
}

CObject::CObject(CDummyObject* dummy) : CObject()
{
    SetModelIndexNoCreate(dummy->m_modelIndex);
    // With an engine object the matrix comes along from its frame; without one it is copied from
    // the dummy.
    if (dummy->m_rwObject)
        SetRwObject(dummy->m_rwObject);
    else
        m_matrix = dummy->m_matrix;
    m_startMatrix = dummy->m_matrix;
    // Only after SetRwObject has taken its own model reference, so that the model stays referenced
    // throughout the handover. From here the dummy no longer holds the engine object.
    dummy->DetachFromRwObject();
    Init();
    // Set after Init, which resets the area to 13 and would overwrite the dummy's.
    m_level = dummy->m_level;
    m_area = dummy->m_area;
    // The instance cell that made the dummy removes the object with it.
    m_dummyLink = dummy->m_dummyLink;
}

void CObject::Init()
{
    SetType(ENTITY_TYPE_OBJECT);
    CObjectData::SetObjectData(m_modelIndex, *this);
    m_removalTime = 0;
    m_creator = OBJECT_CREATOR_GAME;
    SetIsStatic(true);
    m_refModelIndex = -1;
    m_colour1 = m_colour2 = 0;
    m_pickupQuantity = 0;
    // The flags are cleared as a whole, but these five survive, so running Init again on an object
    // does not lose them.
    const CObjectFlags kept = m_objectFlags;
    m_objectFlags = CObjectFlags{};
    m_objectFlags.pickupNoAmmo = kept.pickupNoAmmo;
    m_objectFlags.bit12 = kept.bit12;
    m_objectFlags.bit13 = kept.bit13;
    m_objectFlags.bit14 = kept.bit14;
    m_objectFlags.bit15 = kept.bit15;
    m_pickupPrice = 0;
    m_ignoredCollisionEntity = nullptr;
    // Below -1000 means that no rest heading is known yet. A real heading lies within pi of zero,
    // so the two cannot be confused; SetIsStatic fills it in.
    m_restHeading = -1001.0f;

    CColPoint point;
    CEntity* ground = nullptr;
    const CVector& at = GetPosition();
    // What the object stands on: the line runs from its origin to 10 units below, and a miss
    // leaves the ground entity null.
    m_groundEntity = CWorld::ProcessVerticalLine(at, at.z - 10.0f, point, ground, true, false, false, false, false,
                                                 false, nullptr)
                         ? ground
                         : nullptr;

    const ObjectSpecialIndices& s = ObjectSpecials();
    if (ObjectIsModel(*this, s.bouy))
        m_flags.bit34 = 1;
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(m_modelIndex);
    m_objectFlags.isWeaponModel = info && info->m_type == MITYPE_WEAPON;
    for (int32_t pole : s.lightPoles)
        if (ObjectIsModel(*this, pole))
            m_objectFlags.isLightPole = 1;
    m_area = 13;
}

CObject::~CObject()
{
    // Blips are keyed by pool handle, which must be read here: operator delete frees the slot only
    // after this destructor has run.
    if (const int32_t handle = CPools::GetObjectRef(this); handle >= 0)
        CRadar::RemoveEntityBlips(kBlipObject, handle);
    // Gives back the reference that SetRefModel took.
    if (m_refModelIndex != -1)
        if (CBaseModelInfo* info = CModelInfo::GetModelInfo(m_refModelIndex))
            info->RemoveRef();
    // The test against zero keeps the unsigned count from wrapping to 65535.
    if (m_creator == OBJECT_CREATOR_TEMPORARY && ms_nNoTempObjects != 0)
        --ms_nNoTempObjects;
}

void CObject::SetRefModel(int16_t modelIndex)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    if (!info) {
        DebugLog("[Debug]: object reference to model %d without a model info ignored\n", modelIndex);
        return;
    }
    // Stored only once the model info is known to exist, so the index the destructor releases
    // stands for a reference really taken.
    m_refModelIndex = modelIndex;
    info->AddRef();
}

bool CObject::IsRemovable() const
{
    return m_creator != OBJECT_CREATOR_PROJECTILE && m_creator != OBJECT_CREATOR_OTHER4 &&
           m_creator != OBJECT_CREATOR_OTHER5;
}

// 4. Static flag, teleport, lighting and drawing -------------------------------------

void CObject::SetIsStatic(bool isStatic)
{
    m_flags.isStatic = isStatic;
    // The first time a z-turning object comes loose, its heading is kept as the one to swing back
    // to. Later calls find a value above -1000 and leave it, so an object loosened again while
    // half open still returns to its first heading.
    if (!isStatic && m_physicalFlags.zRotationOnly && m_restHeading < -1000.0f)
        m_restHeading = ObjectHeading(m_matrix);
}

void CObject::Teleport(CVector position)
{
    // Taken out at the old position and added at the new one, so that the sector lists follow the
    // move; changing the position in between keeps both walks on the right sectors.
    CWorld::Remove(this);
    m_matrix.position = position;
    m_matrix.UpdateRW();
    UpdateRwFrame();
    CWorld::Add(this);
}

bool CObject::SetupLighting()
{
    // The first match wins: the dark ambient light goes before the pickup's full one, and that
    // before the weapon model's. True reports that the lights were changed, which is what
    // RemoveLighting needs to be told.
    if (m_flags.bit20) {
        Lights_SetAmbientGrey(0.1f);
        return true;
    }
    if (m_objectFlags.isPickup) {
        Lights_SetFullAmbient();
        return true;
    }
    if (m_objectFlags.isWeaponModel) {
        Lights_EnableDirectional();
        Lights_SetAlternateAmbient();
        return true;
    }
    return false;
}

void CObject::RemoveLighting(bool changed)
{
    if (!changed)
        return;
    // Undoes every case of SetupLighting alike, without asking which one applied.
    Lights_SetDefaultAmbient();
    Lights_DisableDirectional();
}

void CObject::Render()
{
    if (m_flags.noRender)
        return;
    // A part thrown off a vehicle is painted in that vehicle's colours while it is drawn.
    CBaseModelInfo* ref = m_refModelIndex >= 0 ? CModelInfo::GetModelInfo(m_refModelIndex) : nullptr;
    // Decided once and used on both sides of the draw, so that each save of the materials is
    // matched by a restore. The type test is what allows the cast to an atomic.
    const bool painted = m_creator == OBJECT_CREATOR_TEMPORARY && m_objectFlags.hasVehicleColours && ref &&
                         ref->m_type == MITYPE_VEHICLE && m_rwObject && m_rwObject->type == rw::OBJTYPE_ATOMIC;
    if (painted) {
        CVehicleModelInfo::SetEditableMaterialColours(nullptr);
        CVehicleModelInfo::SetRenderColours(m_colour1, m_colour2);
        CVehicleModelInfo::SaveEditableMaterials(reinterpret_cast<rw::Atomic*>(m_rwObject));
    }
    CEntity::Render();
    if (painted)
        CVehicleModelInfo::RestoreMaterials();
}

// 5. The per-frame step --------------------------------------------------------------

void CObject::ProcessControl()
{
    // Effect 0 would leave ApplyDamage at its first test anyway. An object that vanishes here
    // still goes through the rest of this step.
    if (m_collisionDamageEffect != 0)
        ApplyDamage(m_damageImpulse);
    CPhysical::ProcessControl();

    const float step = CTimer::GetTimeStep();
    CVector lift, point;
    if (ms_services.computeWaterForces && ms_services.computeWaterForces(*this, m_buoyancy, lift, point)) {
        m_physicalFlags.isInWater = 1;
        // A floating object must be able to move. For a z-turning one this also records the rest
        // heading.
        SetIsStatic(false);
        ApplyMoveForce(lift);
        ApplyTurnForce(lift, point);
        // Raised to the time step, so the loss per unit of time does not depend on the frame rate:
        // one step of 2 keeps 0.97 * 0.97 = 0.9409, as two steps of 1 do.
        const float damping = std::pow(0.97f, step);
        m_moveSpeed *= damping;
        m_turnSpeed *= damping;
    }

    const ObjectSpecialIndices& s = ObjectSpecials();
    // One value in 32 passes, so a damaged and still visible fuel model goes after about 32 steps
    // on average. Once invisible, it no longer enters.
    if (ObjectIsFuelModel(*this) && m_objectFlags.isDamaged && m_flags.isVisible && (GetRandomNumber() & 31) == 10) {
        m_flags.usesCollision = 0;
        m_flags.isVisible = 0;
        m_flags.bit17 = 1;
        // Without collision nothing would hold it up, so gravity goes off and the speed is zeroed
        // to keep it in place.
        m_physicalFlags.affectedByGravity = 0;
        m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    }

    if (ObjectIsModel(*this, s.rcbomb)) {
        // A drag against the movement, applied one unit down the negative up axis, turns the up
        // axis towards the direction of travel.
        ApplyTurnForce(m_moveSpeed * (m_turnMass / -20.0f), m_matrix.up * -1.0f);
        // Never a negative base: a power of it is not a number.
        const float keep = std::fmax(1.0f - m_moveSpeed.MagnitudeSqr() / 5.0f, 0.0f);
        m_moveSpeed *= std::pow(keep, step);
    }

    if (ObjectIsModel(*this, s.beachball)) {
        // Taken before the damping: the horizontal speed lost becomes lift, and the kick below
        // asks whether the ball was nearly at rest. At step 1 a speed of 0.2 drops to 0.19 and
        // 0.01 goes into z.
        const float horizontalBefore = std::sqrt(m_moveSpeed.x * m_moveSpeed.x + m_moveSpeed.y * m_moveSpeed.y);
        const float damping = std::pow(0.95f, step);
        m_moveSpeed.x *= damping;
        m_moveSpeed.y *= damping;
        m_moveSpeed.z += horizontalBefore - horizontalBefore * damping;
        if (GetLocalPlayerPed() && !GetLocalPlayerVehicle()) {
            const CVector player = GetLocalPlayerPosition();
            const CVector& ball = GetPosition();
            const float dz = player.z - ball.z;
            const float dx = player.x - ball.x, dy = player.y - ball.y;
            const float h = std::sqrt(dx * dx + dy * dy);
            CVector playerSpeed = GetLocalPlayerSpeed();
            // A kick: the player's origin is up to 1.5 above the ball and less than 1 away
            // sideways, the ball hardly rolls and the player is moving. The ball leaves along the
            // player's horizontal direction at a fixed speed, however fast the player runs.
            if (dz > 0.0f && dz < 1.5f && h < 1.0f && horizontalBefore < 0.05f && playerSpeed.Magnitude() > 0.1f) {
                playerSpeed.z = 0.0f;
                playerSpeed.Normalise();
                m_moveSpeed = CVector(0.4f * playerSpeed.x, 0.4f * playerSpeed.y, 0.12f);
                ObjectPlaySound(65, GetPosition());
                // The low four bits give 0 to 15, so the added spin is between -0.7 and 0.8.
                m_turnSpeed.x += static_cast<float>((GetRandomNumber() & 15) - 7) / 10.0f;
                m_turnSpeed.y += static_cast<float>((GetRandomNumber() & 15) - 7) / 10.0f;
                // A kick adds to a keep-up run already begun but does not start one. The byte may
                // wrap from 255 to 0, which ends the run, and nothing is shown then.
                if (m_bounceCount != 0) {
                    m_bounceCount = static_cast<uint8_t>(m_bounceCount + 1);
                    if (m_bounceCount != 0)
                        ObjectShowCount(*this);
                }
            } else if (dz > -1.05f && dz < -0.6f && m_moveSpeed.z < 0.0f && h < 0.9f) {
                // A header: the ball comes down on a player below it. The sideways nudge of -0.03
                // to 0.04 makes the next bounce harder to meet.
                m_moveSpeed.x += static_cast<float>((GetRandomNumber() & 7) - 3) / 100.0f;
                m_moveSpeed.y += static_cast<float>((GetRandomNumber() & 7) - 3) / 100.0f;
                // Turns the fall into a rise of at least 0.2: a z speed of -0.05 becomes 0.25,
                // while -0.2 would give 0.1 and is lifted to 0.2.
                m_moveSpeed.z = std::fmax(m_moveSpeed.z + 0.3f, 0.2f);
                ObjectPlaySound(65, GetPosition());
                m_turnSpeed.x += static_cast<float>((GetRandomNumber() & 15) - 7) / 10.0f;
                m_turnSpeed.y += static_cast<float>((GetRandomNumber() & 15) - 7) / 10.0f;
                const int32_t count = (m_bounceCount + 1) % 256;
                // Headers hold the count at 250, so a long run of them does not wrap the byte.
                m_bounceCount = static_cast<uint8_t>(count >= 250 ? 250 : count);
                ObjectShowCount(*this);
            }
        }
    }

    if (m_flags.isBigBuilding)
        m_flags.inSafePosition = 1;

    if (m_physicalFlags.zRotationOnly && m_restHeading > -1000.0f) {
        float heading = ObjectHeading(m_matrix);
        constexpr float kPi = 3.14159265f;
        // Brings the heading within half a turn of the rest heading, so the difference is the
        // short way round. With rest 3.1 and heading -3.1, adding a full turn gives 3.183 and d is
        // -0.083 instead of 6.2.
        if (heading < m_restHeading - kPi)
            heading += 2.0f * kPi;
        else if (heading > m_restHeading + kPi)
            heading -= 2.0f * kPi;
        float d = m_restHeading - heading;
        // Thirty degrees from rest. Tested before the clamp below, which cuts d to 0.3 and would
        // keep this from ever being true.
        if (std::fabs(d) > 0.5235988f)
            m_objectFlags.hasSwungOpen = 1;
        d = std::fmin(std::fmax(d, -0.3f), 0.3f);
        // A weak spring towards the rest heading. It pushes only while the turn speed that way is
        // under 0.02, so the swing back stays slow: with d at 0.3 and a step of 1 it adds 0.0006.
        if ((d > 0.0f && m_turnSpeed.z < 0.02f) || (d < 0.0f && m_turnSpeed.z > -0.02f))
            m_turnSpeed.z += d * step * 0.002f;
        // Close enough to rest, and slow enough unless restsAtAnySpeed waives that, the object
        // becomes static again. All speeds and pending pushes are cleared so that none carries
        // over to the next time it is loosened.
        if (!m_flags.isStatic && !m_flags.isBigBuilding && !m_flags.neverMoves && std::fabs(d) < 0.01f &&
            (m_objectFlags.restsAtAnySpeed || std::fabs(m_turnSpeed.z) < 0.01f)) {
            SetIsStatic(true);
            const CVector zero(0.0f, 0.0f, 0.0f);
            m_moveSpeed = m_turnSpeed = m_movePush = m_turnPush = zero;
        }
    }
}

// 6. Damage --------------------------------------------------------------------------

void CObject::Vanish()
{
    // Gone from play but not destroyed: the object keeps its pool slot and its position. Cleared
    // collision also makes later ApplyDamage calls return at once, and RespondToStaticHit reads it
    // as the sign of a smash.
    m_flags.usesCollision = 0;
    m_flags.isVisible = 0;
    // Asked before SetIsStatic(true), since the old static flag tells whether the object may be on
    // the moving list.
    if (!m_flags.isStatic && !m_flags.neverMoves)
        RemoveFromMovingList();
    SetIsStatic(true);
    m_flags.bit17 = 1;
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
}

void CObject::ApplyDamage(float impulse)
{
    // The multiplier scales the blow: at 2, an impulse of 80 counts as 160 and passes, while 75
    // gives exactly 150 and does not. Written as a negated greater-than, the test also turns away
    // a value that is not a number.
    if (m_collisionDamageEffect == 0 || !m_flags.usesCollision || !(m_damageMultiplier * impulse > 150.0f))
        return;
    const int32_t effect = m_collisionDamageEffect;
    // The sound of each bursting effect; 0 for none.
    int32_t sound = 0;
    switch (effect) {
    case 1: m_flags.hasBeenDamaged = 1; return;
    case 3:
        // Particles and sound come with the first strong hit only; the object stays in place with
        // its collision on.
        if (m_flags.hasBeenDamaged)
            return;
        m_flags.hasBeenDamaged = 1;
        if (ms_services.damageParticles)
            ms_services.damageParticles(*this, effect, impulse);
        ObjectPlaySound(63, GetPosition());
        return;
    case 20: Vanish(); return;
    case 21:
        // Takes two strong hits: the first marks it damaged, the second makes it vanish.
        if (m_flags.hasBeenDamaged)
            Vanish();
        else
            m_flags.hasBeenDamaged = 1;
        return;
    case 50: case 51: case 100: case 110: sound = 62; break;
    case 60: sound = 61; break;
    case 70: sound = 64; break;
    case 120: sound = 65; break;
    case 80: case 91: case 92: case 93: case 94: case 95: case 131: sound = 63; break;
    case 132: break;
    default: return;  // no rule for this effect
    }
    // All effects that break out of the switch burst: the object vanishes, then gives particles
    // and a sound at the position it keeps. Effect 132 has no sound.
    Vanish();
    if (ms_services.damageParticles)
        ms_services.damageParticles(*this, effect, impulse);
    if (sound != 0)
        ObjectPlaySound(sound, GetPosition());
}

// 7. A body hitting a static object --------------------------------------------------

int32_t CObject::RespondToStaticHit(CPhysical& a, CObject& b, const CColPoint& contact, float& impulseA,
                                    float& impulseB)
{
    // Returns 1 when the object held and the body was answered here, 0 when nothing is left to
    // answer while the object is static or smashed, and -1 when the object has come loose and can
    // move.
    const CVector& n = contact.normal;
    const CVector offsetA = contact.point - a.GetPosition();
    if (a.m_flags.pedPhysics) {
        // Speed along the normal, negative when the body moves into the object. A walker is
        // treated as a point without spin: its impulse is speed times mass, so -0.1 at mass 70
        // gives 7.
        const float sA = DotProduct(a.m_moveSpeed, n);
        if (sA < 0.0f) {
            const float impulse = -sA * a.m_mass;
            impulseA = impulseB = impulse;
            const bool glass = CGlass::IsGlassObject(&b);
            if (impulse <= b.m_uprootLimit) {
                if (glass)
                    CGlass::OnSoftHit(&b, impulse);
                // An impulse of this size just stops the walker along the normal; the elasticity
                // adds the bounce back.
                if (!a.m_physicalFlags.infiniteMass)
                    a.ApplyMoveForce(n * ((1.0f + a.m_elasticity) * impulse));
                return 1;
            }
            if (glass) {
                CGlass::ShatterWindow(&b, false, impulse, a.m_moveSpeed, contact.point);
            } else if (!b.m_physicalFlags.infiniteMass) {
                b.SetIsStatic(false);
                if (CPlayerInfo::FocusPlayer >= 0 && CPlayerInfo::FocusPlayer < kPlayerInfoCount)
                    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].damageCaused += 2;
            } else {
                // An immovable object: the walker bounces off it.
                impulseA = -sA * a.m_mass;
                impulseB = 0.0f;
                // Speed is set directly and mass cancels out: with elasticity 0.05, a speed of
                // -0.1 into the surface gains 0.105 and leaves at 0.005.
                if (!a.MoveForcesBlocked())
                    a.m_moveSpeed += n * ((1.0f + a.m_elasticity) * impulseA / a.m_mass);
                return 1;
            }
        }
        return b.m_flags.isStatic || b.m_flags.neverMoves ? 0 : -1;
    }

    // Here the speed is that of the contact point, spin included, so a body that only turns can
    // still strike.
    const float sA = DotProduct(a.GetSpeed(offsetA), n);
    if (sA < 0.0f) {
        // After a hit on something fixed in the same step the elasticity is dropped: the body is
        // stopped without bouncing.
        const float e = a.m_flags.hitFixedThisStep ? -1.0f : -(1.0f + a.m_elasticity);
        const float lever = CrossProduct(offsetA, n).MagnitudeSqr();
        // The mass felt at the contact point: a hit far off centre partly goes into spin. Mass
        // 100, turn mass 400 and a squared lever of 4 give 1 / (0.01 + 0.01) = 50.
        const float mEff = 1.0f / (1.0f / a.m_mass + lever / a.m_turnMass);
        const float impulse = sA * e * mEff;
        impulseA = impulseB = impulse;
        if (b.m_collisionDamageEffect != 0 && impulse > 20.0f) {
            b.ApplyDamage(impulse);
            // ApplyDamage returns nothing, so a cleared collision flag is how this learns that the
            // object is gone. The body then loses only a fifth of the full impulse.
            if (!b.m_flags.usesCollision) {
                // Smashed: the body goes on with a little of its speed taken.
                if (!a.m_physicalFlags.infiniteMass) {
                    const CVector force = n * (0.2f * impulse);
                    a.ApplyMoveForce(force);
                    a.ApplyTurnForce(force, offsetA);
                }
                return 0;
            }
        }
        const bool glass = CGlass::IsGlassObject(&b);
        // A stuck body loosens the object whatever the impulse, but one of infinite mass never
        // gives way.
        if ((impulse > b.m_uprootLimit || a.m_flags.isStuck) && !b.m_physicalFlags.infiniteMass) {
            if (glass)
                CGlass::ShatterWindow(&b, false, impulse, a.m_moveSpeed, contact.point);
            else
                b.SetIsStatic(false);
            const ObjectSpecialIndices& s = ObjectSpecials();
            if (ObjectIsModel(b, s.hydrant)) {
                // The damaged mark makes the jet start once, however often the hydrant is struck
                // loose.
                if (!b.m_objectFlags.isDamaged) {
                    if (ms_services.spawnHydrantJet)
                        ms_services.spawnHydrantJet(b.GetPosition() - CVector(0.0f, 0.0f, 0.5f));
                    b.m_objectFlags.isDamaged = 1;
                }
            } else if (ObjectIsModel(b, s.parkingMeter) || ObjectIsModel(b, s.parkingMeterG)) {
                if (!b.m_objectFlags.isDamaged) {
                    // From 0 to 99, paid out only at the first time, by the same mark.
                    const int32_t amount = (GetRandomNumber() & 0xFFFF) % 100;
                    if (ms_services.scatterMoney)
                        ms_services.scatterMoney(a.GetPosition(), amount);
                    b.m_objectFlags.isDamaged = 1;
                }
            } else if (!ObjectIsFuelModel(b)) {
                b.m_objectFlags.isDamaged = 1;
            }
        } else {
            if (glass)
                CGlass::OnSoftHit(&b, impulse);
            CVector force = n * impulse;
            // Against a steep face a vehicle gets only 30% of the vertical push, so walls lift it
            // less: with n.z at 0.5 and an impulse of 100, z drops from 50 to 15.
            if (a.IsVehicle() && n.z < 0.7f)
                force.z *= 0.3f;
            // The impulses are already set for the caller, but a body of infinite mass takes no
            // force.
            if (a.m_physicalFlags.infiniteMass)
                return 1;
            a.ApplyMoveForce(force);
            if (!(a.IsVehicle() && CWorld::ms_noCollisionTorque))
                a.ApplyTurnForce(force, offsetA);
            return 1;
        }
    }
    return b.m_flags.isStatic || b.m_flags.neverMoves ? 0 : -1;
}

// 8. Temporary objects, pool membership and services ---------------------------------

void CObject::RemoveTemporaryObjectsNear(const CVector& position, float radius)
{
    CObjectPool* pool = CPools::GetObjectPool();
    if (!pool)
        return;
    // Walks by slot index, so deleting an object on the way does not disturb the steps that
    // follow. An object exactly at the radius stays.
    for (int32_t i = 0; i < pool->GetSize(); ++i) {
        CObject* object = pool->GetSlot(i);
        if (!object || object->m_creator != OBJECT_CREATOR_TEMPORARY)
            continue;
        if ((object->GetPosition() - position).Magnitude() < radius) {
            CWorld::Remove(object);
            delete object;
        }
    }
}

bool CObject::IsInPool(const CObject* object)
{
    CObjectPool* pool = CPools::GetObjectPool();
    if (!object || !pool || !pool->Contains(object))
        return false;
    // Holding a slot is not enough: the object must also be filed in the world's sectors. Big
    // buildings are excused from that test.
    return object->m_flags.isBigBuilding || !object->m_entryInfoList.IsEmpty();
}

namespace {

int32_t ObjectStaticResponder(CPhysical* a, CPhysical* object, const CColPoint& contact, float& impulseA,
                              float& impulseB)
{
    // A physical marked as an object without being one has no object data: it stays
    // put, as anything static the response cannot move.
    CObject* b = object->AsObject();
    return b ? CObject::RespondToStaticHit(*a, *b, contact, impulseA, impulseB) : 0;
}

// What collision processing reads of an object, and its answer to a hard hit. A
// physical typed as an object without being one answers as the defaults.
void ObjectCollisionInfo(CPhysical* physical, CObjectCollisionInfo& info)
{
    CObject* object = physical->AsObject();
    // Leaves info as the caller filled it.
    if (!object)
        return;
    info.uprootLimit = object->m_uprootLimit;
    info.collisionDamageEffect = object->m_collisionDamageEffect;
    info.specialCollisionResponse = object->m_specialCollisionResponse;
    info.creator = object->m_creator;
    info.restHeading = object->m_restHeading;
    info.isDamaged = object->m_objectFlags.isDamaged;
    info.isLightPole = object->m_objectFlags.isLightPole;
    // A pointer into the object itself, so that the entity to ignore can be changed through it; it
    // is good only while the object lives.
    info.ignoredEntity = &object->m_ignoredCollisionEntity;
}

void ObjectCollisionDamage(CPhysical* physical, float impulse)
{
    if (CObject* object = physical->AsObject())
        object->ApplyDamage(impulse);
}

}  // namespace

// Set during static initialisation, unlike the two hooks below, which are in place only after
// InstallCollisionHooks has been called.
CPhysical::StaticObjectResponder CPhysical::ms_staticObjectResponse = ObjectStaticResponder;
GAME_HOOK("CPhysical::ms_staticObjectResponse", CPhysical::ms_staticObjectResponse);

void CObject::InstallCollisionHooks()
{
    CPhysical::ms_collisionHooks.objectInfo = ObjectCollisionInfo;
    CPhysical::ms_collisionHooks.objectApplyDamage = ObjectCollisionDamage;
}
