// Contacts of a body of 40 spheres resting on a ground model of 600 triangles (a 10 by
// 30 grid of quads, each cut in two): every sphere touches the ground.

#include <benchmark/benchmark.h>

#include <vector>

#include "src/core/Matrix.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

namespace {

// Both models are built from local arrays before the timed loop, which holds little but the
// collision call. The contact count of the last pass is reported, so a change in the work done
// shows beside the time.
void BM_ProcessColModels40SpheresOn600Triangles(benchmark::State& state)
{
    std::vector<CColSphere> spheres(40);
    // Centres run from x -4.5 to 5.25. At height 0.5 with radius 0.6 each sphere dips 0.1 below
    // the ground; the last still reaches back to about x 4.92 there, inside the ground's edge at
    // 5.
    for (int32_t i = 0; i < 40; ++i)
        spheres[static_cast<size_t>(i)].Set(0.6f, CVector(-4.5f + 0.25f * static_cast<float>(i), (i % 2) ? 0.5f : -0.5f, 0.5f),
                                            0, static_cast<uint8_t>(i));
    CColModel body;
    // The vector keeps the spheres and the model only points into it, so it must not grow after
    // data() is taken.
    body.ownsArrays = false;
    body.spheres = spheres.data();
    body.numSpheres = 40;
    body.boundingBox.min = CVector(-5.5f, -1.5f, -0.5f);
    body.boundingBox.max = CVector(5.5f, 1.5f, 1.5f);
    body.boundingSphere.center = CVector(0, 0, 0.5f);
    body.boundingSphere.radius = 6.0f;

    // Quads of 1 by 0.4 units over x -5..5 and y -6..6, all under the body's bounds.
    std::vector<CVector> vertices;
    std::vector<CColTriangle> triangles;
    for (int32_t row = 0; row <= 30; ++row)
        for (int32_t col = 0; col <= 10; ++col)
            vertices.emplace_back(-5.0f + static_cast<float>(col), -6.0f + 0.4f * static_cast<float>(row), 0.0f);
    for (int32_t row = 0; row < 30; ++row)
        for (int32_t col = 0; col < 10; ++col) {
            // A row has 11 corners: row 1, column 2 is vertex 13, and the last corner is 340.
            const auto v = [](int32_t r, int32_t c) { return static_cast<uint16_t>(r * 11 + c); };
            // Both halves share one diagonal and wind the same way.
            triangles.push_back({v(row, col), v(row + 1, col + 1), v(row, col + 1), 1});
            triangles.push_back({v(row, col), v(row + 1, col), v(row + 1, col + 1), 1});
        }
    CColModel ground;
    ground.ownsArrays = false;
    ground.vertices = vertices.data();
    ground.triangles = triangles.data();
    ground.numTriangles = static_cast<int16_t>(triangles.size());
    ground.boundingBox.min = CVector(-5, -6, -1);
    ground.boundingBox.max = CVector(5, 6, 1);
    ground.boundingSphere.center = CVector(0, 0, 0);
    ground.boundingSphere.radius = 8.0f;

    CMatrix at;
    // One matrix serves both models, so their local coordinates line up.
    at.SetTranslate(100, 100, 10);
    CColPoint contacts[40];
    int32_t count = 0;
    for (auto _ : state) {
        count = CCollision::ProcessColModels(at, body, at, ground, contacts, nullptr, nullptr);
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["contacts"] = static_cast<double>(count);
    ground.RemoveTrianglePlanes();
}
BENCHMARK(BM_ProcessColModels40SpheresOn600Triangles);

}  // namespace
