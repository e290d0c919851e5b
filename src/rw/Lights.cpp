// The scene lights.
//  1. The render services' defaults (the time cycle installs its own)
//  2. Creation and destruction
//  3. Time-of-day colours
//  4. Per-draw colour settings
//  5. Extra directional lights

#include "src/rw/Lights.h"

#include <algorithm>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/core/HookRegistry.h"
#include "src/renderer/Weather.h"
#include "src/rw/RenderServices.h"

// ---- 1. The render services' defaults ----

RenderColour RenderServices::TimeCycleAmbient() { return {0.25f, 0.25f, 0.2f}; }
// The object ambient here equals the plain one; the two part only in Lights_SetTimeOfDayColours,
// which raises the object colour by half again.
RenderColour RenderServices::TimeCycleObjectAmbient() { return {0.25f, 0.25f, 0.2f}; }
float RenderServices::TimeCycleDirectionalIntensity() { return 1.0f; }
// A unit vector (0.36 + 0.64 = 1) that is not vertical, as the sun basis in
// Lights_SetTimeOfDayColours needs.
CVector RenderServices::TimeCycleSunDirection() { return CVector(0.0f, 0.6f, 0.8f); }
void RenderServices::TimeCycleFogColour(int& red, int& green, int& blue) { red = green = blue = 0; }
bool RenderServices::CameraInShelteredZone() { return false; }

namespace {

RenderServices gLightsDefaultServices;
// Never null: it starts at the defaults and RenderServices_Set turns null back into them, so the
// code below calls through it unchecked.
RenderServices* gRenderServices = &gLightsDefaultServices;
GAME_HOOK_OBJECT("RenderServices", RenderServices, gRenderServices, &gLightsDefaultServices, TimeCycleAmbient,
                 TimeCycleObjectAmbient, TimeCycleDirectionalIntensity, TimeCycleSunDirection, TimeCycleFogColour,
                 CameraInShelteredZone);

RpLight* gLightAmbient = nullptr;
RpLight* gLightDirectional = nullptr;
RpLight* gLightsExtra[kLightsExtraDirectionals] = {};
int32_t gLightsExtraStrength[kLightsExtraDirectionals] = {};
int gLightsExtraCount = 0;
// The frame colours in here are the base that the per-draw settings start from and return to.
LightsColours gLightsColours = {};
float gLightsMultiplier = 1.0f;

RwRGBAReal LightsRgb(float r, float g, float b) { return RwRGBAReal{r, g, b, 1.0f}; }

// Creation can fail for one light and not another, so the colour setters go through here and a
// missing light is skipped.
void LightsApply(RpLight* light, const RwRGBAReal& colour)
{
    if (light)
        RpLightSetColor(light, &colour);
}

// A directional light on a frame of its own.
RpLight* LightsCreateDirectional(uint32_t flags, const RwRGBAReal& colour)
{
    RpLight* light = RpLightCreate(rpLIGHTDIRECTIONAL);
    if (!light)
        return nullptr;
    RpLightSetFlags(light, flags);
    RpLightSetColor(light, &colour);
    RpLightSetRadius(light, 2.0f);
    // The light takes its direction from a frame, so without one it is of no use and is destroyed
    // again instead of being returned half built.
    RwFrame* frame = RwFrameCreate();
    if (!frame) {
        RpLightDestroy(light);
        return nullptr;
    }
    RpLightSetFrame(light, frame);
    return light;
}

// Takes the pointer by reference so that the caller's global or array slot becomes null and a
// repeated call does nothing.
void LightsDestroyWithFrame(RpWorld* world, RpLight*& light)
{
    if (!light)
        return;
    if (world)
        RpWorldRemoveLight(world, light);
    // The frame is fetched before the light lets go of it, since afterwards the light no longer
    // knows it. Detaching comes before RwFrameDestroy so that the light is never tied to a freed
    // frame.
    RwFrame* frame = RpLightGetFrame(light);
    RpLightSetFrame(light, nullptr);
    if (frame)
        RwFrameDestroy(frame);
    RpLightDestroy(light);
    light = nullptr;
}

}  // namespace

// Keeps the pointer and copies nothing, so the object must live until another one is set. Null
// brings the defaults back.
void RenderServices_Set(RenderServices* services)
{
    gRenderServices = services ? services : &gLightsDefaultServices;
}

RenderServices& RenderServices_Get() { return *gRenderServices; }

// ---- 2. Creation and destruction ----

RpWorld* Lights_Create(RpWorld* world)
{
    if (!world)
        return nullptr;
    // Each light may fail by itself; the rest are still made and added, and the world is returned
    // either way.
    gLightAmbient = RpLightCreate(rpLIGHTAMBIENT);
    if (gLightAmbient) {
        RpLightSetFlags(gLightAmbient, rpLIGHTLIGHTATOMICS);
        const RwRGBAReal ambient = LightsRgb(0.25f, 0.25f, 0.2f);
        RpLightSetColor(gLightAmbient, &ambient);
    }
    gLightDirectional = LightsCreateDirectional(rpLIGHTLIGHTATOMICS, LightsRgb(1.0f, 0.85f, 0.45f));
    if (gLightDirectional) {
        // Only a starting direction: Lights_SetTimeOfDayColours overwrites all three axes of this
        // frame.
        const RwV3d axis = {1.0f, 1.0f, 0.0f};
        RwFrameRotate(RpLightGetFrame(gLightDirectional), &axis, 160.0f, rwCOMBINEPRECONCAT);
    }
    // Flags 0 means these light nothing yet. They stay in the world all the time, and
    // Lights_AddExtraDirectional switches one on by its flag.
    for (RpLight*& extra : gLightsExtra)
        extra = LightsCreateDirectional(0, LightsRgb(1.0f, 0.5f, 0.0f));
    gLightsExtraCount = 0;

    if (gLightAmbient)
        RpWorldAddLight(world, gLightAmbient);
    if (gLightDirectional)
        RpWorldAddLight(world, gLightDirectional);
    for (RpLight* extra : gLightsExtra)
        if (extra)
            RpWorldAddLight(world, extra);
    return world;
}

// With a null world the lights are destroyed without being removed from one first. The ambient
// light has no frame, so it is not sent through LightsDestroyWithFrame.
void Lights_Destroy(RpWorld* world)
{
    if (gLightAmbient) {
        if (world)
            RpWorldRemoveLight(world, gLightAmbient);
        RpLightDestroy(gLightAmbient);
        gLightAmbient = nullptr;
    }
    LightsDestroyWithFrame(world, gLightDirectional);
    for (RpLight*& extra : gLightsExtra)
        LightsDestroyWithFrame(world, extra);
    gLightsExtraCount = 0;
}

// ---- 3. Time-of-day colours ----

void Lights_SetTimeOfDayColours(RpWorld*)
{
    if (gLightAmbient) {
        const RenderColour a = gRenderServices->TimeCycleAmbient();
        const RenderColour o = gRenderServices->TimeCycleObjectAmbient();
        const float m = gLightsMultiplier;
        gLightsColours.frameAmbient = LightsRgb(a.red * m, a.green * m, a.blue * m);
        // Object ambient is half again as bright: 0.2 with multiplier 1 becomes 0.3. It is only
        // stored here, and Lights_SetAlternateAmbient puts it on the light.
        gLightsColours.frameObjectAmbient = LightsRgb(o.red * m * 1.5f, o.green * m * 1.5f, o.blue * m * 1.5f);
        // The flash replaces both ambient colours with full white, whatever the multiplier, unless
        // the camera is in a sheltered zone. The directional colour is left as it is.
        if (CWeather::LightningFlash && !gRenderServices->CameraInShelteredZone()) {
            gLightsColours.frameAmbient = LightsRgb(1.0f, 1.0f, 1.0f);
            gLightsColours.frameObjectAmbient = LightsRgb(1.0f, 1.0f, 1.0f);
        }
        LightsApply(gLightAmbient, gLightsColours.frameAmbient);
    }
    if (gLightDirectional) {
        const float d = gRenderServices->TimeCycleDirectionalIntensity() * gLightsMultiplier;
        gLightsColours.frameDirectional = LightsRgb(d, d, d);
        LightsApply(gLightDirectional, gLightsColours.frameDirectional);

        const CVector s = gRenderServices->TimeCycleSunDirection();
        // Builds a right-angled basis around the sun direction s. For s = (0, 0.6, 0.8) the
        // product with the z axis is (-0.6, 0, 0), normalised to u = (-1, 0, 0); then r = (0, 0.8,
        // -0.6) and the at axis is (0, -0.6, -0.8). The direction must not be vertical, because
        // the first product would be zero and give no axis.
        CVector u = CrossProduct(CVector(0.0f, 0.0f, 1.0f), s);
        u.Normalise();
        const CVector r = CrossProduct(u, s);
        RwFrame* frame = RpLightGetFrame(gLightDirectional);
        RwMatrix* matrix = RwFrameGetMatrix(frame);
        matrix->right = {r.x, r.y, r.z};
        matrix->up = {u.x, u.y, u.z};
        matrix->at = {-s.x, -s.y, -s.z};
        // The axes were written straight into the matrix, so the engine must be told twice: the
        // matrix that its cached properties are stale, and the frame that what hangs on it must be
        // brought up to date.
        RwMatrixMarkChanged(matrix);
        RwFrameUpdateObjects(frame);
    }
}

// ---- 4. Per-draw colour settings ----

void Lights_SetAmbientGrey(float v)
{
    // The stored colours stay untouched, so Lights_RestoreColours brings the ambient back. The
    // directional light also needs Lights_EnableDirectional.
    LightsApply(gLightAmbient, LightsRgb(v, v, v));
    Lights_DisableDirectional();
}

// Scales from the frame colours, not the last applied ones, so calls do not add up: 0.5 twice
// still gives half, not a quarter.
void Lights_ScaleColours(float f)
{
    const RwRGBAReal& a = gLightsColours.frameAmbient;
    const RwRGBAReal& d = gLightsColours.frameDirectional;
    gLightsColours.ambient = LightsRgb(a.red * f, a.green * f, a.blue * f);
    gLightsColours.directional = LightsRgb(d.red * f, d.green * f, d.blue * f);
    LightsApply(gLightAmbient, gLightsColours.ambient);
    LightsApply(gLightDirectional, gLightsColours.directional);
}

void Lights_SetBrightColours()
{
    const RwRGBAReal& d = gLightsColours.frameDirectional;
    gLightsColours.ambient = LightsRgb(0.6f, 0.6f, 0.6f);
    // Moves each channel 40% of the way to white: 0.5 becomes 0.5 + 0.5 * 0.4 = 0.7, and 1 stays
    // 1.
    gLightsColours.directional = LightsRgb(d.red + (1.0f - d.red) * 0.4f, d.green + (1.0f - d.green) * 0.4f,
                                           d.blue + (1.0f - d.blue) * 0.4f);
    LightsApply(gLightAmbient, gLightsColours.ambient);
    LightsApply(gLightDirectional, gLightsColours.directional);
}

// Restores colours only; a directional light switched off by its flags stays off.
void Lights_RestoreColours()
{
    LightsApply(gLightAmbient, gLightsColours.frameAmbient);
    LightsApply(gLightDirectional, gLightsColours.frameDirectional);
}

// Clears the flags and keeps the colour, so enabling it again shows whatever colour was applied
// last, even one applied while it was off.
void Lights_DisableDirectional()
{
    if (gLightDirectional)
        RpLightSetFlags(gLightDirectional, 0);
}

void Lights_EnableDirectional()
{
    if (gLightDirectional)
        RpLightSetFlags(gLightDirectional, rpLIGHTLIGHTATOMICS);
}

// These three change the ambient colour alone and leave gLightsColours as it is, so any of them
// can follow another in any order.
void Lights_SetDefaultAmbient() { LightsApply(gLightAmbient, gLightsColours.frameAmbient); }
void Lights_SetAlternateAmbient() { LightsApply(gLightAmbient, gLightsColours.frameObjectAmbient); }
void Lights_SetFullAmbient() { LightsApply(gLightAmbient, LightsRgb(1.0f, 1.0f, 1.0f)); }

// ---- 5. Extra directional lights ----

void Lights_AddExtraDirectional(RpWorld*, float x, float y, float z, float red, float green, float blue)
{
    const int32_t strength = static_cast<int32_t>(std::max({red, green, blue}));
    int slot = gLightsExtraCount;
    if (gLightsExtraCount >= kLightsExtraDirectionals) {
        // All slots are taken, so look for the weakest. With strengths 3, 1, 2, 1 the strict
        // comparison settles on slot 1, the first of the equals.
        slot = 0;
        for (int i = 1; i < kLightsExtraDirectionals; i++)
            if (gLightsExtraStrength[i] < gLightsExtraStrength[slot])
                slot = i;
        // A tie keeps the light already there; only a stronger newcomer replaces it.
        if (gLightsExtraStrength[slot] >= strength)
            return;
    }
    RpLight* light = gLightsExtra[slot];
    if (!light)
        return;
    LightsApply(light, LightsRgb(red, green, blue));
    RwFrame* frame = RpLightGetFrame(light);
    RwMatrix* matrix = RwFrameGetMatrix(frame);
    // Only the at axis is written, since a directional light takes its direction from it; right
    // and up keep their old values.
    matrix->at = {-x, -y, -z};
    RwMatrixMarkChanged(matrix);
    RwFrameUpdateObjects(frame);
    RpLightSetFlags(light, rpLIGHTLIGHTATOMICS);
    gLightsExtraStrength[slot] = strength;
    // Replacing a light leaves the count at its limit: min(4 + 1, 4) = 4.
    gLightsExtraCount = std::min(gLightsExtraCount + 1, static_cast<int>(kLightsExtraDirectionals));
}

void Lights_RemoveExtraDirectionals()
{
    // Slots fill from 0 upwards, so only those below the count can be lit. The strengths stay
    // behind, but each slot gets a new one before the count covers it again.
    for (int i = 0; i < gLightsExtraCount; i++)
        if (gLightsExtra[i])
            RpLightSetFlags(gLightsExtra[i], 0);
    gLightsExtraCount = 0;
}

// Takes effect at the next Lights_SetTimeOfDayColours; colours already stored are not rescaled.
void Lights_SetMultiplier(float multiplier) { gLightsMultiplier = multiplier; }

RpLight* Lights_GetAmbient() { return gLightAmbient; }
RpLight* Lights_GetDirectional() { return gLightDirectional; }
RpLight* Lights_GetExtraDirectional(int slot)
{
    return slot >= 0 && slot < kLightsExtraDirectionals ? gLightsExtra[slot] : nullptr;
}
int Lights_GetExtraDirectionalCount() { return gLightsExtraCount; }
int32_t Lights_GetExtraDirectionalStrength(int slot)
{
    // A slot at or above the count still answers the strength of its last use, so check the count
    // first.
    return slot >= 0 && slot < kLightsExtraDirectionals ? gLightsExtraStrength[slot] : 0;
}
// A reference to the live colours: writing to the frame fields changes what later restore and
// scale calls apply.
LightsColours& Lights_GetColours() { return gLightsColours; }
