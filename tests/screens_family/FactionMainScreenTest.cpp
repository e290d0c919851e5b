// The faction main screen: opened by the server with the player's progress, its rank
// cards and header, the buttons' requests and the pages it routes (the exchange among
// them). Checked by its views and what it sent on screen 46.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/faction/FactionCells.h"
#include "platform/ui/NotificationCenter.h"

using Strings = std::vector<std::string>;
using GUIID = GUIManager::GUIID;

namespace {
// Brings the card to the centre and lets the screen settle before looking it up, so that even row
// 9 is laid out when it is read. Gives null when the row has no cell or one of another type. The
// faction screen must already be open. The list owns the card, so tests fetch it anew after
// scrolling or after a message that changes the ranks.
faction::CellForProgressInFraction* FactionCard(FamilyScreensHarness& f, int row)
{
    auto& list = *f.faction()->collectionView;
    list.scrollToItem({0, row}, ui::ScrollPosition::CenteredHorizontally, false);
    f.h.settle();
    return dynamic_cast<faction::CellForProgressInFraction*>(list.cellForItem({0, row}));
}
}  // namespace

TEST(FactionMainScreen, OpensWithTheFactionsRanksAndTokens)
{
    FamilyScreensHarness f;
    auto* s = f.openFaction();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header.fractionName->text(), "МВД");
    ASSERT_TRUE(s->header.icon->image());
    EXPECT_EQ(s->header.icon->image()->name(), "mvdIcon");
    ASSERT_TRUE(s->imageForTask->image());
    EXPECT_EQ(s->imageForTask->image()->name(), "mvdTasks");
    EXPECT_EQ(s->header.moneyLabel->text(), "840");
    EXPECT_EQ(s->collectionView->numberOfItems(0), 10);
    ASSERT_TRUE(s->progressLabel->attributedText());
    EXPECT_EQ(s->progressLabel->attributedText()->string(), "ПРОГРЕСС В ОРГАНИЗАЦИИ");
    // Rows count from zero and ranks from one: row 3 is rank 4, with the picture rank4MVD. Its
    // status text is empty because the current rank shows its progress instead of a title.
    struct Card {
        int row;
        const char* name;
        const char* image;
        const char* status;
    } cards[] = {{0, "Рядовой", "rank1MVD", "Получено"},   {3, "Старшина", "rank4MVD", ""},
                 {4, "Прапорщик", "rank5MVD", "Следующий"}, {9, "Полковник", "rank10MVD", "Недоступен"}};
    for (const auto& c : cards) {
        SCOPED_TRACE(c.row);
        auto* card = FactionCard(f, c.row);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->name->text(), c.name);
        EXPECT_EQ(card->rank->text(), std::to_string(c.row + 1));
        ASSERT_TRUE(card->image->image());
        EXPECT_EQ(card->image->image()->name(), c.image);
        // The rank being earned is the only card here with a count: 35 of 60 fills the ring to
        // about 0.583, and both the title and the dark cover are hidden.
        if (c.row == 3) {
            EXPECT_EQ(card->progress->text(), "35 из 60");
            EXPECT_NEAR(card->progressView->progress(), 35.0 / 60, 1e-9);
            EXPECT_FALSE(card->progressView->isHidden());
            EXPECT_TRUE(card->title->isHidden());
            EXPECT_TRUE(card->darkImage->isHidden());
        } else {
            EXPECT_EQ(card->title->text(), c.status);
            EXPECT_FALSE(card->darkImage->isHidden());
            // Next and unavailable ranks both need an empty ring, so a card reused from row 3 may
            // not keep its 35 of 60.
            EXPECT_DOUBLE_EQ(card->progressView->progress(), c.row == 0 ? 1.0 : 0.0) << "received: a full ring";
        }
    }
}

TEST(FactionMainScreen, ARankCardShowsWhereThePlayerStands)
{
    // The card is configured directly, without a server message. It goes through every state in
    // turn, so each configure must also reset the views the state before it changed.
    FamilyScreensHarness f;
    std::shared_ptr<faction::CellForProgressInFraction> card;
    for (auto& o : ui::InterfaceFile::load("CellForProgressInFraction"))
        if (auto c = std::dynamic_pointer_cast<faction::CellForProgressInFraction>(o))
            card = c;
    ASSERT_NE(card, nullptr);
    // Builds the same rank 4 each time, varying only the status and the progress. Progress is a
    // pair, points gained then points needed, and is given here only with status 1.
    auto rank = [](int64_t status, std::optional<std::vector<int64_t>> progress = std::nullopt) {
        return faction::ModelsForRank{4, "Старшина", "rank4MVD", status, std::move(progress)};
    };
    // 30 of 120 gives 0.25. Status 1 shows the count with its icon and hides the title, the dark
    // cover and the mark for a rank ready to be taken.
    card->configure(rank(1, std::vector<int64_t>{30, 120}));
    EXPECT_EQ(card->progress->text(), "30 из 120");
    EXPECT_DOUBLE_EQ(card->progressView->progress(), 0.25);
    EXPECT_FALSE(card->iconForProgress->isHidden());
    EXPECT_FALSE(card->progress->isHidden());
    EXPECT_TRUE(card->getImage->isHidden() && card->darkImage->isHidden() && card->title->isHidden());
    // With nothing needed there is no share to compute, since 5 / 0 has no usable value. The ring
    // is full instead, and the count and its icon are hidden.
    card->configure(rank(1, std::vector<int64_t>{5, 0}));
    EXPECT_DOUBLE_EQ(card->progressView->progress(), 1.0);
    EXPECT_TRUE(card->iconForProgress->isHidden());
    EXPECT_TRUE(card->progress->isHidden());
    // Statuses 3 and 2 carry the same title; only 3, the rank ready to be taken, shows getImage.
    // Setting 3 first proves that 2 hides it again.
    card->configure(rank(3));
    EXPECT_FALSE(card->getImage->isHidden());
    EXPECT_EQ(card->title->text(), "Следующий");
    card->configure(rank(2));
    EXPECT_TRUE(card->getImage->isHidden());
    EXPECT_EQ(card->title->text(), "Следующий");
    card->configure(rank(5));
    EXPECT_EQ(card->title->text(), "Недоступен");
    EXPECT_FALSE(card->darkImage->isHidden());
    // Status 4 comes first to put a badge in place for the unknown 7 to leave alone. The ring is
    // still reset: it ends visible and empty, not full as on a received rank.
    card->configure(rank(4));
    card->configure(rank(7));
    EXPECT_DOUBLE_EQ(card->progressView->progress(), 0.0);
    EXPECT_EQ(card->title->text(), "Получено") << "an unknown status leaves the badge";
    EXPECT_FALSE(card->progressView->isHidden());
}

TEST(FactionMainScreen, EachFactionHasItsNameIconTasksAndRanks)
{
    // The last two columns are for the third rank. The picture set does not always match the
    // faction's own name: 2 uses the FSB pictures, while 5, 7 and 11 use the MVD ones.
    struct Case {
        int id;
        const char* name;
        const char* icon;
        const char* tasks;
        const char* rank3;
        const char* image3;
    } cases[] = {{1, "Правительство", "govIcon", "governmentTasks", "Начальник охраны", "rank3GOVERNMENT"},
                 {2, "Министерство обороны", "moIcon", "MOtasks", "Сержант", "rank3FSB"},
                 {3, "Больница", "hospitalIcon", "hospitalTasks", "Фельдшер", "rank3MED"},
                 {4, "СМИ", "smiIcon", "smiTasks", "Журналист", "rank3SMI"},
                 {5, "ДПС", "dpsIcon", "dpsTasks", "Сержант", "rank3MVD"},
                 {7, "ФСБ", "fsbIcon", "fsbTasks", "Сержант", "rank3MVD"},
                 {11, "ФСИН", "iconForName", "fsinTasks", "Сержант", "rank3MVD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(faction::FactionName(c.id), c.name);
        EXPECT_EQ(faction::FactionIcon(c.id), c.icon);
        EXPECT_EQ(faction::FactionTasksImage(c.id), c.tasks);
        // RankTitle and RankImage take an index from zero, so 2 means rank 3. The staff row's
        // rankIconName takes the rank itself, so the two must not be mixed up.
        EXPECT_EQ(faction::RankTitle(c.id, 2), c.rank3);
        EXPECT_EQ(faction::RankImage(c.id, 2), c.image3);
    }
    EXPECT_EQ(faction::RankTitle(3, 9), "Грав. врач");
    // The ids are not continuous: 8, 9 and 10 are gaps between known factions, and 0, 12 and -1
    // lie outside them. For these FactionName gives a result that tests false, while the rank
    // functions give empty strings.
    for (int none : {0, 8, 9, 10, 12, -1}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(faction::FactionName(none));
        EXPECT_EQ(faction::RankTitle(none, 0), "");
        EXPECT_EQ(faction::RankImage(none, 0), "");
    }
    // Index 10 would be an eleventh rank; it gives an empty title instead of reading past the
    // list.
    EXPECT_EQ(faction::RankTitle(1, 10), "") << "no rank past the tenth";
}

TEST(FactionMainScreen, ButtonsAskTheServerAndChangeNothing)
{
    FamilyScreensHarness f;
    auto* s = f.openFaction();
    ASSERT_NE(s, nullptr);
    // Each button sends the same page with its own number. The requests are compared as exact
    // text, so a change in key order or spacing fails too.
    struct Case {
        ui::View* view;
        const char* sent;
    } cases[] = {{s->header.exitButton.get(), R"({"page":1,"button":1})"},
                 {s->header.addMoneyButton.get(), R"({"page":1,"button":2})"},
                 {s->header.exchangeButton.get(), R"({"page":1,"button":3})"},
                 {s->header.controlButton.get(), R"({"page":1,"button":4})"},
                 {s->header.documentButton.get(), R"({"page":1,"button":5})"},
                 {s->tasksButton.get(), R"({"page":1,"button":6})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Clearing first leaves only this button's requests to compare. The second tap must add
        // nothing, because a request is still waiting for its answer.
        f.h.clearPosts();
        ASSERT_TRUE(f.h.tap(c.view));
        ASSERT_TRUE(f.h.tap(c.view));
        EXPECT_EQ(f.sent(GUIID::DIALOG_FRACTIONS), Strings{c.sent}) << "once until the server answers";
        // Page 99 has no screen, yet it counts as the server's answer. Without it the next
        // button's request would still be held back.
        f.factionReply(R"({"page":99})");
    }
    EXPECT_NE(f.h.screen(GUIID::DIALOG_FRACTIONS), nullptr) << "exit waits for the server's close";
    // Only a card ready to be taken asks for the rank.
    f.h.clearPosts();
    // These rows are a received, a current, a next and an unavailable rank. The result of the tap
    // is not checked, since only the absence of a request matters.
    for (int row : {0, 3, 4, 9}) {
        auto* card = FactionCard(f, row);
        ASSERT_NE(card, nullptr);
        f.h.tap(card);
    }
    EXPECT_TRUE(f.sent(GUIID::DIALOG_FRACTIONS).empty());
    f.factionReply(R"({"page":1,"fraction_id":6,"rank_status":[4,4,4,4,3,0,0,0,0,0],"rank_progress":[60,60]})");
    // Row 4 sent nothing a moment ago; status 3 in the new model is what makes it ready. The
    // request names no rank, only button 7.
    auto* ready = FactionCard(f, 4);
    ASSERT_NE(ready, nullptr);
    EXPECT_FALSE(ready->getImage->isHidden());
    ASSERT_TRUE(f.h.tap(ready));
    EXPECT_EQ(f.sent(GUIID::DIALOG_FRACTIONS), Strings{R"({"page":1,"button":7})"});
}

TEST(FactionMainScreen, TokensFromAnyMessageReachTheHeaderAndTheExchange)
{
    // Declared before the harness, so the catalogues are in place before the screen opens. Locals
    // are destroyed in reverse order, so they also outlast it.
    ServedFactionCatalogues catalogues;
    FamilyScreensHarness f;
    auto* s = f.openFaction();
    ASSERT_NE(s, nullptr);
    std::vector<int64_t> posted;
    // The centre is shared and the observer writes to a local vector by reference, so it has to be
    // removed before the test ends. A notification whose value is not an int64_t is left out.
    auto token = ui::NotificationCenter::defaultCenter().addObserver(
        "newFractionTokensValue", nullptr, [&](const ui::Notification& n) {
            if (const auto* v = n.get<int64_t>("value"))
                posted.push_back(*v);
        });
    // The message has no page at all: the token value is read from any message, apart from the
    // routing by page.
    f.factionReply(R"({"fraction_tokens_value":900})");
    EXPECT_EQ(s->header.moneyLabel->text(), "900");
    EXPECT_EQ(s->tokenValue, 900);
    // The exchange opens after the change, so it has to start from the 900 the main screen kept,
    // not from the 840 it opened with.
    f.factionReply(R"({"page":8})");
    ASSERT_NE(s->exchangeVC, nullptr);
    EXPECT_EQ(s->exchangeVC->header.moneyLabel->text(), "900");
    // Page 77 leads nowhere, but the tokens beside it still count and reach the exchange that is
    // already open.
    f.factionReply(R"({"fraction_tokens_value":760,"page":77})");
    EXPECT_EQ(s->exchangeVC->header.moneyLabel->text(), "760");
    // A negative number and a number sent as text are both refused. The header stays at 760, and
    // the observer's list ends with two values, so neither was announced.
    f.factionReply(R"({"fraction_tokens_value":-5})");
    f.factionReply(R"({"fraction_tokens_value":"5"})");
    EXPECT_EQ(s->header.moneyLabel->text(), "760");
    ui::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, (std::vector<int64_t>{900, 760}));
}

// Pages the faction screens of another module serve are stand-ins on this build: nothing
// is shown, nothing breaks, and the exchange still replaces and is replaced as its page
// says.
TEST(FactionMainScreen, PagesRouteToTheirScreens)
{
    ServedFactionCatalogues catalogues;
    FamilyScreensHarness f;
    auto* s = f.openFaction();
    ASSERT_NE(s, nullptr);
    f.factionReply(R"({"page":8})");
    ASSERT_NE(s->exchangeVC, nullptr);
    // Keeping the first exchange in hand lets the test compare it with its replacement and check
    // that its view has left the screen.
    auto first = s->exchangeVC;
    EXPECT_TRUE(f.h.isVisible(first->collectionView.get()));
    f.factionReply(R"({"page":8})");
    EXPECT_NE(s->exchangeVC, first) << "a new exchange replaces the old one";
    EXPECT_EQ(first->view().superview(), nullptr);
    // Mixed in are messages of the wrong shape, such as a type or page sent as text, and two
    // without a page. None may close the main screen or cover its cards.
    for (const char* page : {R"({"page":2})", R"({"page":3})", R"({"page":5})", R"({"page":6})",
                             R"({"page":7,"kc_value":100})", R"({"page":7})", R"({"page":9,"type":2})",
                             R"({"page":9,"type":"1"})", R"({"page":9,"type":1,"np":["Анна"]})", R"({"page":"1"})",
                             R"({"np":["Анна","Олег"],"rs":[1,2]})", R"({"token_price":50})"}) {
        SCOPED_TRACE(page);
        f.factionReply(page);
    }
    EXPECT_EQ(s->exchangeVC, nullptr) << "the staff page forgets the exchange";
    // The list with both names and numbers is kept word for word, as text, for the staff page to
    // use later. Neither the shorter list sent with page 9 nor the token price after it takes its
    // place.
    EXPECT_EQ(s->dataForControl, R"({"np":["Анна","Олег"],"rs":[1,2]})");
    EXPECT_TRUE(f.h.isVisible(s->collectionView.get()));
    EXPECT_NE(f.h.screen(GUIID::DIALOG_FRACTIONS), nullptr);
}

TEST(FactionMainScreen, ModelsThatDoNotFitKeepTheCardsThereWere)
{
    FamilyScreensHarness f;
    auto* s = f.openFaction();
    ASSERT_NE(s, nullptr);
    // In order: progress with one number instead of two, a negative need, a faction id sent as
    // text, no faction id, an array instead of an object, and broken JSON. Each must be refused
    // whole, leaving ten cards and the current rank in row 3.
    for (const char* bad : {R"({"page":1,"fraction_id":6,"rank_status":[1],"rank_progress":[5]})",
                            R"({"page":1,"fraction_id":6,"rank_status":[1],"rank_progress":[5,-1]})",
                            R"({"page":1,"fraction_id":"6","rank_status":[1],"rank_progress":[5,6]})",
                            R"({"page":1,"rank_status":[1],"rank_progress":[5,6]})", "[]", "{"}) {
        SCOPED_TRACE(bad);
        f.factionReply(bad);
        EXPECT_EQ(s->dataForCollectionView.size(), 10u);
        EXPECT_EQ(s->dataForCollectionView[3].status, 1);
    }
    // Fewer ranks than cards: the rest show their frames; more: only the first ten.
    f.factionReply(R"({"page":1,"fraction_id":6,"rank_status":[4,1],"rank_progress":[0,0]})");
    // The number of cards stays at ten whatever the server sends. With two statuses only rows 0
    // and 1 have data, so row 7 is a frame with an empty name.
    EXPECT_EQ(s->collectionView->numberOfItems(0), 10);
    auto* empty = FactionCard(f, 7);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name->text(), "");
    auto* current = FactionCard(f, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_DOUBLE_EQ(current->progressView->progress(), 1.0) << "nothing needed: full";
    f.factionReply(R"({"page":1,"fraction_id":6,"rank_status":[4,4,4,4,4,4,4,4,4,4,1,1,1],"rank_progress":[1,2]})");
    // Thirteen statuses came; the last three have no rank to belong to and are dropped.
    EXPECT_EQ(s->dataForCollectionView.size(), 10u);
    // A faction without ranks: empty titles and pictures.
    f.factionReply(R"({"page":1,"fraction_id":9,"rank_status":[1,2],"rank_progress":[1,2]})");
    // Faction 9 has no titles or pictures, yet the model is accepted and its cards hold empty
    // strings.
    EXPECT_EQ(s->dataForCollectionView[0].name, "");
    EXPECT_EQ(s->dataForCollectionView[0].image, "");
}

TEST(FactionMainScreen, AnOpeningWithoutAModelShowsNoRanks)
{
    FamilyScreensHarness f;
    // This opening message carries no ranks, so there is no main model and the ten cards are bare
    // frames.
    auto* s = f.openFaction(R"({"o":1})");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->mainModel);
    EXPECT_EQ(s->collectionView->numberOfItems(0), 10);
    // A page arriving while there is no model must not break the screen: the header still takes
    // taps and sends its request.
    f.factionReply(R"({"page":3})");
    ASSERT_TRUE(f.h.tap(s->header.exchangeButton.get()));
    EXPECT_EQ(f.sent(GUIID::DIALOG_FRACTIONS), Strings{R"({"page":1,"button":3})"});
}

TEST(FactionMainScreen, SnapshotAt1280x720)
{
    // The window size is fixed to match the snapshot's name, and a second passes before the
    // picture is taken.
    FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(f.openFaction(), nullptr);
    f.h.advance(1.0);
    auto r = f.h.snapshot("faction_main_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
