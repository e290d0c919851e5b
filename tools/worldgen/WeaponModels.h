#pragma once
// The sample world's weapons: a model for every weapon a row of DATA/WEAPON.DAT can name,
// each a few boxes in the frame of the hand that holds it (x along the arm to the muzzle,
// z up, the grip below the hand), made by its family (pistol, shotgun, rifle, launcher,
// club, blade, thrown) and told apart by size and colour, with the rows that use them
// and the animation groups they play. The guns' metal is a dark blue-grey and their stocks a
// dull brown, textures of the town's dictionary.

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
    const char* animBlock;  // the group its weapons play, streamed in before the model; "null": none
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

// One weapon type's rows of the weapon table: a full row ("$") and, for a melee weapon,
// the melee row that names its fight style. Times are frames at 30 a second.
struct SampleWorldWeaponRow {
    int32_t type;
    const char* name;
    const char* fireType;
    float range;
    int32_t model;  // -1: nothing in the hand
    int32_t slot;
    const char* group;  // the animation group of the full row
    int32_t clip, damage;
    float offset[3];  // the muzzle (a gun) or the strike point (a melee weapon)
    float accuracy;
    int32_t loopStart, loopEnd, fire, breakAt;
    uint32_t flags;
    float shotSpeed, shotLife, shotSpread;
    const char* fightStyle;  // a melee row after the full one; null: none
    bool fullRow;            // false: only the melee row (the bare hands)
};
// Every weapon type a row can name (0 to 44), in type order: 45 and 46 have no name.
const std::vector<SampleWorldWeaponRow>& SampleWorld_WeaponRows();
// The weapon table: the rows above, the second (first-person) set of the pistol.
std::string SampleWorld_WeaponFile();
// The fight styles of DATA/combo.dat in the order weapons name them (index = style): the
// animation group of each.
const std::vector<const char*>& SampleWorld_FightStyleGroups();


// The weapons' animation groups the world carries, one package each named after its block
// (the group's name), streamed in before the weapon models whose lines name it: a gun's
// fire moves (the arm held ahead, kicking up at the middle) and reloads (the arm half
// lowered), a melee weapon's blows (swung down from over the shoulder), a throw (swung
// from over the shoulder, let go as it comes ahead).
struct SampleWorldWeaponGroup {
    enum class Kind { Gun, Melee, Throw };
    Kind kind;
    const char* block;
    std::vector<const char*> moves;   // the fire moves, the blows or the throws
    std::vector<const char*> reload;  // a gun's reloads
    float length;                     // of each fire move (seconds)
};
const std::vector<SampleWorldWeaponGroup>& SampleWorld_WeaponGroups();
