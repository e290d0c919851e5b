/*
 * Checks the taxi destination map: how a point on the picture becomes world coordinates, how a
 * mark is held inside the edges, and what choosing or cancelling sends. A mark has to be set
 * before the choose button does anything. Choosing then sends one packet and closes the dialog,
 * while cancelling closes it silently.
 */
#include <gtest/gtest.h>

#include "TaxiTestSupport.h"
#include "app/screens/hud/OrderTaxiMapViewController.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

TEST(TaxiMap, MapPointsBecomeWorldCoordinates)
{
    struct Case {
        ui::Point p;
        double x, y;
    };
    // The centre is the world's origin, y is flipped, and 600 points span 6000 units, so one point
    // is 10 units: (450, 150) gives (450 - 300) * 10 = 1500 and (300 - 150) * 10 = 1500.
    const Case cases[] = {{{300, 300}, 0, 0},       {{450, 150}, 1500, 1500}, {{300, 375}, 0, -750},
                          {{8, 8}, -2920, 2920},    {{592, 592}, 2920, -2920}};
    for (const Case& c : cases) {
        auto [x, y] = OrderTaxiMapViewController::worldPoint(c.p, {600, 600});
        EXPECT_DOUBLE_EQ(x, c.x) << c.p.x << "," << c.p.y;
        EXPECT_DOUBLE_EQ(y, c.y) << c.p.x << "," << c.p.y;
    }
}

TEST(TaxiMap, MarksAreKeptEightPointsInsideTheMap)
{
    TaxiHarness g;
    auto map = g.open<OrderTaxiMapViewController>(GUIID::DIALOG_MAP, R"({"o":1})");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mode, 1);
    EXPECT_TRUE(map->dismissTouches);
    EXPECT_TRUE(map->mark->isHidden());
    EXPECT_DOUBLE_EQ(map->chooseButton->alpha(), 0.6);
    EXPECT_EQ(map->helpLabel->text(), "Выберите конечную точку");
    const ui::Size s = map->imageView->bounds().size;
    EXPECT_GT(s.width, 100);
    EXPECT_DOUBLE_EQ(s.width, s.height) << "the map is square";
    // Both coordinates are clamped separately: -20 and 3 each become 8. Below, only x is past the
    // edge, so y stays as given.
    map->setupMarkAt({-20, 3});
    EXPECT_EQ(*map->markedPoint, (ui::Point{8, 8}));
    EXPECT_EQ(map->mark->center(), (ui::Point{8, 8}));
    map->setupMarkAt({s.width + 50, s.height / 2});
    EXPECT_EQ(*map->markedPoint, (ui::Point{s.width - 8, s.height / 2}));
    EXPECT_FALSE(map->mark->isHidden());
    EXPECT_DOUBLE_EQ(map->chooseButton->alpha(), 1);
}

TEST(TaxiMap, TheServersMapSendsThePointOnceAsTextZeroAndCloses)
{
    TaxiHarness g;
    auto map = g.open<OrderTaxiMapViewController>(GUIID::DIALOG_MAP, R"({"o":1})");
    ASSERT_NE(map, nullptr);
    g.scrollMap(*map, true);
    EXPECT_GT(map->scrollViewWithMap->contentOffset().y, 0) << "the content scrolls";
    ASSERT_TRUE(g.h.tap(map->chooseButton.get()));
    EXPECT_TRUE(g.jsons(GUIID::DIALOG_MAP).empty()) << "no mark: nothing";
    g.h.route(GUIID::DIALOG_MAP, R"({"t":1,"x":5})");
    const ui::Size s = map->imageView->bounds().size;
    map->setupMarkAt({s.width / 2, s.height / 2});
    ASSERT_TRUE(g.h.tapWithinFrame(map->chooseButton.get()));
    ASSERT_TRUE(g.h.tapWithinFrame(map->chooseButton.get()));
    g.h.settle();
    // "t" is the text "0" while x and y are numbers; the map's middle gives 0, 0.
    EXPECT_EQ(g.jsons(GUIID::DIALOG_MAP), Strings{R"({"t":"0","x":0,"y":0})"});
    EXPECT_FALSE(g.isOpen(GUIID::DIALOG_MAP));
    // The next open makes a new map; cancelling it sends nothing and frees the id.
    auto next = g.open<OrderTaxiMapViewController>(GUIID::DIALOG_MAP, R"({"o":1})");
    ASSERT_NE(next, nullptr);
    // The old pointer is still held here, so its address cannot be reused and the comparison
    // really proves a new object.
    ASSERT_NE(next, map);
    next->setupMarkAt({10, 10});
    g.scrollMap(*next, true);
    ASSERT_TRUE(g.h.tap(next->cancelButton.get()));
    g.h.settle();
    // The one packet is the earlier choice, so cancelling sent nothing even with a mark set.
    EXPECT_EQ(g.jsons(GUIID::DIALOG_MAP).size(), 1u);
    EXPECT_FALSE(g.isOpen(GUIID::DIALOG_MAP));
}
