#pragma once
// What the car's damage effects ask of the particles, the camera, the fires and the
// player's record (AutomobileDamage.cpp). The explosion itself is
// CAutomobile::ms_services.blowUp. A null hook answers as its comment says; the game
// installs the camera's, the fires' and the blood setting's
// (AutomobileDamageEffects_InstallGame), tests install their own and put the defaults back
// with AutomobileDamageEffects_Reset.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;
class CPed;
class CVehicle;

struct CAutomobileDamageServices
{
    // Whether the entity is drawn this frame; null: never, so no debris is thrown.
    bool (*isOnScreen)(const CEntity* entity) = nullptr;
    // One particle; colourIndex is a vehicle colour (-1 none). Null: none.
    void (*addParticle)(int32_t type, const CVector& at, const CVector& velocity, float size, int32_t colourIndex,
                        int32_t rotationSpeed, int32_t startFrame) = nullptr;
    // Null: no shake.
    void (*cameraShake)(float strength, const CVector& at) = nullptr;
    // Null: the car does not burn.
    void (*setOnFire)(CVehicle* car, CEntity* culprit, float size) = nullptr;
    // The local player's record credited for a car it blew up (culprit the player's ped
    // or vehicle); null: nothing.
    void (*carBlownUp)(CVehicle* car, CEntity* culprit) = nullptr;
    // Where the camera is; null: unknown, so a wreck is not pushed towards it.
    bool (*cameraPosition)(CVector& out) = nullptr;
    // Whether blood is shown; null: shown.
    bool (*bloodOn)() = nullptr;
};

extern CAutomobileDamageServices gAutomobileDamageEffects;
void AutomobileDamageEffects_Reset();
// The game camera's shake and position, the fire manager's fire and the blood setting.
void AutomobileDamageEffects_InstallGame();

// Run by the ped's control every frame: the touching wheels of cars moving past the ped
// that run over it get bloody (once each) and are lifted by its body.
void ProcessVehicleWheelsOverPed(CPed* ped);
