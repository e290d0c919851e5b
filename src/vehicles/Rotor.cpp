// Rotors: the blade disc against the world, and the wash below a hovering rotor.
//  1. The blade model and its axis codes
//  2. The blade test over the sectors
//  3. One sector list: peds knocked away, other things struck
//  4. The rotor wash
//
// The blade model and the contact array are shared statics: mainThread only, and the
// blade test must not re-enter itself.

#include "src/vehicles/Rotor.h"

#include <algorithm>
#include <cmath>

#include "src/core/HookRegistry.h"
#include "src/core/PtrNode.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

// Sweeps a spinning rotor through the world and raises wash under a hovering one. TestRotorBlades
// builds a one-sphere blade model, walks the sectors under the disc and hands their entity lists
// to TestRotorBladesInList, which hurts peds and bounces the vehicle off other things. DoRotorWash
// works alone: it probes one point of a ring for ground or water, then emits particles round that
// ring at the height found. Both reach the rest of the game through the hooks held here, which are
// tested for null before use.
CRotorServices gRotorServices;
GAME_HOOK_TABLE("CRotorServices", CRotorServices, gRotorServices, rotorSpeed, pedColModel, pedIsAttached,
                pedDirectionQuadrant, pedApplyDamage, bloodEnabled, isOnScreen, addParticle, washLight);

namespace {

// 1. The blade model -------------------------------------------------------------------

enum : int32_t {
    // Checked only after the ped branch and the collision test, so a match still takes the scan
    // code but gets no bounce, particles or damage record.
    kRotorModelNeverStruck = 345,
    kRotorModelSmallA = 465,  // the small remote-controlled helicopters
    kRotorModelSmallB = 501,
    kRotorSurfaceWater = 19,
};

// Sizes the blade box, and twice this value is the distance off the disc within which a contact
// counts unconditionally.
constexpr float kRotorHalfThickness = 0.05f;

// Filled by RotorBuildBladeModel before a sweep and emptied after it; the model points at the
// sphere below, so both must outlive the sweep.
CColModel gRotorBladeModel;
CColSphere gRotorBladeSphere;
// One contact per sphere of the blade model, which has one.
CColPoint gRotorContacts[1];

// The rotor axis of a code as a local axis (0 x, 1 y, 2 z), or -1 for none.
int32_t RotorLocalAxis(uint32_t code)
{
    // The two codes of an axis add up to 12 and differ only in the sign RotorDiscAxes gives them,
    // which doesn't matter for the box's thickness.
    switch (code) {
    case 3: case 9: return 2;
    case 4: case 8: return 1;
    case 5: case 7: return 0;
    default: return -1;
    }
}

// The disc's normal a (world) and the offset o (local) whose turn gives the blades'
// direction of travel.
void RotorDiscAxes(const CMatrix& m, uint32_t code, CVector& normal, CVector& offset)
{
    // The offset is 0.2 along the same axis as the normal, so crossing its world form with a
    // point's arm gives a travel speed that grows with radius. With an identity matrix, code 9 and
    // a point 3 along x, travel is 0.6 along y; code 3 gives -0.6. An unknown code gives zero
    // vectors: contacts then pass the disc test and travel is zero.
    switch (code) {
    case 3: normal = -m.at; offset = CVector(0, 0, -0.2f); break;
    case 4: normal = -m.up; offset = CVector(0, -0.2f, 0); break;
    case 5: normal = -m.right; offset = CVector(-0.2f, 0, 0); break;
    case 7: normal = m.right; offset = CVector(0.2f, 0, 0); break;
    case 8: normal = m.up; offset = CVector(0, 0.2f, 0); break;
    case 9: normal = m.at; offset = CVector(0, 0, 0.2f); break;
    default: normal = CVector(0, 0, 0); offset = CVector(0, 0, 0); break;
    }
}

// Works in the vehicle's local space; the matrix passed to the collision test places the model in
// the world. The box is flattened along the rotor axis: radius 5 with code 9 gives 10 by 10 by
// 0.1. An unknown code leaves a full cube. The sphere keeps its full radius, so contacts off the
// disc have to be filtered out later.
void RotorBuildBladeModel(const CVector& centre, float radius, uint32_t code)
{
    gRotorBladeSphere.Set(radius, centre, 0, 0);
    // The sphere is a static, not an allocation the model could release.
    gRotorBladeModel.ownsArrays = false;
    gRotorBladeModel.spheres = &gRotorBladeSphere;
    gRotorBladeModel.numSpheres = 1;
    gRotorBladeModel.boundingSphere.center = centre;
    gRotorBladeModel.boundingSphere.radius = radius;
    CVector half(radius, radius, radius);
    switch (RotorLocalAxis(code)) {
    case 0: half.x = kRotorHalfThickness; break;
    case 1: half.y = kRotorHalfThickness; break;
    case 2: half.z = kRotorHalfThickness; break;
    default: break;
    }
    gRotorBladeModel.boundingBox.min = centre - half;
    gRotorBladeModel.boundingBox.max = centre + half;
}

// Leaves the model in the state TestRotorBladesInList refuses, so it can't be swept again before
// it is rebuilt.
void RotorDetachBladeModel()
{
    gRotorBladeModel.numSpheres = 0;
    gRotorBladeModel.spheres = nullptr;
}

void RotorParticle(int32_t kind, const CVector& position, const CVector& velocity, float size,
                   const uint8_t* colour = nullptr, int32_t rotationA = 0, int32_t rotationB = 0, int32_t param = 0)
{
    if (gRotorServices.addParticle)
        gRotorServices.addParticle(kind, position, velocity, size, colour, rotationA, rotationB, param);
}

// From 0 up to but not including 1, so ten times the result, truncated, is 0 to 9.
float RotorRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// The physical thrown back off a fixed contact with its own elasticity; false, with no
// change, when the contact point already moves away.
bool RotorBounceOffContact(CPhysical& body, const CColPoint& contact, float& impulse)
{
    const CVector offset = contact.point - body.GetPosition();
    const CVector& n = contact.normal;
    // Negative means the contact point moves into the surface. On the early return the caller's
    // impulse keeps its previous value.
    const float closing = DotProduct(body.GetSpeed(offset), n);
    if (closing >= 0.0f)
        return false;
    // The lever arm runs from the centre of mass, while GetSpeed and ApplyTurnForce are given the
    // offset from the position.
    const CVector arm = offset - Multiply3x3(body.m_matrix, body.m_centreOfMass);
    const float invMass = 1.0f / body.m_mass + CrossProduct(arm, n).MagnitudeSqr() / body.m_turnMass;
    // A zero mass makes this infinite or NaN, and both are refused before any force is applied.
    if (!(invMass > 0.0f) || !std::isfinite(invMass))
        return false;
    // With closing speed -2, elasticity 1 and an inverse mass of 0.001 the impulse is 4000, enough
    // to turn -2 into +2 at the contact.
    impulse = -(1.0f + body.m_elasticity) * closing / invMass;
    body.ApplyMoveForce(n * impulse);
    body.ApplyTurnForce(n * impulse, offset);
    return true;
}

}  // namespace

// 2. The blade test --------------------------------------------------------------------

int32_t CVehicle::TestRotorBlades(const CMatrix& matrix, uint32_t axisCode, float cx, float cy, float cz,
                                  float radius, float damageFactor)
{
    const CVector centre(cx, cy, cz);
    const CVector world = MultiplyMatrixVector(matrix, centre);
    // The negated comparison also refuses a NaN radius. NaN must not reach the sector maths, where
    // it would be cast to an integer.
    if (!std::isfinite(world.x) || !std::isfinite(world.y) || !std::isfinite(radius) || !(radius >= 0.0f))
        return 0;
    RotorBuildBladeModel(centre, radius, axisCode);
    // A fresh scan code lets an entity listed in several sectors be handled once for the whole
    // sweep.
    CWorld::AdvanceScanCode();

    // Clamped while still a float, because casting a huge value to an integer is undefined. The -1
    // and kNumSectorsX ends are kept so that a disc wholly off the map gives an empty range below.
    const auto sectorOf = [](float at) {
        return static_cast<int32_t>(std::clamp((at - kWorldMin) / kSectorSize, -1.0f, float(kNumSectorsX)));
    };
    // Far off the low edge the last sector is -1 and the first 0; off the high edge the first lies
    // past the last. Either way the loop doesn't run.
    const int32_t firstX = std::max(sectorOf(world.x - radius), 0);
    const int32_t lastX = std::min(sectorOf(world.x + radius), kNumSectorsX - 1);
    const int32_t firstY = std::max(sectorOf(world.y - radius), 0);
    const int32_t lastY = std::min(sectorOf(world.y + radius), kNumSectorsY - 1);
    // Peds are hurt whatever the factor; the factor scales the damage of what is struck.
    const struct
    {
        eSectorList list;
        bool damages;
    } order[] = {
        {SECTOR_BUILDINGS, true}, {SECTOR_BUILDINGS_OVERLAP, true}, {SECTOR_VEHICLES, true},
        {SECTOR_VEHICLES_OVERLAP, true}, {SECTOR_PEDS, false}, {SECTOR_PEDS_OVERLAP, false},
        {SECTOR_OBJECTS, true}, {SECTOR_OBJECTS_OVERLAP, true},
    };
    for (int32_t y = firstY; y <= lastY; ++y) {
        for (int32_t x = firstX; x <= lastX; ++x) {
            CSector* sector = CWorld::GetSector(x, y);
            for (const auto& entry : order)
                TestRotorBladesInList(sector->m_lists[entry.list], gRotorBladeModel, matrix, axisCode,
                                      entry.damages ? damageFactor : 0.0f);
        }
    }
    RotorDetachBladeModel();
    // The result is 0 whether or not something was struck; effects show only in the entities, the
    // damage record and the hooks.
    return 0;
}

// 3. One sector list -------------------------------------------------------------------

int32_t CVehicle::TestRotorBladesInList(CPtrList& list, CColModel& blade, const CMatrix& matrix, uint32_t axisCode,
                                        float damageFactor)
{
    if (blade.numSpheres < 1 || !blade.spheres)
        return 0;
    CVector discNormal, localOffset;
    RotorDiscAxes(matrix, axisCode, discNormal, localOffset);
    const CVector travelAxis = Multiply3x3(matrix, localOffset);
    const CVector centre = MultiplyMatrixVector(matrix, blade.spheres[0].center);

    for (CPtrNode* node = list.first; node; node = node->m_next) {
        auto* entity = static_cast<CEntity*>(node->m_item);
        if (entity == this || !entity->m_flags.usesCollision || entity->m_scanCode == CWorld::GetCurrentScanCode())
            continue;
        // Marked before the collision test, so even an entity that turns out to be missed isn't
        // tested again from another list.
        entity->m_scanCode = CWorld::GetCurrentScanCode();

        CColModel* col = nullptr;
        if (entity->IsPed() && gRotorServices.pedColModel)
            col = gRotorServices.pedColModel(static_cast<CPed*>(entity));
        else
            col = entity->GetColModel();
        if (!col)
            continue;
        // Each call reuses gRotorContacts, so the contacts must be used up before the next entity.
        // One blade sphere yields at most one contact, which is all the array holds.
        const int32_t contacts =
            CCollision::ProcessColModels(matrix, blade, entity->m_matrix, *col, gRotorContacts, nullptr, nullptr);
        if (contacts < 1)
            continue;

        if (entity->IsPed()) {
            auto* ped = static_cast<CPed*>(entity);
            // Points from the ped to the vehicle, so the negative push below sends the ped away
            // from it and upwards.
            float dx = GetPosition().x - ped->GetPosition().x;
            float dy = GetPosition().y - ped->GetPosition().y;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (length > 0.0f) {
                dx /= length;
                dy /= length;
            } else {
                // A ped exactly above or below the vehicle's position has no horizontal direction;
                // a fixed one avoids dividing by zero.
                dx = 1.0f;
                dy = 0.0f;
            }
            const int32_t quadrant =
                gRotorServices.pedDirectionQuadrant ? gRotorServices.pedDirectionQuadrant(ped, dx, dy) : 0;
            // An attached ped is spared the push but not the damage. With no hook installed, peds
            // count as unattached.
            if (!(gRotorServices.pedIsAttached && gRotorServices.pedIsAttached(ped))) {
                ped->m_pedFlags.standing = 0;
                ped->ApplyMoveForce(-5.0f * dx, -5.0f * dy, 5.0f);
            }
            // The amount is fixed; the zero damageFactor passed for ped lists plays no part here.
            if (gRotorServices.pedApplyDamage)
                gRotorServices.pedApplyDamage(ped, this, WEAPON_ROTOR_BLADES, 0, quadrant, 1000.0f);
            if (gRotorServices.bloodEnabled && gRotorServices.bloodEnabled() && gRotorServices.isOnScreen &&
                gRotorServices.isOnScreen(ped)) {
                const CVector at = ped->GetPosition();
                for (int32_t i = 0; i < 16; ++i)
                    RotorParticle(ROTOR_PARTICLE_BLOOD, at, CVector(0.01f * dx, 0.01f * dy, 0.01f), 0.0f);
                RotorParticle(ROTOR_PARTICLE_BLOOD_DROP, at, CVector(0, 0, 0.02f), 0.1f);
                RotorParticle(ROTOR_PARTICLE_BLOOD_DROP, at + CVector(0, 0, 0.2f), CVector(0, 0, -0.01f), 0.1f);
            }
            continue;
        }
        if (entity->m_modelIndex == kRotorModelNeverStruck)
            continue;

        const float savedElasticity = m_elasticity;
        // RotorBounceOffContact reads this, so the hit returns the full closing speed. No path
        // between here and the restore leaves the loop body; a new early exit would have to
        // restore it too.
        m_elasticity = 1.0f;
        float bounceImpulse = 0.0f;
        bool struck = false;
        for (int32_t i = 0; i < contacts; ++i) {
            const CColPoint& contact = gRotorContacts[i];
            const CVector fromCentre = contact.point - centre;
            // Signed distance of the contact from the disc plane. At 0.5 off, a contact counts if
            // its normal's dot product with the arm is 2 (limit 0.6), but not if it is 1 (limit
            // 0.3).
            const float off = DotProduct(discNormal, fromCentre);
            // Only what meets the thin disc counts, or what lies close to its plane for
            // how far out it is.
            if (std::fabs(off) > 2.0f * kRotorHalfThickness &&
                std::fabs(off) > 0.3f * std::fabs(DotProduct(contact.normal, fromCentre)))
                continue;
            struck = true;
            // Drops the contact onto the disc plane, so travel and particles start from where a
            // blade would be.
            const CVector onDisc = contact.point - discNormal * off;
            const CVector travel = CrossProduct(travelAxis, onDisc - centre);
            for (int32_t k = 0; k < 4; ++k) {
                RotorParticle(ROTOR_PARTICLE_DEBRIS, onDisc, (travel + m_moveSpeed) * 0.5f, 0.0f);
                RotorParticle(ROTOR_PARTICLE_SPARK, onDisc, contact.normal * 0.1f, 0.0f);
            }
            float* rotor = m_vehicleType == VEHICLE_TYPE_CAR && gRotorServices.rotorSpeed
                               ? gRotorServices.rotorSpeed(this)
                               : nullptr;
            if (rotor) {
                // The speed is set to exactly 0.15, which fails this test next time, so the throw
                // doesn't repeat until the rotor speeds up. From 0.075 to 0.15 the speed is left
                // alone. Below that 0.05 becomes -0.05, and a negative speed meets neither branch.
                if (*rotor > 0.15f) {
                    // A fast rotor throws the vehicle off what it hit and is slowed.
                    RotorBounceOffContact(*this, contact, bounceImpulse);
                    // Turns the body against the blades' travel, in proportion to its turn mass.
                    ApplyTurnForce(travel * (m_turnMass * -0.001f), onDisc - centre);
                    *rotor = 0.15f;
                } else if (*rotor > 0.0f && *rotor < 0.075f) {
                    *rotor = -*rotor;  // a slow rotor kicks back
                }
            }
            // The mass term is a floor for hits without a bounce: a mass of 1500 gives at least 50
            // before the factor, 25 with a factor of 0.5.
            const float impulse = std::max(bounceImpulse, 100.0f * m_mass / 3000.0f) * damageFactor;
            if (impulse > m_damageImpulse)
                SetDamagedPieceRecord(0, impulse, entity, contact.normal);
        }
        m_elasticity = savedElasticity;
        // Reported once per entity after its contacts, and only if one passed the disc test.
        if (struck && CPhysical::ms_collisionHooks.reportCollision)
            CPhysical::ms_collisionHooks.reportCollision(this, entity, 10, 1, 50.0f, 0.09f);
    }
    return 0;
}

// 4. The rotor wash --------------------------------------------------------------------

void CVehicle::DoRotorWash(int32_t count, float radius, float groundZ)
{
    float sizeFactor = 1.0f, tiltFactor = 1.0f, dustSize = 0.0f;
    // These models override the caller's radius and are the only ones with a non-zero dust size;
    // the others pass 0 to the particle hook.
    if (m_modelIndex == kRotorModelSmallA || m_modelIndex == kRotorModelSmallB) {
        sizeFactor = 0.07f;
        tiltFactor = 0.3f;
        radius = 3.0f;
        dustSize = 0.04f;
    }
    if (count < 1 || !std::isfinite(radius) || !std::isfinite(groundZ))
        return;
    // Past a full ring after the probed point nothing more is emitted.
    count = std::min(count, 32 * 32);
    const CVector& position = GetPosition();
    float baseX = position.x, baseY = position.y;
    if (m_vehicleType == VEHICLE_TYPE_CAR) {
        // The ring follows the rotor's tilt down to the ground.
        const float drop = 0.5f * tiltFactor * (position.z - groundZ);
        // At 20 above the ground with at.x of 0.1, drop is 10 and the ring shifts by -1 in x.
        baseX -= drop * m_matrix.at.x;
        baseY -= drop * m_matrix.at.y;
    }
    const float foamSize = 0.25f * radius * sizeFactor;
    const float spraySize = 0.3f * radius * sizeFactor;
    // Steps through ring points 0, 4 up to 28 over eight frames, so one costly world probe per
    // call still covers the whole ring in turn.
    const int32_t probeAt = 4 * static_cast<int32_t>(CTimer::GetFrameCounter() % 8);

    int32_t remaining = 0;
    int32_t surface = 1;
    float height = -101.0f;
    // The 32 extra steps make up for those skipped before the probe. With count 40 and the probe
    // at 12, particles come from steps 12 to 51, within the 72 steps run.
    for (int32_t i = 0; i < count + 32; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * 3.14159265f / 32.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        CVector point(baseX + radius * c, baseY + radius * s, position.z);
        if (i == probeAt) {
            CColPoint hit{};
            CEntity* hitEntity = nullptr;
            // Searches from the vehicle's height to 10 below groundZ, so ground a little lower
            // than the caller's figure is still found.
            if (CWorld::ProcessVerticalLine(point, groundZ - 10.0f, hit, hitEntity, true, false, false, false, true,
                                            false, nullptr)) {
                height = hit.point.z;
                surface = hit.surfaceB;
                remaining = count;
            } else {
                remaining = 0;
            }
            float water = 0.0f;
            // Water wins only when it lies above the ground hit. With no ground hit height is
            // still -101, so water above that can start the wash by itself.
            if (CBuoyancy::GetWaterLevel(point.x, point.y, point.z, &water, false) && water > height) {
                height = water;
                surface = kRotorSurfaceWater;
                remaining = count;
            }
        }
        // Zero before the probe, after a probe that finds neither ground nor water, and once the
        // count is used up.
        if (remaining == 0)
            continue;
        point.z = height;
        const CVector velocity(0.01f * radius * c, 0.01f * radius * s, 0.01f);
        if (surface == kRotorSurfaceWater) {
            CVector directional(0, 0, 0), ambient(0, 0, 0);
            if (gRotorServices.washLight)
                gRotorServices.washLight(directional, ambient);
            const auto channel = [](float d, float a) {
                // Full light in both terms gives 1.3 * 255 / 4, stored as 82. The clamp keeps the
                // cast within a byte.
                return static_cast<uint8_t>(std::clamp((d * 0.3f + a) * 255.0f / 4.0f, 0.0f, 255.0f));
            };
            const uint8_t water[4] = {channel(directional.x, ambient.x), channel(directional.y, ambient.y),
                                      channel(directional.z, ambient.z),
                                      static_cast<uint8_t>(8.0f + 24.0f * RotorRandomFraction())};
            // The count falls by one each step, so foam and spray alternate round the ring.
            if (remaining & 1) {
                static const uint8_t kFoam[4] = {255, 255, 255, 32};
                RotorParticle(ROTOR_PARTICLE_FOAM, point, velocity, foamSize, kFoam);
            } else {
                const int32_t spinA = static_cast<int32_t>(10.0f * RotorRandomFraction());
                const int32_t spinB = static_cast<int32_t>(90.0f * RotorRandomFraction());
                RotorParticle(ROTOR_PARTICLE_SPRAY, point, velocity, spraySize, water, spinA, spinB, 1);
            }
        } else if (position.z - height < 20.0f) {
            uint8_t dust[4] = {10, 10, 10, 32};
            // Only green and blue change with the surface; red and alpha keep their starting
            // values.
            switch (surface) {
            case 2: dust[1] = 10; dust[2] = 3; break;
            case 3: dust[1] = 8; dust[2] = 7; break;
            case 4: dust[1] = 6; dust[2] = 3; break;
            case 18: case 33: dust[1] = 10; dust[2] = 7; break;
            default: break;
            }
            RotorParticle(ROTOR_PARTICLE_DUST, point, velocity, dustSize, dust);
        }
        --remaining;
    }
}
