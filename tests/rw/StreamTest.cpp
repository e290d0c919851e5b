/*
 * Checks the stream layer by itself, without starting an engine: decoding of library ids, memory
 * and file streams, the search for a chunk, and the scope that limits reads to one chunk. Most
 * tests write with one stream and read the bytes back through another. Several data layouts are
 * chosen so that a wrong position shows up as a wrong value or count.
 */
#include "RwFixture.h"

#include "platform/rw/Stream.h"

#include <cstring>
#include <vector>

using namespace rw;

namespace {

std::vector<uint8> bytesOf(StreamMemory& s) { return {s.data(), s.data() + s.dataLength()}; }

}  // namespace

TEST(RwStreamVersion, LibraryIdDecodesByTheEngineRule)
{
    struct Case {
        uint32 id, version;
    };
    // An id with an empty upper half is the old form, so 0x0310 becomes 0x31000. In the new form
    // the version is packed into the upper half: 0x1803 gives 0x36003.
    const Case cases[] = {
        {0x0310, 0x31000},      // old form: id shifted left by 8
        {0xFFFF, 0xFFFF00},
        {0x1803FFFF, 0x36003},  // new form
        {0x0C02FFFF, 0x33002},
        {versionToLibraryId(kLibraryVersion, kLibraryBuild), kLibraryVersion},
    };
    for (const Case& c : cases)
        EXPECT_EQ(libraryIdToVersion(c.id), c.version) << std::hex << c.id;
}

TEST(RwStreamMemory, WritesGrowAndReadBackLittleEndian)
{
    StreamMemory w;
    ASSERT_TRUE(w.open(nullptr, 0, STREAMWRITE));
    // The product wraps at 32 bits for larger i, equally in both loops. From 256 on the bytes of a
    // word differ, as in 0x01010100, so a swapped order would be noticed.
    for (uint32 i = 0; i < 1000; i++)
        ASSERT_TRUE(w.writeU32(i * 0x01010101u));
    ASSERT_EQ(w.dataLength(), 4000u);
    EXPECT_EQ(w.data()[4], 1);
    EXPECT_EQ(w.data()[7], 1);
    std::vector<uint8> copy = bytesOf(w);
    StreamMemory r;
    ASSERT_TRUE(r.open(copy.data(), uint32(copy.size()), STREAMREAD));
    for (uint32 i = 0; i < 1000; i++) {
        uint32 v;
        ASSERT_TRUE(r.readU32(&v));
        ASSERT_EQ(v, i * 0x01010101u);
    }
    uint32 v;
    EXPECT_FALSE(r.readU32(&v));
    EXPECT_TRUE(r.eof());
}

TEST(RwStreamMemory, SeekOutsideTheDataIsRefused)
{
    uint8 data[8] = {};
    StreamMemory r;
    ASSERT_TRUE(r.open(data, 8, STREAMREAD));
    EXPECT_FALSE(r.seek(-1));
    EXPECT_FALSE(r.seek(9));
    // The end itself is a valid position, and the two refused seeks have not moved the stream.
    EXPECT_TRUE(r.seek(8));
    EXPECT_EQ(r.position(), 8u);
}

TEST(RwChunks, FindChunkSkipsOtherChunksAndStopsAtTypeZero)
{
    StreamMemory w;
    ASSERT_TRUE(w.open(nullptr, 0, STREAMWRITE));
    writeChunkHeader(&w, 7, 4);
    w.writeU32(0xAAAAAAAA);
    writeChunkHeader(&w, ID_CLUMP, 0);
    writeChunkHeader(&w, 0, 0);
    writeChunkHeader(&w, ID_GEOMETRY, 0);
    std::vector<uint8> bytes = bytesOf(w);

    StreamMemory r;
    r.open(bytes.data(), uint32(bytes.size()), STREAMREAD);
    // The odd start value shows that the length 0 really was written by the search.
    uint32 length = 99, version = 0;
    ASSERT_TRUE(findChunk(&r, ID_CLUMP, &length, &version));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(version, kLibraryVersion);
    // Opening again returns to the start, so this search passes the clump and must stop at the
    // type 0 header, although a geometry chunk follows it.
    r.open(bytes.data(), uint32(bytes.size()), STREAMREAD);
    EXPECT_FALSE(findChunk(&r, ID_GEOMETRY, nullptr, nullptr));
}

TEST(RwChunks, FindChunkGivesUpOnAChunkLongerThanTheStream)
{
    StreamMemory w;
    w.open(nullptr, 0, STREAMWRITE);
    // The claimed length far exceeds the 4 bytes that follow, so the clump header behind them must
    // not be found.
    writeChunkHeader(&w, 7, 0x7FFFFFFF);
    w.writeU32(1);
    writeChunkHeader(&w, ID_CLUMP, 0);
    std::vector<uint8> bytes = bytesOf(w);
    StreamMemory r;
    r.open(bytes.data(), uint32(bytes.size()), STREAMREAD);
    EXPECT_FALSE(findChunk(&r, ID_CLUMP, nullptr, nullptr));
}

TEST(RwChunks, ScopeBoundsReadsAndSkipsWhatWasLeftUnread)
{
    uint8 data[16];
    for (int i = 0; i < 16; i++)
        data[i] = uint8(i);
    StreamMemory r;
    r.open(data, 16, STREAMREAD);
    {
        ChunkScope scope(&r, 6);
        ASSERT_TRUE(scope.fits());
        uint8 buf[16];
        EXPECT_EQ(r.read(buf, 16), 6u);
        // The scope is used up at byte 6, so even one byte further is refused, although the stream
        // itself has 10 more.
        EXPECT_FALSE(r.seek(1));
        {
            ChunkScope tooBig(&r, 1);
            EXPECT_FALSE(tooBig.fits());
        }
    }
    EXPECT_EQ(r.position(), 6u);
    {
        // Covers bytes 6 to 9. One is read and the closing scope skips the other three, which
        // leaves the position at 10.
        ChunkScope scope(&r, 4);
        uint8 b;
        r.read(&b, 1);
        EXPECT_EQ(b, 6);
    }
    EXPECT_EQ(r.position(), 10u);
    uint8 rest[16];
    // With no scope open the stream's own end is the limit again: 16 less 10 leaves 6.
    EXPECT_EQ(r.read(rest, 16), 6u);
}

TEST(RwStreamFile, WritesAndReadsAFile)
{
    std::string path = ::testing::TempDir() + "rw_stream_file.bin";
    {
        // The inner block ends the writer, and with it closes the file, before the same path is
        // opened for reading.
        StreamFile f;
        ASSERT_TRUE(f.open(path.c_str(), STREAMWRITE));
        writeChunkHeader(&f, ID_TEXDICTIONARY, 4);
        f.writeU32(3);
    }
    StreamFile f;
    ASSERT_TRUE(f.open(path.c_str(), STREAMREAD));
    uint32 length;
    ASSERT_TRUE(findChunk(&f, ID_TEXDICTIONARY, &length, nullptr));
    uint32 v;
    ASSERT_TRUE(f.readU32(&v));
    EXPECT_EQ(v, 3u);
    EXPECT_TRUE(f.eof());
    StreamFile missing;
    EXPECT_FALSE(missing.open((path + ".none").c_str(), STREAMREAD));
}
