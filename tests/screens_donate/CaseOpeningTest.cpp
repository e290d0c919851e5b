// The case opening screen laid over a tuning screen (here a plain host screen in its
// place), the prize card the game's prize notification brings, and the list's rows.
// Checked by the view tree, what was sent on screen 28 and 1280x720 snapshots.
#include <gtest/gtest.h>

#include "app/screens/donate/CustomTableViewCellForCase.h"
#include "app/screens/donate/OpenCardViewController.h"
#include "app/screens/donate/OpenCaseViewController.h"
#include "app/shell/ui/ChildScreens.h"
#include "platform/ui/NotificationCenter.h"
#include "tools/screenharness/ScreenHarness.h"

using Strings = std::vector<std::string>;

namespace {

// The screen that opens cases: a panel the case screen covers.
class TuningHost : public ui::ViewController {
public:
    const char* className() const override { return "TuningHost"; }
    void loadView() override
    {
        auto root = ui::make<ui::View>();
        root->setBackgroundColor(ui::Color::rgb(31, 32, 36));
        panel = ui::make<ui::View>();
        panel->setFrame({40, 40, 300, 200});
        root->addSubview(panel);
        setView(root);
    }
    std::shared_ptr<ui::View> panel;
};

struct CaseScreen {
    CaseScreen() { open(); }
    explicit CaseScreen(uiharness::WindowPixels pixels) : h(pixels) { open(); }
    void open()
    {
        ShowChildScreen(h.game(), host, false);
        // The tuning screen hides its own panel under the case screen.
        host->panel->setHidden(true);
        screen = ShowCaseOpening(*host, 7, 1500);
        h.advance(0.3);
        h.clearPosts();
    }
    Strings sent() const
    {
        Strings out;
        for (const auto& p : h.posts())
            if (p.guiId == GUIManager::rawValue(GUIManager::GUIID::DIALOG_TUNING))
                out.push_back(p.json);
        return out;
    }
    bool tapOpen()
    {
        const bool taken = h.tap(screen->borderForOpenButton.get());
        h.advance(0.1);
        return taken;
    }
    void prize(ui::UserInfo info)
    {
        ui::NotificationCenter::defaultCenter().post(kShowOpenCardNotification, nullptr, std::move(info));
        h.advance(0.3);
    }
    OpenCardViewController* card()
    {
        for (const auto& c : host->children())
            if (auto* made = dynamic_cast<OpenCardViewController*>(c.get()))
                return made;
        return nullptr;
    }
    CustomTableViewCellForCase* row(int r)
    {
        return dynamic_cast<CustomTableViewCellForCase*>(screen->tableView->cellForRow({0, r}));
    }
    uiharness::ScreenHarness h;
    std::shared_ptr<TuningHost> host = std::make_shared<TuningHost>();
    std::shared_ptr<OpenCaseViewController> screen;
};

}  // namespace

TEST(CaseOpening, ListsTheCasesPartsWithItsPrice)
{
    CaseScreen g;
    ASSERT_NE(g.screen, nullptr);
    EXPECT_EQ(g.screen->view().superview(), &g.host->view());
    EXPECT_EQ(g.screen->costOfCase->text(), "1500 P");
    ASSERT_EQ(g.screen->tableView->numberOfRows(0), 20);
    ASSERT_NE(g.row(0), nullptr);
    EXPECT_EQ(g.row(0)->detailName.lock()->text(), "Дифференциалы COMFORT");
    EXPECT_EQ(g.row(5)->detailName.lock()->text(), "Тормоза SPORT");
    EXPECT_NEAR(g.row(0)->frame().height(), g.screen->tableView->bounds().height() / 6, 0.5) << "six rows on show";
    EXPECT_EQ(g.row(0)->layer().cornerRadius(), 12);
    EXPECT_EQ(g.row(0)->layer().maskedCorners(), ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    EXPECT_EQ(g.row(1)->layer().cornerRadius(), 0);
    // The last row: the bottom corners; rows reused on the way are square again.
    g.screen->tableView->scrollToRow({0, 19}, ui::ScrollPosition::Bottom, false);
    g.h.settle();
    ASSERT_NE(g.row(19), nullptr);
    EXPECT_EQ(g.row(19)->layer().cornerRadius(), 12);
    EXPECT_EQ(g.row(19)->layer().maskedCorners(), ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    for (int r = 14; r < 19; ++r) {
        if (auto* middle = g.row(r)) {
            EXPECT_EQ(middle->layer().cornerRadius(), 0) << r;
        }
    }
}

// A tap asks for the case once; a second tap while the prize is awaited sends nothing; a
// case screen without a case sends nothing.
TEST(CaseOpening, TheOpenControlAsksOnceForTheCase)
{
    CaseScreen g;
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.tapOpen());
    ASSERT_TRUE(g.tapOpen());
    EXPECT_EQ(g.sent(), Strings{R"({"t":11,"d":7})"});
    // An answer that never comes stops blocking.
    g.h.advance(RequestGate::kAnswerWaitSeconds + 0.1);
    ASSERT_TRUE(g.tapOpen());
    EXPECT_EQ(g.sent().size(), 2u);

    CaseScreen none;
    none.screen->caseID.reset();
    ASSERT_TRUE(none.tapOpen());
    EXPECT_TRUE(none.sent().empty());
}

// The prize the game names, and only it, comes on the card over the host.
TEST(CaseOpening, ThePrizeNotificationBringsTheCard)
{
    struct Case {
        ui::UserInfo info;
        bool card;
        const char* name;
    } cases[] = {
        {{{"name", std::string("Турбонаддув SPORT+")}, {"type", std::string("Турбонаддув")}}, true, "SPORT+"},
        {{{"name", std::string("Двигатель DRIFT редкий")}, {"type", std::string("Двигатель")}}, true, "DRIFT"},
        {{{"name", std::string("Тормоза  SPORT")}, {"type", std::string("Тормоза")}}, true, ""},
        {{{"name", std::string("Тормоза")}, {"type", std::string("Тормоза")}}, true, ""},
        {{{"name", std::string("Тормоза SPORT")}}, false, nullptr},
        {{{"name", std::string("Тормоза SPORT")}, {"type", 3}}, false, nullptr},
        {{{"type", std::string("Тормоза")}}, false, nullptr},
    };
    for (const auto& c : cases) {
        CaseScreen g;
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.tapOpen());
        g.prize(c.info);
        SCOPED_TRACE(c.name ? c.name : "no card");
        if (!c.card) {
            EXPECT_EQ(g.card(), nullptr);
            EXPECT_EQ(g.screen->view().superview(), &g.host->view()) << "the case screen stays";
            continue;
        }
        ASSERT_NE(g.card(), nullptr);
        EXPECT_EQ(g.screen->view().superview(), nullptr);
        EXPECT_EQ(g.card()->view().superview(), &g.host->view());
        EXPECT_EQ(g.card()->name->text(), c.name);
        EXPECT_EQ(g.card()->type->text(), std::any_cast<std::string>(c.info.at("type")));
        EXPECT_EQ(g.card()->cardImage->alpha(), 0) << "face down";
        // A later prize is not the case screen's any more.
        g.prize({{"name", std::string("Двигатель COMFORT")}, {"type", std::string("Двигатель")}});
        EXPECT_EQ(g.card()->name->text(), c.name);
    }
}

// The card turns over in 2 s and its exit shows the host again.
TEST(CaseOpening, TheCardTurnsAndClosesBackToTheHost)
{
    CaseScreen g;
    g.prize({{"name", std::string("Нагнетатели SPORT")}, {"type", std::string("Нагнетатели")}});
    auto* card = g.card();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(g.h.tap(card->cardView.get()));
    g.h.advance(2.1);
    EXPECT_EQ(card->cardImage->alpha(), 1);
    EXPECT_EQ(card->bg->alpha(), 0);
    EXPECT_EQ(card->openCard->subviews().back(), card->cardImage) << "the picture side in front";
    EXPECT_NEAR(card->cardImage->layer().transform().m[0][0], 1, 1e-9) << "facing the player, not mirrored";
    EXPECT_NEAR(card->cardView->layer().transform().m[0][0], -1, 1e-9) << "the face-down side turned away";
    ASSERT_TRUE(g.h.tap(card->exitButton.get()));
    g.h.advance(0.3);
    EXPECT_EQ(card->view().superview(), nullptr);
    EXPECT_FALSE(g.host->panel->isHidden());
    EXPECT_TRUE(g.sent().empty()) << "the card sends nothing";
}

// The exit shows the host again; a prize afterwards brings no card.
TEST(CaseOpening, TheExitShowsTheHostAgain)
{
    CaseScreen g;
    ASSERT_TRUE(g.h.tap(g.screen->exitButton.get()));
    g.h.advance(0.3);
    EXPECT_EQ(g.screen->view().superview(), nullptr);
    EXPECT_FALSE(g.host->panel->isHidden());
    g.prize({{"name", std::string("Нагнетатели SPORT")}, {"type", std::string("Нагнетатели")}});
    EXPECT_EQ(g.card(), nullptr);
}

TEST(CaseOpening, LooksRightAt1280x720)
{
    CaseScreen g(uiharness::WindowPixels{1280, 720});
    g.h.advance(0.5);
    auto r = g.h.snapshot("case_opening_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
    g.prize({{"name", std::string("Турбонаддув SPORT+")}, {"type", std::string("Турбонаддув")}});
    ASSERT_NE(g.card(), nullptr);
    ASSERT_TRUE(g.h.tap(g.card()->cardView.get()));
    g.h.advance(2.5);
    auto turned = g.h.snapshot("case_prize_card_1280x720");
    EXPECT_TRUE(turned.ok) << turned.message;
}
