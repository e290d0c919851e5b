// Streaks, bright lights, floating texts and the camera flash (SpecialFX.h).

#include "src/renderer/SpecialFX.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "gl3/Device.h"
#include "hud/Font.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/Antennas.h"
#include "src/renderer/TempBuffer.h"
#include "src/renderer/TimeCycle.h"
#include "src/rw/RwHelper.h"

// Keeps four short-lived screen effects in fixed static arrays and draws them with immediate-mode
// geometry and the font. Callers fill free slots through the Set and Add methods, and a request
// that finds no slot is dropped. CSpecialFX::Update ages the streaks, while CSpecialFX::Render
// draws streaks, lights and texts in that order, empties the light list and frees expired texts. A
// streak's newest edge is visible only if it is set after one Update and drawn before the next.
// The camera flash runs apart from these: Render2D counts its own calls and stops game time
// meanwhile.
CSpecialFXStreak CSpecialFX::ms_streaks[CSpecialFX::kStreaks];
CSpecialFXBrightLight CSpecialFX::ms_brightLights[CSpecialFX::kBrightLights];
// Lights queued since the last Render that drew them. It returns to 0 there, so a lasting light
// has to be added again for each frame.
int32_t CSpecialFX::ms_brightLightCount = 0;
CSpecialFXFloatingText CSpecialFX::ms_floatingTexts[CSpecialFX::kFloatingTexts];
bool CSpecialFX::ms_flashOn = false;
int32_t CSpecialFX::ms_flashFrame = 0;
// All zero until Initialise fills it; before that each streak triangle collapses to a single point
// and nothing shows.
int16_t CSpecialFX::ms_streakIndices[12] = {};

namespace {

// Immediate batches without texture coordinates whose faint fragments blend.
constexpr RwUInt32 kFxFaintBatch = 2;
constexpr uint32_t kFxTextLifeMs = 2000;
// Matches the point where BrightLightAlpha reaches 0, so dropping lights beyond it causes no
// visible pop.
constexpr float kFxLightRange = 60.0f;

// RwRenderStateSet takes its value as a pointer, so plain numbers are carried in the pointer's
// bits.
void* FxState(uintptr_t value) { return reinterpret_cast<void*>(value); }

void FxSetVertex(RwIm3DVertex& v, const CVector& p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    RwIm3DVertexSetPos(&v, p.x, p.y, p.z);
    RwIm3DVertexSetRGBA(&v, r, g, b, a);
    RwIm3DVertexSetU(&v, 0.0f);
    RwIm3DVertexSetV(&v, 0.0f);
}

// Draws the strip between edge newer and the edge one step older. newer may only be 0 or 1,
// because newer + 1 indexes the three stored edges.
void FxDrawStreakQuad(const CSpecialFXStreak& s, int32_t newer, uint8_t alphaNewer, uint8_t alphaOlder)
{
    RwIm3DVertex v[4];
    FxSetVertex(v[0], s.a[newer], s.red, s.green, s.blue, alphaNewer);
    FxSetVertex(v[1], s.b[newer], s.red, s.green, s.blue, alphaNewer);
    FxSetVertex(v[2], s.a[newer + 1], s.red, s.green, s.blue, alphaOlder);
    FxSetVertex(v[3], s.b[newer + 1], s.red, s.green, s.blue, alphaOlder);
    RwImVertexIndex indices[12];
    for (int32_t i = 0; i < 12; ++i)
        indices[i] = static_cast<RwImVertexIndex>(CSpecialFX::ms_streakIndices[i]);
    // A failed transform opens no batch, so both the draw and the matching RwIm3DEnd stay inside
    // the test.
    if (RwIm3DTransform(v, 4, nullptr, kFxFaintBatch)) {
        RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, indices, 12);
        RwIm3DEnd();
    }
}

void FxRenderStreaks()
{
    // With no streak in use the function leaves before it touches a render state.
    bool any = false;
    for (const CSpecialFXStreak& s : CSpecialFX::ms_streaks)
        any = any || s.owner != nullptr;
    if (!any)
        return;
    // The quads are translucent, so they leave the depth buffer alone and cannot hide what is
    // drawn after them.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, FxState(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, FxState(1));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, FxState(1));
    if (CTimeCycle::IsLoaded()) {
        const int32_t* fog = CTimeCycle::ms_current.fog;
        // Packed as alpha, red, green, blue from the top byte down: fog 10, 20, 30 gives
        // 0xFF0A141E.
        const uint32_t colour =
            0xFF000000u | (uint32_t(fog[0] & 0xFF) << 16) | (uint32_t(fog[1] & 0xFF) << 8) | uint32_t(fog[2] & 0xFF);
        RwRenderStateSet(rwRENDERSTATEFOGCOLOR, FxState(colour));
    }
    RwRenderStateSet(rwRENDERSTATESRCBLEND, FxState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, FxState(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    // Each quad is listed with both windings: culling keeps one, so it blends once.
    RwRenderStateSet(rwRENDERSTATECULLMODE, FxState(rwCULLMODECULLBACK));
    for (const CSpecialFXStreak& s : CSpecialFX::ms_streaks) {
        if (!s.owner)
            continue;
        // Both edges of a quad must exist. An owner that misses one frame has edges 0 and 2 but
        // not 1, so neither quad is drawn and the gap is not bridged. The two quads share alpha 56
        // at their common edge, which makes the fade from 85 to 28 continuous.
        if (s.present[0] && s.present[1])
            FxDrawStreakQuad(s, 0, 85, 56);
        if (s.present[1] && s.present[2])
            FxDrawStreakQuad(s, 1, 56, 28);
    }
    RwRenderStateSet(rwRENDERSTATECULLMODE, FxState(rwCULLMODECULLNONE));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, FxState(1));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, FxState(0));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, FxState(0));
}

// Half extents along the first, second and third axes, by type & 3 (4..7 and 8..11).
constexpr float kFxLightExtents[4][3] = {
    {0.1f, 0.2f, 0.1f}, {0.08f, 0.08f, 0.08f}, {0.15f, 0.15f, 0.15f}, {0.2f, 0.08f, 0.08f}};
// The three sign tables follow the bits of the corner number: bit 2 set is the negative side of
// the first axis, bit 0 set the positive side of the second, bit 1 set the negative side of the
// third. Corner 5 (binary 101) is therefore -, +, +.
constexpr int8_t kFxSignsFirst[8] = {1, 1, 1, 1, -1, -1, -1, -1};
constexpr int8_t kFxSignsSecond[8] = {-1, 1, -1, 1, -1, 1, -1, 1};
constexpr int8_t kFxSignsThird[8] = {1, 1, -1, -1, 1, 1, -1, -1};
// Two triangles for each of the six faces, in terms of that corner numbering. The first six
// indices use corners 0 to 3, the positive side of the first axis; reordering the sign tables
// would break this list.
constexpr RwImVertexIndex kFxBoxTriangles[36] = {0, 2, 1, 1, 2, 3, 3, 5, 1, 3, 7, 5, 2, 7, 3, 2, 6, 7,
                                                 4, 0, 1, 4, 1, 5, 6, 0, 4, 6, 2, 0, 6, 5, 7, 6, 4, 5};

void FxRenderBrightLights()
{
    if (CSpecialFX::ms_brightLightCount <= 0)
        return;
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, FxState(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, FxState(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, FxState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, FxState(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    TempBuffer_Flush();  // whatever an earlier effect left, drawn as it would have been
    // AddBrightLight already stops at the array size; the clamp keeps the loop inside the array
    // even if the public counter is set elsewhere.
    const int32_t count = std::min<int32_t>(CSpecialFX::ms_brightLightCount, CSpecialFX::kBrightLights);
    for (int32_t i = 0; i < count; ++i) {
        const CSpecialFXBrightLight& light = CSpecialFX::ms_brightLights[i];
        // Only types 4 to 11 have a box. Others still took up a slot when they were added.
        if (light.type < 4 || light.type > 11)
            continue;
        // Makes room before reserving 36 indices and 8 vertices. Indices run out first: 27 boxes
        // store 972, so a 28th still fits and makes 1008, and the next light flushes the batch.
        if (TempBuffer_StoredIndices() > 984 || TempBuffer_StoredVertices() > 472)
            TempBuffer_Flush(kFxFaintBatch);
        RwImVertexIndex* indices = nullptr;
        RwIm3DVertex* vertices = nullptr;
        if (!TempBuffer_Reserve(36, 8, &indices, &vertices))
            continue;
        uint8_t r = 255, g = 255, b = 255;
        // Types 4 to 7 stay white. Types 8 to 11 are red with a flicker: green and blue share a
        // new random value from 0 to 51 at each draw.
        if (light.type >= 8) {
            const uint8_t f = static_cast<uint8_t>(float(GetRandomNumber() & 0xFF) * 0.2f);
            g = b = f;
        }
        const uint8_t alpha = CSpecialFX::BrightLightAlpha(light.distance);
        // The low two bits choose the shape, so types 4 and 8 share row 0 and types 7 and 11 share
        // row 3.
        const float* e = kFxLightExtents[light.type & 3];
        for (int32_t j = 0; j < 8; ++j) {
            const CVector corner = light.position + light.axes[0] * (e[0] * kFxSignsFirst[j]) +
                                   light.axes[1] * (e[1] * kFxSignsSecond[j]) +
                                   light.axes[2] * (e[2] * kFxSignsThird[j]);
            FxSetVertex(vertices[j], corner, r, g, b, alpha);
        }
        std::memcpy(indices, kFxBoxTriangles, sizeof kFxBoxTriangles);
        TempBuffer_Commit();
    }
    // Draws the last partial batch while the blend states set above still hold; only then is
    // vertex alpha switched off.
    TempBuffer_Flush(kFxFaintBatch);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, FxState(0));
    CSpecialFX::ms_brightLightCount = 0;
}

// Falls back to 480, the height the text scale is based on, when there is no current camera with a
// frame buffer. The result is never zero.
float FxScreenHeight()
{
    const rw::Camera* camera = rw::Engine::currentCamera();
    int32_t width = 0, height = 0;
    if (camera && camera->frameBuffer)
        rw::gl3::screenSpaceSize(camera, &width, &height);
    return height > 0 ? float(height) : 480.0f;
}

void FxRenderFloatingTexts()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    bool drawn = false;
    for (CSpecialFXFloatingText& text : CSpecialFX::ms_floatingTexts) {
        if (text.startTime == 0)
            continue;
        // Unsigned subtraction gives the right age even when the millisecond clock wraps between
        // start and now.
        const uint32_t age = now - text.startTime;
        if (age >= kFxTextLifeMs) {
            text.startTime = 0;
            continue;
        }
        // t runs from 0 to just under 1 and drives rise, growth and fade together. At age 1000 it
        // is 0.5: the text stands 0.5 units higher, its size factor is 2.35 and its alpha is 127
        // for an alphaFactor of 1.
        const float t = float(age) / float(kFxTextLifeMs);
        CVector screen;
        float sx = 0.0f, sy = 0.0f;
        // A text that cannot be projected is skipped for this frame only; it keeps its slot and
        // goes on ageing.
        if (!ProjectWorldToScreen(text.position + CVector(0.0f, 0.0f, t), &screen, &sx, &sy, 0))
            continue;
        const float grow = (2.0f + 0.7f * t) * text.size;
        sx *= grow;
        sy *= grow;
        if (!drawn) {
            // Text lies over the scene, not in it.
            RwRenderStateSet(rwRENDERSTATEZTESTENABLE, FxState(0));
            drawn = true;
        }
        const float width = CFont_ScreenWidth();
        CFont::SetProportionalOn();
        CFont::SetBackgroundOff();
        // The projected size is divided by 100 and capped at 4, so a text close to the camera
        // cannot fill the screen. The rest scales from a 640 by 480 layout: at width 640 and
        // aspect 1.3333334 the horizontal factors cancel to 1.
        CFont::SetScale(std::min(sx / 100.0f, 4.0f) * width / 640.0f * 1.3333334f / Hud_GetScreenAspect(),
                        Hud_GetAspectScale(std::min(sy / 100.0f, 4.0f) * FxScreenHeight() / 480.0f));
        CFont::SetCentreOn();
        CFont::SetCentreSize(width);
        CFont::SetJustifyOff();
        const int32_t alpha = static_cast<int32_t>((255.0f - 255.0f * t) * text.alphaFactor);
        // Red sits in the low byte here, unlike in the fog colour: pure red at alpha 127 is
        // 0x7F0000FF. The clamp keeps an alphaFactor above 1 or below 0 from spilling out of the
        // top byte.
        CFont::SetColor(uint32_t(text.red) | (uint32_t(text.green) << 8) | (uint32_t(text.blue) << 16) |
                        (uint32_t(std::clamp(alpha, 0, 255)) << 24));
        CFont::SetBackgroundFitTextOff();
        CFont::PrintString(screen.x, screen.y, text.text);
    }
    if (drawn) {
        // Flushed before the depth test comes back on, so glyphs still batched are drawn over the
        // scene as well.
        CFont::FlushBatch();
        RwRenderStateSet(rwRENDERSTATEZTESTENABLE, FxState(1));
    }
}

}  // namespace

void CSpecialFX::Initialise()
{
    CAntennas::Initialise();
    for (CSpecialFXStreak& s : ms_streaks)
        s = CSpecialFXStreak();
    ms_brightLightCount = 0;
    for (CSpecialFXFloatingText& text : ms_floatingTexts)
        text = CSpecialFXFloatingText();
    ms_flashOn = false;
    ms_flashFrame = 0;
    // Triangles 0-1-2 and 1-3-2 cover the quad, and the last six indices repeat them with the
    // winding reversed.
    static constexpr int16_t kIndices[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
    std::memcpy(ms_streakIndices, kIndices, sizeof kIndices);
}

// Sets the newest edge, from a to b, of the owner's streak. A second call before the next Update
// overwrites that edge. The owner pointer serves only as a key and is not dereferenced here; null
// is ignored because it marks a free slot.
void CSpecialFX::SetStreak(const void* owner, uint8_t red, uint8_t green, uint8_t blue, const CVector& a,
                           const CVector& b)
{
    if (!owner)
        return;
    for (CSpecialFXStreak& s : ms_streaks) {
        if (s.owner != owner)
            continue;
        s.red = red;
        s.green = green;
        s.blue = blue;
        s.a[0] = a;
        s.b[0] = b;
        s.present[0] = 1;
        return;
    }
    // Reached only when the owner has no streak yet. The new one starts with a single edge, so
    // nothing shows until a later frame adds a second.
    for (CSpecialFXStreak& s : ms_streaks) {
        if (s.owner)
            continue;
        s.owner = owner;
        s.red = red;
        s.green = green;
        s.blue = blue;
        s.a[0] = a;
        s.b[0] = b;
        s.present[0] = 1;
        s.present[1] = s.present[2] = 0;
        return;
    }
}

void CSpecialFX::AddPlayerWeaponStreak(int32_t weaponType)
{
    CPlayerPed* ped = GetLocalPlayerPed();
    if (!ped || !ped->m_weaponObject || ped->m_weaponObject->type != rw::OBJTYPE_ATOMIC)
        return;
    CVector end;
    // The far end of the streak in the weapon's own space; weapon types not listed leave no
    // streak.
    switch (weaponType) {
    case 2: end = CVector(-0.054f, 0.0325f, 0.796f); break;
    case 5: end = CVector(0.246f, 0.0325f, 0.796f); break;
    case 8: end = CVector(0.096f, -0.0175f, 1.096f); break;
    default: return;
    }
    rw::Frame* frame = reinterpret_cast<rw::Atomic*>(ped->m_weaponObject)->getFrame();
    if (!frame)
        return;
    const rw::Matrix& m = *frame->getLTM();
    // Takes a point from weapon space to the world: each coordinate scales one axis of the frame's
    // matrix, then the position is added.
    auto place = [&m](const CVector& v) {
        return CVector(m.right.x * v.x + m.up.x * v.y + m.at.x * v.z + m.pos.x,
                       m.right.y * v.x + m.up.y * v.y + m.at.y * v.z + m.pos.y,
                       m.right.z * v.x + m.up.z * v.y + m.at.z * v.z + m.pos.z);
    };
    SetStreak(ped->m_weaponObject, 100, 100, 100, place(CVector(0.02f, 0.05f, 0.07f)), place(end));
}

void CSpecialFX::AddBrightLight(uint8_t type, uint8_t red, uint8_t green, uint8_t blue, const CVector& position,
                                const CVector& first, const CVector& second, const CVector& third)
{
    if (ms_brightLightCount >= kBrightLights)
        return;
    // Measured once, when the light is added; the alpha at drawing time uses this stored distance.
    // A light at exactly 60 is still accepted.
    const float distance = (position - gCamera.GetPosition()).Magnitude();
    if (distance > kFxLightRange)
        return;
    CSpecialFXBrightLight& light = ms_brightLights[ms_brightLightCount++];
    light.position = position;
    light.axes[0] = first;
    light.axes[1] = second;
    light.axes[2] = third;
    light.distance = distance;
    light.type = type;
    light.red = red;
    light.green = green;
    light.blue = blue;
}

void CSpecialFX::AddFloatingText(const char* text, uint8_t red, uint8_t green, uint8_t blue, float x, float y,
                                 float z, float size, float alphaFactor)
{
    if (!text)
        return;
    for (CSpecialFXFloatingText& slot : ms_floatingTexts) {
        if (slot.startTime != 0)
            continue;
        // The clock's first millisecond would read as a free slot.
        slot.startTime = std::max<uint32_t>(CTimer::GetTimeInMilliseconds(), 1);
        slot.position = CVector(x, y, z);
        size_t i = 0;
        // Copies at most the slot's size less one, which leaves room for the terminator; longer
        // text is cut off.
        for (; i + 1 < std::size(slot.text) && text[i]; ++i)
            slot.text[i] = static_cast<uint8_t>(text[i]);
        slot.text[i] = 0;
        slot.red = red;
        slot.green = green;
        slot.blue = blue;
        slot.size = size;
        slot.alphaFactor = alphaFactor;
        return;
    }
}

void CSpecialFX::AddBulletTrace(const CVector&, const CVector&, int32_t, const void*) {}

void CSpecialFX::StartCameraFlash()
{
    // Starting again during a flash restarts it from its first frame.
    ms_flashOn = true;
    ms_flashFrame = 0;
}

void CSpecialFX::Update()
{
    CAntennas::Update();
    for (CSpecialFXStreak& s : ms_streaks) {
        if (!s.owner)
            continue;
        // Shifted oldest first, since the other order would copy the newest edge into every place.
        // present[0] is then cleared, so an owner that stops calling SetStreak fades out: its last
        // edge moves to 1, then to 2, and the third Update frees the slot.
        s.a[2] = s.a[1];
        s.a[1] = s.a[0];
        s.b[2] = s.b[1];
        s.b[1] = s.b[0];
        s.present[2] = s.present[1];
        s.present[1] = s.present[0];
        s.present[0] = 0;
        if (!s.present[1] && !s.present[2])
            s.owner = nullptr;
    }
}

// Ageing of streaks is left to Update, but the light list is used up here, so a second call in the
// same frame draws no bright lights.
void CSpecialFX::Render()
{
    RwHelper_DebugGroupMarker("CSpecialFX::Render");
    FxRenderStreaks();
    FxRenderBrightLights();
    FxRenderFloatingTexts();
    CAntennas::Render();
}

// The inner division is on integers and cuts toward zero. Frame 0 gives -25 + 255 = 230, times
// 0.65 is 149; frame 8 gives 26 and so 16; frame 9 gives 0.
int32_t CSpecialFX::FlashGrey(int32_t frame) { return int32_t((((frame + 1) * 255) / -10 + 255) * 0.65); }

// Faint up close, strongest from 30 to 45, gone at 60. Distance 22.5 gives 31 + 0.5 * 224 = 143,
// and 52.5 gives 127.
uint8_t CSpecialFX::BrightLightAlpha(float d)
{
    if (d < 15.0f)
        return 31;
    if (d < 30.0f)
        return static_cast<uint8_t>(31.0f + (d - 15.0f) / 15.0f * 224.0f);
    if (d < 45.0f)
        return 255;
    return static_cast<uint8_t>(std::clamp(1.0f - (d - 45.0f) / 15.0f, 0.0f, 1.0f) * 255.0f);
}

void CSpecialFX::Render2D()
{
    if (!ms_flashOn)
        return;
    // Counts calls, not time, because the game clock is stopped during the flash. It advances
    // before the camera check, so the flash also ends when there is nothing to draw on.
    const int32_t n = ms_flashFrame++;
    if (n >= kFlashFrames) {
        ms_flashOn = false;
        CTimer::SetTimeScale(1.0f);
        return;
    }
    // Set again on each call of the flash; the call that ends it puts the scale to 1.
    CTimer::SetTimeScale(0.0f);
    // From frame 9 on FlashGrey is 0 or less and would add nothing, so only the time stop
    // continues.
    if (n > 8)
        return;
    const rw::Camera* camera = rw::Engine::currentCamera();
    if (!camera || !camera->frameBuffer)
        return;
    const uint8_t c = static_cast<uint8_t>(std::clamp(FlashGrey(n), 0, 255));
    CRect screen;
    screen.left = 0.0f;
    screen.top = 0.0f;
    int32_t width = 0, height = 0;
    rw::gl3::screenSpaceSize(camera, &width, &height);
    screen.right = float(width);
    screen.bottom = float(height);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, FxState(1));
    // One plus one blending adds the grey to the picture, so the flash brightens the scene instead
    // of covering it. The usual alpha blend is put back afterwards.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, FxState(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, FxState(rwBLENDONE));
    const Sprite2dColour grey = {c, c, c, c};
    Sprite2d_DrawImmediate(nullptr, screen, grey, grey, grey, grey);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, FxState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, FxState(rwBLENDINVSRCALPHA));
}
