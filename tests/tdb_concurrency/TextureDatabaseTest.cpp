// Texture databases on the headless device: reduced image first, the full image after
// the reader brought it, the release walk, the "replaceme" fallback, refused records,
// and the reader thread's hand-over. Fixtures are written in the format the device
// picks, by tools/texdb.

#include "src/fakerw/fake.h"
#include "src/skel/apple/CasePath.h"
#include "src/tdb/TexDbImage.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tools/texdb/TexDbWriter.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using namespace devicetest;
using TDB = TextureDatabaseRuntime;

// The fixture's tests write small databases of generated images under a temporary data directory,
// open them by the same relative path inside Frame, and keep what they see in locals that are
// checked once the frame has ended. A lookup gives the reduced image and queues the full one;
// SendRequests or Update hands the queue to the reader thread, and ProcessLoadedTextures or Update
// applies what it brought. In textures made by Texture(), the raster's width tells which image is
// in use: 4 for reduced, 16 for full. Each texture a lookup returns carries a reference that the
// test gives back with RwTextureDestroy.
constexpr uint32_t kRed = 0xFF0000FF;

// Holds the temporary directory and the device's format name that the helpers below write with.
// Databases opened in a test stay open until TearDown, unless the test shuts them down itself.
class TextureDatabase : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/texdb-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir = pattern;
        // Read before the directory is replaced, so that TearDown can put the old setting back for
        // the tests that follow.
        previousDataDir = Skel_GetDataDirectory();
        Skel_SetDataDirectory(dataDir.c_str());
        Frame([] { TDB::StartStreamingThread(); });
        // The one name serves both the compressed records and the database files, so what Write
        // produces is what the runtime looks for on this device.
        format = TDB::GetFormatName(TDB::GetFormat());
    }

    void TearDown() override
    {
        // Shutdown comes first and inside a frame: it stops the reader thread, which may still be
        // reading files, before their folder is deleted and the device goes down.
        Frame([] { TDB::Shutdown(); });
        Skel_SetDataDirectory(previousDataDir.c_str());
        // With an error code remove_all reports a failure instead of throwing, so the device is
        // still torn down when the folder can't be removed.
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        Gl3DeviceTest::TearDown();
    }

    // A compressed image in the device's format, or RGBA8 where no writer exists for it.
    TexDbWriterImage Solid(uint32_t size, uint32_t levels, uint32_t rgba = kRed) const
    {
        if (format == "pvrtc")
            return TexDbWriter_SolidRgba8(size, size, levels, rgba);
        return TexDbWriter_SolidCompressed(format, size, size, levels, rgba);
    }

    // A texture with a 4x4 reduced image and a 16x16 full image of 5 levels.
    TexDbWriterTexture Texture(const std::string& name) const
    {
        return {name, TexDbWriter_Record(Solid(4, 1)), TexDbWriter_Record(Solid(16, 5))};
    }

    // The base is relative to the data directory here, exactly as TDB::Open takes it. A failed
    // ASSERT returns from this helper only; the calling test is marked failed but runs on.
    void Write(const std::string& base, const std::vector<TexDbWriterTexture>& textures, bool withFull = true)
    {
        ASSERT_TRUE(TexDbWriter_WriteDatabase(dataDir + "/" + base, format, textures, withFull));
    }

    // A database of count textures named t0, t1, ...
    void WriteNumbered(const std::string& base, int count)
    {
        std::vector<TexDbWriterTexture> textures;
        for (int i = 0; i < count; ++i)
            textures.push_back(Texture("t" + std::to_string(i)));
        Write(base, textures);
    }
    // How many of the textures show their full image.
    static int FullCount(const std::vector<rw::Texture*>& textures)
    {
        int count = 0;
        // Counts by the 16-pixel width of Texture()'s full image, so it suits only textures made
        // that way, and none may be null.
        for (rw::Texture* t : textures)
            count += t->raster->width == 16;
        return count;
    }

    // A copy of a texture's state at one moment. The numbers have to be copied because the full
    // image later goes into the same raster: a width read through the pointer after the flush
    // would be 16, while the copy still says 4.
    struct Seen {
        rw::Texture* texture = nullptr;
        rw::Raster* raster = nullptr;
        int width = 0, levels = 0, refCount = 0, filter = 0;
    };
    // A null texture gives a Seen of nulls and zeros, so a failed lookup shows up in the
    // assertions after the frame and not as a crash inside it.
    static Seen Look(rw::Texture* texture)
    {
        Seen seen;
        seen.texture = texture;
        if (texture) {
            seen.raster = texture->raster;
            seen.width = texture->raster->width;
            seen.levels = texture->raster->getNumLevels();
            seen.refCount = texture->refCount;
            seen.filter = texture->getFilter();
        }
        return seen;
    }

    std::string dataDir;
    std::string previousDataDir;
    std::string format;
};

// A plain TEST under its own suite name, since googletest does not let TEST and TEST_F share one.
// ChooseFormat works from the three flags alone, so no device is needed.
TEST(TextureDatabaseFormat, FollowsTheDeviceCapabilitiesInOrder)
{
    struct Case {
        bool astc, dxt, pvrtc;
        TexDbFormat expected;
    };
    // ASTC wins over DXT and DXT over PVRTC whenever several are present; ETC2 is what remains
    // when all three flags are false. The last case shows that ASTC needs neither of the others.
    const Case cases[] = {
        {true, true, true, kTexDbAstc},   {false, true, true, kTexDbDxt},  {false, false, true, kTexDbPvrtc},
        {false, false, false, kTexDbEtc2}, {true, false, false, kTexDbAstc},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDB::ChooseFormat(c.astc, c.dxt, c.pvrtc), c.expected) << c.astc << c.dxt << c.pvrtc;
}

TEST_F(TextureDatabase, GivesTheReducedImageThenTheFullOneAndTheWalkFreesItOnceReleased)
{
    Write("textures/world", {Texture("tree"), Texture("replaceme")});
    Seen first, second, flushed, afterWalk, again;
    rw::Texture* stillHeld = nullptr;
    Frame([&] {
        TDB::Open("textures/world");
        first = Look(TDB::FindTexture("tree"));
        // The second lookup must find the texture already made and add a reference to it, not
        // build another one.
        second = Look(TDB::FindTexture("tree"));
        TDB::FlushStreaming();
        flushed = Look(first.texture);
        // References go from 3 to 2, the database's and the second user's, so the update that
        // follows must keep the texture. Only after the second release, with the database's
        // reference alone left, may the walk free it.
        RwTextureDestroy(first.texture);
        TDB::Update();
        // Looks at the entry itself, because FindTexture would load a freed texture again and hide
        // what the walk did.
        stillHeld = TDB::GetEntryTexture(TDB::FindEntry(TDB::GetDatabase(0), "tree"));
        RwTextureDestroy(second.texture);
        TDB::Update();
        afterWalk.texture = TDB::GetEntryTexture(TDB::FindEntry(TDB::GetDatabase(0), "tree"));
        again = Look(TDB::FindTexture("tree"));
        RwTextureDestroy(again.texture);
    });
    ASSERT_EQ(TDB::GetDatabaseCount(), 1);
    EXPECT_STREQ(TDB::GetShortName(TDB::GetDatabase(0)), "world");
    EXPECT_TRUE(TDB::IsLoaded(TDB::GetDatabase(0)));
    ASSERT_NE(first.texture, nullptr);
    EXPECT_EQ(first.width, 4);
    EXPECT_EQ(first.levels, 1);
    EXPECT_EQ(first.filter, rwFILTERLINEAR);
    EXPECT_EQ(second.texture, first.texture);
    EXPECT_EQ(second.refCount, 3);  // the database and two users
    // The full image went into the same raster object.
    EXPECT_EQ(flushed.raster, first.raster);
    EXPECT_EQ(flushed.width, 16);
    EXPECT_EQ(flushed.levels, 5);
    // The filter changes with the level count: linear while the raster had one level, linear
    // between mip levels as well once it has five.
    EXPECT_EQ(flushed.filter, rwFILTERLINEARMIPLINEAR);
    EXPECT_EQ(stillHeld, first.texture);
    EXPECT_EQ(afterWalk.texture, nullptr);
    ASSERT_NE(again.texture, nullptr);
    // The lookup after the walk starts over from the reduced image, although the full one had been
    // loaded before.
    EXPECT_EQ(again.width, 4);
}

TEST_F(TextureDatabase, MissingNamesFallBackToReplacemeAndTheRwReadFindsByName)
{
    Write("texdb/base", {Texture("tree"), Texture("replaceme")});
    // FindTexture reports a missing name as null, while the callback and RwTextureRead hand out
    // "replaceme". Three of the four non-null results are therefore the same texture, and the loop
    // releases it three times, once for each reference.
    rw::Texture *replaceme = nullptr, *missing = nullptr, *viaCallback = nullptr, *read = nullptr,
                *readMissing = nullptr;
    Frame([&] {
        TDB::Open("texdb/base");
        replaceme = TDB::FindTexture("replaceme");
        missing = TDB::FindTexture("nothere");
        viaCallback = texDBFindCB("nothere");
        read = RwTextureRead("tree", nullptr);
        readMissing = RwTextureRead("nothere", nullptr);
        for (rw::Texture* t : {replaceme, viaCallback, read, readMissing})
            if (t)
                RwTextureDestroy(t);
    });
    EXPECT_EQ(missing, nullptr);
    ASSERT_NE(replaceme, nullptr);
    EXPECT_EQ(viaCallback, replaceme);
    EXPECT_TRUE(LogHas("[Debug]: [Error] Tex not found nothere"));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->name, "tree");
    EXPECT_EQ(readMissing, replaceme);
}

TEST_F(TextureDatabase, WithoutReplacemeTheCallbackReportsAndReturnsNull)
{
    Write("texdb/base", {Texture("tree")});
    // Starts as a non-null marker, so the null checked below can only have come from the callback.
    rw::Texture* result = reinterpret_cast<rw::Texture*>(1);
    Frame([&] {
        TDB::Open("texdb/base");
        result = texDBFindCB("nothere");
    });
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(LogHas("No replaceme texture"));
}

TEST_F(TextureDatabase, TheFirstOpenedDatabaseHoldingANameWins)
{
    // The same name with different sizes, 4 in the first database and 8 in the second, so the
    // width tells which one answered.
    Write("texdb/a", {{"tree", TexDbWriter_Record(Solid(4, 1)), ""}});
    Write("texdb/b", {{"tree", TexDbWriter_Record(Solid(8, 1)), ""}});
    int width = 0;
    Frame([&] {
        TDB::Open("texdb/a extra words");  // the path ends at its first space
        TDB::Open("texdb/b");
        rw::Texture* t = TDB::FindTexture("tree");
        width = t ? t->raster->width : 0;
        if (t)
            RwTextureDestroy(t);
    });
    EXPECT_EQ(width, 4);
    EXPECT_STREQ(TDB::GetShortName(TDB::GetDatabase(0)), "a");
}

// Records that must be refused before anything is copied: the lookup gives null with
// a log line, the callback the fallback.
TEST_F(TextureDatabase, RefusesMalformedRecordsWithALogLineAndTheFallback)
{
    const std::string good = TexDbWriter_Record(TexDbWriter_SolidRgba8(4, 4, 1, kRed));
    // Returns the good record with one 32-bit word overwritten. Offsets count a 4-byte prefix,
    // then the 64-byte KTX header, whose identifier takes 12 bytes: 4 + 12 + 24 = 40 is the width,
    // 4 + 12 + 40 = 56 the face count, and 4 + 64 = 68 the first level's size word.
    auto withWord = [&](size_t offset, uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string record;
        const char* log;
    };
    // Each record breaks one thing, so the log line shows which check refused it. The 0xFFFFFFF0
    // lengths also catch 32-bit sums that wrap: added to the 68 bytes before the key-value data,
    // that length would come to 52 and seem to fit. The truncated record keeps 56 of its 64 bytes
    // of pixels.
    const Case cases[] = {
        {"empty", "", "unusable size"},
        {"short", good.substr(0, 40), "Not a KTX file"},
        {"badid", withWord(4, 0), "Not a KTX file"},
        {"endian", withWord(16, 0x11223344), "Endian Error"},
        {"faces", withWord(4 + 12 + 40, 3), "no. of Faces must be 1 or 6"},
        {"huge", withWord(4 + 12 + 24, 0x7FFFFFFF), "Image size out of range"},
        {"levels", withWord(4 + 12 + 44, 12), "Invalid mipmap level"},
        {"keyvalue", withWord(4 + 12 + 48, 0xFFFFFFF0), "Key-value data runs past the end"},
        {"levelsize", withWord(4 + 64, 0xFFFFFFF0), "Level size does not match"},
        {"truncated", good.substr(0, good.size() - 8), "Level data runs past the end"},
        {"format", withWord(4 + 12 + 4, 0x1406), "Unsupported texture format"},  // GL_FLOAT
    };
    std::vector<TexDbWriterTexture> textures = {Texture("replaceme")};
    for (const Case& c : cases)
        textures.push_back({c.name, c.record, ""});
    Write("texdb/bad", textures);
    for (const Case& c : cases) {
        // Cleared for each case, so that a line logged for an earlier record cannot satisfy this
        // one's checks.
        Log().clear();
        rw::Texture *found = reinterpret_cast<rw::Texture*>(1), *fallback = nullptr, *replaceme = nullptr;
        Frame([&] {
            // All the records sit in one database, opened in the first pass and used by the later
            // ones.
            if (TDB::GetDatabaseCount() == 0)
                TDB::Open("texdb/bad");
            found = TDB::FindTexture(c.name);
            fallback = texDBFindCB(c.name);
            replaceme = TDB::FindTexture("replaceme");
            for (rw::Texture* t : {fallback, replaceme})
                if (t)
                    RwTextureDestroy(t);
        });
        EXPECT_EQ(found, nullptr) << c.name;
        EXPECT_EQ(fallback, replaceme) << c.name;
        EXPECT_TRUE(LogHas(c.log)) << c.name;
        EXPECT_TRUE(LogHas("but raster is not present")) << c.name;
    }
}

TEST_F(TextureDatabase, AFullImageThatCannotBeUsedLeavesTheReducedOne)
{
    Write("texdb/partial", {{"nofull", TexDbWriter_Record(Solid(4, 1)), ""},
                            {"badfull", TexDbWriter_Record(Solid(4, 1)), "garbage!"}});
    int widthNoFull = 0, widthBadFull = 0;
    Frame([&] {
        TDB::Open("texdb/partial");
        rw::Texture* a = TDB::FindTexture("nofull");
        rw::Texture* b = TDB::FindTexture("badfull");
        // Both full images have been tried by the time this returns, so a width of 4 means the
        // image was refused or absent, not merely late.
        TDB::FlushStreaming();
        widthNoFull = a ? a->raster->width : 0;
        widthBadFull = b ? b->raster->width : 0;
        for (rw::Texture* t : {a, b})
            if (t)
                RwTextureDestroy(t);
    });
    EXPECT_EQ(widthNoFull, 4);
    EXPECT_EQ(widthBadFull, 4);
    EXPECT_TRUE(LogHas("no full-size image for nofull"));
    EXPECT_TRUE(LogHas("full image of badfull refused"));
}

TEST_F(TextureDatabase, WithTheMipLevelSwitchOffOnlyTheFirstLevelIsUsed)
{
    Write("texdb/mips", {{"three", TexDbWriter_Record(Solid(16, 3)), ""}});
    Seen seen;
    Frame([&] {
        // Switched off before the lookup, since the levels are chosen when the raster is made. The
        // record holds levels of 16, 8 and 4 pixels, and only the 16-pixel one may be used.
        TDB::SetMipLevelsEnabled(false);
        TDB::Open("texdb/mips");
        seen = Look(TDB::FindTexture("three"));
        RwTextureDestroy(seen.texture);
    });
    ASSERT_NE(seen.texture, nullptr);
    EXPECT_EQ(seen.levels, 1);
    EXPECT_EQ(seen.filter, rwFILTERLINEAR);
}

// Fifteen finished images: a frame applies ten, the next the other five.
TEST_F(TextureDatabase, AppliesAtMostTenFullImagesAFrame)
{
    WriteNumbered("texdb/many", 15);
    std::vector<rw::Texture*> held;
    Frame([&] {
        TDB::Open("texdb/many");
        for (int i = 0; i < 15; ++i)
            held.push_back(TDB::FindTexture(("t" + std::to_string(i)).c_str()));
        // Sends without applying anything, so finished images pile up as results until
        // ProcessLoadedTextures is called.
        TDB::SendRequests();
    });
    // Waiting for all fifteen results takes the reader's speed out of the count: the first call
    // below then stops at ten because of the limit and not for want of images. The deadline turns
    // a stuck reader into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TDB::GetResultCount() < 15 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(TDB::GetResultCount(), 15);
    int afterOne = 0, afterTwo = 0;
    Frame([&] {
        // Each call stands for one frame's share, so two calls inside a single Frame are enough to
        // see the limit.
        TDB::ProcessLoadedTextures();
        afterOne = FullCount(held);
        TDB::ProcessLoadedTextures();
        afterTwo = FullCount(held);
        for (rw::Texture* t : held)
            RwTextureDestroy(t);
    });
    EXPECT_EQ(afterOne, 10);
    EXPECT_EQ(afterTwo, 15);
}

// Images sent to the reader in one frame, waited for in the next: that frame's update
// applies every one of them, whatever the reader's pace; one looked up after the send is
// sent in that update and applied in the frame after.
TEST_F(TextureDatabase, AFrameThatWaitsForTheSentImagesAppliesThemAll)
{
    WriteNumbered("texdb/sent", 6);
    std::vector<rw::Texture*> held;
    rw::Texture* late = nullptr;
    // Start at -1, a value neither check accepts, so a frame that did not run cannot pass.
    int nextFrame = -1, lateAfter = -1;
    Frame([&] {
        TDB::Open("texdb/sent");
        for (int i = 0; i < 5; ++i)
            held.push_back(TDB::FindTexture(("t" + std::to_string(i)).c_str()));
        TDB::Update();
        late = TDB::FindTexture("t5");
    });
    Frame([&] {
        // The wait must come before Update; without it, the update would apply only what the
        // reader happened to have finished. Five images also stay below the ten a frame may apply.
        TDB::WaitForSentRequests();
        TDB::Update();
        nextFrame = FullCount(held);
    });
    Frame([&] {
        TDB::WaitForSentRequests();
        TDB::Update();
        lateAfter = late->raster->width;
        for (rw::Texture* t : held)
            RwTextureDestroy(t);
        RwTextureDestroy(late);
    });
    EXPECT_EQ(nextFrame, 5);
    EXPECT_EQ(lateAfter, 16);
}

// 120 released textures: the walk frees the first 50, then 49 (its stop node is
// visited again), then the rest.
TEST_F(TextureDatabase, TheReleaseWalkVisitsFiftyEntriesAFrame)
{
    std::vector<TexDbWriterTexture> textures;
    for (int i = 0; i < 120; ++i)
        textures.push_back({"w" + std::to_string(i), TexDbWriter_Record(TexDbWriter_SolidRgba8(1, 1, 1, kRed)),
                            TexDbWriter_Record(TexDbWriter_SolidRgba8(2, 2, 1, kRed))});
    Write("texdb/walk", textures);
    std::vector<int> freedAfter;
    Frame([&] {
        TDB::Open("texdb/walk");
        for (int i = 0; i < 120; ++i)
            RwTextureDestroy(TDB::FindTexture(("w" + std::to_string(i)).c_str()));
        for (int frame = 0; frame < 3; ++frame) {
            TDB::Update();
            int freed = 0;
            // Counts all the entries without a texture, so the numbers are running totals: 50,
            // then 50 + 49 = 99, then the last 21 to make 120.
            for (int i = 0; i < 120; ++i)
                freed += !TDB::GetEntryTexture(TDB::FindEntry(TDB::GetDatabase(0), ("w" + std::to_string(i)).c_str()));
            freedAfter.push_back(freed);
        }
    });
    EXPECT_EQ(freedAfter, (std::vector<int>{50, 99, 120}));
}

// Shutdown with requests still queued stops the reader and frees everything.
TEST_F(TextureDatabase, ShutdownStopsTheReaderWithRequestsQueued)
{
    std::vector<TexDbWriterTexture> textures;
    for (int i = 0; i < 30; ++i)
        textures.push_back(Texture("s" + std::to_string(i)));
    Write("texdb/stop", textures);
    Frame([&] {
        TDB::Open("texdb/stop");
        for (int i = 0; i < 30; ++i)
            RwTextureDestroy(TDB::FindTexture(("s" + std::to_string(i)).c_str()));
        TDB::SendRequests();
        // Called in the same frame as the send, so the reader may not have got through the thirty
        // images yet. TearDown calls Shutdown again after this test, so a second call must find
        // nothing to do.
        TDB::Shutdown();
    });
    EXPECT_EQ(TDB::GetDatabaseCount(), 0);
    // Images the reader had finished but no frame had applied must be dropped too, not kept for a
    // later database.
    EXPECT_EQ(TDB::GetResultCount(), 0);
}

}  // namespace
