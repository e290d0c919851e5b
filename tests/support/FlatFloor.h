#pragma once
// A square floor at z 0 for a test's world: two triangles of surface 1 reaching half a side
// either way of the origin. The collision model points into the record's own arrays, so the
// record stays where it was made while the model is in use.

#include <cmath>

#include "src/core/Vector.h"
#include "streaming/ColModel.h"

struct FlatFloor {
    explicit FlatFloor(float half)
        : vertices{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}
    {
        col.ownsArrays = false;
        col.vertices = vertices;
        col.triangles = triangles;
        col.numTriangles = 2;
        col.boundingBox.min = CVector(-half, -half, -1);
        col.boundingBox.max = CVector(half, half, 1);
        col.boundingSphere.center = CVector(0, 0, 0);
        col.boundingSphere.radius = std::round(half * 1.45f);
    }
    FlatFloor(const FlatFloor&) = delete;
    FlatFloor& operator=(const FlatFloor&) = delete;

    CVector vertices[4];
    CColTriangle triangles[2] = {{0, 2, 1, 1}, {0, 3, 2, 1}};
    CColModel col;
};
