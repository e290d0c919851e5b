// The game's render-state ids against the engine's, and the engine's life cycle as the
// RW-style interface drives it (game memory functions, open parameters, palettes).

#include "src/fakerw/fake.h"
#include "tests/fakerw/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using fakerwtest::Rec;
using fakerwtest::Word;

// Puts the recording device in place of a real one, so tests can check what reaches the engine
// without a display. Tests about the life cycle drive the engine's steps themselves, and the
// others begin with Start.
class RecordingEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording is one static object shared by all tests, so it is emptied before each.
        Rec() = {};
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, fakerwtest::RecordingDevice(), nullptr);
    }
    void TearDown() override
    {
        // The engine is shut down while the recording device is still selected. Only then is the
        // platform set back.
        RwEngineTerm();
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, nullptr, nullptr);
    }
    // An assertion that fails in here leaves only this helper, not the test that called it.
    void Start()
    {
        ASSERT_EQ(RwEngineInit(nullptr, 0), 1);
        ASSERT_EQ(RwEngineOpen(nullptr), 1);
        ASSERT_EQ(RwEngineStart(), 1);
        // Forgets the states that starting the engine set, so a test sees just its own.
        Rec().states.clear();
    }
};

struct StateCase {
    RwRenderState game;
    int32_t engine;
    uint32_t value;
};

TEST_F(RecordingEngine, EachGameRenderStateSetsItsEngineStateWithTheValueUnchanged)
{
    Start();
    // The engine's numbers are written out, since the two numberings differ and not by a fixed
    // offset: the address mode is 1, the depth test 8 and the filter 4.
    const StateCase cases[] = {
        {rwRENDERSTATETEXTUREADDRESS, 1, rwTEXTUREADDRESSWRAP},
        {rwRENDERSTATETEXTUREADDRESSU, 2, rwTEXTUREADDRESSCLAMP},
        {rwRENDERSTATETEXTUREADDRESSV, 3, rwTEXTUREADDRESSMIRROR},
        {rwRENDERSTATEZTESTENABLE, 8, 1},
        {rwRENDERSTATEZWRITEENABLE, 9, 0},
        {rwRENDERSTATETEXTUREFILTER, 4, rwFILTERLINEAR},
        {rwRENDERSTATESRCBLEND, 6, rwBLENDSRCALPHA},
        {rwRENDERSTATEDESTBLEND, 7, rwBLENDINVSRCALPHA},
        {rwRENDERSTATEVERTEXALPHAENABLE, 5, 1},
        {rwRENDERSTATEFOGENABLE, 10, 1},
        {rwRENDERSTATECULLMODE, 12, rwCULLMODECULLBACK},
    };
    for (const StateCase& c : cases) {
        Rec().states.clear();
        EXPECT_EQ(RwRenderStateSet(c.game, Word(c.value)), 1);
        // Exactly one engine state for each game state. The assertion also guards the access to
        // element 0 below.
        ASSERT_EQ(Rec().states.size(), 1u) << c.game;
        EXPECT_EQ(Rec().states[0].first, c.engine) << c.game;
        EXPECT_EQ(Rec().states[0].second, Word(c.value)) << c.game;

        // No case uses this value, so a read that writes nothing is noticed.
        uint32_t read = 0xDEADBEEF;
        EXPECT_EQ(RwRenderStateGet(c.game, &read), 1);
        EXPECT_EQ(read, c.value) << c.game;
    }
}

TEST_F(RecordingEngine, TheTextureRasterTravelsAsAFullPointer)
{
    Start();
    // An address above 4 GiB would lose its top half as a 32-bit word.
    void* raster = reinterpret_cast<void*>(uintptr_t(0x12345678ABCDEF0ull));
    EXPECT_EQ(RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster), 1);
    ASSERT_EQ(Rec().states.size(), 1u);
    EXPECT_EQ(Rec().states[0].first, 0);
    EXPECT_EQ(Rec().states[0].second, raster);
    // The variable is pointer-wide here, while the other states are read into 32 bits. The getter
    // has to write the full width for this one state.
    void* read = nullptr;
    EXPECT_EQ(RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &read), 1);
    EXPECT_EQ(read, raster);
}

TEST_F(RecordingEngine, TheFogColourReachesTheEngineWithRedInTheLowByteAndReadsBackAsGiven)
{
    Start();
    // 0xAARRGGBB: red 0x10, green 0x20, blue 0x30, opaque.
    EXPECT_EQ(RwRenderStateSet(rwRENDERSTATEFOGCOLOR, Word(0xFF102030u)), 1);
    ASSERT_EQ(Rec().states.size(), 1u);
    EXPECT_EQ(Rec().states[0].first, 11);
    // Red and blue change places while alpha and green stay: FF 10 20 30 becomes FF 30 20 10.
    EXPECT_EQ(Rec().states[0].second, Word(0xFF302010u));
    uint32_t read = 0;
    EXPECT_EQ(RwRenderStateGet(rwRENDERSTATEFOGCOLOR, &read), 1);
    // The device returns the swapped word, so reading has to swap it back.
    EXPECT_EQ(read, 0xFF102030u);
}

TEST_F(RecordingEngine, UnknownRenderStateIdsSetNothingAndReadNothing)
{
    Start();
    // Setting an unknown id still reports 1, but getting it reports 0 and leaves the caller's
    // variable as it was.
    for (int id : {0, 14, -1, 100}) {
        EXPECT_EQ(RwRenderStateSet(RwRenderState(id), Word(1)), 1) << id;
        uint32_t read = 0xABCD;
        EXPECT_EQ(RwRenderStateGet(RwRenderState(id), &read), 0) << id;
        EXPECT_EQ(read, 0xABCDu) << id;
    }
    EXPECT_TRUE(Rec().states.empty());
}

// The game's allocator, counted.
struct GameHeap {
    int mallocs = 0, reallocs = 0, frees = 0;
};
// Global because the engine takes plain function pointers, which have no place for a context.
GameHeap gHeap;
void* GameMalloc(size_t size)
{
    ++gHeap.mallocs;
    return std::malloc(size);
}
void GameFree(void* block)
{
    ++gHeap.frees;
    std::free(block);
}
void* GameRealloc(void* block, size_t size)
{
    ++gHeap.reallocs;
    return std::realloc(block, size);
}

TEST_F(RecordingEngine, EngineMemoryGoesThroughTheGamesFunctionsAndAZeroSizeAllocatesNothing)
{
    gHeap = {};
    const RwMemoryFunctions game = {GameMalloc, GameFree, GameRealloc};
    ASSERT_EQ(RwEngineInit(&game, 0), 1);
    // Initialising may itself allocate, so the counts start again from here.
    gHeap = {};

    EXPECT_EQ(RwMalloc(0), nullptr);
    EXPECT_EQ(gHeap.mallocs, 0);
    void* block = RwMalloc(32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(gHeap.mallocs, 1);
    RwFree(block);
    EXPECT_EQ(gHeap.frees, 1);

    // A growing memory stream reallocates its buffer.
    RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
    ASSERT_NE(stream, nullptr);
    // Four writes of 5000 bytes make 20000 in all, so the buffer has to grow on the way.
    std::vector<uint8_t> bytes(5000, 7);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(RwStreamWrite(stream, bytes.data(), uint32_t(bytes.size())), stream);
    EXPECT_GT(gHeap.reallocs, 0);
    // Taken just before closing, so that only frees made by the close count. The check asks for
    // more, not for an exact number.
    const int freesBefore = gHeap.frees;
    RwStreamClose(stream, nullptr);
    EXPECT_GT(gHeap.frees, freesBefore);
}

TEST_F(RecordingEngine, IncompleteGameMemoryFunctionsAreRefused)
{
    // Two of the three functions are not enough. The refusal must also leave the engine in its
    // dead state, as if init had never been called.
    const RwMemoryFunctions game = {GameMalloc, nullptr, GameRealloc};
    EXPECT_EQ(RwEngineInit(&game, 0), 0);
    EXPECT_EQ(rw::Engine::state(), rw::ENGINE_DEAD);
}

TEST_F(RecordingEngine, OpeningCopiesTheDisplayDescriptionTheEngineKeeps)
{
    ASSERT_EQ(RwEngineInit(nullptr, 0), 1);
    auto* display = new rw::EngineOpenParams{nullptr, 1334, 750, 9};
    const RwEngineOpenParams params = {display};
    ASSERT_EQ(RwEngineOpen(&params), 1);
    // The pointer is only compared with null and never followed, since it need not outlive the
    // open call. The values below come from the copy the device took during that call.
    EXPECT_NE(Rec().openArgument, nullptr);
    EXPECT_EQ(Rec().openParams.width, 1334);
    EXPECT_EQ(Rec().openParams.height, 750);
    EXPECT_EQ(Rec().openParams.extra, 9);
    delete display;  // the engine must not need the caller's copy any more
}

TEST_F(RecordingEngine, StartingSwitchesOffPalettesAndAFailedStepReportsZero)
{
    ASSERT_EQ(RwEngineInit(nullptr, 0), 1);
    // The second call must fail without undoing the first, because opening has to work right after
    // it.
    EXPECT_EQ(RwEngineInit(nullptr, 0), 0);  // initialised twice
    ASSERT_EQ(RwEngineOpen(nullptr), 1);
    // Opening leaves palettes on. They go off only with a start that succeeds.
    EXPECT_TRUE(rw::Engine::paletteSupport());
    // Makes the device itself refuse to start. The engine must then still be open, so that the
    // second attempt works once the answer is cleared.
    Rec().answers[rw::DEVICESTART] = 0;
    EXPECT_EQ(RwEngineStart(), 0);
    Rec().answers.clear();
    ASSERT_EQ(RwEngineStart(), 1);
    EXPECT_FALSE(rw::Engine::paletteSupport());
    EXPECT_EQ(RwEngineStop(), 1);
    EXPECT_EQ(RwEngineClose(), 1);
    // Stop and close undo start and open, leaving the engine where init had put it.
    EXPECT_EQ(rw::Engine::state(), rw::ENGINE_INITIALIZED);
}

TEST_F(RecordingEngine, DeviceQueriesForwardToTheDevice)
{
    Start();
    Rec().answers[rw::DEVICEGETNUMVIDEOMODES] = 3;
    Rec().answers[rw::DEVICESETVIDEOMODE] = 0;
    EXPECT_EQ(RwEngineGetNumVideoModes(), 3);
    EXPECT_EQ(RwEngineSetVideoMode(7), 0);
    RwVideoMode mode = {};
    // Success returns the caller's own pointer, filled with the recording device's fixed 640 x 480
    // mode. When the device answers 0, as set below, the result is null instead.
    EXPECT_EQ(RwEngineGetVideoModeInfo(&mode, 0), &mode);
    EXPECT_EQ(mode.width, 640);
    Rec().answers[rw::DEVICEGETVIDEOMODEINFO] = 0;
    EXPECT_EQ(RwEngineGetVideoModeInfo(&mode, 5), nullptr);
}

}  // namespace
