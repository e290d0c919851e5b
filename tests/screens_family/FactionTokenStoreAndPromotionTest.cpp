// The faction token store (page 7) and the promotion (page 2), laid over the faction main
// screen by the server's messages: what they show and what they send on screen 46.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/faction/PromotionViewController.h"
#include "app/screens/faction/TokenStoreViewController.h"

using Strings = std::vector<std::string>;
using GUIID = GUIManager::GUIID;

namespace {

// Opens the token store with a balance of 1250, focuses its amount field and clears the posts, so
// a test sees just what it causes itself. The store is taken from the main screen's tokenStore
// member, whereas the promotion tests drive the harness directly and find their screen as the main
// screen's last child. Both kinds of test feed server JSON in through factionReply, act by typing,
// pressing or calling the action, and compare views with the posted JSON. If opening fails, store
// stays null and the tests stop at their first assertion.
struct TokenStore {
    TokenStore() { open(); }
    explicit TokenStore(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    void open()
    {
        s = f.openFaction();
        if (!s)
            return;
        f.factionReply(R"({"page":7,"kc_value":1250})");
        store = dynamic_cast<TokenStoreViewController*>(s->tokenStore.get());
        // The tap puts the field in editing, so that text typed by the tests lands in it.
        if (store)
            f.h.tap(store->textField.get());
        f.h.clearPosts();
    }
    Strings sent() const { return f.sent(GUIID::DIALOG_FRACTIONS); }

    FamilyScreensHarness f;
    MainScreenViewController* s = nullptr;
    TokenStoreViewController* store = nullptr;
};

// Takes the newest child, so a promotion opened after an earlier one is the one found. Null when
// there is no faction screen, it has no children, or the last child is something else.
PromotionViewController* Promotion(FamilyScreensHarness& f)
{
    auto* s = f.faction();
    return s && !s->children().empty() ? dynamic_cast<PromotionViewController*>(s->children().back().get()) : nullptr;
}

// The page 1 message with a chosen fraction and the rest fixed. The fraction decides which
// insignia a later promotion shows: with 6, rank 10 gives "rank10MVD".
std::string Opening(int fraction)
{
    return R"({"o":1,"page":1,"fraction_id":)" + std::to_string(fraction) +
           R"(,"rank_status":[4,4,1,0,0,0,0,0,0,0],"rank_progress":[10,40]})";
}

}  // namespace

TEST(FactionTokenStore, EachEditAsksForItsPriceAndTheServersPriceIsShown)
{
    TokenStore g;
    ASSERT_NE(g.store, nullptr);
    ASSERT_TRUE(g.store->countOfKCLabel->attributedText());
    EXPECT_EQ(g.store->countOfKCLabel->attributedText()->string(), "Доступное количество KC: 1250");
    // Typed one at a time to make three edits, so the amounts asked for grow as 1, 12, 123.
    for (const char* c : {"1", "2", "3"})
        g.f.h.typeText(c);
    EXPECT_EQ(g.sent(), (Strings{R"({"page":7,"type":1,"token_amount":1})", R"({"page":7,"type":1,"token_amount":12})",
                                 R"({"page":7,"type":1,"token_amount":123})"}));
    g.f.factionReply(R"({"token_price":1500000})");
    EXPECT_FALSE(g.store->priceLabel->isHidden());
    ASSERT_TRUE(g.store->priceLabel->attributedText());
    EXPECT_EQ(g.store->priceLabel->attributedText()->string(), "ПРИОБРЕСТИ ЗА 1.500.000 KC");
    // The field holds 123, so these five characters fill it to eight and the 9 that follows is one
    // too many.
    g.f.h.typeText("45678");
    g.f.h.typeText("9");
    EXPECT_EQ(g.store->textField->text(), "12345678") << "a ninth character is refused";
    // Deleting all eight empties the field, and the price shown for an earlier amount must go with
    // it.
    g.f.h.deleteBackward(8);
    EXPECT_TRUE(g.store->priceLabel->isHidden());
    g.f.h.clearPosts();
    // Text beside the amount expected in the message; nullptr means nothing may be sent. A sign is
    // accepted, with the plus dropped: "+7" asks for 7 and "-3" for -3. A leading space, a
    // trailing letter or no text asks for nothing.
    for (auto [text, amount] : {std::pair<const char*, const char*>{"+7", "7"}, {"-3", "-3"}, {" 7", nullptr},
                                {"7a", nullptr}, {"", nullptr}}) {
        SCOPED_TRACE(text);
        g.f.h.clearPosts();
        g.store->textField->setText(text);
        // The text was set by code and not typed, so the edit handler is called by hand.
        g.store->textFieldDidEditing();
        if (amount) {
            EXPECT_EQ(g.sent(), Strings{std::string(R"({"page":7,"type":1,"token_amount":)") + amount + "}"});
        } else {
            EXPECT_TRUE(g.sent().empty());
        }
    }
}

TEST(FactionTokenStore, BuyThenCancelCloseIt)
{
    {
        TokenStore g;
        ASSERT_NE(g.store, nullptr);
        g.f.h.typeText("5");
        g.f.h.clearPosts();
        g.store->buyAction();
        // Buying posts 14 and then the same 21 that cancelling posts, in that order. The price
        // request made by typing the 5 was cleared before.
        EXPECT_EQ(g.sent(), (Strings{R"({"page":7,"button":14})", R"({"page":7,"button":21})"}));
        EXPECT_EQ(g.store->view().superview(), nullptr);
    }
    {
        TokenStore g;
        ASSERT_NE(g.store, nullptr);
        g.store->cancelAction();
        EXPECT_EQ(g.sent(), Strings{R"({"page":7,"button":21})"});
        EXPECT_EQ(g.store->view().superview(), nullptr);
        // A page 7 without a balance makes no store.
        g.f.factionReply(R"({"page":7})");
        // Looked up by name, because g.store still points at the store opened first.
        EXPECT_EQ(g.f.h.find("factionTokenStore"), nullptr);
    }
    {
        // A bare harness, since the TokenStore fixture would already have opened a store.
        FamilyScreensHarness f;
        auto* s = f.openFaction();
        ASSERT_NE(s, nullptr);
        f.factionReply(R"({"token_price":300})");
        EXPECT_EQ(s->tokenStore, nullptr) << "a price with no store changes nothing";
    }
}

TEST(FactionPromotion, ShowsTheRewardsInTheirSlots)
{
    // Rewards come as money, stars and chests, and those above zero fill the slots from the left.
    // So [0,10,0] puts the stars in slot 0 and hides the other two, and [0,0,7] puts the chest
    // there.
    struct Case {
        int fraction;
        const char* message;
        const char* money;  // "" when not written
        std::vector<std::pair<const char*, const char*>> slots;  // picture and amount; nullptr: hidden
        // Made of the new rank and the fraction's name, as in "rank3GOVERNMENT"; "" means no
        // picture is expected, as for fraction 9.
        const char* insignia;
        // The first slot left free, which equals the number of rewards given. 3 means the slots
        // are full, and the plate's position is then not checked.
        size_t plateSlot;
    } cases[] = {
        {1, R"({"page":2,"rank_reward":[5000,10,1],"new_rank":3})", "5000 P",
         {{"money1", ""}, {"starForFraction", "10"}, {"chestIcon", "1 шт."}}, "rank3GOVERNMENT", 3},
        {6, R"({"page":2,"rank_reward":[0,10,0],"new_rank":10})", "",
         {{"starForFraction", "10"}, {nullptr, nullptr}, {nullptr, nullptr}}, "rank10MVD", 1},
        {6, R"({"page":2,"rank_reward":[0,0,0],"new_rank":4})", "",
         {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}, "rank4MVD", 0},
        {9, R"({"page":2,"rank_reward":[0,0,7],"new_rank":4})", "",
         {{"chestIcon", "7 шт."}, {nullptr, nullptr}, {nullptr, nullptr}}, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FamilyScreensHarness f;
        ASSERT_NE(f.openFaction(Opening(c.fraction)), nullptr);
        f.factionReply(c.message);
        auto* p = Promotion(f);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->money->text(), c.money);
        ASSERT_EQ(p->imageViewOfReward.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const auto& [picture, amount] = c.slots[k];
            EXPECT_EQ(p->imageViewOfReward[k]->isHidden(), picture == nullptr);
            if (picture) {
                ASSERT_TRUE(p->imageViewOfReward[k]->image());
                EXPECT_EQ(p->imageViewOfReward[k]->image()->name(), picture);
                // The money slot has an empty amount here because the sum is written in the
                // separate money label.
                EXPECT_EQ(p->countLabelOfReward[k]->text(), amount);
            }
        }
        if (*c.insignia) {
            ASSERT_TRUE(p->imageOfLevel->image());
            EXPECT_EQ(p->imageOfLevel->image()->name(), c.insignia);
        } else {
            EXPECT_FALSE(p->imageOfLevel->image());
        }
        if (c.plateSlot < 3) {
            // The slot is hidden, but its frame still marks the place. Both frames are taken in
            // window coordinates, so they compare whatever views hold them.
            const ui::Rect slot = f.h.frameInWindow(p->imageViewOfReward[c.plateSlot].get());
            EXPECT_NEAR(f.h.frameInWindow(p->bgForGetButton.get()).x(), slot.x(), 0.5) << "the plate starts there";
        }
    }
}

TEST(FactionPromotion, CollectingSendsOnceAndCloses)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFaction(), nullptr);
    f.factionReply(R"({"page":2,"rank_reward":[5000,10,1],"new_rank":5})");
    auto* p = Promotion(f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->newLevel->text(), "5");
    f.h.clearPosts();
    ASSERT_TRUE(f.press(f.h.find("getButton")));
    EXPECT_EQ(f.sent(GUIID::DIALOG_FRACTIONS), Strings{R"({"page":2,"button":8})"});
    EXPECT_EQ(p->view().superview(), nullptr);
    // A promotion that does not decode keeps the file's content and still collects.
    f.factionReply(R"({"page":2,"rank_reward":"5000","new_rank":5})");
    auto* odd = Promotion(f);
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(odd->mainData);
    // The reward is a string where a list is expected, so the whole message is dropped: even the
    // valid new_rank of 5 is not shown.
    EXPECT_EQ(odd->newLevel->text(), "");
    f.h.clearPosts();
    // Collecting does not depend on the decoded data, so the same message goes out with mainData
    // empty.
    odd->getLevel();
    EXPECT_EQ(f.sent(GUIID::DIALOG_FRACTIONS), Strings{R"({"page":2,"button":8})"});
}

TEST(FactionTokenStoreAndPromotion, SnapshotsAt1280x720)
{
    {
        TokenStore g(uiharness::WindowPixels{1280, 720});
        ASSERT_NE(g.store, nullptr);
        g.f.h.typeText("250");
        g.f.factionReply(R"({"token_price":12500})");
        // Editing ends before the picture, so the keyboard is not part of it.
        g.store->hideKeyboard();
        g.f.h.advance(0.5);
        auto r = g.f.h.snapshot("faction_token_store_1280x720");
        EXPECT_TRUE(r.ok) << r.message;
    }
    {
        FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
        ASSERT_NE(f.openFaction(), nullptr);
        // Two rewards and a zero, a count the slot cases above do not have.
        f.factionReply(R"({"page":2,"rank_reward":[25000,10,0],"new_rank":5})");
        f.h.advance(0.5);
        auto r = f.h.snapshot("faction_promotion_1280x720");
        EXPECT_TRUE(r.ok) << r.message;
    }
}
