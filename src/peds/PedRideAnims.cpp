// A seated ped's body follows the ride: a rider leans with the bike, shifts its weight, puts
// a foot down when it stops or pushes backwards, and is thrown off when the bike tumbles; a
// player driving anything else turns the wheel with the steering and looks back when
// reversing. Most of these animations are posed rather than played: their blend and time
// are set from the vehicle each frame. mainThread only.
//
// 1. Helpers
// 2. Bikes and quad bikes
// 3. Other vehicles
// 4. CPed::UpdateRideAnims

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "platform/rw/Clump.h"
#include "platform/rw/HAnim.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/QuadBike.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

// Animation ids. The bike and quad ones are looked up in the group the vehicle's model names, the
// seated ones in the base group. PlaceHandsOnWheel in PedRender.cpp tests 118 and 122 as plain
// numbers, so changing the look-back ids here means changing them there.
enum : uint32_t {
    // The ride group of a bike.
    kRideBikeStill = 214,
    kRideBikeLeanLeft = 215,
    kRideBikeLeanRight = 216,
    kRideBikeBodyBack = 217,
    kRideBikeBodyForward = 218,
    kRideBikePush = 219,
    // The ride group of a quad bike.
    kRideQuadLeanLeft = 232,
    kRideQuadLeanRight = 233,
    kRideQuadBodyBack = 234,
    kRideQuadBodyForward = 235,
    // The seated poses of cars and boats.
    kRideCarSit = 106,
    kRideCarSitLow = 107,
    kRideSteerLeft = 110,
    kRideSteerRight = 111,
    kRideSteerLowLeft = 112,
    kRideSteerLowRight = 113,
    kRideLookBack = 118,
    kRideBoat = 119,
    kRideBoatLeft = 120,
    kRideBoatRight = 121,
    kRideBoatBack = 122,
};

// The seated poses live in the base group, as the seat itself does.
constexpr int32_t kRideBaseGroup = 0;
constexpr uint32_t kRideHandlingLowCar = 0x800;
// A boat with this flag is posed with the car animations instead of the boat ones.
constexpr uint32_t kRideHandlingSteeredLikeCar = 0x400;
// The same camera mode that PedRender.cpp treats as first person.
constexpr int32_t kRideCameraLookBack = 16;
constexpr int32_t kRideNodeHead = 2;
constexpr uint32_t kRideKnockOffCause = 54;
// The steering angle that poses the wheel turned fully.
constexpr float kRideFullSteer = 0.61f;

rw::Clump* RideClump(CPed* ped)
{
    if (!ped->m_rwObject || ped->m_rwObject->type != rw::OBJTYPE_CLUMP)
        return nullptr;
    return reinterpret_cast<rw::Clump*>(ped->m_rwObject);
}

// Without handling data the flags read as 0, so the vehicle counts as neither low nor steered like
// a car.
uint32_t RideHandlingFlags(const CVehicle* vehicle) { return vehicle->m_handling ? vehicle->m_handling->m_modelFlags : 0; }

bool RideFullOrFadingIn(const CAnimBlendAssociation* a)
{
    // False for a missing animation and for one that is partly in and fading out, so callers start
    // the blend again; true means it can be left alone.
    return a && (a->blendAmount >= 1.0f || a->blendDelta > 0.0f);
}

CAnimBlendAssociation* RideAnyOf(rw::Clump* clump, std::initializer_list<uint32_t> ids)
{
    // The first id found wins, so the order of the list is the order of preference.
    for (uint32_t id : ids)
        if (CAnimBlendAssociation* a = RpAnimBlendClumpGetAssociation(clump, id))
            return a;
    return nullptr;
}

void RideFadeOut(rw::Clump* clump, uint32_t id, float delta)
{
    if (CAnimBlendAssociation* a = RpAnimBlendClumpGetAssociation(clump, id))
        a->blendDelta = delta;
}

// A pose held at `fraction` of its length with the blend given; added when missing.
void RidePose(rw::Clump* clump, int32_t group, uint32_t id, float blend, float fraction)
{
    CAnimBlendAssociation* a = RpAnimBlendClumpGetAssociation(clump, id);
    if (!a) {
        // A missing pose with no blend is not added, so callers can zero the opposite pose every
        // frame at no cost.
        if (blend <= 0.0f)
            return;
        a = CAnimManager::AddAnimation(clump, group, id);
        if (!a)
            return;
    }
    a->blendAmount = blend;
    // With no blend change and no running time, the pose stays exactly as set until the next call.
    a->blendDelta = 0.0f;
    a->flags &= ~ASSOC_RUNNING;
    // A negative fraction leaves the time as it is. Otherwise 0.5 of a pose 0.8 seconds long holds
    // it at 0.4.
    if (fraction >= 0.0f && a->hierarchy)
        a->SetCurrentTime(fraction * a->hierarchy->m_totalLength);
}

void RideTurnHead(CPed* ped, float degreesX, float degreesY)
{
    rw::Clump* clump = RideClump(ped);
    CAnimBlendClumpData* data = clump ? RpAnimBlendClumpGetData(clump) : nullptr;
    // Only a skinned clump's bone target is a key frame, so the cast below depends on this check.
    if (!data || !data->skinned || !ped->m_boneFrames[kRideNodeHead])
        return;
    // The turn is added to the rotation in the key frame itself, so it shows only in bone matrices
    // built after this point.
    rw::Quat* q = &static_cast<rw::HAnimKeyFrame*>(ped->m_boneFrames[kRideNodeHead]->target)->q;
    rw::quatRotate(q, rw::V3d{1.0f, 0.0f, 0.0f}, degreesX, rw::COMBINEPOSTCONCAT);
    rw::quatRotate(q, rw::V3d{0.0f, 1.0f, 0.0f}, degreesY, rw::COMBINEPOSTCONCAT);
}

float RideRandomIn(float half)
{
    // The result runs from -half up to just below half: with half at 3, a draw of 0 gives -3 and
    // 65535 gives about 2.9999.
    return (2.0f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f - 1.0f) * half;
}

// 2. Bikes and quad bikes -------------------------------------------------------------

// What the rider's poses read of a bike or a quad and the smoothed values kept in it.
struct RideBikeView {
    CVehicle* vehicle;
    const tBikeHandlingData* handling;
    // These three point into the vehicle itself, so the smoothed values carry over from frame to
    // frame while the view lasts for one call.
    float* lean;
    float* body;
    uint8_t* stunt;
    float pitchInput;
    bool frontDown, rearDown;
};

// The rider's values of a bike or quad; none for a vehicle of another class (a vehicle that
// only says it is a bike carries none).
std::optional<RideBikeView> RideViewOf(CVehicle* vehicle)
{
    if (auto* quad = dynamic_cast<CQuadBike*>(vehicle)) {
        const float* t = quad->m_wheelContactTimer;  // 0 front-left, 1 rear-left, 2 front-right, 3 rear-right
        // An end of the vehicle counts as down when either of its two timers is above zero. The
        // pairs differ by class: 0 and 2 are the front here, 0 and 1 on a bike below.
        return RideBikeView{vehicle, quad->m_bikeHandling, &quad->m_riderAnimValues[1], &quad->m_riderAnimValues[2],
                            &quad->m_riderAnimFlag, quad->m_pitchInput, t[0] > 0.0f || t[2] > 0.0f,
                            t[1] > 0.0f || t[3] > 0.0f};
    }
    if (auto* bike = dynamic_cast<CBike*>(vehicle)) {
        const float* t = bike->m_wheelContactTimer;  // 0, 1 the front wheel's lines; 2, 3 the rear's
        return RideBikeView{vehicle, bike->m_bikeHandling, &bike->m_riderLean, &bike->m_riderBody, &bike->m_riderStunt,
                            bike->m_pitchInput, t[0] > 0.0f || t[1] > 0.0f, t[2] > 0.0f || t[3] > 0.0f};
    }
    return std::nullopt;
}

void RideBike(CPed* ped, const RideBikeView& view, rw::Clump* clump)
{
    CVehicle* bike = view.vehicle;
    const bool quad = bike->m_vehicleType == VEHICLE_TYPE_QUAD;
    const CVehicleModelInfo* model = [&]() -> const CVehicleModelInfo* {
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(bike->m_modelIndex);
        return info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
    }();
    // Falls back to group 0 when the model index does not lead to a vehicle model.
    const int32_t group = model ? static_cast<int32_t>(model->m_vehicleAnimGroup) : 0;
    const CMatrix& m = bike->m_matrix;
    // Speed along the bike's forward axis, negative when rolling backwards.
    const float b = DotProduct(m.up, bike->m_moveSpeed);
    const float step = CTimer::GetTimeStep();
    // The reverse speed from the handling, expected to be negative; the limits below are multiples
    // of it. With -0.2, 1.5 * r is -0.3 and 3.5 * r is -0.7.
    const float r = bike->m_handling ? bike->m_handling->m_transmission.m_reverseVelocity : -0.2f;
    const bool player = ped->IsPlayer();

    // Spinning, or tumbling backwards: off go the rider and the pillion.
    const bool crashed = bike->m_flags.status == VEHICLE_STATUS_WRECKED;
    // 0.09 is a turn speed of 0.3 squared. Going backwards counts only beyond 3.5 * r, and then
    // only for a wreck or with the nose pointing steeply down.
    if (ped->m_turnSpeed.MagnitudeSqr() > 0.09f || (b < 0.0f && b < 3.5f * r && (crashed || m.up.z < -0.5f))) {
        // The pillion is read before the rider is knocked off, so that call cannot change who is
        // found here.
        CPed* pillion = bike->m_passengers[0];
        CBike::KnockOffRider(bike, kRideKnockOffCause, 2, ped, false);
        if (pillion)
            CBike::KnockOffRider(bike, kRideKnockOffCause, 2, pillion, false);
        return;
    }

    const bool driveBy = !quad && RideAnyOf(clump, {227, 228, 229});
    // Quads have no still pose, so theirs stays null and the riding poses below get the full
    // weight.
    CAnimBlendAssociation* still = quad ? nullptr : RpAnimBlendClumpGetAssociation(clump, kRideBikeStill);
    bool leanBack = false;
    if (!quad) {
        if (!driveBy && std::fabs(b) < 0.02f) {
            if (!RideFullOrFadingIn(still))
                still = CAnimManager::BlendAnimation(clump, group, kRideBikeStill, 2.0f);
        } else if (b >= 0.0f || bike->m_gasPedal >= 0.0f || b >= 1.5f * r) {
            // A drive-by at zero speed also comes here, since the still pose would compete with
            // the shooting one.
            RideFadeOut(clump, kRideBikeStill, -4.0f);
            RideFadeOut(clump, kRideBikePush, -4.0f);
            // At a backward speed beyond 1.5 * r this branch is reached only when the gas pedal is
            // not negative: the bike is rolling back without being driven back, and the player
            // leans with it.
            leanBack = b < 0.0f && player && b < 1.5f * r;
        } else {
            CAnimManager::BlendAnimation(clump, group, kRideBikePush, 4.0f);
        }
    }
    // The still pose's blend after this frame's step.
    float stillBlend = 0.0f;
    // The blend change is per second and the time step counts fiftieths: 0.5 with a change of 2
    // and a step of 1 gives 0.54. A fade-out set above is already seen here, as it is the same
    // association.
    if (still)
        stillBlend = std::clamp(still->blendAmount + still->blendDelta * step / 50.0f, 0.0f, 1.0f);
    // What the still pose leaves over goes to the riding poses: 0.54 leaves 0.46.
    const float c = 1.0f - stillBlend;

    // Lean towards the steering, body towards the rider's input.
    const float maxSteer = view.handling ? view.handling->m_values[5] : 0.0f;
    // Stays 0 while leaning back or when there is no steering limit, which also avoids dividing by
    // zero. Otherwise a steering angle of 0.3 with a limit of 0.6 gives 0.5.
    float leanTarget = 0.0f;
    if (!leanBack && maxSteer > 0.0f)
        leanTarget = std::clamp(bike->m_steerAngle / maxSteer, -1.0f, 1.0f);
    *view.lean += (leanTarget - *view.lean) * (1.0f - std::pow(0.86f, step));
    // The smoothing does not depend on the frame rate: a step of 1 closes 14% of the gap, and a
    // step of 2 about 26%, the same as two single steps.
    const float lean = *view.lean;

    float bodyTarget = 0.0f;
    if (player) {
        bodyTarget = leanBack ? -1.0f : view.pitchInput;
        *view.stunt = 0;
        const float W = view.handling ? view.handling->m_values[10] : 0.0f;
        const float S = view.handling ? view.handling->m_values[11] : 0.0f;
        const bool frontDown = view.frontDown, rearDown = view.rearDown;
        if (!frontDown && rearDown && m.up.z > 0.0f) {
            // The same as m.up.z > 0.5 * W: with W at 0.8, a nose raised past 0.4 marks a stunt.
            if (W - m.up.z < 0.5f * W)
                *view.stunt = 1;
            // Near the limit, past 0.65 for the same W, the body is brought at least a quarter
            // forward; positive values select the forward pose.
            if (W - m.up.z < 0.15f)
                bodyTarget = std::max(bodyTarget, 0.25f);
        } else if (!rearDown && frontDown && m.up.z < 0.0f) {
            // Rearranged, this asks for m.up.z < 0.4 * S.
            if (S - m.up.z > 0.6f * S)
                *view.stunt = 1;
        }
        // Braking hard while moving forwards brings the body at least slightly forward.
        if (bike->m_brakePedal > 0.5f && b > 0.01f)
            bodyTarget = std::max(bodyTarget, 0.1f);
        // A strong lean takes over from the body movement: the factor is 1 at a lean of 0.3, 0.5
        // at 0.43 and 0 at 0.56, the same 0.56 at which the weights below switch to lean alone.
        if (std::fabs(lean) > 0.3f)
            bodyTarget *= std::max(0.0f, 1.0f - (std::fabs(lean) - 0.3f) * 50.0f / 13.0f);
    }
    *view.body += (bodyTarget - *view.body) * (1.0f - std::pow(0.89f, step));
    // Riders who are not players never use the body poses, though the stored value still settles
    // towards 0.
    const float body = player ? *view.body : 0.0f;

    // These defaults, lean only, hold for a lean past 0.56 and for riders who are not players.
    float leanWeight = 1.0f, bodyWeight = 0.0f;
    if (std::fabs(lean) <= 0.56f && player) {
        if (std::fabs(body) <= 0.56f) {
            // Splits the weight by direction: a lean of 0.3 with a body of 0.4 has length 0.5 and
            // gives 0.6 and 0.8. How far each pose goes is set separately by its fraction.
            const float length = std::sqrt(lean * lean + body * body);
            if (length > 0.01f) {
                leanWeight = std::fabs(lean) / length;
                bodyWeight = std::fabs(body) / length;
            } else {
                // Close to the centre the division would be unstable, so the tiny values serve as
                // weights themselves.
                leanWeight = std::fabs(lean);
                bodyWeight = std::fabs(body);
            }
        } else {
            // A body movement past 0.56 with a small lean shows the body pose alone.
            leanWeight = 0.0f;
            bodyWeight = 1.0f;
        }
    }

    const uint32_t forwardPose = quad ? kRideQuadBodyForward : kRideBikeBodyForward;
    const uint32_t backPose = quad ? kRideQuadBodyBack : kRideBikeBodyBack;
    const uint32_t rightPose = quad ? kRideQuadLeanRight : kRideBikeLeanRight;
    const uint32_t leftPose = quad ? kRideQuadLeanLeft : kRideBikeLeanLeft;
    // The sign picks the pose and the size picks the moment within it, so a body of 0.4 holds the
    // forward pose at 40% of its length.
    RidePose(clump, group, body > 0.0f ? forwardPose : backPose, c * bodyWeight, std::fabs(body));
    // The opposite pose is set to zero, or the blend left from a previous frame would mix in after
    // a change of sign.
    RidePose(clump, group, body > 0.0f ? backPose : forwardPose, 0.0f, -1.0f);
    RidePose(clump, group, lean > 0.0f ? rightPose : leftPose, c * leanWeight, std::fabs(lean));
    RidePose(clump, group, lean > 0.0f ? leftPose : rightPose, 0.0f, -1.0f);

    // At speed the head shakes with the road.
    if (b > 0.3f) {
        // The shake grows with speed: 0.5 gives up to 3 degrees either way on each axis.
        RideTurnHead(ped, RideRandomIn(6.0f * b), RideRandomIn(6.0f * b));
        ped->m_pedFlags.strafeTurn = 1;
    }
}

// 3. Other vehicles -------------------------------------------------------------------

void RideDrive(CPed* ped, CVehicle* vehicle, rw::Clump* clump)
{
    if (!ped->IsPlayer())
        return;
    const uint32_t handling = RideHandlingFlags(vehicle);
    const bool boat = vehicle->m_vehicleType == VEHICLE_TYPE_BOAT && !(handling & kRideHandlingSteeredLikeCar);
    const bool low = (handling & kRideHandlingLowCar) != 0;
    const uint32_t baseId = boat ? kRideBoat : low ? kRideCarSitLow : kRideCarSit;
    const CAnimBlendAssociation* base = RpAnimBlendClumpGetAssociation(clump, baseId);
    // Steering and look-back poses wait until the seated pose is fully in, so they do not mix with
    // the ped still getting seated.
    if (!base || base->blendAmount < 1.0f)
        return;

    const bool driveBy = RideAnyOf(clump, {114, 115, 116, 117}) != nullptr;
    CAnimBlendAssociation* lookBack = RideAnyOf(clump, {kRideLookBack, kRideBoatBack});
    const bool lookBackCamera = gCamera.ActiveMode() == kRideCameraLookBack;
    if (lookBack && lookBackCamera) {
        // So steep a fade removes the pose almost at once, and the flag deletes it when it reaches
        // zero.
        lookBack->blendDelta = -1000.0f;
        lookBack->flags |= ASSOC_DELETEFADEDOUT;
    }
    const bool reversing = vehicle->m_gasPedal < 0.0f;
    const int32_t kind = vehicle->GetVehicleKind();
    if (!driveBy && reversing && !low && kind != VEHICLE_KIND_HELI && kind != VEHICLE_KIND_PLANE) {
        if (lookBackCamera)
            return;
        if (!RideFullOrFadingIn(lookBack))
            CAnimManager::BlendAnimation(clump, kRideBaseGroup, boat ? kRideBoatBack : kRideLookBack, 4.0f);
        // Steering is not posed while reversing; the wheel poses keep their last blend.
        return;
    }

    const float s = vehicle->m_steerAngle;
    const uint32_t left = boat ? kRideBoatLeft : low ? kRideSteerLowLeft : kRideSteerLeft;
    const uint32_t right = boat ? kRideBoatRight : low ? kRideSteerLowRight : kRideSteerRight;
    // Half of the full angle, 0.305, gives a blend of 0.5; anything past the full angle stays at
    // 1.
    const float turn = std::clamp(std::fabs(s) / kRideFullSteer, 0.0f, 1.0f);
    if (s == 0.0f || driveBy) {
        RidePose(clump, kRideBaseGroup, left, 0.0f, -1.0f);
        RidePose(clump, kRideBaseGroup, right, 0.0f, -1.0f);
    } else if (s < 0.0f) {
        // A negative angle steers right. The turn is shown by blend alone, so the fraction of -1
        // leaves the pose's time untouched.
        RidePose(clump, kRideBaseGroup, right, turn, -1.0f);
        RidePose(clump, kRideBaseGroup, left, 0.0f, -1.0f);
    } else {
        RidePose(clump, kRideBaseGroup, left, turn, -1.0f);
        RidePose(clump, kRideBaseGroup, right, 0.0f, -1.0f);
    }
    // Skips a pose already given the steep fade above, which this slower quarter-second one would
    // otherwise replace.
    if (lookBack && !reversing && lookBack->blendDelta > -1000.0f) {
        lookBack->blendDelta = -4.0f;
        lookBack->flags |= ASSOC_DELETEFADEDOUT;
    }
}

}  // namespace

// 4. CPed::UpdateRideAnims ------------------------------------------------------------

void CPed::UpdateRideAnims()
{
    if (m_flags.bit42 || !m_inVehicle || !m_vehicle)
        return;
    rw::Clump* clump = RideClump(this);
    if (!clump)
        return;
    CVehicle* vehicle = m_vehicle;
    if (vehicle->m_vehicleType == VEHICLE_TYPE_BIKE || vehicle->m_vehicleType == VEHICLE_TYPE_QUAD) {
        // Only the driver is posed here; a passenger on a bike keeps the animation already
        // playing.
        if (vehicle->m_driver != this)
            return;
        if (auto view = RideViewOf(vehicle))
            RideBike(this, *view, clump);
        // Returns even when there was no view, so a bike or quad never falls through to the car
        // and boat poses.
        return;
    }
    if (vehicle->m_driver == this)
        RideDrive(this, vehicle, clump);
}
