// Collision files: chunk bodies of both versions, streamed buffers, the store's slots
// and areas, and untrusted sizes and offsets.

#include <gtest/gtest.h>

#include "streaming/FileLoader.h"
#include "tests/streaming/StreamingFixture.h"

namespace {

using namespace streamtest;

// A new fixture, and so a new model, is made for each test. Tests that read several bodies use the
// same model again, so a read has to replace whatever the last one left there.
class CollisionFiles : public StreamingWorld
{
protected:
    static std::string Body(const std::string& chunk) { return chunk.substr(32); }
    CColModel model;
};

// The body is built with 12 and 7. The 7 comes back as the piece of the sphere and the box, while
// the surface is reported as 0 for spheres, boxes and triangles alike.
TEST_F(CollisionFiles, VersionThreeReportsSurfaceZeroKeepsPiecesAndScalesVertices)
{
    const std::string body = ColBodyV3(12, 7);
    ASSERT_TRUE(CFileLoader::ReadCol3(reinterpret_cast<const uint8_t*>(body.data()), body.size(), model, "box"));
    // The counts are asserted rather than expected because the arrays are indexed right after;
    // going on with an empty array would crash instead of failing.
    ASSERT_EQ(model.numSpheres, 1);
    EXPECT_EQ(model.spheres[0].surface, 0);
    EXPECT_EQ(model.spheres[0].piece, 7);
    EXPECT_FLOAT_EQ(model.spheres[0].radius, 1.5f);
    ASSERT_EQ(model.numBoxes, 1);
    EXPECT_EQ(model.boxes[0].surface, 0);
    EXPECT_EQ(model.boxes[0].piece, 7);
    EXPECT_FLOAT_EQ(model.boxes[0].max.z, 2.0f);
    ASSERT_EQ(model.numTriangles, 1);
    EXPECT_EQ(model.triangles[0].c, 2);
    EXPECT_EQ(model.triangles[0].surface, 0);
    EXPECT_FLOAT_EQ(model.vertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(model.vertices[2].y, 2.0f);
    EXPECT_EQ(model.numLines, 0);
    EXPECT_FLOAT_EQ(model.boundingSphere.radius, 5.0f);
}

TEST_F(CollisionFiles, VersionThreeGroupsStandBeforeTheTrianglesAndVertexZeroIsStillRead)
{
    const std::string grouped = ColBodyV3(0, 0, true);
    ASSERT_TRUE(CFileLoader::ReadCol3(reinterpret_cast<const uint8_t*>(grouped.data()), grouped.size(), model, "g"));
    ASSERT_EQ(model.numTriangleGroups, 1);
    // The last index is inclusive: first 0 and last 0 describe a group of one triangle.
    EXPECT_EQ(model.triangleGroups[0].first, 0);
    EXPECT_EQ(model.triangleGroups[0].last, 0);
    EXPECT_FLOAT_EQ(model.triangleGroups[0].max.y, 2.0f);
    // Correct triangle indices show that the group data in front was not taken for triangles.
    EXPECT_EQ(model.triangles[0].b, 1);
    // Triangles that all name vertex 0 still get it, so tests never meet a missing array.
    const std::string flat = ColBodyV3(0, 0, false, 0);
    ASSERT_TRUE(CFileLoader::ReadCol3(reinterpret_cast<const uint8_t*>(flat.data()), flat.size(), model, "flat"));
    ASSERT_EQ(model.numTriangles, 1);
    ASSERT_NE(model.vertices, nullptr);
    EXPECT_FLOAT_EQ(model.vertices[0].x, 0.0f);
}

// The lines are dropped, leaving a count of 0 and a null array, but their records still take up
// room in the body. The reader must step over exactly that many bytes, or the boxes, vertices and
// triangles checked below would come out wrong.
TEST_F(CollisionFiles, VersionOneSkipsItsLinesAndReadsWhatFollowsInPlace)
{
    const std::string body = ColBodyV1(3, 4);
    ASSERT_TRUE(CFileLoader::ReadColl(reinterpret_cast<const uint8_t*>(body.data()), body.size(), model));
    EXPECT_EQ(model.numLines, 0);
    EXPECT_EQ(model.lines, nullptr);
    ASSERT_EQ(model.numBoxes, 1);
    EXPECT_EQ(model.boxes[0].surface, 4);
    EXPECT_EQ(model.boxes[0].piece, 3);
    ASSERT_EQ(model.numTriangles, 1);
    EXPECT_FLOAT_EQ(model.vertices[2].y, 1.0f);
    EXPECT_EQ(model.spheres[0].surface, 4);
}

// Each case spoils one field of an otherwise good body. 0xFFFF is -1 when read as a signed 16-bit
// count, and 0xFFFFFFF0 lies so close to the top of 32 bits that adding 16 to it wraps round to 0,
// so a plain sum could pass a bounds check.
TEST_F(CollisionFiles, VersionThreeOffsetsAndCountsOutsideTheBodyAreRefused)
{
    struct Case {
        const char* what;
        size_t at;     // body offset of the field
        uint32_t value;
        int size;      // 2 or 4 bytes
    };
    const Case cases[] = {
        {"sphere offset past the body", 52, 100000, 4},
        {"sphere offset before the body", 52, 3, 4},
        {"negative box count", 42, 0xFFFF, 2},
        {"triangle count past the body", 44, 3000, 2},
        {"vertex offset past the body", 64, 0xFFFFFFF0u, 4},
    };
    for (const Case& c : cases) {
        std::string body = ColBodyV3();
        // Copies the first bytes of the value, which are the low ones on a little-endian machine;
        // this is how 3000 fits the two-byte field.
        std::memcpy(body.data() + c.at, &c.value, size_t(c.size));
        Log().clear();
        EXPECT_FALSE(CFileLoader::ReadCol3(reinterpret_cast<const uint8_t*>(body.data()), body.size(), model, "bad"))
            << c.what;
        EXPECT_EQ(CountLog("is malformed"), 1) << c.what;
        // A refusal leaves the model empty rather than half filled, even when the bad field comes
        // after parts that could have been read.
        EXPECT_EQ(model.numSpheres + model.numBoxes + model.numTriangles, 0) << c.what;
        EXPECT_EQ(model.vertices, nullptr) << c.what;
    }
}

TEST_F(CollisionFiles, VersionOneCountsAndIndicesOutsideTheBodyAreRefused)
{
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Offsets in a body with no lines: spheres count at 40, boxes at 68, vertices at
    // 100, triangles at 140, the first triangle's third index at 152.
    const Case cases[] = {
        {"sphere count past the body", 40, 1000},
        {"box count past the body", 68, 0x7FFFFFFF},
        {"vertex count past the body", 100, 50},
        {"triangle index past the vertices", 152, 3},
    };
    for (const Case& c : cases) {
        std::string body = ColBodyV1(0);
        std::memcpy(body.data() + c.at, &c.value, 4);
        Log().clear();
        EXPECT_FALSE(CFileLoader::ReadColl(reinterpret_cast<const uint8_t*>(body.data()), body.size(), model)) << c.what;
        EXPECT_EQ(CountLog("is malformed"), 1) << c.what;
        EXPECT_EQ(model.numSpheres + model.numBoxes + model.numTriangles, 0) << c.what;
    }
}

// Each buffer is 4096 bytes: good chunks up to chunksEnd, then zeros, whose tag is not a known
// one. With 2300 bytes used, 1796 are left and the zeros pass as padding; with 1000 used, 3096 are
// left and the load fails.
TEST_F(CollisionFiles, StreamedBuffersEndInAnUnknownChunkOnlyWithLittleLeft)
{
    AddModel(20, "hut");
    const std::string chunk = ColChunk("COLL", "hut", ColBodyV1(0));
    struct Case {
        size_t chunksEnd;
        bool ok;
    };
    for (const Case& c : {Case{2300, true}, Case{1000, false}}) {
        std::string buffer;
        // Stops before a chunk would pass chunksEnd. The filler chunk after it makes up the exact
        // remainder, so at least 32 bytes must be left for its header, or the unsigned subtraction
        // would wrap.
        while (buffer.size() + chunk.size() <= c.chunksEnd)
            buffer += chunk;
        buffer += ColChunk("COLL", "nobody", std::string(c.chunksEnd - buffer.size() - 32, '\0'));
        ASSERT_EQ(buffer.size(), c.chunksEnd);
        buffer.resize(4096, '\0');
        EXPECT_EQ(CFileLoader::LoadCollisionBuffer(reinterpret_cast<const uint8_t*>(buffer.data()), 4096, 1), c.ok)
            << c.chunksEnd;
    }
    // A chunk that claims more than the buffer holds is refused with one line.
    std::string lying = chunk;
    const uint32_t huge = 1u << 30;
    // The size field follows the four-character tag.
    std::memcpy(lying.data() + 4, &huge, 4);
    Log().clear();
    EXPECT_FALSE(CFileLoader::LoadCollisionBuffer(reinterpret_cast<const uint8_t*>(lying.data()),
                                                  uint32_t(lying.size()), 1));
    EXPECT_EQ(CountLog("does not fit"), 1);
}

// A point is held when it lies at least the margin inside the edges, limits included: with 115 on
// a width of 1000, x may run from 115 to 885. A width of 200 is less than twice the margin, so the
// lower limit of 115 passes the upper one of 85 and no point is held.
TEST_F(CollisionFiles, AreasHoldPointsInsideTheirMargins)
{
    const CRect area(0.0f, 0.0f, 1000.0f, 1000.0f);
    struct Case {
        float x;
        bool inside;
    };
    for (const Case& c : {Case{115.0f, true}, Case{885.0f, true}, Case{500.0f, true}, Case{114.9f, false},
                          Case{885.1f, false}})
        EXPECT_EQ(CCollisionStore::AreaHolds(area, c.x, 500.0f, 115.0f), c.inside) << c.x;
    const CRect narrow(0.0f, 0.0f, 200.0f, 1000.0f);
    for (float x = 0.0f; x <= 200.0f; x += 10.0f)
        EXPECT_FALSE(CCollisionStore::AreaHolds(narrow, x, 500.0f, 115.0f)) << x;
    // Slot 0 is the generic one, which is why the tests of streamed files expect a slot above 0.
    EXPECT_EQ(CCollisionStore::FindSlot("Generic"), 0);
}

class StreamedCollision : public StreamingWorld
{
protected:
    // Adds the models before the archive is started, then gives zone1 one chunk of each version,
    // for "shop" and "kiosk". The only chunk of zone2 names a model that is not added here. Tests
    // call this first, since slot and id stay -1 until then.
    void SetUpZone()
    {
        AddModel(30, "shop");
        AddModel(31, "kiosk");
        const std::string file = ColChunk("COLL", "shop", ColBodyV1(0)) + ColChunk("COL3", "kiosk", ColBodyV3());
        Start({{"zone1.col", file}, {"zone2.col", ColChunk("COLL", "nobody", ColBodyV1(0))}});
        slot = CCollisionStore::FindSlot("zone1");
        ASSERT_GT(slot, 0);
        // Collision files share the number range of the streaming records, offset by their slot.
        id = STREAM_COL_BASE + slot;
    }
    int32_t slot = -1;
    int32_t id = -1;
};

// Removing a collision file empties the models it filled but keeps the model objects, so pointers
// taken before the removal can still be read. The later load must fill those same objects again,
// not hang new ones on the model infos.
TEST_F(StreamedCollision, RemovalEmptiesTheModelsAndALaterLoadRefillsTheSameOnes)
{
    SetUpZone();
    CStreaming::RequestModel(id, 0);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(id));
    EXPECT_TRUE(CCollisionStore::GetSlot(slot)->loaded);
    CColModel* shop = CModelInfo::GetModelInfo(30)->m_colModel;
    CColModel* kiosk = CModelInfo::GetModelInfo(31)->m_colModel;
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(kiosk, nullptr);
    EXPECT_EQ(shop->colStoreSlot, slot);
    EXPECT_EQ(shop->numBoxes, 1);
    EXPECT_EQ(kiosk->numTriangles, 1);
    // The slot records the lowest and highest model its file filled, here 30 and 31. The same
    // range is expected again after the reload.
    EXPECT_EQ(CCollisionStore::GetSlot(slot)->minModelIndex, 30);
    EXPECT_EQ(CCollisionStore::GetSlot(slot)->maxModelIndex, 31);
    // Collision files never join the loaded list.
    EXPECT_TRUE(LoadedListFromTail().empty());

    CStreaming::RemoveModel(id);
    EXPECT_FALSE(CCollisionStore::GetSlot(slot)->loaded);
    EXPECT_EQ(shop->numBoxes, 0);
    EXPECT_EQ(kiosk->numTriangles, 0);
    EXPECT_EQ(CModelInfo::GetModelInfo(30)->m_colModel, shop);

    CStreaming::RequestModel(id, 0);
    CStreaming::FlushRequests(false);
    EXPECT_EQ(CModelInfo::GetModelInfo(30)->m_colModel, shop);
    EXPECT_EQ(CModelInfo::GetModelInfo(31)->m_colModel, kiosk);
    EXPECT_EQ(shop->numBoxes, 1);
    EXPECT_EQ(kiosk->numTriangles, 1);
    EXPECT_EQ(CCollisionStore::GetSlot(slot)->minModelIndex, 30);
    EXPECT_EQ(CCollisionStore::GetSlot(slot)->maxModelIndex, 31);
}

TEST_F(StreamedCollision, FilesAroundThePlayerLoadAtOnceAndOthersAreRequested)
{
    SetUpZone();
    *CCollisionStore::GetArea(slot) = CRect(0.0f, 0.0f, 100.0f, 100.0f);
    // The areas have to be grown before the queries: the point at x = -9 further down lies outside
    // the rectangle set above, yet must bring the file in.
    CCollisionStore::GrowAreas(120.0f);
    EXPECT_FALSE(CCollisionStore::HasCollisionLoaded(50.0f, 50.0f));
    // No area reaches x = 5000, so there is nothing to wait for and the answer is true.
    EXPECT_TRUE(CCollisionStore::HasCollisionLoaded(5000.0f, 50.0f));
    CCollisionStore::LoadCollisionAround(5000.0f, 50.0f);
    EXPECT_FALSE(CStreaming::IsLoaded(id));
    CCollisionStore::LoadCollisionAround(-9.0f, 50.0f);  // 9 units off the rectangle
    EXPECT_TRUE(CStreaming::IsLoaded(id));
    // The file zone2 is still not loaded, but this test gives it no area around the point, so it
    // does not hold the answer back.
    EXPECT_TRUE(CCollisionStore::HasCollisionLoaded(50.0f, 50.0f));
    // Every file not loaded is asked for, urgently.
    CCollisionStore::RequestAllCollision();
    const int32_t other = STREAM_COL_BASE + CCollisionStore::FindSlot("zone2");
    EXPECT_EQ(CStreaming::GetRecord(other)->loadState, STREAMSTATE_QUEUED);
    EXPECT_EQ(CStreaming::GetRecord(other)->flags, STREAMFLAGS_URGENT);
    // A file already in memory keeps its state and is not queued again.
    EXPECT_EQ(CStreaming::GetRecord(id)->loadState, STREAMSTATE_LOADED);
}

TEST_F(StreamedCollision, TheLevelsCollisionFilesFillModelsOfTheGenericSlot)
{
    AddModel(40, "bridge");
    data.Write("DATA/MAPS/bridge.col", ColChunk("COLL", "bridge", ColBodyV1(1)) +
                                           ColChunk("COLL", "unknown", ColBodyV1(0)) +
                                           ColChunk("XXXX", "bridge", ColBodyV1(0)));
    // The path uses backslashes although the file was written with forward slashes, so the loader
    // has to accept both. Of the three chunks, only the first has both a known tag and a known
    // model.
    CFileLoader::LoadCollisionFile("DATA\\MAPS\\bridge.col", 0);
    const CColModel* bridge = CModelInfo::GetModelInfo(40)->m_colModel;
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->colStoreSlot, 0);
    // The unknown tag is not read: the model keeps what the first chunk gave.
    EXPECT_EQ(bridge->numSpheres, 1);
    EXPECT_EQ(CountLog("Loading collision file DATA\\MAPS\\bridge.col"), 1);
}

}  // namespace
