#include "app/launcher/LoaderForServers.h"

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "tools/uiharness/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The first dot sits at (w/8 .. w/4); its copies stand on a ring around the host's centre,
// 30 degrees apart; the centre itself stays empty.
TEST(LoaderForServers, TwelveRedDotsStandOnARingAroundTheHostsCentre)
{
    uiharness::UiHarness h(200, 200);
    auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 160, 160});
    h.showView(host);
    LoaderForServers loader;
    loader.setup(host);
    h.advance(1.0);  // past every copy's delay
    const double c = 80, r = std::hypot(80 - 30, 80 - 30);  // dot centre (30, 30)
    int lit = 0, dimmest = 255, brightest = 0;
    for (int i = 0; i < 12; ++i) {
        const double a = std::atan2(30 - c, 30 - c) + i * M_PI / 6;
        const auto px = h.pixelAt(c + r * std::cos(a), c + r * std::sin(a));
        dimmest = std::min<int>(dimmest, px[3]);
        brightest = std::max<int>(brightest, px[3]);
        lit += px[0] > 40 && px[1] < 20 && px[2] < 20;
    }
    EXPECT_EQ(lit, 12);
    EXPECT_GT(brightest - dimmest, 100);  // the copies are at different points of the fade
    EXPECT_EQ(h.pixelAt(80, 80)[3], 0);
    EXPECT_EQ(loader.replictionLayer().instanceCount(), 12);
    EXPECT_DOUBLE_EQ(loader.replictionLayer().instanceDelay(), 0.04);
}

TEST(LoaderForServers, StartingTwiceLeavesOneAnimationAndAZeroWidthHostDrawsNothing)
{
    uiharness::UiHarness h(100, 100);
    auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 0, 0});
    h.showView(host);
    LoaderForServers loader;
    loader.setup(host);
    loader.startAnimation();
    EXPECT_EQ(loader.shapeLayer().animationKeys(), (std::vector<std::string>{"loader"}));
    h.advance(0.3);
    for (double x : {0.0, 1.0, 5.0})
        EXPECT_EQ(h.pixelAt(x, x)[3], 0);
}

}  // namespace
