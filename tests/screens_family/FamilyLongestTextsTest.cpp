// The family's and the faction's screens with the longest nicknames and 32-bit counts the
// server sends: every text reads whole in every window the fit check lays them out in, but
// for the members' rows, which no row holds at the least size: those are cut at their end on
// their line (FamilyMembers.NicksReadAtOneSizeAndAreNeverBroken).
#include <gtest/gtest.h>

#include "FamilyFixture.h"
#include "FamilyTestSupport.h"
#include "tests/support/LongestServerTexts.h"

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

TEST(FamilyLongestTexts, TheMainScreenMenuAndMembersFitEveryWindow)
{
    const std::string nick = Quoted(longest::kNick), count = longest::kCountText;
    FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(f.openFamily(R"({"o":1,"b":3,"is":1,"j":)" + count + R"(,"k":1,"m":)" + count +
                           R"(,"n":"Северные Волки","pi":27,"pn":)" + nick + R"(,"y":3})"),
              nullptr);
    EXPECT_EQ(f.h.fitReport(), "") << "the main screen";
    std::string names, states;
    for (int i = 0; i < 6; ++i) {
        names += (i ? "," : "") + nick;
        states += std::string(i ? "," : "") + "9,1";
    }
    auto* members = f.openMembers(R"({"t":5,"id":2,"np":[)" + names + R"(],"rs":[)" + states + "]}");
    ASSERT_NE(members, nullptr);
    f.reply(familyfixture::Details(9, 1, 0));
    AnswerPreviews();
    f.h.advance(0.5);
    EXPECT_EQ(longest::WithoutNickCutAtItsEnd(f.h.fitReport(), longest::kNick), "") << "the members";
}

TEST(FamilyLongestTexts, TheFactionFitsEveryWindow)
{
    const std::string nick = Quoted(longest::kNick), count = longest::kCountText;
    FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
    f.h.route(FamilyScreensHarness::kFaction, R"({"o":1,"page":1,"fraction_id":6,"rank_status":[4,4,4,1,2,0,0,0,0,0],)"
                                              R"("rank_progress":[35,60],"fraction_tokens_value":)" + count + "}");
    f.h.advance(0.3);
    ASSERT_NE(f.h.screen(FamilyScreensHarness::kFaction), nullptr);
    EXPECT_EQ(f.h.fitReport(), "") << "the faction";
}
