// The visible side of pickups: pickup objects spin and keep a readable size, money,
// packages and hazards pulse with a glow, and shop pickups queue their price tags for
// the 2D pass (drawn by hud/PickupTexts.cpp). The rest of CPickups is in Pickups.cpp.
//  1. Tables
//  2. AnimatePickupObject
//  3. The glows

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "src/camera/Camera.h"
#include "src/core/HookRegistry.h"
#include "src/core/Matrix.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/world/Object.h"
#include "src/world/Pickups.h"
#include "streaming/ColModel.h"

// Each time a pickup object is animated, its owner is looked up in CPickups::aPickUps, a price tag
// may be queued in aMessages, and its matrix axes are rebuilt from the clock. The glow functions
// share one routine, fed by a constant row each, that turns camera distance and a sine pulse into
// a colour for shadow and corona. NumMessages rises with each queued tag, so the queue has to be
// emptied between frames or later tags find it full. The drawing calls go through
// ms_effectServices, whose pointers are tested before use because they may not be set.
CPickups::Message CPickups::aMessages[CPickups::kMaxMessages];
int16_t CPickups::NumMessages = 0;
bool CPickups::ShowKillFrenzyPickups = true;
CPickups::EffectServices CPickups::ms_effectServices{};
GAME_HOOK_TABLE("CPickups::ms_effectServices", CPickups::EffectServices, CPickups::ms_effectServices, project, corona, shadow);

// ---- 1. Tables ----

namespace {

constexpr float kTwoPi = 6.2831855f;

struct TagColour {
    uint8_t red, green, blue;
};
// By icon index (the weapon type for weapons).
constexpr TagColour kTagColours[44] = {
    {128, 128, 128}, {128, 128, 128},                                                         // 0-1
    {97, 194, 247},  {97, 194, 247},  {97, 194, 247},  {97, 194, 247},  {97, 194, 247},       // 2-6
    {97, 194, 247},  {97, 194, 247},  {97, 194, 247},  {97, 194, 247},  {97, 194, 247},       // 7-11
    {27, 89, 130},   {27, 89, 130},   {27, 89, 130},   {27, 89, 130},   {27, 89, 130},        // 12-16
    {149, 194, 24},  {149, 194, 24},                                                          // 17-18
    {45, 155, 90},   {45, 155, 90},   {45, 155, 90},                                          // 19-21
    {255, 227, 79},  {255, 227, 79},  {255, 227, 79},  {255, 227, 79},                        // 22-25
    {254, 137, 0},   {254, 137, 0},                                                           // 26-27
    {249, 131, 215}, {249, 131, 215},                                                         // 28-29
    {164, 40, 178},  {164, 40, 178},  {164, 40, 178},  {164, 40, 178},                        // 30-33
    {69, 69, 69},    {69, 69, 69},    {69, 69, 69},                                           // 34-36
    {255, 100, 100}, {128, 255, 128}, {100, 100, 255}, {255, 255, 100},                       // 37-40
    {255, 100, 100}, {100, 255, 100}, {255, 255, 255},                                        // 41-43
};
// Health and armour (icons 47 and 48) lie beyond the table: they take the table's
// health-red and white.
constexpr TagColour kHealthTag = {255, 100, 100};
constexpr TagColour kArmourTag = {255, 255, 255};

// These two numbers equal the values ModelWeaponType returns for health and armour, so TagColourOf
// can treat an icon from either source alike.
constexpr int32_t kIconHealth = 47;
constexpr int32_t kIconArmour = 48;
// Both models get the fixed scale 1.2 whatever their collision box; the second is also tilted
// after the spin.
constexpr int32_t kModelAlwaysLarge = 362;
constexpr int32_t kModelTilted = 366;

constexpr const char* kHealthIconNames[] = {"adrenaline", "camerapickup", "health", "bonus", "clothesp"};
constexpr const char* kNoIconNames[] = {"bribe",          "info",           "killfrenzy", "property_locked",
                                        "property_fsale", "bigdollar",      "pickupsave"};

const char* ModelName(int32_t model)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    // An unknown model yields an empty name instead of null, so callers can pass the result
    // straight to strcmp.
    return info ? info->GetModelName() : "";
}

bool NameIn(const char* name, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0)
            return true;
    return false;
}

// The names are tested before the weapon type because the two disagree: ModelWeaponType puts
// adrenaline with armour (48), while its tag has to take the health colour (47). Models without an
// icon get 0, the grey first row.
int32_t IconIndex(int32_t model)
{
    const char* name = ModelName(model);
    if (NameIn(name, kHealthIconNames, std::size(kHealthIconNames)))
        return kIconHealth;
    if (std::strcmp(name, "bodyarmour") == 0)
        return kIconArmour;
    if (NameIn(name, kNoIconNames, std::size(kNoIconNames)))
        return 0;
    return CPickups::ModelWeaponType(model);
}

TagColour TagColourOf(int32_t icon)
{
    // The table covers 0 to 43. Beyond it 47 gives the health colour, and every other value,
    // negative ones included, falls to the armour white.
    if (icon >= 0 && icon < static_cast<int32_t>(std::size(kTagColours)))
        return kTagColours[icon];
    return icon == kIconHealth ? kHealthTag : kArmourTag;
}

// The pickup that owns the object: the first slot in use holding it, else slot 0.
const CPickupEntry& OwningPickup(const CObject* object)
{
    for (const CPickupEntry& p : CPickups::aPickUps)
        if (p.type != PICKUP_NONE && (p.object == object || p.extraObject == object))
            return p;
    // Falling back to slot 0 lets the caller hold a reference without a null check, but the tag
    // distance is then measured from that slot's position.
    return CPickups::aPickUps[0];
}

// The largest extent of the model's collision box (0 without collision).
float LargestExtent(int32_t model)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    if (!info || !info->m_colModel)
        return 0.0f;
    const CBox& box = info->m_colModel->boundingBox;
    return std::fmax(box.max.x - box.min.x, std::fmax(box.max.y - box.min.y, box.max.z - box.min.z));
}

// Leaves without queuing when the object has nothing to show, the queue is full, the camera is too
// far away or the point does not project. The slot is claimed last, so a refused tag uses up no
// room.
void QueueTag(const CObject& object, const CPickupEntry& pickup, int32_t icon)
{
    const bool marked = object.m_objectFlags.pickupInShop || object.m_objectFlags.pickupReported;
    if (!(marked || object.m_pickupQuantity != 0 || object.m_pickupPrice != 0))
        return;
    if (CPickups::NumMessages >= CPickups::kMaxMessages)
        return;
    const CVector camera = gCamera.GetPosition();
    // The distance is horizontal only: camera height does not fade a tag.
    const float d = std::hypot(camera.x - pickup.position.x, camera.y - pickup.position.y);
    if (!(d < CPickups::kMessageRange) || !CPickups::ms_effectServices.project)
        return;
    CVector screen;
    float sizeX = 0.0f, sizeY = 0.0f;
    if (!CPickups::ms_effectServices.project(object.GetPosition() + CVector(0.0f, 0.0f, 0.7f), &screen, &sizeX,
                                             &sizeY))
        return;
    const TagColour colour = TagColourOf(icon);
    CPickups::Message& m = CPickups::aMessages[CPickups::NumMessages++];
    m.x = screen.x;
    m.y = screen.y;
    m.sizeX = sizeX;
    m.sizeY = sizeY;
    m.red = colour.red;
    m.green = colour.green;
    m.blue = colour.blue;
    // Fades in a straight line with distance: 128 at the pickup, 64 at half of kMessageRange,
    // close to 0 at its edge. The range test above keeps the value from going negative.
    m.alpha = static_cast<uint8_t>((1.0f - d / CPickups::kMessageRange) * 128.0f);
    m.price = object.m_pickupPrice;
}

}  // namespace

// ---- 2. AnimatePickupObject ----

void CPickups::AnimatePickupObject(CObject* object)
{
    if (!object)
        return;
    const CPickupEntry& pickup = OwningPickup(object);
    const int32_t model = object->m_modelIndex;
    if (std::strcmp(ModelName(model), "killfrenzy") == 0)
        object->m_flags.isVisible = ShowKillFrenzyPickups;
    // A hidden object leaves here, before the tag and the spin, so the visibility set just above
    // also decides whether a kill frenzy pickup is tagged.
    if (!object->m_flags.isVisible)
        return;

    QueueTag(*object, pickup, IconIndex(model));

    float scale = 1.0f;
    if (model == kModelAlwaysLarge || model == kModelTilted)
        scale = 1.2f;
    else if (const float m = LargestExtent(model); m > 0.0f) {
        // Small models are enlarged by 60% of what would bring their largest side to 1.2. A side
        // of 0.6 gives s = 2 and scale 1.6, so it shows as 0.96; a side of 1.2 or more stays at
        // scale 1.
        const float s = 1.2f / m;
        if (s >= 1.0f)
            scale = 1.0f + (s - 1.0f) * 0.6f;
    }
    // One turn takes 2048 ms, so 512 ms is a quarter turn. Masking before the conversion to float
    // keeps the angle exact however long the game has run.
    const float angle = static_cast<float>(CTimer::GetTimeInMilliseconds() & 2047) * kTwoPi / 2048.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix& m = object->GetMatrix();
    // The axes are written afresh rather than multiplied, so the scale does not build up from
    // frame to frame. The position is left alone.
    m.right = CVector(c, s, 0.0f) * scale;
    m.up = CVector(-s, c, 0.0f) * scale;
    m.at = CVector(0.0f, 0.0f, scale);
    if (model == kModelTilted) {
        CMatrix tilt;
        tilt.SetRotate(0.0781384f, -0.5189039f, -0.0185703f);
        tilt.position = CVector(0.829f, -0.001f, 0.226f);
        const CMatrix tilted = MultiplyMatrices(m, tilt);
        // Only the axes are copied back; the position in the product is dropped, so the object
        // stays where its pickup put it.
        m.right = tilted.right;
        m.up = tilted.up;
        m.at = tilted.at;
    }
}

// ---- 3. The glows ----

namespace {

// Both masks must be a power of two minus one, since they are used with a bitwise and, and mask +
// 1 serves as the period.
struct Glow {
    float range;
    uint32_t pulseMask;    // the pulse's period - 1, in ms
    float pulseWeight;     // intensity = (range - d) x (weight x pulse + base) / range x scale
    float pulseBase;
    float intensityScale;
    bool red, green, blue;  // the channels the intensity lights
    float coronaSize, coronaDistance;
    int32_t coronaTexture, coronaMode;
    uint32_t spinMask;  // the spin's period - 1, in ms
};

// At distance 10 the hazard row gives (20 - 10) x (0.5 + 0.5) / 20 x 64 = 32 at the top of the
// pulse and 0 at the bottom. The money row keeps its base above its weight, so it dims without
// going dark.
constexpr Glow kHazardGlow = {20.0f, 511, 0.5f, 0.5f, 64.0f, true, false, false, 0.6f, 60.0f, 3, 7, 1023};
constexpr Glow kMoneyGlow = {20.0f, 1023, 0.2f, 0.3f, 64.0f, false, true, false, 0.4f, 20.0f, 3, 7, 2047};
constexpr Glow kCollectableGlow = {14.0f, 2047, 0.5f, 0.5f, 255.0f, true, true, true, 0.6f, 14.0f, 1, 5, 4095};

void ApplyGlow(CObject* object, const Glow& glow)
{
    if (!object)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const float d = (gCamera.GetPosition() - object->GetPosition()).Magnitude();
    if (d < glow.range) {
        // The object's address in the phase: neighbours pulse out of step.
        const uint32_t phase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
        const float pulse = std::sin(static_cast<float>((now + phase) & glow.pulseMask) * kTwoPi /
                                     static_cast<float>(glow.pulseMask + 1));
        const float i =
            (glow.range - d) * (glow.pulseWeight * pulse + glow.pulseBase) / glow.range * glow.intensityScale;
        // The clamp comes before the cast because a value outside 0 to 255 would not survive the
        // conversion to a byte.
        const uint8_t v = static_cast<uint8_t>(std::fmax(0.0f, std::fmin(i, 255.0f)));
        const uint8_t r = glow.red ? v : 0, g = glow.green ? v : 0, b = glow.blue ? v : 0;
        const CPickups::EffectServices& s = CPickups::ms_effectServices;
        if (s.shadow)
            s.shadow(object, object->GetPosition(), r, g, b);
        if (s.corona)
            s.corona(object, r, g, b, 255, object->GetPosition(), glow.coronaSize, glow.coronaDistance,
                     glow.coronaTexture, glow.coronaMode);
    }
    // The spin runs outside the glow's range too, and it uses the plain clock without the address
    // phase, so objects with the same row turn in step.
    const float spin = static_cast<float>(now & glow.spinMask) * kTwoPi / static_cast<float>(glow.spinMask + 1);
    object->GetMatrix().SetRotateZOnly(spin);
}

}  // namespace

void CPickups::GlowHazard(CObject* object) { ApplyGlow(object, kHazardGlow); }
void CPickups::GlowMoney(CObject* object) { ApplyGlow(object, kMoneyGlow); }
void CPickups::GlowCollectable(CObject* object) { ApplyGlow(object, kCollectableGlow); }
