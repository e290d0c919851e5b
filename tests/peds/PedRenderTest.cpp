// Drawing a ped without a device: which peds are drawn, and objects placed on its bones.

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/rw/Clump.h"
#include "src/animation/Bones.h"
#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/rw/NodeName.h"
#include "streaming/ColModel.h"
#include "src/core/Timer.h"
#include "src/renderer/Weather.h"
#include "src/renderer/Particle.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "tests/peds/PedFigureWorld.h"

namespace {

class PedRender : public PedFigureWorld
{
protected:
    // The ped deletes the objects it holds.
    ~PedRender() override
    {
        gCamera.matrix.position = savedCamera;
        gCamera.lodMultiplier = savedMultiplier;
        gCamera.ActiveCam().mode = savedMode;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPlayer;
        CPed::ms_secondaryScenePass = false;
    }

    // An object on a frame of its own, in the world, held in the ped's slot.
    CObject* Attach(int slot, int32_t node, CVector offset, CVector rotation, CVector scale)
    {
        rw::Atomic* atomic = rw::Atomic::create();
        atomic->setFrame(rw::Frame::create());
        CObject* object = new CObject();
        object->SetRwObject(reinterpret_cast<rw::Object*>(atomic));
        object->m_flags.usesCollision = true;
        CWorld::Add(object);
        objects.push_back(object);
        ped->m_attachedObjects[slot] = {node, offset, rotation, scale, {}, object};
        return object;
    }

    static int renders;
    static rw::Atomic* CountRender(rw::Atomic* atomic)
    {
        ++renders;
        return atomic;
    }

    std::vector<CObject*> objects;
    CVector savedCamera = gCamera.matrix.position;
    float savedMultiplier = gCamera.lodMultiplier;
    int32_t savedMode = gCamera.ActiveMode();
    CPlayerPed* savedPlayer = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
};
int PedRender::renders = 0;

CVector Row(const rw::V3d& v) { return CVector(v.x, v.y, v.z); }

void ExpectNear(const CVector& a, const CVector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Rotations apply in the node's own space before its matrix, then the rows are scaled.
TEST_F(PedRender, AttachedObjectsTakeTheirNodesMatrixTurnedAndStretched)
{
    ped->GetMatrix().SetRotateZOnly(0.7f);
    RestPose();
    struct Case {
        const char* what;
        int32_t node;
        CVector offset, rotation, scale;
        // The expected rows as combinations of the node's rows (right, up, at).
        CVector right, up, at;
    };
    const Case cases[] = {
        {"plain, on the right hand", 6, {0.1f, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"quarter turn about x, z stretched", 2, {0, 0, 0.2f}, {90, 0, 0}, {1, 1, 2}, {1, 0, 0}, {0, 0, 1},
         {0, -2, 0}},
        {"quarter turn about z", 5, {0, 0.3f, 0}, {0, 0, 90}, {1, 1, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        Attach(i, cases[i].node, cases[i].offset, cases[i].rotation, cases[i].scale);
    ped->UpdateAttachedObjects();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const rw::Matrix* bone = ped->GetBoneMatrix(ConvertPedNode2BoneTag(c.node));
        ASSERT_NE(bone, nullptr);
        const CVector r = Row(bone->right), u = Row(bone->up), a = Row(bone->at);
        auto combine = [&](const CVector& k) { return r * k.x + u * k.y + a * k.z; };
        const CMatrix& m = objects[size_t(i)]->GetMatrix();
        ExpectNear(m.position, Row(bone->pos) + combine(c.offset), c.what);
        ExpectNear(m.right, combine(c.right), c.what);
        ExpectNear(m.up, combine(c.up), c.what);
        ExpectNear(m.at, combine(c.at), c.what);
        EXPECT_EQ(m.m_attachment->flags & rw::Matrix::TYPEMASK, 0u) << c.what;
        EXPECT_FALSE(objects[size_t(i)]->m_flags.usesCollision) << c.what;
        EXPECT_TRUE(objects[size_t(i)]->m_flags.isVisible) << c.what;
    }
}

TEST_F(PedRender, AttachedObjectsOfAPedWithoutItsModelGoToTheOrigin)
{
    CObject* object = Attach(3, 6, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    object->Teleport(CVector(5, 6, 7));
    ped->DeleteRwObject();
    ped->UpdateAttachedObjects();
    ExpectNear(object->GetPosition(), CVector(0, 0, 0), "teleported");
    // Empty slots and objects without a model are passed over.
    ped->m_attachedObjects[4] = {6, {}, {}, {1, 1, 1}, {}, nullptr};
    ped->UpdateAttachedObjects();
}

// The weapon is drawn in the right hand, wherever the hand is.
TEST_F(PedRender, TheWeaponIsDrawnAtTheRightHand)
{
    ped->RenderWeapon();  // none held: nothing
    rw::Atomic* weapon = rw::Atomic::create();
    weapon->setFrame(rw::Frame::create());
    weapon->renderCB = CountRender;
    ped->m_weaponObject = reinterpret_cast<rw::Object*>(weapon);
    ped->GetMatrix().SetRotateZOnly(1.2f);
    RestPose();
    renders = 0;
    ped->RenderWeapon();
    EXPECT_EQ(renders, 1);
    const rw::Matrix* hand = ped->GetBoneMatrix(24);
    ASSERT_NE(hand, nullptr);
    const rw::Matrix* held = weapon->getFrame()->getLTM();
    ExpectNear(Row(held->pos), Row(hand->pos), "position");
    ExpectNear(Row(held->right), Row(hand->right), "right");
    ExpectNear(Row(held->at), Row(hand->at), "at");
    ped->m_weaponObject = nullptr;
    rw::Frame* frame = weapon->getFrame();
    weapon->destroy();
    frame->destroy();
}

// The local player seen from its own eyes has no head and shows nothing on its head or
// left hand; other peds, other views and the secondary scene pass keep them.
TEST_F(PedRender, TheLocalPlayerInFirstPersonHasNoHeadAndHidesObjectsOnHeadAndLeftHand)
{
    CObject* onHead = Attach(0, 2, {}, {}, {1, 1, 1});
    CObject* onLeftHand = Attach(1, 5, {}, {}, {1, 1, 1});
    CObject* onRightHand = Attach(2, 6, {}, {}, {1, 1, 1});
    struct Case {
        const char* what;
        bool local;
        int32_t mode;
        bool secondaryPass;
        bool headShown, objectsShown;
    };
    const Case cases[] = {
        {"local player, first person", true, 16, false, false, false},
        {"local player, first person, secondary pass", true, 16, true, true, false},
        {"local player, another view", true, 4, false, true, true},
        {"another ped, first person", false, 16, false, true, true},
    };
    for (const Case& c : cases) {
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = c.local ? reinterpret_cast<CPlayerPed*>(ped) : nullptr;
        gCamera.ActiveCam().mode = int16_t(c.mode);
        CPed::ms_secondaryScenePass = c.secondaryPass;
        ped->PreRender();
        ped->UpdateAttachedObjects();
        ped->Render();
        const rw::Matrix* head = ped->GetBoneMatrix(ConvertPedNode2BoneTag(2));
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(Row(head->right).Magnitude() > 0.5f, c.headShown) << c.what;
        EXPECT_EQ(onHead->m_flags.isVisible, c.objectsShown) << c.what;
        EXPECT_EQ(onLeftHand->m_flags.isVisible, c.objectsShown) << c.what;
        EXPECT_TRUE(onRightHand->m_flags.isVisible) << c.what;
    }
}

// Seated peds far from the camera are not drawn, unless they are getting out.
TEST_F(PedRender, SeatedPedsFarFromTheCameraAreNotDrawn)
{
    rw::Clump* clump = ClumpOf(ped);
    clump->atomicHead->renderCB = CountRender;
    struct PedRenderTestCar : CVehicle {
        PedRenderTestCar() : CVehicle(1) {}
    };
    CVehicle* vehicle = new PedRenderTestCar;  // a car, not a bike: its riders are not part of its look
    gCamera.lodMultiplier = 1.0f;
    struct Case {
        const char* what;
        bool seated;
        int32_t state;
        float distance, multiplier;
        bool drawn;
    };
    const Case cases[] = {
        {"passenger 100 away", true, PED_STATE_DRIVING, 100, 1, false},
        {"passenger 39 away", true, PED_STATE_DRIVING, 39, 1, true},
        {"getting out 100 away", true, PED_STATE_EXIT_CAR, 100, 1, true},
        {"pulled out 100 away", true, PED_STATE_DRAG_FROM_CAR, 100, 1, true},
        {"passenger 100 away, draw distance tripled", true, PED_STATE_DRIVING, 100, 3, true},
        {"on foot 100 away", false, PED_STATE_IDLE, 100, 1, true},
    };
    for (const Case& c : cases) {
        ped->m_inVehicle = c.seated;
        ped->m_vehicle = c.seated ? vehicle : nullptr;
        ped->m_state = c.state;
        gCamera.lodMultiplier = c.multiplier;
        gCamera.matrix.position = ped->GetPosition() + CVector(c.distance, 0, 0);
        renders = 0;
        ped->Render();
        EXPECT_EQ(renders, c.drawn ? 1 : 0) << c.what;
    }
    ped->m_inVehicle = 0;
    ped->m_vehicle = nullptr;
    delete vehicle;
}

// A rider going forwards on a bike (or in an open car) shakes in the wind: the neck, the
// shoulders and the arms are scaled by random factors before their own matrices; at rest,
// in a closed car or reversing slowly nothing stretches more than its ride's spread allows.
TEST_F(PedRender, ARiderInTheWindShakesTheFasterItGoesForwards)
{
    struct PedRenderTestVehicle : CVehicle {
        PedRenderTestVehicle() : CVehicle(1) {}
    } vehicle;
    struct Case {
        const char* what;
        uint32_t type;
        float speed;  // along the rider's forward axis
        float spread;  // the most the neck may stretch
        bool shakes;
    };
    const Case cases[] = {
        {"a bike at 0.9", VEHICLE_TYPE_BIKE, 0.9f, 0.18f, true},
        {"a bike at rest", VEHICLE_TYPE_BIKE, 0.0f, 0.0f, false},
        {"a closed car at 0.9", VEHICLE_TYPE_CAR, 0.9f, 0.0f, false},
    };
    const int32_t neck = ConvertPedNode2BoneTag(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vehicle.m_vehicleType = c.type;
        vehicle.m_moveSpeed = CVector(0.0f, c.speed, 0.0f);
        ped->m_inVehicle = 1;
        ped->m_vehicle = &vehicle;
        ped->m_state = PED_STATE_DRIVING;
        float most = 0.0f;
        for (int frame = 0; frame < 8; ++frame) {
            RestPose();
            ped->PreRender();
            const rw::Matrix* m = ped->GetBoneMatrix(neck);
            ASSERT_NE(m, nullptr);
            for (const rw::V3d& axis : {m->right, m->up, m->at})
                most = std::max(most, std::fabs(Row(axis).Magnitude() - 1.0f));
        }
        EXPECT_LE(most, c.spread + 1e-3f);
        EXPECT_EQ(most > 0.01f, c.shakes);
    }
    ped->m_inVehicle = 0;
    ped->m_vehicle = nullptr;
    ped->m_state = PED_STATE_IDLE;
}

// Particles of the pre-render: blood from a shot-off head while the ped falls (every other
// pair of frames), and rain splashing off the head and shoulders of a ped standing near the
// camera under an open sky in heavy rain.
TEST_F(PedRender, AShotOffHeadBleedsAndHeavyRainSplashesOffAStillPed)
{
    CParticle::ResetPool();
    const float rainBefore = CWeather::Rain, headroomBefore = gCamera.headroomAhead;
    gCamera.matrix.position = ped->GetPosition() + CVector(0.0f, -5.0f, 1.0f);
    // Spheres of the head (6), the right arm (3) and the torso (1); only the first two get wet.
    CColSphere spheres[3];
    spheres[0].Set(0.2f, CVector(0.0f, 0.0f, 0.6f), 0, 6);
    spheres[1].Set(0.2f, CVector(0.2f, 0.0f, 0.4f), 0, 3);
    spheres[2].Set(0.3f, CVector(0.0f, 0.0f, -0.2f), 0, 1);
    CColModel col;
    col.ownsArrays = false;
    col.spheres = spheres;
    col.numSpheres = 3;
    CColModel* colBefore = pedModel->m_colModel;
    pedModel->m_colModel = &col;

    struct Case {
        const char* what;
        float rain, headroom;
        bool headOff;
        int32_t blood, splashes;
    };
    const Case cases[] = {
        {"dry, head on", 0.0f, 20.0f, false, 0, 0},
        {"heavy rain under the sky", 0.5f, 20.0f, false, 0, 2},
        {"heavy rain under a roof", 0.5f, 10.0f, false, 0, 0},
        {"light rain", 0.2f, 20.0f, false, 0, 0},
        {"dry, head shot off", 0.0f, 20.0f, true, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParticle::ResetPool();
        CWeather::Rain = c.rain;
        gCamera.headroomAhead = c.headroom;
        ped->m_pedFlags.componentRemoved = c.headOff;
        ped->m_pedFlags.fallAnimRunning = c.headOff;
        ped->m_removedComponent = c.headOff ? 2 : 255;
        // A frame whose bit 2 is set: the stump bleeds on it.
        while (!(CTimer::GetFrameCounter() & 4))
            CTimer::Update();
        RestPose();
        ped->PreRender();
        EXPECT_EQ(CParticle::ActiveCount(8), c.blood);
        EXPECT_EQ(CParticle::ActiveCount(38), c.splashes);
    }
    ped->m_pedFlags.componentRemoved = 0;
    ped->m_pedFlags.fallAnimRunning = 0;
    ped->m_removedComponent = 255;
    pedModel->m_colModel = colBefore;
    CWeather::Rain = rainBefore;
    gCamera.headroomAhead = headroomBefore;
    CParticle::ResetPool();
}

}  // namespace

namespace {

// The local driver in first-person view: its pre-render reaches for the vehicle's hand
// frames ("LHandPos", "RHandPos") of the clump the vehicles' hook hands over for its own
// driver (here far ahead, so the arm straightens towards its grip); a passenger's arms
// stay as the pose put them.
TEST_F(PedRender, TheLocalDriverInFirstPersonReachesForTheVehiclesHandFrames)
{
    CVehicle::InstallWorldHooks(true);
    CVehicle* car = new CVehicle(1);
    ASSERT_NE(car, nullptr);
    rw::Clump* carClump = rw::Clump::create();
    rw::Frame* root = rw::Frame::create();
    carClump->setFrame(root);
    const CVector seat = ped->GetPosition();
    root->matrix.pos = {seat.x, seat.y, seat.z};
    const CVector leftOffset(-0.3f, 4.0f, 1.5f), rightOffset(0.3f, 4.0f, 1.5f);
    for (const auto& [name, at] : {std::pair{"LHandPos", leftOffset}, std::pair{"RHandPos", rightOffset}}) {
        rw::Frame* frame = rw::Frame::create();
        NodeName_SetName(frame, name);
        frame->matrix.pos = {at.x, at.y, at.z};
        root->addChild(frame);
    }
    car->SetRwObject(reinterpret_cast<rw::Object*>(carClump));
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(ped);
    gCamera.ActiveCam().mode = 16;
    ped->m_vehicle = car;
    ped->m_inVehicle = true;
    ped->m_state = PED_STATE_DRIVING;
    // How straight the arm from the shoulder (tag) to the hand points at its grip.
    const auto aim = [&](int32_t shoulder, int32_t hand, const CVector& grip) {
        const rw::Matrix* s = ped->GetBoneMatrix(shoulder);
        const rw::Matrix* h = ped->GetBoneMatrix(hand);
        EXPECT_TRUE(s && h);
        if (!s || !h)
            return 0.0f;
        CVector arm = Row(h->pos) - Row(s->pos), to = seat + grip - Row(s->pos);
        arm.Normalise();
        to.Normalise();
        return DotProduct(arm, to);
    };
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver);
        RestPose();
        car->m_driver = driver ? ped : nullptr;
        ped->PreRender();
        // The right arm: the figure's bones lie along +x, as the right arm's solver wants.
        const float right = aim(22, 24, rightOffset);
        if (driver)
            EXPECT_GT(right, 0.98f);
        else
            EXPECT_LT(right, 0.5f) << "the rest pose's arm points sideways";
    }
    car->m_driver = nullptr;
    ped->m_vehicle = nullptr;
    ped->m_inVehicle = false;
    ped->m_state = PED_STATE_IDLE;
    delete car;
    CVehicle::InstallWorldHooks(false);
}

}  // namespace
