// Immediate geometry drawn on the GL3 device, checked by the pixels it draws.

#include "gl3/ImmediateGeometry.h"
#include "gl3/Pipeline.h"
#include "gl3/Shader.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

#include <memory>

namespace {

using namespace devicetest;
using namespace rw::gl3;
using rw::Camera;

// Draws flat-coloured triangles and points through immediate geometry objects and checks the
// pixels read back, the shader state each draw leaves and the number of commands it records. Each
// test sets the vertex layout first, then on the game thread calls Update, one or more Draws and
// EndDraw; frames whose pixels are checked wrap this in the camera's beginUpdate and endUpdate.
// Values captured in a frame's body are safe to read afterwards because Frame joins the game
// thread before it returns.
constexpr rw::RGBA kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255};

// Triangles around x = 3, 0 and -3 at z = 5 land left, centre and right on screen
// (screen x runs towards world -x).
constexpr int kLeftX = 13, kCentreX = 32, kRightX = 51, kRowY = 34;

// Default layout: 24 bytes a vertex.
void AddTriangle(std::vector<rw::Im3DVertex>& vertices, float x, rw::RGBA colour)
{
    // At depth 5 the view reaches 5 units each way, so with 32 pixels to a half-width a triangle
    // at x = 3 is centred at (1 - 3/5) * 32 = 12.8, sampled at column 13. It spans rows 25.6 to
    // 38.4, so row 34 crosses it below the middle, where it is wider.
    const float corners[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
    for (const auto& c : corners) {
        rw::Im3DVertex v = {};
        v.position = {x + c[0], c[1], 5};
        v.color = colour;
        vertices.push_back(v);
    }
}

class Gl3ImmediateGeometry : public Gl3DeviceTest {
protected:
    // Runs on the game thread inside a Frame body, and the caller must finish with endUpdate. The
    // clear makes black mean that nothing was drawn there.
    void BeginFrame()
    {
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, Camera::CLEARIMAGE | Camera::CLEARZ);
    }

    // Red left, green centre, blue right; indices 0 to 8 in order.
    static void UpdateThreeTriangles(CGl3ImmediateGeometry& geometry, rw::RGBA left, rw::RGBA centre,
                                     rw::RGBA right)
    {
        std::vector<rw::Im3DVertex> vertices;
        AddTriangle(vertices, 3, left);
        AddTriangle(vertices, 0, centre);
        AddTriangle(vertices, -3, right);
        const uint16_t indices[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        geometry.Update(vertices.data(), vertices.size() * sizeof(rw::Im3DVertex), indices, 9);
    }

    // Room for exactly the three triangles: 9 vertices of 24 bytes and 9 indices. As a fixture
    // member it is created before SetUp starts the engine and destroyed after TearDown has closed
    // it.
    std::unique_ptr<CGl3ImmediateGeometry> geometry{CGl3ImmediateGeometry::Create(9 * 24, 9)};
};

TEST_F(Gl3ImmediateGeometry, SeveralDrawsOverIndexRangesInOneBatchDrawEachRange)
{
    geometry->SetVertexLayout(nullptr, 0);
    Frame([&] {
        BeginFrame();
        UpdateThreeTriangles(*geometry, kRed, kGreen, kBlue);
        // Byte offset 2 x 6 starts at index 6: the right triangle; the centre one is
        // in no range.
        geometry->Draw(nullptr, rw::PRIMTYPETRILIST, 0, 3);
        geometry->Draw(nullptr, rw::PRIMTYPETRILIST, 12, 3);
        geometry->EndDraw();
        camera->endUpdate();
    });
    std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kLeftX, kRowY), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kCentreX, kRowY), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kRightX, kRowY), {0, 0, 255, 255}));
    // A default-layout draw runs with kShaderNoMaterialColor set, so zero here shows that the flag
    // does not outlive the frame.
    EXPECT_EQ(shaderFlags, 0u);

    // The next frame rewrites the same object and draws it whole.
    Frame([&] {
        BeginFrame();
        // Every position gets a colour it did not show in the first frame, so stale vertices or a
        // leftover image would fail the checks.
        UpdateThreeTriangles(*geometry, kBlue, kRed, kGreen);
        geometry->Draw(nullptr, rw::PRIMTYPETRILIST, 0, 9);
        geometry->EndDraw();
        camera->endUpdate();
    });
    pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kLeftX, kRowY), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kCentreX, kRowY), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kRightX, kRowY), {0, 255, 0, 255}));
}

TEST_F(Gl3ImmediateGeometry, TheDefaultLayoutDrawsInWorldSpaceAndACustomOneKeepsTheCallersSetUp)
{
    // Position and colour only, 16 bytes a vertex.
    struct Vertex {
        float x, y, z;
        rw::RGBA colour;
    };
    CGl3ImmediateGeometryClient custom(3 * sizeof(Vertex), 3);
    // Attribute 0 is three floats at byte 0, and attribute 2 is four normalised bytes at byte 12,
    // straight after them; both step by the 16-byte vertex.
    const AttribDesc layout[2] = {{0, GL_FLOAT, 0, 3, sizeof(Vertex), 0}, {2, GL_UNSIGNED_BYTE, 1, 4, sizeof(Vertex), 12}};
    custom.SetVertexLayout(layout, 2);
    geometry->SetVertexLayout(nullptr, 0);
    rw::Matrix moved = rw::Matrix::identity();
    moved.pos = {3, 0, 0};
    uint32_t defaultFlags = 0, customFlags = 0;
    // Neither expected value is -1, so a frame body that never got this far cannot pass.
    float defaultWorldX = -1, customWorldX = -1;
    Frame([&] {
        BeginFrame();
        setWorldMatrix(&moved);
        // No data and no indices: the draw is made only for the state it sets, which is read
        // before EndDraw can change it. The world matrix set just above has x = 3, so reading 0
        // shows that the default layout replaced it.
        geometry->Update(nullptr, 0, nullptr, 0);
        geometry->Draw(nullptr, rw::PRIMTYPETRILIST, 0, 0);
        defaultFlags = shaderFlags;
        defaultWorldX = reinterpret_cast<const float*>(getUniformEntry(u_world)->value)[12];
        geometry->EndDraw();

        // The caller's own set-up: a world matrix moving the triangle left, and
        // the program without material colour.
        const Vertex triangle[3] = {{-1, -1, 5, kGreen}, {1, -1, 5, kGreen}, {0, 1, 5, kGreen}};
        const uint16_t indices[3] = {0, 1, 2};
        custom.Update(triangle, sizeof triangle, indices, 3);
        // Set again because the default-layout draw has replaced the world matrix.
        setWorldMatrix(&moved);
        shaderFlags = kShaderNoMaterialColor;
        useShaderForFlags();
        // The program is already chosen by now, so clearing the word lets customFlags show whether
        // Draw sets flags itself. The triangle must still come out green, and at the left, since
        // its vertices around x = 0 are moved by 3.
        shaderFlags = 0;
        custom.Draw(nullptr, rw::PRIMTYPETRILIST, 0, 3);
        customFlags = shaderFlags;
        customWorldX = reinterpret_cast<const float*>(getUniformEntry(u_world)->value)[12];
        custom.EndDraw();
        camera->endUpdate();
    });
    EXPECT_EQ(defaultFlags, uint32_t(kShaderNoMaterialColor));
    EXPECT_EQ(defaultWorldX, 0.0f);
    EXPECT_EQ(customFlags, 0u);
    EXPECT_EQ(customWorldX, 3.0f);
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kLeftX, kRowY), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kCentreX, kRowY), {0, 0, 0, 255}));
}

TEST_F(Gl3ImmediateGeometry, ADrawOfNoIndicesStillRecordsItsDraw)
{
    geometry->SetVertexLayout(nullptr, 0);
    uint64_t none = 0, three = 0;
    Frame([&] {
        BeginFrame();
        UpdateThreeTriangles(*geometry, kRed, kGreen, kBlue);
        // Drawn before the counting starts, so anything recorded only for the first draw of a
        // batch stays out of both counts.
        geometry->Draw(nullptr, rw::PRIMTYPETRILIST, 0, 3);
        uint64_t before = RenderQueue::PublishedCount();
        geometry->Draw(nullptr, rw::PRIMTYPETRILIST, 6, 0);
        none = RenderQueue::PublishedCount() - before;
        before = RenderQueue::PublishedCount();
        // Byte 6 is index 3, the start of the centre triangle. Its green pixel can come only from
        // this draw, as the first covers the left triangle and the second has no indices.
        geometry->Draw(nullptr, rw::PRIMTYPETRILIST, 6, 3);
        three = RenderQueue::PublishedCount() - before;
        geometry->EndDraw();
        camera->endUpdate();
    });
    // The attribute set-up (two commands each of three attributes) and the draw.
    EXPECT_EQ(none, 7u);
    EXPECT_EQ(three, none);
    EXPECT_TRUE(Near(PixelAt(Pixels(), kCentreX, kRowY), {0, 255, 0, 255}));
}

TEST_F(Gl3ImmediateGeometry, PrimitiveTypeSixDrawsPoints)
{
    // One vertex on the centre of pixel (40, 20).
    rw::Im3DVertex point = {};
    // Inverts the projection at depth 5: x = -(40.5/32 - 1) * 5 = -1.328 and y = (1 - 20.5/32) * 5
    // = 1.797. The half pixels aim at the pixel's centre, and x is negated because screen x runs
    // towards world -x.
    point.position = {-(40.5f / 32.0f - 1.0f) * 5.0f, (1.0f - 20.5f / 32.0f) * 5.0f, 5.0f};
    point.color = kRed;
    CGl3ImmediateGeometryClient points(sizeof point, 1);
    points.SetVertexLayout(nullptr, 0);
    Frame([&] {
        BeginFrame();
        const uint16_t index = 0;
        points.Update(&point, sizeof point, &index, 1);
        points.Draw(nullptr, rw::PRIMTYPEPOINTLIST, 0, 1);
        points.EndDraw();
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, 40, 20), {255, 0, 0, 255}));
    // Three pixels to the right and, next, three below must stay black, which bounds the size of
    // the point.
    EXPECT_TRUE(Near(PixelAt(pixels, 43, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 40, 23), {0, 0, 0, 255}));
}

TEST_F(Gl3ImmediateGeometry, DrawsThatWouldReadPastTheBuffersAreRefused)
{
    struct Refusal {
        uint64_t offset;
        uint32_t count;
        uint16_t badIndex;  // written at index 1 when not 0
        const char* log;
    };
    // Nine 16-bit indices fill 18 bytes. Four indices from byte 12 would end at byte 20; an offset
    // of 20 is already outside, even for no indices; and index 9 is one past the last vertex, 8.
    const Refusal refusals[] = {
        {12, 4, 0, "draw of 4 indices at byte 12 of 18 refused"},
        {20, 0, 0, "draw of 0 indices at byte 20 of 18 refused"},
        {0, 3, 9, "index 9 past the 9 vertices"},
    };
    geometry->SetVertexLayout(nullptr, 0);
    for (const Refusal& r : refusals) {
        Log().clear();
        // Starts at 1 so that only a measured difference of zero passes.
        uint64_t recorded = 1;
        Frame([&] {
            std::vector<rw::Im3DVertex> vertices(9);
            uint16_t indices[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
            if (r.badIndex)
                indices[1] = r.badIndex;
            geometry->Update(vertices.data(), 9 * 24, indices, 9);
            // Taken after Update, so only the draw's own commands count; a refused draw must not
            // record even its attribute set-up.
            const uint64_t before = RenderQueue::PublishedCount();
            geometry->Draw(nullptr, rw::PRIMTYPETRILIST, r.offset, r.count);
            recorded = RenderQueue::PublishedCount() - before;
            geometry->EndDraw();
        });
        EXPECT_EQ(recorded, 0u) << r.log;
        EXPECT_TRUE(LogHas(r.log)) << r.log;
    }
    // A custom layout whose last vertex would run past the buffer bounds the indices
    // by the vertices it holds whole.
    CGl3ImmediateGeometryClient shortBuffer(36, 2);
    // Four floats take 16 bytes at a stride of 24. Vertex 0 ends at byte 16, but vertex 1 would
    // run from 24 to 40, past the 36 bytes, so only one vertex is whole and index 1 is refused.
    const AttribDesc wide[1] = {{0, GL_FLOAT, 0, 4, 24, 0}};
    shortBuffer.SetVertexLayout(wide, 1);
    Log().clear();
    Frame([&] {
        const uint16_t indices[2] = {0, 1};
        const uint8_t bytes[36] = {};
        shortBuffer.Update(bytes, 36, indices, 2);
        shortBuffer.Draw(nullptr, rw::PRIMTYPEPOINTLIST, 0, 2);
        shortBuffer.EndDraw();
    });
    EXPECT_TRUE(LogHas("index 1 past the 1 vertices"));
}

}  // namespace
