// Collision response and friction of physical entities: one contact turned into changes
// of speed (impulses) or of the push speeds (friction).
//
// 1. Shared helpers
// 2. Response between two physicals
// 3. Response against immovable geometry
// 4. Friction
// 5. Undoing a move step

#include <cmath>

#include "src/core/Timer.h"
#include "src/core/HookRegistry.h"
#include "src/world/Physical.h"
#include "streaming/ColPoint.h"
#include "streaming/SurfaceTable.h"

// Works out how one contact changes the bodies that meet in it. Speeds are measured along the
// contact normal, and a contact that is not closing is refused with false, so callers must read
// the impulses only after true. The pair and single-contact responses change the bodies at once,
// while the averaged one adds a non-walking body's changes to sums owned by its caller. Friction
// works across the normal and feeds m_movePush and m_turnPush instead of the speeds. Bodies with
// pedPhysics take separate paths that give them no turn. The hook pointers start null and are
// tested before each call.
CPhysical::VehicleTypeReader CPhysical::ms_vehicleType = nullptr;
CPhysical::PedStandingOnReader CPhysical::ms_pedStandingOn = nullptr;
CPhysical::PedIsPlayerReader CPhysical::ms_pedIsPlayer = nullptr;
CPhysical::PedStateReader CPhysical::ms_pedState = nullptr;
CPhysical::VehicleTrailerMassReader CPhysical::ms_vehicleTrailerMass = nullptr;
GAME_HOOK("CPhysical::ms_vehicleType", CPhysical::ms_vehicleType);
GAME_HOOK("CPhysical::ms_pedStandingOn", CPhysical::ms_pedStandingOn);
GAME_HOOK("CPhysical::ms_pedIsPlayer", CPhysical::ms_pedIsPlayer);
GAME_HOOK("CPhysical::ms_pedState", CPhysical::ms_pedState);
GAME_HOOK("CPhysical::ms_vehicleTrailerMass", CPhysical::ms_vehicleTrailerMass);

// 1. Shared helpers ----------------------------------------------------------------

namespace {

enum : int32_t { kResponseVehicleBoat = 1, kResponseVehicleBike = 5 };

int32_t ResponseVehicleType(const CPhysical* vehicle)
{
    // Without a reader the type is 0, which is neither boat nor bike, so callers fall back to
    // their general vehicle rules.
    return CPhysical::ms_vehicleType ? CPhysical::ms_vehicleType(vehicle) : 0;
}

// The moving kinds are physicals; the flags of anything else read as clear.
bool ResponseHasInfiniteMass(const CEntity* entity)
{
    // The kind test must come before the cast: the flags exist only on a CPhysical. Null reads as
    // finite mass.
    if (!entity || !(entity->IsVehicle() || entity->IsPed() || entity->IsObject()))
        return false;
    return static_cast<const CPhysical*>(entity)->m_physicalFlags.infiniteMass;
}

// 1 / (1 / mass + |p x dir|^2 / turn mass): the mass a push along dir at p meets.
float ResponseEffectiveMass(const CPhysical& body, const CVector& offset, const CVector& dir)
{
    // dir must be of unit length. With mass 1000, turn mass 2000 and a lever of 2 across dir, the
    // result is 1 / (0.001 + 0.002) = 333; a push straight through the position meets the whole
    // 1000.
    const float lever = CrossProduct(offset, dir).MagnitudeSqr();
    return 1.0f / (1.0f / body.m_mass + lever / body.m_turnMass);
}

// The same with a mass factor f on both masses.
float ResponseEffectiveMass(const CPhysical& body, const CVector& offset, const CVector& dir, float f)
{
    // The result is exactly f times the plain one. Callers divide the impulse by f again before
    // applying it, so f shifts the shared speed towards this body without distorting its own
    // change.
    const float lever = CrossProduct(offset, dir).MagnitudeSqr();
    return 1.0f / (1.0f / (f * body.m_mass) + lever / (f * body.m_turnMass));
}

bool ResponseStandsOn(const CPhysical& ped, const CEntity* on)
{
    return ped.IsPed() && CPhysical::ms_pedStandingOn && CPhysical::ms_pedStandingOn(&ped) == on;
}

// Removes the part of speed along normal, which must be of unit length; what remains is the slide
// over the surface.
CVector ResponseTangent(const CVector& speed, const CVector& normal)
{
    return speed - normal * DotProduct(speed, normal);
}

}  // namespace

// 2. Response between two physicals ---------------------------------------------------

bool CPhysical::ApplyCollision(CPhysical* other, const CColPoint& contact, float& impulseA, float& impulseB)
{
    CPhysical& a = *this;
    CPhysical& b = *other;
    // The normal points towards a: the bodies close when a's speed along n is below b's. A closing
    // contact pushes a along n and b against it.
    const CVector& n = contact.normal;
    const CVector offsetA = contact.point - a.GetPosition();
    CVector offsetB = contact.point - b.GetPosition();
    const bool pedA = a.m_flags.pedPhysics, pedB = b.m_flags.pedPhysics;

    // Mass factors: a walking body leans on the other, heavy bodies count double.
    float fA = 1.0f, fB = 1.0f;
    bool bStandsOnA = false, aStandsOnB = false;
    // The first matching case wins, so a walking b hides both the trailer and the heavy factor. A
    // trailer as heavy as its vehicle gives a factor of 2.
    if (pedB) {
        fA = 10.0f;
        bStandsOnA = ResponseStandsOn(b, &a);
    } else if (a.IsVehicle() && ms_vehicleTrailerMass && ms_vehicleTrailerMass(&a) > 0.0f) {
        fA = (ms_vehicleTrailerMass(&a) + a.m_mass) / a.m_mass;
    } else if (a.m_physicalFlags.isHeavy) {
        fA = 2.0f;
    }
    if (pedA) {
        fB = 10.0f;
        const bool player = a.IsPed() && ms_pedIsPlayer && ms_pedIsPlayer(&a);
        // For a player in these cases the factor falls as b grows: up to mass 2000 it is 1, at
        // 7000 it is 1 / (5000 / 5000 + 1) = 0.5. The weighted mass then is 3500 and stays below
        // 5000 however heavy b gets. The fmax keeps lighter bodies from getting a factor above 1.
        if (player && ((b.IsVehicle() && (b.m_flags.status == 4 || b.m_flags.status == 5)) ||
                       a.m_flags.hitFixedThisStep))
            fB = 1.0f / (std::fmax(b.m_mass - 2000.0f, 0.0f) / 5000.0f + 1.0f);
        aStandsOnB = ResponseStandsOn(a, &b);
    } else if (b.m_physicalFlags.isHeavy) {
        fB = 2.0f;
    }

    // A struck static body is set moving; a static object decides by its uproot limit.
    const bool bImmovable = b.m_physicalFlags.infiniteMass && !b.m_physicalFlags.immovableInCollisions;
    if ((b.m_flags.isStatic || b.m_flags.neverMoves) && !bImmovable) {
        const float sA = pedA ? DotProduct(a.m_moveSpeed, n) : DotProduct(a.GetSpeed(offsetA), n);
        // The hook's answer has three meanings: positive ends with true, zero ends with false, and
        // negative carries on below, where b must no longer be static to get a response.
        if (b.IsObject() && ms_staticObjectResponse) {
            const int32_t answer = ms_staticObjectResponse(&a, &b, contact, impulseA, impulseB);
            if (answer >= 0)
                return answer != 0;
        } else if (sA < 0.0f && !b.IsObject()) {
            if (!b.m_physicalFlags.infiniteMass)
                b.SetIsStatic(false);
            // The walker is turned back by its own elasticity, but the reported impulse leaves
            // that out. At speed -0.2 and elasticity 0.05 the impulse is 0.2 times the mass and
            // the speed becomes +0.01.
            if (pedA && b.m_physicalFlags.infiniteMass) {
                impulseA = -sA * a.m_mass;
                impulseB = 0.0f;
                if (!a.MoveForcesBlocked())
                    a.m_moveSpeed += n * ((1.0f + a.m_elasticity) * impulseA / a.m_mass);
                return true;
            }
        }
        // Ends the response for a body that was not woken, such as a static object without a hook
        // or one touched by a body moving away.
        if (b.m_flags.isStatic || b.m_flags.neverMoves)
            return false;
        if (!b.m_physicalFlags.infiniteMass)
            b.AddToMovingList();
    }

    // k is minus the mean elasticity, so after() places a body's speed on the far side of the
    // shared speed t. With k = -0.1, s = -0.5 and t = 0.3 it gives 0.3 + 0.08 = 0.38. A body that
    // hit something fixed this step ends at t itself, without bounce.
    const float k = (a.m_elasticity + b.m_elasticity) * -0.5f;
    const float mA = a.m_mass, mB = b.m_mass;
    auto after = [k](const CPhysical& body, float s, float t) {
        return body.m_flags.hitFixedThisStep ? t : t + (s - t) * k;
    };

    if (pedA && pedB) {
        // Only the first body is pushed; a ped in state 11 counts its own mass twice.
        const float nA = DotProduct(a.m_moveSpeed, n);
        const float nB = DotProduct(b.m_moveSpeed, n);
        const bool state11 = a.IsPed() && ms_pedState && ms_pedState(&a) == 11;
        // Outside state 11, a takes over b's speed along n but is at least stopped. With equal
        // masses, nA = -0.3 and nB = 0, t is 0, whereas state 11 gives -0.2 and lets a keep
        // pressing forward. impulseB is not written in this branch.
        const float t = state11 ? (2.0f * mA * nA + mB * nB) / (2.0f * mA + mB) : std::fmax(nB, 0.0f);
        if (!(nA < t))
            return false;
        impulseA = mA * (after(a, nA, t) - nA);
        if (!a.MoveForcesBlocked())
            a.m_moveSpeed += n * (impulseA / mA);
        return true;
    }

    if (pedA) {
        const float nA = DotProduct(a.m_moveSpeed, n);
        const float sB = DotProduct(b.GetSpeed(offsetB), n);
        // With fB = 10, a walker of mass 70 at -0.2 meeting a resting body of 1000 head on gives t
        // = -14 / 10070, about -0.0014. With a factor of 1 it would be about -0.013, so the
        // tenfold weight keeps walkers from shoving things away.
        const float mEffB = ResponseEffectiveMass(b, offsetB, n, fB);
        // An immovable b keeps its speed, so the walker is simply brought to it.
        const float t = bImmovable ? sB : (mEffB * sB + fA * mA * nA) / (fA * mA + mEffB);
        if (!(nA < t))
            return false;
        impulseA = fA * mA * (after(a, nA, t) - nA);
        impulseB = mEffB * (sB - after(b, sB, t));
        const bool leaning = aStandsOnB && !bImmovable;
        // Blocked move forces skip only the speed change; the impulses are still reported.
        if (!a.MoveForcesBlocked()) {
            const float u = impulseA / fA;
            const float flat = leaning ? 2.0f : 1.0f;
            a.m_moveSpeed.x += n.x * u * flat / mA;
            a.m_moveSpeed.y += n.y * u * flat / mA;
            // Only the upward part is applied, so a contact from above cannot press the walker
            // down.
            a.m_moveSpeed.z += std::fmax(n.z * u, 0.0f) / mA;
        }
        // A walker standing on b passes no reaction to it, though impulseB is still set; its own
        // sideways push was doubled above instead.
        if (leaning || b.m_physicalFlags.infiniteMass)
            return true;
        const CVector force = n * (-impulseB / fB);
        if (!b.MoveForcesBlocked())
            b.m_moveSpeed += force * (1.0f / mB);
        b.ApplyTurnForce(force, offsetB);
        return true;
    }

    // Mirror of the branch above: here b walks, so the push against n is the one that must not
    // press down.
    if (pedB) {
        const float sA = DotProduct(a.GetSpeed(offsetA), n);
        const float mEffA = ResponseEffectiveMass(a, offsetA, n, fA);
        const float nB = DotProduct(b.m_moveSpeed, n);
        const float t = (fB * mB * nB + mEffA * sA) / (fB * mB + mEffA);
        if (!(sA < t))
            return false;
        impulseA = mEffA * (after(a, sA, t) - sA);
        impulseB = fB * mB * (nB - after(b, nB, t));
        if (!bStandsOnA && !a.m_physicalFlags.infiniteMass) {
            const float u = impulseA / fA;
            const CVector force(n.x * u, n.y * u, std::fmax(n.z * u, 0.0f));
            if (!a.MoveForcesBlocked())
                a.m_moveSpeed += force * (1.0f / mA);
            a.ApplyTurnForce(force, offsetA);
        }
        CVector g = n * (-impulseB / fB);
        // The downward part is dropped, and if a is almost still along n the sideways push is
        // halved too, so a walker under a resting body is moved out more gently.
        if (g.z < 0.0f) {
            g.z = 0.0f;
            if (std::fabs(sA) < 0.01f) {
                g.x *= 0.5f;
                g.y *= 0.5f;
            }
        }
        if (b.m_physicalFlags.infiniteMass || b.MoveForcesBlocked())
            return true;
        const float flat = bStandsOnA ? 2.0f : 1.0f;
        b.m_moveSpeed.x += g.x * flat / mB;
        b.m_moveSpeed.y += g.y * flat / mB;
        b.m_moveSpeed.z += g.z / mB;
        return true;
    }

    const float sA = DotProduct(a.GetSpeed(offsetA), n);
    const float sB = DotProduct(b.GetSpeed(offsetB), n);
    const float mEffA = ResponseEffectiveMass(a, offsetA, n, fA);
    const float mEffB = ResponseEffectiveMass(b, offsetB, n, fB);
    const float t = (mEffA * sA + mEffB * sB) / (mEffA + mEffB);
    // t is a weighted mean of both speeds, so sA is below it exactly when sA is below sB. Writing
    // the test as a negated less-than also refuses a speed that is not a number.
    if (!(sA < t))
        return false;
    impulseA = mEffA * (after(a, sA, t) - sA);
    impulseB = mEffB * (sB - after(b, sB, t));
    // The mass factors are taken out for the forces, while the reported impulses keep them. The
    // vehicle scaling below changes only the forces too.
    CVector forceA = n * (impulseA / fA);
    CVector forceB = n * (-impulseB / fB);
    CVector leverA = offsetA;
    // Vehicles take less lift and more sideways push, lower on their body.
    if (a.IsVehicle() && !a.m_flags.hitFixedThisStep) {
        // Full lift is kept only when the normal is steep enough to carry the vehicle from below.
        // For b the force runs against n, hence the mirrored limit of -0.7.
        if (n.z < 0.7f)
            forceA.z *= 0.3f;
        if (a.m_flags.status == 0)
            leverA *= 0.8f;
        forceA.x *= 1.4f;
        forceA.y *= 1.4f;
        // Three tenths of the push go the opposite way into the push speeds. This must follow the
        // scaling, since it takes its share from the final force.
        if (CWorld::ms_noCollisionTorque) {
            a.ApplyFrictionMoveForce(forceA * -0.3f);
            a.ApplyFrictionTurnForce(forceA * -0.3f, leverA);
        }
    }
    if (b.IsVehicle() && !b.m_flags.hitFixedThisStep) {
        if (n.z > -0.7f)
            forceB.z *= 0.3f;
        if (b.m_flags.status == 0)
            offsetB *= 0.8f;
        forceB.x *= 1.4f;
        forceB.y *= 1.4f;
        if (CWorld::ms_noCollisionTorque) {
            b.ApplyFrictionMoveForce(forceB * -0.3f);
            b.ApplyFrictionTurnForce(forceB * -0.3f, offsetB);
        }
    }
    if (!a.m_physicalFlags.infiniteMass) {
        a.ApplyMoveForce(forceA);
        a.ApplyTurnForce(forceA, leverA);
    }
    if (b.m_physicalFlags.infiniteMass)
        return true;
    // The step has to be undone before the new force is added, because the undo runs on the speeds
    // that made the step. It also clears the flag, so a second contact does not rewind b again.
    if (b.m_flags.inSafePosition)
        b.UndoMoveStep();
    b.ApplyMoveForce(forceB);
    b.ApplyTurnForce(forceB, offsetB);
    return true;
}

// 3. Response against immovable geometry ---------------------------------------------

namespace {

// A walker stops its speed into the surface: no bounce, no turn.
bool ResponseWalkerAgainstFixed(CPhysical& body, const CVector& n, float& impulse)
{
    const float s = DotProduct(body.m_moveSpeed, n);
    if (s >= 0.0f)
        return false;
    impulse = -s * body.m_mass;
    if (!body.MoveForcesBlocked())
        body.m_moveSpeed += n * (impulse / body.m_mass);
    return true;
}

}  // namespace

// Apart from walkers, which are changed directly, the body's speeds stay untouched and the changes
// are added to moveChange and turnChange. Several contacts can thus be judged against the same
// starting speed; the caller must clear the sums first and apply them afterwards.
bool CPhysical::ApplyCollisionAveraged(CEntity* other, const CColPoint& contact, float& impulse,
                                       CVector& moveChange, CVector& turnChange)
{
    const CVector& n = contact.normal;
    if (m_flags.pedPhysics)
        return ResponseWalkerAgainstFixed(*this, n, impulse);
    const CVector offset = contact.point - GetPosition();
    const float s = DotProduct(GetSpeed(offset), n);
    if (s >= 0.0f)
        return false;
    const float mEff = ResponseEffectiveMass(*this, offset, n);

    // A body nearly at rest bounces less, so that it settles instead of jittering.
    float r = CTimer::GetTimeStep() * 0.008f;
    // g scales the speed into the surface. At elasticity 0.1, g is -1.1 and a speed of -0.5 turns
    // into about +0.05. The resting values lie above -1, so they leave a little inward speed
    // instead of a bounce: -0.98 leaves about 2 percent, -0.8 about 20.
    float g = -(1.0f + m_elasticity);
    bool resting = false;
    const CVector& v = m_moveSpeed;
    if (IsObject()) {
        if (!m_flags.hasContacted && std::fabs(v.x) < r && std::fabs(v.y) < r && std::fabs(v.z) < 2.0f * r) {
            g = -0.98f;
            resting = true;
        }
    } else if (IsVehicle() && !m_physicalFlags.isInWater) {
        const int32_t type = ResponseVehicleType(this);
        // A scale of 0 means that no resting rule fits. Boats are tested first, so a tipped boat
        // uses the boat values; a bike in another status can still match the tilt test. At a time
        // step of 1 the boat limit is 0.0096 for x and y and twice that for z.
        float scale = 0.0f, rest = 0.0f;
        if (type == kResponseVehicleBoat) {
            scale = 1.2f;
            rest = -0.8f;
        } else if (type == kResponseVehicleBike && (m_flags.status == 4 || m_flags.status == 5)) {
            scale = 1.3f;
            rest = -0.8f;
        } else if (m_matrix.at.z < -0.3f) {
            scale = 1.1f;
            rest = -0.92f;
        }
        if (scale > 0.0f) {
            r *= scale;
            if (std::fabs(v.x) < r && std::fabs(v.y) < r && std::fabs(v.z) < 2.0f * r) {
                g = rest;
                resting = true;
            }
        }
    }
    // A boat that is not resting counts its elasticity twice on surface 22 or on steep ground.
    // Unlike the resting rule, this also holds in water.
    if (!resting && IsVehicle() && ResponseVehicleType(this) == kResponseVehicleBoat &&
        (contact.surfaceB == 22 || n.z < 0.5f))
        g = -(1.0f + 2.0f * m_elasticity);

    impulse = s * g * mEff;
    CVector force = n * impulse;
    if (IsVehicle()) {
        // Vehicles get a fifth more push away from the surface, except after hitting something
        // fixed at more than about 0.32 speed, or when other is neither a building nor of infinite
        // mass. The 0.8 further down comes after the move sum, so it weakens the turn only.
        const bool gentleOnFixed = m_flags.hitFixedThisStep && m_moveSpeed.MagnitudeSqr() <= 0.1f &&
                                   (other->IsBuilding() || ResponseHasInfiniteMass(other));
        if (!m_flags.hitFixedThisStep || gentleOnFixed)
            moveChange += force * (1.2f / m_mass);
        else
            moveChange += force * (1.0f / m_mass);
        force *= 0.8f;
    } else {
        moveChange += force * (1.0f / m_mass);
    }
    // The centre of mass is stored in the body's own axes and must be rotated into world axes
    // before it is subtracted from the offset.
    const CVector lever = offset - Multiply3x3(m_matrix, m_centreOfMass);
    turnChange += CrossProduct(lever, force) * (1.0f / m_turnMass);
    return true;
}

// Applies a single contact to the speeds at once. The impulse is reported before the vehicle
// scaling, and also for a body of infinite mass, which is then left unmoved.
bool CPhysical::ApplyCollisionWithStatic(const CColPoint& contact, float& impulse)
{
    const CVector& n = contact.normal;
    if (m_flags.pedPhysics)
        return ResponseWalkerAgainstFixed(*this, n, impulse);
    const CVector offset = contact.point - GetPosition();
    const float s = DotProduct(GetSpeed(offset), n);
    if (s >= 0.0f)
        return false;
    impulse = -(1.0f + m_elasticity) * s * ResponseEffectiveMass(*this, offset, n);
    CVector force = n * impulse;
    if (IsVehicle()) {
        force.x *= 1.4f;
        force.y *= 1.4f;
        if (n.z < 0.7f)
            force.z *= 0.3f;
    }
    if (m_physicalFlags.infiniteMass)
        return true;
    ApplyMoveForce(force);
    // With ms_noCollisionTorque set, a vehicle is pushed away but not turned.
    if (!(IsVehicle() && CWorld::ms_noCollisionTorque))
        ApplyTurnForce(force, offset);
    return true;
}

// 4. Friction ------------------------------------------------------------------------

void CPhysical::ApplyFrictionMoveForce(const CVector& force)
{
    // Blocked move forces stop this push only; the turning half of friction has no such test.
    if (!MoveForcesBlocked())
        m_movePush += force * (1.0f / m_mass);
}

void CPhysical::ApplyFrictionTurnForce(const CVector& force, const CVector& offset)
{
    const CVector lever = offset - Multiply3x3(m_matrix, m_centreOfMass);
    m_turnPush += CrossProduct(lever, force) * (1.0f / m_turnMass);
}

bool CPhysical::ApplyFriction(float limit, const CColPoint& contact)
{
    const CVector& n = contact.normal;
    const float step = CTimer::GetTimeStep();
    if (m_flags.pedPhysics) {
        CVector d = ResponseTangent(m_moveSpeed, n);
        const float v = d.Magnitude();
        // Has to come before Normalise, as a body without slide has no direction to brake along.
        if (!(v > 0.0f))
            return false;
        d.Normalise();
        // At most the tangential speed itself: friction stops a body, never reverses it.
        const float change = std::fmax(-step * limit / m_mass, -v);
        // The height component is left out, so friction on a slope does not lift or lower a
        // walker.
        m_movePush.x += d.x * change;
        m_movePush.y += d.y * change;
        return true;
    }
    const CVector offset = contact.point - GetPosition();
    CVector d = ResponseTangent(GetSpeed(offset), n);
    const float v = d.Magnitude();
    if (!(v > 0.0f))
        return false;
    d.Normalise();
    // Both values are negative, so fmax picks the weaker brake. With mass 1000, v = 0.02, a step
    // of 1 and a limit of 40, it is -20 rather than -60, which takes away just the slide.
    const float impulse = std::fmax(-m_mass * v, -1.5f * step * limit);
    const CVector force = d * impulse;
    ApplyFrictionMoveForce(force);
    ApplyFrictionTurnForce(force, offset);
    // A fast scrape with a surface of the hard group throws four sparks along the slide,
    // unless what it scrapes is of surface 2 or 4.
    if (v > 0.1f && contact.surfaceB != 2 && contact.surfaceB != 4 &&
        CSurfaceTable::GetSurfaceGroup(contact.surfaceA) == 1 && ms_collisionHooks.frictionSpark) {
        const CVector velocity = d * (v * 0.25f);
        for (int i = 0; i < 4; ++i)
            ms_collisionHooks.frictionSpark(contact.point, velocity);
    }
    return true;
}

// Brakes a and drags b along a's slide direction until both would share one speed, within the cap.
// Only a faster a is handled: if b slides as fast or faster, the answer is false and neither body
// changes.
bool CPhysical::ApplyFrictionPair(CPhysical* other, float limit, const CColPoint& contact)
{
    CPhysical& a = *this;
    CPhysical& b = *other;
    const CVector& n = contact.normal;
    const float cap = CTimer::GetTimeStep() * limit;
    const CVector offsetA = contact.point - a.GetPosition();
    const CVector offsetB = contact.point - b.GetPosition();
    const bool pedA = a.m_flags.pedPhysics, pedB = b.m_flags.pedPhysics;
    if ((pedA && !pedB && b.IsVehicle()) || (!pedA && pedB && a.IsVehicle()))
        return false;  // vehicles and walking bodies do not rub on each other

    CVector dA = ResponseTangent(pedA ? a.m_moveSpeed : a.GetSpeed(offsetA), n);
    const CVector tB = ResponseTangent(pedB ? b.m_moveSpeed : b.GetSpeed(offsetB), n);
    const float vA = dA.Magnitude(), vB = tB.Magnitude();
    dA.Normalise();
    const float mA = pedA ? a.m_mass : ResponseEffectiveMass(a, offsetA, dA);
    const float mB = pedB ? b.m_mass : ResponseEffectiveMass(b, offsetB, dA);
    // Only the size of b's slide counts here, not its direction. If a does not slide at all, t
    // cannot be below vA, so the unusable direction dA is not applied.
    const float t = (mB * vB + mA * vA) / (mA + mB);
    if (!(vA > t))
        return false;
    // The two forces are equal and opposite. With both masses 100 and speeds 0.3 and 0.1, t is 0.2
    // and the forces are -10 and +10; sharing one cap keeps them balanced when it bites.
    const CVector forceA = dA * std::fmax(mA * (t - vA), -cap);
    const CVector forceB = dA * std::fmin(mB * (t - vB), cap);
    if (pedA) {
        if (!a.MoveForcesBlocked())
            a.m_movePush += forceA * (1.0f / a.m_mass);
    } else {
        a.ApplyFrictionMoveForce(forceA);
        a.ApplyFrictionTurnForce(forceA, offsetA);
    }
    if (pedB) {
        if (!b.MoveForcesBlocked())
            b.m_movePush += forceB * (1.0f / b.m_mass);
    } else {
        b.ApplyFrictionMoveForce(forceB);
        b.ApplyFrictionTurnForce(forceB, offsetB);
    }
    return true;
}

// 5. Undoing a move step -------------------------------------------------------------

void CPhysical::UndoMoveStep()
{
    // Runs the last step backwards by flipping both speeds, turning and moving once, then flipping
    // them back. This returns to the old place only while the speeds and the time step are still
    // those of that step.
    m_moveSpeed = -m_moveSpeed;
    m_turnSpeed = -m_turnSpeed;
    ApplyTurnSpeed();
    // Such a body keeps its position and loses its linear speed for good, since the second flip
    // works on zero. The turn is still undone.
    if (m_physicalFlags.frozen || m_physicalFlags.zRotationOnly)
        m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    else
        m_matrix.position += m_moveSpeed * CTimer::GetTimeStep();
    m_moveSpeed = -m_moveSpeed;
    m_turnSpeed = -m_turnSpeed;
    m_flags.inSafePosition = 0;
}
