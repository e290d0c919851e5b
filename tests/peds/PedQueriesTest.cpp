// The small ped queries on peds of the pool, pausing animations, and the attached objects
// the server puts on a ped's nodes.

#include <cmath>
#include <string>

#include "hud/ChatLog.h"
#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedFigureWorld.h"
#include "tests/support/TestMath.h"

namespace {


// A heading function is checked on plain numbers, then one ped with a skinned figure answers small
// questions about its seat, its ability to act, its animations and the objects attached to it.
// Most tests write the ped's fields directly and read the answer back. For attached objects the
// fixture registers a small hat model whose streaming record the tests mark as loaded when they
// want attaching to succeed. Each attached object is a building from the shared pool, so the
// pool's count shows whether one was created or freed.
TEST(PedHeadings, HeadingFromPointTwoTowardsPointOne)
{
    struct Case {
        float x1, y1, x2, y2;
        float heading;
    };
    // Heading 0 points along +y and positive angles turn towards -x, so a first point at -1, 0
    // gives a quarter turn to the positive side. With a y difference of 0.0001 instead of zero,
    // the angle is 1.5707963 - 0.0001 = 1.5706963, just short of the quarter turn.
    const Case cases[] = {
        {0, 1, 0, 0, 0.0f},
        {1, 0, 0, 0, -1.5706963f},  // a zero y difference counts as 0.0001
        {-1, 0, 0, 0, 1.5706963f},
        {4, 7, 5, 6, std::atan2(1.0f, 1.0f)},
        {0, -2, 0, 0, kPi},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GetHeadingBetweenPoints(c.x1, c.y1, c.x2, c.y2), c.heading, 1e-6f)
            << c.x1 << "," << c.y1 << " from " << c.x2 << "," << c.y2;
}

class PedQueries : public PedFigureWorld
{
protected:
    static constexpr int32_t kHatModel = 300;

    PedQueries()
    {
        // The attach failures are read from the chat, so lines left by an earlier test must go
        // first.
        Chat_Clear();
        hatCol.boundingBox.min = CVector(-0.2f, -0.2f, -0.2f);
        hatCol.boundingBox.max = CVector(0.2f, 0.2f, 0.2f);
        hatCol.boundingSphere.center = CVector(0, 0, 0);
        hatCol.boundingSphere.radius = 0.3f;
        CSimpleModelInfo* hat = CModelInfo::AddSimpleModel(kHatModel);
        hat->m_colModel = &hatCol;
        // The collision model is a member of the fixture, so the model info must not free it.
        hat->m_bOwnsColModel = false;
        hat->m_numAtomics = 1;
        hatAtomic = rw::Atomic::create();
        // The atomic gets a frame of its own, which the destructor has to destroy separately.
        hatAtomic->setFrame(rw::Frame::create());
        hat->m_atomics[0] = hatAtomic;
    }
    ~PedQueries() override
    {
        // The slots are emptied before the hat is taken apart, so no attached object is left using
        // its atomic.
        for (uint32_t slot = 0; slot < kNumAttachedObjectSlots; ++slot)
            ped->SetAttachedObject(false, slot, 0, 0, 0, 0, {}, {}, {});
        // The streaming records are global. A state left at loaded would change what a later test
        // sees.
        CStreaming::ms_records[kHatModel].loadState = STREAMSTATE_NOT_LOADED;
        auto* hat = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(kHatModel));
        // The model info must not keep pointers to the atomic destroyed below or to the collision
        // model that goes with the fixture.
        hat->m_atomics[0] = nullptr;
        hat->m_colModel = nullptr;
        // Fetched first, because the atomic cannot be asked for its frame once it is destroyed,
        // and destroying it does not free the frame.
        rw::Frame* frame = hatAtomic->getFrame();
        hatAtomic->destroy();
        frame->destroy();
        Chat_Clear();
    }

    static bool ChatHas(const std::string& text)
    {
        for (const auto& line : Chat_Lines())
            for (const ChatSegment& segment : line)
                if (segment.text == text)
                    return true;
        return false;
    }

    void Attach(uint32_t slot, int32_t model, int32_t node, CVector offset = {0.1f, 0.0f, 0.0f})
    {
        // 11 and 22 are markers that a test later finds in the slot's two values; the offset is
        // the only vector that varies.
        ped->SetAttachedObject(true, slot, model, node, 11, 22, offset, {0, 0, 0}, {1, 1, 1});
    }

    CColModel hatCol;
    rw::Atomic* hatAtomic = nullptr;
};

TEST_F(PedQueries, VehicleSeatIsTheDriversOrAPassengersSeat)
{
    CVehicle* car = new CVehicle(1);
    ASSERT_NE(car, nullptr);
    struct Case {
        const char* what;
        CVehicle* vehicle;
        int32_t passengerSlot;  // -2 none, -1 the driver
        int32_t seat;
    };
    // The driver has seat 0 and a passenger the slot number plus one, so slot 7 is seat 8. -2
    // matches no slot: the ped then points to the car while the car does not list it, and the seat
    // is -1 as on foot.
    const Case cases[] = {
        {"on foot", nullptr, -2, -1},   {"driving", car, -1, 0}, {"first passenger seat", car, 0, 1},
        {"last passenger seat", car, 7, 8}, {"in no seat of it", car, -2, -1},
    };
    for (const Case& c : cases) {
        ped->m_vehicle = c.vehicle;
        car->m_driver = c.passengerSlot == -1 ? ped : nullptr;
        for (int32_t i = 0; i < kVehicleMaxPassengers; ++i)
            car->m_passengers[i] = i == c.passengerSlot ? ped : nullptr;
        EXPECT_EQ(ped->GetVehicleSeat(), c.seat) << c.what;
    }
    // The links were written by hand on both sides, so they are undone by hand before the car
    // goes; otherwise the ped would keep a pointer to a deleted car.
    ped->m_vehicle = nullptr;
    car->m_driver = nullptr;
    for (CPed*& passenger : car->m_passengers)
        passenger = nullptr;
    delete car;
}

TEST_F(PedQueries, CanActNeedsAnOwnStateFeetOnTheGroundAndHealth)
{
    struct Case {
        const char* what;
        int32_t state;
        bool inAir, knockedOut;
        float health;
        bool canAct;
    };
    // Each failing row spoils one condition of the idle row, so a failure names the condition at
    // fault. State 37 is the upper edge of the states in which a ped can still act.
    const Case cases[] = {
        {"idle", PED_STATE_IDLE, false, false, 100, true},   {"dead in idle", PED_STATE_IDLE, false, false, 0, false},
        {"last own state", 37, false, false, 100, true},     {"jumping", PED_STATE_JUMP, false, false, 100, false},
        {"in the air", PED_STATE_IDLE, true, false, 100, false},
        {"knocked out", PED_STATE_IDLE, false, true, 100, false},
    };
    for (const Case& c : cases) {
        ped->m_state = c.state;
        ped->m_pedFlags.inAir = c.inAir;
        ped->m_pedFlags.knockedOut = c.knockedOut;
        ped->m_health = c.health;
        EXPECT_EQ(ped->CanAct(), c.canAct) << c.what;
    }
    // The fixture still uses this ped during its teardown, so it gets its normal state back.
    ped->m_state = PED_STATE_IDLE;
    ped->m_pedFlags.inAir = ped->m_pedFlags.knockedOut = false;
    ped->m_health = 100;
}

// Pausing stops the whole-body animations and leaves the partial ones playing; the
// server's animation is dropped from the clump.
TEST_F(PedQueries, PausingSparesPartialAnimationsAndTheAppliedOneCanBeDropped)
{
    rw::Clump* clump = ClumpOf(ped);
    CAnimBlendAssociation* walk = CAnimManager::AddAnimation(clump, 0, 0);
    CAnimBlendAssociation* chat = CAnimManager::AddAnimation(clump, 0, 11);
    ASSERT_TRUE(walk && chat);
    // The flag is set by hand on the second animation, so the two differ in whether they are
    // partial.
    chat->flags |= ASSOC_PARTIAL;
    walk->flags |= ASSOC_RUNNING;
    chat->flags |= ASSOC_RUNNING;
    ped->StopAnimPlayback();
    EXPECT_EQ(walk->flags & ASSOC_RUNNING, 0);
    EXPECT_NE(chat->flags & ASSOC_RUNNING, 0);
    // Stopped by hand before resuming. If resuming restarted everything, this animation would run
    // again and the check below would catch it.
    chat->flags &= ~ASSOC_RUNNING;
    ped->ResumeAnimPlayback();
    EXPECT_NE(walk->flags & ASSOC_RUNNING, 0);
    EXPECT_EQ(chat->flags & ASSOC_RUNNING, 0);

    ped->m_appliedAnim = walk;
    ped->ClearAppliedAnimation();
    EXPECT_EQ(ped->m_appliedAnim, nullptr);
    // Only the applied animation leaves the clump. The walk pointer is not read after this, since
    // its association has been removed.
    EXPECT_EQ(RpAnimBlendClumpGetAssociation(clump, 0u), nullptr);
    EXPECT_EQ(RpAnimBlendClumpGetAssociation(clump, 11u), chat);
    ped->ClearAppliedAnimation();  // none: nothing happens
}

// Slot checks, unknown and unloadable models, replacing and emptying a slot.
TEST_F(PedQueries, AttachedObjectSlotsTakeLoadedModelsOnly)
{
    // The baseline for the counts below; the pool may already hold buildings.
    const int32_t buildings = CPools::GetBuildingPool()->GetUsedCount();
    ped->SetAttachedObject(false, 3, kHatModel, 2, 0, 0, {}, {}, {});
    EXPECT_EQ(CPools::GetBuildingPool()->GetUsedCount(), buildings) << "empty slot, no create";
    Attach(10, kHatModel, 2);
    // This is -1 seen as an unsigned number, so a check against the upper bound alone has to
    // refuse it, as it does slot 10.
    Attach(0xFFFFFFFFu, kHatModel, 2);
    EXPECT_EQ(CPools::GetBuildingPool()->GetUsedCount(), buildings) << "slot out of range";

    // An unregistered model and a registered one that is not loaded fail with different messages,
    // and neither fills the slot.
    Attach(3, 9999, 2);
    EXPECT_TRUE(ChatHas("Can't find model 9999"));
    Attach(3, kHatModel, 2);
    EXPECT_TRUE(ChatHas("Model 300 couldn't load in time"));
    EXPECT_EQ(ped->m_attachedObjects[3].object, nullptr);

    CStreaming::ms_records[kHatModel].loadState = STREAMSTATE_LOADED;
    Attach(3, kHatModel, 2, {0.0f, 0.0f, 0.3f});
    CEntity* first = ped->m_attachedObjects[3].object;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsBuilding());
    EXPECT_EQ(first->m_modelIndex, kHatModel);
    EXPECT_EQ(first->m_flags.status, 13u);
    // On creation the object only takes the ped's position. It reaches its node when
    // UpdateAttachedObjects runs.
    EXPECT_EQ(first->GetPosition(), ped->GetPosition());
    EXPECT_EQ(ped->m_attachedObjects[3].boneId, 2);
    EXPECT_EQ(ped->m_attachedObjects[3].offset, CVector(0.0f, 0.0f, 0.3f));
    EXPECT_EQ(ped->m_attachedObjects[3].values[0], 11u);
    EXPECT_EQ(ped->m_attachedObjects[3].values[1], 22u);
    EXPECT_EQ(CPools::GetBuildingPool()->GetUsedCount(), buildings + 1);

    Attach(3, kHatModel, 6);
    EXPECT_NE(ped->m_attachedObjects[3].object, nullptr);
    EXPECT_EQ(ped->m_attachedObjects[3].boneId, 6);
    // Attaching to an occupied slot replaces its object: one is freed and one created, so the
    // count stays at one above the baseline.
    EXPECT_EQ(CPools::GetBuildingPool()->GetUsedCount(), buildings + 1) << "the old object went";

    ped->SetAttachedObject(false, 3, 0, 0, 0, 0, {}, {}, {});
    EXPECT_EQ(ped->m_attachedObjects[3].object, nullptr);
    EXPECT_EQ(CPools::GetBuildingPool()->GetUsedCount(), buildings);
}

// Once placed, the object sits at its offset on the node, and goes where the node goes.
TEST_F(PedQueries, AnAttachedObjectFollowsItsNode)
{
    CStreaming::ms_records[kHatModel].loadState = STREAMSTATE_LOADED;
    const CVector offset(0.0f, 0.0f, 0.25f);
    Attach(0, kHatModel, 2, offset);
    CEntity* hat = ped->m_attachedObjects[0].object;
    ASSERT_NE(hat, nullptr);
    // Two places, because a hat placed once and never moved again would pass with a single one.
    for (const CVector& at : {CVector(10, 20, 1), CVector(-30, 45, 3)}) {
        ped->SetPosition(at);
        // The pose comes after the move and before the update, so that the head's matrix is at the
        // new place when the hat is set on it.
        RestPose();
        ped->UpdateAttachedObjects();
        // Attachment node 2 corresponds to bone 5 of the figure; the two numberings differ.
        const rw::Matrix* head = ped->GetBoneMatrix(5);
        ASSERT_NE(head, nullptr);
        const rw::V3d want = rw::transformPoint({offset.x, offset.y, offset.z}, *head);
        EXPECT_NEAR(hat->GetPosition().x, want.x, 1e-4f);
        EXPECT_NEAR(hat->GetPosition().y, want.y, 1e-4f);
        EXPECT_NEAR(hat->GetPosition().z, want.z, 1e-4f);
        // For the first place this is 1 + 1.75 + 0.25 = 3.0, for the second 5.0. It checks the
        // height without relying on the bone matrix used above.
        EXPECT_NEAR(hat->GetPosition().z, at.z + 1.75f + 0.25f, 1e-3f);  // the figure's head is 1.75 up
    }
}

}  // namespace
