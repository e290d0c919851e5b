// Touch buttons and their kinds.
//   1. The plain button
//   2. Accelerate, enter-car and enter-as-passenger
//   3. Gun and melee/aim
//   4. Chat-history arrows
//   5. Hydraulics stick

#include "src/touch/WidgetButton.h"

#include <algorithm>
#include <cmath>

#include "src/core/Rect.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"

// ---- 1. The plain button ------------------------------------------------------------

namespace {

constexpr Sprite2dColour kButtonIdleColour = {255, 255, 255, 255};

// Icons of the enter-car button by the vehicle type it would enter.
constexpr const char* kEnterCarIcons[10] = {"hud_car",   "hud_boat", "hud_train", "hud_heli", "hud_plane",
                                            "hud_bike",  "hud_car",  "hud_car",   "hud_car",  "hud_car"};
constexpr int32_t kTrailerVehicleType = 7;
constexpr int32_t kFireTruckModel = 407;
constexpr int32_t kExtinguisherWeapon = 42;
// Weapon types up to and including this value get the punch icon and act while held.
constexpr int32_t kLastMeleeWeapon = 15;

}  // namespace

CWidgetButton::CWidgetButton(const char* texture, const CVector2D& position, const CVector2D& unscaledSize,
                             Sprite2dColour pressed, float factor)
    : CWidget(texture, position, unscaledSize, factor), pressedColour(pressed)
{
}

// The tint is chosen after the base Update so that it matches this frame's state. It overwrites
// colour, alpha included, so a value set there from outside lasts until the next Update.
void CWidgetButton::Update()
{
    CWidget::Update();
    colour = state == kWidgetHeld ? pressedColour : kButtonIdleColour;
}

bool CWidgetButton::GetInput(CVector2D* out)
{
    *out = CVector2D(0.0f, 0.0f);
    return state == kWidgetHeld;
}

// ---- 2. Accelerate, enter-car and enter-as-passenger --------------------------------

CWidgetButtonAccelerate::CWidgetButtonAccelerate(const CVector2D& position, const CVector2D& unscaledSize,
                                                 Sprite2dColour pressed, float factor)
    : CWidgetButton("accelerate", position, unscaledSize, pressed, factor)
{
}

// Being in a vehicle takes precedence over swimming. spriteMode starts at 1 to match the texture
// given to the constructor, so the first Update on foot sees a change and loads the sprint icon,
// and later calls load a texture only when the mode changes.
void CWidgetButtonAccelerate::Update()
{
    CWidgetButton::Update();
    TouchWorld& world = TouchWorld_Get();
    const int32_t mode = world.PedInVehicle() ? 1 : world.PedSwimming() ? 2 : 0;
    if (mode == spriteMode)
        return;
    spriteMode = mode;
    SetTexture(mode == 1 ? "accelerate" : mode == 2 ? "hud_swim" : "sprint");
}

CWidgetButtonEnterCar::CWidgetButtonEnterCar(const CVector2D& position, const CVector2D& unscaledSize,
                                             Sprite2dColour pressed, float factor)
    : CWidgetButton(nullptr, position, unscaledSize, pressed, factor)
{
}

// Decides visibility before the base Update, so a button switched off here hands its finger back
// in the same frame. It shows when a vehicle is near or the player sits in one, unless firing, the
// touch controls or the drive mode rule it out.
void CWidgetButtonEnterCar::Update()
{
    TouchWorld& world = TouchWorld_Get();
    const int32_t near = world.NearestEnterableVehicleType();
    const bool inVehicle = world.PedInVehicle();
    const int32_t driveMode = world.SpeedometerDriveMode();
    if (near < 0 && !inVehicle) {
        SetEnabled(false);
    } else if (!world.PedCanFireNow() || !TouchControls_Allowed() || driveMode == 1 || driveMode == 2) {
        SetEnabled(false);
    } else {
        SetEnabled(true);
        // In a vehicle with none near it stays on (the way out) with its last icon.
        if (near == kTrailerVehicleType) {
            // A trailer leaves the button off for a player on foot. Inside a vehicle it stays on
            // and keeps the icon it had.
            if (!inVehicle)
                SetEnabled(false);
        } else if (near >= 0 && near < 10 && near != iconIndex) {
            // The type indexes the table directly, so type 3 loads hud_heli. The range check keeps
            // other values out of the array, and iconIndex prevents reloading the same texture
            // each frame.
            SetTexture(kEnterCarIcons[near]);
            iconIndex = near;
        }
    }
    CWidgetButton::Update();
}

// Unlike the enter-car button it hides while the player is in a vehicle, and it never changes its
// icon. SetEnabled ignores an unchanged value, so evaluating the condition every frame does not
// restart the fade.
void CWidgetButtonEnterPassenger::Update()
{
    TouchWorld& world = TouchWorld_Get();
    const int32_t near = world.NearestEnterableVehicleType();
    // In the layout editor it keeps the state the editor gave it.
    if (!gTouchEditorActive)
        SetEnabled(near >= 0 && near != kTrailerVehicleType && world.PedCanFireNow() && !world.PedInVehicle() &&
                   TouchControls_Allowed());
    CWidgetButton::Update();
}

// ---- 3. Gun and melee/aim -----------------------------------------------------------

void CWidgetButtonGun::Update()
{
    CWidgetButton::Update();
    const int32_t icon = TouchWorld_Get().LocalVehicleModel() == kFireTruckModel ? 1 : 0;
    if (icon == iconIndex)
        return;
    // iconIndex starts at -1, which matches neither icon, so the first Update always loads a
    // texture.
    iconIndex = icon;
    SetTexture(icon == 1 ? "hud_car_extinguisher" : "shoot");
}

CWidgetButtonMeleeAimGun::CWidgetButtonMeleeAimGun(const CVector2D& position, const CVector2D& unscaledSize,
                                                   Sprite2dColour pressed, float factor)
    : CWidgetButton(nullptr, position, unscaledSize, pressed, factor)
{
}

// The base Update comes first because the toggle below needs this frame's state and prevState. A
// switch-off made here therefore reaches the finger at the next Update. This method never switches
// the button on.
void CWidgetButtonMeleeAimGun::Update()
{
    CWidgetButton::Update();
    TouchWorld& world = TouchWorld_Get();
    if (world.PedInVehicle()) {
        SetEnabled(false);
    } else {
        const int32_t weapon = world.PedWeaponType();
        // Type 15 gives the punch, 16 the lock-on and 42 the extinguisher. The icon also selects
        // how GetInput behaves.
        const int32_t icon = weapon == kExtinguisherWeapon ? 2 : weapon <= kLastMeleeWeapon ? 1 : 0;
        if (icon != iconIndex) {
            iconIndex = icon;
            SetTexture(icon == 2 ? "hud_extinguisher" : icon == 1 ? "punch" : "hud_lockon");
        }
    }
    // Aim is dropped when the button goes off or the weapon is no longer one that locks on, so it
    // cannot carry over to a later weapon.
    if (!enabled || iconIndex != 0)
        altActive = false;
    else if (prevState == kWidgetHeld && state == kWidgetReleased)
        altActive = !altActive;
}

// In lock-on mode the answer is the toggle, which stays true after the finger has lifted, and out
// is not written. The other icons use the plain button's held test.
bool CWidgetButtonMeleeAimGun::GetInput(CVector2D* out)
{
    if (iconIndex != 0)
        return CWidgetButton::GetInput(out);
    return altActive;
}

// ---- 4. Chat-history arrows ---------------------------------------------------------

CWidgetButtonKeyboardHistory::CWidgetButtonKeyboardHistory(const CVector2D& position, const CVector2D& unscaledSize,
                                                           Sprite2dColour pressed)
    : CWidgetButton(nullptr, position, unscaledSize, pressed, 1.0f)
{
}

// Replaces the base drawing entirely, so these arrows use no sprite and do not fade: they appear
// and vanish with enabled.
void CWidgetButtonKeyboardHistory::Draw()
{
    if (!enabled)
        return;
    CRect box;
    box.left = pos.x;
    box.top = pos.y;
    box.right = pos.x + baseSize.x;
    box.bottom = pos.y + baseSize.y;
    Sprite2d_DrawFilledRect(box, state == kWidgetHeld ? Sprite2dColour{245, 145, 50, 255}
                                                      : Sprite2dColour{0, 0, 0, 176});
    // The arrow spans a fifth of the box each way. A 100 by 50 box at (0, 0) has its centre at
    // (50, 25) and d of (10, 5), so the up arrow runs from (40, 30) and (60, 30) to its tip at
    // (50, 20), y growing downwards.
    const CVector2D c = pos + baseSize * 0.5f, d = baseSize * 0.1f;
    // A triangle as a quad whose last two corners meet.
    float corners[8];
    if (direction == 1) {
        const float up[8] = {c.x - d.x, c.y + d.y, c.x + d.x, c.y + d.y, c.x, c.y - d.y, c.x, c.y - d.y};
        std::copy(up, up + 8, corners);
    } else {
        const float down[8] = {c.x, c.y + d.y, c.x, c.y + d.y, c.x - d.x, c.y - d.y, c.x + d.x, c.y - d.y};
        std::copy(down, down + 8, corners);
    }
    Sprite2d_DrawFilledQuad(Sprite2dColour{134, 136, 138, 255}, corners);
}

// ---- 5. Hydraulics stick ------------------------------------------------------------

CWidgetButtonHydraulic::CWidgetButtonHydraulic(const CVector2D& position, const CVector2D& unscaledSize,
                                               Sprite2dColour pressed, float factor)
    : CWidgetButton("hydraulicCar", position, unscaledSize, pressed, factor)
{
    // The stick has to keep following a finger that slides off the button, which would otherwise
    // count as a release.
    keepWhileOutside = true;
    lockSprite = new Sprite2d;
    Sprite2d_SetTexture(lockSprite, "lock");
}

// Frees just the lock sprite, as the base destructor deletes sprite and altSprite.
CWidgetButtonHydraulic::~CWidgetButtonHydraulic()
{
    Sprite2d_Delete(lockSprite);
    delete lockSprite;
}

void CWidgetButtonHydraulic::Update()
{
    // Handles the release of the previous Update, before the base call turns that state into idle.
    // The delay matters: WasPressed needs tapPending still set during the release frame, so the
    // lock flips and the flag clears one Update later.
    if (state == kWidgetReleased) {
        if (tapPending)
            altActive = !altActive;
        tapPending = false;
    }
    CWidgetButton::Update();
    if (touch < 0)
        return;
    // After the lift touch is -1 and stickPos keeps its last value, which GetInput still uses on
    // the release frame.
    if (state == kWidgetHeld)
        stickPos = TouchPosition(touch);
    if (newPress) {
        tapStartPos = stickPos;
        tapPending = true;
        // The landing frame sets the reference point for the tap test, so there is no movement to
        // measure yet.
        return;
    }
    if (tapPending && std::fabs(stickPos.x - tapStartPos.x) > 5.0f && std::fabs(stickPos.y - tapStartPos.y) > 5.0f)
        tapPending = false;
}

// With no finger down, a locked stick keeps returning lastOutput. That value is stored by this
// method alone, so locking repeats the last output a caller asked for.
bool CWidgetButtonHydraulic::GetInput(CVector2D* out)
{
    if (state == kWidgetIdle) {
        *out = altActive ? lastOutput : CVector2D(0.0f, 0.0f);
        return altActive;
    }
    const CVector2D d = stickPos - (pos + baseSize * 0.5f);
    // Returns before lastOutput is stored, so resting a finger near the centre does not replace
    // the output a lock would repeat.
    if (std::fabs(d.x) < 5.0f && std::fabs(d.y) < 5.0f) {
        *out = CVector2D(0.0f, 0.0f);
        return true;
    }
    const float width = baseSize.x != 0.0f ? baseSize.x : 1.0f;
    // Both axes divide by the width, so equal finger travel gives equal output. With a width of
    // 100, an offset of (50, -20) becomes (0.5, -0.2) and, with the sign turned, (-64, 25.6). The
    // full 128 needs an offset of one whole width.
    const float nx = std::fmax(-1.0f, std::fmin(1.0f, d.x / width));
    const float ny = std::fmax(-1.0f, std::fmin(1.0f, d.y / width));
    *out = CVector2D(nx * -128.0f, ny * -128.0f);
    lastOutput = *out;
    return true;
}

void CWidgetButtonHydraulic::Draw()
{
    CWidget::Draw();
    if (!altActive || !enabled || !lockSprite->texture)
        return;
    // CWidget::Draw has already stepped the fade, so the lock follows the new value while fading
    // in. It does not fade out, because the check above hides it as soon as the button is
    // disabled.
    const uint8_t alpha = fade != 0 ? uint8_t(fade > 255 ? 255 : fade) : 255;
    // A quarter in from the corner at half size centres the lock: an 80 px button at 100 puts a 40
    // px lock at 120.
    const CVector2D at = pos + baseSize * 0.25f, lockSize = baseSize * 0.5f;
    Sprite2d_DrawAt(lockSprite, at.x, at.y, lockSize.x, lockSize.y, Sprite2dColour{255, 255, 255, alpha});
}
