#pragma once
// The weapon table: one record per weapon type, defaults first, then the rows of
// DATA\WEAPON.DAT. Read-only after loading apart from the reload time (set when a weapon
// of the type goes into a slot) and the first-person animation swap. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

enum : int32_t {
    kNumWeaponTypes = 47,
    kNumNamedWeaponTypes = 43,  // 43..46 have no name: no row of the file reaches them
    kWeaponNameSize = 32,
    kNoWeaponSlot = -1,
    kWeaponNoAnimGroup = 8,  // also "no second animation set"
    kWeaponMaxAmmo = 99999,
    kNoPendingWeapon = 55,
};

enum eWeaponType : int32_t {
    WEAPONTYPE_UNARMED = 0,
    WEAPONTYPE_BRASSKNUCKLE,
    WEAPONTYPE_GOLFCLUB,
    WEAPONTYPE_NIGHTSTICK,
    WEAPONTYPE_KNIFE,
    WEAPONTYPE_BASEBALLBAT,
    WEAPONTYPE_SHOVEL,
    WEAPONTYPE_POOLCUE,
    WEAPONTYPE_KATANA,
    WEAPONTYPE_CHAINSAW,
    WEAPONTYPE_DILDO1,
    WEAPONTYPE_DILDO2,
    WEAPONTYPE_VIBE1,
    WEAPONTYPE_VIBE2,
    WEAPONTYPE_FLOWERS,
    WEAPONTYPE_CANE,
    WEAPONTYPE_GRENADE,
    WEAPONTYPE_TEARGAS,
    WEAPONTYPE_MOLOTOV,
    WEAPONTYPE_ROCKET,
    WEAPONTYPE_ROCKET_HS,
    WEAPONTYPE_FREEFALL_BOMB,
    WEAPONTYPE_PISTOL,
    WEAPONTYPE_PISTOL_SILENCED,
    WEAPONTYPE_DESERT_EAGLE,
    WEAPONTYPE_SHOTGUN,
    WEAPONTYPE_SAWNOFF,
    WEAPONTYPE_SPAS12,
    WEAPONTYPE_MICRO_UZI,
    WEAPONTYPE_MP5,
    WEAPONTYPE_AK47,
    WEAPONTYPE_M4,
    WEAPONTYPE_TEC9,
    WEAPONTYPE_COUNTRYRIFLE,
    WEAPONTYPE_SNIPERRIFLE,
    WEAPONTYPE_RLAUNCHER,
    WEAPONTYPE_RLAUNCHER_HS,
    WEAPONTYPE_FTHROWER,
    WEAPONTYPE_MINIGUN,
    WEAPONTYPE_DETONATOR,
    WEAPONTYPE_HELLICANON,
    WEAPONTYPE_CAMERA,
    WEAPONTYPE_EXTINGUISHER,
    WEAPONTYPE_PED_CAMERA,
    WEAPONTYPE_SNIPERRIFLE_ALT,
};

enum eWeaponFireType : int32_t {
    WEAPON_FIRE_MELEE = 0,
    WEAPON_FIRE_INSTANT_HIT = 1,
    WEAPON_FIRE_PROJECTILE = 2,
    WEAPON_FIRE_AREA_EFFECT = 3,
    WEAPON_FIRE_CAMERA = 4,
};

// Bits of CWeaponInfo::m_flags.
enum : uint32_t {
    WEAPONFLAG_NO_AUTO_TARGET_HEIGHT = 0x1,  // also: the player can lock on
    WEAPONFLAG_ARM_AIMS = 0x2,
    WEAPONFLAG_FIRE_ANIM_247 = 0x100,
    WEAPONFLAG_HEAVY = 0x200,
    WEAPONFLAG_RELOAD_ANIMS = 0x1000,
    WEAPONFLAG_CROUCH_FIRE = 0x2000,
    WEAPONFLAG_REFIRE_ON_ANIM_END = 0x4000,
    WEAPONFLAG_SHOT_SLOWS = 0x10000,
    WEAPONFLAG_SHOT_RANDOM_SPEED = 0x20000,
    WEAPONFLAG_SHOT_GROWS = 0x40000,
    kWeaponDefaultFlags = 0x60000,
};

class CWeaponInfo
{
public:
    int32_t m_fireType = WEAPON_FIRE_INSTANT_HIT;
    float m_range = 0.0f;
    int32_t m_shotPause = 0;   // ms; no column sets it
    int32_t m_reloadTime = 0;  // ms; 1000 once a weapon of the type went into a slot
    int32_t m_clipSize = 0;
    int32_t m_damage = 0;
    float m_shotSpeed = 0.0f;
    float m_hitRadius = 0.0f;  // no column sets it
    float m_shotLifetime = 0.0f;  // ms
    float m_shotSpread = 0.0f;
    float m_accuracy = 0.0f;
    float m_animSpeed = 1.0f;
    CVector m_fireOffset{0.0f, 0.0f, 0.0f};
    int32_t m_animGroup = kWeaponNoAnimGroup;
    int32_t m_secondAnimGroup = kWeaponNoAnimGroup;
    // Seconds: the firing animation's loop and shot, then the alternative firing animation's.
    float m_animLoopStart = 0.0f;
    float m_animLoopEnd = 0.0f;
    float m_animFireTime = 0.0f;
    float m_anim2LoopStart = 0.0f;
    float m_anim2LoopEnd = 0.0f;
    float m_anim2FireTime = 0.0f;
    float m_secondAnimTimes[6] = {};  // the six times above for the second set
    float m_animBreakTime = 0.0f;
    int32_t m_modelId = 0;   // -1 none
    int32_t m_model2Id = 0;  // -1 none
    uint32_t m_flags = kWeaponDefaultFlags;
    int32_t m_slot = 0;  // 0..12, or -1 for a type without a slot
    int32_t m_fightStyle = 0;

    // The record of a type; the type is not checked (callers pass 0..46).
    static CWeaponInfo* GetWeaponInfo(int32_t type) { return &ms_apWeaponInfo[type]; }
    // For types from outside (the server): null, after one log line, outside 0..46.
    static CWeaponInfo* GetWeaponInfoChecked(int32_t type, const char* caller);
    static bool IsValidWeaponType(int32_t type) { return type >= 0 && type < kNumWeaponTypes; }

    static void Initialise();
    static void LoadWeaponData();
    // Tells each weapon model the weapon type of the first record that names it (as its
    // first or second model); models no record names keep type 0.
    static void SetWeaponModelTypes();
    // An unknown name logs one line and gives INSTANT_HIT.
    static int32_t FindWeaponFireType(const char* name);
    // The first type whose key name equals name exactly; -1 when none does.
    static int32_t FindWeaponType(const char* name);

    // The first-person swap around the local player's processing: the weapons with a
    // second set use it, then get the load-time first set back.
    static void UseSecondAnimSet();
    static void RestoreAnimSet();

    static CWeaponInfo ms_apWeaponInfo[kNumWeaponTypes];
    static CWeaponInfo ms_loadedWeaponInfo[kNumWeaponTypes];  // taken right after loading
};

// The slot of a weapon type: 0..12, or -1 for a type without one (and for any type
// outside the table).
int32_t GetWeaponSlotOfType(int32_t type);
