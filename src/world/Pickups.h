#pragma once
// The fixed table of pickups: weapons, ammo, health, armour, money, collectables, shop
// items, mines, floating packages and revenue points that stand in the world as objects
// and are taken by walking or driving into them. The net game makes and removes most of
// them from the server's calls; each pickup the local player takes is reported back.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CObject;
class CPed;
class CVehicle;

enum : int32_t {
    kNumPickups = 336,
    kNumGeneralPickups = 320,  // slots 320..335 are taken from the top down and run every frame
    kNoPickupHandle = -1,
};

enum ePickupType : uint8_t {
    PICKUP_NONE = 0,
    PICKUP_IN_SHOP = 1,
    PICKUP_ON_STREET = 2,  // comes back 30000 ms after being taken
    PICKUP_ONCE = 3,
    PICKUP_ONCE_TIMEOUT = 4,       // expires 20000 ms after creation
    PICKUP_ONCE_TIMEOUT_SLOW = 5,  // expires 120000 ms after creation
    PICKUP_COLLECTABLE = 6,
    PICKUP_REPORTED = 7,  // every touch is reported, nothing happens here
    PICKUP_MONEY = 8,     // expires 30000 ms after creation
    PICKUP_MINE_INACTIVE = 9,
    PICKUP_MINE_ARMED = 10,
    PICKUP_NAUTICAL_MINE_INACTIVE = 11,
    PICKUP_NAUTICAL_MINE_ARMED = 12,
    PICKUP_FLOATING_PACKAGE = 13,
    PICKUP_FLOATING_PACKAGE_FLOATING = 14,
    PICKUP_ON_STREET_SLOW = 15,  // comes back 720000 ms after being taken
    PICKUP_REVENUE = 16,
    PICKUP_WEAPON_SWAP = 17,
    PICKUP_NOTHING = 18,
};

struct CPickupEntry {
    CVector position{0.0f, 0.0f, 0.0f};
    float revenue = 0.0f;
    CObject* object = nullptr;       // null while taken or not built
    CObject* extraObject = nullptr;  // a two-model weapon's second part
    uint32_t quantity = 0;           // ammo, money or the revenue cap, by type
    uint32_t timer = 0;              // game ms: expiry, return or arming, by type
    uint16_t revenueRate = 0;        // money per 1440000 ms
    int16_t model = -1;
    uint16_t reuseCounter = 1;
    char name[8] = {};  // not terminated when 8 long
    uint8_t type = PICKUP_NONE;
    uint8_t removed = 0;  // 1 while taken and waiting to come back, or freed
    uint8_t flags = 0;    // bit 0 no default ammo; bit 1 touched without being taken

    // The pickup's step for the local ped, its vehicle (or null) and the player index;
    // true when the player took it this frame.
    bool Update(CPed* ped, CVehicle* vehicle, int32_t player);
    // Objects deleted, slot freed.
    void Remove();
    // Objects deleted, the slot keeps its type (regenerating pickups).
    void RemoveObjects();
    // The object (and a two-model weapon's second part); not added to the world.
    void CreateObjects();
    void GiveAmmoOnly(CPed* ped);

private:
    // Update without the expiry of short-lived pickups.
    bool Step(CPed* ped, CVehicle* vehicle, int32_t player);
};

class CPickups {
public:
    static void Init();
    // A handle (slot | reuse counter << 16) or -1 when no slot is left or the model has no
    // model info.
    static int32_t AddPickup(int32_t model, uint8_t type, uint32_t quantity, uint16_t revenueRate, bool noDefaultAmmo,
                             const char* name, float x, float y, float z);
    // Nothing for -1 or a stale handle.
    static void RemovePickup(int32_t handle);
    static void Update();
    // Every timer but those of revenue points moved ms back, not below 0.
    static void PassTime(uint32_t ms);
    // Frees the money and short-lived pickups strictly within radius.
    static void ClearPickupsInRange(const CVector& at, float radius);
    static void RemoveEmptyWeaponPickups(int32_t weaponType);
    static void ScatterMoney(int32_t amount, float x, float y, float z);

    // 48 for the armour and adrenaline models, 47 for health, 0 for -1, else the weapon of
    // a weapon model (0 for other models).
    static int32_t ModelWeaponType(int32_t model);
    // The special models' effects (armour, health, adrenaline, the silent ones); false for
    // other models. A player index below 1 means the player in focus.
    static bool ApplySpecialPickup(int32_t model, int32_t player);
    // The per-weapon tables; 0 outside 0..47.
    static uint16_t FullAmmo(int32_t weaponType);
    static uint16_t HalfAmmo(int32_t weaponType);
    static uint16_t Price(int32_t weaponType);

    // What the pickups reach of their neighbours, installed by them. reportTaken: the net
    // game hears of a taken pickup (null: none joined); waterLevel: the water below a
    // point (null: no water).
    struct Services {
        void (*reportTaken)(int32_t handle);
        bool (*waterLevel)(float x, float y, float z, float* level);
    };
    static Services ms_services;

    // ---- The visible side (PickupEffects.cpp; the price tags are drawn by the overlay,
    // hud/PickupTexts.cpp). Called by an object's pre-render; the caller writes the
    // matrix to the frame afterwards.
    // A pickup object: shown or hidden, spun and sized, and its tag queued.
    static void AnimatePickupObject(CObject* object);
    // The pulsing glows (a shadow and a corona near the camera) and the spin of money,
    // packages and the hazard pickups.
    static void GlowMoney(CObject* object);
    static void GlowCollectable(CObject* object);
    static void GlowHazard(CObject* object);
    // Draws the queued price tags ("$%d", only messages with a price) and clears the queue.
    static void DrawPickupTexts();

    // A tag queued for the 2D pass.
    struct Message {
        float x = 0.0f, y = 0.0f;          // screen pixels
        float sizeX = 0.0f, sizeY = 0.0f;  // the projected size of the point
        uint8_t red = 0, green = 0, blue = 0;
        uint8_t alpha = 0;  // 128 next to the camera, 0 at 14 units
        uint16_t price = 0;
    };
    static constexpr int32_t kMaxMessages = 16;
    static constexpr float kMessageRange = 14.0f;
    static Message aMessages[kMaxMessages];
    static int16_t NumMessages;
    // Whether "killfrenzy" objects are shown (on by default).
    static bool ShowKillFrenzyPickups;

    // What the effects reach of their neighbours. project: a world point to screen pixels
    // and the projected size of a unit there (the overlay's projection; false when it is
    // off screen; null: nothing is on screen). corona and shadow: the glow's corona and
    // static shadow, keyed by the object (null: not drawn).
    struct EffectServices {
        bool (*project)(const CVector& world, CVector* screen, float* sizeX, float* sizeY);
        void (*corona)(const CObject* key, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, const CVector& at,
                       float size, float drawDistance, int32_t texture, int32_t mode);
        void (*shadow)(const CObject* key, const CVector& at, uint8_t red, uint8_t green, uint8_t blue);
    };
    static EffectServices ms_effectServices;

    static CPickupEntry aPickUps[kNumPickups];
    static int32_t ms_swapButtonCounter;
    // The camera pickup: the camera looks at the player's vehicle from a fixed point.
    static bool ms_cameraActive;
    static CVehicle* ms_cameraVehicle;
    static CVector ms_cameraPosition;
    static uint32_t ms_cameraStart;
};
