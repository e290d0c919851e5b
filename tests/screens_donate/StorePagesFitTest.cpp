// The store's pages and pop-ups that no snapshot takes, held to the fit check in every
// window the app takes with the longest balances and nickname the server sends.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/donate/VipCards.h"
#include "tests/screens_donate/DonateFixture.h"
#include "tests/support/LongestServerTexts.h"

using donatefixture::StoreScene;

namespace {

// Takes the store to one page, pop-up or window size after another and measures what is laid out
// there. Helper functions tap the way to a page, a table pairs a destination with its steps, and a
// parameterised test runs each entry on a scene of its own and asks the harness for a fit report.
// Three plain tests instead keep one scene, resize it through the harness's fit windows and
// compare titles, stock badges and price lines by their geometry. A tap or resize is followed by
// settle before frames are read, so that the measurements belong to the new layout.
const std::string kLongestOpening = R"({"o":1,"r":)" + longest::kCountText + R"(,"d":)" + longest::kCountText +
                                    R"(,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
                                    R"("s":[21,7200,20,41,3600,25,80,86400,10],"i":[23,1,41,2],"nm":")" +
                                    longest::kNick + R"("})";

// A failed ASSERT returns from this helper only, not from the test that called it; the
// parameterised test therefore asks HasFatalFailure once its page's steps are done.
void Tap(StoreScene& s, const ui::View* v)
{
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(s.h.tap(v));
    s.settle();
}

// The upper part of a card's buy button: only the half on the card takes touches.
void TapBuyOf(StoreScene& s, int64_t internalId)
{
    for (ui::CollectionViewCell* c : s.cards())
    {
        const ui::Button* button = nullptr;
        // Ordinary goods and VIP cards are unrelated cell types here, so both casts are tried; a
        // cell without an item is passed over.
        if (auto* card = dynamic_cast<CardCollectionCell*>(c); card && card->item && card->item->internalId == internalId)
            button = card->redButton.get();
        if (auto* vip = dynamic_cast<VipCardCollectionCell*>(c); vip && vip->item && vip->item->internalId == internalId)
            button = vip->redButton.get();
        if (button) {
            const ui::Rect f = s.h.frameInWindow(button);
            // A quarter of the way down stays inside the touchable half: a button 40 high with its
            // top at y 100 is tapped at y 110, while its middle, y 120, lies on the card's edge.
            ASSERT_TRUE(s.h.tapAt({f.midX(), f.minY() + f.height() / 4}));
            s.settle();
            // Leaves at the first match, because the tap may have changed the page and the cells
            // being walked belong to the page before it.
            return;
        }
    }
    FAIL() << "no card " << internalId;
}

// The plan `plan` of the VIP set `set`, from the sets' page.
void OpenVipPlan(StoreScene& s, int64_t set, int64_t plan)
{
    Tap(s, s.store()->vipButton.get());
    // The same lookup serves twice: the tap on the set's id brings up its plans, and only then can
    // the plan's id be found among the cards.
    TapBuyOf(s, set);
    TapBuyOf(s, plan);
    ASSERT_TRUE(s.store()->vipView->superview() && s.h.isVisible(s.store()->vipView.get()));
}

// The purchase confirmation of the second skin.
void OpenConfirm(StoreScene& s)
{
    Tap(s, s.store()->skinsButton.get());
    // Item {0, 1} is the second card of the first section. Its id is read from the card, so the
    // test doesn't depend on which skin the catalogue puts there.
    auto* card = dynamic_cast<CardCollectionCell*>(s.store()->cardCollectionView->cellForItem({0, 1}));
    ASSERT_TRUE(card && card->item);
    TapBuyOf(s, card->item->internalId);
    ASSERT_TRUE(s.store()->confirmView->superview() && s.h.isVisible(s.store()->confirmView.get()));
}

// The name ends up in the test's own name, so it must be unique and hold only letters, digits and
// underscores.
struct Page {
    const char* name;
    std::function<void(StoreScene&)> open;
};

// The steps of an entry start from a newly opened store, so none may count on an earlier entry.
// The VIP ids go as set, then plan: 50 leads to 51 and 52, 53 to 54, and 56 to 57.
const Page kPages[] = {
    {"skins", [](StoreScene& s) { Tap(s, s.store()->skinsButton.get()); }},
    {"kits", [](StoreScene& s) { Tap(s, s.store()->kitsButton.get()); }},
    {"vip_sets", [](StoreScene& s) { Tap(s, s.store()->vipButton.get()); }},
    {"vip_silver_plans",
     [](StoreScene& s) {
         Tap(s, s.store()->vipButton.get());
         TapBuyOf(s, 50);
     }},
    {"vip_gold_plans",
     [](StoreScene& s) {
         Tap(s, s.store()->vipButton.get());
         TapBuyOf(s, 53);
     }},
    {"vip_platinum_plans",
     [](StoreScene& s) {
         Tap(s, s.store()->vipButton.get());
         TapBuyOf(s, 56);
     }},
    {"vip_silver_week", [](StoreScene& s) { OpenVipPlan(s, 50, 51); }},
    {"vip_silver_month", [](StoreScene& s) { OpenVipPlan(s, 50, 52); }},
    {"vip_gold_week", [](StoreScene& s) { OpenVipPlan(s, 53, 54); }},
    {"vip_platinum_month", [](StoreScene& s) { OpenVipPlan(s, 56, 57); }},
    {"accessories", [](StoreScene& s) { Tap(s, s.store()->accsButton.get()); }},
    {"money_packs", [](StoreScene& s) { Tap(s, s.store()->areaForAddRublesButton.get()); }},
    {"cases", [](StoreScene& s) { Tap(s, s.store()->casesButton.get()); }},
    {"result_done",
     [](StoreScene& s) {
         OpenConfirm(s);
         Tap(s, s.store()->confirmView->confirmButton.get());
         // The result pop-up needs the server's answer, so one is routed in by hand after the
         // confirming tap. It carries the longest balances again, which keeps the page at its
         // widest values.
         s.h.route(GUIManager::GUIID::DONATE, R"({"t":0,"y":1,"m":"Покупка совершена","n":"Скин добавлен в инвентарь","r":)" +
                                                  longest::kCountText + R"(,"s":)" + longest::kCountText + "}");
         s.settle();
         ASSERT_TRUE(s.store()->popUpFailOrSuccesBuy->superview() &&
                     s.h.isVisible(s.store()->popUpFailOrSuccesBuy.get()));
     }},
    {"confirm", OpenConfirm},
};

class StorePagesFit : public ::testing::TestWithParam<Page> {};

TEST_P(StorePagesFit, ReadsWholeInEveryWindowWithTheLongestValues)
{
    StoreScene s(kLongestOpening);
    ASSERT_NE(s.store(), nullptr);
    GetParam().open(s);
    // Without this stop, a page that never opened would still be measured, and the report would be
    // about some other page.
    if (HasFatalFailure())
        return;
    // The report is compared as text, so whatever it lists is printed with the failure. The entry
    // "skins" reports under "donate_page_skins".
    EXPECT_EQ(s.h.fitReport(std::string("donate_page_") + GetParam().name), "");
}

// The name function makes a test end in "/skins" rather than in its index in the table, so a
// filter keeps working when entries are reordered.
INSTANTIATE_TEST_SUITE_P(Store, StorePagesFit, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// A card's title too long for its line breaks between its words only: a single word reads
// whole on its line (shrunk to fit), in every window, on every page of cards.
TEST(StorePagesFit, ACardsTitleBreaksOnlyBetweenWords)
{
    StoreScene s(kLongestOpening);
    const struct {
        const char* page;
        ui::Button* tab;
    } pages[] = {
        {"offers", s.store()->stockButton.get()},   {"transport", s.store()->transportButton.get()},
        {"skins", s.store()->skinsButton.get()},    {"kits", s.store()->kitsButton.get()},
        {"accessories", s.store()->accsButton.get()},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        // The scene keeps its last size between pages, so from the second page on the tab is
        // tapped in the final window of the round before.
        Tap(s, page.tab);
        for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
            s.h.resizeWindow(w);
            s.settle();
            // The cells are asked for again after each resize, as the ones from the former layout
            // may no longer be in use.
            for (ui::CollectionViewCell* c : s.cards()) {
                auto* card = dynamic_cast<CardCollectionCell*>(c);
                if (!card || !card->item || !s.h.isVisible(card))
                    continue;
                const ui::Label& title = *card->mainLabel;
                std::string joined;
                // The drawn lines are trimmed and joined with one space, which restores the title
                // only if the breaks fell between words. "Red " and "car" give "Red car" and pass;
                // "Re" and "d car" give "Re d car" and fail.
                for (std::string line : title.drawnLines()) {
                    line.erase(line.find_last_not_of(' ') + 1);
                    joined += (joined.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
                }
                EXPECT_EQ(joined, title.text()) << "broken only at spaces, no ellipsis";
                // Shrinking a long word to fit its line is allowed, but only down to the smallest
                // readable size.
                EXPECT_GE(title.effectiveFontSize(), ui::kMinimumReadableFontSize) << title.text();
            }
        }
    }
}

}  // namespace

namespace {

// A skin's stock badge ("ОСТАЛОСЬ" / "N ШТ.") stands whole on its own card, under no other
// card, in every window.
TEST(StorePagesFit, ASkinsStockBadgeStaysOnItsCard)
{
    StoreScene s(kLongestOpening);
    Tap(s, s.store()->skinsButton.get());
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        s.h.resizeWindow(w);
        s.settle();
        // The frames of all visible cards are gathered before any badge is checked, so that a
        // badge is also compared with cards that come later in the list.
        std::vector<std::pair<const ui::View*, ui::Rect>> faces;
        for (ui::CollectionViewCell* c : s.cards())
            if (s.h.isVisible(c))
                faces.emplace_back(c, s.h.frameInWindow(c));
        int badges = 0;
        for (ui::CollectionViewCell* c : s.cards()) {
            auto* card = dynamic_cast<CardCollectionCell*>(c);
            if (!card || !card->item || !s.h.isVisible(card) || card->limitsView->isHidden())
                continue;
            SCOPED_TRACE(card->item->internalId);
            ++badges;
            const ui::Rect face = s.h.frameInWindow(card), badge = s.h.frameInWindow(card->limitsView.get());
            // Shared edges are allowed: a badge spanning x 10 to 50 passes on a card spanning 10
            // to 60.
            EXPECT_TRUE(badge.minX() >= face.minX() && badge.maxX() <= face.maxX() && badge.minY() >= face.minY() &&
                        badge.maxY() <= face.maxY())
                << "badge x " << badge.minX() << ".." << badge.maxX() << " card x " << face.minX() << ".."
                << face.maxX();
            // The badge's own card is left out, since the two are bound to overlap. The
            // comparisons are strict, so a neighbour starting at x 50 doesn't collide with a badge
            // ending at 50. Which view is drawn on top plays no part: any overlap fails.
            for (const auto& [view, other] : faces)
                if (view != card)
                    EXPECT_FALSE(badge.minX() < other.maxX() && other.minX() < badge.maxX() &&
                                 badge.minY() < other.maxY() && other.minY() < badge.maxY())
                        << "under another card";
        }
        // Guards against an empty pass: with no badge in sight the checks above would never have
        // run.
        EXPECT_GT(badges, 0) << "a skin with stock in sight";
    }
}

}  // namespace

namespace {

// A limited offer (the police skin, five left, on sale for an hour at 15 %) shows its stock
// badge clear of every price line under its picture (the struck-out old price and the new
// one), on its own card, in every window.
TEST(StorePagesFit, ALimitedOffersStockBadgeLeavesItsPricesInSight)
{
    // The list "s" goes in threes of id, seconds left and percent off: 32, 3600, 15 is the police
    // skin. No tab is tapped, so the cards are those of the page the store opens on.
    StoreScene s(R"({"o":1,"r":2500000,"d":1250,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
                 R"("s":[32,3600,15,21,7200,20],"i":[23,1],"nm":"Ivan_Petrov"})");
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        s.h.resizeWindow(w);
        s.settle();
        CardCollectionCell* skin = nullptr;
        for (ui::CollectionViewCell* c : s.cards())
            if (auto* card = dynamic_cast<CardCollectionCell*>(c); card && card->item && card->item->internalId == 32)
                skin = card;
        ASSERT_NE(skin, nullptr) << "the skin among the offers";
        ASSERT_FALSE(skin->limitsView->isHidden());
        EXPECT_EQ(skin->limitsView->lostLabelText->text(), "5 ШТ.");
        const ui::Rect badge = s.h.frameInWindow(skin->limitsView.get()), face = s.h.frameInWindow(skin);
        // One is taken off the far edges so that a badge flush with its card still counts as
        // inside: if both end at x 200, the point tested is 199.
        EXPECT_TRUE(face.contains({badge.minX(), badge.minY()}) && face.contains({badge.maxX() - 1, badge.maxY() - 1}))
            << "on its own card";
        int prices = 0;
        // A card may show its price through any of these labels, so all four are tried, and the
        // hidden or empty ones are skipped.
        for (const ui::Label* line : {skin->oldPriceLabel.get(), skin->newPriceLabel.get(), skin->attributedLabel.get(),
                                      skin->textLabel.get()}) {
            if (!s.h.isVisible(line))
                continue;
            // The drawn text is measured rather than the label's frame, because the badge may
            // cover the blank part of a label without hiding a price.
            const ui::Rect drawn = line->drawnTextRect();
            if (drawn.width() <= 0)
                continue;
            ++prices;
            // Converting to a null view gives window coordinates, the same space as the badge's
            // frame.
            const ui::Rect text = line->convertRectTo(drawn, nullptr);
            EXPECT_FALSE(badge.intersects(text))
                << "the badge (y " << badge.minY() << ".." << badge.maxY() << ") over the price line \""
                << (line->attributedText() ? line->attributedText()->string() : line->text()) << "\" (y "
                << text.minY() << ".." << text.maxY() << ")";
        }
        EXPECT_GT(prices, 0) << "a price under the picture";
    }
}

}  // namespace
