#pragma once
// The weapon in one of a ped's 13 slots (also a vehicle's gun): its type, state, rounds
// and timer. Firing is not built yet; this is the record and the operations the slots
// need. mainThread only.

#include <cstdint>

class CWeaponInfo;

enum eWeaponState : int32_t {
    WEAPONSTATE_READY = 0,
    WEAPONSTATE_FIRING = 1,
    WEAPONSTATE_RELOADING = 2,
    WEAPONSTATE_OUT_OF_AMMO = 3,
    WEAPONSTATE_HIT_LANDED = 4,
};

struct CWeapon
{
    int32_t m_type = 0;  // 0 = empty slot
    int32_t m_state = WEAPONSTATE_READY;
    int32_t m_ammoInClip = 0;
    int32_t m_ammoTotal = 0;  // the clip included; at most 99999
    uint32_t m_timer = 0;     // game time in ms at which the state may end
    bool m_offsetShot = false;  // the shot starts 0.15 further along the heading

    // Puts a weapon of type (0..46) into the slot with ammo rounds, fills the clip,
    // references its models and sets the type's reload time.
    void Initialise(int32_t type, int32_t ammo);
    // The same for a vehicle's gun: no model references, no reload time.
    void Reset(int32_t type, int32_t ammo);
    // Drops the references Initialise took and empties the slot.
    void Shutdown();
    // Refills the clip from the total; the state stays.
    void Reload();

    CWeaponInfo* GetInfo() const;
    bool IsTypeMelee() const;
    bool HasAmmo() const;
    bool IsLongWeapon() const;

    // Start-up of the weapon system: the weapon table (the shots, explosions,
    // projectiles and bullets join when they are built).
    static void InitialiseWeapons();
};
