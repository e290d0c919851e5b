// Shadow stores and producers. The projection onto the ground and the two render passes
// are in ShadowProjection.cpp.
//   1. Textures and start-up
//   2. The three stores
//   3. Producers: vehicles, light pools, peds, lamps, the player's vehicle lights
//   4. Sun vectors and the per-frame ageing

#include "src/renderer/Shadows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/camera/Camera.h"
#include "src/core/GameSettings.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/DebugMenu.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/TimeCycle.h"
#include "src/rw/TxdStore.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/ColModel.h"

namespace {

// Keeps three stores of ground shadows and fills them. Entries stored for the frame are projected,
// drawn and dropped by RenderStoredShadows; static slots hold polygons from one shared free list
// and reuse them while the same id comes back with the same shape; permanent entries feed the
// static slots until their lifetime ends. The producers turn vehicles, peds, lamps and lights into
// entries of the first two stores. Initialise has to run first, since it fills the free list and
// the fan indices. The order of these names sets the texture indices.
const char* const kShadowTextureNames[CShadows::kTextureCount] = {
    "shad_car", "shad_ped", "shad_heli", "shad_bike", "shad_rcbaron", "shad_exp", "headlight",
    "headlight1", "bloodpool_64", "reflection01", "walk_dont", "wincrack_32", "lamp_shad_64"};

rw::Texture* gShadowTextures[CShadows::kTextureCount] = {};

// Low 32 bits of the owner's address. Callers add an offset, 1 for a vehicle and 51 plus the
// effect number for a lamp, so one owner can hold several slots.
uint32_t ShadowIdentity(const void* owner) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)); }

float ShadowHorizontalDistanceSqr(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// ---- 1. Textures and start-up ----------------------------------------------------------

void CShadows::Initialise()
{
    Shutdown();
    // RwTextureRead looks in the current dictionary, so "particle" is made current for the reads
    // and the previous one is put back afterwards.
    RwTexDictionary* previous = RwTexDictionaryGetCurrent();
    const int32_t slot = CTxdStore::FindSlotByName("particle");
    if (slot >= 0)
        CTxdStore::MakeCurrent(slot);
    for (int32_t i = 0; i < kTextureCount; ++i)
        gShadowTextures[i] = RwTextureRead(kShadowTextureNames[i], nullptr);
    RwTexDictionarySetCurrent(previous);

    // Gives the fan triangles (0, 2, 1), (0, 3, 2) and so on, each against the polygon's own
    // vertex order. With side to the right of front that order is clockwise from above, so the
    // drawn triangles face up.
    for (int32_t k = 0; k < 8; ++k) {
        ms_fanIndices[3 * k] = 0;
        ms_fanIndices[3 * k + 1] = static_cast<int16_t>(k + 2);
        ms_fanIndices[3 * k + 2] = static_cast<int16_t>(k + 1);
    }
    for (CStaticShadow& s : ms_static) {
        s.id = 0;
        s.polygons = nullptr;
    }
    for (int32_t i = 0; i < kPolyCapacity; ++i)
        ms_polygons[i].next = i + 1 < kPolyCapacity ? &ms_polygons[i + 1] : nullptr;
    ms_freePolygons = &ms_polygons[0];
    for (CPermanentShadow& p : ms_permanent)
        p.blend = 0;
    ms_storedCount = 0;
    ms_countPolysDebug = false;
    DebugMenu_AddVar(&gDebugMenu, "Count polys in shadow", &ms_countPolysDebug, true);
}

void CShadows::Shutdown()
{
    for (rw::Texture*& texture : gShadowTextures) {
        if (texture)
            RwTextureDestroy(texture);
        texture = nullptr;
    }
    for (CStaticShadow& s : ms_static)
        s = CStaticShadow{};
    for (CPermanentShadow& p : ms_permanent)
        p = CPermanentShadow{};
    for (CShadowPoly& p : ms_polygons)
        p = CShadowPoly{};
    // With the free list gone, a projection into a slot gets no polygon until Initialise has run
    // again.
    ms_freePolygons = nullptr;
    ms_storedCount = 0;
}

rw::Texture* CShadows::GetTexture(int32_t index)
{
    return index >= 0 && index < kTextureCount ? gShadowTextures[index] : nullptr;
}

rw::Texture* CShadows::FindTexture(const char* name)
{
    for (int32_t i = 0; name && i < kTextureCount; ++i)
        if (std::strcmp(name, kShadowTextureNames[i]) == 0)
            return gShadowTextures[i];
    return nullptr;
}

int32_t CShadows::FreePolygonCount()
{
    int32_t n = 0;
    // The bound ends the walk even if the list were to run in a circle.
    for (const CShadowPoly* p = ms_freePolygons; p && n <= kPolyCapacity; p = p->next)
        ++n;
    return n;
}

// ---- 2. The three stores ---------------------------------------------------------------

void CShadows::StoreShadowForFrame(uint8_t blend, rw::Texture* texture, const CVector& position, int16_t intensity,
                                   uint8_t red, uint8_t green, uint8_t blue, uint8_t extraFlags, float frontX,
                                   float frontY, float sideX, float sideY, float zDistance, float textureScale,
                                   bool isPlayers)
{
    // A full store drops the shadow without telling the caller.
    if (ms_storedCount < 0 || ms_storedCount >= kStoredCapacity)
        return;
    CStoredShadow& s = ms_stored[ms_storedCount++];
    s.position = position;
    s.frontX = frontX;
    s.frontY = frontY;
    s.sideX = sideX;
    s.sideY = sideY;
    s.zDistance = zDistance;
    s.textureScale = textureScale;
    s.texture = texture;
    s.intensity = intensity;
    s.blend = blend;
    s.red = red;
    s.green = green;
    s.blue = blue;
    // 4 lets the shadow fall on buildings with bit41 set; the bit of value 2 is left alone, as
    // RenderStoredShadows clears it.
    s.flags = static_cast<uint8_t>((s.flags & ~0x5u) | extraFlags | (isPlayers ? 4u : 0u));
}

// Gives a slot's whole chain back by hooking its tail in front of the free list. The slot then
// counts as empty, because a null chain is what marks a free slot.
void CShadows::FreeSlotPolygons(CStaticShadow& slot)
{
    if (!slot.polygons)
        return;
    CShadowPoly* last = slot.polygons;
    while (last->next)
        last = last->next;
    last->next = ms_freePolygons;
    ms_freePolygons = slot.polygons;
    slot.polygons = nullptr;
}

// Shows a shadow from a slot that lasts over frames, which the owner keeps by calling again. A
// call that matches keeps the polygons, one that has moved rebuilds them in the same slot, and a
// new id takes the first slot without polygons. False means only that a build was tried and left
// no polygons; being too far away or finding no slot still returns true.
bool CShadows::StoreStaticShadow(uint32_t id, uint8_t blend, rw::Texture* texture, const CVector& position,
                                 float frontX, float frontY, float sideX, float sideY, int16_t intensity,
                                 uint8_t red, uint8_t green, uint8_t blue, float zDistance, float textureScale,
                                 float drawDistance, float tolerance, bool temporary)
{
    const float d2 = ShadowHorizontalDistanceSqr(gCamera.GetPosition(), position);
    // Out of range the slot is not refreshed, so UpdateStaticShadows can free it. A drawDistance
    // of 0 means no limit and no fade.
    if (drawDistance != 0.0f && drawDistance * drawDistance <= d2)
        return true;
    if (drawDistance != 0.0f) {
        const float d = std::sqrt(d2);
        if (d >= 0.75f * drawDistance) {
            // Fades over the last quarter of the range: drawDistance 40 and d 35 give 1 - 4 x 5 /
            // 40 = 0.5. The colour fades along with intensity, because the Add blend does not use
            // alpha.
            const float f = 1.0f - 4.0f * (d - 0.75f * drawDistance) / drawDistance;
            intensity = static_cast<int16_t>(static_cast<float>(intensity) * f);
            red = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(red) * f));
            green = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(green) * f));
            blue = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(blue) * f));
        }
    }
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Leaves position and axes alone, as they must go on describing the place the polygons were
    // built for.
    const auto storeLook = [&](CStaticShadow& s) {
        s.blend = blend;
        s.texture = texture;
        s.intensity = intensity;
        s.red = red;
        s.green = green;
        s.blue = blue;
        s.zDistance = zDistance;
        s.textureScale = textureScale;
        s.temporary = temporary;
        s.time = now;
        s.refreshed = 1;
    };
    // Stores everything before the build, because BuildStaticShadowPolygons reads the slot and not
    // these arguments. If no ground is found the slot has an id but no polygons, so it still
    // counts as free.
    const auto storeAnew = [&](int32_t index) {
        CStaticShadow& s = ms_static[index];
        s.id = id;
        storeLook(s);
        s.position = position;
        s.frontX = frontX;
        s.frontY = frontY;
        s.sideX = sideX;
        s.sideY = sideY;
        BuildStaticShadowPolygons(index);
        return s.polygons != nullptr;
    };

    for (int32_t i = 0; i < kStaticCapacity; ++i) {
        CStaticShadow& s = ms_static[i];
        if (s.id != id || !s.polygons)
            continue;
        const CVector delta = position - s.position;
        // Measured from where the polygons were built, so a slow drift adds up and forces a
        // rebuild once it reaches the tolerance. A tolerance of 0 never matches and leaves the
        // choice to sameShape.
        const bool withinTolerance = std::fabs(delta.x) < tolerance && std::fabs(delta.y) < tolerance;
        // The axes are compared exactly: unchanged input gives equal values again, while a new
        // heading or sun slot leads to a rebuild.
        const bool sameShape = std::fabs(delta.x) < 0.05f && std::fabs(delta.y) < 0.05f &&
                               std::fabs(delta.z) < 2.0f && s.frontX == frontX && s.frontY == frontY &&
                               s.sideX == sideX && s.sideY == sideY;
        if (withinTolerance || sameShape) {
            storeLook(s);
            return true;
        }
        FreeSlotPolygons(s);
        return storeAnew(i);
    }
    for (int32_t i = 0; i < kStaticCapacity; ++i)
        if (!ms_static[i].polygons)
            return storeAnew(i);
    return true;
}

void CShadows::AddPermanentShadow(uint8_t blend, rw::Texture* texture, const CVector& position, float frontX,
                                  float frontY, float sideX, float sideY, int16_t intensity, uint8_t red,
                                  uint8_t green, uint8_t blue, float zDistance, uint32_t lifetime)
{
    for (CPermanentShadow& p : ms_permanent) {
        // A blend of 0 marks a free entry, so callers must pass another value. With no free entry
        // the shadow is dropped.
        if (p.blend != 0)
            continue;
        p.position = position;
        p.frontX = frontX;
        p.frontY = frontY;
        p.sideX = sideX;
        p.sideY = sideY;
        p.zDistance = zDistance;
        p.creationTime = CTimer::GetTimeInMilliseconds();
        p.lifetime = lifetime;
        p.texture = texture;
        p.intensity = intensity;
        p.blend = blend;
        p.red = red;
        p.green = green;
        p.blue = blue;
        return;
    }
}

// ---- 3. Producers ------------------------------------------------------------------------

void CShadows::StoreShadowForVehicle(CVehicle* vehicle, int32_t kind, float bikeLean)
{
    const int32_t strength = CTimeCycle::ms_current.shadow;
    if (!vehicle || strength == 0)
        return;
    const CVector& pos = vehicle->GetPosition();
    const float range = kind == 2 || kind == 3 || kind == 4 ? 144.0f : 18.0f;
    const float d2 = ShadowHorizontalDistanceSqr(gCamera.GetPosition(), pos);
    if (d2 >= range * range)
        return;
    int32_t v = strength;
    const float d = std::sqrt(d2);
    // Fades over the last quarter: at range 18 this starts at 13.5 and gives half strength at
    // 15.75.
    if (d >= 0.75f * range)
        v = static_cast<int32_t>((1.0f - (d - 0.75f * range) / (0.25f * range)) * static_cast<float>(strength));
    const CColModel* col = vehicle->GetColModel();
    if (!col)
        return;
    float width = col->boundingBox.max.x - col->boundingBox.min.x;
    float length = col->boundingBox.max.y - col->boundingBox.min.y;
    float centring = 1.0f;
    // Corrects the box for some models before it becomes the shadow's size; a smaller centring
    // leaves the shadow nearer the vehicle's origin.
    switch (vehicle->m_modelIndex) {
    case 425: case 447: case 469: case 487: case 488: case 497:
        length *= 1.4f;
        width *= 3.0f;
        centring = 0.5f;
        break;
    case 436: case 463: case 468:
        length *= 1.5f;
        centring = 0.03f;
        break;
    case 448: case 461: case 462:
        length *= 1.2f;
        centring = 0.05f;
        break;
    case 465: case 501:
        length *= 1.5f;
        width *= 2.0f;
        centring = 0.2f;
        break;
    case -2:
        length *= 0.9f;
        width *= 0.4f;
        break;
    default:
        break;
    }
    const CMatrix& m = vehicle->m_matrix;
    // Moves the centre from the vehicle's origin to the middle of its box: min.y -3 and max.y 2
    // with centring 1 give 2.5 - 2 = 0.5, so half a unit back along the up row.
    const float shift = centring * (length / 2.0f - col->boundingBox.max.y);
    const CVector centre(pos.x - shift * m.up.x, pos.y - shift * m.up.y, pos.z);

    rw::Texture* texture = gShadowTextures[kCar];
    CVector sideAxis = m.right, frontAxis = m.up;
    int32_t intensity = v;
    switch (kind) {
    case 1: {
        texture = gShadowTextures[kBike];
        // Widens the shadow with the lean: 0.2 makes it about twice as wide.
        const float lean = std::fabs(bikeLean) * 5.092958f;
        if (m.right.z > 0.6f && vehicle->GetStatus() == 3)
            width *= m.right.z * 4.0f + lean + 1.0f;
        else
            width *= lean + 1.0f;
        // An axis that points steeply up or down has little horizontal part left, so the at row
        // takes its place.
        sideAxis = std::fabs(m.right.z) > 0.6f ? m.at : m.right;
        break;
    }
    case 2:
        texture = gShadowTextures[kHeli];
        sideAxis = std::fabs(m.right.z) > 0.57f ? m.at : m.right;
        frontAxis = std::fabs(m.up.z) > 0.57f ? m.at : m.up;
        break;
    case 3:
        texture = gShadowTextures[kRcBaron];
        // Replaces the faded value, so this kind keeps full strength to the end of its range.
        intensity = strength;
        break;
    case 4:
        texture = gShadowTextures[kRcBaron];
        length *= 1.5f;
        width *= 2.2f;
        break;
    default:
        break;
    }
    // Upside down, the right row points the other way seen from above; the sign keeps the corners
    // running clockwise, which the fan order counts on.
    const float sideSign = m.at.z <= 0.0f ? -1.0f : 1.0f;
    const float frontX = frontAxis.x * length / 2.0f, frontY = frontAxis.y * length / 2.0f;
    const float sideX = sideSign * sideAxis.x * width / 2.0f, sideY = sideSign * sideAxis.y * width / 2.0f;
    const uint8_t grey = static_cast<uint8_t>(intensity);
    const int32_t model = vehicle->m_modelIndex;
    bool players = model == 441 || model == 464 || model == 465 || model == 501 ||
                   GetLocalPlayerVehicle() == vehicle;
    // A vehicle that hardly moves uses a static slot, so its ground is not searched each frame.
    // Range was tested above, hence the drawDistance of 0. Once it drives off the slot is no
    // longer refreshed and gets freed.
    if (!players && vehicle->m_moveSpeed.Magnitude() <= 0.1f) {
        StoreStaticShadow(ShadowIdentity(vehicle) + 1, static_cast<uint8_t>(ShadowBlend::Darken), texture, centre,
                          frontX, frontY, sideX, sideY, static_cast<int16_t>(intensity), grey, grey, grey, 4.5f,
                          1.0f, 0.0f, 0.1f, false);
        return;
    }
    StoreShadowForFrame(static_cast<uint8_t>(ShadowBlend::Darken), texture, centre,
                        static_cast<int16_t>(intensity), grey, grey, grey, 0, frontX, frontY, sideX, sideY, 4.5f,
                        1.0f, players);
}

// Lays a vehicle's light on the ground with the Add blend, for one frame. Outside the overhead
// modes it must be within 27 units and less than behindMargin behind the camera; the overhead
// modes have neither limit nor fade.
void CShadows::StoreVehicleLightShadow(CVehicle* vehicle, rw::Texture* texture, const CVector& position,
                                       uint8_t red, uint8_t green, uint8_t blue, float frontX, float frontY,
                                       float sideX, float sideY, float behindMargin)
{
    const CVector& camera = gCamera.GetPosition();
    const float d2 = ShadowHorizontalDistanceSqr(camera, position);
    const int32_t mode = gCamera.ActiveMode();
    const bool overhead = mode == 1 || mode == 37;
    if (d2 < 729.0f) {
        if (!overhead && gCamera.headingX * (position.x - camera.x) + gCamera.headingY * (position.y - camera.y) <=
                             -behindMargin)
            return;
    } else if (!overhead) {
        return;
    }
    const float d = std::sqrt(d2);
    if (d >= 20.25f && !overhead) {
        // Half at 22.5 units and nothing at 27. Only the colour is scaled, since the Add blend
        // does not use alpha.
        const float f = std::max(0.0f, 1.0f - (d - 18.0f) / 9.0f);
        red = static_cast<uint8_t>(static_cast<float>(red) * f);
        green = static_cast<uint8_t>(static_cast<float>(green) * f);
        blue = static_cast<uint8_t>(static_cast<float>(blue) * f);
    }
    StoreShadowForFrame(static_cast<uint8_t>(ShadowBlend::Add), texture, position, 128, red, green, blue, 0, frontX,
                        frontY, sideX, sideY, 6.0f, 1.0f, vehicle && GetLocalPlayerVehicle() == vehicle);
}

void CShadows::StoreShadowForPed(CPed* ped, float offsetX, float offsetY, float frontX, float frontY, float sideX,
                                 float sideY)
{
    if (!ped || !ped->m_flags.isVisible)
        return;
    // A ped in a vehicle gets no shadow of its own, except while in one of these two states.
    if (ped->m_inVehicle && ped->m_state != PED_STATE_DRAG_FROM_CAR && ped->m_state != PED_STATE_EXIT_CAR)
        return;
    const int32_t strength = CTimeCycle::ms_current.shadow;
    if (strength == 0)
        return;
    const CVector& pos = ped->GetPosition();
    const float d2 = ShadowHorizontalDistanceSqr(gCamera.GetPosition(), pos);
    if (d2 >= 169.0f)
        return;
    const bool local = static_cast<CPed*>(GetLocalPlayerPed()) == ped;
    if (!local && !gCamera.IsSphereVisible(pos, 2.0f))
        return;
    const float d = std::sqrt(d2);
    // Full up to 6.5 units, half at 9.75 and gone at 13.
    const int32_t v =
        d < 6.5f ? strength : static_cast<int32_t>((1.0f - (d - 6.5f) / 6.5f) * static_cast<float>(strength));
    const uint8_t grey = static_cast<uint8_t>(v);
    StoreShadowForFrame(static_cast<uint8_t>(ShadowBlend::Darken), gShadowTextures[kPed],
                        CVector(pos.x + offsetX, pos.y + offsetY, pos.z), static_cast<int16_t>(v), grey, grey, grey,
                        0, frontX, frontY, sideX, sideY, 4.0f, 1.0f, local);
}

void CShadows::StoreSunShadowForPed(CPed* ped)
{
    // Uses the vectors SetSunShadowVectors last stored for this slot; the clamp keeps a slot
    // number out of range inside the arrays.
    const int32_t s = std::clamp(CTimeCycle::ms_current.sunSlot, 0, kSunSlots - 1);
    StoreShadowForPed(ped, ms_sunOffsetX[s], ms_sunOffsetY[s], ms_sunFrontX[s], ms_sunFrontY[s], ms_sunSideX[s],
                      ms_sunSideY[s]);
}

// Lays a shadow that starts at the given local point and runs away from the sun. The centre is
// moved by the same vector that serves as front half axis, so sun.x 0.5 and length 8 make it run
// from 0 to -4 in x.
void CShadows::StoreLampShadow(CEntity* entity, int32_t effect, float localX, float localY, float heightOffset,
                               float length, float widthScale)
{
    const int32_t strength = CTimeCycle::ms_current.shadow;
    // An object tilted by more than 60 degrees casts none; the intensity below reaches 0 at the
    // same tilt.
    if (!entity || strength == 0 || entity->m_matrix.at.z < 0.5f)
        return;
    const CMatrix& m = entity->m_matrix;
    const CVector& sun = CTimeCycle::GetShadowSunDirection();
    const int32_t s = std::clamp(CTimeCycle::ms_current.sunSlot, 0, kSunSlots - 1);
    const CVector position(m.position.x + m.right.x * localX + m.up.x * localY - sun.x * length / 2.0f,
                           m.position.y + m.right.y * localX + m.up.y * localY - sun.y * length / 2.0f,
                           m.position.z + heightOffset);
    // Strength 90 gives 60 when upright and 30 when at.z is 0.75.
    const int32_t intensity =
        (static_cast<int32_t>((m.at.z - 0.5f) * static_cast<float>(strength) * 2.0f) * 2) / 3;
    StoreStaticShadow(ShadowIdentity(entity) + static_cast<uint32_t>(effect) + 51,
                      static_cast<uint8_t>(ShadowBlend::Darken), gShadowTextures[kLamp], position,
                      -sun.x * length / 2.0f, -sun.y * length / 2.0f, ms_sunSideX[s] * widthScale,
                      ms_sunSideY[s] * widthScale, static_cast<int16_t>(intensity), 0, 0, 0, 15.0f, 1.0f, 40.0f,
                      0.0f, false);
}

// Gives the player's vehicle an extra shadow for each light in reach that casts shadows, thrown
// away from that light. They are stored for one frame, beside the shadow from
// StoreShadowForVehicle.
void CShadows::StoreLightShadowsForPlayerVehicle()
{
    const int32_t strength = CTimeCycle::ms_current.lightShadow;
    CVehicle* vehicle = GetLocalPlayerVehicle();
    CPed* player = GetLocalPlayerPed();
    if (strength == 0 || !vehicle || !player || vehicle->m_modelIndex == 441 ||
        vehicle->GetVehicleKind() == VEHICLE_KIND_BIKE || vehicle->m_vehicleType == 1 ||
        vehicle->m_vehicleType == 4 || vehicle->m_vehicleType == 5)
        return;
    const CColModel* col = vehicle->GetColModel();
    if (!col)
        return;
    const CMatrix& m = vehicle->m_matrix;
    const int32_t full = (5 * strength) / 8;
    for (int32_t i = 0; i < PointLights_GetCount(); ++i) {
        const CPointLight& light = PointLights_Get(i);
        if (light.kind != 0 || !light.castsShadows ||
            (light.red == 0.0f && light.green == 0.0f && light.blue == 0.0f))
            continue;
        const CVector delta = light.position - player->GetPosition();
        const float dist = delta.Magnitude();
        // A distance of 0 has no direction, and the centre below divides by it.
        if (dist >= light.radius || dist <= 0.0f)
            continue;
        // Full inside half the radius, then down to 0 at the rim: radius 10 and dist 7.5 give
        // half.
        const int32_t intensity =
            dist < light.radius / 2.0f
                ? full
                : static_cast<int32_t>((1.0f - (2.0f * dist - light.radius) / light.radius) * static_cast<float>(full));
        const float half = (col->boundingBox.max.y - col->boundingBox.min.y) / 2.0f;
        const float width = col->boundingBox.max.x - col->boundingBox.min.x;
        const bool upright = m.at.z > 0.0f;
        const float sideHalf = upright ? width / 3.0f : width / 2.0f;
        const float sign = upright ? 1.0f : -1.0f;
        if (ms_storedCount >= kStoredCapacity)
            return;
        const float back = half - col->boundingBox.max.y;
        // Pushed 1.2 units along the line away from the light, then moved to the middle of the
        // vehicle's box.
        const CVector centre(m.position.x - 1.2f * delta.x / dist - back * m.up.x,
                             m.position.y - 1.2f * delta.y / dist - back * m.up.y, m.position.z);
        StoreShadowForFrame(static_cast<uint8_t>(ShadowBlend::Darken), gShadowTextures[kCar], centre,
                            static_cast<int16_t>(intensity), 0, 0, 0, 0, m.up.x * half, m.up.y * half,
                            sign * m.right.x * sideHalf, sign * m.right.y * sideHalf, 4.5f, 1.0f, false);
    }
}

// ---- 4. Sun vectors and ageing ---------------------------------------------------------

void CShadows::CalcSunShadowVectors(float* frontX, float* frontY, float* sideX, float* sideY, float* offsetX,
                                    float* offsetY, float sunX, float sunY)
{
    // Horizontal length of the sun vector. The results lay a shadow 1 wide, from 0.5 on the sun's
    // side of the feet to n + 0.5 beyond them: sun (0.6, 0.8) has n 1 and gives front (-0.6,
    // -0.8), side (-0.4, 0.3) and offset (-0.3, -0.4).
    float n = std::sqrt(sunX * sunX + sunY * sunY);
    // The sun straight overhead has no horizontal direction: a short shadow pointing nowhere.
    if (n < 1e-6f) {
        *frontX = *frontY = 0.0f;
        *sideX = 0.5f;
        *sideY = 0.0f;
        *offsetX = *offsetY = 0.0f;
        return;
    }
    *frontX = -sunX * (n + 1.0f) / n / 2.0f;
    *frontY = -sunY * (n + 1.0f) / n / 2.0f;
    *sideX = -sunY / n / 2.0f;
    *sideY = sunX / n / 2.0f;
    *offsetX = -sunX / 2.0f;
    *offsetY = -sunY / 2.0f;
}

void CShadows::SetSunShadowVectors(int32_t sunSlot, float sunX, float sunY)
{
    if (sunSlot < 0 || sunSlot >= kSunSlots)
        return;
    CalcSunShadowVectors(&ms_sunFrontX[sunSlot], &ms_sunFrontY[sunSlot], &ms_sunSideX[sunSlot],
                         &ms_sunSideY[sunSlot], &ms_sunOffsetX[sunSlot], &ms_sunOffsetY[sunSlot], sunX, sunY);
}

// Frees the slots that were not stored again since the last call; a temporary one stays until 5000
// ms after its last store. The refreshed marks are cleared here, so owners must store between two
// calls.
void CShadows::UpdateStaticShadows()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CStaticShadow& s : ms_static) {
        if (s.polygons && !s.refreshed && (!s.temporary || s.time + 5000u < now)) {
            FreeSlotPolygons(s);
            s.id = 0;
        }
        s.refreshed = 0;
    }
}

void CShadows::UpdatePermanentShadows()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CPermanentShadow& p : ms_permanent) {
        if (p.blend == 0)
            continue;
        // Unsigned difference, so it stays right when the millisecond clock wraps.
        const uint32_t age = now - p.creationTime;
        const uint32_t lifetime = p.lifetime;
        if (age >= lifetime) {
            p.blend = 0;
            continue;
        }
        int16_t intensity = p.intensity;
        uint8_t red = p.red, green = p.green, blue = p.blue;
        if (age >= (3u * lifetime) / 4u) {
            const uint32_t quarter = lifetime / 4u;
            // A lifetime of 8000 starts to fade at 6000 and is at half at 7000. A lifetime under 4
            // has a quarter of 0 and drops straight to nothing.
            const float f = quarter > 0 ? 1.0f - static_cast<float>(age - (3u * lifetime) / 4u) /
                                                     static_cast<float>(quarter)
                                        : 0.0f;
            intensity = static_cast<int16_t>(static_cast<float>(intensity) * f);
            red = static_cast<uint8_t>(static_cast<float>(red) * f);
            green = static_cast<uint8_t>(static_cast<float>(green) * f);
            blue = static_cast<uint8_t>(static_cast<float>(blue) * f);
        }
        // Stored again on each call to keep the static slot refreshed. False means the build left
        // no polygons, so the entry is given up; out of range returns true and the entry lives on.
        if (!StoreStaticShadow(ShadowIdentity(&p), p.blend, p.texture, p.position, p.frontX, p.frontY, p.sideX,
                               p.sideY, intensity, red, green, blue, p.zDistance, 1.0f, 40.0f, 0.0f, false))
            p.blend = 0;
    }
}

void CShadows::RemoveAllPermanentShadows()
{
    // The static slots these entries fed are freed by UpdateStaticShadows once nothing refreshes
    // them.
    for (CPermanentShadow& p : ms_permanent)
        p.blend = 0;
}
