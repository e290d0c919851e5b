// Streams through the RW-style interface: opening files and memory, the chunk search,
// and the readers that take a found chunk (clumps, geometries, native textures) on
// good, truncated, lying and garbage input.

#include "src/fakerw/fake.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "tests/rw/RwSamples.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The engine started on the default platform (software rasters) with every plugin the
// game attaches; a fresh data folder.
class FakeRwStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the Xs, so this has to be a writable array and not a
        // literal.
        char pattern[] = "/tmp/fakerw-streams-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir = pattern;
        Skel_SetDataDirectory(dataDir.c_str());
        // The readers' refusals are expected here; keep them off the test output.
        DebugLog_SetSink([](const char*) {});
        ASSERT_EQ(RwEngineInit(nullptr, 0), 1);
        // The plugins go between init and open, because they add their data to the engine's
        // objects before any object is made.
        ASSERT_EQ(RpHAnimPluginAttach(), 1);
        ASSERT_EQ(RpSkinPluginAttach(), 1);
        ASSERT_EQ(RpMatFXPluginAttach(), 1);
        ASSERT_EQ(RpAnisotPluginAttach(), 1);
        ASSERT_EQ(RpWorldPluginAttach(), 1);
        ASSERT_EQ(RwEngineOpen(nullptr), 1);
        ASSERT_EQ(RwEngineStart(), 1);
    }
    void TearDown() override
    {
        RwEngineTerm();
        // Comes after the engine is shut down, so anything logged on the way out stays off the
        // output too.
        DebugLog_SetSink(nullptr);
        std::string command = "rm -rf '" + dataDir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string Path(const std::string& relative) const { return dataDir + "/" + relative; }
    // Follows links and answers false for any failure of stat, not just for a missing file.
    bool Exists(const std::string& path) const
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // Writes below the data folder. A failed assertion returns from this helper only, and the test
    // goes on.
    void WriteFile(const std::string& relative, const std::string& bytes)
    {
        FILE* f = std::fopen(Path(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    std::string dataDir;
};

// Reads in steps of 64 bytes. The last step may be shorter, and a count of 0 marks the end.
std::string ReadAll(RwStream* stream)
{
    std::string out;
    char buffer[64];
    RwUInt32 n;
    while ((n = RwStreamRead(stream, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    return out;
}

TEST_F(FakeRwStreams, UnknownStreamTypesAndAccessesAreRefusedWithoutTouchingTheFileSystem)
{
    struct Case {
        int type, access;
    };
    // The accesses 0 and 4 lie outside the known ones, and the types are ones that are not
    // supported. The last row passes a file name where a memory stream expects an RwMemory, so the
    // access must be refused before the argument is looked at.
    const Case cases[] = {{rwSTREAMFILENAME, 4},     {rwSTREAMFILENAME, 0}, {rwSTREAMFILE, rwSTREAMWRITE},
                          {rwNASTREAM, rwSTREAMWRITE}, {4, rwSTREAMWRITE},    {rwSTREAMMEMORY, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(RwStreamOpen(RwStreamType(c.type), RwStreamAccessType(c.access), "made.bin"), nullptr)
            << c.type << " " << c.access;
        EXPECT_FALSE(Exists(Path("made.bin"))) << c.type << " " << c.access;
    }
}

TEST_F(FakeRwStreams, AFileStreamFindsItsPathInAnyLetterCaseUnderTheDataFolder)
{
    ASSERT_EQ(mkdir(Path("Models").c_str(), 0755), 0);
    WriteFile("Models/Thing.dat", "abc");
    // Backslashes and capitals both have to be resolved to "Models/Thing.dat" on a file system
    // that tells letter case apart.
    RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, "MODELS\\THING.DAT");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(stream), "abc");
    EXPECT_EQ(RwStreamClose(stream, nullptr), 1);

    // Appending must find the existing file too. Creating a new "models/thing.DAT" would leave the
    // two parts in separate files, and the read below would not give "abcdef".
    stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMAPPEND, "models/thing.DAT");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(RwStreamWrite(stream, "def", 3), stream);
    RwStreamClose(stream, nullptr);
    stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, "models/thing.dat");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(stream), "abcdef");
    RwStreamClose(stream, nullptr);

    EXPECT_EQ(RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, "models/missing.dat"), nullptr);
}

TEST_F(FakeRwStreams, APathLeavingTheDataFolderIsRefused)
{
    // A sibling of the data folder, sharing its unique name as a prefix. The relative form steps
    // up with ".." and then uses only the part after the last slash.
    const std::string outside = dataDir + "-escape.bin";
    const std::string name = "../" + outside.substr(outside.rfind('/') + 1);
    EXPECT_EQ(RwStreamOpen(rwSTREAMFILENAME, rwSTREAMWRITE, name.c_str()), nullptr);
    EXPECT_FALSE(Exists(outside));
}

TEST_F(FakeRwStreams, ALinkLeadingOutOfTheDataFolderOpensNothingAndNeverTheWorkingDirectorysFile)
{
    // The same name in the working directory must not stand in for the refused link.
    char cwdPattern[] = "/tmp/fakerw-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(cwdPattern), nullptr);
    const std::string cwd = cwdPattern;
    const std::string outside = dataDir + "-secret.txt";
    // Back to the first working directory and nothing left behind, however the test ends.
    struct Restore {
        char previous[4096];
        std::string cwd, outside;
        // Goes back first and deletes afterwards, so the process never stands in a removed folder.
        // If that fails it aborts, because later tests would run from the wrong place.
        ~Restore()
        {
            if (chdir(previous) != 0)
                std::abort();
            std::remove(outside.c_str());
            if (std::system(("rm -rf '" + cwd + "'").c_str()) != 0)
                std::abort();
        }
    } restore{{}, cwd, outside};
    // The old directory has to be noted before the change below.
    ASSERT_NE(getcwd(restore.previous, sizeof restore.previous), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    {
        FILE* f = std::fopen(outside.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("outside", f);
        std::fclose(f);
        // A relative name, so this file lands in the new working directory and not in the data
        // folder.
        f = std::fopen("link.dat", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("working directory", f);
        std::fclose(f);
    }
    // This link has the same name, but it lies in the data folder and points outside it.
    ASSERT_EQ(symlink(outside.c_str(), Path("link.dat").c_str()), 0);

    // The exact spelling and the one needing a search without regard to case may take different
    // ways to the file, so both are tried.
    EXPECT_EQ(RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, "link.dat"), nullptr);
    EXPECT_EQ(RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, "LINK.DAT"), nullptr);

    // A link that stays inside keeps working.
    WriteFile("real.dat", "inside");
    ASSERT_EQ(symlink(Path("real.dat").c_str(), Path("alias.dat").c_str()), 0);
    RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, "alias.dat");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(stream), "inside");
    RwStreamClose(stream, nullptr);
}

TEST_F(FakeRwStreams, AMemoryStreamReadsSkipsAndRefusesToSkipPastItsEnd)
{
    uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    RwMemory memory = {bytes, sizeof bytes};
    RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);
    ASSERT_NE(stream, nullptr);
    uint8_t got[4] = {};
    EXPECT_EQ(RwStreamRead(stream, got, 4), 4u);
    EXPECT_EQ(got[3], 3);
    // Four bytes were read and four are skipped, so the position is now 8 of 10.
    EXPECT_EQ(RwStreamSkip(stream, 4), stream);
    // 8 + 5 = 13 would pass the end. The refusal must not move the position, because the next read
    // still has to give the last two bytes, 8 and 9.
    EXPECT_EQ(RwStreamSkip(stream, 5), nullptr);
    EXPECT_EQ(RwStreamRead(stream, got, 4), 2u);
    EXPECT_EQ(got[0], 8);
    EXPECT_EQ(RwStreamClose(stream, nullptr), 1);

    EXPECT_EQ(RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, nullptr), nullptr);
}

// Appends the 12 bytes of a chunk header: three 32-bit words, each with its lowest byte first. The
// body has to be added by the caller.
void PutHeader(std::vector<uint8_t>& out, uint32_t type, uint32_t length, uint32_t libraryId)
{
    for (uint32_t word : {type, length, libraryId})
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(word >> (8 * i)));
}

// A stream to search for a clump. The length and version matter only when found is true.
struct ChunkCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool found;
    uint32_t length, version;
};

TEST_F(FakeRwStreams, TheChunkSearchSkipsOtherChunksAndStopsAtTypeZeroOrTheEnd)
{
    std::vector<ChunkCase> cases;
    {
        // The search must step over 12 bytes of header and 4 of body to reach the clump. Its
        // library id 0x1803FFFF has to come back as version 0x36003.
        ChunkCase c = {"AfterAnotherChunk", {}, true, 3, 0x36003};
        PutHeader(c.bytes, 5, 4, 0x1803FFFF);
        c.bytes.insert(c.bytes.end(), 4, 0xEE);
        PutHeader(c.bytes, rwID_CLUMP, 3, 0x1803FFFF);
        c.bytes.insert(c.bytes.end(), 3, 0);
        cases.push_back(c);
    }
    {
        // A short library id is converted in its own way: 0x0310 becomes 0x31000, which is the id
        // shifted left by 8 bits.
        ChunkCase c = {"OldLibraryId", {}, true, 0, 0x31000};
        PutHeader(c.bytes, rwID_CLUMP, 0, 0x0310);
        cases.push_back(c);
    }
    {
        // A clump does follow, but a zero type ends the search before it.
        ChunkCase c = {"TypeZeroFirst", {}, false, 0, 0};
        PutHeader(c.bytes, 0, 0, 0x0310);
        PutHeader(c.bytes, rwID_CLUMP, 0, 0x0310);
        cases.push_back(c);
    }
    {
        // The chunk claims 1000 bytes when only the 12 of the next header are left, so the skip
        // fails and the clump behind it is not found.
        ChunkCase c = {"SkippedChunkRunsPastTheEnd", {}, false, 0, 0};
        PutHeader(c.bytes, 5, 1000, 0x0310);
        PutHeader(c.bytes, rwID_CLUMP, 0, 0x0310);
        cases.push_back(c);
    }
    cases.push_back({"Empty", {}, false, 0, 0});
    {
        ChunkCase c = {"HalfAHeader", {}, false, 0, 0};
        PutHeader(c.bytes, rwID_CLUMP, 0, 0x0310);
        // Leaves 6 of the header's 12 bytes, enough for the type but not for the length.
        c.bytes.resize(6);
        cases.push_back(c);
    }
    for (ChunkCase& c : cases) {
        // For the empty case the length is 0 and the data pointer may be null. The stream must
        // open even so.
        RwMemory memory = {c.bytes.data(), RwUInt32(c.bytes.size())};
        RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);
        ASSERT_NE(stream, nullptr) << c.name;
        // Start values that no case expects, so an output left unwritten is noticed.
        RwUInt32 length = 99, version = 99;
        EXPECT_EQ(RwStreamFindChunk(stream, rwID_CLUMP, &length, &version), c.found ? 1 : 0) << c.name;
        if (c.found) {
            EXPECT_EQ(length, c.length) << c.name;
            EXPECT_EQ(version, c.version) << c.name;
        }
        RwStreamClose(stream, nullptr);
    }
}

// A chunk's bytes as the engine writes them.
std::vector<uint8_t> Written(const std::function<bool(rw::Stream*)>& write)
{
    // Starts without a buffer and lets the stream make its own. The bytes are copied into the
    // returned vector before the stream goes out of scope.
    rw::StreamMemory s;
    s.open(nullptr, 0, rw::STREAMWRITE);
    EXPECT_TRUE(write(&s));
    return {s.data(), s.data() + s.dataLength()};
}

void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Each byte is widened to an unsigned word before it is shifted. As a plain int, a high byte
// shifted by 24 could run into the sign bit.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Finds the chunk and runs the reader; true when it produced an object (released).
using Reader = bool (*)(RwStream* stream);

bool ReadClump(RwStream* stream)
{
    RpClump* clump = RpClumpStreamRead(stream);
    if (clump)
        RpClumpDestroy(clump);
    return clump != nullptr;
}

bool ReadGeometry(RwStream* stream)
{
    RpGeometry* geometry = RpGeometryStreamRead(stream);
    if (geometry)
        RpGeometryDestroy(geometry);
    return geometry != nullptr;
}

bool ReadTexture(RwStream* stream)
{
    // A non-null start value that is no texture. A failed read must set it to null, since the next
    // check demands that the result and the pointer agree.
    RwTexture* texture = reinterpret_cast<RwTexture*>(1);
    const bool ok = RwTextureStreamReadNative(stream, &texture);
    EXPECT_EQ(ok, texture != nullptr);
    if (texture)
        RwTextureDestroy(texture);
    return ok;
}

// Does the whole round for one reader: open, search, read, close. The const_cast is needed because
// RwMemory takes a writable pointer, though the stream is opened for reading.
bool ReadChunk(const std::vector<uint8_t>& bytes, uint32_t type, Reader reader)
{
    RwMemory memory = {const_cast<uint8_t*>(bytes.data()), RwUInt32(bytes.size())};
    RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);
    if (!stream)
        return false;
    // The reader runs only when the chunk was found, with the stream standing just behind its
    // header. The stream is closed either way.
    const bool ok = RwStreamFindChunk(stream, type, nullptr, nullptr) && reader(stream);
    RwStreamClose(stream, nullptr);
    return ok;
}

struct ReaderCase {
    const char* name;
    uint32_t type;
    Reader reader;
    std::vector<uint8_t> bytes;
};

// Builds one good sample for each reader with the engine's own writers, so the engine must be
// running. Only the bytes are kept: the objects are released before returning.
std::vector<ReaderCase> ReaderCases()
{
    std::vector<ReaderCase> cases;
    rw::Texture* texture = rwtest::makeTexture("quads", rw::Raster::C8888, 4, 4, 3);
    cases.push_back({"NativeTexture", rwID_TEXTURENATIVE, ReadTexture,
                     Written([&](rw::Stream* s) { return texture->streamWriteNative(s); })});
    rw::Geometry* geometry = rwtest::makeGeometry(6, true, texture);
    cases.push_back({"Geometry", rwID_GEOMETRY, ReadGeometry,
                     Written([&](rw::Stream* s) { return geometry->streamWrite(s); })});
    geometry->destroy();
    rw::Clump* clump = rwtest::makeClump(texture);
    cases.push_back({"Clump", rwID_CLUMP, ReadClump, Written([&](rw::Stream* s) { return clump->streamWrite(s); })});
    clump->destroy();
    texture->destroy();
    return cases;
}

TEST_F(FakeRwStreams, ReadersTakeWholeChunksAndRefuseEveryTruncation)
{
    for (const ReaderCase& c : ReaderCases()) {
        // The whole chunk has to be accepted first, or the refusals below would prove nothing
        // about the cuts.
        ASSERT_TRUE(ReadChunk(c.bytes, c.type, c.reader)) << c.name;
        // Tries every length from 0 to one byte short, so the cuts fall inside headers, between
        // parts and in the middle of values.
        for (size_t n = 0; n < c.bytes.size(); ++n) {
            const std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + long(n));
            EXPECT_FALSE(ReadChunk(cut, c.type, c.reader)) << c.name << " cut at " << n;
        }
    }
}

TEST_F(FakeRwStreams, ReadersSurviveGarbageBodiesAndLyingWords)
{
    // A fixed seed gives the same garbage on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator with unsigned wrap-around. It hands out the upper half,
    // because the low bits of such a sequence repeat after a short time.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (const ReaderCase& c : ReaderCases()) {
        // Every word overwritten in turn with values that lie about sizes and counts.
        for (size_t at = 12; at + 4 <= c.bytes.size(); at += 4) {
            // Covers nothing, one, both kinds of huge count and one more than the true value.
            // Starting at offset 12 leaves the chunk's own header intact, so the search still
            // finds it and the reader gets to see the lie.
            for (uint32_t lie : {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, GetU32(c.bytes, at) + 1}) {
                std::vector<uint8_t> bad = c.bytes;
                SetU32(bad, at, lie);
                // The result is left open, since some lies do no harm, such as a 0 written over a
                // 0. What counts is that the reader returns.
                ReadChunk(bad, c.type, c.reader);
            }
        }
        for (int round = 0; round < 50; ++round) {
            // Keeps the true header, so the reader is reached and has to refuse the random body
            // itself.
            std::vector<uint8_t> bad(c.bytes.begin(), c.bytes.begin() + 12);
            for (size_t i = 12; i < c.bytes.size(); ++i)
                bad.push_back(uint8_t(next()));
            EXPECT_FALSE(ReadChunk(bad, c.type, c.reader)) << c.name;
        }
    }
}

TEST_F(FakeRwStreams, AReaderKeepsInsideTheFoundChunkAndLeavesTheStreamAtItsEnd)
{
    std::vector<ReaderCase> cases = ReaderCases();
    for (const ReaderCase& c : cases) {
        // Four unknown bytes at the end of the body, then the next chunk.
        std::vector<uint8_t> bytes = c.bytes;
        // The length stands at offset 4 of the header. It grows by the four bytes added next, so a
        // body of 100 would now claim 104.
        SetU32(bytes, 4, GetU32(bytes, 4) + 4);
        bytes.insert(bytes.end(), 4, 0xAB);
        PutHeader(bytes, 0x99, 0, 0x1803FFFF);
        RwMemory memory = {bytes.data(), RwUInt32(bytes.size())};
        RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(RwStreamFindChunk(stream, c.type, nullptr, nullptr), 1) << c.name;
        EXPECT_TRUE(c.reader(stream)) << c.name;
        // Succeeds only if the reader moved to the end of its chunk. Stopping before the four
        // extra bytes would make the search take them for the start of a header.
        EXPECT_EQ(RwStreamFindChunk(stream, 0x99, nullptr, nullptr), 1) << c.name;
        RwStreamClose(stream, nullptr);

        // A body longer than its chunk says is refused.
        std::vector<uint8_t> shortChunk = c.bytes;
        // The bytes are all still there, so running out of stream cannot cause the refusal. The
        // reader has to respect the length its chunk states.
        SetU32(shortChunk, 4, GetU32(shortChunk, 4) - 4);
        EXPECT_FALSE(ReadChunk(shortChunk, c.type, c.reader)) << c.name;
    }
}

}  // namespace
