/*
 * Takes the engine through init, open, start, stop, close and term, and checks what devices,
 * driver hooks, memory hooks, plugin memory and atomics see at each stage. The hooks are plain
 * functions that record their calls in shared state, which a test resets just before the part it
 * measures. The fixture only redirects the log, so each test brings the engine as far as it needs.
 * TearDown terminates it from whatever stage was reached and selects the platform again without
 * device or hook, so one test's choice does not reach the next.
 */
#include "RwFixture.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"

#include <cstdlib>
#include <vector>

using namespace rw;

namespace {

std::vector<int>& requests()
{
    static std::vector<int> r;
    return r;
}

int32 recordingSystem(int32 request, void*, int32) { requests().push_back(request); return 1; }

int gAllocations = 0;
uint32 gLastHint = 0;
void* countingMalloc(size_t size, uint32 hint)
{
    gAllocations++;
    gLastHint = hint;
    return std::malloc(size);
}
void* plainRealloc(void* p, size_t size, uint32) { return std::realloc(p, size); }
void plainFree(void* p) { std::free(p); }

ObjPipeline gPipeline;
int gRendered = 0;
void renderCounting(ObjPipeline*, Atomic*) { gRendered++; }

void* driverOpen(void* driver, int32, int32)
{
    auto* d = static_cast<Driver*>(driver);
    gPipeline.render = renderCounting;
    d->defaultPipeline = &gPipeline;
    return driver;
}
void* driverClose(void* driver, int32, int32)
{
    static_cast<Driver*>(driver)->defaultPipeline = nullptr;
    return driver;
}
void initializeTestPlatform() { registerDriverPlugin(PLATFORM_GL3, 0, 0x99, driverOpen, driverClose); }

class EngineLifeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rwtest::capturedLog().clear();
        DebugLog_SetSink(rwtest::captureLine);
    }
    void TearDown() override
    {
        Engine::term();
        Engine::selectPlatform(PLATFORM_GL3, nullptr, nullptr);
        DebugLog_SetSink(nullptr);
    }
};

}  // namespace

TEST_F(EngineLifeTest, DeviceHearsRequestsInLifeCycleOrder)
{
    // Static because TearDown calls Engine::term after the body has returned, when a local device
    // would be gone. It starts as a copy of nullDevice, so only the system entry differs.
    static Device device = nullDevice;
    device.system = recordingSystem;
    requests().clear();
    Engine::selectPlatform(PLATFORM_GL3, &device, nullptr);
    ASSERT_TRUE(Engine::init(nullptr, 0));
    ASSERT_TRUE(Engine::open(nullptr));
    ASSERT_TRUE(Engine::start());
    EXPECT_EQ(Engine::state(), ENGINE_STARTED);
    Engine::stop();
    Engine::close();
    Engine::term();
    // The whole list is compared, so an additional request, from init or term for example, fails
    // the test as surely as a missing one.
    EXPECT_EQ(requests(), (std::vector<int>{DEVICEOPEN, DEVICESTART, DEVICEFINALIZESTART, DEVICESTOP, DEVICECLOSE}));
    EXPECT_EQ(Engine::state(), ENGINE_DEAD);
}

TEST_F(EngineLifeTest, StepsOutOfOrderAreRefused)
{
    EXPECT_FALSE(Engine::open(nullptr));
    ASSERT_TRUE(Engine::init(nullptr, 0));
    EXPECT_FALSE(Engine::init(nullptr, 0));
    EXPECT_FALSE(Engine::start());
    // Holds the error of the latest refusal, which is start before open.
    EXPECT_EQ(lastError()->code, ERR_ENGINESTATE);
}

TEST_F(EngineLifeTest, DriverOpenHookFillsTheRecordAndAtomicsRenderThroughIt)
{
    Engine::selectPlatform(PLATFORM_GL3, nullptr, initializeTestPlatform);
    ASSERT_TRUE(Engine::init(nullptr, 0));
    EXPECT_EQ(getDriver(PLATFORM_GL3)->defaultPipeline, nullptr);
    ASSERT_TRUE(Engine::open(nullptr));
    EXPECT_EQ(getDriver(PLATFORM_GL3)->defaultPipeline, &gPipeline);
    ASSERT_TRUE(Engine::start());
    EXPECT_EQ(registerDriverPlugin(PLATFORM_GL3, 0, 0x98, nullptr, nullptr), -1);

    gRendered = 0;
    Clump* c = Clump::create();
    c->setFrame(Frame::create());
    for (int i = 0; i < 3; i++) {
        Atomic* a = Atomic::create();
        a->setFrame(c->getFrame());
        c->addAtomic(a);
    }
    c->atomicHead->inClumpNext->setFlags(0);  // not rendered
    c->render();
    // New atomics render by default, so clearing the flags of the second in the list leaves 3 - 1
    // = 2 calls to renderCounting.
    EXPECT_EQ(gRendered, 2);
    c->destroy();
    Engine::stop();
    Engine::close();
    EXPECT_EQ(getDriver(PLATFORM_GL3)->defaultPipeline, nullptr);
}

TEST_F(EngineLifeTest, AllocationsGoThroughTheGivenHooks)
{
    MemoryFunctions mem = {countingMalloc, plainRealloc, plainFree};
    ASSERT_TRUE(Engine::init(&mem, 0));
    ASSERT_TRUE(Engine::open(nullptr));
    // Reset after open, so that whatever init and open allocate is not counted and the frame alone
    // must cost exactly one allocation.
    gAllocations = 0;
    Frame* f = Frame::create();
    EXPECT_EQ(gAllocations, 1);
    EXPECT_EQ(gLastHint & MEMHINT_DURATIONMASK, MEMHINT_EVENT);
    f->destroy();
    // (SIZE_MAX / 2) * 4 does not fit in size_t and would wrap to SIZE_MAX - 3; the call has to
    // return null and record ERR_ALLOC.
    void* big = engineCalloc(SIZE_MAX / 2, 4, 0);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(lastError()->code, ERR_ALLOC);
}

TEST_F(EngineLifeTest, EnginePluginMemoryLivesFromOpenToClose)
{
    // Static so that the captureless lambdas below can reach them; reset by hand because statics
    // keep their values between runs.
    static int constructed, destroyed;
    constructed = destroyed = 0;
    ASSERT_TRUE(Engine::init(nullptr, 0));
    // Registered after init but before open, since opening is what builds the 16 bytes and runs
    // the constructor that writes 7 at the offset.
    int32 off = registerPlugin(
        PLUGINKIND_ENGINE, 16, 0x55,
        [](void* o, int32 offset, int32) {
            constructed++;
            *static_cast<int*>(pluginData(o, offset)) = 7;
            return o;
        },
        [](void* o, int32, int32) {
            destroyed++;
            return o;
        },
        nullptr);
    ASSERT_GE(off, 0);
    ASSERT_TRUE(Engine::open(nullptr));
    EXPECT_EQ(*static_cast<int*>(Engine::pluginData(off)), 7);
    Engine::close();
    EXPECT_EQ(constructed, 1);
    EXPECT_EQ(destroyed, 1);
    // Terminating forgets the registration.
    Engine::term();
    ASSERT_TRUE(Engine::init(nullptr, 0));
    EXPECT_EQ(getPluginOffset(PLUGINKIND_ENGINE, 0x55), -1);
}

TEST_F(EngineLifeTest, AtomicWorldSphereFollowsItsFrameAndGeometry)
{
    ASSERT_TRUE(Engine::init(nullptr, 0));
    ASSERT_TRUE(Engine::open(nullptr));
    Geometry* g = Geometry::create(2, 0, Geometry::POSITIONS);
    g->morphTargets[0].vertices[0] = {-1, 0, 0};
    g->morphTargets[0].vertices[1] = {1, 0, 0};
    g->calculateBoundingSphere();
    Atomic* a = Atomic::create();
    a->setGeometry(g, 0);
    // Gives up the creator's reference while the atomic keeps its own, so the count checked below
    // is 2: the atomic and its clone.
    g->destroy();
    Frame* f = Frame::create();
    a->setFrame(f);
    f->translate({5, 0, 0}, COMBINEREPLACE);
    // Pre-concatenated, the scale acts before the move: the centre stays at 5 and the radius of 1
    // becomes 2. Applied after the move, it would push the centre to 10.
    f->scale({2, 2, 2}, COMBINEPRECONCAT);
    const Sphere* s = a->getWorldBoundingSphere();
    EXPECT_FLOAT_EQ(s->center.x, 5);
    EXPECT_FLOAT_EQ(s->radius, 2);
    f->translate({1, 0, 0}, COMBINEPOSTCONCAT);
    EXPECT_FLOAT_EQ(a->getWorldBoundingSphere()->center.x, 6);
    Atomic* clone = a->clone();
    EXPECT_EQ(clone->geometry, a->geometry);
    EXPECT_EQ(a->geometry->refCount, 2);
    EXPECT_EQ(clone->getFrame(), nullptr);
    clone->destroy();
    a->destroy();
    f->destroy();
}
