// A moving vehicle strikes a ped: physics collision and the ped's own collision response
// hand the hit here with the collision impulse. A light knock hurts a little and knocks the
// ped down; a heavy hit runs it over, throws it over the bonnet or swipes it from the side
// for 1000 damage. Either way the vehicle is pushed back and the ped cries out.
// mainThread only.

#include <algorithm>
#include <cmath>

#include "src/audio/DMAudio.h"
#include "src/core/EventList.h"
#include "src/core/Random.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "streaming/ColModel.h"

namespace {

// Sorts a vehicle impact into no effect, a knock-down or a heavy hit. HitByVehicle first returns
// for peds that cannot take a new hit, then measures the ped's offset along the vehicle's own
// axes. The lighter branch applies its effects and returns. The heavy one first settles cause,
// body part, direction and velocity, then makes a single ApplyDamage call. In both, m_state is
// read again after the damage, because that decides whether the vehicle is kept in m_damageEntity.
constexpr uint16_t kHitByVehicleCry = 140;
constexpr int32_t kHitByVehicleGoreSound = 166;
constexpr int32_t kHitByVehicleDriverEvent = 9;
constexpr int32_t kHitByVehicleKnockAnim = 25;  // + direction quadrant
constexpr float kHitByVehicleFullMass = 1400.0f;

// An unset goreOn hook counts as gore on; only a hook returning false mutes the sound.
bool HitByVehicleGoreOn()
{
    const CPedDamageServices& services = PedDamageServices_Get();
    return !services.goreOn || services.goreOn();
}

bool HitByVehicleDownOrDead(const CPed* ped)
{
    return ped->m_state == PED_STATE_FALL || ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD;
}

// A push on the vehicle along dir (normalised here; nothing for a zero vector).
void HitByVehiclePushBack(CVehicle* vehicle, CVector dir, float strength)
{
    const float length = dir.Magnitude();
    if (length <= 0.0f)
        return;
    // Vehicles below the full mass get a proportionally smaller push: mass 700 gives 0.5, so
    // strength -60 becomes -30. A negative strength pushes against dir.
    const float scale = std::min(vehicle->m_mass / kHitByVehicleFullMass, 1.0f);
    vehicle->ApplyMoveForce(dir * (strength * scale / length));
}

}  // namespace

void CPed::HitByVehicle(CVehicle* vehicle, float impulse)
{
    if (!vehicle)
        return;
    if (m_state == PED_STATE_FALL || m_state == PED_STATE_DIE) {
        // A ped already going down takes no further damage here; the vehicle is only recorded, if
        // nothing is yet or if its status is 0.
        if (!m_damageEntity || vehicle->m_flags.status == 0)
            SetRefSlot(&m_damageEntity, vehicle);
        return;
    }
    if (m_state == PED_STATE_DEAD)
        return;
    // A ped whose last ground was a boat is not hit, nor is a player whose last ground was any
    // vehicle.
    if (m_lastGroundEntity && m_lastGroundEntity->IsVehicle() &&
        (static_cast<CVehicle*>(m_lastGroundEntity)->m_vehicleType == VEHICLE_TYPE_BOAT || IsPlayer()))
        return;

    const bool hasModel = vehicle->m_modelIndex != -1;
    const CColModel* col = hasModel ? vehicle->GetColModel() : nullptr;
    const CBox box = col ? col->boundingBox : CBox{CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 0.0f)};
    const CMatrix& m = vehicle->m_matrix;
    const CVector d = GetPosition() - vehicle->GetPosition();
    const CVector& forward = m.up;
    // Positive side is to the vehicle's right, positive along is ahead of its origin.
    const float side = DotProduct(m.right, d);
    const float along = DotProduct(forward, d);
    const CVector& vehicleSpeed = vehicle->m_moveSpeed;

    // Players take this branch at any impulse; other peds leave it above 12, or at any impulse
    // when the vehicle has no model.
    if ((impulse <= 12.0f && hasModel) || IsPlayer()) {
        // The light knock.
        const bool underneath = impulse > 3.0f && m_collisionNormal.z < -0.8f;
        // An impulse of 8 knocks down an ordinary ped but not a player, who needs more than 10.
        // With the vehicle pressing from above, more than 3 is enough for both.
        if (!underneath && !(impulse > 6.0f && !IsPlayer()) && !(impulse > 10.0f && IsPlayer()))
            return;
        m_pedFlags.standing = 0;
        const int32_t direction = GetDirectionQuadrant(-vehicleSpeed.x, -vehicleSpeed.y);
        ApplyDamage(vehicle, DAMAGE_CAUSE_VEHICLE, PED_BODY_NONE, direction, IsPlayer() && !hasModel ? 150.0f : 30.0f);
        KnockDown(1000, kHitByVehicleKnockAnim + direction, true);
        if (HitByVehicleDownOrDead(this) && !m_damageEntity &&
            (!IsPlayer() || m_flags.hitFixedThisStep || !hasModel || m_collisionNormal.z < -0.8f))
            SetRefSlot(&m_damageEntity, vehicle);
        m_pedFlags.fallFromHeight = 0;
        if (hasModel && !m_flags.hitFixedThisStep) {
            m_moveSpeed.x = 0.75f * vehicleSpeed.x;
            m_moveSpeed.y = 0.75f * vehicleSpeed.y;
        }
        m_moveSpeed.z = 0.0f;
        HitByVehiclePushBack(vehicle, d, -60.0f);
        Say(kHitByVehicleCry);
        return;
    }

    // The heavy hit.
    m_pedFlags.standing = 0;
    int32_t direction = GetDirectionQuadrant(-m_moveSpeed.x, -m_moveSpeed.y);
    // With the ped in front of a forward-moving vehicle and along above 0.1, only k = 1 runs it
    // over, so three in four are thrown. At 0.1 or less only k = 0 throws.
    const int32_t k = GetRandomNumber() & 3;
    const bool forwards = DotProduct(forward, vehicleSpeed) >= 0.0f;
    const bool inFront = std::fabs(side) <= 0.99f * box.max.x;
    uint32_t cause = DAMAGE_CAUSE_VEHICLE;
    uint32_t bodyPart = PED_BODY_TORSO;
    bool thrownOver = false;
    const auto runOver = [&] {
        cause = DAMAGE_CAUSE_RUN_OVER;
        m_moveSpeed.x = 0.9f * vehicleSpeed.x;
        m_moveSpeed.y = 0.9f * vehicleSpeed.y;
        m_moveSpeed.z = 0.0f;
        if (direction == 1 || direction == 3)
            direction = 2;
        if (HitByVehicleGoreOn())
            DMAudio::Instance().QueueEntitySound(m_audioEntity, kHitByVehicleGoreSound, 1.0f);
    };

    // A missing model must be caught here, since the box is then all zeros and says nothing about
    // front or side.
    if (!hasModel || (forwards && inFront && k != 0 && (k < 2 || along <= 0.1f))) {
        bodyPart = PED_BODY_HEAD;
        runOver();
    } else if (forwards && inFront) {
        // Over the bonnet (the boot of a nose-down vehicle).
        thrownOver = true;
        const bool noseDown = forward.z < -0.2f;
        const CVector top = MultiplyMatrixVector(m, CVector(0.0f, noseDown ? box.min.y : box.max.y, box.max.z));
        float targetZ = top.z;
        if (forward.z > 0.1f) {
            const float rise = top.z - GetPosition().z;
            // On a nose-up vehicle the ped is lifted halfway to the edge and aimed a quarter of
            // the rise above it: a rise of 0.4 lifts by 0.2 and aims 0.1 over.
            if (rise > 0.0f)
                m_matrix.position.z += 0.5f * rise;
            targetZ = top.z + 0.25f * rise;
        }
        const float speed = vehicleSpeed.Magnitude();
        const float length = noseDown ? box.max.y - box.min.y : box.max.y;
        float v = 0.0f;
        // Height to gain divided by the time the vehicle takes to cover length, times 1.5 to 2.01.
        // Height 0.8, length 2 and speed 0.5 give 0.8 / 4 * 1.5 = 0.3 at the lowest factor. The
        // guard avoids dividing by zero.
        if (speed > 0.0f && length > 0.0f)
            v = (1.5f + 0.002f * static_cast<float>(GetRandomNumber() & 0xFF)) * (targetZ - GetPosition().z) /
                (length / speed);
        const CVector motion = speed > 0.0f ? vehicleSpeed * (1.0f / speed) : CVector(0.0f, 0.0f, 0.0f);
        m_moveSpeed = motion * (0.2f * v);
        m_moveSpeed.z += direction == 1 || direction == 3 ? 1.5f * v : v;
        direction = (direction + 2) % 4;
        CAutomobile* car = vehicle->m_vehicleType == VEHICLE_TYPE_CAR ? dynamic_cast<CAutomobile*>(vehicle) : nullptr;
        if (car) {
            if (CObject* bonnet = car->RemoveBonnetAfterHit()) {
                const CVector kick(GetRandomNumber() & 1 ? 0.1f : -0.1f, 0.0f, 0.5f);
                // The kick is in the vehicle's axes, so it is rotated into world space before
                // being added.
                bonnet->m_moveSpeed += Multiply3x3(m, kick);
                bonnet->ApplyTurnForce(m.at * 10.0f, forward);
            }
        }
        m_pedFlags.fallFromHeight = 1;
    } else if (forwards) {
        bodyPart = side <= 0.0f ? PED_BODY_LEFT_ARM : PED_BODY_RIGHT_ARM;
        // Beside the body, short of 85% of the front reach, the ped is also run over; further
        // forward it keeps its own velocity and the plain vehicle cause.
        if (std::fabs(along) < 0.85f * box.max.y)
            runOver();
    }
    if (!thrownOver)
        m_pedFlags.fallFromHeight = 0;

    if (vehicle->m_driver)
        CEventList::RegisterEvent(kHitByVehicleDriverEvent, EVENT_ENTITY_PED, this, vehicle->m_driver, 1000);
    ApplyDamage(vehicle, cause, bodyPart, direction, 1000.0f);
    if ((m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD) && m_pedFlags.fallAnimRunning && !m_damageEntity)
        SetRefSlot(&m_damageEntity, vehicle);
    // A thrown ped pushes the vehicle against its line of flight, any other away from where it
    // stands. Only the direction matters, as the helper normalises it.
    HitByVehiclePushBack(vehicle, thrownOver ? m_moveSpeed : d, -100.0f);
    Say(kHitByVehicleCry);
}
