// The family rank screen: one rank's name and six permission switches, laid over a
// settings screen. Checked by the switches, the name line, what the screen sent on
// screen 45 and what it handed back to the settings screen.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/InfoFamilyViewController.h"

using Strings = std::vector<std::string>;
using Thresholds = std::vector<int64_t>;

namespace {

const Strings kRankNames = {"Новичок", "Участник", "Боец", "Заместитель", "Глава семьи"};
const Thresholds kThresholds = {1, 4, 3, 5, 2, 5};

// The settings screen's side of the rank screen: the names and thresholds it was handed,
// and the chat colours it was asked to show.
struct RankSettingsSide : family::FamilyRankHost {
    void takeRanks(const Strings& names, const Thresholds& thresholds) override
    {
        handed.push_back({names, thresholds});
    }
    void showChatColours() override { ++colours; }
    std::vector<std::pair<Strings, Thresholds>> handed;
    int colours = 0;
};

// The family screens opened, and the rank screen for one rank laid over the main screen as
// the settings screen lays it over itself.
struct RankScreen {
    explicit RankScreen(int64_t rank, Thresholds thresholds = kThresholds) { open(rank, std::move(thresholds)); }
    RankScreen(uiharness::WindowPixels pixels, int64_t rank) : f(pixels) { open(rank, kThresholds); }
    void open(int64_t rank, Thresholds thresholds)
    {
        auto* main = f.openFamily();
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        screen = std::make_shared<InfoFamilyViewController>(*main->mainModel, rank, std::move(thresholds), kRankNames,
                                                            main->requests());
        screen->delegate = host;
        f.layOver(screen);
    }
    family::InfoFamilyCollectionViewCell* row(int k)
    {
        return dynamic_cast<family::InfoFamilyCollectionViewCell*>(screen->collectionRangs->cellForItem({0, k}));
    }
    std::vector<bool> switches()
    {
        std::vector<bool> out;
        for (int k = 0; k < 6; ++k)
            out.push_back(row(k) && row(k)->switchCell->isOn());
        return out;
    }
    void answer(const std::string& json) { f.replyTo(*screen, json); }
    FamilyScreensHarness f;
    std::shared_ptr<RankSettingsSide> host = std::make_shared<RankSettingsSide>();
    std::shared_ptr<InfoFamilyViewController> screen;
};

const ui::Color kHeldThumb = ui::Color::rgb(226, 49, 14);
const ui::Color kNotHeldThumb = ui::Color::rgb(76, 88, 122);

}  // namespace

// Which rank holds which permission: a rank holds it from the permission's threshold up.
TEST(FamilyRankPermissions, EachRankHoldsThePermissionsFromTheirThresholdsUp)
{
    struct Case {
        int64_t rank;
        std::vector<bool> on;
    } cases[] = {
        {1, {true, false, false, false, false, false}},
        {2, {true, false, false, false, true, false}},
        {3, {true, false, true, false, true, false}},
        {4, {true, true, true, false, true, false}},
        {5, {true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        RankScreen g(c.rank);
        ASSERT_NE(g.screen, nullptr);
        EXPECT_EQ(g.screen->nameSetLabel->text(), kRankNames[static_cast<size_t>(c.rank - 1)]);
        ASSERT_EQ(g.screen->collectionRangs->numberOfItems(0), 6);
        EXPECT_EQ(g.switches(), c.on);
        for (int k = 0; k < 6; ++k) {
            ASSERT_NE(g.row(k), nullptr);
            EXPECT_EQ(g.row(k)->name->text(), family::kRankPermissions[k]);
            EXPECT_EQ(g.row(k)->switchCell->thumbTintColor, c.on[static_cast<size_t>(k)] ? kHeldThumb : kNotHeldThumb);
        }
    }
}

// A switch sends its rank, its permission and its new state; nothing changes until the
// answer, and the same request is not sent twice while it awaits one.
TEST(FamilyRankPermissions, FlippingASwitchSendsTheRequestOnce)
{
    RankScreen g(3);
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.f.h.tap(g.row(1)->switchCell.get()));
    ASSERT_TRUE(g.f.h.tap(g.row(2)->switchCell.get()));
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":5,"s":2,"id":1,"r":3,"k":1,"n":1})",
                                   R"({"t":5,"s":2,"id":1,"r":3,"k":2,"n":0})"}));
    EXPECT_EQ(g.switches(), (std::vector<bool>{true, true, false, false, true, false})) << "as flipped";
    EXPECT_EQ(g.row(1)->switchCell->thumbTintColor, kNotHeldThumb) << "in its old colours";
    EXPECT_EQ(g.screen->dataAboutCapabilities, kThresholds);
    // Off and on again before the server answered the first: the second "on" waits.
    ASSERT_TRUE(g.f.h.tap(g.row(1)->switchCell.get()));
    ASSERT_TRUE(g.f.h.tap(g.row(1)->switchCell.get()));
    EXPECT_EQ(g.f.sent().size(), 3u);
    EXPECT_EQ(g.f.sent().back(), R"({"t":5,"s":2,"id":1,"r":3,"k":1,"n":0})");
    EXPECT_FALSE(g.row(1)->switchCell->isOn()) << "a request not sent leaves the switch as the server holds it";
}

TEST(FamilyRankPermissions, TheServersAnswerSetsTheSwitchAndTheThreshold)
{
    struct Case {
        const char* answer;
        int64_t threshold;
        bool on;
        ui::Color thumb;
        bool handedOver;
    } cases[] = {
        {R"({"t":5,"id":1,"s":2,"n":1,"r":3,"k":1})", 3, true, kHeldThumb, true},
        {R"({"t":5,"id":1,"s":2,"n":1,"r":3,"k":1,"b":1})", 3, true, kHeldThumb, true},
        {R"({"t":5,"id":1,"s":2,"n":1,"k":1,"b":0})", 5, false, kNotHeldThumb, true},
        // Refused: flipped back, and painted in the held colours whatever the state.
        {R"({"t":5,"id":1,"s":2,"n":2,"k":1})", 4, false, kHeldThumb, true},
        // Answers that break the limits: dropped, the row stays as flipped.
        {R"({"t":5,"id":1,"s":2,"n":1,"k":1})", 4, true, kNotHeldThumb, false},
        {R"({"t":5,"id":1,"s":2,"n":1,"r":3,"k":9})", 4, true, kNotHeldThumb, false},
        // Answers that do not decode: the list shows the thresholds again.
        {R"({"t":5,"id":1,"s":2,"n":1,"r":"3","k":1})", 4, false, kNotHeldThumb, true},
        {R"({"t":5,"id":1,"s":2,"r":3,"k":1})", 4, false, kNotHeldThumb, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        RankScreen g(3);
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.f.h.tap(g.row(1)->switchCell.get()));
        ASSERT_TRUE(g.row(1)->switchCell->isOn());
        g.answer(c.answer);
        EXPECT_EQ(g.screen->dataAboutCapabilities[1], c.threshold);
        EXPECT_EQ(g.row(1)->switchCell->isOn(), c.on);
        EXPECT_EQ(g.row(1)->switchCell->thumbTintColor, c.thumb);
        ASSERT_EQ(g.host->handed.size(), c.handedOver ? 1u : 0u);
        if (c.handedOver) {
            EXPECT_EQ(g.host->handed[0].first, kRankNames);
            EXPECT_EQ(g.host->handed[0].second, g.screen->dataAboutCapabilities);
        }
    }
}

// Turning off takes the threshold to 5 whatever the rank.
TEST(FamilyRankPermissions, TurningOffSetsTheThresholdToFive)
{
    RankScreen g(5);
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.f.h.tap(g.row(0)->switchCell.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":5,"s":2,"id":1,"r":5,"k":0,"n":0})"});
    g.answer(R"({"t":5,"id":1,"s":2,"n":1,"k":0,"b":0})");
    EXPECT_EQ(g.screen->dataAboutCapabilities[0], 5);
    EXPECT_FALSE(g.row(0)->switchCell->isOn());
}

TEST(FamilyRankPermissions, RenamingSendsTheNameAndShowsItOnceTaken)
{
    RankScreen g(3);
    ASSERT_NE(g.screen, nullptr);
    EXPECT_FALSE(g.screen->editing());
    ASSERT_TRUE(g.f.h.tap(g.screen->iconSettings.get()));
    EXPECT_TRUE(g.screen->editing());
    EXPECT_TRUE(g.screen->nameSetLabel->isHidden());
    EXPECT_FALSE(g.screen->acceptView->isHidden());
    // An empty field sends empty text.
    ASSERT_TRUE(g.f.h.tap(g.screen->acceptView.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":5,"s":1,"id":1,"r":3,"n":""})"});
    ASSERT_TRUE(g.f.h.tap(g.screen->textField.get()));
    g.f.h.typeText("Боевик$");
    g.f.h.typeText("Боевик");
    g.f.h.typeText("😀");
    EXPECT_EQ(g.screen->textField->text(), "Боевик") << "text with a dollar or without a Windows-1251 form is refused";
    ASSERT_TRUE(g.f.h.tap(g.screen->acceptView.get()));
    EXPECT_EQ(g.f.sent().back(), R"({"t":5,"s":1,"id":1,"r":3,"n":"Боевик"})");
    EXPECT_EQ(g.screen->nameSetLabel->text(), "Боец") << "nothing changes before the answer";
    EXPECT_EQ(g.screen->rankNames[2], "Боец");
    // Refused or without "n": back to view mode with the stored name.
    for (const char* refused : {R"({"t":5,"id":1,"s":1,"r":3,"n":0})", R"({"t":5,"id":1,"s":1,"r":3})"}) {
        SCOPED_TRACE(refused);
        g.screen->editClick();
        g.answer(refused);
        EXPECT_FALSE(g.screen->editing());
        EXPECT_EQ(g.screen->nameSetLabel->text(), "Боец");
        EXPECT_EQ(g.screen->rankNames[2], "Боец");
    }
    g.answer(R"({"t":5,"id":1,"s":1,"r":3,"n":1})");
    EXPECT_EQ(g.screen->rankNames[2], "Боевик");
    EXPECT_EQ(g.screen->nameSetLabel->text(), "Боевик");
    ASSERT_EQ(g.host->handed.size(), 3u);
    EXPECT_EQ(g.host->handed.back().first[2], "Боевик");
    // A rank the screen does not know: left alone.
    g.answer(R"({"t":5,"id":1,"s":1,"r":40,"n":1})");
    EXPECT_EQ(g.screen->rankNames, (Strings{"Новичок", "Участник", "Боевик", "Заместитель", "Глава семьи"}));
}

TEST(FamilyRankPermissions, ALongCyrillicNameIsTaken)
{
    RankScreen g(1);
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.f.h.tap(g.screen->iconSettings.get()));
    ASSERT_TRUE(g.f.h.tap(g.screen->textField.get()));
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "Ж";
    g.f.h.typeText(name);
    EXPECT_EQ(g.screen->textField->text(), name);
    EXPECT_EQ(g.screen->textField->attributedPlaceholder()->string(), " Введите название");
}

// Other messages change nothing here but still hand the data over; broken ones reload.
TEST(FamilyRankPermissions, EveryMessageHandsTheRanksToTheSettingsScreen)
{
    RankScreen g(2);
    ASSERT_NE(g.screen, nullptr);
    for (const char* message : {R"({"t":5,"id":1})", R"({"t":5,"id":1,"s":3})", "not json", R"({"s":"2"})"}) {
        SCOPED_TRACE(message);
        g.answer(message);
    }
    ASSERT_EQ(g.host->handed.size(), 4u);
    EXPECT_EQ(g.host->handed.back().second, kThresholds);
    EXPECT_EQ(g.switches(), (std::vector<bool>{true, false, false, false, true, false}));
}

TEST(FamilyRankPermissions, TheTabsLeadToTheChatColoursAndTheCloseIconCloses)
{
    RankScreen g(2);
    ASSERT_NE(g.screen, nullptr);
    ASSERT_EQ(g.screen->mainCollectionView->numberOfItems(0), 2);
    auto* first = dynamic_cast<family::CustomMenuCollectionViewCell*>(g.screen->mainCollectionView->cellForItem({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->labelNAme->text(), "Настройка рангов");
    EXPECT_EQ(first->backgroundColor(), ui::Color::rgb(77, 88, 119));
    ASSERT_TRUE(g.f.tapRow(*g.screen->mainCollectionView, 0));
    EXPECT_EQ(g.host->colours, 0);
    ASSERT_TRUE(g.f.tapRow(*g.screen->mainCollectionView, 1));
    EXPECT_EQ(g.host->colours, 1);
    ASSERT_TRUE(g.f.h.tap(g.row(1)->name.get()));
    EXPECT_TRUE(g.f.sent().empty()) << "choosing a permission row does nothing";
    ASSERT_TRUE(g.f.h.tap(g.screen->closeRankIcon.get()));
    EXPECT_EQ(g.screen->view().superview(), nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.f.family()->storeImage.get())) << "what lay beneath shows again";
}

// Fewer thresholds than permissions: the rest are held by no rank; nothing breaks.
TEST(FamilyRankPermissions, MissingThresholdsCountAsHeldByNone)
{
    RankScreen g(5, Thresholds{1, 2});
    ASSERT_NE(g.screen, nullptr);
    EXPECT_EQ(g.switches(), (std::vector<bool>{true, true, false, false, false, false}));
    RankScreen unnamed(9);
    ASSERT_NE(unnamed.screen, nullptr);
    EXPECT_EQ(unnamed.screen->nameSetLabel->text(), "");
}

TEST(FamilyRankPermissions, LooksRightAt1280x720)
{
    RankScreen g(uiharness::WindowPixels{1280, 720}, 3);
    ASSERT_NE(g.screen, nullptr);
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_rank_permissions_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
