/*
 * Checks the JSON the club exchanges with the server, without opening a screen. The opening
 * decodes whole or not at all, while a later update is read key by key, and a key of the wrong
 * kind is left empty without harming the others. Outgoing actions are compared as exact text, and
 * one is followed through Send to the game's post sink.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/computer_club/ComputerClubMessages.h"
#include "app/shell/GamePost.h"

using namespace computerclub;

TEST(ComputerClubMessages, OpeningReadsCountsAndNicknameAndNeedsBoth)
{
    auto m = ComputereClubJSON::decode(R"({"o":1,"ps":[0,0,0,0,0,0],"yn":"Ivan_Petrov"})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ps, std::vector<int64_t>(6, 0));
    EXPECT_EQ(m->yn, "Ivan_Petrov");

    // A single entry such as 2.5 is enough to refuse the whole opening.
    for (const char* bad : {R"({"o":1,"yn":"Ivan"})", R"({"o":1,"ps":[1,2]})", R"({"ps":"1","yn":"Ivan"})",
                            R"({"ps":[1,2],"yn":null})", R"({"ps":[1,2.5],"yn":"a"})", "[1,2]", "not json"})
        EXPECT_FALSE(ComputereClubJSON::decode(bad)) << bad;
}

TEST(ComputerClubMessages, ActionsWriteExactlyTheirKeys)
{
    EXPECT_EQ((JoinLobbyJSON{1, 3}.encode()), R"({"t":1,"g":3})");
    // One type serves all three actions, which differ only in their number.
    for (int64_t t : {2, 3, 4})
        EXPECT_EQ(LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON{t}.encode(), "{\"t\":" + std::to_string(t) + "}");

    std::vector<std::pair<int, std::string>> posts;
    SetGamePostSink([&](int id, const std::string& text) { posts.emplace_back(id, text); });
    Send((JoinLobbyJSON{1, 5}.encode()));
    // The sink holds a reference to the local posts, so it must be removed before the test
    // returns.
    SetGamePostSink(nullptr);
    ASSERT_EQ(posts.size(), 1u);
    // Club messages are posted under id 42.
    EXPECT_EQ(posts[0].first, 42);
    EXPECT_EQ(posts[0].second, R"({"t":1,"g":5})");
}

TEST(ComputerClubMessages, UpdateAppliesEachKeyOfTheRightKindAndSkipsTheRest)
{
    // The digit in "t2" picks the entry of tops, and numbers in such a list become text: 12 is
    // read as "12".
    auto u = ClubUpdate::read(R"({"pa":"3","yg":[4,0,1,0,0,2],"yt":[1,2],"t2":["Ivan",12,"Olga",7]})");
    EXPECT_FALSE(u.pa);
    ASSERT_TRUE(u.yg);
    EXPECT_EQ(*u.yg, (std::vector<int64_t>{4, 0, 1, 0, 0, 2}));
    ASSERT_TRUE(u.yt);
    EXPECT_EQ(u.yt->size(), 2u);  // the other games keep theirs: the receiver applies only these
    ASSERT_TRUE(u.tops[2]);
    EXPECT_EQ(*u.tops[2], (std::vector<std::string>{"Ivan", "12", "Olga", "7"}));
    EXPECT_FALSE(u.tops[0]);
    EXPECT_FALSE(u.t);

    // One non-integer entry spoils the whole list; huge numbers are no int64.
    EXPECT_FALSE(ClubUpdate::read(R"({"pa":[1,"x"]})").pa);
    // This number is 2^64 - 1, past the largest int64.
    EXPECT_FALSE(ClubUpdate::read(R"({"pa":[18446744073709551615]})").pa);
    EXPECT_FALSE(ClubUpdate::read(R"({"t0":{"a":1}})").tops[0]);

    // Text that is no JSON object gives an empty update, not an error.
    for (const char* nothing : {"[1]", "12", "{broken", ""}) {
        auto n = ClubUpdate::read(nothing);
        EXPECT_FALSE(n.pa || n.yt || n.yg || n.t || n.join) << nothing;
    }
}

TEST(ComputerClubMessages, UpdateJoinNeedsAnIntegerGame)
{
    struct Case {
        const char* json;
        std::optional<int64_t> t;
        std::optional<int64_t> g;
    };
    // A join needs both "t" equal to 1 and an integer "g": with "t":2 the 4 is ignored, and with
    // "t":"1" neither value is taken.
    for (const Case& c : {Case{R"({"t":1,"g":4})", 1, 4}, Case{R"({"t":1})", 1, std::nullopt},
                          Case{R"({"t":1,"g":"4"})", 1, std::nullopt}, Case{R"({"t":2,"g":4})", 2, std::nullopt},
                          Case{R"({"t":4,"pa":[1]})", 4, std::nullopt}, Case{R"({"t":"1","g":4})", std::nullopt,
                                                                                 std::nullopt}}) {
        auto u = ClubUpdate::read(c.json);
        EXPECT_EQ(u.t, c.t) << c.json;
        // The join is flattened to its game number, so that no join and a wrong game both show in
        // one comparison.
        EXPECT_EQ(u.join ? std::optional<int64_t>(u.join->g) : std::nullopt, c.g) << c.json;
    }
    EXPECT_TRUE(ClubUpdate::read(R"({"t":4,"pa":[1]})").pa);  // t 4 does nothing, the rest still applies
}
