// Coronas: the slot table, its per-frame fades and the glows, flares and trails drawn.
//   1. Textures and flare tables
//   2. Registration
//   3. The per-frame fade
//   4. Drawing

#include "src/renderer/Coronas.h"

#include <algorithm>
#include <cmath>

#include "gl3/Device.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Weather.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"
#include "src/world/Entity.h"
#include "src/world/World.h"

namespace {

// ---- 1. Textures and flare tables --------------------------------------------------------

const char* const kCoronaTextureNames[CCoronas::kTextureCount] = {
    "coronastar", "coronastar", "coronamoon", "coronareflect", "coronaheadlightline",
    "coronahex", "coronacircle", "coronaringa", "streek"};
// Index of "streek" in the names above. Render recognises a streak by comparing the corona's
// texture pointer with this entry, so the index must move with the name.
constexpr int32_t kStreakTexture = 8;

rw::Texture* gCoronaTextures[CCoronas::kTextureCount] = {};

// Position is a factor along the line from the screen centre to the glow: 1 is the glow itself, 0
// the centre, and a negative value lies on the opposite side. The colours and the intensity are
// parts of 256 of the corona's own.
struct FlareEntry {
    float position, size;
    uint16_t red, green, blue, intensity;
    int16_t texture;  // 0 ends the table
};

constexpr FlareEntry kFlareType1[] = {
    {-0.5f, 15.0f, 50, 50, 0, 200, 1},  {-1.0f, 10.0f, 50, 20, 0, 200, 2}, {-1.5f, 15.0f, 50, 0, 0, 200, 3},
    {-2.5f, 25.0f, 50, 0, 0, 200, 1},   {0.5f, 12.5f, 40, 40, 25, 200, 1}, {0.05f, 20.0f, 30, 22, 9, 200, 2},
    {1.3f, 7.5f, 50, 30, 9, 200, 3},    {0, 0, 0, 0, 0, 0, 0}};
constexpr FlareEntry kFlareType2[] = {
    {-0.5f, 15.5f, 70, 70, 70, 200, 1}, {-1.0f, 10.0f, 70, 70, 70, 200, 2}, {-1.5f, 5.5f, 50, 50, 50, 200, 3},
    {0.5f, 12.0f, 50, 50, 50, 200, 1},  {0.05f, 20.0f, 40, 40, 40, 200, 2}, {1.3f, 8.0f, 60, 60, 60, 200, 3},
    {-2.0f, 12.0f, 50, 50, 50, 200, 1}, {-2.3f, 15.0f, 40, 40, 40, 200, 2}, {-3.0f, 16.0f, 40, 40, 40, 200, 3},
    {0, 0, 0, 0, 0, 0, 0}};

// Render state values travel as pointers, so small integers are cast on the way in.
void* CoronaState(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Height is left out, so a corona far above or below the camera still counts as near.
float CoronaHorizontalDistanceSqr(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The clamp comes first because casting a float outside the byte's range is undefined.
uint8_t CoronaByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

}  // namespace

void CCoronas::Initialise()
{
    RwTexDictionary* previous = RwTexDictionaryGetCurrent();
    const int32_t slot = CTxdStore::FindSlotByName("particle");
    if (slot >= 0)
        CTxdStore::MakeCurrent(slot);
    // Textures already held are skipped: reading one again would take a second reference, which
    // the single destroy in Shutdown would not give back.
    for (int32_t i = 0; i < kTextureCount; ++i)
        if (!gCoronaTextures[i])
            gCoronaTextures[i] = RwTextureRead(kCoronaTextureNames[i], nullptr);
    RwTexDictionarySetCurrent(previous);
    for (CRegisteredCorona& c : ms_slots)
        c = CRegisteredCorona{};
    SceneLightScale = 1.0f;
    ms_cameraCutCountdown = 0;
    ms_lastLookState = 0;
}

void CCoronas::Shutdown()
{
    for (rw::Texture*& texture : gCoronaTextures) {
        if (texture)
            RwTextureDestroy(texture);
        // Null lets a later Initialise read the texture again.
        texture = nullptr;
    }
    for (CRegisteredCorona& c : ms_slots)
        c = CRegisteredCorona{};
}

rw::Texture* CCoronas::GetTexture(int32_t index)
{
    return index >= 0 && index < kTextureCount ? gCoronaTextures[index] : nullptr;
}

int32_t CCoronas::CountUsed()
{
    return static_cast<int32_t>(std::count_if(std::begin(ms_slots), std::end(ms_slots),
                                              [](const CRegisteredCorona& c) { return c.id != 0; }));
}

// Update clears the registered mark at its end, so a draw after Update uses the place stored at
// registration. The entity's matrix is read only between a registration and the end of the next
// Update, while the owner has just vouched for the entity.
CVector CCoronas::WorldPosition(const CRegisteredCorona& corona)
{
    if (!corona.entity)
        return corona.position;
    if (!corona.registered)
        return corona.lastWorldPosition;
    return MultiplyMatrixVector(corona.entity->m_matrix, corona.position);
}

// ---- 2. Registration ----------------------------------------------------------------------

void CCoronas::RegisterCorona(uint32_t id, uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity,
                              const CVector& position, float size, float drawDistance, rw::Texture* texture,
                              int8_t flareType, float heading, float depthBias, uint8_t reflectionType,
                              bool lineOfSight, bool trail, bool nearFade)
{
    const CVector& camera = gCamera.GetPosition();
    // Returning here does not free a slot the id already has: it simply goes unregistered, and
    // Update fades it out.
    if (CoronaHorizontalDistanceSqr(camera, position) > drawDistance * drawDistance)
        return;
    // This distance counts height as well. The glow is dropped below 35 and ramps up to full at
    // 50: intensity 200 at distance 41 becomes 200 x 6 / 15 = 80.
    if (nearFade) {
        const float d = (position - camera).Magnitude();
        if (d < 35.0f)
            return;
        if (d < 50.0f)
            intensity = static_cast<uint8_t>(static_cast<float>(intensity) * (d - 35.0f) / 15.0f);
    }
    CRegisteredCorona* slot = nullptr;
    // Id 0 marks a free slot, so it is kept out of the match; otherwise it would find the first
    // free slot and treat it as a live corona.
    for (CRegisteredCorona& c : ms_slots)
        if (c.id == id && id != 0) {
            slot = &c;
            break;
        }
    if (slot) {
        // Already dark and asked to stay dark: the slot is given back at once.
        if (intensity == 0 && slot->intensity == 0) {
            *slot = CRegisteredCorona{};
            return;
        }
    } else {
        for (CRegisteredCorona& c : ms_slots)
            if (c.id == 0) {
                slot = &c;
                break;
            }
        if (!slot)
            return;
        // A new corona starts dark and marked off screen, so the first Update treats it as
        // blocked; kNew keeps that Update from freeing it at intensity 0. Render then projects it
        // and clears kOffScreen if it is in view, and the next Update starts to raise it. The zero
        // test time makes Render run its sight test at the first chance.
        slot->intensity = 0;
        slot->lastVisibilityTest = 0;
        slot->flags = static_cast<uint8_t>((slot->flags | kOffScreen | kNew) & ~kTrailSightClear);
        for (CCoronaTrailPoint& p : slot->trail)
            p.valid = false;
    }
    slot->id = id;
    slot->red = red;
    slot->green = green;
    slot->blue = blue;
    slot->targetIntensity = intensity;
    slot->position = position;
    slot->lastWorldPosition = position;
    slot->size = size;
    slot->heading = heading;
    slot->drawDistance = drawDistance;
    slot->depthBias = depthBias;
    slot->texture = texture;
    slot->flareType = flareType;
    slot->reflectionType = reflectionType;
    slot->registered = true;
    // Each registration begins as a free-standing one; RegisterCoronaOnEntity attaches the entity
    // afterwards.
    slot->entity = nullptr;
    // Only the three flags the owner chooses are replaced. kOffScreen, kNew and kTrailSightClear
    // carry state between Update and Render and must survive a registration.
    slot->flags = static_cast<uint8_t>((slot->flags & ~(kLineOfSight | kTrail | kNearFade)) |
                                       (lineOfSight ? kLineOfSight : 0) | (trail ? kTrail : 0) |
                                       (nearFade ? kNearFade : 0));
}

void CCoronas::RegisterCoronaByIndex(uint32_t id, uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity,
                                     const CVector& position, float size, float drawDistance, int32_t textureIndex,
                                     int8_t flareType, float heading, float depthBias, uint8_t reflectionType,
                                     bool lineOfSight, bool trail, bool nearFade)
{
    // An index out of range gives a null texture: no glow is drawn then, but flares and the trail
    // still are.
    RegisterCorona(id, red, green, blue, intensity, position, size, drawDistance, GetTexture(textureIndex), flareType,
                   heading, depthBias, reflectionType, lineOfSight, trail, nearFade);
}

void CCoronas::RegisterCoronaOnEntity(uint32_t id, CEntity* entity, uint8_t red, uint8_t green, uint8_t blue,
                                      uint8_t intensity, const CVector& offset, int32_t textureIndex, float size,
                                      float drawDistance, float heading, float depthBias, int8_t flareType,
                                      uint8_t reflectionType, bool lineOfSight, bool trail, bool nearFade)
{
    if (!entity)
        return;
    // Registration works on the world position, since its distance tests need it; the slot is then
    // looked up again and switched to the entity and its offset. If registration returned early
    // for distance, a slot from an earlier frame is still found and moved, but its registered mark
    // stays as it was, so it can go on fading.
    const CVector world = MultiplyMatrixVector(entity->m_matrix, offset);
    RegisterCoronaByIndex(id, red, green, blue, intensity, world, size, drawDistance, textureIndex, flareType,
                          heading, depthBias, reflectionType, lineOfSight, trail, nearFade);
    for (CRegisteredCorona& c : ms_slots)
        if (c.id == id && id != 0) {
            c.entity = entity;
            c.position = offset;
            c.lastWorldPosition = world;
            break;
        }
}

// Moves a corona that is already lit. Neither the target intensity nor the registered mark is
// touched, so this call alone does not keep it alive. An attached corona is cut loose from its
// entity, and an id without a slot does nothing.
void CCoronas::UpdateCoronaPosition(uint32_t id, const CVector& position, float drawDistance, float heading)
{
    if (CoronaHorizontalDistanceSqr(gCamera.GetPosition(), position) > drawDistance * drawDistance)
        return;
    for (CRegisteredCorona& c : ms_slots) {
        if (c.id != id || id == 0)
            continue;
        if (c.intensity == 0) {
            c = CRegisteredCorona{};
        } else {
            c.entity = nullptr;
            c.position = position;
            c.lastWorldPosition = position;
            c.heading = heading;
        }
        return;
    }
}

// ---- 3. The per-frame fade ----------------------------------------------------------------

void CCoronas::Update()
{
    const float ts = CTimer::GetTimeStep();
    // Recovers by 0.03 per unit of time step and loses 0.06 further down while corona 2 is
    // visible. With a time step of 1, a steady view of it lowers the scale by a net 0.03 an Update
    // until it reaches the floor of 0.6.
    SceneLightScale = std::min(SceneLightScale + 0.03f * ts, 1.0f);

    const CCam& cam = gCamera.ActiveCam();
    // Each condition has its own bit, so any change of view changes the sum.
    const int32_t look = (cam.lookedLeft ? 1 : 0) + (cam.lookedRight ? 2 : 0) + (cam.lookedBehind ? 4 : 0) +
                         (gCamera.GetLookDirection() == 0 ? 8 : 0);
    // A change of view lets coronas jump to full brightness for three Updates, with the count at
    // 3, 2 and 1. One would not do: kOffScreen comes from the last Render, so a corona that has
    // just come into view is still blocked in the Update that notices the change.
    if (look != ms_lastLookState)
        ms_cameraCutCountdown = 3;
    else if (ms_cameraCutCountdown > 0)
        --ms_cameraCutCountdown;
    ms_lastLookState = look;

    const CVector& camera = gCamera.GetPosition();
    // A fade between 0 and 255 takes 17 units of time step.
    const float step = 15.0f * ts;
    for (CRegisteredCorona& c : ms_slots) {
        if (c.id == 0)
            continue;
        // The owner did not register it since the last Update, so it heads for darkness.
        if (!c.registered)
            c.targetIntensity = 0;
        bool blocked = (c.flags & kOffScreen) != 0;
        // The world query runs only for coronas that asked for it and were on screen in the last
        // Render.
        if (!blocked && (c.flags & kLineOfSight))
            blocked = !CWorld::IsLineOfSightClear(WorldPosition(c), camera, true, false, false, false, false, false,
                                                  false);
        float intensity = c.intensity;
        if (blocked) {
            intensity = std::max(intensity - step, 0.0f);
        } else {
            const float target = c.targetIntensity;
            // With a step of 15, an intensity of 100 and a target of 200 give 115, or 200 at once
            // after a change of view. Falling is never instant.
            if (intensity < target)
                intensity = ms_cameraCutCountdown != 0 ? target : std::min(intensity + step, target);
            else
                intensity = std::max(intensity - step, target);
            if (c.id == 2)
                SceneLightScale = std::max(SceneLightScale - 0.06f * ts, 0.6f);
        }
        c.intensity = static_cast<uint8_t>(intensity);
        // This also frees a registered corona that has been blocked until dark; its owner's next
        // registration then takes a slot as a new one. The kNew test spares a corona that has not
        // yet had its first Render.
        if (c.intensity == 0 && !(c.flags & kNew)) {
            c = CRegisteredCorona{};
            continue;
        }
        c.flags &= static_cast<uint8_t>(~kNew);
        // Cleared last, because WorldPosition above still needs it. The owner has to register
        // again before the next Update.
        c.registered = false;
    }
}

// ---- 4. Drawing ----------------------------------------------------------------------------

namespace {

// The glows drawn in a row under one texture and depth test go as one triangle list, each
// fan split as a fan is drawn: (0, 1, 2), (0, 2, 3).
struct CoronaQuadBatch {
    // Six vertices a quad, as a triangle list repeats two of the fan's four corners.
    static constexpr int32_t kQuads = 128;
    RwIm2DVertex vertices[kQuads * 6];
    int32_t quads = 0;
    const void* raster = nullptr;
    uintptr_t depthTest = 0;
    bool known = false;  // raster and depthTest hold what was last set
};
CoronaQuadBatch gCoronaQuads;

// Must run before any render state changes, because the pending quads are drawn under the states
// in force at this moment.
void CoronaDrawQuads()
{
    if (gCoronaQuads.quads > 0)
        RwIm2DRenderPrimitive(rwPRIMTYPETRILIST, gCoronaQuads.vertices, gCoronaQuads.quads * 6);
    gCoronaQuads.quads = 0;
}

void CoronaBeginQuads()
{
    // Other passes change the states between frames, so the raster and depth test remembered from
    // the last Render no longer count.
    gCoronaQuads.quads = 0;
    gCoronaQuads.known = false;
}

// The pending glows are drawn before a state they were not drawn under is set.
void CoronaSetStates(rw::Texture* texture, uintptr_t depthTest)
{
    rw::Raster* raster = texture ? RwTextureGetRaster(texture) : nullptr;
    if (!gCoronaQuads.known || raster != gCoronaQuads.raster || depthTest != gCoronaQuads.depthTest)
        CoronaDrawQuads();
    gCoronaQuads.raster = raster;
    gCoronaQuads.depthTest = depthTest;
    gCoronaQuads.known = true;
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, CoronaState(depthTest));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
}

void CoronaAddQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, float x, float y, float z, float w, float h,
                   float recipZ, float angle)
{
    RwIm2DVertex fan[4];
    if (!Sprite_RotatedQuadFan(r, g, b, intensity, 255, x, y, z, w, h, recipZ, angle, fan))
        return;
    // The states are still those the full batch was gathered under, so it can be drawn here and
    // filled again from the start.
    if (gCoronaQuads.quads == CoronaQuadBatch::kQuads)
        CoronaDrawQuads();
    RwIm2DVertex* v = gCoronaQuads.vertices + gCoronaQuads.quads * 6;
    v[0] = fan[0];
    v[1] = fan[1];
    v[2] = fan[2];
    v[3] = fan[0];
    v[4] = fan[2];
    v[5] = fan[3];
    ++gCoronaQuads.quads;
}

void CoronaTrailVertex(RwIm2DVertex* v, const CCoronaTrailPoint& p, int32_t age)
{
    // Half brightness at the newest point, fading with age: a red of 200 gives 100 at age 0, 50 at
    // age 3 and 16 at age 5. As the blend adds colour, darker means fainter.
    const float k = static_cast<float>(6 - age) / 6.0f * 128.0f / 256.0f;
    RwIm2DVertexSetScreenX(v, p.x);
    RwIm2DVertexSetScreenY(v, p.y);
    RwIm2DVertexSetScreenZ(v, RwIm2DGetNearScreenZ());
    RwIm2DVertexSetCameraZ(v, 1.0f);
    RwIm2DVertexSetRecipCameraZ(v, 1.0f);
    RwIm2DVertexSetIntRGBA(v, CoronaByte(p.red * k), CoronaByte(p.green * k), CoronaByte(p.blue * k), 255);
}

}  // namespace

void CCoronas::Render()
{
    RwHelper_DebugGroupMarker("CCoronas::Render");
    // The glows add to the picture and leave the depth buffer alone, so they cannot hide each
    // other or what is drawn later.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, CoronaState(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, CoronaState(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, CoronaState(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, CoronaState(rwBLENDONE));
    Sprite_InitBuffer();
    CoronaBeginQuads();

    // The screen is the raster of the camera drawing (the projection's own).
    float screenWidth = 0.0f, screenHeight = 0.0f;
    // Without a camera or its frame buffer the size stays 0 x 0, and a corona projected to a
    // positive position counts as off screen.
    if (const rw::Camera* camera = rw::Engine::currentCamera(); camera && camera->frameBuffer) {
        int32_t width = 0, height = 0;
        rw::gl3::screenSpaceSize(camera, &width, &height);
        screenWidth = static_cast<float>(width);
        screenHeight = static_cast<float>(height);
    }
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CVector& source = gCamera.ActiveCam().source;
    bool anyTrail = false;

    for (CRegisteredCorona& c : ms_slots) {
        // Shifted from the oldest end so that no point is overwritten before it is copied. The
        // newest entry is invalid until this frame sets it, so a frame without a point leaves a
        // gap in the trail.
        for (int32_t i = 5; i > 0; --i)
            c.trail[i] = c.trail[i - 1];
        c.trail[0].valid = false;
        // A corona at intensity 0 with a target above it must still be projected: only that clears
        // kOffScreen and lets Update raise it.
        if (c.id == 0 || (c.intensity == 0 && c.targetIntensity == 0))
            continue;
        const CVector world = WorldPosition(c);
        CVector screen;
        float widthScale = 0.0f, heightScale = 0.0f;
        if (!ProjectWorldToScreen(world, &screen, &widthScale, &heightScale, 1)) {
            c.flags = static_cast<uint8_t>((c.flags | kOffScreen) & ~kTrailSightClear);
            continue;
        }
        c.flags &= static_cast<uint8_t>(~kOffScreen);
        // A centre outside the screen only sets the flag. The glow is still drawn below while
        // Update fades it, so it does not vanish when its centre crosses the edge.
        if (screen.x < 0.0f || screen.y < 0.0f || screen.x > screenWidth || screen.y > screenHeight)
            c.flags |= kOffScreen;

        if (!(c.flags & kOffScreen)) {
            // The sight test for trails is repeated at most every two seconds. The unsigned
            // difference stays right when the millisecond clock wraps.
            if (c.lastVisibilityTest == 0 || now - c.lastVisibilityTest >= 2000u) {
                c.lastVisibilityTest = now;
                const bool clear = CWorld::IsLineOfSightClear(world, source, true, true, false, false, false, true,
                                                              false);
                c.flags = static_cast<uint8_t>(clear ? (c.flags | kTrailSightClear) : (c.flags & ~kTrailSightClear));
            }
            if (c.flags & kTrailSightClear) {
                CCoronaTrailPoint& p = c.trail[0];
                p.x = static_cast<int16_t>(std::clamp(screen.x, -32768.0f, 32767.0f));
                p.y = static_cast<int16_t>(std::clamp(screen.y, -32768.0f, 32767.0f));
                p.red = c.red;
                p.green = c.green;
                p.blue = c.blue;
                p.valid = true;
                // A jump of more than 50 pixels on either axis, as after a camera cut, would draw
                // a long false streak. Dropping the new point costs one gap: the next frame finds
                // no valid predecessor and starts afresh.
                const CCoronaTrailPoint& prev = c.trail[1];
                if (prev.valid && (std::abs(p.x - prev.x) > 50 || std::abs(p.y - prev.y) > 50))
                    p.valid = false;
            }
        }
        anyTrail |= (c.flags & kTrail) != 0;

        const float z = screen.z;
        // The trail point has been recorded by now, so a corona that is dark or too far for a glow
        // still keeps its trail.
        if (c.intensity == 0 || z >= c.drawDistance)
            continue;
        // Coronas with kLineOfSight are faded by the world query in Update and are drawn whole
        // over the scene; the others leave hiding to the depth buffer.
        const uintptr_t depthTest = (c.flags & kLineOfSight) ? 0 : 1;
        float v = c.intensity;
        const float half = c.drawDistance / 2.0f;
        // Fades over the far half of the range: with a draw distance of 100, a depth of 75 leaves
        // half the intensity.
        if (z > half)
            v *= 1.0f - (z - half) / half;
        const float recip = 1.0f / z;
        // At a Foggyness of 1 and a depth of 40 or more this is 2: the glow is drawn twice as
        // large with half the colour.
        const float fog = 1.0f + CWeather::Foggyness * std::min(z, 40.0f) / 40.0f;
        if (c.texture) {
            // Corona 1 is set just inside the far clip, so that nearer scenery can cover it. The
            // bias pulls a glow towards the camera; the reciprocal depth still comes from the true
            // z.
            float depth = c.id == 1 ? gCameraFarClip * 0.95f : z;
            depth -= c.depthBias;
            CoronaSetStates(c.texture, depthTest);
            const uint8_t r = CoronaByte(c.red / fog), g = CoronaByte(c.green / fog), b = CoronaByte(c.blue / fog);
            if (c.texture == gCoronaTextures[kStreakTexture]) {
                // The streak's shape follows the heading. At 0 or pi, e is 1 and the streak is
                // wide and flat (6.5 by 0.15); at pi / 2, e is 0 and it is narrow and taller (0.5
                // by 0.35).
                const float e = std::pow(1.0f - 2.0f * c.heading / 3.14159265f, 8.0f);
                const float w = widthScale * c.size * (6.0f * e + 0.5f);
                const float h = heightScale * c.size * fog * std::max(0.35f - 0.36f * e, 0.15f);
                CoronaAddQuad(r, g, b, CoronaByte(v), screen.x, screen.y, depth, w, h, recip, 0.0f);
            } else {
                // The angle grows as the depth shrinks, so the glow turns as the camera nears it:
                // 0.5 at depth 40, 1 at depth 20.
                CoronaAddQuad(r, g, b, CoronaByte(v), screen.x, screen.y, depth, widthScale * c.size * fog,
                              heightScale * c.size * fog, recip, 20.0f * recip);
            }
        }
        if (c.flareType == 1 || c.flareType == 2) {
            const FlareEntry* table = c.flareType == 1 ? kFlareType1 : kFlareType2;
            const float cx = screenWidth / 2.0f, cy = screenHeight / 2.0f;
            for (const FlareEntry* f = table; f->texture != 0; ++f) {
                // Flare textures 1 to 3 are entries 5 to 7 of the texture table.
                CoronaSetStates(gCoronaTextures[4 + f->texture], depthTest);
                // With the centre at 320 and the glow at 420, a position of -0.5 puts the flare at
                // 270 and 1.3 puts it at 450.
                const float x = cx + (screen.x - cx) * f->position, y = cy + (screen.y - cy) * f->position;
                // Flares have a fixed height in pixels whatever the depth; the width follows the
                // projection's own ratio, so they keep their shape on a wide screen.
                const float w = heightScale > 0.0f ? f->size * 4.0f * widthScale / heightScale : 0.0f;
                CoronaAddQuad(CoronaByte(c.red * f->red / 256.0f), CoronaByte(c.green * f->green / 256.0f),
                              CoronaByte(c.blue * f->blue / 256.0f), CoronaByte(v * f->intensity / 256.0f), x, y, z, w,
                              f->size * 4.0f, recip, 0.0f);
            }
        }
    }

    // The last glows must go out before the states change for the trails.
    CoronaDrawQuads();
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, CoronaState(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, CoronaState(0));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, CoronaState(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, CoronaState(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    if (anyTrail) {
        // Every trail segment in one line list, in the order they were drawn one by one:
        // the states are the same for all of them.
        static RwIm2DVertex lines[kCapacity * 5 * 2];
        // Cannot pass the array's 560: 56 slots with at most five segments of two vertices.
        int32_t count = 0;
        for (const CRegisteredCorona& c : ms_slots) {
            if (c.id == 0 || !(c.flags & kTrail))
                continue;
            for (int32_t age = 0; age < 5; ++age) {
                // A segment needs both its ends, so one invalid point breaks the line on either
                // side of it.
                if (!c.trail[age].valid || !c.trail[age + 1].valid)
                    continue;
                CoronaTrailVertex(&lines[count++], c.trail[age], age);
                CoronaTrailVertex(&lines[count++], c.trail[age + 1], age + 1);
            }
        }
        if (count > 0)
            RwIm2DRenderPrimitive(rwPRIMTYPELINELIST, lines, count);
    }
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, CoronaState(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, CoronaState(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, CoronaState(1));
    // The passes after this one (and the scene's post pass) draw with the usual blend.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, CoronaState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, CoronaState(rwBLENDINVSRCALPHA));
}
