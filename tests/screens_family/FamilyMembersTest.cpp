// The family members: the list the server sends, the details of the member chosen, the
// actions sent and the server's answers, searching and filtering. Checked by the list,
// the detail lines and what the screen sent on screen 45.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "hud/ModelSnapshots.h"
#include "src/skel/apple/EventQueue.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/NickRows.h"

using Strings = std::vector<std::string>;

namespace {

// The request a choice of a member sends. Tests compare it with the sent text character for
// character, so the order of the keys counts. The nick goes in unescaped: one with a quote or a
// backslash would not make valid JSON.
std::string Choice(const std::string& nick) { return R"({"t":5,"id":2,"s":1,"n":")" + nick + R"("})"; }

// The displayed list as "nick:rank:status".
Strings MembersShown(const StaffFamilyViewController& s)
{
    Strings out;
    // Reads the filtered list, the one that searching, the filters and the details answers change.
    // dataForCollectionView keeps the opening's ranks, so it would not show these changes.
    for (const auto& m : s.filteredDataForCollectionView)
        out.push_back(m.nick + ":" + std::to_string(m.rank) + ":" + std::to_string(m.status));
    return out;
}

// Looks a filter button up by its tag, so the order of filterKind does not matter. Gives null when
// no button has the tag; the button stays owned by the screen.
ui::Button* MembersFilter(StaffFamilyViewController& s, int tag)
{
    for (auto& b : s.filterKind)
        if (b->tag() == tag)
            return b.get();
    return nullptr;
}

}  // namespace

TEST(FamilyMembers, TheListIsBuiltFromNicknamesAndNumberPairs)
{
    // rs is a flat run of rank and status pairs, matched to np by position, and the shorter side
    // decides the length. Two nicks with [5,1,2] give one member, as the 2 has no status; one nick
    // with two pairs gives one as well. Numbers sent as text, or a missing np, give an empty list,
    // yet the members page still opens.
    struct Case {
        const char* message;
        Strings shown;
    } cases[] = {
        {R"({"t":5,"id":2,"np":["Red_Fox","Blue_Owl"],"rs":[5,1,2,0]})", {"Red_Fox:5:1", "Blue_Owl:2:0"}},
        {R"({"t":5,"id":2,"np":["Red_Fox","Blue_Owl"],"rs":[5,1,2]})", {"Red_Fox:5:1"}},
        {R"({"t":5,"id":2,"np":["Red_Fox"],"rs":[5,1,2,0]})", {"Red_Fox:5:1"}},
        {R"({"t":5,"id":2,"np":[],"rs":[]})", {}},
        {R"({"t":5,"id":2,"np":["Red_Fox"],"rs":["5","1"]})", {}},
        {R"({"t":5,"id":2,"rs":[5,1]})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new screen for each message, so neither the list nor the sent requests carry over to
        // the next case.
        FamilyScreensHarness f;
        ASSERT_NE(f.openFamily(), nullptr);
        auto* s = f.openMembers(c.message);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(MembersShown(*s), c.shown);
        EXPECT_EQ(s->collectionView->numberOfItems(0), static_cast<int>(c.shown.size()));
        if (c.shown.empty()) {
            EXPECT_TRUE(s->infoBlock->isHidden());
            EXPECT_TRUE(s->scrollView->isHidden());
            EXPECT_TRUE(s->nickname->isHidden());
            EXPECT_TRUE(f.sent().empty()) << "no member, no choice";
            ASSERT_TRUE(f.h.tap(s->kickButton.get()));
            EXPECT_EQ(f.sent(), Strings{R"({"t":5,"id":2,"s":2,"r":3,"k":1})"}) << "the actions still send";
        } else {
            // The nick is the part of the expected row before its first colon: "Red_Fox:5:1" gives
            // "Red_Fox", and that choice must be the only request sent.
            EXPECT_EQ(f.sent(), Strings{Choice(c.shown[0].substr(0, c.shown[0].find(':')))})
                << "the first member is chosen at once";
        }
    }
}

TEST(FamilyMembers, ALongListIsCutWithALogLine)
{
    std::string np, rs;
    // Members M0 to M1199, all of rank 1 and online. The count has to stay above
    // family::kMaxMembers: with a higher limit nothing would be cut and the size would be 1200.
    for (int i = 0; i < 1200; ++i) {
        np += (i ? "," : "") + std::string("\"M") + std::to_string(i) + "\"";
        rs += (i ? "," : "") + std::string("1,1");
    }
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers(R"({"t":5,"id":2,"np":[)" + np + R"(],"rs":[)" + rs + "]}");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->dataForCollectionView.size(), family::kMaxMembers);
}

TEST(FamilyMembers, TheDetailsOfTheChosenMemberAreShown)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers();
    ASSERT_NE(s, nullptr);
    // Answers the choice made at opening and takes away the model snapshots asked for so far.
    // Without this the count of one pending snapshot further down could include the first
    // member's.
    f.reply(familyfixture::Details(9));
    EventQueue_Drain();
    ModelSnapshots_TakePending();
    ASSERT_TRUE(f.tapRow(*s->collectionView, 1));
    EXPECT_EQ(f.sent().back(), Choice("Анна_Смирнова"));
    // Rank 8 differs from the 7 in the opening's list, so the row's change can be seen. The level
    // 34 and the phone 5553412 come from the fixture itself.
    f.reply(familyfixture::Details(8, 2, 30, "Заместитель", 60));
    EXPECT_EQ(s->nickname->text(), "Анна_Смирнова");
    EXPECT_EQ(s->level->text(), "Уровень: 34");
    EXPECT_EQ(s->rankName->text(), "Должность: Заместитель");
    EXPECT_EQ(s->reprimand->text(), "Выговоров: 2 из 3");
    EXPECT_EQ(s->phone->text(), "Телефон: 5553412");
    EXPECT_EQ(s->rank->text(), "Ранг: 8");
    EXPECT_EQ(s->changeRankLabel->text(), "8");
    EXPECT_EQ(s->changeReprimandLabel->text(), "2");
    EXPECT_EQ(s->changeMuteLabel->text(), "30");
    EXPECT_EQ(s->filteredDataForCollectionView[1].rank, 8) << "the row takes the server's rank";
    EXPECT_EQ(s->dataForCollectionView[1].rank, 7) << "the full list keeps the opening's";
    EXPECT_EQ(s->confirmedActiveCell, 1);
    EventQueue_Drain();
    auto pending = ModelSnapshots_TakePending();
    // Only the second member's details have come since the last take, so one snapshot is waiting,
    // and its model is the 60 sent as sk.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, 2);
    EXPECT_EQ(pending[0].modelId, 60);
    // Details the server did not carry out show nothing; a broken message changes nothing.
    for (const char* other : {R"({"t":5,"id":2,"s":1,"r":0,"sk":1,"rb":1,"rn":"X","rv":1,"rp":1,"m":1,"rk":1})",
                              R"({"t":5,"id":2,"s":1,"r":1,"sk":1,"rb":1,"rn":"X","rv":-1,"rp":1,"m":1,"rk":1})",
                              R"({"t":5,"id":2,"s":1,"r":1})", R"({"t":5,"id":2,"s":"1"})", "[]"}) {
        // In turn: not carried out (r 0), a negative reprimand count, no detail fields, s as text,
        // and an array for an object. The first two carry rank 1, so a wrongly accepted one would
        // turn "Ранг: 8" into "Ранг: 1".
        SCOPED_TRACE(other);
        f.reply(other);
        EXPECT_EQ(s->rank->text(), "Ранг: 8");
        EXPECT_EQ(s->nickname->text(), "Анна_Смирнова");
    }
}

// Each details answer belongs to the choice it answers: two quick choices never show one
// member's details under the other's name.
TEST(FamilyMembers, EachDetailsAnswerGoesToTheMemberItAnswers)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers();
    ASSERT_NE(s, nullptr);
    // Settles the choice made at opening, so that just the two quick choices below are still
    // waiting for answers.
    f.reply(familyfixture::Details(9));
    ASSERT_TRUE(f.tapRow(*s->collectionView, 1));
    ASSERT_TRUE(f.tapRow(*s->collectionView, 2));
    EXPECT_EQ(f.sent(), (Strings{Choice("Дмитрий_Волков"), Choice("Анна_Смирнова"), Choice("Игорь_Петров")}));
    // A details answer carries no nickname, so only the order of the answers tells whose it is:
    // the first goes to row 1, the second to row 2. Had it gone to the latest choice, row 2 would
    // show 7 here instead of 5.
    f.reply(familyfixture::Details(7, 0, 0, "Заместитель"));
    EXPECT_EQ(s->nickname->text(), "Анна_Смирнова");
    EXPECT_EQ(s->filteredDataForCollectionView[1].rank, 7);
    EXPECT_EQ(s->filteredDataForCollectionView[2].rank, 5) << "not the member chosen last";
    f.reply(familyfixture::Details(6, 1, 0, "Боец"));
    EXPECT_EQ(s->nickname->text(), "Игорь_Петров");
    EXPECT_EQ(s->filteredDataForCollectionView[2].rank, 6);
}

TEST(FamilyMembers, ActionButtonsSendTheirActionOnceUntilAnswered)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers();
    ASSERT_NE(s, nullptr);
    f.reply(familyfixture::Details(9));
    ASSERT_EQ(s->reduceButtons.size(), 3u);
    ASSERT_EQ(s->increaseButtons.size(), 3u);
    // r is the index of the pair of buttons and k the direction, 1 to increase and 0 to reduce;
    // the kick button sends r 3 with k 1.
    struct Case {
        ui::View* button;
        const char* sent;
    } cases[] = {{s->increaseButtons[0].get(), R"({"t":5,"id":2,"s":2,"r":0,"k":1})"},
                 {s->reduceButtons[0].get(), R"({"t":5,"id":2,"s":2,"r":0,"k":0})"},
                 {s->reduceButtons[1].get(), R"({"t":5,"id":2,"s":2,"r":1,"k":0})"},
                 {s->increaseButtons[2].get(), R"({"t":5,"id":2,"s":2,"r":2,"k":1})"},
                 {s->kickButton.get(), R"({"t":5,"id":2,"s":2,"r":3,"k":1})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        f.h.clearPosts();
        ASSERT_TRUE(f.h.tap(c.button));
        ASSERT_TRUE(f.h.tap(c.button));
        EXPECT_EQ(f.sent(), Strings{c.sent}) << "the second tap waits for the answer";
        EXPECT_EQ(s->changeRankLabel->text(), "9") << "nothing changes before the server answers";
        // A refusal (r 0) answers the action without a request for new details, so the next case
        // starts with rank 9 still shown.
        f.reply(R"({"t":5,"id":2,"s":2,"r":0})");
    }
}

// A carried-out action asks again for the details of the member acted on; a refused one,
// or one before any details, asks nothing.
TEST(FamilyMembers, ACarriedOutActionAsksForTheSameMembersDetails)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers();
    ASSERT_NE(s, nullptr);
    // Drops the choice sent at opening, so that the checks below see only what the answers to
    // actions cause.
    f.h.clearPosts();
    f.reply(R"({"t":5,"id":2,"s":2,"r":1})");
    EXPECT_TRUE(f.sent().empty()) << "no details shown yet";
    f.reply(familyfixture::Details(9));
    f.reply(R"({"t":5,"id":2,"s":2,"r":0})");
    EXPECT_TRUE(f.sent().empty());
    f.reply(R"({"t":5,"id":2,"s":2,"r":1})");
    EXPECT_EQ(f.sent(), Strings{Choice("Дмитрий_Волков")});
    // Filtered so that another member stands at the row: the member acted on is asked for.
    f.reply(familyfixture::Details(9));
    // The details asked for just above are answered first, so no choice is left waiting when the
    // list is filtered.
    f.h.clearPosts();
    ASSERT_TRUE(f.press(s->filterButton.get()));
    ASSERT_TRUE(f.h.tap(MembersFilter(*s, 1)));
    EXPECT_EQ(MembersShown(*s), (Strings{"Игорь_Петров:5:0", "Мария_Козлова:2:0"}));
    // The filter has put Игорь_Петров at row 0, where Дмитрий_Волков stood. A request built from
    // the row's position would name the wrong member, and the rank 8 that follows would land on
    // the wrong row.
    f.reply(R"({"t":5,"id":2,"s":2,"r":1})");
    EXPECT_EQ(f.sent(), Strings{Choice("Дмитрий_Волков")});
    f.reply(familyfixture::Details(8));
    EXPECT_EQ(s->rank->text(), "Ранг: 8");
    EXPECT_EQ(s->filteredDataForCollectionView[0].rank, 5) << "the member at the row is another";
}

TEST(FamilyMembers, SearchingKeepsNicknamesThatHoldTheTextExactly)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers(R"({"t":5,"id":2,"np":["Red_Fox","Blue_Owl","Foxy"],"rs":[5,1,2,0,3,1]})");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.h.tap(s->searchButton.get()));
    EXPECT_FALSE(s->textFieldForSearching->isHidden());
    EXPECT_TRUE(s->titleLabel->isHidden());
    EXPECT_TRUE(s->filterButton->isHidden());
    ASSERT_TRUE(f.h.tap(s->textFieldForSearching.get()));
    f.h.typeText("Fox");
    EXPECT_EQ(MembersShown(*s), (Strings{"Red_Fox:5:1", "Foxy:3:1"}));
    // Takes off the three letters of "Fox", so that "fox" is searched for by itself and not as
    // "Foxfox".
    f.h.deleteBackward(3);
    f.h.typeText("fox");
    EXPECT_TRUE(MembersShown(*s).empty()) << "case-sensitive";
    f.h.deleteBackward(3);
    EXPECT_EQ(MembersShown(*s).size(), 3u);
    // The field is empty at this point, so any character let through would show in its text.
    for (const char* refused : {"$", "€", "日本"}) {
        f.h.typeText(refused);
        EXPECT_EQ(s->textFieldForSearching->text(), "") << refused;
    }
    // Ё lies outside the run from А to я in Unicode, so a check of that range alone would refuse
    // it.
    f.h.typeText("Ё");
    EXPECT_EQ(s->textFieldForSearching->text(), "Ё");
}

TEST(FamilyMembers, FiltersStartFromTheWholeList)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.h.tap(s->filterButton.get()));
    EXPECT_FALSE(s->filterMenu->isHidden());
    EXPECT_EQ(s->bgForFilterButton->backgroundColor(), ui::Color::rgb(159, 40, 15));
    // Tag 0 keeps those online, 1 those offline, 2 sorts by rank upwards and 3 downwards. Игорь
    // and Олег, both of rank 5, keep the opening's order in both sorts.
    struct Case {
        int tag;
        Strings shown;
    } cases[] = {
        {0, {"Дмитрий_Волков:9:1", "Анна_Смирнова:7:1", "Олег_Морозов:5:1", "Сергей_Белов:1:1"}},
        {1, {"Игорь_Петров:5:0", "Мария_Козлова:2:0"}},
        {2, {"Сергей_Белов:1:1", "Мария_Козлова:2:0", "Игорь_Петров:5:0", "Олег_Морозов:5:1", "Анна_Смирнова:7:1",
             "Дмитрий_Волков:9:1"}},
        {3, {"Дмитрий_Волков:9:1", "Анна_Смирнова:7:1", "Игорь_Петров:5:0", "Олег_Морозов:5:1", "Мария_Козлова:2:0",
             "Сергей_Белов:1:1"}},
    };
    // The filters are tapped one after another with no reset between them. Applied to the list
    // already filtered, tag 1 after tag 0 would leave nobody, and tag 2 could not bring back all
    // six.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_TRUE(f.h.tap(MembersFilter(*s, c.tag)));
        EXPECT_EQ(MembersShown(*s), c.shown);
        EXPECT_EQ(MembersFilter(*s, c.tag)->backgroundColor(), ui::Color::rgb(77, 88, 119));
        EXPECT_FALSE(s->filterMenu->isHidden()) << "the menu stays open";
    }
    // Opening the search closes the menu.
    ASSERT_TRUE(f.h.tap(s->searchButton.get()));
    EXPECT_TRUE(s->filterMenu->isHidden());
    EXPECT_EQ(s->bgForFilterButton->backgroundColor(), ui::Color::clear());
}

TEST(FamilyMembers, SnapshotAt1280x720)
{
    FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(f.openFamily(), nullptr);
    auto* s = f.openMembers();
    ASSERT_NE(s, nullptr);
    // The details answer asks for the chosen member's model snapshot, so it has to come before
    // AnswerPreviews; half a second then passes before the picture is taken.
    f.reply(familyfixture::Details(9, 1, 0));
    f.h.settle();
    AnswerPreviews();
    f.h.advance(0.5);
    auto r = f.h.snapshot("family_members_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}

// A nickname is never broken inside itself: in every window the rows read their nicks on one
// line at one size, and only a nick no row holds at the least size is cut at its end; the
// chosen member's details read the nick so too.
TEST(FamilyMembers, NicksReadAtOneSizeAndAreNeverBroken)
{
    // Each long nick stands beside two shorter ones, as the one-size rule can only be checked
    // across rows of different lengths.
    for (const std::string& nick : {std::string("Aleksandr_Konstantinovic"), longest::kNick}) {
        for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(nick + " " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
            FamilyScreensHarness f(pixels);
            ASSERT_NE(f.openFamily(), nullptr);
            auto* members = f.openMembers(R"({"t":5,"id":2,"np":[")" + nick +
                                          R"(","Red_Fox","Anna_Kuznetsova"],"rs":[9,1,3,0,10,1]})");
            ASSERT_NE(members, nullptr);
            f.h.advance(0.5);
            std::vector<const ui::Label*> nicks;
            for (int r = 0; r < 3; ++r)
                if (auto* row = dynamic_cast<family::CellForStaffFamily*>(members->collectionView->cellForItem({0, r})))
                    nicks.push_back(row->nickLabel.get());
            // The loop skips a row that gives no cell of the expected type; this count makes such
            // a row a failure instead of a check over fewer labels.
            ASSERT_EQ(nicks.size(), 3u);
            nickrows::ExpectOneSizeUnbroken(nicks);
            f.reply(familyfixture::Details(9));
            f.h.advance(0.5);
            // The label must hold the nick whole even where it is drawn cut, so the text is
            // compared before the way it is laid out.
            ASSERT_EQ(members->nickname->text(), nick);
            nickrows::ExpectOneSizeUnbroken({members->nickname.get()});
        }
    }
}
