// A ped set alight through the game's fire services: it keeps its fire, so a second start
// is refused; it runs from the fire; and a ped destroyed while burning puts its fire out.
// The local player set alight leaves its first-person weapon view.

#include <gtest/gtest.h>

#include "src/camera/Camera.h"
#include "src/core/FireManager.h"
#include "src/core/FiresGame.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedSpawn.h"
#include "tests/peds/PedTestSupport.h"

class PedFire : public PedWorld
{
protected:
    PedFire() { Fires_InstallGameServices(true); }
    ~PedFire() override
    {
        for (CFire& fire : gFireManager.fires)
            Fires_ExtinguishSlot(&fire);
        Fires_InstallGameServices(false);
    }
};

TEST_F(PedFire, APedKeepsItsFireFleesAndPutsItOutWhenDestroyed)
{
    CPed* ped = NewPed();
    ped->m_pedFlags.standing = 1;
    const int32_t burning = gFireManager.count;

    CFire* fire = Fires_SetEntityOnFire(&gFireManager, ped, nullptr, false, 0.8f);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(ped->m_fire, fire);
    EXPECT_EQ(fire->entity, ped);
    EXPECT_EQ(fire->position.x, 10.0f);
    EXPECT_EQ(fire->position.y, 20.0f);
    EXPECT_EQ(ped->m_state, PED_STATE_ON_FIRE);
    EXPECT_EQ(gFireManager.count, burning + 1);
    // An area's fire reaching it again starts no second one.
    EXPECT_EQ(Fires_SetEntityOnFire(&gFireManager, ped, nullptr, false, 0.8f), nullptr);
    EXPECT_EQ(gFireManager.count, burning + 1);

    delete ped;
    EXPECT_FALSE(fire->active);
    EXPECT_EQ(fire->entity, nullptr);
    EXPECT_EQ(gFireManager.count, burning);
}

TEST_F(PedFire, TheLocalPlayerSetAlightInItsWeaponViewLeavesIt)
{
    struct Case
    {
        int32_t state;
        int16_t modeAfter;
    };
    for (const Case& c : {Case{PED_STATE_SNIPER_MODE, 0}, Case{PED_STATE_IDLE, 7}}) {
        SCOPED_TRACE(c.state);
        CPlayerPed* player = CPlayerPed::CreateForPlayer(0);
        ASSERT_NE(player, nullptr);
        RemovePlayerPedFromWorld(0);
        player->m_matrix.position = CVector(0, 0, 1.04f);
        ASSERT_TRUE(player->SetSkin(kPedModel));
        AddPlayerPedToWorld(0);
        player->m_state = c.state;
        gCamera.SetPlayerWeaponMode(7, 0, 0);
        ASSERT_NE(Fires_SetEntityOnFire(&gFireManager, player, nullptr, false, 0.8f), nullptr);
        EXPECT_EQ(gCamera.playerWeaponMode, c.modeAfter);
        gCamera.ResetScreenFilter();
        CWorld::Remove(player);
        delete player;
    }
}
