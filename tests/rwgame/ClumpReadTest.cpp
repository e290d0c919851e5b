// The game's clump reading: a clump file from the engine writer read in two steps
// gives the same clump as the engine's reader; damaged files and a second step with
// no first give nothing (and leak nothing under the sanitizers); single atomics with
// an embedded geometry or an over-long record; aligned blocks.

#include "src/rw/ClumpRead.h"
#include "src/rw/MemoryMgr.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Stream.h"
#include "tests/rw/RwFixture.h"
#include "tests/rw/RwSamples.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class ClumpRead : public rwtest::EngineTest {
protected:
    void attachPlugins() override { rwtest::attachAllPlugins(); }
    void TearDown() override
    {
        ClumpRead_Cancel();
        rwtest::EngineTest::TearDown();
    }

    static Bytes File()
    {
        rw::Clump* clump = rwtest::makeClump(nullptr);
        Bytes bytes = rwtest::clumpBytes(clump);
        clump->destroy();
        return bytes;
    }

    // Both steps over one stream opened at the clump chunk's body.
    static rw::Clump* ReadInTwoSteps(const Bytes& file)
    {
        rw::StreamMemory s;
        s.open(file.data(), uint32_t(file.size()), rw::STREAMREAD);
        uint32_t length = 0;
        if (!rw::findChunk(&s, rw::ID_CLUMP, &length, nullptr) || !ClumpRead_Start(&s))
            return nullptr;
        // Streaming hands over a new stream for the second step.
        rw::StreamMemory again;
        again.open(file.data(), uint32_t(file.size()), rw::STREAMREAD);
        return ClumpRead_Finish(&again);
    }

    static int CountFrames(rw::Frame* frame)
    {
        int count = 0;
        for (; frame; frame = frame->next)
            count += 1 + CountFrames(frame->child);
        return count;
    }
};

TEST_F(ClumpRead, TwoStepsGiveWhatTheEngineReaderGives)
{
    const Bytes file = File();
    rw::Clump* engine = rwtest::readClump(file);
    rw::Clump* ours = ReadInTwoSteps(file);
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->countAtomics(), engine->countAtomics());
    EXPECT_EQ(CountFrames(ours->getFrame()), CountFrames(engine->getFrame()));
    for (rw::Atomic *a = ours->atomicHead, *b = engine->atomicHead; a && b; a = a->inClumpNext, b = b->inClumpNext) {
        EXPECT_EQ(a->geometry->numVertices, b->geometry->numVertices);
        EXPECT_EQ(a->geometry->refCount, 1);  // only the atomic holds it
        EXPECT_NE(a->getFrame(), nullptr);
    }
    ours->destroy();
    engine->destroy();
}

TEST_F(ClumpRead, DamagedFilesAndAMissingFirstStepGiveNothing)
{
    EXPECT_EQ(ClumpRead_Finish(nullptr), nullptr);
    rw::StreamMemory empty;
    empty.open(nullptr, 0, rw::STREAMREAD);
    EXPECT_EQ(ClumpRead_Finish(&empty), nullptr);
    EXPECT_TRUE(rwtest::logContains("second step without a first"));

    const Bytes file = File();
    // Cut inside the atomics: the first step reads, the second fails.
    const Bytes cut(file.begin(), file.end() - 40);
    EXPECT_EQ(ReadInTwoSteps(cut), nullptr);
    // Cut inside the frame list: the first step fails.
    const Bytes early(file.begin(), file.begin() + 60);
    EXPECT_EQ(ReadInTwoSteps(early), nullptr);
}

Bytes AtomicBody(uint32_t structLength, uint32_t frameIndex, bool embeddedGeometry)
{
    rw::StreamMemory s;
    s.open(nullptr, 0, rw::STREAMWRITE);
    rw::writeChunkHeader(&s, rw::ID_STRUCT, structLength);
    const uint32_t record[4] = {frameIndex, 0, 5, 0};
    s.write(record, sizeof record);
    for (uint32_t i = 16; i < structLength; ++i)
        s.write("\0", 1);
    if (embeddedGeometry) {
        rw::Geometry* g = rwtest::makeGeometry(4, false, nullptr);
        g->streamWrite(&s);
        g->destroy();
    }
    return Bytes(s.data(), s.data() + s.dataLength());
}

TEST_F(ClumpRead, OneAtomicWithItsEmbeddedGeometryOrAnOverlongRecord)
{
    rw::Frame* frame = rw::Frame::create();
    rw::Frame* frameArray[1] = {frame};
    const ClumpFrameList frames = {frameArray, 1};
    const ClumpGeometryList none = {nullptr, 0};
    struct Case {
        const char* name;
        Bytes body;
        bool reads;
        const char* log;
    };
    const Case cases[] = {
        {"embedded geometry", AtomicBody(16, 0, true), true, nullptr},
        {"record of 24 bytes", AtomicBody(24, 0, true), true, "size <= sizeof(rpAtomicBinary)"},
        {"frame index outside", AtomicBody(16, 3, true), false, "a.frameIndex < frmList->numFrames"},
        {"no geometry", AtomicBody(16, 0, false), false, nullptr},
    };
    for (const Case& c : cases) {
        rwtest::capturedLog().clear();
        rw::StreamMemory s;
        s.open(c.body.data(), uint32_t(c.body.size()), rw::STREAMREAD);
        rw::Atomic* atomic = ClumpAtomicStreamRead(&s, &frames, &none);
        EXPECT_EQ(atomic != nullptr, c.reads) << c.name;
        if (c.log) {
            EXPECT_TRUE(rwtest::logContains(c.log)) << c.name;
        }
        if (atomic) {
            EXPECT_EQ(atomic->getFrame(), frame) << c.name;
            EXPECT_EQ(atomic->geometry->refCount, 1) << c.name;
            atomic->destroy();
        }
    }
    frame->destroy();
}

TEST(AlignedBlocks, KeepTheirBlockStartBeforeTheAddress)
{
    void* p = RwMallocAlign(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    void* start = nullptr;
    std::memcpy(&start, static_cast<uint8_t*>(p) - 8, sizeof start);
    EXPECT_GE(p, static_cast<void*>(static_cast<uint8_t*>(start) + 8));
    EXPECT_LT(static_cast<uint8_t*>(p), static_cast<uint8_t*>(start) + 8 + 64);
    EXPECT_GE(RwMallocAlign_HighWater(), reinterpret_cast<uintptr_t>(p) + 100);
    std::memset(p, 0xAB, 100);  // the whole size is usable
    RwFreeAlign(p);
    EXPECT_EQ(RwMallocAlign(16, 48), nullptr);  // no power of two
    RwFreeAlign(nullptr);                       // reported, ignored
}

}  // namespace
