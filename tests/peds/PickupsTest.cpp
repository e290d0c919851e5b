// The pickup table with the local player on foot: which slot a pickup takes, handles going
// stale, what taking each kind gives and costs, what it refuses, when a regenerating
// pickup comes back, and that a take is reported once however many frames overlap it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/world/Object.h"
#include "src/world/Pickups.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedTestSupport.h"
#include "tests/support/PickupTagGlyphs.h"

namespace {

std::vector<int32_t> gReported;
std::vector<std::string> gPickupLog;

class Pickups : public PedWorld
{
protected:
    static constexpr int32_t kPlainModel = 910;   // no special meaning, no weapon
    static constexpr int32_t kHealthModel = 911;  // named "health"
    static constexpr int32_t kGunModel = 912;     // a weapon model of type 22

    Pickups()
    {
        // Frame 0: the table steps general slots 0 to 52 and the top slots each update.
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(100000);
        CWorld::Initialise();
        CSpecialModels::Reset();
        CModelInfo::AddSimpleModel(kPlainModel)->SetModelName("vx_pickup");
        CModelInfo::AddSimpleModel(kHealthModel)->SetModelName("health");
        CSpecialModels::MatchName("health", kHealthModel);
        CWeaponModelInfo* gun = CModelInfo::AddWeaponModel(kGunModel);
        gun->SetModelName("gun");
        CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(kGun);
        info->m_slot = 3;
        info->m_modelId = kGunModel;
        info->m_model2Id = -1;
        // The gun model learns its weapon type as the game's weapon start-up teaches it.
        CWeaponInfo::SetWeaponModelTypes();
        CPickups::Init();
        gReported.clear();
        gPickupLog.clear();
        CPickups::ms_services.reportTaken = [](int32_t handle) { gReported.push_back(handle); };
        DebugLog_SetSink([](const char* text) { gPickupLog.emplace_back(text); });
        Focus().Init();
        ped = CPlayerPed::CreateForPlayer(0);
        RemovePlayerPedFromWorld(0);
        ped->m_matrix.position = CVector(0.0f, 0.0f, 1.0f);
        AddPlayerPedToWorld(0);
    }
    ~Pickups() override
    {
        DebugLog_SetSink(nullptr);
        for (CPickupEntry& p : CPickups::aPickUps)
            p.RemoveObjects();
        CPickups::Init();
        CPickups::ms_services = CPickups::Services{};
        if (CPlayerPed* player = Focus().ped) {
            RemovePlayerPedFromWorld(0);
            delete player;
        }
        Focus().Init();
        *CWeaponInfo::GetWeaponInfo(kGun) = CWeaponInfo{};
        CSpecialModels::Reset();
        CTimer::Initialise();
        EXPECT_EQ(CPools::GetObjectPool()->GetUsedCount(), 0);
    }
    static CPlayerInfo& Focus() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer]; }
    static int32_t Add(int32_t model, uint8_t type, float x = 0.0f, float y = 0.0f)
    {
        return CPickups::AddPickup(model, type, 0, 0, false, nullptr, x, y, 1.0f);
    }
    // One frame of the table; the tests' pickups sit in the slots frame 0 steps.
    static void UpdateAll() { CPickups::Update(); }
    static CPickupEntry& Slot(int32_t handle) { return CPickups::aPickUps[handle & 0xFFFF]; }
    static void Advance(uint32_t ms) { CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms); }

    static constexpr int32_t kGun = 22;
    CPlayerPed* ped = nullptr;
};

TEST_F(Pickups, ANewPickupTakesAFreeSlotThenAMoneySlotAndOtherwiseNone)
{
    // Every general slot taken: the first money pickup among them gives its slot (and its
    // object) up; with none left, no handle.
    for (int32_t i = 0; i < kNumGeneralPickups; ++i)
        ASSERT_NE(Add(kPlainModel, i == 40 ? PICKUP_MONEY : PICKUP_ONCE, 500.0f, 500.0f), kNoPickupHandle) << i;
    const int32_t handle = Add(kPlainModel, PICKUP_ONCE, 500.0f, 500.0f);
    ASSERT_NE(handle, kNoPickupHandle);
    EXPECT_EQ(handle & 0xFFFF, 40);
    EXPECT_EQ(Slot(handle).type, PICKUP_ONCE);
    EXPECT_EQ(Add(kPlainModel, PICKUP_ONCE, 500.0f, 500.0f), kNoPickupHandle);
    EXPECT_EQ(CPools::GetObjectPool()->GetUsedCount(), kNumGeneralPickups);

    // The top slots are for floating packages.
    EXPECT_EQ(Add(kPlainModel, PICKUP_FLOATING_PACKAGE, 500.0f, 500.0f) & 0xFFFF, kNumPickups - 1);
}

TEST_F(Pickups, AStaleHandleRemovesNothingAndAModelWithoutInfoMakesNoPickup)
{
    const int32_t first = Add(kPlainModel, PICKUP_ONCE, 50.0f);
    CPickups::RemovePickup(first);
    EXPECT_EQ(Slot(first).type, PICKUP_NONE);
    const int32_t second = Add(kPlainModel, PICKUP_ONCE, 50.0f);
    ASSERT_EQ(second & 0xFFFF, first & 0xFFFF);
    CPickups::RemovePickup(first);  // the old counter: the new pickup stays
    EXPECT_EQ(Slot(second).type, PICKUP_ONCE);
    EXPECT_NE(Slot(second).object, nullptr);
    CPickups::RemovePickup(kNoPickupHandle);

    EXPECT_EQ(Add(4321, PICKUP_ONCE), kNoPickupHandle);
    ASSERT_EQ(gPickupLog.size(), 1u);
    EXPECT_NE(gPickupLog[0].find("4321"), std::string::npos);
}

// The pickup's engine object is drawn where the pickup stands from its first frame, not at
// the origin its frame was made at.
TEST_F(Pickups, ThePickupsDrawnObjectStandsAtThePickup)
{
    constexpr int32_t kDrawnModel = 913;
    CSimpleModelInfo* model = CModelInfo::AddSimpleModel(kDrawnModel);
    model->SetModelName("vx_drawn");
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setFrame(rw::Frame::create());
    model->m_numAtomics = 1;
    model->SetAtomic(0, atomic);
    const int32_t handle = Add(kDrawnModel, PICKUP_ONCE, 7.0f, -3.0f);
    ASSERT_NE(handle, kNoPickupHandle);
    const CObject* object = Slot(handle).object;
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->m_rwObject, nullptr);
    rw::Frame* frame = reinterpret_cast<rw::Atomic*>(object->m_rwObject)->getFrame();
    ASSERT_NE(frame, nullptr);
    const rw::Matrix* ltm = frame->getLTM();
    EXPECT_FLOAT_EQ(ltm->pos.x, 7.0f);
    EXPECT_FLOAT_EQ(ltm->pos.y, -3.0f);
    EXPECT_FLOAT_EQ(ltm->pos.z, 1.0f);
    CPickups::RemovePickup(handle);
    model->DeleteRwObject();
}

TEST_F(Pickups, APickupTakenOnFootIsReportedOnceHoweverManyFramesOverlapIt)
{
    const int32_t handle = Add(kPlainModel, PICKUP_ONCE);
    ASSERT_NE(Slot(handle).object, nullptr);
    for (int frame = 0; frame < 4; ++frame)
        UpdateAll();
    EXPECT_EQ(gReported, std::vector<int32_t>{handle});
    // Taken once and freed: the object left the world.
    EXPECT_EQ(Slot(handle).type, PICKUP_NONE);
    EXPECT_EQ(Slot(handle).object, nullptr);
    EXPECT_EQ(CPools::GetObjectPool()->GetUsedCount(), 0);
}

TEST_F(Pickups, ARegeneratingPickupComesBackAfterThirtySecondsOnceThePlayerIsAway)
{
    const int32_t handle = Add(kPlainModel, PICKUP_ON_STREET);
    UpdateAll();
    ASSERT_EQ(gReported.size(), 1u);
    EXPECT_EQ(Slot(handle).removed, 1);
    EXPECT_EQ(Slot(handle).object, nullptr);
    const uint32_t takenAt = CTimer::GetTimeInMilliseconds();

    // Time up but the player still near: it stays away.
    Advance(30001);
    UpdateAll();
    EXPECT_EQ(Slot(handle).object, nullptr);
    // 10 units away (not more) keeps it away; past 10 it comes back.
    ped->SetPosition(CVector(10.0f, 0.0f, 1.0f));
    UpdateAll();
    EXPECT_EQ(Slot(handle).object, nullptr);
    ped->SetPosition(CVector(10.1f, 0.0f, 1.0f));
    UpdateAll();
    ASSERT_NE(Slot(handle).object, nullptr);
    EXPECT_EQ(Slot(handle).removed, 0);
    EXPECT_GT(CTimer::GetTimeInMilliseconds(), takenAt + 30000);
    EXPECT_EQ(gReported.size(), 1u);
}

TEST_F(Pickups, HealthIsRefusedWithinAFifthOfTheMaximumAndTakenBelow)
{
    struct Case {
        float health;
        bool taken;
    };
    for (const Case c : {Case{99.9f, false}, Case{99.8f, true}, Case{50.0f, true}}) {
        SCOPED_TRACE(c.health);
        ped->m_health = c.health;
        const int32_t handle = Add(kHealthModel, PICKUP_ONCE);
        UpdateAll();
        EXPECT_EQ(Slot(handle).type == PICKUP_NONE, c.taken);
        EXPECT_EQ(ped->m_health, c.taken ? 100.0f : c.health);
        CPickups::RemovePickup(handle);
    }
}

TEST_F(Pickups, AShopItemCostsItsWeaponsPriceAndIsBoughtOnlyWithEnoughMoney)
{
    ASSERT_EQ(CPickups::Price(kGun), 800);
    // A weapon is taken only once its model is loaded.
    CStreamRecord& record = *CStreaming::GetRecord(kGunModel);
    const CStreamRecord before = record;
    record.loadState = STREAMSTATE_LOADED;
    struct Case {
        int32_t money;
        bool bought;
        int32_t moneyAfter;
    };
    for (const Case c : {Case{799, false, 799}, Case{800, true, 0}}) {
        SCOPED_TRACE(c.money);
        Focus().money = c.money;
        ped->ClearWeapons();
        const int32_t handle = Add(kGunModel, PICKUP_IN_SHOP);
        EXPECT_EQ(Slot(handle).object->m_pickupPrice, 800);
        UpdateAll();
        EXPECT_EQ(Focus().money, c.moneyAfter);
        EXPECT_EQ(Slot(handle).type == PICKUP_NONE, c.bought);
        EXPECT_EQ(ped->m_weapons[3].m_type, c.bought ? kGun : 0);
        EXPECT_EQ(ped->m_weapons[3].m_ammoTotal, c.bought ? CPickups::FullAmmo(kGun) : 0);
        CPickups::RemovePickup(handle);
    }
    record = before;
}

TEST_F(Pickups, MoneyIsAddedAndShortLivedPickupsExpire)
{
    Focus().money = 5;
    const int32_t money = CPickups::AddPickup(kPlainModel, PICKUP_MONEY, 70, 0, false, nullptr, 0.0f, 0.0f, 1.0f);
    UpdateAll();
    EXPECT_EQ(Focus().money, 75);
    EXPECT_EQ(Slot(money).type, PICKUP_NONE);

    // Far from the player: freed once their time is up, the slow kind later.
    const int32_t quick = Add(kPlainModel, PICKUP_ONCE_TIMEOUT, 100.0f);
    const int32_t slow = Add(kPlainModel, PICKUP_ONCE_TIMEOUT_SLOW, 100.0f);
    Advance(20001);
    UpdateAll();
    EXPECT_EQ(Slot(quick).type, PICKUP_NONE);
    EXPECT_EQ(Slot(slow).type, PICKUP_ONCE_TIMEOUT_SLOW);
    // Passing time moves the timer back: expiry comes sooner.
    CPickups::PassTime(100000);
    UpdateAll();
    EXPECT_EQ(Slot(slow).type, PICKUP_NONE);
    EXPECT_TRUE(gReported.size() == 1u);
}

}  // namespace

// ---- The visible side: spin, glows and price tags ----

namespace {

struct Glowed {
    const CObject* key;
    uint8_t red, green, blue;
};
std::vector<Glowed> gCoronas, gShadows;

// A projection that keeps every point on screen: x and y in world units x 10 around the
// centre of a 640-wide screen, a unit 40 pixels across.
bool TestProject(const CVector& world, CVector* screen, float* sizeX, float* sizeY)
{
    *screen = CVector(320.0f + world.x * 10.0f, 240.0f - world.y * 10.0f, 10.0f);
    *sizeX = *sizeY = 40.0f;
    return true;
}

}  // namespace

class PickupEffects : public Pickups {
protected:
    static constexpr int32_t kMoneyModel = 913;

    PickupEffects()
    {
        CModelInfo::AddSimpleModel(kMoneyModel)->SetModelName("Money");
        CSpecialModels::MatchName("Money", kMoneyModel);
        CPickups::ms_effectServices.project = TestProject;
        CPickups::ms_effectServices.corona = [](const CObject* key, uint8_t r, uint8_t g, uint8_t b, uint8_t,
                                                const CVector&, float, float, int32_t, int32_t) {
            gCoronas.push_back({key, r, g, b});
        };
        CPickups::ms_effectServices.shadow = [](const CObject* key, const CVector&, uint8_t r, uint8_t g, uint8_t b) {
            gShadows.push_back({key, r, g, b});
        };
        gCoronas.clear();
        gShadows.clear();
        CameraAt(0.0f, 0.0f);
    }
    ~PickupEffects() override
    {
        CPickups::ms_effectServices = CPickups::EffectServices{};
        CPickups::ShowKillFrenzyPickups = true;
        gCamera.matrix.position = CVector(0.0f, 0.0f, 0.0f);
        gCoronas.clear();
        gShadows.clear();
    }
    static void CameraAt(float x, float y) { gCamera.matrix.position = CVector(x, y, 1.0f); }
    // The object's pre-render, as the renderer runs it for what it draws.
    static CObject* PreRender(int32_t handle)
    {
        CObject* object = Slot(handle).object;
        EXPECT_NE(object, nullptr);
        if (object)
            object->PreRender();
        return object;
    }
};

TEST_F(PickupEffects, AShopPickupTurnsWithTheClockAndItsPriceTagFadesWithDistance)
{
    const int32_t handle = Add(kGunModel, PICKUP_IN_SHOP, 3.0f, 0.0f);
    CTimer::SetTimeInMilliseconds(100000 + 512 - (100000 & 2047));  // a quarter turn
    CObject* object = PreRender(handle);
    ASSERT_NE(object, nullptr);
    EXPECT_NEAR(object->GetMatrix().right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(object->GetMatrix().right.y, 1.0f, 1e-5f);
    EXPECT_NEAR(object->GetMatrix().up.x, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(object->GetPosition().x, 3.0f);
    // The tag: the weapon's colour, alpha by the camera's distance in 2D (3 of 14).
    ASSERT_EQ(CPickups::NumMessages, 1);
    const CPickups::Message& m = CPickups::aMessages[0];
    EXPECT_EQ(m.price, 800);
    EXPECT_EQ((std::vector<int>{m.red, m.green, m.blue}), (std::vector<int>{255, 227, 79}));
    EXPECT_EQ(m.alpha, static_cast<uint8_t>((1.0f - 3.0f / 14.0f) * 128.0f));
    EXPECT_FLOAT_EQ(m.x, 320.0f + 30.0f);

    // The 2D pass prints "$800" in that colour and empties the queue.
    const std::vector<PickupTagGlyph> drawn = PrintPickupTags();
    EXPECT_EQ(CPickups::NumMessages, 0);
    ASSERT_EQ(drawn.size(), 4u);
    const char* text = "$800";
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].character, text[i]) << i;
        // Laid out at a readable size: each glyph right of the one before.
        if (i > 0) {
            EXPECT_GT(drawn[i].x, drawn[i - 1].x + 2.0f) << i;
        }
        EXPECT_EQ(drawn[i].colour.r, 255);
        EXPECT_EQ(drawn[i].colour.b, 79);
        EXPECT_EQ(drawn[i].colour.a, m.alpha);
    }

    // Next to the camera 128; at 14 units and beyond no tag.
    for (const auto& [x, alpha] : {std::pair{3.0f, 128}, std::pair{-11.0f, -1}, std::pair{-12.0f, -1}}) {
        SCOPED_TRACE(x);
        CameraAt(x, 0.0f);
        CPickups::NumMessages = 0;
        PreRender(handle);
        if (alpha < 0)
            EXPECT_EQ(CPickups::NumMessages, 0);
        else {
            ASSERT_EQ(CPickups::NumMessages, 1);
            EXPECT_EQ(CPickups::aMessages[0].alpha, alpha);
        }
    }
    CPickups::NumMessages = 0;
}

TEST_F(PickupEffects, TheSeventeenthPricedPickupNearTheCameraGetsNoTag)
{
    std::vector<int32_t> handles;
    for (int i = 0; i < 17; ++i)
        handles.push_back(Add(kGunModel, PICKUP_IN_SHOP, 1.0f + 0.1f * static_cast<float>(i), 0.0f));
    for (int32_t handle : handles)
        PreRender(handle);
    EXPECT_EQ(CPickups::NumMessages, CPickups::kMaxMessages);
    // A pickup without a mark, quantity or price queues nothing.
    CPickups::NumMessages = 0;
    PreRender(Add(kPlainModel, PICKUP_ONCE, 1.0f, 1.0f));
    EXPECT_EQ(CPickups::NumMessages, 0);
}

TEST_F(PickupEffects, MoneyGlowsGreenNearTheCameraAndOnlySpinsFarFromIt)
{
    const int32_t handle = Add(kMoneyModel, PICKUP_MONEY, 5.0f, 0.0f);
    CObject* object = PreRender(handle);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(gCoronas.size(), 1u);
    ASSERT_EQ(gShadows.size(), 1u);
    EXPECT_EQ(gCoronas[0].key, object);
    EXPECT_EQ(gCoronas[0].red, 0);
    EXPECT_GT(gCoronas[0].green, 0);
    EXPECT_LE(gCoronas[0].green, 32);  // (20 - 5) x at most 0.5 / 20 x 64
    EXPECT_EQ(gShadows[0].green, gCoronas[0].green);

    // 25 units away: turned by the clock, no glow.
    CameraAt(30.0f, 0.0f);
    gCoronas.clear();
    gShadows.clear();
    CTimer::SetTimeInMilliseconds(100000 + 1024 - (100000 & 2047));  // half a turn
    PreRender(handle);
    EXPECT_TRUE(gCoronas.empty());
    EXPECT_TRUE(gShadows.empty());
    EXPECT_NEAR(object->GetMatrix().right.x, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(object->GetPosition().x, 5.0f);
}

TEST_F(PickupEffects, AKillFrenzyPickupIsHiddenWhileItsSwitchIsOff)
{
    CModelInfo::AddSimpleModel(914)->SetModelName("killfrenzy");
    const int32_t handle = Add(914, PICKUP_ONCE, 1.0f, 0.0f);
    CPickups::ShowKillFrenzyPickups = false;
    CObject* object = PreRender(handle);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->m_flags.isVisible);
    CPickups::ShowKillFrenzyPickups = true;
    PreRender(handle);
    EXPECT_TRUE(object->m_flags.isVisible);
}
