/*
 * Checks how a simple model chooses an atomic by distance and damage state, fades in, and manages
 * its atomics, collision model and dictionary references. The tests of choice use fake atomic
 * pointers and need no engine. Those that load, copy or free atomics use a derived fixture that
 * starts the engine and the dictionary store after the base has set up the model. Both fixtures
 * share one model at id 700 with three distances, and single tests change its flags and atomic
 * count directly.
 */
#include "src/modelinfo/SimpleModelInfo.h"

#include <gtest/gtest.h>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "src/rw/TxdStore.h"
#include "streaming/ColModel.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

// Stand-ins for atomics where only their identity matters.
rw::Atomic* Fake(int n)
{
    // n must be 0 to 2. The pointers lead to plain ints, so they may be compared but never read as
    // atomics or passed to code that frees them.
    static int slots[3];
    return reinterpret_cast<rw::Atomic*>(&slots[n]);
}

class SimpleModels : public ::testing::Test
{
protected:
    SimpleModels()
    {
        CBuiltinColModels::Initialise();
        CModelInfo::Initialise();
        // The multiplier is global and scales the distances the tests compare, so it is set to 1
        // here and put back in the destructor.
        ModelInfoServices_SetLodMultiplier(1.0f);
        model = CModelInfo::AddSimpleModel(700);
        const float distances[3] = {30.0f, 100.0f, 300.0f};
        model->SetLodDistances(distances);
        model->m_numAtomics = 3;
    }
    ~SimpleModels() override
    {
        // Only forgets the pointers and frees nothing, which suits the fakes. A test that loads a
        // real atomic has to release it through the model before it ends.
        for (rw::Atomic*& atomic : model->m_atomics)
            atomic = nullptr;
        ModelInfoServices_SetLodMultiplier(1.0f);
    }
    void UseFakeAtomics()
    {
        for (int i = 0; i < 3; ++i)
            model->m_atomics[i] = Fake(i);
    }

    CSimpleModelInfo* model;
};

TEST_F(SimpleModels, DistanceChoosesTheMostDetailedAtomicInRange)
{
    UseFakeAtomics();
    // With limits 30, 100 and 300, distance 10 is under the first limit and gives atomic 0, while
    // 50 passes the first but not the second and gives atomic 1.
    EXPECT_EQ(model->GetAtomicForDistance(10.0f), Fake(0));
    EXPECT_EQ(model->GetAtomicForDistance(50.0f), Fake(1));
    EXPECT_EQ(model->GetAtomicForDistance(300.0f), nullptr);  // strictly beyond
    EXPECT_EQ(model->GetAtomicForDistance(400.0f), nullptr);
    EXPECT_EQ(model->GetFirstAtomicIfNear(29.0f), Fake(0));
    EXPECT_EQ(model->GetFirstAtomicIfNear(31.0f), nullptr);
    // Doubling turns the limits into 60, 200 and 600, so 50 now falls within the first.
    ModelInfoServices_SetLodMultiplier(2.0f);
    EXPECT_EQ(model->GetAtomicForDistance(50.0f), Fake(0));
    EXPECT_FLOAT_EQ(model->GetLargestLodDistance(), 600.0f);
    EXPECT_FLOAT_EQ(model->GetLodDistance2(), 600.0f);
}

TEST_F(SimpleModels, DamagedObjectsChooseAmongTheDamagedAtomicsOnly)
{
    UseFakeAtomics();
    // The low bits of the flags hold the index of the first damaged atomic, here 2. With
    // SIMPLE_DAMAGED set the choice starts at that index, so even distance 10 gives atomic 2 and
    // the largest limit is 300.
    model->m_flags = 2 | SIMPLE_DAMAGED;
    EXPECT_EQ(model->GetAtomicForDistance(10.0f), Fake(2));
    EXPECT_FLOAT_EQ(model->GetLargestLodDistance(), 300.0f);
    // Without the damaged flag the choice stops before index 2, leaving atomics 0 and 1 and a
    // largest limit of 100.
    model->m_flags = 2;  // damaged atomics exist but are not shown
    EXPECT_EQ(model->GetAtomicForDistance(10.0f), Fake(0));
    EXPECT_FLOAT_EQ(model->GetLargestLodDistance(), 100.0f);
    // The damaged range would start at index 3, but the model has only two atomics, so the range
    // is empty.
    model->m_flags = 3 | SIMPLE_DAMAGED;
    model->m_numAtomics = 2;
    EXPECT_EQ(model->GetAtomicForDistance(10.0f), nullptr);
}

TEST_F(SimpleModels, LargestDistanceOfAModelWithoutAtomicsIsReported)
{
    model->m_numAtomics = 0;
    LogCapture log;
    EXPECT_EQ(model->GetLargestLodDistance(), 0.0f);
    EXPECT_TRUE(log.Contains("\tFile: src/modelinfo/SimpleModelInfo\n\tLine: 157\n"));
}

TEST_F(SimpleModels, AlphaRisesBySixteenUpToFull)
{
    struct Case {
        uint8_t from, to;
    };
    // The sum must be capped before it goes back into eight bits: 239 + 16 is exactly 255, while
    // 255 + 16 is 271 and would wrap round to 15.
    for (const Case& c : {Case{230, 246}, Case{238, 254}, Case{239, 255}, Case{255, 255}, Case{0, 16}}) {
        model->m_alpha = c.from;
        model->IncreaseAlpha();
        EXPECT_EQ(model->m_alpha, c.to) << int(c.from);
    }
}

class SimpleModelsWithEngine : public SimpleModels
{
protected:
    SimpleModelsWithEngine()
    {
        // The engine has to pass through these three stages in this order before atomics, frames
        // or geometry can be created.
        rw::Engine::init(nullptr, 0);
        rw::Engine::open(nullptr);
        rw::Engine::start();
        // The model's dictionary is slot 0 of the store.
        CTxdStore::Initialise();
        CTxdStore::AddSlot("anything");
    }
    ~SimpleModelsWithEngine() override
    {
        // A derived destructor runs before its base, so the store is closed while the engine still
        // runs, and the base clears the model's pointers last.
        CTxdStore::Shutdown();
        rw::Engine::term();
    }

    // An atomic on its own frame, as streaming hands it over.
    static rw::Atomic* MakeAtomic(int32_t triangles, uint32_t flags)
    {
        rw::Atomic* atomic = rw::Atomic::create();
        atomic->setFrame(rw::Frame::create());
        rw::Geometry* geometry = rw::Geometry::create(3, triangles, flags | rw::Geometry::POSITIONS);
        atomic->setGeometry(geometry, 0);
        geometry->destroy();  // the atomic holds its reference
        return atomic;
    }
};

TEST_F(SimpleModelsWithEngine, LoadedAtomicsTakeReferencesAndComeBackOut)
{
    model->SetModelName("bench1");
    model->SetTexDictionary("anything");
    EXPECT_EQ(model->m_txdSlot, 0);
    // Later counts are compared with this starting value, so the test does not depend on
    // references held before it.
    const int32_t txdRefs = ModelInfoServices_GetTxdRefCount(0);
    model->m_numAtomics = 1;
    // The flag has to be set before SetAtomic, because that call is what strips LIGHT from the
    // geometry.
    model->m_flags = SIMPLE_NO_LIGHTING;
    rw::Atomic* atomic = MakeAtomic(4, rw::Geometry::LIGHT | rw::Geometry::NORMALS);
    EXPECT_EQ(model->GetRwObject(), nullptr);
    EXPECT_EQ(model->CreateInstance(), nullptr);
    model->SetAtomic(0, atomic);
    EXPECT_EQ(model->GetRwObject(), &atomic->owf.object);
    EXPECT_EQ(atomic->geometry->flags & rw::Geometry::LIGHT, 0u);
    EXPECT_EQ(ModelInfoServices_GetTxdRefCount(0), txdRefs + 1);

    rw::Object* instance = model->CreateInstance();
    ASSERT_NE(instance, nullptr);
    // The object header is the first member of an atomic, so the pointer can be cast back to the
    // whole atomic.
    auto* copy = reinterpret_cast<rw::Atomic*>(instance);
    EXPECT_NE(copy, atomic);
    // An instance shares the model's geometry but has its own frame, so moving it moves neither
    // the model nor other instances.
    EXPECT_EQ(copy->geometry, atomic->geometry);
    ASSERT_NE(copy->getFrame(), nullptr);
    EXPECT_NE(copy->getFrame(), atomic->getFrame());

    // Starting from an existing matrix keeps its rotation and flags valid; only the position is
    // changed.
    rw::Matrix place = *copy->getFrame()->getMatrix();
    place.pos = {5.0f, 6.0f, 7.0f};
    rw::Object* placed = model->CreateInstanceAt(place);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(reinterpret_cast<rw::Atomic*>(placed)->getFrame()->getMatrix()->pos.y, 6.0f);

    for (rw::Atomic* a : {copy, reinterpret_cast<rw::Atomic*>(placed)}) {
        // Destroying an atomic leaves its frame alive, so the frame is fetched first and destroyed
        // separately.
        rw::Frame* frame = a->getFrame();
        a->destroy();
        frame->destroy();
    }
    model->DeleteRwObject();
    EXPECT_EQ(model->m_atomics[0], nullptr);
    EXPECT_EQ(ModelInfoServices_GetTxdRefCount(0), txdRefs);
}

// Every model takes dictionary slot 0 whatever name its file gives, store or no store;
// its references land on that slot.
TEST_F(SimpleModelsWithEngine, EveryModelTakesDictionarySlotZeroWhateverItsName)
{
    CTxdStore::AddSlot("generic");  // the fixture's slot 0 is "anything"
    for (const char* name : {"generic", "GENERIC", "lamps", "", "a_name_longer_than_any_slot_name_can_hold"}) {
        SCOPED_TRACE(name);
        model->SetTexDictionary(name);
        EXPECT_EQ(model->m_txdSlot, 0);
    }
    model->SetTexDictionary(nullptr);
    EXPECT_EQ(model->m_txdSlot, 0);
    // The two slots are "anything" and "generic", both added by hand.
    EXPECT_EQ(CTxdStore::ms_pTxdPool->GetUsedCount(), 2);  // no slot added for a name
    model->AddRef();
    EXPECT_EQ(CTxdStore::GetRefCount(0), 1);
    model->RemoveRef();
    EXPECT_EQ(CTxdStore::GetRefCount(0), 0);
}

TEST_F(SimpleModels, WithoutTheDictionaryStoreAModelStillNamesSlotZero)
{
    // This test uses the base fixture, which does not start the dictionary store.
    model->SetTexDictionary("generic");
    EXPECT_EQ(model->m_txdSlot, 0);
}

// The model's references are the dictionary store's: its last one releases the
// dictionary through streaming.
TEST_F(SimpleModelsWithEngine, DictionaryReferencesAreTheStoresAndTheLastReleasesIt)
{
    model->SetTexDictionary("anything");
    // An actual dictionary is put in the slot so that its release shows as texDict turning null.
    ASSERT_NE(CTxdStore::CreateDictionary(model->m_txdSlot), nullptr);
    model->AddRef();
    model->AddRef();
    EXPECT_EQ(CTxdStore::GetRefCount(model->m_txdSlot), 2);
    EXPECT_EQ(ModelInfoServices_GetTxdRefCount(model->m_txdSlot), 2);
    // One of the two references remains after this call, so the dictionary must still be there;
    // the next call drops the count to 0 and frees it.
    model->RemoveRef();
    EXPECT_NE(CTxdStore::GetSlot(model->m_txdSlot)->texDict, nullptr);
    model->RemoveRef();
    EXPECT_EQ(CTxdStore::GetRefCount(model->m_txdSlot), 0);
    EXPECT_EQ(CTxdStore::GetSlot(model->m_txdSlot)->texDict, nullptr);
}

TEST_F(SimpleModelsWithEngine, HeavyLitGeometryIsLoggedAndBadLevelsRefused)
{
    model->SetModelName("bigrock");
    model->m_txdSlot = 0;
    rw::Atomic* atomic = MakeAtomic(201, rw::Geometry::NORMALS);
    LogCapture log;
    model->SetAtomic(0, atomic);
    EXPECT_TRUE(log.Contains("[Debug]: bigrock has 201 polys\n"));
    // The model has three atomics, so 3 is the first index out of range. Slot 0 already owns this
    // atomic, and a refused call must not make a second owner of it.
    model->SetAtomic(3, atomic);
    model->SetAtomic(-1, atomic);
    EXPECT_TRUE(log.Contains("atomic 3 does not exist"));

    CWeaponModelInfo* weapon = CModelInfo::AddWeaponModel(346);
    weapon->SetAtomic(2, atomic);
    EXPECT_TRUE(log.Contains("a weapon has no atomic 2"));
    EXPECT_EQ(weapon->m_atomics[2], nullptr);
    // Only slot 0 was filled, so the count is lowered to match before the atomic is freed.
    model->m_numAtomics = 1;
    model->DeleteRwObject();
}

TEST_F(SimpleModelsWithEngine, ShutdownFreesAnOwnedCollisionModelAndForgetsTheRest)
{
    CPools::Initialise();
    // The owned collision model comes from this pool, so a count back at its earlier value proves
    // that Shutdown returned it.
    const int32_t used = CPools::GetColModelPool()->GetUsedCount();
    model->m_colModel = new CColModel;
    model->m_bOwnsColModel = true;
    // The slot must be set before SetAtomic, which takes a reference on it.
    model->m_txdSlot = 0;
    model->m_numAtomics = 1;
    model->SetAtomic(0, MakeAtomic(1, 0));
    model->Shutdown();
    EXPECT_EQ(CPools::GetColModelPool()->GetUsedCount(), used);
    EXPECT_EQ(model->m_colModel, nullptr);
    EXPECT_EQ(model->m_atomics[0], nullptr);
    EXPECT_EQ(model->m_txdSlot, -1);
    EXPECT_EQ(model->m_2dEffectsID, -1);

    CBaseModelInfo* door = CModelInfo::GetModelInfo(kFirstBuiltinModel);
    // This info does not own its collision model, so the shared door model must keep its three
    // spheres after Shutdown.
    door->Shutdown();  // a built-in collision model is not the model's to free
    EXPECT_EQ(CBuiltinColModels::door.numSpheres, 3);
}

}  // namespace
