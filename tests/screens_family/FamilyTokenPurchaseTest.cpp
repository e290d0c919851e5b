// The family token purchase: opened by the header's add-money button, it asks the server
// for the price of every amount typed and sends the purchase; the price shows only as the
// server names it, and only on the purchase opened from the main screen.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"

using Strings = std::vector<std::string>;

namespace {
// Opens the purchase as a player would and leaves the text field tapped, ready for typing. The
// checks in the constructor are EXPECT because ASSERT returns from the function, which a
// constructor does not allow; tests therefore assert t themselves.
struct PurchaseScreen {
    PurchaseScreen()
    {
        s = f.openFamily();
        EXPECT_NE(s, nullptr);
        EXPECT_TRUE(f.press(s->header.addMoneyButton.get()));
        t = s->tokenStore.get();
        EXPECT_NE(t, nullptr);
        // The tap gives the field the keyboard, so that typeText() in the tests reaches it.
        EXPECT_TRUE(f.h.tap(t->textField.get()));
        f.h.clearPosts();
    }
    FamilyScreensHarness f;
    MainScreenFamilyViewController* s = nullptr;
    TokenStoreFamilyViewController* t = nullptr;
};
}  // namespace

TEST(FamilyTokenPurchase, EveryAmountTypedAsksForItsPrice)
{
    PurchaseScreen p;
    ASSERT_NE(p.t, nullptr);
    // Typed one character at a time, because each change sends the whole number so far: 1, then
    // 12, then 120.
    p.f.h.typeText("1");
    p.f.h.typeText("2");
    p.f.h.typeText("0");
    EXPECT_EQ(p.f.sent(), (Strings{R"({"t":9,"s":1,"v":1})", R"({"t":9,"s":1,"v":12})", R"({"t":9,"s":1,"v":120})"}));
}

TEST(FamilyTokenPurchase, TheFieldHoldsEightCharactersAndOnlyWholeNumbersAreSent)
{
    PurchaseScreen p;
    ASSERT_NE(p.t, nullptr);
    // The ninth character is refused, so the text and the last amount sent both stop at 12345678.
    for (char c : std::string("123456789"))
        p.f.h.typeText(std::string(1, c));
    EXPECT_EQ(p.t->textField->text(), "12345678");
    EXPECT_EQ(p.f.sent().back(), R"({"t":9,"s":1,"v":12345678})");
    // Deleting also asks for the price of each shorter amount, so those messages are dropped
    // before the next check.
    p.f.h.deleteBackward(8);
    p.f.h.clearPosts();
    p.f.h.typeText("-");
    p.f.h.typeText("5");
    p.f.h.typeText("a");
    EXPECT_EQ(p.f.sent(), (Strings{R"({"t":9,"s":1,"v":-5})"})) << "\"-\" alone and \"-5a\" send nothing";
}

TEST(FamilyTokenPurchase, ThePriceShowsAsTheServerNamesItGroupedByThree)
{
    PurchaseScreen p;
    ASSERT_NE(p.t, nullptr);
    p.f.h.typeText("2");
    p.f.h.typeText("5");
    // Two amounts have been asked for by now, but without an answer the label stays hidden.
    EXPECT_TRUE(p.t->priceLabel->isHidden());
    p.f.reply(R"({"t":9,"m":1500000})");
    EXPECT_FALSE(p.t->priceLabel->isHidden());
    ASSERT_TRUE(p.t->priceLabel->attributedText());
    const auto& text = *p.t->priceLabel->attributedText();
    EXPECT_EQ(text.string(), "ПРИОБРЕСТИ ЗА 1.500.000");
    // The first run is the fixed wording and the second the number, which has its own font and
    // colour.
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.runs()[1].attributes.font, ui::Font::named("Montserrat-Bold", 17));
    EXPECT_EQ(text.runs()[1].attributes.foregroundColor, ui::Color::rgb(255, 166, 29));
    p.f.reply(R"({"t":9,"m":-3})");
    EXPECT_EQ(p.t->priceLabel->attributedText()->string(), "ПРИОБРЕСТИ ЗА 1.500.000") << "a price below 0 is not shown";
    // "25" becomes "2" and then empty. The "2" is asked for again, which gives the third message;
    // the empty field only hides the label.
    p.f.h.deleteBackward(2);
    EXPECT_TRUE(p.t->priceLabel->isHidden());
    EXPECT_EQ(p.f.sent(), (Strings{R"({"t":9,"s":1,"v":2})", R"({"t":9,"s":1,"v":25})", R"({"t":9,"s":1,"v":2})"}))
        << "emptying the field sends nothing";
}

TEST(FamilyTokenPurchase, BuySendsThePurchaseAndClosesCancelOnlyCloses)
{
    {
        // Each block opens its own screen, since both buttons close the purchase.
        PurchaseScreen p;
        ASSERT_NE(p.t, nullptr);
        ASSERT_TRUE(p.f.h.tap(p.f.h.findText("КУПИТЬ")));
        EXPECT_TRUE(p.f.sent().empty()) << "an empty field buys nothing";
        EXPECT_NE(p.t->view().superview(), nullptr);
        p.f.h.typeText("25");
        // Drops the price request caused by typing, so that only the purchase is left to compare:
        // "s":2 buys, where "s":1 asks for the price.
        p.f.h.clearPosts();
        ASSERT_TRUE(p.f.h.tap(p.f.h.findText("КУПИТЬ")));
        EXPECT_EQ(p.f.sent(), Strings{R"({"t":9,"s":2,"v":25})"});
        EXPECT_EQ(p.t->view().superview(), nullptr);
        EXPECT_EQ(p.s->header.moneyLabel->text(), "1500000") << "the balance waits for the server";
    }
    {
        PurchaseScreen p;
        ASSERT_NE(p.t, nullptr);
        p.f.h.typeText("25");
        p.f.h.clearPosts();
        ASSERT_TRUE(p.f.h.tap(p.f.h.findText("ОТМЕНА")));
        EXPECT_TRUE(p.f.sent().empty());
        EXPECT_EQ(p.t->view().superview(), nullptr);
    }
}

TEST(FamilyTokenPurchase, APurchaseOpenedFromASubScreenNeverShowsAPrice)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* menu = f.openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(f.press(menu->header.addMoneyButton.get()));
    TokenStoreFamilyViewController* t = nullptr;
    // The menu keeps this purchase among its own children, so it is found by type there.
    for (auto& c : menu->children())
        if (auto* store = dynamic_cast<TokenStoreFamilyViewController*>(c.get()))
            t = store;
    ASSERT_NE(t, nullptr);
    // The main screen's tokenStore stays null, so the price that arrives next through the main
    // screen does not reach the menu's purchase.
    EXPECT_EQ(f.family()->tokenStore, nullptr);
    f.reply(R"({"t":9,"m":500})");
    EXPECT_TRUE(t->priceLabel->isHidden());
}

TEST(FamilyTokenPurchase, SnapshotAt1280x720)
{
    FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.press(s->header.addMoneyButton.get()));
    ASSERT_TRUE(f.h.tap(s->tokenStore->textField.get()));
    f.h.typeText("250");
    // The price label is hidden until an answer comes, so the reply is needed to have it in the
    // picture.
    f.reply(R"({"t":9,"m":1250000})");
    f.h.advance(0.5);
    auto r = f.h.snapshot("family_token_purchase_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
