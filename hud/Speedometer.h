#pragma once
// The dashboard drawn at the bottom centre of the screen while the local player drives:
// the speed dial, the odometer, the turn-signal lamps and arrows, door and engine lamps,
// health and fuel, and the launch start the server arms (a three-second countdown in
// which holding the launch channel brings a gauge into a zone for a speed boost).
// Positions are C + a U across and b U down, C half the screen width and U the screen
// height / 448. Taps on its arrows and dial switch the turn signals and tell the server.
// What it reads of the player and the net game comes through SpeedometerWorld.
// mainThread only.

#include <cstdint>

#include "hud/Sprite2d.h"
#include "src/core/Rect.h"

class CVehicle;

enum : int32_t {
    kSpeedoButtonRight = 1,  // the right arrow: turn signal side 1
    kSpeedoButtonLeft = 2,   // the left arrow: side 2
    kSpeedoButtonDial = 3,   // the dial: hazard lights, side 3
};

// Launch start modes (the vehicle's m_launchState).
enum : int32_t { kLaunchNormal = 0, kLaunchArmed = 1, kLaunchCountdown = 2, kLaunchBoost = 3 };

// Server actions sent by the dashboard (RPC_ACTION).
enum : uint32_t { kSpeedoActionTurnSignal = 3, kSpeedoActionLaunchFinished = 9 };

// The default answers from the game: a local player while the net game exists, the
// local player's vehicle while the player info says the ped drives it, the vehicle's
// server id as the vehicle keeps it, pad 0's launch channel.
class SpeedometerWorld {
public:
    virtual ~SpeedometerWorld() = default;
    virtual bool HasLocalPlayer();
    // The local player's vehicle, null on foot.
    virtual CVehicle* Vehicle();
    virtual bool LocalPedDrives(CVehicle* vehicle);
    // The server's id of the vehicle, -1 when the server does not know it.
    virtual int32_t VehicleId(CVehicle* vehicle);
    virtual bool LaunchButtonHeld();
};
// Null restores the default.
void Speedometer_SetWorld(SpeedometerWorld* world);

void Speedometer_Initialise();
// Releases the textures (they otherwise live as long as the process).
void Speedometer_Shutdown();
void Speedometer_Draw();
// The name of texture n of the dashboard's set, in the order they are read; null beyond it.
const char* Speedometer_TextureName(int32_t index);
// The touch layout's per-frame step: widgets 28, 29 and 30 to turn-signal changes.
void Speedometer_ProcessButtons();
// Screen rectangle of button kind 1, 2 or 3 (y grows downwards); any other kind gives
// the empty rectangle.
CRect Speedometer_GetButtonRect(int32_t kind);
// Side 1 right, 2 left, 3 hazard: the vehicle's state becomes the side, or off when it
// was the side, and the server is told which side was pressed. Other sides are refused.
void Speedometer_ToggleBlinker(int32_t side);
// The launch mode copied from the driven vehicle this frame (0 when not driving).
int32_t Speedometer_GetDriveMode();

// Digits from the "speedo_digits" strip. A digit beyond 0..9 is refused.
void Speedometer_DrawDigit(int32_t digit, uint8_t alpha, float x, float y, float width, float height);
// The last three decimal digits right-aligned over x, x + w, x + 2w; leading places
// show a dim 0 with dimZeros, nothing without.
void Speedometer_DrawNumber(int32_t value, bool dimZeros, float x, float y, float width, float height);
// Digits from x without leading places, then "speedo_percent", in colour.
void Speedometer_DrawPercent(int32_t value, Sprite2dColour colour, float x, float y, float width, float height);
// Six digits (dim leading zeros) at x + k (w + gap), then "speedo_KM".
void Speedometer_DrawMileage(int32_t value, float x, float y, float width, float height, float gap);

// Texture-coordinate rules of the arcs: the dial's half disc (centre (0.5, 1), edge
// (0.5 + cos a / 2, 1 + sin a)) and the launch gauge's quarter (centre (1, 0), edge
// (1 + cos a, sin a)).
enum class SpeedoArcUv { HalfDisc, Quarter };
// A pie slice from start to end degrees (clockwise on screen) as one triangle strip of
// at most 121 vertices through the immediate 2D path, with the current texture.
void Speedometer_DrawArc(Sprite2dColour colour, float cx, float cy, float rx, float ry, float startDegrees,
                         float endDegrees, SpeedoArcUv uv);
// The arc's vertices without drawing them (x, y, u, v per vertex); returns the count.
int32_t Speedometer_ArcVertices(float cx, float cy, float rx, float ry, float startDegrees, float endDegrees,
                                SpeedoArcUv uv, float* out, int32_t maxVertices);

// The places Speedometer_DrawNumber fills: digit per place (-1 empty) and whether it is
// a dim zero.
struct SpeedoDigits {
    int32_t digit[6];
    bool dim[6];
};
SpeedoDigits Speedometer_NumberDigits(int32_t value, bool dimZeros);
SpeedoDigits Speedometer_MileageDigits(int32_t value);
