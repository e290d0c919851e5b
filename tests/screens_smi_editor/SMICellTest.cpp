/*
 * Checks one list row on its own, outside a table: reuse puts back the switch's state and thumb
 * colour, and a layout pass places the caption and the switch from the row's frame.
 */
#include <gtest/gtest.h>

#include "app/screens/smi_editor/SMICell.h"

namespace {

using smieditor::SMICell;

// Alpha is not compared. The tolerance lets a three-decimal constant stand for a byte value: 77 /
// 255 is 0.30196, which passes for 0.302.
void ExpectColor(const ui::Color& c, double r, double g, double b)
{
    EXPECT_NEAR(c.r, r, 1e-3);
    EXPECT_NEAR(c.g, g, 1e-3);
    EXPECT_NEAR(c.b, b, 1e-3);
}

TEST(AdvertListRow, ReusedRowsSwitchIsOffWithTheRestingThumb)
{
    SMICell cell;
    cell.switchElement->setOn(true);
    cell.switchElement->thumbTintColor = ui::Color::red();
    cell.prepareForReuse();
    EXPECT_FALSE(cell.switchElement->isOn());
    ExpectColor(cell.switchElement->thumbTintColor, 77 / 255.0, 88 / 255.0, 119 / 255.0);
}

TEST(AdvertListRow, CaptionFillsTheLeftAndTheSwitchSitsShrunkOnTheRight)
{
    SMICell cell;
    cell.setFrame({0, 0, 400, 44});
    cell.layoutIfNeeded();
    const ui::Rect label = cell.label->frame();
    EXPECT_DOUBLE_EQ(label.origin.x, 0);
    EXPECT_DOUBLE_EQ(label.size.width, 240);
    EXPECT_DOUBLE_EQ(label.size.height, 44);
    // The switch is laid out at 35 by 17.5 and drawn at two thirds of that about its centre.
    const ui::Rect sw = cell.switchElement->bounds();
    EXPECT_DOUBLE_EQ(sw.size.width, 35);
    EXPECT_DOUBLE_EQ(sw.size.height, 17.5);
    // The gap of 12 and half the laid-out width, 17.5, come off the right edge at 400, giving
    // 370.5.
    EXPECT_DOUBLE_EQ(cell.switchElement->center().x, 400 - 12 - 17.5);
    EXPECT_DOUBLE_EQ(cell.switchElement->transform().a, 0.66);
    EXPECT_FALSE(cell.switchElement->isOn());
    ExpectColor(cell.switchElement->thumbTintColor, 0.302, 0.345, 0.467);
    EXPECT_EQ(cell.label->superview(), &cell);
    EXPECT_EQ(cell.switchElement->superview(), &cell);
}

}  // namespace
