// The dashboard.
//   1. Textures, tables and state
//   2. The default world and the server calls
//   3. Initialise and shutdown
//   4. Numbers
//   5. Arcs
//   6. The launch start
//   7. Draw
//   8. Buttons

#include "hud/Speedometer.h"

#include <cmath>

#include "gl3/Device.h"
#include "hud/ImGuiOverlay.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"
#include "src/core/Timer.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/skel/apple/MainThread.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "src/touch/TouchLayout.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

// ---- 1. Textures, tables and state ----

namespace {

// In the order they are read.
enum SpeedoTexture : int32_t {
    // These values index both kSpeedoTextureNames and gSpeedoTextures, so a new entry needs its
    // name at the same position in that table. The table's size is fixed by the count, so a
    // forgotten name compiles and leaves a null pointer at the end.
    kSpeedoCentre, kSpeedoDoors, kSpeedoEngine, kSpeedoFuel, kSpeedoEfuel, kSpeedoH, kSpeedoHealth, kSpeedoL,
    kSpeedoLeft, kSpeedoRight, kSpeedoScale, kSpeedoScale2, kSpeedoScale3, kSpeedoScale4, kSpeedoScale5,
    kSpeedoScale6, kSpeedoArrow, kSpeedoArrowA, kSpeedoBlinker, kSpeedoABlinker, kSpeedoBlink, kSpeedoLScale,
    kSpeedoLScale2, kSpeedoLBlip, kSpeedoLBar, kSpeedoLBar2, kSpeedoLBar3, kSpeedoLRocket, kSpeedoLHelp,
    kSpeedoDigitStrip, kSpeedoKm, kSpeedoPercent, kSpeedoTextureCount
};
constexpr const char* kSpeedoTextureNames[kSpeedoTextureCount] = {
    "speedo_center", "speedo_doors", "speedo_engine", "speedo_fuel", "speedo_efuel", "speedo_H", "speedo_health",
    "speedo_L", "speedo_left", "speedo_right", "speedo_scale", "speedo_scale2", "speedo_scale3", "speedo_scale4",
    "speedo_scale5", "speedo_scale6", "speedo_arrow", "speedo_arrowa", "speedo_blinker", "speedo_ablinker",
    "speedo_blink", "speedo_lscale", "speedo_lscale2", "speedo_lblip", "speedo_lbar", "speedo_lbar2",
    "speedo_lbar3", "speedo_lrocket", "speedo_lhelp", "speedo_digits", "speedo_KM", "speedo_percent",
};

// Spans of the digits on the 820-unit strip.
constexpr float kSpeedoDigitStart[10] = {6, 84, 154, 239, 317, 398, 475, 573, 650, 738};
constexpr float kSpeedoDigitEnd[10] = {78, 140, 226, 310, 387, 467, 549, 639, 722, 811};
constexpr float kSpeedoStripWidth = 820.0f;

constexpr int32_t kSpeedoArcMaxSteps = 60;
// The centre once, then a rim point and the centre again for each step: 1 + 2 * 60 = 121.
constexpr int32_t kSpeedoArcMaxVertices = 1 + 2 * kSpeedoArcMaxSteps;
constexpr uint32_t kSpeedoCountdownMs = 3000;
constexpr uint32_t kSpeedoBoostMs = 1000;
constexpr uint8_t kSpeedoDimAlpha = 80;

constexpr Sprite2dColour kSpeedoWhite{255, 255, 255, 255};
constexpr Sprite2dColour kSpeedoGreen{0, 160, 0, 255};
constexpr Sprite2dColour kSpeedoRed{160, 0, 0, 255};
constexpr Sprite2dColour kSpeedoCountdownColour{255, 223, 67, 255};
constexpr Sprite2dColour kSpeedoBoostColour{127, 205, 67, 255};

Sprite2d gSpeedoTextures[kSpeedoTextureCount];
// One entry per whole degree, read through SpeedoAngleIndex.
float gSpeedoSin[360], gSpeedoCos[360];
bool gSpeedoTablesFilled = false;

// The dashboard's own state.
int32_t gSpeedoMode = kLaunchNormal;
// Shared clock of the countdown and the boost: armed frames keep restamping it, and the end of the
// countdown stamps it again for the boost.
uint32_t gSpeedoLaunchStart = 0;
// Launch gauge, kept within 0 to 100. It moves during the countdown, and its value when the
// countdown ends decides the boost.
float gSpeedoGauge = 0.0f;
uint32_t gSpeedoGaugeTime = 0;
// Tint read by Speedometer_DrawDigit. Whoever changes it must put white back, or the digits drawn
// next take the colour too.
Sprite2dColour gSpeedoDigitColour = kSpeedoWhite;

void SpeedoFillTables()
{
    for (int32_t a = 0; a < 360; ++a) {
        const double r = double(a) * 3.14159265358979323846 / 180.0;
        gSpeedoSin[a] = float(std::sin(r));
        gSpeedoCos[a] = float(std::cos(r));
    }
    gSpeedoTablesFilled = true;
}

// Angles index the tables by their whole degrees, wrapped into 0..359.
int32_t SpeedoAngleIndex(float degrees)
{
    // The remainder keeps the sign of a negative angle, hence the second step: -90 becomes 270,
    // and 360 becomes 0.
    const auto whole = int64_t(degrees);
    return int32_t(((whole % 360) + 360) % 360);
}

// The dashboard's units for this frame.
struct SpeedoScreen {
    // c is the screen's middle in pixels and u is 1/448 of its height, used across as well so that
    // pictures keep their proportions. Box takes both x values first, as offsets from the middle,
    // then both y values from the top. At 1792 by 896, Box(-40, 40, 358, 438) spans x 816 to 976
    // and y 716 to 876.
    float c, u, width;
    CRect Box(float x0, float x1, float y0, float y1) const { return CRect(c + x0 * u, y0 * u, c + x1 * u, y1 * u); }
};

SpeedoScreen SpeedoCurrentScreen()
{
    float w = ImGuiOverlay_ScreenWidth(), h = ImGuiOverlay_ScreenHeight();
    // Without a usable size from the overlay the window's size stands in, so the units do not
    // collapse to zero.
    if (w <= 0.0f || h <= 0.0f) {
        w = float(SkelGlobals.width);
        h = float(SkelGlobals.height);
    }
    return {w / 2.0f, h / 448.0f, w};
}

// Quads go to the overlay's draw list, so only inside its frame; the dashboard's logic
// runs without one.
bool SpeedoEngineStarted() { return rw::Engine::state() == rw::ENGINE_STARTED && rw::Engine::device(); }
bool SpeedoCanDraw() { return ImGuiOverlay_InFrame() && SpeedoEngineStarted(); }

void SpeedoDraw(int32_t texture, const CRect& rect, Sprite2dColour colour = kSpeedoWhite, bool mirrored = false)
{
    // Corner order is top left, top right, bottom left, bottom right as u, v pairs. The mirrored
    // set swaps u between left and right and leaves v alone.
    static constexpr float kWhole[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    static constexpr float kMirrored[8] = {1, 0, 0, 0, 1, 1, 0, 1};
    if (!SpeedoCanDraw())
        return;
    Sprite2d_DrawWithUVsFiltered(gSpeedoTextures[texture].texture, rect, colour, mirrored ? kMirrored : kWhole);
}

SpeedometerWorld gSpeedoDefaultWorld;
SpeedometerWorld* gSpeedoWorld = &gSpeedoDefaultWorld;
GAME_HOOK_OBJECT("SpeedometerWorld", SpeedometerWorld, gSpeedoWorld, &gSpeedoDefaultWorld, HasLocalPlayer, Vehicle,
                 LocalPedDrives, VehicleId, LaunchButtonHeld);

// ---- 2. The default world and the server calls ----

void SpeedoSendAction(uint32_t action, int32_t priority, int32_t reliability, const int32_t* vehicleId,
                      const uint8_t* side)
{
    if (!pNetGame || !pNetGame->GetRakClient())
        return;
    // The order of the fields is the message's format: action, vehicle id, side. An absent field
    // is left out and not sent as zero, so a finished launch carries the action alone.
    BitStream parameters;
    BitStream_WriteU32(parameters, action);
    if (vehicleId)
        BitStream_WriteU16(parameters, uint16_t(*vehicleId));
    if (side)
        BitStream_WriteU8(parameters, *side);
    const int32_t id = RPC_ACTION;
    pNetGame->GetRakClient()->Rpc(&id, &parameters, priority, reliability, 0, false, UNASSIGNED_NETWORK_OBJECT_ID,
                                  nullptr);
}

}  // namespace

// The net game's existence is the whole test; whether there is a vehicle is asked separately.
bool SpeedometerWorld::HasLocalPlayer() { return pNetGame != nullptr; }
CVehicle* SpeedometerWorld::Vehicle() { return GetLocalPlayerVehicle(); }
bool SpeedometerWorld::LocalPedDrives(CVehicle* vehicle)
{
    return vehicle && PlayerServices_Get().VehicleFacts(vehicle).pedIsDriver;
}
// -1 stands for no vehicle and fails the 16-bit range check made before an id is sent.
int32_t SpeedometerWorld::VehicleId(CVehicle* vehicle) { return vehicle ? vehicle->m_netVehicleId : -1; }
bool SpeedometerWorld::LaunchButtonHeld() { return CPad::GetPad(0)->GetButton16() != 0; }

// Null brings the default world back, so the pointer can be used without a check.
void Speedometer_SetWorld(SpeedometerWorld* world) { gSpeedoWorld = world ? world : &gSpeedoDefaultWorld; }

// ---- 3. Initialise and shutdown ----

void Speedometer_Initialise()
{
    TextureDatabaseRuntime::FlushStreaming();
    // Off just for the dashboard's own reads. An early return added between here and the end would
    // leave the switch off for whatever is loaded later.
    TextureDatabaseRuntime::SetMipLevelsEnabled(false);
    for (int32_t i = 0; i < kSpeedoTextureCount; ++i) {
        Sprite2d_SetTextureWithMask(&gSpeedoTextures[i], kSpeedoTextureNames[i], "");
        // The health and right-hand pictures keep the filter they were loaded with. A texture that
        // was not found is passed over.
        if (gSpeedoTextures[i].texture && i != kSpeedoHealth && i != kSpeedoRight)
            gSpeedoTextures[i].texture->setFilter(rw::Texture::LINEAR);
    }
    SpeedoFillTables();
    TextureDatabaseRuntime::FlushStreaming();
    TextureDatabaseRuntime::SetMipLevelsEnabled(true);
}

void Speedometer_Shutdown()
{
    for (Sprite2d& s : gSpeedoTextures)
        Sprite2d_Delete(&s);
    // Back to the starting state for the next Initialise. The sine tables stay filled, as they
    // hold plain numbers and no engine resource.
    gSpeedoMode = kLaunchNormal;
    gSpeedoGauge = 0.0f;
    gSpeedoDigitColour = kSpeedoWhite;
}

int32_t Speedometer_GetDriveMode() { return gSpeedoMode; }

// ---- 4. Numbers ----

void Speedometer_DrawDigit(int32_t digit, uint8_t alpha, float x, float y, float width, float height)
{
    // Checked before the span tables are indexed. SpeedoPlaces marks an empty place with -1, so
    // callers that can get one must skip it, as DrawNumber does, or the log gains a line for each.
    if (digit < 0 || digit > 9) {
        DebugLog("[Debug]: speedometer digit %d refused\n", digit);
        return;
    }
    // Digits differ in width on the strip, so each has its own span, stretched to the cell it is
    // drawn in. Digit 1 runs from 84 to 140, which is u 0.102 to 0.171.
    const float u0 = kSpeedoDigitStart[digit] / kSpeedoStripWidth, u1 = kSpeedoDigitEnd[digit] / kSpeedoStripWidth;
    const float uv[8] = {u0, 0, u1, 0, u0, 1, u1, 1};
    if (!SpeedoCanDraw())
        return;
    Sprite2dColour colour = gSpeedoDigitColour;
    // Replaces the alpha of the shared tint, so a dim digit keeps the tint's hue.
    colour.a = alpha;
    Sprite2d_DrawWithUVsFiltered(gSpeedoTextures[kSpeedoDigitStrip].texture, CRect(x, y, x + width, y + height),
                                 colour, uv);
}

namespace {

// The last `places` decimal digits of value right-aligned; places in front of the first
// significant digit are empty, or dim zeros.
SpeedoDigits SpeedoPlaces(int32_t value, int32_t places, bool dimZeros)
{
    SpeedoDigits d{};
    // Widened before the sign is dropped, because the smallest int32_t has no positive counterpart
    // in 32 bits.
    int64_t v = value < 0 ? -int64_t(value) : int64_t(value);
    // Significant digits of the whole value: a place in front of them is leading.
    int32_t significant = 0;
    for (int64_t rest = v; rest != 0; rest /= 10)
        ++significant;
    // Filled from the right. Higher digits that do not fit are dropped: 1234 in three places gives
    // 2, 3, 4.
    for (int32_t i = places - 1; i >= 0; --i) {
        d.digit[i] = int32_t(v % 10);
        v /= 10;
    }
    for (int32_t i = 0; i < places; ++i) {
        d.dim[i] = false;
        // With three places, 7 has one significant digit, so the first two places are leading: dim
        // zeros, or -1 when dimZeros is off. 1005 gives 0, 0, 5 at full strength, since its four
        // digits are counted before the cut. Zero has no significant digit, so all its places are
        // leading and it shows nothing without dimZeros.
        if (places - i > significant) {
            d.dim[i] = dimZeros;
            d.digit[i] = dimZeros ? 0 : -1;
        }
    }
    // The struct has six places whatever was asked for; the unused ones read as empty.
    for (int32_t i = places; i < 6; ++i) {
        d.digit[i] = -1;
        d.dim[i] = false;
    }
    return d;
}

}  // namespace

SpeedoDigits Speedometer_NumberDigits(int32_t value, bool dimZeros) { return SpeedoPlaces(value, 3, dimZeros); }
SpeedoDigits Speedometer_MileageDigits(int32_t value) { return SpeedoPlaces(value, 6, true); }

void Speedometer_DrawNumber(int32_t value, bool dimZeros, float x, float y, float width, float height)
{
    // An empty place still takes up its cell, so the units digit stays put as the number grows.
    // DrawPercent, in contrast, closes up to the left.
    const SpeedoDigits d = Speedometer_NumberDigits(value, dimZeros);
    for (int32_t i = 0; i < 3; ++i)
        if (d.digit[i] >= 0)
            Speedometer_DrawDigit(d.digit[i], d.dim[i] ? kSpeedoDimAlpha : 255, x + float(i) * width, y, width,
                                  height);
}

void Speedometer_DrawPercent(int32_t value, Sprite2dColour colour, float x, float y, float width, float height)
{
    // DrawDigit takes its colour from this shared variable, so it is set for the digits here and
    // put back to white at the end. The percent sign itself is drawn white.
    gSpeedoDigitColour = colour;
    const int32_t v = value < 0 ? 0 : value;
    float at = x;
    // Three digits at most, and the sign follows the last one: 7 takes two cells with its sign,
    // 100 takes four. From 1000 on, the thousands are dropped.
    if (v >= 100) {
        Speedometer_DrawDigit((v / 100) % 10, 255, at, y, width, height);
        at += width;
    }
    if (v >= 10) {
        Speedometer_DrawDigit((v / 10) % 10, 255, at, y, width, height);
        at += width;
    }
    Speedometer_DrawDigit(v % 10, 255, at, y, width, height);
    at += width;
    SpeedoDraw(kSpeedoPercent, CRect(at, y, at + width, y + height));
    gSpeedoDigitColour = kSpeedoWhite;
}

void Speedometer_DrawMileage(int32_t value, float x, float y, float width, float height, float gap)
{
    // Leading places come back as dim zeros and not as -1, so all six can be drawn without a test.
    const SpeedoDigits d = Speedometer_MileageDigits(value);
    for (int32_t k = 0; k < 6; ++k)
        Speedometer_DrawDigit(d.digit[k], d.dim[k] ? kSpeedoDimAlpha : 255, x + float(k) * (width + gap), y, width,
                              height);
    const float kmX = x + 6.0f * (width + gap);
    SpeedoDraw(kSpeedoKm, CRect(kmX, y, kmX + 2.0f * width, y + height));
}

// ---- 5. Arcs ----

int32_t Speedometer_ArcVertices(float cx, float cy, float rx, float ry, float startDegrees, float endDegrees,
                                SpeedoArcUv uv, float* out, int32_t maxVertices)
{
    // Lets the function work before Speedometer_Initialise has run.
    if (!gSpeedoTablesFilled)
        SpeedoFillTables();
    const int32_t limit = maxVertices < kSpeedoArcMaxVertices ? maxVertices : kSpeedoArcMaxVertices;
    int32_t n = 0;
    // Vertices past the limit are dropped, so the count returned never exceeds what the caller's
    // buffer holds.
    auto put = [&](float x, float y, float u, float v) {
        if (n >= limit)
            return;
        out[n * 4 + 0] = x;
        out[n * 4 + 1] = y;
        out[n * 4 + 2] = u;
        out[n * 4 + 3] = v;
        ++n;
    };
    // Where the arc's centre lies in the picture: the middle of the bottom edge for a half disc,
    // the top right corner for a quarter. The rim's u and v below are measured from the same
    // point, so the two must agree.
    const float centreU = uv == SpeedoArcUv::HalfDisc ? 0.5f : 1.0f;
    const float centreV = uv == SpeedoArcUv::HalfDisc ? 1.0f : 0.0f;
    auto edge = [&](float degrees) {
        // Screen y grows downwards, so 180 to 360 degrees runs from the left over the top to the
        // right, and 90 to 180 is the lower left quarter. For the half disc, 270 degrees maps to u
        // 0.5, v 0, the middle of the picture's top edge.
        const int32_t i = SpeedoAngleIndex(degrees);
        const float c = gSpeedoCos[i], s = gSpeedoSin[i];
        if (uv == SpeedoArcUv::HalfDisc)
            put(cx + rx * c, cy + ry * s, 0.5f + c / 2.0f, 1.0f + s);
        else
            put(cx + rx * c, cy + ry * s, 1.0f + c, s);
        // Coming back to the centre after each rim point makes a triangle strip act as a fan:
        // triangles that hold the centre twice have no area, and the others join two neighbouring
        // rim points to it.
        put(cx, cy, centreU, centreV);
    };
    put(cx, cy, centreU, centreV);
    float a = startDegrees;
    for (int32_t step = 0; step < kSpeedoArcMaxSteps; ++step) {
        // The last rim point is the exact end and not a multiple of six degrees. From 180 to 270
        // there are rim points at 180, 186 and so on to 264, then 270: 16 in all, so 33 vertices.
        // The final step also goes straight to the end, which keeps a longer sweep within the
        // vertex limit.
        if (a >= endDegrees || step == kSpeedoArcMaxSteps - 1) {
            edge(endDegrees);
            break;
        }
        edge(a);
        a += 6.0f;
    }
    return n;
}

void Speedometer_DrawArc(Sprite2dColour colour, float cx, float cy, float rx, float ry, float startDegrees,
                         float endDegrees, SpeedoArcUv uv)
{
    // Draws at once with the raster set last, so SpeedoSetRaster has to come directly before it.
    // Unlike the quads, an arc does not need the overlay's frame to be open.
    const rw::Device* device = rw::Engine::device();
    if (!device || rw::Engine::state() != rw::ENGINE_STARTED)
        return;
    float points[kSpeedoArcMaxVertices * 4];
    const int32_t n = Speedometer_ArcVertices(cx, cy, rx, ry, startDegrees, endDegrees, uv, points,
                                              kSpeedoArcMaxVertices);
    rw::Im2DVertex vertices[kSpeedoArcMaxVertices];
    for (int32_t i = 0; i < n; ++i) {
        rw::Im2DVertex& v = vertices[i];
        v.x = points[i * 4 + 0];
        v.y = points[i * 4 + 1];
        v.z = 0.0f;
        v.w = 1.0f;
        v.color = {colour.r, colour.g, colour.b, colour.a};
        v.u = points[i * 4 + 2];
        v.v = points[i * 4 + 3];
    }
    if (n >= 3)
        device->im2DRenderPrimitive(rw::PRIMTYPETRISTRIP, vertices, n);
}

namespace {

void SpeedoSetRaster(int32_t texture)
{
    if (!SpeedoEngineStarted())
        return;
    const rw::Texture* t = gSpeedoTextures[texture].texture;
    // A missing texture clears the raster, so the arc does not pick up the picture that was set
    // before.
    rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, t ? t->raster : nullptr);
}

// ---- 6. The launch start ----

// Ends the countdown after three seconds; nothing more is drawn that frame.
void SpeedoCountdown(const SpeedoScreen& s, CVehicle* vehicle, uint32_t now)
{
    // Unsigned subtraction gives the right elapsed time even when the timer wraps between the two
    // stamps.
    const uint32_t e = now - gSpeedoLaunchStart;
    if (e > kSpeedoCountdownMs) {
        // From here on the same stamp times the boost.
        gSpeedoLaunchStart = now;
        float boost = 0.0f;
        // A gauge from 40 up to 58 earns the small boost and from 58 to 85 the large one. Below 40
        // or above 85 there is none, so holding the button to the end wins nothing.
        if (gSpeedoGauge >= 40.0f && gSpeedoGauge < 58.0f)
            boost = 20.0f;
        else if (gSpeedoGauge >= 58.0f && gSpeedoGauge <= 85.0f)
            boost = 50.0f;
        if (boost > 0.0f) {
            // Replaces the vehicle's velocity and does not add to it. For a unit-length direction
            // the speeds are 0.333 and 0.833, which the dial's factor of 180 shows as 60 and 150.
            vehicle->m_moveSpeed = vehicle->m_matrix.up * (boost / 60.0f);
            vehicle->m_launchState = kLaunchBoost;
            gSpeedoMode = kLaunchBoost;
        } else {
            vehicle->m_launchState = kLaunchNormal;
        }
        // Sent with or without a boost. Both branches have moved the vehicle out of the countdown
        // state, so the next frame does not send it again.
        SpeedoSendAction(kSpeedoActionLaunchFinished, 2, 7, nullptr, nullptr);
        return;
    }
    const float u = s.u, c = s.c;
    SpeedoDraw(kSpeedoCentre, s.Box(-10, 10, 329, 349));
    // Whole seconds left, rounded up: at 1500 ms, 1500 / 8 / 125 is 1 in integers, and the digit
    // shown is 2.
    Speedometer_DrawDigit(int32_t((kSpeedoCountdownMs - e) / 8 / 125 + 1), 255, c - 4 * u, 332 * u, 8 * u, 16 * u);
    SpeedoDraw(kSpeedoLScale2, s.Box(-47, 47, 351, 398));
    SpeedoDraw(kSpeedoLBar2, s.Box(-20, 20, 421, 433));
    SpeedoDraw(kSpeedoScale5, s.Box(-40, 0, 420, 444));
    SpeedoSetRaster(kSpeedoScale6);
    if (e != 0) {
        // The arc opens from the left downwards as time passes: at 1500 ms it covers 135 to 180
        // degrees, and at 3000 the full quarter from 90.
        const float start = std::fmax(180.0f - 0.03f * float(e), 90.0f);
        Speedometer_DrawArc(kSpeedoWhite, c, 420 * u, 40 * u, 24 * u, start, 180.0f, SpeedoArcUv::Quarter);
    }
    Speedometer_DrawPercent(int32_t((e % 65536) / 30), kSpeedoCountdownColour, c + 2 * u, 440 * u, 4 * u, 6 * u);
    SpeedoDraw(kSpeedoLRocket, s.Box(-53, -38, 410, 425), kSpeedoCountdownColour);

    // Time since the previous countdown frame, which makes the gauge independent of the frame
    // rate. Holding the button fills it from 0 to 100 in 1500 ms; letting go empties it in 2000.
    const float elapsed = float(now - gSpeedoGaugeTime);
    gSpeedoGauge += gSpeedoWorld->LaunchButtonHeld() ? elapsed / 15.0f : -elapsed / 20.0f;
    gSpeedoGauge = std::fmax(std::fmin(gSpeedoGauge, 100.0f), 0.0f);
    // Takes the blip along a half circle of 45 units: gauge 0 is index 0 at the left end, 50 is
    // 270 at the top, 100 is 180 at the right end.
    const int32_t t = SpeedoAngleIndex(360.0f - 1.8f * gSpeedoGauge);
    const float bx = c - 45 * u * gSpeedoCos[t], by = 398 * u + 45 * u * gSpeedoSin[t];
    SpeedoDraw(kSpeedoLBlip, CRect(bx - 2 * u, by - 2 * u, bx + 2 * u, by + 2 * u));
    // The help picture's sides follow the screen's width in 640ths, while its height follows u
    // like the rest.
    const float across = s.width / 640.0f;
    SpeedoDraw(kSpeedoLHelp, CRect(110 * across, 350 * u, 230 * across, 430 * u));
    // Stamped after use, so the next frame measures from this one.
    gSpeedoGaugeTime = now;
}

void SpeedoBoost(const SpeedoScreen& s, CVehicle* vehicle, uint32_t now)
{
    const uint32_t g = now - gSpeedoLaunchStart;
    if (g > kSpeedoBoostMs) {
        // Changes the vehicle alone; gSpeedoMode follows when the next Speedometer_Draw copies the
        // state.
        vehicle->m_launchState = kLaunchNormal;
        return;
    }
    const float u = s.u, c = s.c;
    SpeedoDraw(kSpeedoLBar3, s.Box(-20, 20, 421, 433));
    SpeedoDraw(kSpeedoScale5, s.Box(-40, 0, 420, 444));
    SpeedoSetRaster(kSpeedoScale4);
    if (g > 0) {
        // The quarter closes again during the boost: at 500 ms it covers 135 to 180 degrees, and
        // at 1000 nothing is left of it.
        const float start = std::fmax(90.0f + 0.09f * float(g), 90.0f);
        Speedometer_DrawArc(kSpeedoWhite, c, 420 * u, 40 * u, 24 * u, start, 180.0f, SpeedoArcUv::Quarter);
    }
    Speedometer_DrawPercent(int32_t(g / 30), kSpeedoBoostColour, c + 2 * u, 440 * u, 4 * u, 6 * u);
    SpeedoDraw(kSpeedoLRocket, s.Box(-53, -38, 410, 425), kSpeedoBoostColour);
}

// ---- 7. Draw ----

void SpeedoDrawNormal(const SpeedoScreen& s, const CVehicle* v)
{
    const float u = s.u, c = s.c;
    // Green stands for the unlocked state alone; any other lock value shows red.
    SpeedoDraw(kSpeedoDoors, s.Box(-13, -3, 422, 432), v->m_doorLock == CARLOCK_UNLOCKED ? kSpeedoGreen : kSpeedoRed);
    const bool engineOn = v->GetFlag(VEHICLE_FLAG_ENGINE_ON) && !v->GetFlag(41);
    SpeedoDraw(kSpeedoEngine, s.Box(3, 13, 424, 432), engineOn ? kSpeedoGreen : kSpeedoRed);
    SpeedoDraw(kSpeedoLeft, s.Box(-105, -41, 382, 414));
    SpeedoDraw(kSpeedoRight, s.Box(41, 105, 382, 414));
    SpeedoDraw(kSpeedoHealth, s.Box(49, 61, 390, 406));
    if (v->m_vehicleType != VEHICLE_TYPE_BOAT) {
        // A state of 3 lights both arrows, otherwise an arrow lights for its own side.
        const uint8_t state = v->m_indicatorState;
        SpeedoDraw(state == kSpeedoButtonLeft || state == 3 ? kSpeedoArrowA : kSpeedoArrow, s.Box(-169, -105, 382, 414));
        // One picture for both, pointing left: the right arrow is drawn mirrored.
        SpeedoDraw(state == kSpeedoButtonRight || state == 3 ? kSpeedoArrowA : kSpeedoArrow, s.Box(105, 169, 382, 414),
                   kSpeedoWhite, true);
    }
    // Health is shown in tenths, cut and not rounded: 876 reads 87%. Anything above 1000 stays at
    // 100%, and DrawPercent turns a negative value into 0.
    const float health = std::fmin(std::trunc(v->m_health * 0.1f), 100.0f);
    Speedometer_DrawPercent(int32_t(health), kSpeedoWhite, c + 62 * u, 394 * u, 4 * u, 8 * u);
    // A vehicle without handling data gets the fuel display.
    const bool electric = v->m_handling && v->m_handling->m_transmission.m_engineType == 'E';
    const auto fuel = int32_t(v->m_fuel);
    if (electric) {
        SpeedoDraw(kSpeedoEfuel, s.Box(-81, -69, 390, 406));
        Speedometer_DrawPercent(fuel, kSpeedoWhite, c - 68 * u, 394 * u, 4 * u, 8 * u);
    } else {
        SpeedoDraw(kSpeedoFuel, s.Box(-81, -69, 390, 406));
        // The amount stands above a fixed 150 with a thin line between them, like a fraction: 45
        // reads as a dim 0, then 45, over 150.
        Speedometer_DrawNumber(fuel, true, c - 68 * u, 388 * u, 4 * u, 8 * u);
        Speedometer_DrawNumber(150, true, c - 68 * u, 400 * u, 4 * u, 8 * u);
        if (SpeedoCanDraw())
            Sprite2d_DrawFilledRect(s.Box(-68, -56, 397.5f, 398.5f), Sprite2dColour{255, 255, 255, 80});
        SpeedoDraw(kSpeedoL, CRect(c - 55 * u, 394 * u, c - 55 * u + 4.0f * s.width / 640.0f, 402 * u));
    }
}

}  // namespace

const char* Speedometer_TextureName(int32_t index)
{
    // Null past either end, so a caller can walk the names without knowing the count.
    return index >= 0 && index < kSpeedoTextureCount ? kSpeedoTextureNames[index] : nullptr;
}

void Speedometer_Draw()
{
    if (!gSpeedoWorld->HasLocalPlayer())
        return;
    CVehicle* vehicle = gSpeedoWorld->Vehicle();
    if (!vehicle || !gSpeedoWorld->LocalPedDrives(vehicle)) {
        // On foot or as a passenger the drive mode reads as normal, whatever the last vehicle was
        // doing.
        gSpeedoMode = kLaunchNormal;
        return;
    }
    if (!gSpeedoTablesFilled)
        SpeedoFillTables();
    const SpeedoScreen s = SpeedoCurrentScreen();
    const float u = s.u, c = s.c;
    // The vehicle's state is the master and this is a copy renewed each frame. A change of launch
    // state has to go into the vehicle, or it is lost at the next draw.
    gSpeedoMode = vehicle->m_launchState;
    const float speed = std::sqrt(vehicle->m_moveSpeed.x * vehicle->m_moveSpeed.x +
                                  vehicle->m_moveSpeed.y * vehicle->m_moveSpeed.y +
                                  vehicle->m_moveSpeed.z * vehicle->m_moveSpeed.z) *
                        180.0f;
    const bool signals = vehicle->m_vehicleType != VEHICLE_TYPE_BOAT;

    SpeedoDraw(kSpeedoCentre, s.Box(-40, 40, 358, 438));
    if (signals && vehicle->m_indicatorState == 3)
        SpeedoDraw(kSpeedoBlink, s.Box(-40, 40, 358, 438));
    SpeedoSetRaster(kSpeedoScale2);
    // The dial's full half circle stands for 340: a speed of 170 ends the arc at 180 + 90 = 270
    // degrees, the top. Faster than 340, the arc stays full while the number goes on counting.
    if (speed > 0.0f)
        Speedometer_DrawArc(kSpeedoWhite, c, 398 * u, 40 * u, 40 * u, 180.0f,
                            std::fmin(180.0f + speed * 180.0f / 340.0f, 360.0f), SpeedoArcUv::HalfDisc);
    SpeedoDraw(kSpeedoScale, s.Box(-37, 37, 361, 398));
    // Capped below the int32_t limit first, because converting a float outside that range is
    // undefined.
    Speedometer_DrawNumber(int32_t(std::fmin(speed, 2e9f)), true, c - 12 * u, 382 * u, 8 * u, 16 * u);
    SpeedoDraw(kSpeedoH, s.Box(-8, 8, 400, 408));
    if (signals)
        SpeedoDraw(vehicle->m_indicatorState == 3 ? kSpeedoABlinker : kSpeedoBlinker, s.Box(-5, 5, 370, 380));
    Speedometer_DrawMileage(int32_t(std::fmin(std::fmax(vehicle->m_mileage, 0.0f), 2e9f)), c - 19 * u, 410 * u,
                            4 * u, 8 * u, u);

    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // The dial above is common to all modes; the switch adds the part below and around it. A state
    // not listed leaves the dial alone.
    switch (gSpeedoMode) {
    case kLaunchNormal:
        SpeedoDrawNormal(s, vehicle);
        break;
    case kLaunchArmed:
        SpeedoDraw(kSpeedoLScale, s.Box(-47, 47, 351, 398));
        SpeedoDraw(kSpeedoLBar, s.Box(-20, 20, 421, 433));
        SpeedoDraw(kSpeedoLBlip, s.Box(-47, -45, 394, 398));
        // Restamped on each armed frame, so the countdown starts from the last of them with an
        // empty gauge and no jump from old time.
        gSpeedoLaunchStart = now;
        gSpeedoGaugeTime = now;
        gSpeedoGauge = 0.0f;
        break;
    case kLaunchCountdown:
        SpeedoCountdown(s, vehicle, now);
        break;
    case kLaunchBoost:
        SpeedoBoost(s, vehicle, now);
        break;
    default:
        break;
    }
}

// ---- 8. Buttons ----

CRect Speedometer_GetButtonRect(int32_t kind)
{
    // The same figures as the boxes the arrows and the dial are drawn in, so moving a picture
    // means changing its rectangle here too. Sizes come from the window, which needs no overlay
    // frame.
    const float w = float(SkelGlobals.width), h = float(SkelGlobals.height);
    const float c = w / 2.0f, u = h / 448.0f;
    switch (kind) {
    case kSpeedoButtonRight:
        return CRect(c + 105 * u, 382 * u, c + 169 * u, 414 * u);
    case kSpeedoButtonLeft:
        return CRect(c - 169 * u, 382 * u, c - 105 * u, 414 * u);
    case kSpeedoButtonDial:
        return CRect(c - 40 * u, 358 * u, c + 40 * u, 438 * u);
    // An unknown kind gets a rectangle without area.
    default:
        return CRect(0, 0, 0, 0);
    }
}

void Speedometer_ToggleBlinker(int32_t side)
{
    // The range test relies on the button kinds being consecutive numbers from right to dial.
    if (side < kSpeedoButtonRight || side > kSpeedoButtonDial) {
        DebugLog("[Debug]: turn signal side %d refused\n", side);
        return;
    }
    CVehicle* vehicle = gSpeedoWorld->Vehicle();
    if (!vehicle)
        return;
    // Pressing the lit side again turns the signal off; pressing another one replaces it without
    // an off step between.
    vehicle->m_indicatorState = vehicle->m_indicatorState == side ? 0 : uint8_t(side);
    const int32_t id = gSpeedoWorld->VehicleId(vehicle);
    // Checked after the local change, so the lights react even for a vehicle without a server id
    // and just the message is dropped. The id must fit the 16 bits it is written in.
    if (id < 0 || id > 0xFFFF) {
        DebugLog("[Debug]: turn signal of a vehicle the server does not know\n");
        return;
    }
    // The server is told which button was pressed, not the resulting state, so switching on and
    // switching off send the same message.
    const auto pressed = uint8_t(side);
    SpeedoSendAction(kSpeedoActionTurnSignal, 1, 8, &id, &pressed);
}

void Speedometer_ProcessButtons()
{
    CVehicle* vehicle = gSpeedoWorld->Vehicle();
    if (!vehicle || !gSpeedoWorld->LocalPedDrives(vehicle) || vehicle->m_vehicleType == VEHICLE_TYPE_BOAT)
        return;
    // At most one toggle a frame: with several widgets pressed at once the left one wins, then the
    // right, then the dial.
    if (WidgetWasPressed(kWidgetSpeedo2))
        Speedometer_ToggleBlinker(kSpeedoButtonLeft);
    else if (WidgetWasPressed(kWidgetSpeedo1))
        Speedometer_ToggleBlinker(kSpeedoButtonRight);
    else if (WidgetWasPressed(kWidgetSpeedo3))
        Speedometer_ToggleBlinker(kSpeedoButtonDial);
}
