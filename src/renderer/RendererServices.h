#pragma once
// What the world renderer reads of its neighbours: the scene camera's view, the
// on-screen and occlusion tests, streaming's requests, the local player's vehicle, the
// area, the hour and the big-building levels. One seam: the game installs its answers at
// start-up (RendererGame.cpp) and tests give a camera and a world of their own. The default
// object reads the game camera and its engine camera, tests an entity's bounding sphere
// (and for big entities its box corners) against the camera's frustum, asks the box
// occlusion and streaming, and answers "none" for the player's vehicle (the game's
// services answer it) and only the big-building list of level 0. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;

// The camera as the scan needs it: the engine camera's frame (right, up, at = the view
// direction, position), far clip and view window; the game camera's mode, level-of-detail
// multiplier and position.
struct RendererView {
    CVector right, up, at, position;
    float farClip = 0.0f;
    float viewWindowX = 0.0f, viewWindowY = 0.0f;
    float lodMultiplier = 1.0f;
    int32_t activeMode = 0;
    CVector cameraPosition;
    // The screen in pixels (0 when unknown: occlusion then stays off) and the requested
    // field of view in degrees.
    float screenWidth = 0.0f, screenHeight = 0.0f;
    float fieldOfView = 70.0f;
};

class RendererServices {
public:
    virtual ~RendererServices() = default;

    // False when there is no camera to scan from.
    virtual bool CameraView(RendererView& view);
    virtual bool IsEntityOnScreen(CEntity* entity);
    // The sphere, then the eight corners of the bounding box.
    virtual bool IsEntityOnScreenComplex(CEntity* entity);
    virtual bool IsEntityOccluded(CEntity* entity);

    virtual bool StreamingDisabled();
    virtual int32_t PendingRequests();
    virtual bool IsModelLoaded(int32_t modelId);
    virtual void RequestModel(int32_t modelId, int32_t flags);

    virtual CEntity* LocalPlayerVehicle();
    virtual int32_t CurrentArea();
    virtual int32_t Hour();
    virtual uint32_t FrameCounter();
    // Which big-building lists the scan reads besides list 0: mode 2 reads levels 1
    // and 2; otherwise, with the level-list flag, the current level.
    virtual int32_t LevelMode();
    virtual bool LevelListFlag();
    virtual int32_t CurrentLevel();
};

// Null restores the default.
void RendererServices_Set(RendererServices* services);
RendererServices& RendererServices_Get();
// The game's services (RendererGame.cpp): the local player's vehicle is the player's own.
void Renderer_InstallGameServices(bool on);
