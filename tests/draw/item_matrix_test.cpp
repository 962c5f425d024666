/*
 * Checks the matrix built from an item's position, scale, rotation, shear and flips by mapping
 * single points and comparing where they land. Each case changes a few fields of default
 * arguments, so a failure points at one step or at the order of the steps. Further tests cover
 * chaining with a parent matrix and following the zoom rectangle.
 */
#include "zorvik/engine/draw/item_matrix.h"

#include <gtest/gtest.h>

namespace zorvik {

namespace {
// The cases rely on the defaults being neutral: fields they leave alone must not move a point.
ItemMatrixArgs Plain() {
    return ItemMatrixArgs{};
}
}  // namespace

TEST(CalcMatrix, MapsItemPointsAsTheStepsSay) {
    struct Case {
        const char* what;
        ItemMatrixArgs args;
        QPointF in, out;
    };
    std::vector<Case> cases;
    {
        ItemMatrixArgs a = Plain();
        a.tx = 30, a.ty = 40, a.centre = 1, a.w = 100, a.h = 50;
        cases.push_back({"centre puts (w/2, h/2) on (tx, ty)", a, {50, 25}, {30, 40}});
    }
    {
        ItemMatrixArgs a = Plain();
        // The scale is replaced, not mirrored: 100 * 0.01 = 1, while y is 10 * 3 = 30.
        a.sx = -2, a.sy = 3;
        cases.push_back({"negative scale becomes 0.01", a, {100, 10}, {1, 30}});
    }
    {
        ItemMatrixArgs a = Plain();
        // x becomes w - x, so 100 - 10 = 90. Just the value 1 mirrors, as the next case shows with
        // 2.
        a.flipH = 1, a.w = 100;
        cases.push_back({"flipH 1 mirrors within the width", a, {10, 5}, {90, 5}});
        a.flipH = 2;
        cases.push_back({"flipH 2 does not mirror", a, {10, 5}, {10, 5}});
    }
    {
        ItemMatrixArgs a = Plain();
        a.flipV = 1, a.h = 50;
        cases.push_back({"flipV 1 mirrors within the height", a, {10, 5}, {10, 45}});
    }
    {
        ItemMatrixArgs a = Plain();
        // The point lies 10 to the right of the centre and ends 10 below it, which is clockwise
        // because y grows downwards.
        a.angle = 90, a.cx = 20, a.cy = 20;
        cases.push_back({"rotation turns clockwise about (cx, cy)", a, {30, 20}, {20, 30}});
    }
    {
        ItemMatrixArgs a = Plain();
        // Both shears use the original coordinates: 8 + 0.5 * 4 = 10 and 4 + 0.25 * 8 = 6.
        a.shearX = 0.5f, a.shearY = 0.25f;
        cases.push_back({"shear", a, {8, 4}, {10, 6}});
    }
    {
        ItemMatrixArgs a = Plain();
        // (5, 0) scales to (10, 0), turns to (0, 10) and moves to (10, 10). Another order would
        // land elsewhere.
        a.sx = 2, a.tx = 10, a.angle = 90;
        cases.push_back({"scale, then rotate, then translate", a, {5, 0}, {10, 10}});
    }
    for (const Case& c : cases) {
        const QPointF p = calcMatrix(nullptr, c.args).map(c.in);
        EXPECT_NEAR(p.x(), c.out.x(), 1e-3) << c.what;
        EXPECT_NEAR(p.y(), c.out.y(), 1e-3) << c.what;
    }
}

TEST(CalcMatrix, ParentActsAfterTheItem) {
    ItemMatrixArgs parentArgs = Plain();
    parentArgs.sx = 2, parentArgs.sy = 2, parentArgs.tx = 100;
    const QTransform parent = calcMatrix(nullptr, parentArgs);
    ItemMatrixArgs child = Plain();
    child.tx = 10, child.ty = 5;
    const QPointF p = calcMatrix(&parent, child).map(QPointF(1, 1));
    EXPECT_NEAR(p.x(), 122, 1e-3);  // (1 + 10) * 2 + 100
    EXPECT_NEAR(p.y(), 12, 1e-3);   // (1 + 5) * 2
}

TEST(FollowZoom, MovesAndScalesWithTheZoomRectangleAndKeepsTheFloor) {
    QTransform m;
    // The scale is 320 / 160 = 2 after moving the corner to the origin, so (240, 180) maps to (160
    // * 2, 120 * 2).
    AppendFollowZoom(m, RectF{80, 60, 160, 120});
    EXPECT_EQ(m.map(QPointF(80, 60)), QPointF(0, 0));
    EXPECT_EQ(m.map(QPointF(240, 180)), QPointF(320, 240));
    QTransform huge;
    // 320 / 1e6 is far below the smallest allowed scale, so 0.01 is used instead.
    AppendFollowZoom(huge, RectF{0, 0, 1e6f, 1e6f});
    EXPECT_FLOAT_EQ(static_cast<float>(huge.m11()), 0.01f);
}

}  // namespace zorvik
