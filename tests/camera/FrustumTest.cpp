/*
 * Checks which points, spheres, quads and boxes the camera counts as visible, using a view simple
 * enough to work out by hand. SetUp writes the screen, field of view, clip distances and matrix
 * into shared globals, and CalculateFrustumPlanes then turns them into the state the tests read. A
 * test that changes the matrix or the screen must therefore call it again before checking
 * anything. The shape tests take world coordinates and, except for spheres, a view matrix from the
 * caller.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"

namespace {

// A camera at the origin looking along +y, a 90 degree view on a 4:3 screen (half
// angle 45 degrees every way), near 1 and far 100.
class Frustum : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        SetScreen(640, 480);
        SetViewFieldOfView(90.0f);
        gCameraNearClip = 1.0f;
        gCameraFarClip = 100.0f;
        gCamera.matrix.SetIdentity();
        gCamera.matrix.up = CVector(0.0f, 1.0f, 0.0f);    // forward
        gCamera.matrix.at = CVector(0.0f, 0.0f, 1.0f);    // up
        gCamera.matrix.right = CVector(-1.0f, 0.0f, 0.0f);  // up x forward
        gCamera.matrix.position = CVector(0.0f, 0.0f, 0.0f);
        // Has to come last: the planes follow from the matrix, the field of view and the clip
        // distances set above.
        gCamera.CalculateFrustumPlanes();
    }
};

TEST_F(Frustum, SpheresAreCutByNearFarAndTheFourPlanes)
{
    struct Case {
        CVector centre;
        float radius;
        bool visible;
    };
    // With 45 degree sides, a point is inside while |x| and |z| do not exceed y. The radius moves
    // each limit outwards: at y = 0.5 a radius of 0.6 reaches 1.1, past near, and at 100.5 it
    // reaches back to 99.9. The point (20, 10, 0) lies (20 - 10) / sqrt(2), about 7.07, outside
    // the side plane, so a radius of 10 touches the view.
    const Case cases[] = {
        {{0.0f, 50.0f, 0.0f}, 0.0f, true},    {{0.0f, 1.0f, 0.0f}, 0.0f, true},     // exactly at near
        {{0.0f, 0.999f, 0.0f}, 0.0f, false},  {{0.0f, 0.5f, 0.0f}, 0.6f, true},
        {{0.0f, 100.5f, 0.0f}, 0.4f, false},  {{0.0f, 100.5f, 0.0f}, 0.6f, true},
        {{20.0f, 10.0f, 0.0f}, 0.0f, false},  {{20.0f, 10.0f, 0.0f}, 10.0f, true},  // right of the view
        {{-20.0f, 10.0f, 0.0f}, 0.0f, false}, {{9.0f, 10.0f, 0.0f}, 0.0f, true},
        {{0.0f, 10.0f, 9.0f}, 0.0f, true},    {{0.0f, 10.0f, 11.0f}, 0.0f, false},  // above
        {{0.0f, 10.0f, -11.0f}, 0.0f, false}, {{0.0f, -10.0f, 0.0f}, 0.0f, false},  // below, behind
    };
    for (const Case& c : cases)
        EXPECT_EQ(gCamera.IsSphereVisible(c.centre, c.radius), c.visible)
            << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << " r " << c.radius;
}

TEST_F(Frustum, PointsAreVisibleUpToTheFarDistanceItself)
{
    EXPECT_TRUE(gCamera.IsPointVisibleWithMatrix(CVector(0.0f, 100.0f, 0.0f), gCamera.viewMatrix));
    EXPECT_FALSE(gCamera.IsPointVisibleWithMatrix(CVector(0.0f, 100.01f, 0.0f), gCamera.viewMatrix));
    EXPECT_FALSE(gCamera.IsPointVisibleWithMatrix(CVector(0.0f, 0.99f, 0.0f), gCamera.viewMatrix));
    EXPECT_FALSE(gCamera.IsPointVisibleWithMatrix(CVector(11.0f, 10.0f, 0.0f), gCamera.viewMatrix));
    // A moved camera: the same point seen through a caller's view.
    CMatrix moved;
    moved.SetIdentity();
    // An identity matrix looks along +y, so from y = -200 the point at y = 50 is 250 ahead, beyond
    // far, while the one at y = -150 is only 50 ahead.
    moved.position = CVector(0.0f, -200.0f, 0.0f);
    const CMatrix view = Invert(moved);
    EXPECT_FALSE(gCamera.IsPointVisibleWithMatrix(CVector(0.0f, 50.0f, 0.0f), view));
    EXPECT_TRUE(gCamera.IsPointVisibleWithMatrix(CVector(0.0f, -150.0f, 0.0f), view));
}

TEST_F(Frustum, QuadsAreCutOnlyWhenAllCornersAreOutsideOnePlane)
{
    const CVector beside[4] = {{20, 10, 0}, {30, 10, 0}, {30, 12, 1}, {20, 12, 1}};
    // Each corner is outside a side plane, but two are outside the left and two the right, so no
    // single plane rejects the quad and its middle crosses the view.
    const CVector straddling[4] = {{-20, 10, 0}, {20, 10, 0}, {20, 10, 1}, {-20, 10, 1}};
    const CVector behind[4] = {{0, 0.5f, 0}, {1, 0.5f, 0}, {1, -3, 0}, {0, -3, 0}};
    // The same left and right split, with only the two corners at z = 20 above the upper plane, so
    // that plane cannot reject the quad either.
    const CVector across[4] = {{20, 10, 0}, {-20, 10, 0}, {-20, 10, 20}, {20, 10, 20}};
    EXPECT_FALSE(gCamera.IsQuadVisible(beside, gCamera.viewMatrix));
    EXPECT_TRUE(gCamera.IsQuadVisible(straddling, gCamera.viewMatrix));
    EXPECT_FALSE(gCamera.IsQuadVisible(behind, gCamera.viewMatrix));
    EXPECT_TRUE(gCamera.IsQuadVisible(across, gCamera.viewMatrix));
}

TEST_F(Frustum, BoxesIgnoreTheUpperAndLowerPlanesAndComeBackInCameraSpace)
{
    // Bit 0 of the index picks x, bit 1 y and bit 2 z, so corner 0 is lo, corner 7 is hi and
    // corner 5 is (hi.x, lo.y, hi.z).
    auto box = [](CVector lo, CVector hi, CVector out[8]) {
        for (int i = 0; i < 8; ++i)
            out[i] = CVector(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    };
    CVector corners[8];
    box({-1, 10, 12}, {1, 12, 14}, corners);  // wholly above the view
    EXPECT_TRUE(gCamera.IsBoxVisible(corners, gCamera.viewMatrix));
    EXPECT_FLOAT_EQ(corners[0].x, 1.0f);  // camera x runs along the right row (-x)
    EXPECT_FLOAT_EQ(corners[0].y, 10.0f);
    EXPECT_FLOAT_EQ(corners[0].z, 12.0f);
    // The corners have to be filled again before each call, because IsBoxVisible overwrites them
    // with their camera space positions.
    box({-1, 10, 8}, {1, 12, 14}, corners);  // astride the upper plane
    EXPECT_TRUE(gCamera.IsBoxVisible(corners, gCamera.viewMatrix));
    box({20, 10, 0}, {30, 12, 1}, corners);  // beside
    EXPECT_FALSE(gCamera.IsBoxVisible(corners, gCamera.viewMatrix));
    box({-1, 101, 0}, {1, 120, 1}, corners);  // beyond far
    EXPECT_FALSE(gCamera.IsBoxVisible(corners, gCamera.viewMatrix));
}

TEST_F(Frustum, OrientationAndHeadingFollowTheForwardRowAndSurviveALookStraightDown)
{
    EXPECT_NEAR(gCamera.orientation, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(gCamera.headingX, 0.0f);
    EXPECT_FLOAT_EQ(gCamera.headingY, 1.0f);
    gCamera.matrix.up = CVector(1.0f, 0.0f, 0.0f);
    gCamera.CalculateFrustumPlanes();
    EXPECT_NEAR(gCamera.orientation, 3.14159265f / 2.0f, 1e-6f);
    // Straight down has no horizontal part to take a heading from. The call writes 0.0001 into the
    // x of the forward row, so the heading comes out as +x, an orientation of a quarter turn.
    gCamera.matrix.up = CVector(0.0f, 0.0f, -1.0f);
    gCamera.CalculateFrustumPlanes();
    EXPECT_NEAR(gCamera.orientation, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(gCamera.matrix.up.x, 0.0001f);
    EXPECT_FLOAT_EQ(gCamera.headingX, 1.0f);
    EXPECT_FLOAT_EQ(gCamera.headingY, 0.0f);
}

TEST_F(Frustum, TheWiderScreenWidensTheSidePlanes)
{
    // 16:9 with a requested 90 degrees: the corrected view is wider, so a point 46
    // degrees off the axis comes into view.
    const CVector point(10.4f, 10.0f, 0.0f);
    EXPECT_FALSE(gCamera.IsSphereVisible(point, 0.0f));
    // The point is atan(10.4 / 10), about 46.1 degrees, off the axis. The field of view is set
    // again after the screen, and the planes are calculated from both.
    SetScreen(1920, 1080);
    SetViewFieldOfView(90.0f);
    gCamera.CalculateFrustumPlanes();
    EXPECT_TRUE(gCamera.IsSphereVisible(point, 0.0f));
}

}  // namespace
