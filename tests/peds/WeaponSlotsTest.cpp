// A ped's weapon slots: giving, replacing, selecting and refilling weapons, the model in
// the hand and its references, and the server's numbers checked before use.

#include <gtest/gtest.h>

#include <climits>

#include "platform/rw/Clump.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/PlayerPed.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// Fixture for the tests below. The constructor fills the shared weapon table and builds four
// weapon models before making a ped; the destructor deletes the ped and then expects each model's
// reference count to be back at 0. A test that leaks a reference therefore fails at teardown even
// when its own checks pass, and a test that makes further peds has to delete them itself.
class WeaponSlots : public PedWorld
{
protected:
    static constexpr int32_t kPistolModel = 20;
    static constexpr int32_t kEagleModel = 21;
    static constexpr int32_t kPairedModel = 362;  // a player holding it holds model 366 too
    static constexpr int32_t kExtraModel = 366;

    WeaponSlots()
    {
        // The arguments are type, slot, clip size and model. Types that share a slot replace each
        // other: pistol and eagle in slot 2, grenade and teargas in slot 4. A model of -1 means
        // the weapon has none, so those rows test rounds and slots without any references.
        Set(WEAPONTYPE_PISTOL, 2, 17, kPistolModel);
        Set(WEAPONTYPE_DESERT_EAGLE, 2, 7, kEagleModel);
        Set(WEAPONTYPE_GRENADE, 4, 1, -1);
        Set(WEAPONTYPE_TEARGAS, 4, 1, -1);
        Set(WEAPONTYPE_MP5, 5, 30, -1);
        // A valid type that fits no slot: GiveWeapon answers -1 for it without logging, unlike a
        // type outside the table.
        Set(WEAPONTYPE_CAMERA, kNoWeaponSlot, 36, -1);
        Set(WEAPONTYPE_UNARMED, 0, 0, -1);
        Set(WEAPONTYPE_MINIGUN, 6, 100, kPairedModel);
        // Each model gets one atomic with its own frame, so a weapon with a model has something to
        // put in the hand.
        for (int32_t id : {kPistolModel, kEagleModel, kPairedModel, kExtraModel}) {
            CWeaponModelInfo* model = CModelInfo::AddWeaponModel(id);
            model->SetTexDictionary("models");
            rw::Atomic* atomic = rw::Atomic::create();
            atomic->setFrame(rw::Frame::create());
            model->m_numAtomics = 1;
            model->SetAtomic(0, atomic);
        }
        ped = NewPed();
    }
    ~WeaponSlots() override
    {
        // The ped has to go before the counts are read, because its slots and its hand may still
        // hold references.
        delete ped;
        // The services are static and would outlive the test, leaving its callbacks in place for
        // the next one.
        CPed::ms_playerWeaponServices = CPedPlayerWeaponServices{};
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPlayer;
        for (int32_t id : {kPistolModel, kEagleModel, kPairedModel, kExtraModel}) {
            // EXPECT rather than ASSERT, so the loop goes on and deletes the remaining models
            // after a failed count.
            EXPECT_EQ(RefsOf(id), 0) << "model " << id << " keeps references";
            CModelInfo::GetModelInfo(id)->DeleteRwObject();
        }
        // The table is shared by the whole program, so every row is reset, not just those filled
        // by the constructor.
        for (CWeaponInfo& info : CWeaponInfo::ms_apWeaponInfo)
            info = CWeaponInfo{};
    }

    static void Set(int32_t type, int32_t slot, int32_t clip, int32_t model)
    {
        CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(type);
        info->m_slot = slot;
        info->m_clipSize = clip;
        info->m_modelId = model;
        info->m_model2Id = -1;
    }
    static int32_t RefsOf(int32_t model) { return CModelInfo::GetModelInfo(model)->m_refCount; }
    // Read-only view for the checks; tests that force a state write to ped->m_weapons directly.
    const CWeapon& Slot(int32_t slot) const { return ped->m_weapons[slot]; }

    CCivilianPed* ped = nullptr;
    // Initialised before the constructor body runs, so it keeps the record's ped from before the
    // test touched it.
    CPlayerPed* savedPlayer = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
};

TEST_F(WeaponSlots, GivingTheHeldWeaponAddsRoundsUpToTheCapAndRefillsTheClip)
{
    struct Case
    {
        int32_t held, given, total, clip;
    };
    // Worked through: 20 + 99990 is 100010 and is cut to 99999, while 20 + INT_MAX does not fit in
    // 32 bits, so a plain sum compared with the cap afterwards would go wrong.
    const Case table[] = {
        {20, 99990, 99999, 17},   // capped
        {20, 5, 25, 17},
        {20, INT_MAX, 99999, 17},  // no wrap past the cap
        {20, -50, 20, 17},         // the server's negative rounds add nothing
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.given);
        // Without this the rounds of the previous case would be added to this one's.
        ped->ClearWeapons();
        ASSERT_EQ(ped->GiveWeapon(WEAPONTYPE_PISTOL, c.held), 2);
        // Leaves one round in the clip, so the 17 expected below can only come from a refill by
        // the second GiveWeapon.
        ped->m_weapons[2].m_ammoInClip = 1;
        EXPECT_EQ(ped->GiveWeapon(WEAPONTYPE_PISTOL, c.given), 2);
        EXPECT_EQ(Slot(2).m_ammoTotal, c.total);
        EXPECT_EQ(Slot(2).m_ammoInClip, c.clip);
    }
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL)->m_reloadTime, 1000);
    ped->ClearWeapons();
}

// Slots 3 to 6 pool the old weapon's rounds into the new one; other slots lose them.
TEST_F(WeaponSlots, ReplacingAWeaponKeepsItsRoundsOnlyInThePoolingSlots)
{
    ped->GiveWeapon(WEAPONTYPE_GRENADE, 50);
    EXPECT_EQ(ped->GiveWeapon(WEAPONTYPE_TEARGAS, 3), 4);
    EXPECT_EQ(Slot(4).m_type, WEAPONTYPE_TEARGAS);
    // Both types use slot 4, so the 50 grenade rounds join the 3 given: 53.
    EXPECT_EQ(Slot(4).m_ammoTotal, 53);

    ped->GiveWeapon(WEAPONTYPE_PISTOL, 50);
    EXPECT_EQ(ped->GiveWeapon(WEAPONTYPE_DESERT_EAGLE, 3), 2);
    EXPECT_EQ(Slot(2).m_type, WEAPONTYPE_DESERT_EAGLE);
    EXPECT_EQ(Slot(2).m_ammoTotal, 3);
    // The eagle's clip takes 7, but a clip never holds more than the total, here 3.
    EXPECT_EQ(Slot(2).m_ammoInClip, 3);
    EXPECT_EQ(RefsOf(kPistolModel), 0);  // the old weapon let its model go
    // One reference, the slot's own: slot 2 was not selected, so the hand adds none.
    EXPECT_EQ(RefsOf(kEagleModel), 1);
    ped->ClearWeapons();
}

// The current slot's weapon goes into the hand unless the ped sits in a vehicle;
// selecting the slot again makes it. Clearing leaves the bare hands and nothing held.
TEST_F(WeaponSlots, TheCurrentWeaponIsHeldOutsideVehiclesAndClearingDropsIt)
{
    ped->m_inVehicle = 1;
    ped->SetCurrentWeaponSlot(2);
    ped->GiveWeapon(WEAPONTYPE_PISTOL, 10);
    EXPECT_EQ(Slot(2).m_type, WEAPONTYPE_PISTOL);
    EXPECT_EQ(ped->m_weaponObject, nullptr);
    EXPECT_EQ(ped->m_weaponModelId, -1);

    // The ped still counts as in a vehicle here. Only the giving is held back by that; selecting
    // the slot makes the object all the same.
    ped->SetCurrentWeaponSlot(2);
    ASSERT_NE(ped->m_weaponObject, nullptr);
    EXPECT_EQ(ped->m_weaponModelId, kPistolModel);
    EXPECT_EQ(RefsOf(kPistolModel), 2);  // the slot's and the hand's
    // Has to be reset before the next GiveWeapon, which would otherwise not put the eagle in the
    // hand.
    ped->m_inVehicle = 0;

    // Replacing the held weapon swaps the model in the hand.
    ped->GiveWeapon(WEAPONTYPE_DESERT_EAGLE, 7);
    EXPECT_EQ(ped->m_weaponModelId, kEagleModel);
    EXPECT_EQ(RefsOf(kPistolModel), 0);
    EXPECT_EQ(RefsOf(kEagleModel), 2);
    // A slot without a weapon holds nothing.
    ped->SetCurrentWeaponSlot(5);
    EXPECT_EQ(ped->m_weaponObject, nullptr);
    // The hand's reference is gone and the slot's remains: the eagle is still owned, just not
    // held.
    EXPECT_EQ(RefsOf(kEagleModel), 1);
    // Selecting by type goes through the weapon table, which places the eagle in slot 2.
    ped->SetCurrentWeapon(WEAPONTYPE_DESERT_EAGLE);
    EXPECT_EQ(ped->m_currentWeaponSlot, 2);
    EXPECT_NE(ped->m_weaponObject, nullptr);

    ped->ClearWeapons();
    EXPECT_EQ(ped->m_currentWeaponSlot, GetWeaponSlotOfType(WEAPONTYPE_UNARMED));
    EXPECT_EQ(ped->m_weaponObject, nullptr);
    EXPECT_EQ(ped->m_weaponModelId, -1);
    for (int32_t slot = 0; slot < kNumPedWeaponSlots; ++slot)
        EXPECT_EQ(Slot(slot).m_type, 0) << slot;
}

// A deleted ped lets its weapons' models go (the fixture checks the references).
TEST_F(WeaponSlots, DeletingAnArmedPedReleasesItsModels)
{
    ped->SetCurrentWeaponSlot(2);
    ped->GiveWeapon(WEAPONTYPE_PISTOL, 10);
    // The test stops here without ClearWeapons on purpose, so that deleting the ped has both
    // references, the slot's and the hand's, to release.
    EXPECT_EQ(RefsOf(kPistolModel), 2);
}

TEST_F(WeaponSlots, AmmoMakesAnEmptyWeaponReadyAndSetAmmoTrimsTheClip)
{
    struct Case
    {
        const char* what;
        // A plain function pointer: the lambdas capture nothing and get the ped as their argument.
        void (*give)(CPed* ped);
        int32_t total;
        int32_t state;
    };
    const Case table[] = {
        {"add 5", [](CPed* p) { p->AddAmmo(WEAPONTYPE_MP5, 5); }, 5, WEAPONSTATE_READY},
        {"add 0", [](CPed* p) { p->AddAmmo(WEAPONTYPE_MP5, 0); }, 0, WEAPONSTATE_OUT_OF_AMMO},
        {"add past the cap", [](CPed* p) { p->AddAmmo(WEAPONTYPE_MP5, INT_MAX); }, 99999, WEAPONSTATE_READY},
        {"give 5", [](CPed* p) { p->GiveWeapon(WEAPONTYPE_MP5, 5); }, 5, WEAPONSTATE_READY},
        {"give 0", [](CPed* p) { p->GiveWeapon(WEAPONTYPE_MP5, 0); }, 0, WEAPONSTATE_OUT_OF_AMMO},
        {"set 8", [](CPed* p) { p->SetAmmo(WEAPONTYPE_MP5, 8); }, 8, WEAPONSTATE_READY},
        {"set 0", [](CPed* p) { p->SetAmmo(WEAPONTYPE_MP5, 0); }, 0, WEAPONSTATE_OUT_OF_AMMO},
        {"set past the cap", [](CPed* p) { p->SetAmmo(WEAPONTYPE_MP5, 123456); }, 99999, WEAPONSTATE_READY},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Puts an MP5 in slot 5 for AddAmmo and SetAmmo to work on. The three writes below then
        // empty it by hand, state included, since writing the ammo fields does not update the
        // state.
        ped->GiveWeapon(WEAPONTYPE_MP5, 1);
        ped->m_weapons[5].m_ammoTotal = 0;
        ped->m_weapons[5].m_ammoInClip = 0;
        ped->m_weapons[5].m_state = WEAPONSTATE_OUT_OF_AMMO;
        c.give(ped);
        EXPECT_EQ(Slot(5).m_ammoTotal, c.total);
        EXPECT_EQ(Slot(5).m_state, c.state);
    }
    ped->SetAmmo(WEAPONTYPE_MP5, 100);
    // Fills the clip to its full 30, so that lowering the total to 10 must cut it: the clip ends
    // at 10, not 30.
    ped->m_weapons[5].m_ammoInClip = 30;
    ped->SetAmmo(WEAPONTYPE_MP5, 10);
    EXPECT_EQ(Slot(5).m_ammoInClip, 10);
    EXPECT_EQ(Slot(5).m_ammoTotal, 10);
    ped->ClearWeapons();
}

TEST_F(WeaponSlots, PendingWeaponsAreGivenOnceTheirModelsArePresent)
{
    ped->GiveWeaponWhenLoaded(WEAPONTYPE_MP5, 12);  // no model: given at once
    EXPECT_EQ(ped->m_pendingWeaponType, kNoPendingWeapon);
    EXPECT_EQ(Slot(5).m_ammoTotal, 12);

    // Written directly, because GiveWeaponWhenLoaded would give a weapon without a model at once
    // and leave nothing pending.
    ped->m_pendingWeaponType = WEAPONTYPE_GRENADE;
    ped->m_pendingWeaponAmmo = 4;
    ped->GiveWeaponWhenLoaded(kNoPendingWeapon, 9);  // 55 only clears what is pending
    EXPECT_EQ(ped->m_pendingWeaponType, kNoPendingWeapon);
    // The pending grenade was dropped rather than given, and the 9 rounds went nowhere.
    EXPECT_EQ(Slot(4).m_type, 0);

    // The ped's frame gives what is pending.
    ped->m_pendingWeaponType = WEAPONTYPE_GRENADE;
    ped->m_pendingWeaponAmmo = 4;
    ped->ProcessControl();
    EXPECT_EQ(ped->m_pendingWeaponType, kNoPendingWeapon);
    EXPECT_EQ(Slot(4).m_type, WEAPONTYPE_GRENADE);
    EXPECT_EQ(Slot(4).m_ammoTotal, 4);
    ped->ClearWeapons();
}

// A player's record learns the current slot and keeps the extra object of model 362;
// other peds ask it nothing.
TEST_F(WeaponSlots, PlayersKeepTheExtraObjectAndTheSlotCopyThroughTheServices)
{
    // Static because the callbacks below capture nothing and so can reach only static locals. They
    // are reset by hand, as they keep their values if the test runs again in the same process.
    static rw::Atomic* extra;
    static int32_t copiedSlot;
    static int32_t copies;
    extra = nullptr;
    copiedSlot = -1;
    copies = 0;
    // Hands out the address of the pointer, so the ped's code can both store the extra object
    // there and clear it.
    CPed::ms_playerWeaponServices.extraWeaponAtomic = [](CPed*) { return &extra; };
    CPed::ms_playerWeaponServices.currentSlotChanged = [](CPed*, int32_t slot) {
        copiedSlot = slot;
        ++copies;
    };
    ped->SetCurrentWeaponSlot(6);
    ped->GiveWeapon(WEAPONTYPE_MINIGUN, 50);
    EXPECT_EQ(extra, nullptr);  // a civilian
    EXPECT_EQ(copies, 0);
    ped->ClearWeapons();

    CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
    ASSERT_NE(player, nullptr);
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(player);
    player->SetCurrentWeaponSlot(6);
    EXPECT_EQ(copiedSlot, 6);
    player->GiveWeapon(WEAPONTYPE_MINIGUN, 50);
    EXPECT_EQ(player->m_weaponModelId, kPairedModel);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(RefsOf(kExtraModel), 1);
    player->ClearWeapons();
    EXPECT_EQ(extra, nullptr);
    // Clearing selects the unarmed slot, 0, and the service hears of that change too.
    EXPECT_EQ(copiedSlot, 0);
    EXPECT_EQ(RefsOf(kExtraModel), 0);
    // The record is put back before the delete, so it does not point at a freed ped.
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPlayer;
    delete player;
}

// A player ped's extra object lives in its own block: deleting the ped with the minigun
// in hand lets go of both models.
TEST_F(WeaponSlots, ADeletedPlayerPedFreesItsExtraObject)
{
    PlayerPed_InstallWeaponServices(true);
    CPlayerPed* player = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
    ASSERT_NE(player, nullptr);
    player->SetCurrentWeaponSlot(6);
    player->GiveWeapon(WEAPONTYPE_MINIGUN, 50);
    ASSERT_NE(player->m_weaponExtraAtomic, nullptr);
    EXPECT_EQ(RefsOf(kExtraModel), 1);
    // The ped leaves the world before it is deleted. Its weapons are not cleared first, so the
    // delete alone has to bring both counts to 0.
    CWorld::Remove(player);
    delete player;
    EXPECT_EQ(RefsOf(kExtraModel), 0);
    EXPECT_EQ(RefsOf(kPairedModel), 0);
    PlayerPed_InstallWeaponServices(false);
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPlayer;
}

// The server's numbers: a type outside the table or a slot outside 0..12 is one line and
// changes nothing; a type without a slot is ignored quietly.
TEST_F(WeaponSlots, OutsideTypesAndSlotsChangeNothing)
{
    ped->SetCurrentWeaponSlot(2);
    ped->GiveWeapon(WEAPONTYPE_PISTOL, 10);
    // A copy, not a reference, so it keeps the 10 rounds to compare with after each call.
    const CWeapon before = Slot(2);
    struct Case
    {
        const char* what;
        void (*call)(CPed* ped);
        // Part of the one line expected in the log; null means the call must log nothing.
        const char* logged;
    };
    const Case table[] = {
        {"give 47", [](CPed* p) { EXPECT_EQ(p->GiveWeapon(47, 5), -1); }, "Unknown weapon type 47, GiveWeapon"},
        {"give -1", [](CPed* p) { EXPECT_EQ(p->GiveWeapon(-1, 5), -1); }, "Unknown weapon type -1, GiveWeapon"},
        {"give later", [](CPed* p) { p->GiveWeaponWhenLoaded(1000, 5); }, "type 1000, GiveWeaponWhenLoaded"},
        {"select 13", [](CPed* p) { p->SetCurrentWeaponSlot(13); }, "slot 13 outside 0..12"},
        {"select 255", [](CPed* p) { p->SetCurrentWeaponSlot(255); }, "slot 255 outside 0..12"},
        {"select type", [](CPed* p) { p->SetCurrentWeapon(INT_MIN); }, "SetCurrentWeapon"},
        {"add", [](CPed* p) { p->AddAmmo(99, 5); }, "type 99, AddAmmo"},
        {"set", [](CPed* p) { p->SetAmmo(-7, 5); }, "type -7, SetAmmo"},
        {"no slot", [](CPed* p) { EXPECT_EQ(p->GiveWeapon(WEAPONTYPE_CAMERA, 5), -1); }, nullptr},
        {"unselect", [](CPed* p) { p->SetCurrentWeaponSlot(-1); }, nullptr},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the line count covers this call alone.
        LogCapture log;
        c.call(ped);
        EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u) << log.All();
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        }
        EXPECT_EQ(ped->m_currentWeaponSlot, 2);
        // Catches the "give later" case: type 1000 must be refused at once, not stored for a later
        // frame.
        EXPECT_EQ(ped->m_pendingWeaponType, kNoPendingWeapon);
        EXPECT_EQ(Slot(2).m_ammoTotal, before.m_ammoTotal);
        EXPECT_EQ(ped->m_weaponModelId, kPistolModel);
    }
    ped->ClearWeapons();
}

}  // namespace
