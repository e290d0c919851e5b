// The head-up display.
//   1. The sprite table and the state
//   2. Reference-screen units and render states
//   3. The default world
//   4. Initialise and shutdown
//   5. Texts: money and ammunition
//   6. Crosshairs and scopes
//   7. The status panel, the wanted stars and the radar disc
//   8. Draw

#include "hud/Hud.h"
#include "src/core/HookRegistry.h"
#include "src/renderer/DebugMenu.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gl3/Device.h"
#include "hud/HudScreen.h"
#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "netgame/NetGame.h"
#include "platform/rw/Raster.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/DebugLog.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/WeaponInfo.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/tdb/TextureDatabaseRuntime.h"

// ---- 1. The sprite table and the state ----

namespace {

// A null mask means the texture is looked up by its own name alone; both names go straight to
// Sprite2d_SetTextureWithMask.
struct HudSpriteName {
    const char* texture;
    const char* mask;
};

// Weapon icons by weapon type, then the panel and sight sprites; unnamed entries get the
// lookup's fallback texture. The rocket launcher (35) has no icon of its own: it shows the
// sniper rifle's, the other long gun aimed through a sight. Nor has the photo camera (43):
// it shows its own viewfinder.
constexpr HudSpriteName kHudSpriteNames[kHudSpriteCount] = {
    {"hud_weapon_fist", nullptr}, {"", nullptr}, {"", nullptr}, {"hud_weapon_baton", nullptr},
    {"hud_weapon_knife", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr},
    {"hud_weapon_chainsaw", nullptr}, {"hud_weapon_dyldo", nullptr}, {"hud_weapon_dyldo", nullptr},
    {"hud_weapon_knife", nullptr}, {"hud_weapon_knife", nullptr}, {"floweraicon", nullptr}, {"", nullptr},
    {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr},
    {"hud_weapon_colt", nullptr}, {"hud_weapon_colt", nullptr}, {"hud_weapon_pistol", nullptr},
    {"hud_weapon_shotgun", nullptr}, {"hud_weapon_staff", nullptr}, {"", nullptr}, {"", nullptr},
    {"hud_weapon_ak", nullptr}, {"hud_weapon_ak", nullptr}, {"hud_weapon_m16", nullptr}, {"", nullptr},
    {"hud_weapon_rifle", nullptr}, {"hud_weapon_sniper", nullptr}, {"hud_weapon_sniper", nullptr}, {"", nullptr},
    {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"hud_weapon_extinguisher", nullptr},
    {"viewfinder_128", "viewfinder_128m"}, {"", nullptr}, {"", nullptr}, {"siterocket", "siterocket"}, {"", nullptr}, {"", nullptr},
    {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr},
    {"radardisc", "radardisc"}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr},
    {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr},
    {"sitesniper", "sitesniperm"}, {"siteM16", "siteM16m"}, {"sitelaser", "sitelaserm"},
    {"laserdot", "laserdotm"}, {"viewfinder_128", "viewfinder_128m"}, {"bleeder", nullptr},
    {"hud_back", nullptr}, {"hud_down", nullptr}, {"hud_center", nullptr}, {"hud_up", nullptr},
    {"hud_scale", nullptr}, {"hud_health_scale", nullptr}, {"hud_armor_scale", nullptr},
    {"hud_heart", nullptr}, {"hud_armor", nullptr}, {"hud_ruble", nullptr}, {"hud_star", nullptr},
    {"hud_up_water", nullptr}, {"hud_up_water_red", nullptr}, {"hud_helmet", nullptr},
    {"hud_suit_scale", nullptr},
};

// The sight textures held beside the sprites.
enum : int32_t { kHudSightSniper, kHudSightRocket, kHudSightLaser, kHudSightLaserDot, kHudSightViewfinder, kHudSights };
// The order must follow the kHudSight enumerators, which index both this table and gHudSights.
constexpr HudSpriteName kHudSightNames[kHudSights] = {
    {"sitesniper", nullptr}, {"siterocket", nullptr}, {"sitelaser", nullptr},
    {"laserdot", "laserdotm"}, {"viewfinder_128", "viewfinder_128m"},
};

// Weapon types the panel treats apart.
enum : int32_t { kHudWeaponSprayCan = 37, kHudWeaponNoAmmoText = 39, kHudWeaponCamera = 43, kHudWeaponLaser = 44 };

// The first entries are indexed directly by weapon type, so inserting a row in the name table
// shifts the icon of each weapon after it.
Sprite2d gHudSprites[kHudSpriteCount];
Sprite2d gHudSights[kHudSights];
// Negative while no dictionary slot is held; Shutdown uses that to skip the removal on a second
// call.
int32_t gHudSlot = -1;
int32_t gHudLastRefusedType = -1;  // one log line per bad weapon type in a row

// Releases the textures at exit even without a Shutdown.
struct HudSpritesAtExit {
    // This object is declared after both arrays, so its destructor runs before theirs and the
    // sprites still exist here.
    ~HudSpritesAtExit()
    {
        for (Sprite2d& s : gHudSprites)
            s.texture = nullptr;
        for (Sprite2d& s : gHudSights)
            s.texture = nullptr;
    }
} gHudSpritesAtExit;

HudWorld gHudDefaultWorld;
// Drawing code calls through this pointer without a null check. Hud_SetWorld keeps that possible
// by putting the default world back when it is given null.
HudWorld* gHudWorld = &gHudDefaultWorld;
GAME_HOOK_OBJECT("HudWorld", HudWorld, gHudWorld, &gHudDefaultWorld, Ped, Money, WantedLevel, ShowHudSetting, Camera,
                 AimSpread, LaserDot);

}  // namespace

bool CHud::ms_shown = false;
bool CHud::ms_blipsShown = false;
// Written by SetShownByServer as the opposite of the shown flag; the pad toggle in Draw changes
// ms_shown and leaves this one alone.
bool CHud::ms_hidden = false;
// Both due flags are results of the latest Draw, cleared at its start, so they describe one frame
// only.
bool CHud::ms_radarDue = false;
bool CHud::ms_blipsDue = false;
uint8_t CHud::ms_radarStyle = 1;
bool CHud::ms_waterShown = false;
uint8_t CHud::ms_waterLevel = 0;
bool CHud::ms_suitShown = false;
uint8_t CHud::ms_suitLevel = 0;
int32_t CHud::ms_aimCounter = 0;
bool CHud::ms_waterBlinkOn = false;
// Time of the last colour flip, in timer milliseconds. It is not reset when the level rises, so a
// later drop to 0 flips at once if the interval has already passed.
uint32_t CHud::ms_waterBlinkTime = 0;

// The pointer goes into the static array and stays owned by it. A sprite in range can still have
// no texture.
Sprite2d* Hud_GetSprite(int32_t index)
{
    if (index < 0 || index >= kHudSpriteCount) {
        DebugLog("[Debug]: HUD sprite %d refused\n", index);
        return nullptr;
    }
    return &gHudSprites[index];
}

// Unnamed entries give an empty string; null is returned only for an index outside the table.
const char* Hud_SpriteName(int32_t index)
{
    return index >= 0 && index < kHudSpriteCount ? kHudSpriteNames[index].texture : nullptr;
}

// ---- 2. Reference-screen units and render states ----

HudScreen HudCurrentScreen()
{
    HudScreen s{ImGuiOverlay_ScreenWidth(), ImGuiOverlay_ScreenHeight(), SkelSafeAreaOffset,
                Hud_CurrentScreenAspect()};
    // Without a usable overlay size the window's own size is taken, for both dimensions together,
    // so that width and height come from one source.
    if (s.width <= 0.0f || s.height <= 0.0f) {
        s.width = float(SkelGlobals.width);
        s.height = float(SkelGlobals.height);
    }
    // Written as a negated comparison so that a NaN aspect also ends up as 4:3.
    if (!(s.aspect > 0.0f))
        s.aspect = 4.0f / 3.0f;
    return s;
}

namespace {

// Render states travel as void*; going through uintptr_t widens the 32-bit value to pointer size
// first.
void* HudState(uint32_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }
void HudSetState(int32_t state, uint32_t v) { rw::Engine::setRenderState(state, HudState(v)); }
bool HudEngineStarted() { return rw::Engine::state() == rw::ENGINE_STARTED && rw::Engine::device(); }

constexpr Sprite2dColour kHudWhite{255, 255, 255, 255};
constexpr float kHudWholeUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr float kHudWhiteText[4] = {1, 1, 1, 1};

// Text of the panel: measured at 18 pixels with font slot 1, centred on x (units). A text
// raised to the least size keeps the middle of its line where the scaled size puts it.
// With `afterX` (units) it starts no further left than that plus a fifth of its size.
void HudPanelText(const HudScreen& s, float centreX, float y, const char* text, float afterX = -1.0f)
{
    float w = 0.0f, h = 0.0f;
    ImGuiOverlay_CalcTextSizeWithFont(1, text, 18.0f, &w, &h);
    const float size = Hud_PanelTextSize(s);
    // Half of the enlargement goes above the line. If 12 units scale to 10 pixels and the least
    // size is 14, the text starts 2 pixels higher; without enlargement the shift is 0.
    const float top = s.SY(y) - (size - s.SY(12.0f)) / 2.0f;
    float left = s.X(centreX) - w / 2.0f;
    // The default of -1 means no left limit. With a limit, long texts grow to the right instead of
    // running over what stands before them.
    if (afterX >= 0.0f)
        left = std::fmax(left, s.X(afterX) + size * kHudPanelTextGap);
    ImGuiOverlay_AddTextWithFont(1, left, top, kHudWhiteText, true, size, text);
}

}  // namespace

float Hud_LeastPanelTextSize(float height)
{
    // From 360 pixels of height up the least size is the constant itself; below that it shrinks in
    // proportion, so at 180 pixels it is half.
    return std::fmin(kHudLeastPanelTextSize, height * kHudLeastPanelTextSize / 360.0f);
}

float Hud_PanelTextSize(const HudScreen& s) { return std::fmax(s.SY(12.0f), Hud_LeastPanelTextSize(s.height)); }

// ---- 3. The default world ----

bool HudWorld::Ped(HudPedFacts*) { return false; }

// Copies the values out, so the result stays usable after the ped changes or goes away.
HudPedFacts HudWorld::FactsOf(const CPed& ped)
{
    HudPedFacts f;
    f.health = ped.m_health;
    f.armour = ped.m_armour;
    // The remainder brings a slot number past the end of the array back inside it.
    const CWeapon& w = ped.m_weapons[ped.m_currentWeaponSlot % kNumPedWeaponSlots];
    f.weaponType = w.m_type;
    f.ammoInClip = w.m_ammoInClip;
    f.ammoTotal = w.m_ammoTotal;
    // The validity test must come first, since the table is read only for a valid type. An invalid
    // type counts as melee.
    f.meleeWeapon = !CWeaponInfo::IsValidWeaponType(w.m_type) ||
                    CWeaponInfo::GetWeaponInfo(w.m_type)->m_fireType == WEAPON_FIRE_MELEE;
    return f;
}
int32_t HudWorld::Money() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money; }
// As the server last set it; 0 without a net game.
int32_t HudWorld::WantedLevel() { return pNetGame ? pNetGame->GetWantedLevel() : 0; }
bool HudWorld::ShowHudSetting() { return FrontEndSettings.showHud != 0; }
HudCamera HudWorld::Camera()
{
    HudCamera c;
    c.mode = gCamera.ActiveMode();
    c.cinematic = gCamera.wideScreen;
    c.firstPersonAiming = gCamera.firstPersonFreeAim;
    c.playerControlled = gCamera.ActiveCam().IsPlayerControlledMode();
    c.crosshairX = gCrosshairX;
    c.crosshairY = gCrosshairY;
    return c;
}
// A factor on the moving crosshair's half size: 1 gives 32 units to each side of the aim point.
float HudWorld::AimSpread() { return 1.0f; }
// False means there is no dot to draw; the crosshair code then leaves the outputs unused.
bool HudWorld::LaserDot(float*, float*, float*) { return false; }

// Only the pointer is kept, so the world has to outlive its use here or be replaced by passing
// null first.
void Hud_SetWorld(HudWorld* world) { gHudWorld = world ? world : &gHudDefaultWorld; }

// ---- 4. Initialise and shutdown ----

void CHud::Initialise()
{
    ms_shown = true;
    ms_blipsShown = true;
    // The dictionary file is not shipped: the slot stays empty and the lookups fall
    // through to the texture databases.
    gHudSlot = CTxdStore::FindSlotByName("hud");
    if (gHudSlot < 0)
        gHudSlot = CTxdStore::AddSlot("hud");
    // The slot is referenced and made current for the lookups below. The previous current
    // dictionary is saved in between and restored at the end, so the two calls must stay paired.
    CTxdStore::AddRef(gHudSlot);
    CTxdStore::SaveCurrent();
    CTxdStore::MakeCurrent(gHudSlot);

    TextureDatabaseRuntime::FlushStreaming();
    // Mip levels are off only while the panel sprites load, with the streaming flushed on both
    // sides of the switch. They are turned on afterwards whatever the setting was before, and the
    // separate sights load with them on.
    TextureDatabaseRuntime::SetMipLevelsEnabled(false);
    for (int32_t i = 0; i < kHudSpriteCount; ++i) {
        Sprite2d_SetTextureWithMask(&gHudSprites[i], kHudSpriteNames[i].texture, kHudSpriteNames[i].mask);
        // A lookup can leave the sprite without a texture, so the filter is set only where there
        // is one.
        if (gHudSprites[i].texture)
            gHudSprites[i].texture->setFilter(rw::Texture::LINEAR);
    }
    TextureDatabaseRuntime::FlushStreaming();
    TextureDatabaseRuntime::SetMipLevelsEnabled(true);

    ReInitialise();
    ms_aimCounter = 0;
    // Sights that already have a texture are kept, so a repeated Initialise does not load them
    // again.
    for (int32_t i = 0; i < kHudSights; ++i)
        if (!gHudSights[i].texture)
            Sprite2d_SetTextureWithMask(&gHudSights[i], kHudSightNames[i].texture, kHudSightNames[i].mask);
    CTxdStore::RestoreSaved();
    // Right shows the HUD, left hides it.
    DebugMenu_AddVar(&gDebugMenu, "Draw HUD", &ms_shown, false);
}

// The sprites go before the slot their textures were looked up through. Setting the slot to -1
// lets a later Initialise find or add it afresh.
void CHud::Shutdown()
{
    for (Sprite2d& s : gHudSprites)
        Sprite2d_Delete(&s);
    for (Sprite2d& s : gHudSights)
        Sprite2d_Delete(&s);
    if (gHudSlot >= 0)
        CTxdStore::RemoveSlot(gHudSlot);
    gHudSlot = -1;
}

// Nothing fills the message slots in this game; clearing them is all there is.
void CHud::ReInitialise() {}
void CHud::ClearMessages() {}

// 0..100 shows the gauge at that level, and 255 hides it while keeping the last level. 101..254 is
// refused with false and changes nothing.
bool CHud::SetWaterLevel(uint8_t level)
{
    if (level == 255) {
        ms_waterShown = false;
        return true;
    }
    if (level > 100) {
        DebugLog("[Debug]: HUD water level %u refused\n", unsigned(level));
        return false;
    }
    ms_waterShown = true;
    ms_waterLevel = level;
    return true;
}

// Same ranges as SetWaterLevel. While shown, the suit takes over the armour row of the panel:
// helmet icon and suit bar replace the armour's.
bool CHud::SetSuitLevel(uint8_t level)
{
    if (level == 255) {
        ms_suitShown = false;
        return true;
    }
    if (level > 100) {
        DebugLog("[Debug]: HUD suit level %u refused\n", unsigned(level));
        return false;
    }
    ms_suitShown = true;
    ms_suitLevel = level;
    return true;
}

// Overrides whatever the player last toggled. ms_blipsShown is not touched, so the blips can stay
// on with the HUD hidden.
void CHud::SetShownByServer(bool shown)
{
    ms_shown = shown;
    ms_hidden = !shown;
}

// Draws nothing; it only sets the same three render states that Draw starts with.
void CHud::DrawAfterFade()
{
    if (!HudEngineStarted())
        return;
    using namespace rw::gl3;
    HudSetState(TEXTUREFILTER, rw::Texture::NEAREST);
    HudSetState(TEXTUREADDRESS, rw::Texture::CLAMP);
    HudSetState(VERTEXALPHA, 0);
}

// ---- 5. Texts: money and ammunition ----

size_t Hud_FormatMoney(int32_t money, char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", money);
    size_t at = 0;
    // One byte is kept back for the terminator, so a small buffer cuts the number short but still
    // ends properly.
    for (int i = 0; i < n && at + 1 < size; ++i) {
        // n - i digits are still to come, and a separator belongs where that is a multiple of
        // three. 1234567 has n = 7, so dots go in at i = 1 and i = 4: 1.234.567. The test on i
        // keeps 123 from starting with a dot.
        if (i > 0 && (n - i) % 3 == 0) {
            out[at++] = '.';
            if (at + 1 >= size)
                break;
        }
        out[at++] = digits[i];
    }
    out[at] = '\0';
    return at;
}

// On false the buffer is left unwritten, so a caller must not draw it. Weapons in slots 0 and 1
// have no ammunition text.
bool Hud_FormatAmmo(int32_t weaponType, int32_t inClip, int32_t total, char* out, size_t size)
{
    if (!out || size == 0 || !CWeaponInfo::IsValidWeaponType(weaponType))
        return false;
    const CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(weaponType);
    if (info->m_slot < 2 || weaponType == kHudWeaponNoAmmoText)
        return false;
    // Clips of 2 to 999 show reserve and clip apart: 150 in total with 30 loaded gives "120-30".
    // Other clip sizes show the total alone.
    if (info->m_clipSize >= 2 && info->m_clipSize <= 999) {
        int32_t rest = total - inClip;
        // The reserve is worked out before the scaling: 1500 in total with 500 loaded leaves 1000
        // and prints "100-50".
        if (weaponType == kHudWeaponSprayCan) {
            rest /= 10;
            inClip /= 10;
        }
        std::snprintf(out, size, "%d-%d", rest, inClip);
    } else {
        std::snprintf(out, size, "%d", total);
    }
    return true;
}

// ---- 6. Crosshairs and scopes ----

namespace {

// The local ped as the panel sees it; no ped: no weapon, empty bars.
struct HudPedView {
    bool exists = false;
    HudPedFacts facts;
};

struct HudWeaponView {
    int32_t type = 0;
    int32_t inClip = 0, total = 0;
    bool melee = true;
    bool valid = false;  // within the weapon table
};

HudWeaponView HudCurrentWeapon(const HudPedView& ped)
{
    HudWeaponView v;
    if (!ped.exists)
        return v;
    v.type = ped.facts.weaponType;
    v.inClip = ped.facts.ammoInClip;
    v.total = ped.facts.ammoTotal;
    v.melee = ped.facts.meleeWeapon;
    if (CWeaponInfo::IsValidWeaponType(v.type)) {
        v.valid = true;
        // A valid weapon rearms the log, so the same bad type is reported again if it comes back
        // later.
        gHudLastRefusedType = -1;
    } else if (v.type != gHudLastRefusedType) {
        DebugLog("[Debug]: HUD: weapon type %d refused\n", v.type);
        gHudLastRefusedType = v.type;
    }
    return v;
}

// One sprite over the four quarters meeting at the screen centre, mirrored.
void HudDrawScope(const HudScreen& s, const Sprite2d* sprite, float halfW, float halfH)
{
    // Each row holds four u, v pairs in the same corner order as kHudWholeUv. The texture is one
    // quarter of the sight; flipping u, v or both brings its corner near (1, 1) to the screen
    // centre in each row.
    static constexpr float kQuarterUv[4][8] = {
        {0.01f, 0.01f, 1, 0, 0.01f, 1, 1, 1},
        {0.99f, 0, 0.01f, 0.01f, 0.99f, 1, 0.01f, 1},
        {0.01f, 0.99f, 1, 0.99f, 0.01f, 0.01f, 1, 0.01f},
        {0.99f, 0.99f, 0.01f, 0.99f, 0.99f, 0.01f, 0.01f, 0.01f},
    };
    const float cx = s.width / 2.0f, cy = s.height / 2.0f;
    const CRect quarters[4] = {
        CRect(cx - halfW, cy - halfH, cx, cy), CRect(cx, cy - halfH, cx + halfW, cy),
        CRect(cx - halfW, cy, cx, cy + halfH), CRect(cx, cy, cx + halfW, cy + halfH)};
    for (int i = 0; i < 4; ++i)
        Sprite2d_DrawWithUVs(sprite, quarters[i], kHudWhite, kQuarterUv[i]);
}

// Returns false when the camera's viewfinder ends the HUD for this frame.
bool HudDrawCrosshair(const HudScreen& s, const HudPedView& ped, const HudWeaponView& weapon,
                      const HudCamera& camera)
{
    using namespace rw::gl3;
    const int32_t mode = camera.mode;
    // These modes need a real gun in hand, whereas the crosshair modes below draw whatever the ped
    // holds.
    const bool aimingGun = (mode == 7 || mode == 8 || mode == 34 || mode == 44 || mode == 45) && ped.exists &&
                           weapon.valid && !weapon.melee;
    const bool crosshairMode =
        mode == 39 || mode == 40 || mode == 42 || mode == 46 || (mode == 16 && camera.firstPersonAiming);
    if (!aimingGun && !crosshairMode) {
        // Leaving aim restarts the counter, so the rocket sight fades in from dark next time.
        // Returning here is fine for the render states, as none has been changed yet.
        CHud::ms_aimCounter = 0;
        return true;
    }
    HudSetState(TEXTUREFILTER, rw::Texture::LINEAR);
    CHud::ms_aimCounter = CHud::ms_aimCounter + 1 < kHudAimFrames ? CHud::ms_aimCounter + 1 : kHudAimFrames;
    HudSetState(ZWRITEENABLE, 0);
    // One full sine swing every 1024 ms, from -1 to 1. Only the rocket sight uses it.
    const float pulse = std::sin(float(CTimer::GetTimeInMilliseconds() % 1024) / 1024.0f * 6.28f);

    bool goOn = true;
    if (crosshairMode && camera.playerControlled) {
        // The crosshair position is a fraction of the screen: 0.5 on a screen 800 wide is pixel
        // 400. The cross sits 2 units above that point.
        const float cx = camera.crosshairX * s.width, cy = camera.crosshairY * s.height - s.SY(2.0f);
        const float size = 32.0f * gHudWorld->AimSpread();
        Sprite2d_DrawWithUVs(&gHudSprites[kHudSpriteSiteM16],
                             CRect(cx - s.SX(size), cy - s.SY(size), cx + s.SX(size), cy + s.SY(size)), kHudWhite,
                             kHudWholeUv);
    } else if (mode == 34 || mode == 42 || mode == 44) {
        const float cx = s.width / 2.0f, cy = s.height / 2.0f;
        Sprite2d_DrawWithUVs(&gHudSprites[kHudSpriteSiteM16],
                             CRect(cx - s.SX(32), cy - s.SY(32), cx + s.SX(32), cy + s.SY(32)), kHudWhite,
                             kHudWholeUv);
    } else if (mode == 8 || mode == 40) {
        HudSetState(VERTEXALPHA, 1);
        HudSetState(SRCBLEND, 2);
        HudSetState(DESTBLEND, 2);
        HudSetState(ZTESTENABLE, 0);
        Sprite2d_SetRenderState(&gHudSights[kHudSightRocket]);
        // Brightness grows with the frames aimed and breathes between half and full. At counter
        // 10, k swings between about 0.15 and 0.3, so green goes from about 30 to 60. Green fits
        // its byte only while k stays under 1.28, so kHudAimFrames above 42 would make it wrap.
        const float k = float(CHud::ms_aimCounter) * 0.03f * (0.75f + 0.25f * pulse);
        const auto rb = uint8_t(int32_t(k * 100.0f)), g = uint8_t(int32_t(k * 200.0f));
        Sprite_InitBuffer();
        Sprite_AddQuad(rb, g, rb, 255, 255, s.width / 2.0f, s.height / 2.0f, 1.0f, s.SX(40), s.SY(40), 1.0f);
        HudSetState(VERTEXALPHA, 0);
        HudSetState(ZWRITEENABLE, 1);
    } else {
        // What is left are the full-screen sights. The photo camera's viewfinder replaces the
        // whole HUD: goOn makes Draw stop after it.
        if (weapon.type == kHudWeaponCamera) {
            HudDrawScope(s, &gHudSprites[kHudSpriteViewfinder], s.SX(256), s.SY(192));
            goOn = false;
        } else {
            const int32_t sprite = weapon.type == kHudWeaponLaser ? kHudSpriteSiteLaser : kHudSpriteSiteSniper;
            HudDrawScope(s, &gHudSprites[sprite], s.SX(210), s.SY(210));
        }
        float x = 0, y = 0, size = 25.0f;
        if (goOn && weapon.type == kHudWeaponLaser && gHudWorld->LaserDot(&x, &y, &size)) {
            HudSetState(ZTESTENABLE, 0);
            HudSetState(VERTEXALPHA, 1);
            HudSetState(ZWRITEENABLE, 0);
            HudSetState(SRCBLEND, 5);
            HudSetState(DESTBLEND, 6);
            Sprite2d_SetRenderState(&gHudSights[kHudSightLaserDot]);
            // For a non-negative random number r runs from -36 to 0. Converted to a byte, -36
            // becomes 220 and -1 becomes 255, while 0 stays 0, so the red flickers from frame to
            // frame.
            const int32_t r = int32_t(37.0f * float(GetRandomNumber() % 65536) / 65536.0f) - 36;
            Sprite_InitBuffer();
            Sprite_AddQuad(uint8_t(r), 0, 0, uint8_t(r), 127, x, y, 1.0f, s.SX(size), s.SY(size), 1.0f);
            HudSetState(VERTEXALPHA, 0);
        }
    }
    // Puts back the blend pair and depth writing that the branches above changed, as the panel
    // drawn next does not set them itself. The linear filter stays on.
    HudSetState(SRCBLEND, 5);
    HudSetState(DESTBLEND, 6);
    HudSetState(ZWRITEENABLE, 1);
    return goOn;
}

// ---- 7. The status panel, the wanted stars and the radar disc ----

void HudDrawPanel(const HudScreen& s, const HudPedView& ped, const HudWeaponView& weapon)
{
    // Positions across go through X and widths through SX; mixing them up would misplace the
    // sprite.
    auto at = [&](int32_t sprite, float x, float y, float w, float h) {
        Sprite2d_DrawAt(&gHudSprites[sprite], s.X(x), s.SY(y), s.SX(w), s.SY(h), kHudWhite);
    };
    // The three backing pieces come first because the icons, bars and texts are laid over them.
    at(kHudSpriteUp, 20, 25, 142, 30);
    at(kHudSpriteCentre, 20, 57, 98, 40);
    at(kHudSpriteDown, 20, 99, 114, 62);

    if (CHud::ms_waterShown) {
        int32_t sprite = kHudSpriteWater;
        if (CHud::ms_waterLevel == 0) {
            const uint32_t now = CTimer::GetTimeInMilliseconds();
            // Unsigned subtraction keeps the interval right when the millisecond timer wraps. At
            // most one flip happens per frame, however long the frame took.
            if (now - CHud::ms_waterBlinkTime >= uint32_t(kHudWaterBlinkMs)) {
                CHud::ms_waterBlinkOn = !CHud::ms_waterBlinkOn;
                CHud::ms_waterBlinkTime = now;
            }
            if (CHud::ms_waterBlinkOn)
                sprite = kHudSpriteWaterRed;
        }
        at(sprite, 168, 25, 80, 30);
    }

    // The setting removes the texts, the money sign and the weapon icon; the backing pieces, the
    // gauge and the bars are drawn regardless.
    const bool showNumbers = gHudWorld->ShowHudSetting();
    char text[32];
    if (showNumbers) {
        Hud_FormatMoney(gHudWorld->Money(), text, sizeof text);
        // The sign's right edge at 39 units; the digits keep clear of it.
        HudPanelText(s, 86, 35, text, 39);
        at(kHudSpriteRuble, 27, 33, 12, 15);
    }
    if (showNumbers && CHud::ms_waterShown) {
        std::snprintf(text, sizeof text, "%d%%", int(CHud::ms_waterLevel));
        HudPanelText(s, 214, 35, text);
    }
    if (showNumbers && ped.exists) {
        // Checking valid first matters: Hud_GetSprite logs each refused index, which would mean a
        // line per frame for a bad type.
        if (Sprite2d* icon = weapon.valid ? Hud_GetSprite(weapon.type) : nullptr) {
            HudSetState(rw::gl3::TEXTUREFILTER, rw::Texture::LINEAR);
            static constexpr float kIconUv[8] = {0.015f, 0.015f, 1, 0, 0.015f, 1, 1, 1};
            Sprite2d_DrawWithUVs(icon, CRect(s.X(30), s.SY(105), s.X(90), s.SY(158)), kHudWhite, kIconUv);
            if (Hud_FormatAmmo(weapon.type, weapon.inClip, weapon.total, text, sizeof text))
                HudPanelText(s, 86, 146, text);
        }
    }

    // Clamped so that the bar stays inside its 55-unit scale: health 40 gives 22 units, and 150
    // gives the full 55. Without a ped it is empty.
    const float health = ped.exists ? std::fmin(std::fmax(ped.facts.health, 0.0f), 100.0f) : 0.0f;
    at(kHudSpriteHeart, 25, 60, 15, 15);
    at(kHudSpriteScale, 45, 63, 55, 8);
    at(kHudSpriteHealthScale, 45, 63, 55.0f * health / 100.0f, 8);

    at(CHud::ms_suitShown ? kHudSpriteHelmet : kHudSpriteArmour, 25, 80, 15, 15);
    at(kHudSpriteScale, 45, 83, 55, 8);
    // Suit level 50 fills 27.5 of the 55 units.
    if (CHud::ms_suitShown)
        at(kHudSpriteSuitScale, 45, 83, 55.0f * float(CHud::ms_suitLevel) / 100.0f, 8);
    else
        at(kHudSpriteArmourScale, 45, 83, 55.0f * (ped.exists ? std::fmax(ped.facts.armour, 0.0f) : 0.0f) / 100.0f, 8);
}

void HudDrawWantedStars(const HudScreen& s)
{
    constexpr float kDegrees = 3.14159265f / 180.0f;
    for (int32_t i = 0; i < gHudWorld->WantedLevel(); ++i) {
        // The stars climb the right side of a circle of radius 58, 24 degrees apart. The first, at
        // 240 degrees, has cosine -0.5, so x = 162 + 29 = 191, and its negative sine puts it below
        // the centre. The sixth, at 120 degrees, has the same x above the centre.
        const float a = (240.0f - 24.0f * float(i)) * kDegrees;
        // The vertical offset is scaled with SX like the horizontal one, which keeps the arc round
        // when the two scales differ.
        Sprite2d_DrawAt(&gHudSprites[kHudSpriteStar], s.X(162.0f - 58.0f * std::cos(a)),
                        s.SY(102) - s.SX(58.0f * std::sin(a) + 5.5f), s.SX(14), s.SY(14), kHudWhite);
    }
}

void HudDrawRadarDisc(const HudScreen& s)
{
    // Set again here because the crosshair and the weapon icon leave the filter linear.
    HudSetState(rw::gl3::TEXTUREFILTER, rw::Texture::NEAREST);
    const CRect square(s.X(104), s.SY(46), s.X(216), s.SY(158));
    const float down = s.SY(2);
    // The black copy, 2 units lower, has to come first so that the disc covers all but its lower
    // rim.
    Sprite2d_Draw(&gHudSprites[kHudSpriteBack], CRect(square.left, square.top + down, square.right, square.bottom + down),
                  Sprite2dColour{0, 0, 0, 255});
    Sprite2d_Draw(&gHudSprites[kHudSpriteBack], square, kHudWhite);
}

}  // namespace

// ---- 8. Draw ----

void CHud::Draw()
{
    // Cleared before any return, so a frame that stops early asks for neither radar nor blips.
    ms_radarDue = ms_blipsDue = false;
    if (!HudEngineStarted())
        return;
    using namespace rw::gl3;
    HudSetState(TEXTUREFILTER, rw::Texture::NEAREST);
    HudSetState(TEXTUREADDRESS, rw::Texture::CLAMP);
    HudSetState(VERTEXALPHA, 0);

    const CPad* second = CPad::GetPad(1);
    // Only the press itself counts, from zero to non-zero, so holding the button does not flip the
    // HUD each frame. The change takes effect in this same frame.
    if (second->currentState.channels[12] != 0 && second->previousState.channels[12] == 0)
        ms_shown = !ms_shown;

    const HudCamera camera = gHudWorld->Camera();
    // The blips outlast a HUD switched off; a cinematic view hides them with the rest.
    ms_blipsDue = ms_blipsShown && !camera.cinematic;
    // Must follow the blip decision above, which does not depend on ms_shown.
    if (!ms_shown || camera.cinematic)
        return;
    const HudScreen s = HudCurrentScreen();
    HudPedView ped;
    // The facts mean something only when this returns true; HudCurrentWeapon and the panel check
    // exists before using them.
    ped.exists = gHudWorld->Ped(&ped.facts);
    const HudWeaponView weapon = HudCurrentWeapon(ped);
    if (!HudDrawCrosshair(s, ped, weapon, camera)) {
        ms_blipsDue = false;  // the viewfinder is all there is
        return;
    }
    HudDrawPanel(s, ped, weapon);
    HudDrawWantedStars(s);
    HudDrawRadarDisc(s);
    // Set last, so the radar is asked for only in frames where its disc has been drawn.
    ms_radarDue = true;
}
