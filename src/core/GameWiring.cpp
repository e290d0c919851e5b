// The game's wiring: which subsystem serves which. Every hook the game installs into
// another subsystem's table, stage by stage in start-up order, then taken out at shutdown.
// The hook tables register themselves (src/core/HookRegistry.h); the entries left at
// their default are logged at the end of start-up.
//
// Sections:
//   1. Start-up, stage by stage
//   2. Shutdown
//
// Some subsystems install their own hooks into another's table when they start, and take
// them out when they stop:
//   - the peds' physics answers (CPed::Initialise; CPed::RemovePhysicsHooks below);
//   - the objects' collision answers (WorldLists_Initialise); the objects' static-object
//     response is the default of its hook;
//   - the audio's collision sounds and the audio entities' owners (DMAudio::Initialise, when
//     a sound device opens);
//   - breakable glass's blast answer (CGlass::Initialise);
//   - the radar's vehicle blips (CRadar::Initialise);
//   - the touch layout's keyboard widgets (TouchLayout_Apply);
//   - the custom pipelines' building and vehicle pipelines (CustomPipelines_Create,
//     VehiclePipeline_Create);
//   - the texture databases' texture lookup (TextureDatabaseRuntime::StartStreamingThread);
//   - the net game's player, vehicle and pickup pools (while the net game exists);
//   - the chat keyboard's line sink (when it opens).

#include "src/core/GameWiring.h"

#include "netgame/NetGame.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "hud/Font.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/ControllerConfig.h"
#include "src/core/DebugDraw.h"
#include "src/core/FiresGame.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Game.h"
#include "src/core/GameSettings.h"
#include "src/core/ObjectDamageParticles.h"
#include "src/core/Pad.h"
#include "src/core/PathNodeGame.h"
#include "src/core/PickupEffectsGame.h"
#include "src/core/PlayerInfo.h"
#include "src/core/TouchEventBar.h"
#include "src/core/WorldStreamingLinks.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/peds/Population.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/WeaponTables.h"
#include "src/renderer/CustomPipelineServices.h"
#include "src/renderer/ParticleObject.h"
#include "src/renderer/Particle.h"
#include "src/renderer/PreviewsAndLitterGame.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/RendererServices.h"
#include "src/renderer/ShadowMap.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/ShadowsAndCoronasGame.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/WaterLevel.h"
#include "src/renderer/WeatherGame.h"
#include "src/touch/TouchWorld.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/AutomobileDamage.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/CarGenerator.h"
#include "src/vehicles/Flying.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Heli.h"
#include "src/vehicles/Plane.h"
#include "src/vehicles/Rotor.h"
#include "src/vehicles/TowLink.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "src/vehicles/VehicleOccupants.h"
#include "src/world/GameLogic.h"
#include "src/world/Object.h"
#include "src/world/Pickups.h"
#include "src/world/References.h"
#include "src/world/World.h"
#include "src/world/WorldQueries.h"
#include "src/world/Zones.h"
#include "streaming/StreamingServices.h"

namespace {

// The small spark a scrape throws (particle kind 1).
constexpr int32_t kFrictionSparkParticle = 1;

void SetDrawDistanceFactor(float factor) { GameSettings::drawDistanceFactor = factor; }

// The debug texts print with the game's font state.
class GameDebugDrawServices final : public DebugDrawServices {
public:
    void SetFontState(const DebugTextFontState& state) override
    {
        if (state.proportional)
            CFont::SetProportionalOn();
        state.background ? CFont::SetBackgroundOn() : CFont::SetBackgroundOff();
        state.backgroundFitsText ? CFont::SetBackgroundFitTextOn() : CFont::SetBackgroundFitTextOff();
        CFont::SetScale(state.scaleX, state.scaleY);
        state.centred ? CFont::SetCentreOn() : CFont::SetCentreOff();
        if (state.leftAligned)
            CFont::SetLeftAligned();
        state.justified ? CFont::SetJustifyOn() : CFont::SetJustifyOff();
        CFont::SetRightJustifyWrap(state.rightJustifyWrap);
        CFont::SetWrapx(state.wrapX);
    }
    void FontIdentityMap() override { Font_IdentityMap(0); }
};
GameDebugDrawServices gGameDebugDrawServices;

// The net game's ids shown by the renderer's debug labels.
bool GameDebugLabelId(CEntity* entity, int32_t& id)
{
    if (!pNetGame)
        return false;
    if (entity->IsVehicle()) {
        CNetVehiclePool* vehicles = pNetGame->GetVehiclePool();
        const uint16_t found = vehicles ? vehicles->FindId(static_cast<CVehicle*>(entity)) : CNetVehiclePool::kNoId;
        id = found;
        return found != CNetVehiclePool::kNoId;
    }
    CNetPlayerPool* players = pNetGame->GetPlayerPool();
    const CNetRemotePlayer* player = entity->IsPed() && players ? players->FindByPed(static_cast<CPed*>(entity)) : nullptr;
    if (player)
        id = player->GetId();
    return player != nullptr;
}

// The objects players carry follow their bones: every remote player's ped, then the local one.
void UpdatePlayersAttachedObjects()
{
    if (pNetGame)
        if (CNetPlayerPool* players = pNetGame->GetPlayerPool())
            for (uint32_t id = 0; id < CNetPlayerPool::kSlots; ++id)
                if (CNetRemotePlayer* player = players->GetAt(id))
                    if (CPlayerPed* ped = player->GetPed())
                        ped->UpdateAttachedObjects();
    if (CPlayerPed* local = GetLocalPlayerPed())
        local->UpdateAttachedObjects();
}

// Whether the scene camera sees the entity this frame.
bool EntityOnScreen(const CEntity* entity)
{
    return RendererServices_Get().IsEntityOnScreen(const_cast<CEntity*>(entity));
}

// What a helicopter's blades reach: the car's rotor speed, the peds they strike (hurt as
// the peds' own damage does, bleeding as the gore setting allows), the screen and the
// time cycle's light on the wash. Peds hang on nothing here: pedIsAttached keeps its
// default.
void InstallRotorServices(bool on)
{
    gRotorServices.rotorSpeed = on ? +[](CVehicle* vehicle) -> float* {
        return vehicle->m_vehicleType == VEHICLE_TYPE_CAR ? &static_cast<CAutomobile*>(vehicle)->m_wheelSpeed[1]
                                                          : nullptr;
    } : nullptr;
    gRotorServices.pedColModel = on ? +[](CPed* ped) { return WorldQueryLineColModel(ped); } : nullptr;
    gRotorServices.pedDirectionQuadrant =
        on ? +[](CPed* ped, float dx, float dy) { return ped->GetDirectionQuadrant(dx, dy); } : nullptr;
    gRotorServices.pedApplyDamage = on ? +[](CPed* ped, CEntity* damager, int32_t weapon, int32_t bodyPart,
                                            int32_t direction, float amount) {
        ped->ApplyDamage(damager, uint32_t(weapon), uint32_t(bodyPart), uint32_t(direction), amount);
    } : nullptr;
    gRotorServices.bloodEnabled = on ? +[] {
        const CPedDamageServices& damage = PedDamageServices_Get();
        return !damage.goreOn || damage.goreOn();
    } : nullptr;
    gRotorServices.isOnScreen = on ? +[](CEntity* entity) { return EntityOnScreen(entity); } : nullptr;
    gRotorServices.washLight = on ? +[](CVector& directional, CVector& ambient) {
        const TimeCycleCurrent& now = CTimeCycle::ms_current;
        directional = CVector(now.directional[0], now.directional[1], now.directional[2]);
        ambient = CVector(now.ambientPhysical[0], now.ambientPhysical[1], now.ambientPhysical[2]);
    } : nullptr;
}

// A vehicle's fixed guns: fired from the game camera's mode, aimed onto what is near their
// line, shots and their sound the weapons' and the audio's.
void InstallFixedGunServices(bool on)
{
    gFixedGunServices.cameraMode = on ? +[] { return int32_t(gCamera.ActiveMode()); } : nullptr;
    gFixedGunServices.adjustTargetHeight = on ? +[](CVehicle* vehicle, CPed* driver, const CVector& start, CVector& end) {
        CWeapon::AdjustTargetHeight(vehicle, driver, start, end);
    } : nullptr;
    gFixedGunServices.fireVehicleShot = on ? +[](CVehicle*, const CVector& start, const CVector& end, int32_t damage) {
        CWeapon::FireVehicleShot(start, end, float(damage));
    } : nullptr;
    gFixedGunServices.queueEntitySound = on ? +[](int32_t slot, int32_t event, float parameter) {
        DMAudio::Instance().QueueEntitySound(slot, event, parameter);
    } : nullptr;
}

// The local player's record of the damage it did to vehicles: its hits and the cars it
// blew up.
void RaiseVehicleDamageStats(int32_t count, float amount)
{
    CPlayerInfo& player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    player.vehicleHitCount += count;
    player.vehicleHitWeight += amount;
}

// What the cars and the flight read of the controls, their drivers, the player and the
// camera: the touch switches of the user settings, pad 0's steering drag, the driver's
// vehicle animation, how long the player's car has been in the air and the camera's mode; a
// car the local player blew up goes on its record.
void InstallVehicleControlServices(bool on)
{
    CAutomobile::ms_services.touchControlsOn = on ? TouchControlSettings::TouchControlsOn : nullptr;
    CAutomobile::ms_services.dragSteersCamera = on ? TouchControlSettings::DragTurnsCamera : nullptr;
    CAutomobile::ms_services.steerDrag = on ? +[] { return CPad::GetPad(0)->steerDrag; } : nullptr;
    gFlyingControlServices.touchSwitchesBothOn = on ? +[] {
        return TouchControlSettings::TouchControlsOn() && TouchControlSettings::DragTurnsCamera();
    } : nullptr;
    // Through the door code's check: the seated animation may have been deleted under the ped.
    CAutomobile::ms_services.pedAnimation = on ? +[](const CPed* ped) -> int32_t {
        const CAnimBlendAssociation* anim = PedDoor_VehicleAnim(const_cast<CPed*>(ped));
        return anim ? anim->animId : -1;
    } : nullptr;
    CAutomobile::ms_services.cameraMode = on ? +[] { return int32_t(gCamera.ActiveMode()); } : nullptr;
    CAutomobile::ms_services.playerAirborneMs = on ? +[] {
        return CPlayerInfo::Players[CPlayerInfo::FocusPlayer].fewWheelsDownTime;
    } : nullptr;
    gAutomobileDamageEffects.carBlownUp = on ? +[](CVehicle*, CEntity* culprit) {
        if (culprit && (culprit == GetLocalPlayerPed() || culprit == GetLocalPlayerVehicle()))
            RaiseVehicleDamageStats(20, 10.0f);
    } : nullptr;
}

// What a vehicle asks of the peds it carries: remarks, the weapons, health and armour of a
// first entry's gift, death with a blown-up car, and the local player's record of its hits
// on vehicles.
void InstallVehiclePedServices(CVehiclePedServices& services)
{
    services.say = [](CPed* ped, int32_t comment) { ped->Say(static_cast<uint16_t>(comment)); };
    services.canTakeWeapon = [](CPed* ped, int32_t type, bool strict) { return ped->CanTakeWeapon(type, strict); };
    services.giveWeapon = [](CPed* ped, int32_t type, int32_t ammo) { ped->GiveWeapon(type, ammo); };
    services.addAmmo = [](CPed* ped, int32_t type, int32_t ammo) { ped->AddAmmo(type, ammo); };
    services.setDead = [](CPed* ped) { ped->SetDead(); };
    services.playerMaxHealth = [] { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer].maxHealth; };
    services.playerMaxArmour = [] { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer].maxArmour; };
    services.raiseVehicleDamageStats = RaiseVehicleDamageStats;
}

}  // namespace

// ---- 1. Start-up, stage by stage ----

void GameWiring_Install(GameWiringStage stage)
{
    switch (stage) {
    case GameWiringStage::Settings: {
        // The settings files, read right after this, reach the game's draw distance, the
        // audio's volumes, the camera's control mode and the controls' bindings.
        SettingsFileLinks links = {};
        links.setDrawDistanceFactor = SetDrawDistanceFactor;
        links.setVolumeScales = DMAudio_SetVolumeScales;
        links.setCameraControlMode = Camera_SetControlMode;
        links.enableDebugTextLine = [] { gDebugShowTextLine = true; };
        ControllerConfig_FillSettingsLinks(links);
        Settings_SetLinks(links);
        break;
    }
    case GameWiringStage::Renderer:
        // The renderer's debug labels show the net game's ids; its weapon pass draws the
        // peds' guns; the model snapshots, plates, toners and litter are drawn by the
        // renderer; the shadow map draws the world.
        CRenderer::ms_debugLabelId = GameDebugLabelId;
        CRenderer::ms_renderPedWeapon = [](CEntity* ped) { static_cast<CPed*>(ped)->RenderWeapon(); };
        PreviewsAndLitter_InstallGameServices(true);
        ShadowMap_SetWorldPass(Game_RenderWorldEntities);
        Renderer_InstallGameServices(true);  // the player's own car goes to the first-person pass
        // The vehicle meshes reflect by their materials' records; the extra atomics draw late.
        CustomPipelines_InstallGameServices(true);
        DebugDraw_SetServices(&gGameDebugDrawServices);  // the debug texts' font state
        break;
    case GameWiringStage::DataFiles: {
        // The data files' vehicle and ped lines reach the handling and the ped data; car
        // damage shakes the camera and sets fires.
        HandlingMgr_InstallFileLoaderLink();
        AutomobileDamageEffects_InstallGame();
        PedData_InstallFileLoaderLink();
        // The pads and the player's rules read the real local ped and its vehicle; the
        // enter/exit button reaches the ped and the net game.
        PlayerPed_InstallPlayerServices(true);
        // The lights take the time cycle's colours; the weather reaches the camera, the
        // player, particles and audio (before the weather's start makes its audio entity).
        TimeCycle_InstallRenderServices();
        Weather_InstallGameServices(true);
        // The level change of world-driven streaming mutes and services the effects; it and
        // a failed archive read stop the pad's vibration.
        StreamingLinks audioLinks = Streaming_GetLinks();
        audioLinks.setEffectsVolume = [](int32_t volume) {
            DMAudio::Instance().SetEffectsVolume(uint32_t(volume < 0 ? 0 : volume));
        };
        audioLinks.serviceAudio = [] { DMAudio::Instance().Service(); };
        audioLinks.stopPadVibration = Pad_StopVibration;
        Streaming_SetLinks(audioLinks);
        break;
    }
    case GameWiringStage::Paths:
        // The event list reaches the world's entities; the path graph and the peds' walks
        // reach the camera and the nodes.
        World_InstallEventListHooks();
        PathNodes_InstallGameServices(true);
        break;
    case GameWiringStage::Particles:
        // The particles read the clock, camera, weather and world, and effects of cars,
        // rotors, explosions, weapons and ped damage make particles.
        Particle_InstallGameServices(true);
        Particle_InstallGameSeams(true);
        CObject::ms_services.damageParticles = ObjectDamage_Particles;  // a broken object bursts
        // A body scraping along hard ground throws sparks.
        CPhysical::ms_collisionHooks.frictionSpark = [](const CVector& point, const CVector& velocity) {
            CParticle::AddParticle(kFrictionSparkParticle, point, velocity);
        };
        // A car's knocks throw their debris only where the camera sees it.
        gAutomobileDamageEffects.isOnScreen = EntityOnScreen;
        break;
    case GameWiringStage::VehicleAI:
        VehicleAI_InstallGame(true);
        CGameLogic::ms_services.clearRecentVehicles = ClearRecentVehicles;
        break;
    case GameWiringStage::Pickups:
        // A parking meter knocked loose spills money pickups.
        CObject::ms_services.scatterMoney = [](const CVector& at, int32_t amount) {
            CPickups::ScatterMoney(amount, at.x, at.y, at.z);
        };
        // A knocked hydrant sprays for a while; out of range it is gone.
        CObject::ms_services.spawnHydrantJet = [](const CVector& at) {
            CParticleObject::SpawnAtPoint(POBJECT_FIRE_HYDRANT, at, true);
        };
        // A cleared area (a respawn's) loses its pickups, cars and peds, and the scorch
        // marks and blood pools.
        CWorld::ms_areaEffectServices.clearPickupsInRange = CPickups::ClearPickupsInRange;
        CWorld::ms_areaEffectServices.removeAllPermanentShadows = CShadows::RemoveAllPermanentShadows;
        CGameLogic::ms_services.clearArea = CWorld::ClearArea;
        Pickups_InstallEffectServices(true);
        break;
    case GameWiringStage::CarGenerators:
        // The level's scene files bring the parked-car generators; a boat's is seen from
        // further. Shots reach helicopters and planes.
        CCarGeneratorList::InstallSceneLoader(true);
        gCarGeneratorServices.isPointVisible = [](const CVector& at) { return gCamera.IsSphereVisible(at, 0.0f); };
        CWeapon::ms_services.heliHitByShotLine = CHeli::HitByShotLine;
        CWeapon::ms_services.heliSegmentNear = CHeli::TestSegmentNearHelis;
        CWeapon::ms_services.heliPointNear = CHeli::TestPointNearHelis;
        CWeapon::ms_services.planePointNear = CPlane::TestPointNearPlanes;
        break;
    case GameWiringStage::MapEffects:
        // The map's particle effects: the models loaded now start their emitters when the
        // map's effects are added, the others on their entity's first pre-render.
        CWorld::ms_areaEffectServices.addEntityParticleEffects = [](CEntity* entity) {
            entity->AddModelParticleEffects();
        };
        break;
    case GameWiringStage::World: {
        // The world's frame sweeps stale references and ends with the local and the other
        // players riding what they stand on and the focus player's rules; the zones follow
        // the local player and the camera.
        CWorld::ms_processHooks.dropStaleReferences = EntityReferences_PruneAll;
        CWorld::ms_processHooks.afterPasses = [] {
            if (CNetPlayerPool* players = pNetGame ? pNetGame->GetPlayerPool() : nullptr) {
                if (CNetLocalPlayer* local = players->GetLocalPlayer())
                    local->UpdateSurfing(*pNetGame, CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped);
                players->ApplyRemoteSurfing();
            }
            CPlayerInfo::Players[CPlayerInfo::FocusPlayer].Process();
        };
        CWorld::ms_processHooks.updatePlayersAttachedObjects = UpdatePlayersAttachedObjects;
        // Streaming follows the player and its area, frees memory by the sector lists,
        // takes a model's objects out of the world and asks the renderer's draw range.
        WorldStreaming_InstallLinks(true);
        // The ignore-some-objects option of the world's tests passes temporary objects.
        CWorld::ms_objectCreatorKind = [](const CEntity* object) {
            return int32_t{static_cast<const CObject*>(object)->m_creator};
        };
        // Animated entities off screen advance their poses without the drawing's work.
        CWorld::ms_processHooks.isOnScreen = [](CEntity* entity) {
            return gCamera.IsSphereVisible(entity->GetBoundCentre(), entity->GetBoundRadius());
        };
        // The local player's ped in the first-person view handles its weapons by their
        // second animation sets.
        CWorld::ms_processHooks.useSecondAnimSet = [](CEntity* entity) {
            if (entity != GetLocalPlayerPed() || gCamera.ActiveCam().mode != 16)
                return false;
            CWeaponInfo::UseSecondAnimSet();
            return true;
        };
        CWorld::ms_processHooks.restoreAnimSet = CWeaponInfo::RestoreAnimSet;
        CZonesWorld zones = {};
        zones.getLocalPlayerPosition = GetLocalPlayerPosition;
        zones.getCameraPosition = [] { return gCamera.GetPosition(); };
        Zones_SetWorld(zones);
        break;
    }
    case GameWiringStage::Water:
        // Swimming, floating and splashing find the water; so do pickups and the camera.
        WaterLevel_InstallBuoyancyQuery(true);
        CObject::ms_services.computeWaterForces = [](CObject& object, float buoyancy, CVector& lift, CVector& point) {
            return gBuoyancy.ComputeWaterForces(&object, point, lift, buoyancy);
        };
        CPickups::ms_services.waterLevel = [](float x, float y, float z, float* level) {
            return CWaterLevel::GetWaterLevel(level, false, x, y, z);
        };
        CCam::ms_water.level = [](const CVector& at, float* level) {
            return CWaterLevel::GetWaterLevel(level, false, at.x, at.y, at.z);
        };
        CCam::ms_water.colour = [](float* rgb) {
            for (int i = 0; i < 3; ++i)
                rgb[i] = CTimeCycle::ms_current.water[i];
        };
        // The camera's default screen filter is the time cycle's filter colour.
        CCamera::ms_defaultFilterColour = [](float* rgb) {
            for (int i = 0; i < 3; ++i)
                rgb[i] = CTimeCycle::ms_current.filter[i];
        };
        break;
    case GameWiringStage::Peds:
        TouchWorld_InstallGame(true);          // the touch controls read the local ped and its vehicle
        CVehicle::InstallWorldHooks(true);     // the peds and the physics read vehicles' types, frames and tows
        // Collision and the world's second penetration pass know the local player's ped.
        CPhysical::ms_collisionHooks.localPlayerPed = [] { return static_cast<CPhysical*>(GetLocalPlayerPed()); };
        CBike::InstallPedHooks(true);          // a rider the peds' damage throws falls off its bike
        InstallRotorServices(true);            // helicopter blades strike peds and the world
        InstallFixedGunServices(true);         // a vehicle's fixed guns shoot
        InstallVehicleControlServices(true);   // cars and flight read the touch switches and the camera
        PlayerPed_InstallCameraServices(true);  // the camera follows the local player's ped
        PlayerPed_InstallHudWorld(true);
        // Fires burn on the world's peds and vehicles and set the local player alight; the
        // peds an area's gas hurts flee from its centre.
        Fires_InstallGameServices(true);
        CWorld::ms_areaEffectServices.pedSetSeekPosition = [](CEntity* ped, const CVector& at, uint32_t ms) {
            static_cast<CPed*>(ped)->SetFleePosition(at.x, at.y, ms);
        };
        TouchEventBar_InstallGame(true);  // holding a finger on another player sends the action call
        break;
    case GameWiringStage::Weapons:
        PlayerPed_InstallWeaponServices(true);  // shots reach peds, vehicles and the player's record
        WeaponTables_InstallServices(true);     // bullets, shots and projectiles fly; blasts reach objects and peds
        // A flame or a spray reaching a server object reports the shot.
        CWeapon::ms_services.netObjectNear = [](const CVector& point, float radius) -> CEntity* {
            CNetObjectPool* objects = pNetGame ? pNetGame->GetObjectPool() : nullptr;
            for (uint32_t id = 0; objects && id < 1000; ++id) {
                CEntity* object = objects->GetAt(id);
                if (object && (object->GetPosition() - point).Magnitude() <= radius)
                    return object;
            }
            return nullptr;
        };
        break;
    case GameWiringStage::Population: {
        // Ambient vehicles ask the population for their drivers; vehicles have their peds
        // speak, take their entry gifts and die with them.
        CVehiclePedServices services = VehiclePedServices_Get();
        services.addDriverForVehicle = [](CVehicle* vehicle) { return CPopulation::AddPedInCar(vehicle, true); };
        InstallVehiclePedServices(services);
        VehiclePedServices_Set(&services);
        break;
    }
    case GameWiringStage::Shadows:
        // Cars' lights, shadows and coronas, and the sun's shadow direction.
        ShadowsAndCoronas_InstallGameServices(true);
        break;
    }
}

// ---- 2. Shutdown ----
//
// Kept until the process ends, installed again by the next start-up: the settings files'
// links, the data files' handling and ped data links, car damage's effects, the streaming
// links to audio, the event list's world, the renderer's debug labels, the objects' and
// the area effects' pickups, permanent shadows and particles, the game logic's cleared
// area, the population's drivers.

void GameWiring_UninstallRenderer()
{
    PreviewsAndLitter_InstallGameServices(false);
    ShadowMap_SetWorldPass(nullptr);
    Renderer_InstallGameServices(false);
    CustomPipelines_InstallGameServices(false);
    DebugDraw_SetServices(nullptr);
    TimeCycle_RemoveRenderServices();
    ShadowsAndCoronas_InstallGameServices(false);
}

void GameWiring_UninstallGame()
{
    TouchWorld_InstallGame(false);
    TouchEventBar_InstallGame(false);
    InstallRotorServices(false);
    InstallFixedGunServices(false);
    InstallVehicleControlServices(false);
    CPed::RemovePhysicsHooks();
    PlayerPed_InstallCameraServices(false);
    PlayerPed_InstallHudWorld(false);
    Fires_InstallGameServices(false);
    CWorld::ms_areaEffectServices.pedSetSeekPosition = nullptr;
    PlayerPed_InstallWeaponServices(false);
    WeaponTables_InstallServices(false);
    PlayerPed_InstallPlayerServices(false);
    Weather_InstallGameServices(false);
    Particle_InstallGameSeams(false);
    CObject::ms_services.damageParticles = nullptr;
    CPhysical::ms_collisionHooks.frictionSpark = nullptr;
    Particle_InstallGameServices(false);
    gAutomobileDamageEffects.isOnScreen = nullptr;
    WaterLevel_InstallBuoyancyQuery(false);
    CPickups::ms_services.waterLevel = nullptr;
    CCam::ms_water = CCam::WaterQuery{};
    CCamera::ms_defaultFilterColour = nullptr;
    CWorld::ms_processHooks.dropStaleReferences = nullptr;
    CWorld::ms_processHooks.afterPasses = nullptr;
    CWorld::ms_processHooks.updatePlayersAttachedObjects = nullptr;
    CWorld::ms_processHooks.isOnScreen = nullptr;
    CWorld::ms_objectCreatorKind = nullptr;
    WorldStreaming_InstallLinks(false);
    CObject::ms_services.computeWaterForces = nullptr;
    CWorld::ms_processHooks.useSecondAnimSet = nullptr;
    CWorld::ms_processHooks.restoreAnimSet = nullptr;
    Zones_SetWorld(CZonesWorld{});
    CVehicle::InstallWorldHooks(false);
    CPhysical::ms_collisionHooks.localPlayerPed = nullptr;
    CCarGeneratorList::InstallSceneLoader(false);
    gCarGeneratorServices.isPointVisible = nullptr;
    CWeapon::ms_services.heliHitByShotLine = nullptr;
    CWeapon::ms_services.netObjectNear = nullptr;
    CWeapon::ms_services.heliSegmentNear = nullptr;
    CWeapon::ms_services.heliPointNear = nullptr;
    CWeapon::ms_services.planePointNear = nullptr;
    CBike::InstallPedHooks(false);
    PathNodes_InstallGameServices(false);
    VehicleAI_InstallGame(false);
    Pickups_InstallEffectServices(false);
    CGameLogic::ms_services.clearRecentVehicles = nullptr;
}
