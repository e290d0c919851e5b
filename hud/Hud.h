#pragma once
// The head-up display: crosshairs and scopes in the middle of the screen, the status
// panel in the top-left corner (money, water, weapon icon and ammunition, health,
// armour or suit, wanted stars) and the radar's disc. Sizes are in units of a
// 640 x 480 reference screen (docs/overlay.md). What the HUD reads of the player, the
// camera and the settings comes through HudWorld (the player ped installs its answers;
// tests give their own). mainThread only.

#include <cstddef>
#include <cstdint>

class CPed;

enum : int32_t {
    kHudSpriteCount = 89,
    kHudAimFrames = 30,
    kHudWaterBlinkMs = 301,
};

// The HUD sprite indices past the weapon icons (which are indexed by weapon type).
enum : int32_t {
    kHudSpriteRadarDisc = 55,
    kHudSpriteSiteSniper = 68,
    kHudSpriteSiteM16 = 69,
    kHudSpriteSiteLaser = 70,
    kHudSpriteLaserDot = 71,
    kHudSpriteViewfinder = 72,
    kHudSpriteBack = 74,
    kHudSpriteDown = 75,
    kHudSpriteCentre = 76,
    kHudSpriteUp = 77,
    kHudSpriteScale = 78,
    kHudSpriteHealthScale = 79,
    kHudSpriteArmourScale = 80,
    kHudSpriteHeart = 81,
    kHudSpriteArmour = 82,
    kHudSpriteRuble = 83,
    kHudSpriteStar = 84,
    kHudSpriteWater = 85,
    kHudSpriteWaterRed = 86,
    kHudSpriteHelmet = 87,
    kHudSpriteSuitScale = 88,
};

// The active camera as the crosshair reads it.
struct HudCamera {
    int32_t mode = 0;
    bool cinematic = false;          // wide-screen cut scene: no HUD, no blips
    bool firstPersonAiming = false;  // mode 16 shows the crosshair while set
    bool playerControlled = false;   // the camera's IsPlayerControlledMode
    float crosshairX = 0.5f, crosshairY = 0.5f;  // fractions of the screen
};

// What the panel reads of the local player's ped.
struct HudPedFacts {
    float health = 0.0f, armour = 0.0f;
    int32_t weaponType = 0;  // of the current weapon slot
    int32_t ammoInClip = 0, ammoTotal = 0;
    bool meleeWeapon = true;  // fire type 0; also for a type beyond the weapon table
};

// What the HUD reads of its neighbours. The default answers from the game's globals:
// no ped (the player ped's answers give it, PlayerPedHud.cpp), the player-info money, the net game's wanted level,
// the settings' "ShowHud" and the main camera.
class HudWorld {
public:
    virtual ~HudWorld() = default;
    // False while there is no local ped.
    virtual bool Ped(HudPedFacts* out);
    // The facts of a ped as its fields give them.
    static HudPedFacts FactsOf(const CPed& ped);
    virtual int32_t Money();
    virtual int32_t WantedLevel();
    virtual bool ShowHudSetting();
    virtual HudCamera Camera();
    // The crosshair size factor of the ped's weapon (at least 0.2).
    virtual float AimSpread();
    // The laser dot's screen point; size comes in as 25 and may be changed.
    virtual bool LaserDot(float* x, float* y, float* size);
};
// Null restores the default.
void Hud_SetWorld(HudWorld* world);

class CHud {
public:
    static void Initialise();
    static void Shutdown();
    static void Draw();
    // Render states of the pass after the screen fade; draws nothing.
    static void DrawAfterFade();
    static void ReInitialise();
    static void ClearMessages();

    // The server's water and suit levels: 0-100 shows the indicator, 255 hides it;
    // anything else is refused.
    static bool SetWaterLevel(uint8_t level);
    static bool SetSuitLevel(uint8_t level);
    // The server or the touch layout's editor hides and shows the HUD.
    static void SetShownByServer(bool shown);

    static bool ms_shown;
    static bool ms_blipsShown;
    static bool ms_hidden;  // hides the radar map
    // What this frame's Draw leaves to the radar, which the frame draws right after it:
    // its view, map and player mark once the HUD reached its disc; its blips while the
    // HUD is off too, but neither in a cinematic view nor under the camera's viewfinder.
    static bool ms_radarDue;
    static bool ms_blipsDue;
    // 1 (the default): the touch layout's radar corner covers the radar's square.
    static uint8_t ms_radarStyle;
    static bool ms_waterShown;
    static uint8_t ms_waterLevel;
    static bool ms_suitShown;
    static uint8_t ms_suitLevel;
    static int32_t ms_aimCounter;
    static bool ms_waterBlinkOn;
    static uint32_t ms_waterBlinkTime;
};

// The HUD sprite at index, or null (with one log line) beyond the table.
struct Sprite2d;
Sprite2d* Hud_GetSprite(int32_t index);
// The texture name of a HUD sprite ("" for the unnamed ones, null beyond the table).
const char* Hud_SpriteName(int32_t index);

// The panel's texts (money, water, ammunition): 12 units high, but never below the size at
// which the panel font's digits stand 8 pixels high, the least readable (9 units of a
// 360-pixel screen would give them 5). On a screen lower than 360 pixels that least size
// shrinks with it, so the texts keep to the panel's corner.
struct HudScreen;
inline constexpr float kHudLeastPanelTextSize = 15.0f;
// The least gap between the money's sign and its digits, in parts of the text size.
inline constexpr float kHudPanelTextGap = 0.2f;
float Hud_PanelTextSize(const HudScreen& s);
// That least size on a screen of the given height in pixels.
float Hud_LeastPanelTextSize(float height);

// Money as the panel writes it: "%d" with "." between groups of three characters
// counted from the right (a minus sign counts). Returns the length written.
size_t Hud_FormatMoney(int32_t money, char* out, size_t size);
// The ammunition text of a weapon; false when the weapon shows none (slot 0 or 1,
// type 39, or a type beyond the weapon table).
bool Hud_FormatAmmo(int32_t weaponType, int32_t inClip, int32_t total, char* out, size_t size);
