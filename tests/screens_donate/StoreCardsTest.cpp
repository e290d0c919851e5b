// The store's gift card and VIP set card: the states the gift shows for the server's
// time, the claim it leads to, and what a VIP set card shows and asks for.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/screens/donate/DonateLook.h"
#include "tests/screens_donate/DonateFixture.h"

using donatefixture::Parsed;
using donatefixture::StoreScene;
using launcher::Donate_Items;
using nlohmann::json;

namespace {

TEST(PresentCard, TheServersTimeLocksOrOpensTheGift)
{
    struct Case {
        std::optional<int64_t> time;
        const char* countdown;  // null: open
    } cases[] = {
        {5400, "1 ч. 30 м."}, {59, "0 ч. 0 м."}, {90000, "25 ч. 0 м."}, {-1, "0 ч. 0 м."}, {0, nullptr}, {-5, nullptr},
    };
    for (const Case& c : cases) {
        PresentCardCollectionCell cell;
        cell.time = c.time;
        cell.configure();
        const bool locked = c.countdown != nullptr;
        EXPECT_EQ(cell.redButton->isHidden(), locked) << *c.time;
        EXPECT_EQ(cell.redButton->isEnabled(), !locked) << *c.time;
        EXPECT_EQ(cell.timeLabel->isHidden(), !locked);
        EXPECT_EQ(cell.openLabel->isHidden(), !locked);
        if (locked) {
            EXPECT_EQ(cell.timeLabel->text(), c.countdown);
        }
        EXPECT_EQ(cell.backgroundColor(), std::optional<ui::Color>(donate::kGold));
    }
}

TEST(PresentCard, ReuseBlanksTheCardUntilItIsConfiguredAgain)
{
    PresentCardCollectionCell cell;
    cell.configure();  // no time: the new look stays
    EXPECT_FALSE(cell.openLabel->isHidden());
    EXPECT_TRUE(cell.redButton->isHidden());
    cell.time = 0;
    cell.configure();
    ASSERT_FALSE(cell.redButton->isHidden());
    cell.prepareForReuse();
    EXPECT_TRUE(cell.redButton->isHidden());
    EXPECT_FALSE(cell.redButton->isEnabled());
    EXPECT_TRUE(cell.openLabel->isHidden());
    EXPECT_TRUE(cell.timeLabel->isHidden());
    cell.time.reset();
    cell.configure();
    EXPECT_TRUE(cell.openLabel->isHidden()) << "a reused card with no time stays blank";
    cell.time = 120;
    cell.configure();
    EXPECT_TRUE(cell.redButton->isHidden());
    EXPECT_EQ(cell.timeLabel->text(), "0 ч. 2 м.");
}

// The opened gift is claimed once per tap and the cards redraw with the server's time only.
TEST(DonateGift, AnOpenGiftIsClaimedAndTheCountdownFollowsTheServer)
{
    StoreScene s(R"({"o":1,"r":2500000,"d":1250,"sv":3,"em":"0","ds":0,"p":0,"s":[],"i":[],"nm":"Ivan_Petrov"})");
    auto* gift = dynamic_cast<PresentCardCollectionCell*>(s.store()->cardCollectionView->cellForItem({0, 0}));
    ASSERT_NE(gift, nullptr);
    ASSERT_FALSE(gift->redButton->isHidden());
    const ui::Rect f = s.h.frameInWindow(gift->redButton.get());
    ASSERT_TRUE(s.h.tapAt({f.midX(), f.minY() + f.height() / 4}));
    s.settle();
    EXPECT_EQ(Parsed(s.posts()), (std::vector<json>{{{"t", 2}}}));
    s.h.route(GUIManager::GUIID::DONATE, R"({"t":2,"p":86400})");
    s.settle();
    gift = dynamic_cast<PresentCardCollectionCell*>(s.store()->cardCollectionView->cellForItem({0, 0}));
    ASSERT_NE(gift, nullptr);
    EXPECT_TRUE(gift->redButton->isHidden());
    EXPECT_EQ(gift->timeLabel->text(), "24 ч. 0 м.");
}

// The balance badges: the amount grouped in thousands beside its currency's box.
TEST(DonateBalances, BadgesShowGroupedAmountsBesideTheirCurrency)
{
    StoreScene s(R"({"o":1,"r":1000,"d":0,"sv":3,"em":"0","ds":0,"p":0,"s":[],"i":[],"nm":"Ivan_Petrov"})");
    MainDonateViewController& store = *s.store();
    EXPECT_EQ(store.bitcoinLabel->moneyView->text(), "KC");
    EXPECT_EQ(store.rubleLabel->moneyView->text(), "₽");
    EXPECT_EQ(store.bitcoinLabel->moneyLabel->text(), "0");
    EXPECT_EQ(store.rubleLabel->moneyLabel->text(), "1.000");
    s.h.route(GUIManager::GUIID::DONATE, R"({"t":3,"r":1234567,"s":2500000})");
    s.settle();
    EXPECT_EQ(store.bitcoinLabel->moneyLabel->text(), "1.234.567");
    EXPECT_EQ(store.rubleLabel->moneyLabel->text(), "2.500.000");
    const ui::Rect badge = s.h.frameInWindow(store.bitcoinLabel.get());
    const ui::Rect box = s.h.frameInWindow(store.bitcoinLabel->rightView.get());
    EXPECT_NEAR(box.maxX(), badge.maxX(), 0.5);
    EXPECT_NEAR(box.width(), 0.2193548387 * badge.width(), 0.5);
}

TEST(LimitsView, AnEntryWithNoPiecesLeftStillShowsItsCount)
{
    for (std::optional<int64_t> left : {std::optional<int64_t>{}, std::optional<int64_t>{0}, std::optional<int64_t>{12}}) {
        auto cell = ui::make<CardCollectionCell>();
        CardCollectionCell& card = *cell;
        Donate_Items e;
        e.internalId = 32;
        e.type = 2;
        e.basePrice = 600;
        e.header = "Полицейский";
        e.countLeft = left;
        card.item = e;
        card.configure();
        EXPECT_EQ(card.limitsView->isHidden(), !left);
        if (left) {
            EXPECT_EQ(card.limitsView->lostLabelText->text(), std::to_string(*left) + " ШТ.");
        }
        EXPECT_EQ(card.limitsView->lostLabel->text(), "ОСТАЛОСЬ");
    }
}

struct PlanAsker : VipCardDelegate {
    std::vector<int64_t> asked;
    void showVipPlans(int64_t id) override { asked.push_back(id); }
};

TEST(VipCard, ASetShowsItsNameInvitationAndBadge)
{
    VipCardCollectionCell cell;
    EXPECT_TRUE(cell.clipsToBounds()) << "an empty card shows no half button";
    Donate_Items set;
    set.internalId = 53;
    set.header = "vip gold";
    set.imageId = "kitView";
    set.upTag = 1;
    cell.item = set;
    cell.configure();
    EXPECT_FALSE(cell.clipsToBounds());
    EXPECT_EQ(cell.mainLabel->text(), "VIP GOLD");
    ASSERT_TRUE(cell.textLabel->attributedText());
    const ui::AttributedString& line = *cell.textLabel->attributedText();
    EXPECT_EQ(line.string(), "ПОСМОТРИ ЧТО ВКЛЮЧАЕТ В СЕБЯ НАБОР VIP GOLD");
    EXPECT_EQ(line.attributesAt(line.length() - 1).foregroundColor, std::optional<ui::Color>(donate::kSystemYellow));
    EXPECT_EQ(line.attributesAt(0).foregroundColor, std::optional<ui::Color>(ui::Color::white()));
    EXPECT_FALSE(cell.upperView->isHidden());
    EXPECT_EQ(cell.upperLabel->text(), "ЛИДЕР ПРОДАЖ");
    EXPECT_EQ(cell.redButton->currentTitle(), std::optional<std::string>("СМОТРЕТЬ"));
    for (std::optional<int64_t> tag : {std::optional<int64_t>{}, std::optional<int64_t>{7}}) {
        cell.prepareForReuse();
        EXPECT_TRUE(cell.upperView->isHidden());
        EXPECT_FALSE(cell.iconView->image());
        set.upTag = tag;
        cell.item = set;
        cell.configure();
        EXPECT_EQ(cell.upperView->isHidden(), !tag);
        EXPECT_EQ(cell.upperLabel->text(), "");
    }
    cell.didVipButtonTapped();  // no delegate: nothing
    auto asker = std::make_shared<PlanAsker>();
    cell.delegate = asker;
    cell.didVipButtonTapped();
    EXPECT_EQ(asker->asked, std::vector<int64_t>{53});
}

// The time badge shows the time of a sale the server timed; a sale with none (the
// catalogue's own) or with its time run out (0) shows its discount alone.
TEST(OfferCard, OnlyATimedSaleShowsItsTimeBadge)
{
    struct Case {
        std::optional<int64_t> sale, time;
        const char* shown;  // null: hidden
    } cases[] = {
        {20, 7200, "02:00"},
        {15, std::nullopt, nullptr},
        {20, 0, nullptr},
        {std::nullopt, 5400, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "no badge");
        auto cell = ui::make<CardCollectionCell>();
        Donate_Items e;
        e.internalId = 21;
        e.type = 7;
        e.basePrice = 1500;
        e.header = "Kia Rio";
        e.salePercent = c.sale;
        e.timeLeft = c.time;
        cell->item = e;
        cell->configure();
        EXPECT_EQ(cell->saleView->isHidden(), c.shown == nullptr);
        if (c.shown) {
            EXPECT_EQ(cell->saleView->saleTimeLeftLabel->text(), c.shown);
        }
        EXPECT_EQ(cell->stockLabel->isHidden(), !c.sale);
    }
}

// On the offers page: the catalogue's own sale (the VIP plan) has no time badge, and an
// offer whose time the server ends stays in the offers with its discount, its badge gone.
TEST(DonateOffers, ASaleWithNoTimeLeftShowsNoEmptyTimeBadge)
{
    StoreScene s;
    auto offer = [&](int64_t id) -> CardCollectionCell* {
        for (ui::CollectionViewCell* c : s.cards())
            if (auto* card = dynamic_cast<CardCollectionCell*>(c); card && card->item && card->item->internalId == id)
                return card;
        return nullptr;
    };
    ASSERT_TRUE(offer(21) && offer(52));
    EXPECT_FALSE(offer(21)->saleView->isHidden());
    EXPECT_EQ(offer(21)->saleView->saleTimeLeftLabel->text(), "02:00");
    EXPECT_TRUE(offer(52)->saleView->isHidden()) << "the plan's sale has no time";
    EXPECT_FALSE(offer(52)->stockLabel->isHidden());
    s.h.route(GUIManager::GUIID::DONATE, R"({"t":8,"s":[21,0]})");
    s.settle();
    ASSERT_NE(offer(21), nullptr) << "the Kia keeps its sale in the offers";
    EXPECT_TRUE(offer(21)->saleView->isHidden());
    EXPECT_EQ(offer(21)->stockLabel->text(), "-20%");
    EXPECT_FALSE(offer(21)->stockLabel->isHidden());
}

// An offer's title and its sale badge share the card's top line: at every window size a
// strip of the card's own face stays between the title's letters and the badge's "АКЦИЯ",
// and the title reads in full (on two lines where one does not hold it).
TEST(OfferCard, TheTitleStandsApartFromTheSaleBadgeAtEverySize)
{
    StoreScene s;
    std::vector<uiharness::WindowPixels> windows = uiharness::UiHarness::fitWindows();
    windows.push_back({1280, 720});
    for (const uiharness::WindowPixels& w : windows) {
        s.h.resizeWindow(w);
        s.settle();
        s.h.pixelAt(0, 0);  // laid out and drawn
        int checked = 0;
        for (ui::CollectionViewCell* c : s.cards()) {
            auto* card = dynamic_cast<CardCollectionCell*>(c);
            if (!card || card->saleView->isHidden() || card->mainLabel->text().empty() || !s.h.isVisible(card))
                continue;
            const ui::Rect title = s.h.frameInWindow(card->mainLabel.get());
            const ui::Rect badge = s.h.frameInWindow(card->saleView.get());
            const double top = std::max(title.minY(), badge.minY()), bottom = std::min(title.maxY(), badge.maxY());
            ASSERT_LT(top, bottom) << w.width << "x" << w.height << " " << card->mainLabel->text();
            ++checked;
            // The pixels from 5 points before the badge to the one before its blended edge.
            const ui::Window& window = s.h.window();
            const double scale = window.scale();
            int lit = 0;
            // Only a gap in the window is drawn: one past its edge (a card standing there in the
            // 21:9 phone's window) shows nothing to read.
            const bool gapShown = badge.minX() <= window.bounds().maxX();
            for (int y = static_cast<int>(std::ceil(top * scale)); gapShown && y < static_cast<int>(bottom * scale); ++y)
                for (int x = static_cast<int>(std::ceil((badge.minX() - 5) * scale));
                     x < static_cast<int>(badge.minX() * scale) - 1; ++x) {
                    const uint8_t* p = window.pixels() + (static_cast<size_t>(y) * window.pixelWidth() + x) * 4;
                    const ui::Color face = donate::kSlate;
                    if (std::abs(p[0] - face.r * 255) > 24 || std::abs(p[1] - face.g * 255) > 24 ||
                        std::abs(p[2] - face.b * 255) > 24)
                        ++lit;
                }
            EXPECT_TRUE(card->mainLabel->textFitsBounds()) << w.width << "x" << w.height << ": \""
                                                           << card->mainLabel->text() << "\" is cut";
            EXPECT_EQ(lit, 0) << w.width << "x" << w.height << ": \"" << card->mainLabel->text()
                              << "\" reaches into the gap before its sale badge";
        }
        EXPECT_GT(checked, 0) << w.width << "x" << w.height;
    }
}

}  // namespace
