// The served store laid out in every window the app takes: the offer cards' badges and
// names, the tab rows' titles, the balances, the services' discounts, the texts on plates
// and the exchange's amount field.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/PopUpBuyRubles.h"
#include "app/screens/donate/ServicesView.h"
#include "app/screens/donate/VipCards.h"
#include "app/screens/pass/KestrelPassViews.h"
#include "app/shell/GUIHelper.h"
#include "tests/screens_donate/ServedStore.h"
#include "tests/support/LongestServerTexts.h"

using servedstore::ServedStoreScene;

namespace {

std::string WindowName(const uiharness::WindowPixels& w)
{
    return std::to_string(w.width) + "x" + std::to_string(w.height);
}

// The offer cards in sight on the page shown.
std::vector<CardCollectionCell*> OfferCards(ServedStoreScene& s)
{
    std::vector<CardCollectionCell*> out;
    for (ui::CollectionViewCell* c : s.store()->cardCollectionView->visibleCells())
        if (auto* card = dynamic_cast<CardCollectionCell*>(c); card && card->item && s.h.isVisible(card))
            out.push_back(card);
    return out;
}

// The served store opened on its offers page (then brought where `open` takes it), laid
// out in each window the app takes in turn; `check` looks at it there, the window's size
// traced.
void AtEveryWindow(const std::function<void(ServedStoreScene&)>& check,
                   const std::function<void(ServedStoreScene&)>& open = nullptr,
                   const std::string& opening = servedstore::kOpening)
{
    ServedStoreScene s(opening);
    if (open)
        open(s);
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(WindowName(w));
        s.h.resizeWindow(w);
        s.h.settle();
        check(s);
    }
}

bool Within(const ui::Rect& inner, const ui::Rect& outer)
{
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// Where a label's letters are drawn, in window points.
ui::Rect Letters(ServedStoreScene& s, const ui::Label& label)
{
    const ui::Rect frame = s.h.frameInWindow(&label), drawn = label.drawnTextRect();
    return {frame.minX() + drawn.minX(), frame.minY() + drawn.minY(), drawn.width(), drawn.height()};
}

// The label shows its whole text on one line, at the least readable size or larger.
void ExpectWhole(const ui::Label& label)
{
    EXPECT_GE(label.effectiveFontSize(), ui::kMinimumReadableFontSize) << label.text();
    EXPECT_TRUE(label.textFitsBounds()) << label.text();
    EXPECT_EQ(label.drawnLines(), std::vector<std::string>{label.text()}) << "whole, no ellipsis";
}

// The label's words read whole on one line and keep an even margin, the button text's, from
// the plate's ends.
void ExpectInset(ServedStoreScene& s, const ui::Label& text, const ui::View& plate)
{
    SCOPED_TRACE(text.text());
    ASSERT_TRUE(s.h.isVisible(&text));
    ExpectWhole(text);
    const ui::Rect letters = Letters(s, text), face = s.h.frameInWindow(&plate);
    const double left = letters.minX() - face.minX(), right = face.maxX() - letters.maxX();
    EXPECT_GE(left, ui::kButtonTextMargin);
    EXPECT_GE(right, ui::kButtonTextMargin);
    EXPECT_NEAR(left, right, 1) << "even";
}

// The money page, where the exchange card and the best seller's ribbon stand.
void OpenMoneyPage(ServedStoreScene& s) { s.tap(s.store()->areaForAddRublesButton.get()); }

// The exchange pop-up with its amount field empty.
void OpenExchange(ServedStoreScene& s)
{
    OpenMoneyPage(s);
    for (CardCollectionCell* card : OfferCards(s))
        if (card->item->internalId == 175)
            s.tapUpper(card->redButton.get());
    ASSERT_TRUE(s.shows(s.store()->popUpBuyGameRubles.get()));
}

// The columns (window points) of the lit pixels (a text, lighter than the field's dark face
// and the pop-up's black) within the rectangle of the picture drawn.
std::optional<std::pair<double, double>> LitColumns(ServedStoreScene& s, const ui::Rect& r)
{
    s.h.pixelAt(0, 0);  // laid out and drawn
    const ui::Window& window = s.h.window();
    const double scale = window.scale();
    std::optional<std::pair<double, double>> out;
    for (int y = static_cast<int>(std::ceil(r.minY() * scale)); y < static_cast<int>(r.maxY() * scale); ++y)
        for (int x = static_cast<int>(std::ceil(r.minX() * scale)); x < static_cast<int>(r.maxX() * scale); ++x) {
            const uint8_t* p = window.pixels() + (static_cast<size_t>(y) * window.pixelWidth() + x) * 4;
            if (std::min({p[0], p[1], p[2]}) <= 100)
                continue;
            const double left = x / scale, right = (x + 1) / scale;
            out = out ? std::pair{std::min(out->first, left), std::max(out->second, right)} : std::pair{left, right};
        }
    return out;
}

// The discount mark of every offer and the sale badge of a timed one (the Kia's) stand on
// their card, not past its edge.
TEST(StoreAtEveryWindow, AnOffersBadgesStayOnItsCard)
{
    AtEveryWindow([](ServedStoreScene& s) {
        const std::vector<CardCollectionCell*> cards = OfferCards(s);
        EXPECT_GE(cards.size(), 3u) << "three offers in sight";
        int timed = 0;
        for (CardCollectionCell* card : cards) {
            SCOPED_TRACE(card->item->internalId);
            EXPECT_FALSE(card->stockLabel->isHidden());
            const bool hasTime = card->item->timeLeft.value_or(0) > 0;
            EXPECT_EQ(card->saleView->isHidden(), !hasTime);
            timed += hasTime;
            const ui::Rect face = s.h.frameInWindow(card);
            for (const ui::View* badge : {static_cast<const ui::View*>(card->saleView.get()),
                                          static_cast<const ui::View*>(card->stockLabel.get())})
                if (!badge->isHidden()) {
                    EXPECT_TRUE(Within(s.h.frameInWindow(badge), face));
                }
        }
        EXPECT_EQ(timed, 1) << "the Kia's sale is the one the server timed";
    });
}

// The offers' names read at one size; a name too long for its line ("Доп. слот для авто")
// takes a second line rather than shrinking below its neighbours'.
TEST(StoreAtEveryWindow, OfferNamesReadAtOneSize)
{
    AtEveryWindow([](ServedStoreScene& s) {
        const std::vector<CardCollectionCell*> cards = OfferCards(s);
        ASSERT_GE(cards.size(), 3u);
        bool longName = false;
        for (CardCollectionCell* card : cards) {
            const ui::Label& name = *card->anotherLabel;
            SCOPED_TRACE(name.text());
            longName = longName || name.text() == "Доп. слот для авто";
            EXPECT_DOUBLE_EQ(name.effectiveFontSize(), cards[0]->anotherLabel->effectiveFontSize());
            EXPECT_GE(name.effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_TRUE(name.textFitsBounds());
        }
        EXPECT_TRUE(longName) << "the served offer with the long name is in sight";
    });
}

// The offers page with three timed sales, the long name ("Доп. слот для авто") among them.
const std::string kTimedSales = R"({"o":1,"r":2500000,"d":1250,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
                                R"("s":[21,7200,20,52,86400,15,74,3600,10],"i":[23,1],"nm":"Ivan_Petrov"})";

// Each timed offer's name keeps its letters clear of the card's sale badge: a long name
// ("Доп. слот для авто") reaching the badge's column goes below it, not under its time.
TEST(StoreAtEveryWindow, AnOffersNameKeepsClearOfItsSaleBadge)
{
    AtEveryWindow(
        [](ServedStoreScene& s) {
            bool longName = false;
            for (CardCollectionCell* card : OfferCards(s)) {
                const ui::Label& name = *card->anotherLabel;
                SCOPED_TRACE(name.text());
                if (card->saleView->isHidden())
                    continue;
                longName = longName || name.text() == "Доп. слот для авто";
                const ui::Rect both = Letters(s, name).intersection(s.h.frameInWindow(card->saleView.get()));
                EXPECT_TRUE(both.isEmpty()) << both.width() << "x" << both.height() << " of the letters under the badge";
                EXPECT_TRUE(name.textFitsBounds());
            }
            EXPECT_TRUE(longName) << "the long name in sight, timed";
        },
        nullptr, kTimedSales);
}

// The fit check holds the timed sales' badges to the names under them in every window: the
// phone's, and the wide phone's, which lays the cards out for its own size class.
TEST(StoreAtEveryWindow, TheTimedSalesFitEveryWindow)
{
    ServedStoreScene s(kTimedSales);
    EXPECT_EQ(s.h.fitReport(), "") << "the phone's windows";
    s.h.resizeWindow({2520, 1080});
    EXPECT_EQ(s.h.fitReport(), "") << "the wide phone's window";
}

// The offers' titles read at one size: a two-line title ("АКЦИЯ / ДНЯ") beside the sale
// badge is given the height its lines need rather than shrinking below its neighbours'.
TEST(StoreAtEveryWindow, OfferTitlesReadAtOneSize)
{
    AtEveryWindow([](ServedStoreScene& s) {
        const std::vector<CardCollectionCell*> cards = OfferCards(s);
        ASSERT_GE(cards.size(), 3u);
        for (CardCollectionCell* card : cards) {
            const ui::Label& title = *card->mainLabel;
            SCOPED_TRACE(title.text());
            EXPECT_DOUBLE_EQ(title.effectiveFontSize(), cards[0]->mainLabel->effectiveFontSize());
            EXPECT_GE(title.effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_TRUE(title.textFitsBounds());
        }
    });
}

// Each row of tabs draws its titles at one size, every title whole.
TEST(StoreAtEveryWindow, TabTitlesShareOneSize)
{
    ServedStoreScene s;
    MainDonateViewController& store = *s.store();
    s.tap(store.passButton.get());
    s.server(servedstore::kSeason);
    MainKestrelPassView& pass = *store.mainKestrelPassView;
    const struct {
        const char* row;
        std::vector<ui::Button*> tabs;
    } rows[] = {
        {"the store's sections",
         {store.goodsButton.get(), store.servicesButton.get(), store.passButton.get(), store.casesButton.get()}},
        {"the pass's pages",
         {pass.kestrelPassButton.get(), pass.tasksButton.get(), pass.maraphonButton.get(), pass.ratingButton.get()}},
    };
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(WindowName(w));
        s.h.resizeWindow(w);
        s.h.settle();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.row);
            const double size = row.tabs[0]->titleLabel().effectiveFontSize();
            EXPECT_GE(size, ui::kMinimumReadableFontSize);
            for (ui::Button* tab : row.tabs) {
                const ui::Label& title = tab->titleLabel();
                EXPECT_DOUBLE_EQ(title.effectiveFontSize(), size) << title.text();
                EXPECT_EQ(title.drawnLines(), std::vector<std::string>{title.text()}) << "whole, no ellipsis";
            }
        }
    }
}

// The balances read whole up to the longest the server sends, shrunk at most to the least
// readable size, their digits clear of the "+" mark before them and of the currency's box.
TEST(StoreAtEveryWindow, TheBalancesReadWholeClearOfTheirMarkAndBox)
{
    for (const std::string& amount : {std::string("99999999"), longest::kCountText}) {
        SCOPED_TRACE(amount);
        AtEveryWindow(
            [](ServedStoreScene& s) {
                MainDonateViewController& store = *s.store();
                for (auto [badge, plus] : {std::pair{store.rubleLabel.get(), store.addRublesButton.get()},
                                           std::pair{store.bitcoinLabel.get(), store.addBitconsButton.get()}}) {
                    SCOPED_TRACE(badge->moneyView->text());
                    ExpectWhole(*badge->moneyLabel);
                    const ui::Rect digits = Letters(s, *badge->moneyLabel);
                    EXPECT_GE(digits.minX() - s.h.frameInWindow(plus).maxX(), 2) << "after the mark";
                    EXPECT_GE(s.h.frameInWindow(badge->rightView.get()).minX() - digits.maxX(), 2) << "before the box";
                }
            },
            [&amount](ServedStoreScene& s) {
                s.server(R"({"t":3,"r":)" + amount + R"(,"s":)" + amount + "}");
                ASSERT_EQ(s.store()->rubleLabel->moneyLabel->text(), String::groupedThousands(amount));
            });
    }
}

// A service's discount on its row stands off the price's letters: both read whole.
TEST(StoreAtEveryWindow, AServicesDiscountLeavesItsPriceWhole)
{
    AtEveryWindow(
        [](ServedStoreScene& s) {
            ui::TableView& table = *s.store()->servicesView->serviceTable;
            int discounts = 0;
            for (int r = 0; r < table.numberOfRows(0); ++r) {
                auto* row = dynamic_cast<ServiceCell*>(table.cellForRow({0, r}));
                if (!row || row->stockLabel->isHidden() || !s.h.isVisible(row))
                    continue;
                SCOPED_TRACE(row->nameLabel->text());
                ++discounts;
                ExpectWhole(*row->priceLabel);
                ExpectWhole(*row->stockLabel);
                const ui::Rect price = Letters(s, *row->priceLabel), badge = s.h.frameInWindow(row->stockLabel.get());
                EXPECT_FALSE(price.intersects(badge)) << "price " << price.minX() << "," << price.minY() << " "
                                                      << price.width() << "x" << price.height() << ", badge "
                                                      << badge.minX() << "," << badge.minY();
            }
            EXPECT_EQ(discounts, 1) << "the parking slot's";
        },
        [](ServedStoreScene& s) { s.tap(s.store()->servicesButton.get()); });
}

// The words on the store's plates keep an even margin, the button text's, from the plate's
// ends: the best seller's ribbon, the exchange card's button and the exchange's buttons
// (these two at one size).
TEST(StoreAtEveryWindow, TextsOnPlatesKeepAnEvenMargin)
{
    AtEveryWindow(
        [](ServedStoreScene& s) {
            int plates = 0;
            for (CardCollectionCell* card : OfferCards(s)) {
                if (card->item->internalId == 178) {
                    EXPECT_EQ(card->upperLabel->text(), "ЛИДЕР ПРОДАЖ");
                    ExpectInset(s, *card->upperLabel, *card->upperView);
                    ++plates;
                }
                if (card->item->internalId == 175) {
                    EXPECT_EQ(card->redButton->currentTitle(), std::optional<std::string>("ПРИОБРЕСТИ"));
                    ExpectInset(s, card->redButton->titleLabel(), *card->redButton);
                    ++plates;
                }
            }
            EXPECT_EQ(plates, 2) << "the exchange card and the best seller in sight";
        },
        OpenMoneyPage);
    AtEveryWindow(
        [](ServedStoreScene& s) {
            PopUpBuyRubles& pop = *s.store()->popUpBuyGameRubles;
            ExpectInset(s, pop.buyButton->titleLabel(), *pop.buyButton);
            ExpectInset(s, pop.cancelButton->titleLabel(), *pop.cancelButton);
            EXPECT_DOUBLE_EQ(pop.buyButton->titleLabel().effectiveFontSize(),
                             pop.cancelButton->titleLabel().effectiveFontSize())
                << "side by side at one size";
        },
        OpenExchange);
}

// The VIP sets' and the services card's ribbons, given the longest words a ribbon has
// ("ЛИДЕР ПРОДАЖ") by the server, keep the button text's margin from their plate's ends.
TEST(StoreAtEveryWindow, TheVipAndServiceRibbonsKeepAnEvenMargin)
{
    const std::string opening = R"({"o":1,"r":2500000,"d":1250,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
                                R"("s":[],"i":[50,1,53,1,56,1,70,1],"nm":"Ivan_Petrov"})";
    AtEveryWindow(
        [](ServedStoreScene& s) {
            int ribbons = 0;
            for (ui::CollectionViewCell* c : s.store()->cardCollectionView->visibleCells())
                if (auto* vip = dynamic_cast<VipCardCollectionCell*>(c); vip && vip->item && s.h.isVisible(vip)) {
                    EXPECT_EQ(vip->upperLabel->text(), "ЛИДЕР ПРОДАЖ");
                    ExpectInset(s, *vip->upperLabel, *vip->upperView);
                    ++ribbons;
                }
            EXPECT_EQ(ribbons, 3) << "the three sets in sight";
        },
        [](ServedStoreScene& s) { s.tap(s.store()->vipButton.get()); }, opening);
    AtEveryWindow(
        [](ServedStoreScene& s) {
            ServiceCard& card = *s.store()->servicesView->serviceCard;
            ASSERT_TRUE(card.item && card.item->internalId == 70);
            EXPECT_EQ(card.upperLabel->text(), "ЛИДЕР ПРОДАЖ");
            ExpectInset(s, *card.upperLabel, *card.upperLabel);
        },
        [](ServedStoreScene& s) { s.tap(s.store()->servicesButton.get()); }, opening);
}

// The exchange's amount field shows its placeholder, and then the amount typed, in its
// middle, each read off the picture.
TEST(StoreAtEveryWindow, TheAmountFieldCentresItsPlaceholderAndItsAmount)
{
    for (const char* typed : {"", "7"}) {
        SCOPED_TRACE(*typed ? "the amount" : "the placeholder");
        AtEveryWindow(
            [](ServedStoreScene& s) {
                const ui::Rect field = s.h.frameInWindow(s.store()->popUpBuyGameRubles->countTextFiled.get());
                const auto lit = LitColumns(s, field);
                ASSERT_TRUE(lit);
                EXPECT_NEAR((lit->first + lit->second) / 2, field.midX(), 1)
                    << "lit from " << lit->first << " to " << lit->second << " in " << field.minX() << ".."
                    << field.maxX();
            },
            [typed](ServedStoreScene& s) {
                OpenExchange(s);
                PopUpBuyRubles& pop = *s.store()->popUpBuyGameRubles;
                if (!*typed)
                    return;
                s.tap(pop.countTextFiled.get());
                s.h.typeText(typed);
                s.h.pressReturn();
                s.h.settle();
                ASSERT_EQ(pop.countTextFiled->text(), typed);
                ASSERT_FALSE(pop.countTextFiled->isFirstResponder()) << "no caret in the picture";
            });
    }
}

}  // namespace
