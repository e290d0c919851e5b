// The faction header's name and icon on every faction screen, and the progress ring the
// faction cells place: drawn into a window and read back by its pixels.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/faction/ProgressViewForFraction.h"
#include "tools/uiharness/UiHarness.h"

TEST(FactionHeader, ShowsTheNameInCapitalsWithTheIconOrLeavesBoth)
{
    struct Case {
        int id;
        const char* name;
        const char* icon;
    } cases[] = {{1, "ПРАВИТЕЛЬСТВО", "govIcon"}, {2, "МИНИСТЕРСТВО ОБОРОНЫ", "moIcon"}, {11, "ФСИН", "iconForName"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        FamilyScreensHarness f;
        auto* s = f.openFaction(R"({"o":1,"page":1,"fraction_id":)" + std::to_string(c.id) +
                                R"(,"rank_status":[1,0],"rank_progress":[0,10]})");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->header.fractionName->text(), c.name);
        ASSERT_TRUE(s->header.icon->image());
        EXPECT_EQ(s->header.icon->image()->name(), c.icon);
    }
    for (int none : {8, 9, 10, 0, -1}) {
        SCOPED_TRACE(none);
        FamilyScreensHarness f;
        auto* s = f.openFaction(R"({"o":1,"page":1,"fraction_id":)" + std::to_string(none) +
                                R"(,"rank_status":[1,0],"rank_progress":[0,10]})");
        ASSERT_NE(s, nullptr);
        const std::string before = s->header.fractionName->text();
        s->header.setFractionNameAndIcon(none);
        EXPECT_EQ(s->header.fractionName->text(), before);
    }
}

namespace {

bool Orange(const std::array<uint8_t, 4>& p) { return p[0] > 200 && p[1] > 120 && p[1] < 200 && p[2] < 90; }

// The ring at the angle (0 at the top, clockwise) on the circle of diameter 36 in a
// 40-point view placed at (20, 20).
std::array<uint8_t, 4> RingAt(uiharness::UiHarness& h, double turns)
{
    const double a = turns * 2 * 3.14159265358979;
    return h.pixelAt(40 + 18 * std::sin(a), 40 - 18 * std::cos(a));
}

}  // namespace

TEST(FactionProgressRing, AnArcFromTheTopClockwiseOverItsShare)
{
    uiharness::UiHarness h(200, 120, 2.0);
    auto ring = ui::make<faction::ProgressViewForFraction>();
    ring->setFrame({20, 20, 40, 40});
    h.showView(ring);
    h.settle();
    EXPECT_DOUBLE_EQ(ring->progress(), 0.6);
    for (double at : {0.02, 0.25, 0.5, 0.57})
        EXPECT_TRUE(Orange(RingAt(h, at))) << at;
    for (double at : {0.66, 0.75, 0.9})
        EXPECT_FALSE(Orange(RingAt(h, at))) << at;
    EXPECT_FALSE(Orange(h.pixelAt(40, 40))) << "only a thin ring shows";
    EXPECT_FALSE(Orange(h.pixelAt(40, 28))) << "nothing inside the ring";

    ring->setProgress(0.25);
    h.settle();
    EXPECT_TRUE(Orange(RingAt(h, 0.2)));
    EXPECT_FALSE(Orange(RingAt(h, 0.35)));

    // A new size: the ring follows the new bounds.
    ring->setFrame({20, 20, 60, 60});
    h.settle();
    EXPECT_TRUE(Orange(h.pixelAt(50 + 28 * std::sin(0.1 * 2 * 3.14159265358979),
                                 50 - 28 * std::cos(0.1 * 2 * 3.14159265358979))));
}
