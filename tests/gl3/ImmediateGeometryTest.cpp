// Immediate geometry without GL: its kind, its CPU copies and its vertex layouts.

#include "gl3/ImmediateGeometry.h"
#include "gl3/Pipeline.h"
#include "src/core/DebugLog.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rw::gl3;

// A function-local static, because the log sink is a plain function and has no other way to reach
// the lines it stores.
std::vector<std::string>& Log()
{
    static std::vector<std::string> lines;
    return lines;
}

// Routes the debug log into Log() for each test, so a refusal can be checked by the message it
// writes.
class Gl3ImmediateGeometryData : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        DebugLog_SetSink([](const char* line) { Log().push_back(line); });
    }
    // The sink outlives the fixture: left set, it would go on collecting lines from later tests.
    void TearDown() override { DebugLog_SetSink(nullptr); }
};

TEST_F(Gl3ImmediateGeometryData, CreateMakesTheClientKindWithZeroedBuffersOfTheGivenSizes)
{
    // The first size is in bytes, the second counts 16-bit indices, so 10 indices make an index
    // buffer of 20 bytes.
    std::unique_ptr<CGl3ImmediateGeometry> geometry(CGl3ImmediateGeometry::Create(96, 10));
    ASSERT_NE(dynamic_cast<CGl3ImmediateGeometryClient*>(geometry.get()), nullptr);
    EXPECT_EQ(geometry->GetVertexBufferSize(), 96u);
    EXPECT_EQ(geometry->GetIndexBufferSize(), 20u);
    for (uint64_t i = 0; i < 96; ++i)
        EXPECT_EQ(geometry->GetVertexBuffer()[i], 0) << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(geometry->GetIndexBuffer()[i], 0) << i;
}

TEST_F(Gl3ImmediateGeometryData, UpdateCopiesToTheBuffersStartsAndRefusesMoreThanTheyHold)
{
    CGl3ImmediateGeometryClient geometry(8, 4);
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint16_t firstIndices[4] = {10, 11, 12, 13};
    EXPECT_TRUE(geometry.Update(first, 8, firstIndices, 4));

    const uint8_t fewer[3] = {9, 9, 9};
    const uint16_t fewerIndices[1] = {7};
    // A shorter update overwrites only the front: 3 of 8 bytes and 1 of 4 indices change, and the
    // tails keep the first update's 4 to 8 and 11 to 13.
    EXPECT_TRUE(geometry.Update(fewer, 3, fewerIndices, 1));
    EXPECT_EQ(std::vector<uint8_t>(geometry.GetVertexBuffer(), geometry.GetVertexBuffer() + 8),
              (std::vector<uint8_t>{9, 9, 9, 4, 5, 6, 7, 8}));
    EXPECT_EQ(std::vector<uint16_t>(geometry.GetIndexBuffer(), geometry.GetIndexBuffer() + 4),
              (std::vector<uint16_t>{7, 11, 12, 13}));

    // One case for each reason to refuse: 9 bytes against room for 8, 5 indices against room for
    // 4, and a null vertex pointer with a non-zero byte count that would fit by size.
    struct Refused {
        uint64_t vertexBytes;
        uint32_t indexCount;
        bool nullVertices;
    };
    // All zeros, so a copy made before a refusal would show as 0 in place of the 9 and 7 checked
    // at the end.
    const uint8_t big[16] = {};
    const uint16_t bigIndices[5] = {};
    for (const Refused& r : {Refused{9, 1, false}, Refused{8, 5, false}, Refused{4, 0, true}}) {
        // Cleared for each case, so the count of one means one message per refusal.
        Log().clear();
        EXPECT_FALSE(geometry.Update(r.nullVertices ? nullptr : big, r.vertexBytes, bigIndices, r.indexCount));
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_NE(Log()[0].find("[Error]: immediate geometry update of"), std::string::npos) << Log()[0];
    }
    // Nothing of a refused update was copied.
    EXPECT_EQ(geometry.GetVertexBuffer()[0], 9);
    EXPECT_EQ(geometry.GetIndexBuffer()[0], 7);
}

TEST_F(Gl3ImmediateGeometryData, TheDefaultLayoutIsPositionColourAndTexCoordsOverTheVertexBuffer)
{
    CGl3ImmediateGeometryClient geometry(240, 30);
    geometry.SetVertexLayout(nullptr, 0);
    EXPECT_FALSE(geometry.HasCustomLayout());
    ASSERT_EQ(geometry.GetAttribCount(), 3u);
    // Offsets hold full client addresses, the buffer's start plus the place in the vertex. Three
    // position floats take bytes 0 to 11, four colour bytes 12 to 15 and two texture coordinates
    // 16 to 23, which gives the stride of 24.
    const uint64_t base = uint64_t(uintptr_t(geometry.GetVertexBuffer()));
    const AttribDesc* a = geometry.GetAttribs();
    const AttribDesc expected[3] = {
        {0, GL_FLOAT, 0, 3, 24, base + 0},
        {2, GL_UNSIGNED_BYTE, 1, 4, 24, base + 12},
        {5, GL_FLOAT, 0, 2, 24, base + 16},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].index, expected[i].index) << i;
        EXPECT_EQ(a[i].type, expected[i].type) << i;
        EXPECT_EQ(a[i].normalized, expected[i].normalized) << i;
        EXPECT_EQ(a[i].size, expected[i].size) << i;
        EXPECT_EQ(a[i].stride, expected[i].stride) << i;
        EXPECT_EQ(a[i].offset, expected[i].offset) << i;
    }
}

TEST_F(Gl3ImmediateGeometryData, ACustomLayoutIsCopiedWithItsOffsetsMadeClientAddresses)
{
    CGl3ImmediateGeometryClient geometry(64, 6);
    AttribDesc custom[2] = {{0, GL_FLOAT, 0, 2, 16, 0}, {2, GL_UNSIGNED_BYTE, 1, 4, 16, 8}};
    geometry.SetVertexLayout(custom, 2);
    EXPECT_TRUE(geometry.HasCustomLayout());
    ASSERT_EQ(geometry.GetAttribCount(), 2u);
    const uint64_t base = uint64_t(uintptr_t(geometry.GetVertexBuffer()));
    EXPECT_EQ(geometry.GetAttribs()[0].offset, base);
    EXPECT_EQ(geometry.GetAttribs()[1].offset, base + 8);
    EXPECT_EQ(geometry.GetAttribs()[1].stride, 16u);
    // The caller's array is not kept.
    custom[1].offset = 4;
    EXPECT_EQ(geometry.GetAttribs()[1].offset, base + 8);

    // A refused layout leaves the one before it in force, so the count stays 2.
    std::vector<AttribDesc> tooMany(17, AttribDesc{0, GL_FLOAT, 0, 1, 4, 0});
    geometry.SetVertexLayout(tooMany.data(), 17);
    EXPECT_EQ(geometry.GetAttribCount(), 2u);
    ASSERT_FALSE(Log().empty());
    EXPECT_NE(Log().back().find("layout of 17 attributes refused"), std::string::npos);
}

}  // namespace
