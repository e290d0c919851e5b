// The texture dictionary store: slot search order, names, references and release
// through streaming, the current dictionary, and dictionary files read whole or in
// two halves (files written by the engine library's stream writer).

#include "src/rw/TxdStore.h"

#include "platform/rw/Stream.h"
#include "src/fakerw/fake.h"
#include "tests/rw/RwFixture.h"
#include "tests/rw/RwSamples.h"

#include <string>
#include <vector>

namespace {

// Runs the store on a live engine for each test. Setup and teardown mirror each other: the store
// opens after the engine and closes before it, so its dictionaries are released while the engine
// still exists.
class TxdStore : public rwtest::EngineTest {
protected:
    void attachPlugins() override { rwtest::attachAllPlugins(); }
    void SetUp() override
    {
        rwtest::EngineTest::SetUp();
        CTxdStore::Initialise();
    }
    void TearDown() override
    {
        CTxdStore::Shutdown();
        // The current dictionary is engine state, not the store's, so it is cleared here in case a
        // test left one set.
        RwTexDictionarySetCurrent(nullptr);
        rwtest::EngineTest::TearDown();
    }

    // A dictionary file of count 2x2 textures named t0, t1, ...
    static std::vector<uint8_t> DictionaryFile(int count)
    {
        rw::TexDictionary* d = rw::TexDictionary::create();
        for (int i = 0; i < count; ++i)
            d->add(rwtest::makeTexture(("t" + std::to_string(i)).c_str(), rw::Raster::C8888, 2, 2, uint8_t(i)));
        // The bytes are copied out before the dictionary is destroyed, so the caller owns a plain
        // buffer with no tie to the engine.
        std::vector<uint8_t> bytes = rwtest::dictBytes(d);
        d->destroy();
        return bytes;
    }

    // A read stream over the caller's bytes, closed when it leaves scope. It holds a pointer into
    // the vector, not a copy, so the vector must outlive it and must not be resized meanwhile.
    struct MemoryStream {
        explicit MemoryStream(std::vector<uint8_t>& bytes) : memory{bytes.data(), RwUInt32(bytes.size())}
        {
            stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);
        }
        ~MemoryStream()
        {
            if (stream)
                RwStreamClose(stream, nullptr);
        }
        RwMemory memory;
        RwStream* stream = nullptr;
    };
};

// The search starts after the slot taken last. With 0, 1 and 2 taken and 1 freed, "d" still gets
// 3. Slot 1 comes back only when the rest up to kSlots - 1 are used and the search starts over.
TEST_F(TxdStore, SlotsAreTakenAfterTheLastOneAndFreedOnesOnlyAfterTheSearchWraps)
{
    EXPECT_EQ(CTxdStore::AddSlot("a"), 0);
    EXPECT_EQ(CTxdStore::AddSlot("b"), 1);
    EXPECT_EQ(CTxdStore::AddSlot("c"), 2);
    CTxdStore::RemoveSlot(1);
    EXPECT_EQ(CTxdStore::GetSlotName(1), nullptr);
    EXPECT_EQ(CTxdStore::AddSlot("d"), 3);
    // Repeating the name "x" is deliberate enough to rely on: AddSlot takes a new slot for it each
    // time and does not look for an existing one.
    for (int slot = 4; slot < CTxdStore::kSlots; ++slot)
        ASSERT_EQ(CTxdStore::AddSlot("x"), slot);
    EXPECT_EQ(CTxdStore::AddSlot("again"), 1);  // wrapped
    // Full: no slot, and nothing written anywhere.
    EXPECT_EQ(CTxdStore::AddSlot("none"), -1);
    EXPECT_TRUE(rwtest::logContains("no free slot"));
}

TEST_F(TxdStore, NamesMatchWithoutCaseAndLongNamesAreCut)
{
    const int32_t generic = CTxdStore::AddSlot("generic");
    const int32_t longName = CTxdStore::AddSlot("a_name_of_well_over_twenty_characters");
    EXPECT_EQ(CTxdStore::FindSlotByName("Generic"), generic);
    EXPECT_EQ(CTxdStore::FindSlotByName("missing"), -1);
    // The stored name keeps the first 19 characters, which with the terminator makes 20 bytes.
    EXPECT_STREQ(CTxdStore::GetSlotName(longName), "a_name_of_well_over");
    EXPECT_EQ(CTxdStore::GetRefCount(longName), 0);
}

// The count goes 3, 2, 1, 0. CreateDictionary adds no reference of its own, so three AddRef calls
// and one RemoveRef leave 2 and the dictionary stays. DecrementRef brings it to 1, and the
// RemoveRef that reaches 0 drops the dictionary.
TEST_F(TxdStore, TheLastReferenceReleasesTheDictionaryThroughStreaming)
{
    const int32_t slot = CTxdStore::AddSlot("vehicles");
    ASSERT_NE(CTxdStore::CreateDictionary(slot), nullptr);
    for (int i = 0; i < 3; ++i)
        CTxdStore::AddRef(slot);
    CTxdStore::RemoveRef(slot);
    EXPECT_EQ(CTxdStore::GetRefCount(slot), 2);
    EXPECT_NE(CTxdStore::GetSlot(slot)->texDict, nullptr);
    CTxdStore::DecrementRef(slot);
    CTxdStore::RemoveRef(slot);
    EXPECT_EQ(CTxdStore::GetRefCount(slot), 0);
    EXPECT_EQ(CTxdStore::GetSlot(slot)->texDict, nullptr);
    EXPECT_STREQ(CTxdStore::GetSlotName(slot), "vehicles");  // the slot stays
}

TEST_F(TxdStore, SlotsOutsideThePoolOrFreeAreReportedAndTouchNothing)
{
    CTxdStore::AddRef(-1);
    EXPECT_TRUE(rwtest::logContains("slot >= 0"));
    // kSlots is one past the last valid index, so this checks the upper bound exactly.
    CTxdStore::AddRef(CTxdStore::kSlots);
    EXPECT_TRUE(rwtest::logContains("slot < ms_pTxdPool->GetSize()"));
    // Slot 5 is within the pool but was never taken, so the calls below must cope with a free slot
    // rather than a bad index.
    CTxdStore::AddRef(5);  // free
    CTxdStore::RemoveSlot(5);
    EXPECT_EQ(CTxdStore::GetRefCount(5), 0);
    EXPECT_EQ(CTxdStore::CreateDictionary(5), nullptr);
    EXPECT_EQ(CTxdStore::ms_pTxdPool->GetUsedCount(), 0);
}

TEST_F(TxdStore, SaveMakeCurrentAndRestore)
{
    const int32_t slot = CTxdStore::AddSlot("hud");
    rw::TexDictionary* hud = CTxdStore::CreateDictionary(slot);
    // This dictionary belongs to no slot, which shows that saving and restoring works for one the
    // store does not own.
    rw::TexDictionary* before = RwTexDictionaryCreate();
    RwTexDictionarySetCurrent(before);
    CTxdStore::SaveCurrent();
    CTxdStore::MakeCurrent(slot);
    EXPECT_EQ(RwTexDictionaryGetCurrent(), hud);
    CTxdStore::RestoreSaved();
    EXPECT_EQ(RwTexDictionaryGetCurrent(), before);
    // Cleared before the destroy, so the engine is not left with a current dictionary that no
    // longer exists.
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(before);
}

TEST_F(TxdStore, AFileReadsWholeOrInTwoHalves)
{
    std::vector<uint8_t> file = DictionaryFile(5);
    {
        MemoryStream whole(file);
        // TexDictionaryStreamRead expects the stream to stand just past the dictionary's chunk
        // header, so the chunk is found first. The two half readers below take the stream from its
        // start instead.
        ASSERT_TRUE(RwStreamFindChunk(whole.stream, rwID_TEXDICTIONARY, nullptr, nullptr));
        rw::TexDictionary* d = TexDictionaryStreamRead(whole.stream);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->count(), 5);
        RwTexDictionaryDestroy(d);
    }
    const int32_t slot = CTxdStore::AddSlot("two");
    MemoryStream first(file);
    ASSERT_TRUE(CTxdStore::ReadTxdFirstHalf(slot, first.stream));
    // With an odd count the extra texture goes to the first half: of five, t0 to t2 are read now,
    // and t3 and t4 are added to the same dictionary by the second half.
    EXPECT_EQ(CTxdStore::GetSlot(slot)->texDict->count(), 3);
    EXPECT_NE(RwTexDictionaryFindNamedTexture(CTxdStore::GetSlot(slot)->texDict, "t2"), nullptr);
    // Streaming hands the whole file over again for the second half.
    MemoryStream second(file);
    ASSERT_TRUE(CTxdStore::ReadTxdSecondHalf(slot, second.stream));
    EXPECT_EQ(CTxdStore::GetSlot(slot)->texDict->count(), 5);
    EXPECT_NE(RwTexDictionaryFindNamedTexture(CTxdStore::GetSlot(slot)->texDict, "t4"), nullptr);
    MemoryStream check(file);
    EXPECT_TRUE(CTxdStore::CheckTxdStream(slot, check.stream));
}

TEST_F(TxdStore, DamagedFilesGiveNoDictionary)
{
    std::vector<uint8_t> good = DictionaryFile(3);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* log;
    };
    // Cutting inside a texture, not between two, makes the read fail partway, after some of the
    // dictionary has been read.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));  // inside the second texture
    std::vector<uint8_t> moreCounted = good;
    const uint32_t many = 0x7FFFFFFF;
    // Two chunk headers of 12 bytes each, the dictionary's and its struct's, come before the
    // count, hence offset 24.
    std::memcpy(moreCounted.data() + 24, &many, 4);  // the struct's count
    std::vector<uint8_t> notDictionary = good;
    // The first byte is the low byte of the chunk type. A dictionary is 0x16 (22), so 23 makes it
    // another kind of chunk.
    notDictionary[0] = 23;
    const Case cases[] = {
        {"truncated", truncated, "could not be read"},
        {"count beyond the file", moreCounted, "could not be read"},
        {"no dictionary chunk", notDictionary, "Failed to load TXD"},
    };
    for (const Case& c : cases) {
        // Two cases expect the same message, so without clearing the log the second could pass on
        // the first one's text.
        rwtest::capturedLog().clear();
        // The stream needs writable bytes and the case is const, so each case reads from its own
        // copy.
        std::vector<uint8_t> bytes = c.bytes;
        const int32_t slot = CTxdStore::AddSlot(c.name);
        MemoryStream stream(bytes);
        EXPECT_FALSE(CTxdStore::ReadTxdFirstHalf(slot, stream.stream)) << c.name;
        EXPECT_EQ(CTxdStore::GetSlot(slot)->texDict, nullptr) << c.name;
        EXPECT_TRUE(rwtest::logContains(c.log)) << c.name;
    }
}

}  // namespace
