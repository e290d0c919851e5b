/*
 * Checks vector arithmetic and rectangle bounds against small tables of inputs and expected
 * results. The rectangle uses two orders: Set takes left, top, right, bottom, while memory holds
 * left, bottom, right, top. Its top is the smaller y and its bottom the larger. The tests share no
 * state, so they can run in any order.
 */
#include "src/core/Rect.h"
#include "src/core/Vector.h"
#include "src/core/Vector2D.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

TEST(CVector, NormaliseScalesToUnitLengthOrSetsOnlyXWhenTheLengthVanishes)
{
    struct Case {
        CVector in;
        CVector expected;
    };
    // 3, 4, 0 has length 5 and becomes 0.6, 0.8, 0. When the squared length comes out as 0 only x
    // is overwritten, so in the last row y and z keep their tiny values.
    const Case cases[] = {
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
        {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -1.0f}},
        {{1e-30f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // the squares underflow to 0
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 1e-30f, -1e-30f}, {1.0f, 1e-30f, -1e-30f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        CVector v = c.in;
        v.Normalise();
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
    }
}

TEST(CVector, CrossProductFollowsTheRightHandRule)
{
    struct Case {
        CVector a, b, expected;
    };
    // Swapping the operands flips the sign, as the first and fourth rows show, and parallel
    // vectors give zero. For 1, 2, 3 and 4, 5, 6: 2*6-3*5 = -3, 3*4-1*6 = 6, 1*5-2*4 = -3.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {-1, -1, -1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const CVector r = CrossProduct(c.a, c.b);
        EXPECT_EQ(r, c.expected);
        EXPECT_FLOAT_EQ(DotProduct(r, c.a), 0.0f);
    }
}

TEST(CVector2D, MagnitudeAndArithmetic)
{
    const CVector2D a(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(a.Magnitude(), 5.0f);
    EXPECT_EQ(a - CVector2D(1.0f, 1.0f), CVector2D(2.0f, 3.0f));
    EXPECT_EQ(a * 2.0f + CVector2D(1.0f, 0.0f), CVector2D(7.0f, 8.0f));
}

TEST(CRect, IsLaidOutLeftBottomRightTop)
{
    // These are checked at compile time, so a changed layout stops the build; 16 bytes leaves room
    // for the four floats and nothing else.
    static_assert(sizeof(CRect) == 16);
    static_assert(offsetof(CRect, left) == 0);
    static_assert(offsetof(CRect, bottom) == 4);
    static_assert(offsetof(CRect, right) == 8);
    static_assert(offsetof(CRect, top) == 12);
    SUCCEED();
}

// Left starts to the right of right, and top beyond bottom, so a first point inside these bounds
// replaces all four edges.
TEST(CRect, StartsEmptyInsideOut)
{
    const CRect r;
    EXPECT_EQ(r.left, 1000000.0f);
    EXPECT_EQ(r.bottom, -1000000.0f);
    EXPECT_EQ(r.right, -1000000.0f);
    EXPECT_EQ(r.top, 1000000.0f);
}

TEST(CRect, SetTakesLeftTopRightBottomAndStoresThemInItsOwnOrder)
{
    CRect r;
    // Four different values, so any swapped pair shows: 1, 2, 3, 4 is stored as 1, 4, 3, 2.
    r.Set(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(r.left, 1.0f);
    EXPECT_EQ(r.top, 2.0f);
    EXPECT_EQ(r.right, 3.0f);
    EXPECT_EQ(r.bottom, 4.0f);
    const float* raw = &r.left;  // the stored order
    EXPECT_EQ(raw[0], 1.0f);
    EXPECT_EQ(raw[1], 4.0f);
    EXPECT_EQ(raw[2], 3.0f);
    EXPECT_EQ(raw[3], 2.0f);
}

TEST(CRect, GrowingTheEmptyRectangleGivesTheSmallestOneHoldingThePoints)
{
    struct Case {
        const char* name;
        std::initializer_list<CVector2D> points;
        float left, top, right, bottom;
    };
    // In the second case left and right are the smallest and largest x, -1 and 3, and top and
    // bottom the smallest and largest y, -4 and 2; the origin lies inside and changes nothing.
    const Case cases[] = {
        {"one point is both corners", {{5.0f, -7.0f}}, 5.0f, -7.0f, 5.0f, -7.0f},
        {"corners of a box", {{-1.0f, 2.0f}, {3.0f, -4.0f}, {0.0f, 0.0f}}, -1.0f, -4.0f, 3.0f, 2.0f},
        {"beyond the empty bounds", {{2e6f, -2e6f}, {-3e6f, 3e6f}}, -3e6f, -2e6f, 2e6f, 3e6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRect r;
        for (const CVector2D& p : c.points)
            r.ContainPoint(p.x, p.y);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.bottom, c.bottom);
    }
}
