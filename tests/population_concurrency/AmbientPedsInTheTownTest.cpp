// The population in the whole app on the sample world, headless, with the game thread
// running and joined to a test server in this process that spawns the player in the
// town's square: ambient peds appear round the player on the town's pavements, wander
// along the footpath graph, stay within the density's limit and run from the player when
// it fires a pistol through the touch controls. Scripted peds placed and given their
// orders on the game thread use the game's own answer to what the camera sees: a follower
// left behind out of view catches up unseen, a killer far from the player gets a car made
// only out of view, a ped sent to a far parked car jumps closer to it only out of view.
// What the game does is read on the game thread (a step observer installed before the game
// starts and removed after it ended) and handed over under a lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/rw/Clump.h"
#include "netgame/NetLocalPlayer.h"
#include "platform/ui/Window.h"
#include "src/camera/Camera.h"
#include "src/core/GameSteps.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/RenderOptions.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Population.h"
#include "src/rw/EntityVisibility.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/Widget.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "tests/support/FlatDistance.h"
#include "tests/support/GameThreadWork.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace wholeapp;

struct AmbientPed {
    const CPed* ped = nullptr;  // an identity only: never followed off the game thread
    float x = 0, y = 0;
    float fromPlayer = 0;    // horizontal
    float fromFootpath = 0;  // horizontal, to the nearest link of the footpath graph
    bool walkableGround = false;
    int32_t state = 0;
    int32_t alpha = 0;  // the clump's: spawned at 0, faded in to 255
    bool fadingOut = false;
    // It has been in another state since it appeared (ran from a shot, say): it walks back
    // to the pavements from wherever that left it.
    bool leftItsPath = false;
};

// A touch control's rectangle in the window and whether it shows.
struct ControlView {
    bool on = false;
    float x = 0, y = 0, w = 0, h = 0;
};

struct TownView {
    int frames = 0;
    bool player = false;
    int32_t ammo = 0;  // the player's current weapon's
    ControlView aim, fire;
    std::vector<AmbientPed> peds;
    int32_t counted = 0;  // the population's counts of ambient types
    uint32_t gameMs = 0;  // the game's clock
};
std::mutex gTownMutex;
TownView gTown;
// Set by a test: the game thread hands the player a pistol at its next frame through the
// net game's handler of the server's give-weapon call (the suite's server gives none).
std::atomic<bool> gGivePistol{false};
constexpr int32_t kPistol = 22;

float SegmentDistance2D(float px, float py, const CVector& a, const CVector& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    const float t = length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

float FromFootpath(float x, float y)
{
    float best = 1e9f;
    const int32_t first = ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS);
    for (int32_t i = first; i < first + ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS); ++i) {
        const CPathNode& node = ThePaths.m_nodes[i];
        for (int32_t k = 0; k < node.NumLinks(); ++k) {
            const CPathNode& other = ThePaths.m_nodes[ThePaths.LinkTarget(node.firstLink + k)];
            best = std::min(best, SegmentDistance2D(x, y, node.GetPlainPosition(), other.GetPlainPosition()));
        }
    }
    return best;
}

// What the frame shows, handed over to the tests. Game thread only.
void PublishTown()
{
    TownView v;
    CPlayerPed* player = GetLocalPlayerPed();
    v.player = player != nullptr;
    if (player && gGivePistol.exchange(false))
        CNetLocalPlayer::GiveWeapon(player, kPistol, 60);
    if (player)
        v.ammo = player->GetWeapon().m_ammoTotal;
    for (auto [slot, control] : {std::pair{kWidgetAimMeleeGun, &v.aim}, std::pair{kWidgetGun, &v.fire}})
        if (CWidget* widget = gTouchWidgets[slot])
            *control = {widget->IsEnabled(), widget->pos.x, widget->pos.y, widget->size.x, widget->size.y};
    const CVector focus = player ? player->GetPosition() : CVector(0, 0, 0);
    // The ambient peds seen out of the wander state, kept while they stay in the pool (game
    // thread only).
    static std::unordered_set<const CPed*> leftTheirPaths;
    std::unordered_set<const CPed*> stillLeft;
    CPedPool* pool = CPools::GetPedPool();
    for (int32_t i = 0; i < pool->GetSize(); ++i) {
        CPed* ped = pool->GetSlot(i);
        if (!ped || ped->IsPlayer() || !ped->IsOnFootAndAmbient())
            continue;
        const bool left = ped->m_state != PED_STATE_WANDER_PATH || leftTheirPaths.count(ped) != 0;
        if (left)
            stillLeft.insert(ped);
        const CVector at = ped->GetPosition();
        const int32_t alpha = ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP
                                  ? EntityVisibility_GetClumpAlpha(reinterpret_cast<rw::Clump*>(ped->m_rwObject))
                                  : -1;
        v.peds.push_back({ped, at.x, at.y, std::hypot(at.x - focus.x, at.y - focus.y), FromFootpath(at.x, at.y),
                          CPopulation::IsGroundBelowWalkable(at), ped->m_state, alpha,
                          ped->m_pedFlags.fadingOut != 0, left});
    }
    leftTheirPaths.swap(stillLeft);
    v.counted = CPopulation::ms_countA + CPopulation::ms_countB;
    v.gameMs = CTimer::GetTimeInMilliseconds();
    std::lock_guard<std::mutex> lock(gTownMutex);
    v.frames = gTown.frames + 1;
    gTown = std::move(v);
    ++gGameFrames;
}

// After the population's step and before the world's process: the tests' work, then the
// town as it left it, handed over before a test's wait for its work ends.
void ObserveTown(GameStep step, const char*, void*)
{
    if (step == GameStep::Weapons_Update)
        RunQueuedGameThreadWork(PublishTown);
}

TownView Town()
{
    std::lock_guard<std::mutex> lock(gTownMutex);
    return gTown;
}

int Wandering(const TownView& town)
{
    return static_cast<int>(std::count_if(town.peds.begin(), town.peds.end(),
                                          [](const AmbientPed& p) { return p.state == PED_STATE_WANDER_PATH; }));
}

constexpr int kPeopleFrames = 1500;
// Where the server parks its sedan.
constexpr float kParkedCarX = -50.0f, kParkedCarY = -120.0f;

class AmbientPedsInTheTown : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        GameSteps_SetObserver(ObserveTown, nullptr);
        // The server parks a sedan on the west street, far south of the square and behind
        // the camera: the car model the game then has loaded.
        JoinScriptOptions join = TownSquareSpawn();
        join.createVehicle = true;
        join.vehicle.model = 400;
        join.vehicle.x = kParkedCarX;
        join.vehicle.y = kParkedCarY;
        join.vehicle.z = 1.0f;
        LaunchWorld("population-test", join, true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }
    void SetUp() override
    {
        HeadlessAppWithServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // One spawn attempt a frame: a few hundred frames people the square's ring (and
        // peds that ran from shots go back to wandering). Counted in game frames; the
        // deadline only ends a hang.
        const int start = Town().frames;
        const auto peopled = [] { return Town().player && Wandering(Town()) >= 3; };
        ASSERT_TRUE(FramesUntil([&] { return peopled() || Town().frames - start >= kPeopleFrames; },
                                std::chrono::seconds(600)))
            << "the game ran " << Town().frames - start << " frames";
        ASSERT_TRUE(peopled()) << "ambient peds wandering round the player after " << Town().frames - start
                               << " frames: " << Wandering(Town()) << " of " << Town().peds.size();
    }
};

// Every ambient ped stands within the population's ring round the player, every wandering
// one on the town's pavements (the footpath graph's links and a walkable surface below),
// and their number stays within the density's maximum for the town's zone (densities 10
// and 12).
TEST_F(AmbientPedsInTheTown, AmbientPedsAppearOnThePavementsRoundThePlayer)
{
    const int maximum = static_cast<int>(std::ceil(RenderOptions::pedRange * 22.0f)) + 1;  // a couple's second
    for (int sample = 0; sample < 6; ++sample) {
        const TownView town = Town();
        SCOPED_TRACE(testing::Message() << "frame " << town.frames);
        EXPECT_LE(static_cast<int>(town.peds.size()), maximum);
        EXPECT_EQ(town.counted, static_cast<int32_t>(town.peds.size())) << "each ambient ped counted once";
        for (const AmbientPed& p : town.peds) {
            EXPECT_LT(p.fromPlayer, 52.0f) << "at " << p.x << ", " << p.y;
            if (p.state != PED_STATE_WANDER_PATH || p.leftItsPath)
                continue;  // a ped running from a shot leaves the pavements, and wanders back
            EXPECT_LT(p.fromFootpath, 2.5f) << "at " << p.x << ", " << p.y;
            EXPECT_TRUE(p.walkableGround) << "at " << p.x << ", " << p.y;
        }
        ASSERT_TRUE(GameFrames(50));
    }
}

// The peds walk: over six seconds of the game's time (some four metres at their walking
// pace) most of those wandering at the start have moved a few metres, those still
// wandering along the pavements, and have faded in whole.
TEST_F(AmbientPedsInTheTown, AmbientPedsWanderAlongTheFootpaths)
{
    const TownView start = Town();
    ASSERT_TRUE(FramesUntil([&] { return Town().gameMs - start.gameMs >= 6000; }))
        << "the game's clock went from " << start.gameMs << " to " << Town().gameMs << " ms";
    const TownView later = Town();
    std::map<const CPed*, AmbientPed> before;
    for (const AmbientPed& p : start.peds)
        if (p.state == PED_STATE_WANDER_PATH)
            before[p.ped] = p;
    int stayed = 0, walked = 0;
    for (const AmbientPed& p : later.peds) {
        const auto was = before.find(p.ped);
        if (was == before.end())
            continue;
        ++stayed;
        if (std::hypot(p.x - was->second.x, p.y - was->second.y) > 2.0f)
            ++walked;
        if (!p.fadingOut) {
            EXPECT_EQ(p.alpha, 255) << "faded in and drawn whole, at " << p.x << ", " << p.y;
        }
        if (p.state == PED_STATE_WANDER_PATH) {
            EXPECT_LT(p.fromFootpath, 2.5f) << "at " << p.x << ", " << p.y;
        }
    }
    ASSERT_GT(stayed, 0) << "the peds seen at the start are gone";
    EXPECT_GE(walked * 2, stayed) << walked << " of " << stayed << " walked along the pavements";
}

}  // namespace

namespace {

// A finger down in the middle of the control; its id for the lift.
int PressControl(const ControlView& control)
{
    const int id = gWorld->nextTouch++;
    gWorld->app->window()->touchBegan(id, control.x + control.w * 0.5, control.y + control.h * 0.5);
    return id;
}

void LiftControl(int id, const ControlView& control)
{
    gWorld->app->window()->touchEnded(id, control.x + control.w * 0.5, control.y + control.h * 0.5);
}

}  // namespace

// The player aims a pistol and fires with the touch controls: the ambient peds hear the shots and run from the
// player (fleeing states), and a few seconds later the fleeing ones stand farther away.
TEST_F(AmbientPedsInTheTown, AmbientPedsFleeWhenThePlayerFires)
{
    gGivePistol = true;
    ASSERT_TRUE(FramesUntil([] { return Town().aim.on && Town().ammo > 0; }))
        << "no pistol to aim: aim button " << Town().aim.on << ", ammo " << Town().ammo;
    // With a gun the aim button is a switch: a tap turns aiming on and shows the fire button.
    const ControlView aim = Town().aim;
    const int aimFinger = PressControl(aim);
    GameFrames(3);
    LiftControl(aimFinger, aim);
    ASSERT_TRUE(FramesUntil([] { return Town().fire.on; })) << "no fire button while aiming";
    const TownView before = Town();
    const ControlView fire = before.fire;
    const int fireFinger = PressControl(fire);
    ASSERT_TRUE(FramesUntil([&] { return Town().ammo < before.ammo; })) << "no shot left the pistol";
    GameFrames(30);
    LiftControl(fireFinger, fire);
    const int offFinger = PressControl(aim);  // aiming off again
    GameFrames(3);
    LiftControl(offFinger, aim);

    // Each fleeing ped's distance from the player when first seen fleeing and when last
    // seen fleeing (a far one runs for 5 s only, then wanders on, maybe back this way).
    struct Flight {
        float first = 0, last = 0;
    };
    std::map<const CPed*, Flight> flights;
    const auto watch = [&flights] {
        const TownView town = Town();
        for (const AmbientPed& p : town.peds)
            if (p.state == PED_STATE_FLEE_ENTITY || p.state == PED_STATE_FLEE_POS)
                flights.try_emplace(p.ped, Flight{p.fromPlayer, p.fromPlayer}).first->second.last = p.fromPlayer;
        return town;
    };
    ASSERT_TRUE(FramesUntil([&] {
        const TownView town = watch();
        return !town.peds.empty() && flights.size() * 2 >= town.peds.size();
    })) << flights.size() << " of " << Town().peds.size() << " ambient peds fled";
    const int until = Town().frames + 150;
    FramesUntil([&] {
        watch();
        return Town().frames >= until;
    });
    int farther = 0;
    for (const auto& [ped, flight] : flights)
        farther += flight.last > flight.first + 1.0f;
    EXPECT_GE(farther * 2, static_cast<int>(flights.size()))
        << farther << " of " << flights.size() << " fleeing peds got farther from the player";
}

namespace {

// The sample world's walker (vx_walker), loaded as the player's skin.
constexpr int32_t kWalkerModel = 20;

// Scripted civilians (never culled by the population) that a test places on the game
// thread, with whatever it hands them; all taken out of the world on the game thread
// however the test ends, the last placed first.
struct GameThreadPlacements {
    std::shared_ptr<std::vector<CEntity*>> placed = std::make_shared<std::vector<CEntity*>>();

    ~GameThreadPlacements()
    {
        OnGameThread([placed = placed] {
            for (auto it = placed->rbegin(); it != placed->rend(); ++it) {
                CWorld::Remove(*it);
                delete *it;
            }
            placed->clear();
        });
    }

    // Game thread only.
    static CCivilianPed* Civilian(std::vector<CEntity*>& placed, const CVector& at)
    {
        auto* ped = new CCivilianPed(PEDTYPE_CIVMALE, kWalkerModel);
        if (!ped)
            return nullptr;  // the pool is full
        ped->m_origin = PED_ORIGIN_SCRIPTED;
        ped->SetPosition(at);
        CWorld::Add(ped);
        placed.push_back(ped);
        return ped;
    }
};

// Whether the game's camera has the entity's bounding sphere in view this frame: where the
// scene is set up. Game thread only.
bool InTheCamerasView(const CEntity* entity)
{
    return gCamera.IsSphereVisible(entity->GetBoundCentre(), entity->GetBoundRadius());
}

}  // namespace

// Two followers of the player stopped on their way to it, hailing (the wait a wall puts
// them in), 22 m from it: the one behind the camera jumps closer in the next frame, to a
// spot the camera does not see either; the one in front of it stays where it is. Whether a
// ped is on screen is the running game's own answer.
TEST_F(AmbientPedsInTheTown, AFollowerLeftBehindOutOfViewCatchesUpUnseenAndOneInViewStays)
{
    GameThreadPlacements placements;
    struct Followers {
        CCivilianPed* behind = nullptr;
        CCivilianPed* ahead = nullptr;
        bool behindSeen = true, aheadSeen = false;      // when set to follow
        float behindFrom = 0, aheadFrom = 0;            // from the player then
        float behindTo = 0, aheadTo = 0;                // two frames later
        bool behindSeenAfter = true;
    };
    auto f = std::make_shared<Followers>();
    // The player faces north in the square; the street south of it and the square north
    // of it are open ground.
    ASSERT_TRUE(OnGameThread([f, placed = placements.placed] {
        if (CPlayerPed* player = GetLocalPlayerPed()) {
            const CVector at = player->GetPosition();
            f->behind = GameThreadPlacements::Civilian(*placed, at + CVector(0.0f, -22.0f, 0.0f));
            f->ahead = GameThreadPlacements::Civilian(*placed, at + CVector(0.0f, 22.0f, 0.0f));
        }
    }));
    ASSERT_NE(f->behind, nullptr);
    ASSERT_NE(f->ahead, nullptr);
    ASSERT_TRUE(GameFrames(5));  // standing on the ground
    ASSERT_TRUE(OnGameThread([f] {
        CPlayerPed* player = GetLocalPlayerPed();
        if (!player)
            return;
        for (CCivilianPed* ped : {f->behind, f->ahead}) {
            ped->SetLeader(player);
            ped->SetObjective(12, player);
            ped->m_objectiveTimer = 0;
            ped->SetWaitState(WAIT_PLAY_TAXI);
        }
        f->behindSeen = InTheCamerasView(f->behind);
        f->aheadSeen = InTheCamerasView(f->ahead);
        f->behindFrom = Distance2D(f->behind->GetPosition(), player->GetPosition());
        f->aheadFrom = Distance2D(f->ahead->GetPosition(), player->GetPosition());
    }));
    ASSERT_TRUE(GameFrames(2));
    ASSERT_TRUE(OnGameThread([f] {
        if (CPlayerPed* player = GetLocalPlayerPed()) {
            f->behindTo = Distance2D(f->behind->GetPosition(), player->GetPosition());
            f->aheadTo = Distance2D(f->ahead->GetPosition(), player->GetPosition());
            f->behindSeenAfter = InTheCamerasView(f->behind);
        }
    }));
    ASSERT_FALSE(f->behindSeen) << "the follower behind the camera is seen";
    ASSERT_TRUE(f->aheadSeen) << "the follower in front of the camera is not seen";
    EXPECT_LE(f->behindTo, f->behindFrom - 6.0f) << "the unseen follower jumped closer, from " << f->behindFrom;
    EXPECT_FALSE(f->behindSeenAfter) << "to a spot out of view, " << f->behindTo << " from the player";
    EXPECT_NEAR(f->aheadTo, f->aheadFrom, 0.5f) << "the follower in view stays";
}

// Two peds set on killing the player, each some 40 m or more from it with no car within
// 30: the one behind the camera, south of the square, gets a car made for it at the street's
// nearest road node (of the sedan the game has loaded for the parked one) and goes for it;
// the one in front of the camera, north of the square, is given none. Whether a ped is on
// screen is the running game's own answer.
TEST_F(AmbientPedsInTheTown, AKillerFarFromThePlayerGetsACarMadeOnlyOutOfView)
{
    GameThreadPlacements placements;
    struct Killers {
        CCivilianPed* behind = nullptr;
        CCivilianPed* ahead = nullptr;
        bool behindSeen = true, aheadSeen = false;
        float behindFrom = 0, aheadFrom = 0;
        bool made = false;
        int32_t model = -1, status = -1, objective = -1;
        bool goesForIt = false;
        float carFromKiller = 0;
        bool aheadHasCar = true;
        int32_t aheadObjective = -1;
    };
    auto k = std::make_shared<Killers>();
    // South of the square on the far pavement of its street, 13 m from the street's nearest
    // road node; north of it likewise.
    ASSERT_TRUE(OnGameThread([k, placed = placements.placed] {
        if (CPlayerPed* player = GetLocalPlayerPed()) {
            const float z = player->GetPosition().z;
            k->behind = GameThreadPlacements::Civilian(*placed, CVector(10.0f, -63.0f, z));
            k->ahead = GameThreadPlacements::Civilian(*placed, CVector(10.0f, 37.0f, z));
        }
    }));
    ASSERT_NE(k->behind, nullptr);
    ASSERT_NE(k->ahead, nullptr);
    ASSERT_TRUE(GameFrames(5));
    ASSERT_TRUE(OnGameThread([k] {
        CPlayerPed* player = GetLocalPlayerPed();
        if (!player)
            return;
        for (CCivilianPed* ped : {k->behind, k->ahead})
            ped->SetObjective(9, player);
        k->behindSeen = InTheCamerasView(k->behind);
        k->aheadSeen = InTheCamerasView(k->ahead);
        k->behindFrom = Distance2D(k->behind->GetPosition(), player->GetPosition());
        k->aheadFrom = Distance2D(k->ahead->GetPosition(), player->GetPosition());
    }));
    ASSERT_FALSE(k->behindSeen) << "the killer behind the camera is seen";
    ASSERT_TRUE(k->aheadSeen) << "the killer in front of the camera is not seen";
    ASSERT_GT(k->behindFrom, 30.0f);
    ASSERT_GT(k->aheadFrom, 30.0f);

    // Each frame the unseen one may get its car: a model drawn from the zone's classes
    // may miss the loaded one, and a ped passing near the road node holds it up.
    const int start = Town().frames;
    while (!k->made && Town().frames - start < 500)
        ASSERT_TRUE(OnGameThread([k, placed = placements.placed] {
            CVehicle* car = k->behind->m_vehicle;
            if (!car)
                return;
            k->made = true;
            placed->push_back(car);  // taken out with the killers
            k->model = car->m_modelIndex;
            k->status = car->GetStatus();
            k->objective = k->behind->m_objective;
            k->goesForIt = k->behind->m_objectiveVehicle == car;
            k->carFromKiller = Distance2D(car->GetPosition(), k->behind->GetPosition());
            k->aheadHasCar = k->ahead->m_vehicle != nullptr;
            k->aheadObjective = k->ahead->m_objective;
        }));
    ASSERT_TRUE(k->made) << "no car made for the unseen killer in " << Town().frames - start << " frames";
    EXPECT_EQ(k->model, 400) << "the sedan";
    EXPECT_EQ(k->status, VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(k->objective, 18) << "it goes for the car";
    EXPECT_TRUE(k->goesForIt);
    EXPECT_LE(k->carFromKiller, 20.0f);
    EXPECT_FALSE(k->aheadHasCar) << "the killer in view has no car";
    EXPECT_EQ(k->aheadObjective, 9);
}

// Two scripted peds sent to the parked sedan, far from it (more than 30 m) with nobody at
// its wheel: the one out of the camera's view, like the car, jumps closer to it unseen in
// the next frame; the one in view stays where it is.
TEST_F(AmbientPedsInTheTown, APedFarFromTheCarItIsSentToJumpsCloserOnlyOutOfView)
{
    GameThreadPlacements placements;
    struct Walkers {
        CVehicle* car = nullptr;
        CCivilianPed* behind = nullptr;
        CCivilianPed* ahead = nullptr;
        bool carSeen = true, behindSeen = true, aheadSeen = false;
        float behindFrom = 0, aheadFrom = 0, behindTo = 0, aheadTo = 0;
        bool behindSeenAfter = true;
    };
    auto w = std::make_shared<Walkers>();
    ASSERT_TRUE(OnGameThread([w, placed = placements.placed] {
        CPlayerPed* player = GetLocalPlayerPed();
        CVehiclePool* vehicles = CPools::GetVehiclePool();
        for (int32_t i = 0; vehicles && i < vehicles->GetSize() && !w->car; ++i)
            if (CVehicle* v = vehicles->GetSlot(i))
                if (std::hypot(v->GetPosition().x - kParkedCarX, v->GetPosition().y - kParkedCarY) < 3.0f)
                    w->car = v;
        if (!player || !w->car)
            return;
        const float z = player->GetPosition().z;
        // On the west street 60 m north of the car, the street clear between them; north of
        // the square, far beyond.
        w->behind = GameThreadPlacements::Civilian(*placed, CVector(-48.0f, -60.0f, z));
        w->ahead = GameThreadPlacements::Civilian(*placed, CVector(10.0f, 37.0f, z));
    }));
    ASSERT_NE(w->car, nullptr) << "no parked sedan";
    ASSERT_NE(w->behind, nullptr);
    ASSERT_NE(w->ahead, nullptr);
    ASSERT_TRUE(GameFrames(5));
    ASSERT_TRUE(OnGameThread([w] {
        for (CCivilianPed* ped : {w->behind, w->ahead})
            ped->SetObjective(18, w->car);
        w->carSeen = InTheCamerasView(w->car);
        w->behindSeen = InTheCamerasView(w->behind);
        w->aheadSeen = InTheCamerasView(w->ahead);
        w->behindFrom = Distance2D(w->behind->GetPosition(), w->car->GetPosition());
        w->aheadFrom = Distance2D(w->ahead->GetPosition(), w->car->GetPosition());
    }));
    ASSERT_TRUE(GameFrames(2));
    ASSERT_TRUE(OnGameThread([w] {
        w->behindTo = Distance2D(w->behind->GetPosition(), w->car->GetPosition());
        w->aheadTo = Distance2D(w->ahead->GetPosition(), w->car->GetPosition());
        w->behindSeenAfter = InTheCamerasView(w->behind);
    }));
    ASSERT_FALSE(w->carSeen) << "the parked sedan is in view";
    ASSERT_FALSE(w->behindSeen) << "the ped behind the camera is seen";
    ASSERT_TRUE(w->aheadSeen) << "the ped in front of the camera is not seen";
    ASSERT_GT(w->behindFrom, 30.0f);
    EXPECT_LE(w->behindTo, w->behindFrom - 6.0f) << "the unseen ped jumped closer, from " << w->behindFrom;
    EXPECT_FALSE(w->behindSeenAfter) << "to a spot out of view, " << w->behindTo << " from the car";
    EXPECT_NEAR(w->aheadTo, w->aheadFrom, 0.5f) << "the ped in view stays";
}

// The cars a civilian wants are car and bike models, or the model 415 in place of any
// other number: never the town's boats, trailer, quad or monster truck.
// Those of the ambient peds about, and of a dozen more made in the town from one fixed
// random state, so that some of their numbers fall on those models.
TEST_F(AmbientPedsInTheTown, CiviliansWantOnlyCarsAndBikes)
{
    auto wanted = std::make_shared<std::vector<int32_t>>();
    ASSERT_TRUE(OnGameThread([wanted] {
        CPedPool* pool = CPools::GetPedPool();
        int32_t model = -1, type = PEDTYPE_CIVMALE;
        for (int32_t i = 0; i < pool->GetSize(); ++i) {
            CPed* ped = pool->GetSlot(i);
            if (!ped || ped->IsPlayer() || !ped->IsOnFootAndAmbient())
                continue;
            const auto* civilian = static_cast<const CCivilianPed*>(ped);
            wanted->insert(wanted->end(), std::begin(civilian->m_wantedCarModels), std::end(civilian->m_wantedCarModels));
            model = ped->m_modelIndex;
            type = ped->m_pedType;
        }
        if (model < 0)
            return;
        const uint64_t state = GetRandomNumberState();
        SetRandomNumberState(12345);
        for (int n = 0; n < 12; ++n) {
            auto* ped = new CCivilianPed(type, model);
            wanted->insert(wanted->end(), std::begin(ped->m_wantedCarModels), std::end(ped->m_wantedCarModels));
            delete ped;
        }
        SetRandomNumberState(state);
    }));
    ASSERT_GE(wanted->size(), 12u * 16u) << "no ambient ped to copy";
    // The town's vehicles that are neither cars nor bikes (its helicopters and its light
    // plane are of the car kind).
    const std::vector<int32_t> others = {kSampleWorldBoatId, kSampleWorldGunBoatId, kSampleWorldTrailerId,
                                         kSampleWorldQuadId, kSampleWorldMonsterTruckId};
    for (int32_t model : *wanted) {
        EXPECT_TRUE(model == 415 || (model >= 400 && model < 611)) << model;
        EXPECT_EQ(std::count(others.begin(), others.end(), model), 0) << "a civilian wants model " << model;
    }
}
