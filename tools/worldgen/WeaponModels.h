#pragma once
// The sample world's weapons: a pistol, a shotgun and a rifle, a nightstick, a chainsaw, a
// rocket launcher and a photo camera, each a few textured boxes in
// the frame of the hand that holds it (x along the arm to the muzzle, z up, the grip
// below the hand), with the rows of DATA/WEAPON.DAT that use them. The guns' metal is a
// dark blue-grey and their stocks a dull brown, textures of the town's dictionary.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/worldgen/WorldgenWriter.h"

inline constexpr int32_t kSampleWorldPistolId = 346;
inline constexpr int32_t kSampleWorldShotgunId = 349;
inline constexpr int32_t kSampleWorldRifleId = 356;
inline constexpr int32_t kSampleWorldNightstickId = 334;
inline constexpr int32_t kSampleWorldChainsawId = 341;
inline constexpr int32_t kSampleWorldLauncherId = 359;
inline constexpr int32_t kSampleWorldCameraId = 367;
inline constexpr const char* kSampleWorldGunMetalTexture = "vx_gunmetal";
inline constexpr const char* kSampleWorldGunStockTexture = "vx_gunstock";
// The pistol's muzzle in the hand's frame (its fire offset in the weapon table).
inline constexpr float kSampleWorldPistolMuzzle[3] = {0.3f, 0.0f, 0.045f};

// The weapons' animation blocks (packages of the streamed archive), named after the
// groups they hold.
inline constexpr const char* kSampleWorldPistolBlock = "colt45";
inline constexpr const char* kSampleWorldShotgunBlock = "shotgun";
inline constexpr const char* kSampleWorldBatBlock = "baseball";
inline constexpr const char* kSampleWorldKnifeBlock = "knife";

struct SampleWorldWeaponModel {
    int32_t id;
    const char* name;
    float drawDistance;
    const char* animBlock;  // the group its weapons play, streamed in before the model
};

const std::vector<SampleWorldWeaponModel>& SampleWorld_WeaponModels();
// The object-type file's "weap" section of the guns (id, model, dictionary, animation
// block, one atomic, draw distance).
std::string SampleWorld_WeaponObjectTypes(const std::string& txd);
// The model file of gun model id (a clump whose root frame is named after the model);
// empty on failure or for another id.
std::string SampleWorld_WeaponModelFile(int32_t id);
// The guns' two textures (64 x 64, from integer hashes).
std::vector<WorldgenTexture> SampleWorld_WeaponTextures();
// The weapon table: fists and melee rows (the nightstick and the chainsaw with their
// models), the guns with their models, the thrown and flame weapons without one, the
// gunship's cannon (CAMERA, weapon type 41), which no hand holds, and the photo camera
// (PED_CAMERA, type 43) with its model.
std::string SampleWorld_WeaponFile();
