// The store's pages and pop-ups that no snapshot takes, held to the fit check in every
// window the app takes with the longest balances and nickname the server sends.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/screens/donate/VipCards.h"
#include "tests/screens_donate/DonateFixture.h"
#include "tests/support/LongestServerTexts.h"

using donatefixture::StoreScene;

namespace {

const std::string kLongestOpening = R"({"o":1,"r":)" + longest::kCountText + R"(,"d":)" + longest::kCountText +
                                    R"(,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
                                    R"("s":[21,7200,20,41,3600,25,80,86400,10],"i":[23,1,41,2],"nm":")" +
                                    longest::kNick + R"("})";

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
        if (auto* card = dynamic_cast<CardCollectionCell*>(c); card && card->item && card->item->internalId == internalId)
            button = card->redButton.get();
        if (auto* vip = dynamic_cast<VipCardCollectionCell*>(c); vip && vip->item && vip->item->internalId == internalId)
            button = vip->redButton.get();
        if (button) {
            const ui::Rect f = s.h.frameInWindow(button);
            ASSERT_TRUE(s.h.tapAt({f.midX(), f.minY() + f.height() / 4}));
            s.settle();
            return;
        }
    }
    FAIL() << "no card " << internalId;
}

struct Page {
    const char* name;
    std::function<void(StoreScene&)> open;
};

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
    {"vip_platinum_plan",
     [](StoreScene& s) {
         Tap(s, s.store()->vipButton.get());
         TapBuyOf(s, 56);
         TapBuyOf(s, 57);
     }},
    {"accessories", [](StoreScene& s) { Tap(s, s.store()->accsButton.get()); }},
    {"money_packs", [](StoreScene& s) { Tap(s, s.store()->areaForAddRublesButton.get()); }},
    {"cases", [](StoreScene& s) { Tap(s, s.store()->casesButton.get()); }},
    {"confirm",
     [](StoreScene& s) {
         Tap(s, s.store()->skinsButton.get());
         ui::CollectionViewCell* c = s.store()->cardCollectionView->cellForItem({0, 1});
         auto* card = dynamic_cast<CardCollectionCell*>(c);
         ASSERT_TRUE(card && card->item);
         TapBuyOf(s, card->item->internalId);
         ASSERT_TRUE(s.store()->confirmView->superview() && s.h.isVisible(s.store()->confirmView.get()));
     }},
};

class StorePagesFit : public ::testing::TestWithParam<Page> {};

TEST_P(StorePagesFit, ReadsWholeInEveryWindowWithTheLongestValues)
{
    StoreScene s(kLongestOpening);
    ASSERT_NE(s.store(), nullptr);
    GetParam().open(s);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(s.h.fitReport(std::string("donate_page_") + GetParam().name), "");
}

INSTANTIATE_TEST_SUITE_P(Store, StorePagesFit, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& p) { return std::string(p.param.name); });

}  // namespace
