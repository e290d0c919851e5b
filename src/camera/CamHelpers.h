#pragma once
// Small angle and smoothing helpers shared by the camera, its mode processors and the
// ped and vehicle code, and the debug display of the active mode's name. mainThread only.

#include <cstdint>

class CEntity;
class CVector;

// The angle of (x, y) from +x towards +y, in (0, 2 pi]; 0 for (0, 0). Along +x the
// answer is 2 pi, not 0: callers that wrap differences rely on it.
float AngleFromXY(float x, float y);
// Adds or subtracts 2 pi until the angle lies in [-pi, pi).
void WrapAngle(float& angle);
// Eases value towards target: the speed approaches (target - value) x rate at the
// given response per time step and never overshoots it; the value moves by at most
// ten time steps' worth. wrap treats the values as angles. Uses the game timer's step.
void SmoothTowards(float& value, float& speed, bool wrap, float target, float rate, float response);
// The same with an explicit time step (fiftieths of a second).
void SmoothTowardsWithStep(float& value, float& speed, bool wrap, float target, float rate, float response,
                           float timeStep);

// Writes a ped's matrix through to its engine frame and recomputes its bones, so that a
// bone read right after a turn sees the new pose.
void CameraWritePedPose(CEntity* ped);

// The engine camera's near clip plane; without an engine camera the clip global stands in.
float CameraNearClip();
void CameraSetNearClip(float value);

// Pulls source in to the first thing the line from target to it meets (world line test
// kinds, ignoring `ignored`; a hit `skip` answers true for is not one). A ped more than a
// unit in front of the source is looked past when the line beyond it is clear, else the
// near clip shrinks to see past it; close to the target the near clip comes in.
void CameraPullInFromTarget(const CVector& target, CVector& source, uint32_t kinds, CEntity* ignored, float distance,
                            bool (*skip)(const CEntity*));

enum { kNumCameraModes = 47 };
// Display name of a camera mode, "?" outside 0..46.
const char* CameraModeName(int32_t mode);
// On: the camera shows "Cam: <mode name>" in the debug text each frame.
extern bool gCameraShowModeName;
