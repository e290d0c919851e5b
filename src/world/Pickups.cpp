// The pickup table.
//  1. Tables, special models and small helpers
//  2. Adding and removing
//  3. The per-frame step of the table (Update)
//  4. One pickup's step (CPickupEntry::Update): mines, packages, touching, taking
//  5. Ammo, special models, passing time, clearing and scattered money

#include "src/world/Pickups.h"

#include <cmath>
#include <cstring>

#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/Streaming.h"

// Pickups live in a fixed table whose slots are named by handles carrying a reuse counter, so a
// handle to an earlier occupant no longer matches. AddPickup fills a slot and makes its objects.
// Update then steps a sixth of the general slots per frame and the remaining slots every frame. A
// step moves the pickup through its states, tests touching, applies refusals and pays out; a true
// result is reported with the slot's handle. A taken pickup either frees its slot or, for the
// street types, keeps it with removed set until its objects are made again.
CPickupEntry CPickups::aPickUps[kNumPickups];
int32_t CPickups::ms_swapButtonCounter = 0;
bool CPickups::ms_cameraActive = false;
CVehicle* CPickups::ms_cameraVehicle = nullptr;
CVector CPickups::ms_cameraPosition{0.0f, 0.0f, 0.0f};
uint32_t CPickups::ms_cameraStart = 0;
CPickups::Services CPickups::ms_services{};
GAME_HOOK_TABLE("CPickups::ms_services", CPickups::Services, CPickups::ms_services, reportTaken, waterLevel);

// ---- 1. Tables, special models and small helpers ----

namespace {

// Health is the last row of the ammo table and armour lies just past it, so FullAmmo, HalfAmmo and
// Price give 0 for both.
enum : int32_t { kWeaponTypeHealth = 47, kWeaponTypeArmour = 48, kPickupTableSize = 48 };
// Front-end sounds of taking pickups.
enum : int32_t {
    kSoundWeaponBought = 79,
    kSoundWeaponTaken = 80,
    kSoundHealth = 81,
    kSoundAdrenaline = 84,
    kSoundArmour = 85,
    kSoundSilentSpecial = 86,
    kSoundMoney = 87,
    kSoundCollectable = 88,
    kSoundPackage = 91,
    kSoundAmmo = 58,
    kCommentMoney = 123,
    kFirstWeaponSoundModel = 342,
};

struct AmmoRow {
    uint16_t full, half, price;
};
// By weapon type 0..47.
constexpr AmmoRow kAmmo[kPickupTableSize] = {
    {0, 0, 0},         {1, 1, 10},        {1, 1, 10},       {1, 1, 10},      {1, 1, 10},       {1, 1, 10},
    {1, 1, 10},        {1, 1, 10},        {1, 1, 10},       {1, 1, 10},      {1, 1, 10},       {1, 1, 10},
    {8, 4, 1000},      {8, 4, 1000},      {8, 4, 1000},     {8, 4, 500},     {8, 4, 8000},     {68, 34, 250},
    {24, 12, 400},     {32, 16, 1200},    {28, 14, 1250},   {20, 10, 1250},  {200, 100, 800},  {120, 60, 800},
    {120, 60, 650},    {120, 60, 1200},   {120, 60, 5000},  {120, 60, 400},  {40, 20, 10000},  {28, 14, 10000},
    {8, 4, 8000},      {300, 150, 8000},  {200, 100, 8000}, {1000, 500, 10000}, {1, 1, 1000},  {400, 400, 11000},
    {36, 36, 500},     {0, 0, 20},        {0, 0, 10},       {0, 0, 0},       {0, 0, 0},        {0, 0, 0},
    {0, 0, 0},         {0, 0, 0},         {0, 0, 0},        {0, 0, 0},       {0, 0, 0},        {0, 0, 0},
};

// The special models the pickups compare with, by name in the special-model list.
enum class Special { Adrenaline, BodyArmour, Info, Health, Bonus, Bribe, KillFrenzy, CameraPickup, PickupSave,
                     // The order must match kSpecialNames entry by entry. The static_assert below
                     // compares the lengths only, so a swapped pair would still compile and match
                     // the wrong models.
                     ClothesP, Money, Count };
constexpr const char* kSpecialNames[] = {"adrenaline", "bodyarmour", "info",      "health",   "bonus", "bribe",
                                         "killfrenzy", "camerapickup", "pickupsave", "clothesp", "Money"};
static_assert(sizeof kSpecialNames / sizeof kSpecialNames[0] == static_cast<size_t>(Special::Count));

// The model id of a special model; -1 while the object types did not name it.
int16_t SpecialModel(Special which)
{
    // The name search runs once and its result is kept, so the special-model names have to be
    // loaded before the first call; a name not found then stays at -1. The model ids are read anew
    // on each call, so they may change later.
    static int32_t index[static_cast<int>(Special::Count)];
    static bool found = false;
    if (!found) {
        for (int s = 0; s < static_cast<int>(Special::Count); ++s) {
            index[s] = -1;
            for (int32_t i = 0; i < kNumSpecialModels; ++i)
                if (const char* name = CSpecialModels::GetName(i); name && std::strcmp(name, kSpecialNames[s]) == 0) {
                    index[s] = i;
                    break;
                }
        }
        found = true;
    }
    const int32_t i = index[static_cast<int>(which)];
    return i < 0 ? int16_t(-1) : CSpecialModels::ms_aModelIds[i];
}

bool IsModel(int32_t model, Special which)
{
    const int16_t id = SpecialModel(which);
    // The test for id >= 0 keeps a model of -1 from matching a special model that was not found.
    return id >= 0 && model == id;
}

CPlayerInfo& PlayerRecord(int32_t player)
{
    // Index 0, negative indices and those past the table all resolve to the focus player.
    const int32_t index = player < 1 || player >= kPlayerInfoCount ? CPlayerInfo::FocusPlayer : player;
    return CPlayerInfo::Players[index];
}

void FrontEndSound(int32_t sound, int32_t parameter)
{
    // A negative parameter becomes 0. Weapon sounds pass model - 342, so a model below 342 sends 0
    // instead of a huge unsigned number.
    DMAudio::Instance().QueueFrontEndSound(sound, static_cast<uint32_t>(parameter < 0 ? 0 : parameter));
}

int32_t WeaponSlot(int32_t weaponType)
{
    if (weaponType < 0 || weaponType >= kNumWeaponTypes)
        return -1;
    return CWeaponInfo::GetWeaponInfo(weaponType)->m_slot;
}

// These slots are treated as sharing ammo: touching a different weapon of the same slot can hand
// over its rounds. The -1 that WeaponSlot gives for a bad type falls outside the range.
bool IsAmmoSlot(int32_t slot) { return slot >= 3 && slot <= 6; }

// A sphere against the vehicle's collision box, in the vehicle's frame.
bool SphereTouchesVehicle(const CVehicle* vehicle, const CVector& centre, float radius)
{
    return vehicle && vehicle->IsSphereTouching(centre.x, centre.y, centre.z, radius);
}

void DeleteObject(CObject*& object)
{
    if (!object)
        return;
    // The object leaves the world before it is deleted, so the world keeps no pointer to freed
    // memory. The caller's pointer is cleared through the reference, which makes a second call
    // harmless.
    CWorld::Remove(object);
    delete object;
    object = nullptr;
}

void AddObjectsToWorld(CPickupEntry& p)
{
    if (p.object)
        CWorld::Add(p.object);
    if (p.extraObject)
        CWorld::Add(p.extraObject);
}

// The water level below z + 5 at the point, when the water code finds one.
bool WaterBelow(const CVector& at, float* level)
{
    return CPickups::ms_services.waterLevel && CPickups::ms_services.waterLevel(at.x, at.y, at.z + 5.0f, level);
}

}  // namespace

uint16_t CPickups::FullAmmo(int32_t w) { return w >= 0 && w < kPickupTableSize ? kAmmo[w].full : 0; }
uint16_t CPickups::HalfAmmo(int32_t w) { return w >= 0 && w < kPickupTableSize ? kAmmo[w].half : 0; }
uint16_t CPickups::Price(int32_t w) { return w >= 0 && w < kPickupTableSize ? kAmmo[w].price : 0; }

int32_t CPickups::ModelWeaponType(int32_t model)
{
    // 0 means "no weapon", and callers test for it. Body armour and adrenaline are matched before
    // the model info is consulted, so they get 48 whatever type their model has.
    if (model == -1)
        return 0;
    if (IsModel(model, Special::BodyArmour) || IsModel(model, Special::Adrenaline))
        return kWeaponTypeArmour;
    if (IsModel(model, Special::Health))
        return kWeaponTypeHealth;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    if (!info || info->m_type != MITYPE_WEAPON)
        return 0;
    return static_cast<int32_t>(static_cast<CWeaponModelInfo*>(info)->GetWeaponType());
}

// ---- 2. Adding and removing ----

void CPickups::Init()
{
    for (CPickupEntry& p : aPickUps) {
        p = CPickupEntry{};
        p.type = PICKUP_NONE;
        // Counters start at 1 and AddPickup raises them before building the handle, so the first
        // handle of a slot carries 2.
        p.reuseCounter = 1;
    }
    ms_swapButtonCounter = 0;
    ms_cameraActive = false;
    ms_cameraVehicle = nullptr;
    NumMessages = 0;
}

void CPickupEntry::RemoveObjects()
{
    DeleteObject(object);
    DeleteObject(extraObject);
}

// Frees the slot for good, unlike the street pickups, which set removed but keep their type. With
// PICKUP_NONE the slot is skipped by the table's step and open to AddPickup.
void CPickupEntry::Remove()
{
    RemoveObjects();
    type = PICKUP_NONE;
    removed = 1;
}

namespace {

CObject* MakePickupObject(int32_t model, const CVector& at)
{
    // The object is not in the world yet: the caller adds it with AddObjectsToWorld once its flags
    // and price are set.
    auto* object = new CObject(model, true);
    if (!object)
        return nullptr;
    object->m_creator = OBJECT_CREATOR_PROJECTILE;  // the pickups' creator code
    object->m_matrix.SetRotateZ(-3.1415927f / 2.0f);
    object->SetPosition(at);
    // The engine frame was made with the object, at the origin: it follows the placement.
    object->GetMatrix().UpdateRW();
    object->UpdateRwFrame();
    object->m_flags.usesCollision = 0;
    object->m_objectFlags.isPickup = 1;
    // Spun, glowing and tagged by its pre-render from now on.
    object->m_flags.hasPreRenderEffects = true;
    return object;
}

}  // namespace

// Reads type, model, quantity, flags and position, so these must be filled in first. It runs again
// when a street pickup comes back, and overwrites both pointers without deleting, so the old
// objects must be gone by then.
void CPickupEntry::CreateObjects()
{
    int32_t secondModel = -1;
    if (CBaseModelInfo* info = CModelInfo::GetModelInfo(model); info && info->m_type == MITYPE_WEAPON) {
        const int32_t w = static_cast<int32_t>(static_cast<CWeaponModelInfo*>(info)->GetWeaponType());
        if (w >= 0 && w < kNumWeaponTypes) {
            const CWeaponInfo* weapon = CWeaponInfo::GetWeaponInfo(w);
            // A weapon may have two models. Whichever of them the pickup does not use becomes the
            // extra object; if both are the same there is none.
            secondModel = weapon->m_modelId == model ? weapon->m_model2Id : weapon->m_modelId;
            if (secondModel == model)
                secondModel = -1;
        }
    }
    object = MakePickupObject(model, position);
    if (!object)
        return;
    object->m_objectFlags.pickupNoAmmo = flags & 1;
    if (secondModel >= 0 && CModelInfo::GetModelInfo(secondModel)) {
        extraObject = MakePickupObject(secondModel, position);
        if (extraObject)
            extraObject->m_pickupQuantity = 0;
    }
    // The quantity shown is cut to a byte, so 256 would show as 0.
    object->m_pickupQuantity =
        IsModel(model, Special::Bonus) || IsModel(model, Special::ClothesP) ? static_cast<uint8_t>(quantity) : 0;
    switch (type) {
    case PICKUP_IN_SHOP:
        object->m_objectFlags.pickupInShop = 1;
        object->m_pickupPrice = IsModel(model, Special::Health) || IsModel(model, Special::Adrenaline)
                                    ? 0
                                    : CPickups::Price(CPickups::ModelWeaponType(model));
        break;
    case PICKUP_REPORTED:
        object->m_objectFlags.pickupReported = 1;
        break;
    case PICKUP_ON_STREET: case PICKUP_ONCE: case PICKUP_ONCE_TIMEOUT: case PICKUP_COLLECTABLE: case PICKUP_MONEY:
    case PICKUP_MINE_INACTIVE: case PICKUP_MINE_ARMED: case PICKUP_NAUTICAL_MINE_INACTIVE:
    case PICKUP_NAUTICAL_MINE_ARMED: case PICKUP_FLOATING_PACKAGE: case PICKUP_ON_STREET_SLOW:
        object->m_objectFlags.pickupInShop = 0;
        object->m_objectFlags.pickupReported = 0;
        break;
    default:
        break;
    }
}

int32_t CPickups::AddPickup(int32_t model, uint8_t type, uint32_t quantity, uint16_t revenueRate, bool noDefaultAmmo,
                            const char* name, float x, float y, float z)
{
    if (!CModelInfo::GetModelInfo(model)) {
        DebugLog("[Error]: pickups: model %d has no model info; no pickup made\n", model);
        return kNoPickupHandle;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        DebugLog("[Error]: pickups: a pickup of model %d at a position that is not a number; not made\n", model);
        return kNoPickupHandle;
    }
    // Slots are sought in steps, each loop running only while slot is still -1. Nautical mines,
    // floating packages and pickups without default ammo search the whole table from the end,
    // which tries the slots stepped every frame first. After that come free general slots, then
    // the first money pickup, then the first timed one, which give up their place.
    int32_t slot = -1;
    if (type == PICKUP_NAUTICAL_MINE_INACTIVE || type == PICKUP_FLOATING_PACKAGE || noDefaultAmmo)
        for (int32_t i = kNumPickups - 1; i >= 0 && slot < 0; --i)
            if (aPickUps[i].type == PICKUP_NONE)
                slot = i;
    for (int32_t i = 0; i < kNumGeneralPickups && slot < 0; ++i)
        if (aPickUps[i].type == PICKUP_NONE)
            slot = i;
    for (int32_t i = 0; i < kNumGeneralPickups && slot < 0; ++i)
        if (aPickUps[i].type == PICKUP_MONEY)
            slot = i;
    for (int32_t i = 0; i < kNumGeneralPickups && slot < 0; ++i)
        if (aPickUps[i].type == PICKUP_ONCE_TIMEOUT || aPickUps[i].type == PICKUP_ONCE_TIMEOUT_SLOW)
            slot = i;
    if (slot < 0)
        return kNoPickupHandle;

    CPickupEntry& p = aPickUps[slot];
    // A slot taken over from money or a timed pickup still has its objects in the world; they must
    // go before CreateObjects overwrites the pointers.
    p.RemoveObjects();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    p.type = type;
    p.removed = 0;
    p.quantity = quantity;
    p.revenueRate = revenueRate;
    p.timer = now;
    p.revenue = 0.0f;
    // Bit 0 means no default ammo: a quantity of 0 then gives none instead of the table's amount.
    // It has to be set before CreateObjects, which copies it to the object.
    p.flags = noDefaultAmmo ? 1 : 0;
    switch (type) {
    case PICKUP_ONCE_TIMEOUT: p.timer = now + 20000; break;
    case PICKUP_MONEY: p.timer = now + 30000; break;
    case PICKUP_ONCE_TIMEOUT_SLOW: p.timer = now + 120000; break;
    case PICKUP_MINE_INACTIVE: case PICKUP_MINE_ARMED:
        // A mine starts inactive even when an armed one is asked for, so that it cannot go off
        // under the vehicle that drops it. Step arms it later.
        p.type = PICKUP_MINE_INACTIVE;
        p.timer = now + 1500;
        break;
    case PICKUP_NAUTICAL_MINE_INACTIVE: case PICKUP_NAUTICAL_MINE_ARMED:
        p.type = PICKUP_NAUTICAL_MINE_INACTIVE;
        p.timer = now + 1500;
        break;
    default: break;
    }
    p.model = static_cast<int16_t>(model);
    std::memset(p.name, 0, sizeof p.name);
    if (name)
        std::strncpy(p.name, name, sizeof p.name);
    p.position = CVector(x, y, z);
    p.CreateObjects();
    AddObjectsToWorld(p);
    // The counter runs from 1 to 65534 and then starts again at 1. The handle holds it in the
    // upper 16 bits and the slot in the lower: slot 5 with counter 2 gives 0x00020005.
    p.reuseCounter = p.reuseCounter > 65533 ? 1 : static_cast<uint16_t>(p.reuseCounter + 1);
    return slot | (static_cast<int32_t>(p.reuseCounter) << 16);
}

void CPickups::RemovePickup(int32_t handle)
{
    if (handle == kNoPickupHandle)
        return;
    const int32_t slot = handle & 0xFFFF;
    if (slot >= kNumPickups)
        return;
    CPickupEntry& p = aPickUps[slot];
    // A handle whose counter differs belongs to an earlier pickup of this slot, so the present one
    // is left alone.
    if (p.reuseCounter != static_cast<uint16_t>(static_cast<uint32_t>(handle) >> 16))
        return;
    p.Remove();
}

// ---- 3. The per-frame step of the table ----

void CPickups::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    CPed* ped = GetLocalPlayerPed();
    CVehicle* vehicle = GetLocalPlayerVehicle();

    if (ms_cameraActive) {
        const CVector player = GetLocalPlayerPosition();
        const float dx = player.x - ms_cameraPosition.x, dy = player.y - ms_cameraPosition.y;
        // Despite its name this is the plain horizontal distance, not its square.
        const float d2 = std::sqrt(dx * dx + dy * dy);
        const CColModel* col = ms_cameraVehicle ? ms_cameraVehicle->GetColModel() : nullptr;
        const float height = col ? col->boundingBox.max.z - col->boundingBox.min.z : 0.0f;
        // Raises the fixed camera as the player comes close, so the vehicle can pass beneath. With
        // a vehicle 1.5 high the lift is 3.5 at distance 0, 1.75 at distance 5 and 0 from 10 on.
        const float lift = (d2 < 10.0f ? 1.0f - d2 / 10.0f : 0.0f) * (height + 2.0f);
        if (now - ms_cameraStart > 750 && vehicle) {
            gCamera.SetFixedCamPosition(ms_cameraPosition + CVector(0.0f, 0.0f, lift), CVector(0.0f, 0.0f, 0.0f));
            gCamera.SetTargetEntity(vehicle, 15, 2, 1);
        }
        // The camera is given back when the player changes or leaves the vehicle, gets more than
        // 40 units away, or after a minute.
        if (vehicle != ms_cameraVehicle || (player - ms_cameraPosition).Magnitude() > 40.0f ||
            now - ms_cameraStart > 60000) {
            gCamera.RestoreBehindPlayer();
            ms_cameraActive = false;
            ms_cameraVehicle = nullptr;
        }
    }

    // A press has to last one full round, since a general slot is stepped in one frame out of six.
    // The counter reads 6 in the frame of the press and 1 five frames later, so every general slot
    // sees it once.
    if (CPad::GetPad(0)->IsTouchLayoutButtonJustPressed())
        ms_swapButtonCounter = 6;
    else if (ms_swapButtonCounter > 0)
        --ms_swapButtonCounter;

    const int32_t part = static_cast<int32_t>(CTimer::GetFrameCounter() % 6);
    const auto step = [&](int32_t slot) {
        CPickupEntry& p = aPickUps[slot];
        if (p.type == PICKUP_NONE)
            return;
        // The handle as it stands before the step: a pickup freed on being taken is still
        // the one the server made.
        const int32_t handle = slot | (static_cast<int32_t>(p.reuseCounter) << 16);
        if (p.Update(ped, vehicle, CPlayerInfo::FocusPlayer) && ms_services.reportTaken)
            ms_services.reportTaken(handle);
    };
    // The end of one part is the start of the next, so no slot is skipped or stepped twice in a
    // round even if the count does not divide by 6. With 100 slots the first parts would be 0-15
    // and 16-32.
    for (int32_t slot = kNumGeneralPickups * part / 6; slot < kNumGeneralPickups * (part + 1) / 6; ++slot)
        step(slot);
    for (int32_t slot = kNumGeneralPickups; slot < kNumPickups; ++slot)
        step(slot);
}

// ---- 4. One pickup's step ----

namespace {

// The weapon given with ammo as the type says (quantity, or full/half ammo).
void GiveWeaponPickup(CPickupEntry& p, CPed* ped, int32_t w, bool half)
{
    if (w == 0)
        return;
    // A quantity set on the pickup wins over the table. At 0 the table's half or full amount is
    // used, unless bit 0 of the flags rules it out.
    int32_t ammo = static_cast<int32_t>(p.quantity);
    if (p.quantity == 0)
        ammo = (p.flags & 1) ? 0 : (half ? CPickups::HalfAmmo(w) : CPickups::FullAmmo(w));
    const int32_t slot = ped->GiveWeapon(w, ammo);
    // The new weapon comes to hand only if slot 0 was selected; otherwise the player keeps what is
    // held.
    if (slot >= 0 && ped->m_currentWeaponSlot == 0)
        ped->SetCurrentWeaponSlot(slot);
}

}  // namespace

// The step comes before the time check, so a pickup touched in the very step its time runs out is
// still taken. Taking one sets its type to PICKUP_NONE, which makes the check below fail.
bool CPickupEntry::Update(CPed* ped, CVehicle* vehicle, int32_t player)
{
    const bool taken = Step(ped, vehicle, player);
    // Short-lived pickups still standing go when their time is up.
    if ((type == PICKUP_ONCE_TIMEOUT || type == PICKUP_ONCE_TIMEOUT_SLOW || type == PICKUP_MONEY) && !removed &&
        CTimer::GetTimeInMilliseconds() > timer)
        Remove();
    return taken;
}

// Returns true when the pickup counts as taken, which the table reports. The order matters:
// waiting pickups leave first, objects are made next because the later tests use them, mines and
// packages are finished in their own switch, and touching, swapping, refusals and payment follow.
bool CPickupEntry::Step(CPed* ped, CVehicle* vehicle, int32_t player)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CVector playerPosition = ped ? ped->GetPosition() : CVector(0.0f, 0.0f, 0.0f);
    // The entry's position is the master copy and the object is put back to it at every step. Code
    // that moves the object for good must therefore update position as well.
    if (object)
        object->SetPosition(position);
    if (extraObject)
        extraObject->SetPosition(position);

    if (type == PICKUP_REVENUE) {
        float gathered = revenue;
        // Income gathers only while the player is more than 10 units away, at revenueRate per
        // 1440000 ms: a rate of 1000 yields 1 every 1440 ms. The timer moves on in both cases, so
        // time spent nearby is not credited later, and quantity caps the total.
        if ((playerPosition - position).Magnitude() > 10.0f)
            gathered += static_cast<float>(now - timer) * static_cast<float>(revenueRate) / 1440000.0f;
        timer = now;
        revenue = std::fmin(gathered, static_cast<float>(quantity));
        if (object)
            object->m_pickupPrice = revenue < 10.0f ? 0 : static_cast<uint16_t>(revenue);
    }

    if (removed) {
        const float dx = playerPosition.x - position.x, dy = playerPosition.y - position.y;
        // A taken street pickup returns when its wait is over and the player is more than 10 units
        // off (100 is the square), so it does not appear in front of them.
        if (now > timer && dx * dx + dy * dy > 100.0f) {
            CreateObjects();
            AddObjectsToWorld(*this);
            removed = 0;
        }
        return false;
    }
    if (!object) {
        CreateObjects();
        if (!object)
            return false;
        AddObjectsToWorld(*this);
    }

    // Mines and floating packages.
    const auto anyVehicleTouches = [this](float radius) {
        CVehiclePool* pool = CPools::GetVehiclePool();
        for (int32_t i = pool ? pool->GetSize() - 1 : -1; i >= 0; --i)
            if (CVehicle* v = pool->GetSlot(i); v && SphereTouchesVehicle(v, object->GetPosition(), radius))
                return true;
        return false;
    };
    const auto floatOnWater = [this] {
        float level = 0.0f;
        if (WaterBelow(object->GetPosition(), &level))
            object->SetPosition(CVector(object->GetPosition().x, object->GetPosition().y, level + 0.6f));
    };
    switch (type) {
    case PICKUP_MINE_INACTIVE:
        // The mine arms once the local player's vehicle is clear of it; with the player on foot it
        // stays inactive. Arming starts ten seconds after which it explodes by itself.
        if (vehicle && !SphereTouchesVehicle(vehicle, position, 2.0f)) {
            type = PICKUP_MINE_ARMED;
            timer = now + 10000;
        }
        return false;
    case PICKUP_NAUTICAL_MINE_INACTIVE:
        floatOnWater();
        // Unlike the land mine, this one waits until no vehicle in the pool touches it, and needs
        // no player vehicle to arm.
        if (!anyVehicleTouches(1.5f)) {
            type = PICKUP_NAUTICAL_MINE_ARMED;
            timer = now + 10000;
        }
        return false;
    case PICKUP_NAUTICAL_MINE_ARMED:
        floatOnWater();
        [[fallthrough]];
    case PICKUP_MINE_ARMED:
        if (now > timer || anyVehicleTouches(1.5f)) {
            if (CWeapon::ms_services.addExplosion)
                CWeapon::ms_services.addExplosion(nullptr, nullptr, 8, object->GetPosition(), 0);
            // The explosion reads the object's position, so the removal has to come after it.
            Remove();
        }
        return false;
    case PICKUP_FLOATING_PACKAGE: {
        const float step = CTimer::GetTimeStep();
        // The fall is integrated by hand: speed changes by 0.01 per unit of time step, then moves
        // the object.
        object->m_moveSpeed.z -= 0.01f * step;
        object->SetPosition(object->GetPosition() + object->m_moveSpeed * step);
        // Saves the fallen height; without it the next step would put the object back to where it
        // started.
        position = object->GetPosition();
        float level = 0.0f;
        // The water search reaches 5 units above the object, so a package that sank past the
        // surface within one step is still caught.
        if (WaterBelow(object->GetPosition(), &level) && level >= object->GetPosition().z)
            type = PICKUP_FLOATING_PACKAGE_FLOATING;
        return false;
    }
    case PICKUP_FLOATING_PACKAGE_FLOATING: {
        float level = 0.0f;
        if (WaterBelow(object->GetPosition(), &level)) {
            position.z = level;
            object->SetPosition(position);
        }
        if (vehicle && SphereTouchesVehicle(vehicle, object->GetPosition(), 2.0f)) {
            Remove();
            FrontEndSound(kSoundPackage, 0);
            return true;
        }
        return false;
    }
    default:
        break;
    }

    // Touching.
    bool touched = false;
    // From a vehicle only bribe and camera pickups can be touched; on foot everything but the
    // camera pickup can. The test on foot allows 2 units of height and a squared horizontal
    // distance of 1.8, about 1.34 units.
    if (vehicle) {
        if (IsModel(model, Special::Bribe) || IsModel(model, Special::CameraPickup))
            touched = SphereTouchesVehicle(vehicle, object->GetPosition(), 2.0f);
    } else if (ped && !IsModel(model, Special::CameraPickup)) {
        const CVector d = playerPosition - object->GetPosition();
        touched = std::fabs(d.z) < 2.0f && d.x * d.x + d.y * d.y < 1.8f;
    }
    if (!touched) {
        // Bit 1 marks a swap on offer. It is dropped as soon as the player no longer touches the
        // pickup.
        flags &= ~2u;
        return false;
    }
    if (!ped)
        return false;
    CPlayerInfo& record = PlayerRecord(player);
    const int32_t w = CPickups::ModelWeaponType(model);

    // Swapping a weapon for the one held in the same slot.
    if (w >= 1 && w <= 46) {
        const int32_t slot = WeaponSlot(w);
        // Only a different weapon in the same slot goes through the swap rules; the same weapon
        // passes on to the switch below. The range 1 to 46 above keeps out 0 (no weapon), health
        // and armour.
        if (slot >= 0 && slot < kNumPedWeaponSlots && ped->m_weapons[slot].m_type != w) {
            if (!CStreaming::IsLoaded(model))
                return false;
            const uint32_t lastFire = ped->IsPlayer() ? static_cast<CPlayerPed*>(ped)->m_lastFireTime : 0;
            const uint32_t sinceFire = now - lastFire;
            const CWeapon& held = ped->m_weapons[slot];
            // With nothing worth keeping in the slot, the weapon is taken without a button press,
            // once 1500 ms have passed since the last shot. An empty weapon in an ammo slot still
            // counts as worth keeping, because rounds can refill it.
            if (held.m_type == 0 || (!held.HasAmmo() && !IsAmmoSlot(slot))) {
                if (sinceFire <= 1499)
                    return false;
            } else {
                // The comparison relies on the order of the pickup type values: types added
                // between these two would hand out ammo here as well.
                if (IsAmmoSlot(slot) && type >= PICKUP_ON_STREET && type <= PICKUP_ONCE_TIMEOUT) {
                    GiveAmmoOnly(ped);
                    ped->m_weapons[slot].Reload();
                }
                flags |= 2;
                // A real swap needs a recent button press as well as the pause in firing. Until
                // then the offer stands and the pickup remains.
                if (sinceFire < 1500 || CPickups::ms_swapButtonCounter == 0)
                    return false;
            }
        }
    }

    // Refusals.
    if (IsModel(model, Special::BodyArmour) && ped->m_armour > static_cast<float>(record.maxArmour) - 0.2f)
        return false;
    if (IsModel(model, Special::Health) && ped->m_health > static_cast<float>(record.maxHealth) - 0.2f)
        return false;
    if (IsModel(model, Special::Bribe))
        return false;
    // Matches the price shown on the object, which stays 0 until 10 has gathered.
    if (type == PICKUP_REVENUE && revenue < 10.0f)
        return false;

    switch (type) {
    case PICKUP_IN_SHOP: {
        const int32_t price = CPickups::Price(w);
        if (record.money < price)
            return false;
        record.money -= price;
        // Special models have their effect here and skip the weapon code. The price is taken off
        // beforehand, and for health, armour and adrenaline it is 0.
        if (CPickups::ApplySpecialPickup(model, player)) {
            Remove();
            return true;
        }
        if (!ped->CanTakeWeapon(w, false))
            return false;  // the price stays paid
        const int32_t slot = ped->GiveWeapon(w, CPickups::FullAmmo(w));
        if (slot >= 0)
            ped->SetCurrentWeaponSlot(slot);
        FrontEndSound(kSoundWeaponBought, model - kFirstWeaponSoundModel);
        Remove();
        return true;
    }
    case PICKUP_ONCE: case PICKUP_ONCE_TIMEOUT: case PICKUP_ONCE_TIMEOUT_SLOW:
        if (CPickups::ApplySpecialPickup(model, player)) {
            Remove();
            return true;
        }
        // A player who cannot take the weapon may still get its rounds. The pickup stays, drained,
        // and is not reported as taken.
        if (!ped->CanTakeWeapon(w, false)) {
            GiveAmmoOnly(ped);
            return false;
        }
        GiveWeaponPickup(*this, ped, w, false);
        if (!IsModel(model, Special::PickupSave))
            FrontEndSound(kSoundWeaponTaken, model - kFirstWeaponSoundModel);
        Remove();
        return true;
    case PICKUP_ON_STREET: case PICKUP_ON_STREET_SLOW:
        if (!CPickups::ApplySpecialPickup(model, player)) {
            if (!ped->CanTakeWeapon(w, false))
                return false;
            if (w == 0) {
                if (vehicle && IsModel(model, Special::CameraPickup)) {
                    FrontEndSound(kSoundSilentSpecial, 0);
                    CPickups::ms_cameraActive = true;
                    CPickups::ms_cameraVehicle = vehicle;
                    CPickups::ms_cameraPosition = object->GetPosition();
                    CPickups::ms_cameraStart = now;
                }
            } else {
                GiveWeaponPickup(*this, ped, w, true);
                FrontEndSound(kSoundWeaponTaken, model - kFirstWeaponSoundModel);
            }
        }
        // The wait before it returns: 30 seconds for the plain street type, 12 minutes for the
        // slow one. The type is kept, so the slot stays occupied meanwhile.
        timer = now + (type == PICKUP_ON_STREET ? 30000 : IsModel(model, Special::Bribe) ? 300000 : 720000);
        RemoveObjects();
        removed = 1;
        return true;
    case PICKUP_COLLECTABLE:
        ++record.collectablesPicked;
        record.money += 100;
        // The equality means the bonus is paid once, by the pickup that completes the set, on top
        // of the 100 for that pickup.
        if (record.collectablesPicked == record.collectablesTotal) {
            DebugLog("[Debug]: All collectables have been picked up\n");
            CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money += 100000;
        }
        Remove();
        FrontEndSound(kSoundCollectable, 0);
        return true;
    case PICKUP_MONEY:
        record.money += static_cast<int32_t>(quantity);
        Remove();
        FrontEndSound(kSoundMoney, 0);
        ped->Say(kCommentMoney);
        return true;
    case PICKUP_REVENUE: {
        CPlayerInfo& focus = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
        // Only whole units are paid: 12.7 on an empty purse gives 12, and the fraction is lost
        // when revenue is reset. The result is false because the pickup stays and goes on earning.
        focus.money = static_cast<int32_t>(static_cast<float>(focus.money) + revenue);
        revenue = 0.0f;
        FrontEndSound(kSoundMoney, 0);
        return false;
    }
    case PICKUP_WEAPON_SWAP:
        flags |= 2;
        return false;
    case PICKUP_NOTHING:
        return false;
    default:
        return true;  // reported only
    }
}

// ---- 5. Ammo, special models, passing time, clearing and scattered money ----

void CPickupEntry::GiveAmmoOnly(CPed* ped)
{
    const int32_t w = object ? CPickups::ModelWeaponType(object->m_modelIndex) : CPickups::ModelWeaponType(model);
    // Shop pickups give no free rounds, and weapons outside the ammo slots have none to share.
    if (type == PICKUP_IN_SHOP || !IsAmmoSlot(WeaponSlot(w)))
        return;
    int32_t count = static_cast<int32_t>(quantity);
    if (quantity == 0) {
        if (flags & 1) {
            quantity = 0;
            return;
        }
        count = CPickups::HalfAmmo(w);
    }
    ped->AddAmmo(w, count);
    DMAudio::Instance().QueueEntitySound(ped->m_audioEntity, kSoundAmmo, static_cast<float>(w));
    // Marks the pickup as drained: quantity 0 together with bit 0 makes the next call return
    // early. Without the bit, 0 would mean the table's half amount and each touch would give it
    // again.
    quantity = 0;
    flags |= 1;
}

bool CPickups::ApplySpecialPickup(int32_t model, int32_t player)
{
    // Returns true when the model was one of the special ones, which tells Step to skip the weapon
    // code. The sound and the result do not depend on the record having a ped.
    CPlayerInfo& record = PlayerRecord(player);
    CPlayerPed* ped = record.ped;
    if (IsModel(model, Special::Adrenaline)) {
        if (ped)
            ped->StartTimeScaleEffect();
        FrontEndSound(kSoundAdrenaline, 0);
        return true;
    }
    if (IsModel(model, Special::BodyArmour)) {
        if (ped)
            ped->m_armour = static_cast<float>(record.maxArmour);
        FrontEndSound(kSoundArmour, 0);
        return true;
    }
    if (IsModel(model, Special::Health)) {
        if (ped)
            ped->m_health = static_cast<float>(record.maxHealth);
        FrontEndSound(kSoundHealth, 0);
        return true;
    }
    if (IsModel(model, Special::Info) || IsModel(model, Special::Bonus) || IsModel(model, Special::Bribe) ||
        IsModel(model, Special::KillFrenzy)) {
        FrontEndSound(kSoundSilentSpecial, 0);
        return true;
    }
    return false;
}

void CPickups::PassTime(uint32_t ms)
{
    // Moves deadlines closer as if the time had gone by, stopping at 0 so the unsigned value
    // cannot wrap to a far future. Revenue pickups are left out because their timer marks the last
    // reckoning, not a deadline.
    for (CPickupEntry& p : aPickUps)
        if (p.type != PICKUP_NONE && p.type != PICKUP_REVENUE)
            p.timer = p.timer > ms ? p.timer - ms : 0;
}

void CPickups::ClearPickupsInRange(const CVector& at, float radius)
{
    for (CPickupEntry& p : aPickUps)
        if ((p.type == PICKUP_MONEY || p.type == PICKUP_ONCE_TIMEOUT) && (p.position - at).Magnitude() < radius)
            p.Remove();
}

void CPickups::RemoveEmptyWeaponPickups(int32_t weaponType)
{
    const int32_t slot = WeaponSlot(weaponType);
    if (!IsAmmoSlot(slot))
        return;
    for (CPickupEntry& p : aPickUps) {
        // A pickup with rounds of its own stays. The slots are compared rather than the weapon
        // types, so pickups of other weapons in the same ammo slot go too.
        if ((p.type != PICKUP_ONCE && p.type != PICKUP_ONCE_TIMEOUT && p.type != PICKUP_ONCE_TIMEOUT_SLOW) ||
            p.quantity != 0 || !p.object)
            continue;
        if (WeaponSlot(ModelWeaponType(p.object->m_modelIndex)) == slot)
            p.Remove();
    }
}

void CPickups::ScatterMoney(int32_t amount, float x, float y, float z)
{
    // One heap per started 20, at most seven: 100 makes 6 heaps of 16, each with 0 to 3 added at
    // random, so the total may differ from the amount. An amount of 0 still makes one heap.
    int32_t count = 0;
    if (amount >= 120)
        count = 7;
    else if (amount >= -19)
        count = amount / 20 + 1;
    if (count <= 0)
        return;
    const int32_t share = amount / count;
    const int16_t money = SpecialModel(Special::Money);
    CVector at(x, y, z);
    for (int32_t i = 0; i < count; ++i) {
        const float a = static_cast<float>(GetRandomNumber() & 255) * 3.1415927f / 128.0f;
        const float b = static_cast<float>(GetRandomNumber() & 255) * 3.1415927f / 128.0f;
        // The point wanders: each heap is offset by up to 1.5 on each axis from the previous one,
        // not from the centre. The random byte times pi / 128 covers a full turn in 256 steps.
        at.x += std::sin(a) * 1.5f;
        at.y += std::cos(b) * 1.5f;
        bool found = false;
        const float ground = CWorld::FindGroundZFor3DCoord(at.x, at.y, at.z, &found);
        // Without ground the heap is dropped, not retried, though the point has already moved for
        // the next one.
        if (!found || money < 0)
            continue;
        // The height carries over, so the next ground search starts half a unit above this heap's
        // ground.
        at.z = ground + 0.5f;
        AddPickup(money, PICKUP_MONEY, static_cast<uint32_t>(share + (GetRandomNumber() & 3)), 0, false, nullptr, at.x,
                  at.y, at.z);
    }
}
