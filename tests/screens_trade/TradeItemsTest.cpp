/*
 * Checks the trade's data rules without opening a screen: which JSON records are written and
 * accepted, how item lists become slot maps, and which amounts and chat lines pass. Most tests are
 * tables whose rows pair an input with its expected result, and SCOPED_TRACE or the failure
 * message names the row that broke. The tests share no state, so they can run in any order; a new
 * rule usually needs only a new row.
 */
#include <gtest/gtest.h>

#include "app/screens/trade/TradeItems.h"
#include "tests/screens_inventory/InventoryFixture.h"

using namespace trade;

// The strings are compared whole, so key order counts as much as the values. Records encoded
// without setting t show their defaults: 24, 6 and 31.
TEST(TradeRecords, OutgoingRecordsCarryEveryKeyInOrderAndLeaveOutOnlyAMissingOs)
{
    ReplaceItemTrade offer;
    offer.t = 5;
    offer.ga = 1;
    offer.s = 3;
    // Slot 0 is a real slot and has to be written; only an os without a value drops the key.
    offer.os = 0;
    EXPECT_EQ(offer.encode(), R"({"t":5,"ga":1,"s":3,"os":0})");
    offer.os.reset();
    EXPECT_EQ(offer.encode(), R"({"t":5,"ga":1,"s":3})");
    EditSlotTrade back;
    back.ga = 134;
    back.s = 230;
    back.sl = 0;
    EXPECT_EQ(back.encode(), R"({"t":24,"ga":134,"s":230,"sl":0})");
    EXPECT_EQ(TradeMoneyModel{}.encode(), R"({"t":6,"em":0})");
    Message m;
    m.tx = "Привет";
    EXPECT_EQ(m.encode(), R"({"t":31,"tx":"Привет"})");
}

// Every row goes through all five decoders, and at most one may accept it, so a record type that
// takes another's message is caught too. Zero passes where -1 fails, and an empty nick passes
// where null fails.
TEST(TradeRecords, IncomingRecordsFailOnAMissingOrMistypedRequiredKeyAndIgnoreExtraKeys)
{
    struct Case {
        const char* json;
        bool money, nick, edit, active, message;
    } cases[] = {
        {R"({"t":3,"gm":15000,"w":12})", true, false, false, false, false},
        {R"({"t":17,"en":""})", false, true, false, false, false},
        {R"({"t":17,"en":null})", false, false, false, false, false},
        {R"({"t":24,"s":1,"n":6,"w":12})", false, false, true, false, false},
        {R"({"t":24,"s":1,"w":12})", false, false, false, false, false},
        {R"({"t":24,"s":1,"n":"6","w":12})", false, false, false, false, false},
        {R"({"t":24,"s":1,"n":6,"w":"12"})", false, false, false, false, false},
        {R"({"t":27,"s":1,"nw":30,"ns":20})", false, false, false, true, false},
        {R"({"t":31,"tx":"hi"})", false, false, false, false, true},
        {R"({"t":31,"tx":5})", false, false, false, false, false},
        {R"({"t":3,"gm":0})", true, false, false, false, false},
        {R"({"t":3,"gm":-1})", false, false, false, false, false},
        {R"({"t":24,"s":1,"n":6,"w":-7})", false, false, false, false, false},
        {R"({"t":27,"s":1,"nw":-1,"ns":20})", false, false, false, false, false},
        {"not json", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(OutputMoney::decode(c.json).has_value(), c.money);
        EXPECT_EQ(OutputNick::decode(c.json).has_value(), c.nick);
        EXPECT_EQ(EditItemTrade::decode(c.json).has_value(), c.edit);
        EXPECT_EQ(NewActiveTrade::decode(c.json).has_value(), c.active);
        EXPECT_EQ(Message::decode(c.json).has_value(), c.message);
    }
}

TEST(TradeRecords, SlotMapsKeepTheServersSlotAndTheSimCardJoinsKeyZero)
{
    const auto catalogue = inventoryfixture::Catalogue();
    // The list is read in threes of item id, value and slot: 12,3,0 is three pieces of item 12 in
    // slot 0, and 12,1,5 is one piece in slot 5.
    auto items = BuildSlotMap("[12,3,0,12,1,5]", catalogue, false);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(*items.at(0)->intCount(), 3);
    EXPECT_EQ(*items.at(5)->oldSlot, 5);
    EXPECT_EQ(BuildSlotMap("[12,3,0,12]", catalogue, false).size(), 1u) << "only whole triples";
    // With true the keys count up from 1 in list order, leaving 0 for the SIM card. The server's
    // slot survives in oldSlot: item 13 has key 1 but slot 6.
    auto active = BuildSlotMap("[13,1,6,20,1,0]", catalogue, true);
    EXPECT_EQ(active.at(1)->itemId(), 13);
    EXPECT_EQ(*active.at(1)->oldSlot, 6);
    EXPECT_EQ(*active.at(2)->oldSlot, 0);
    auto sim = SimCardEntry(77);
    EXPECT_EQ(sim->item->name, "SIM-Карта 77");
    EXPECT_EQ(*sim->intCount(), 1);
    EXPECT_TRUE(TradeMainModel::decode(inventoryfixture::kOpening).has_value());
    EXPECT_FALSE(TradeMainModel::decode(R"({"n":"a","id":1,"w":1,"mw":2,"ai":[],"sl":3,"m":4,"nm":0})"))
        << "ps missing";
    // Each text has one negative value, in turn w, mw and m, with the other keys valid, so the
    // refusal can come only from that value.
    for (const char* negative : {R"({"n":"a","id":1,"w":-7,"mw":2,"ai":[],"sl":3,"m":4,"nm":0,"ps":1})",
                                 R"({"n":"a","id":1,"w":7,"mw":-1,"ai":[],"sl":3,"m":4,"nm":0,"ps":1})",
                                 R"({"n":"a","id":1,"w":7,"mw":20,"ai":[],"sl":3,"m":-4,"nm":0,"ps":1})"})
        EXPECT_FALSE(TradeMainModel::decode(negative)) << negative;
}

// AcceptsMoneyText judges the text alone, ParseMoneyOffer also the sum owned. With 15000 owned,
// "15001" may be typed but is not sent, and so is the empty text. Eight digits are the limit: nine
// are refused even when the player owns enough.
TEST(TradeAmounts, MoneyOffersAreDigitsOnlyBoundedAndNoMoreThanOwned)
{
    struct Case {
        const char* typed;
        int64_t owned;
        std::optional<int64_t> sent;
        bool typable;
    } cases[] = {
        {"1500", 15000, 1500, true},
        {"0", 15000, 0, true},
        {"15000", 15000, 15000, true},
        {"15001", 15000, std::nullopt, true},
        {"", 15000, std::nullopt, true},
        {"-5", 15000, std::nullopt, false},
        {"+5", 15000, std::nullopt, false},
        {"12a", 15000, std::nullopt, false},
        {"1 5", 15000, std::nullopt, false},
        {"1.5", 15000, std::nullopt, false},
        {"12345678", 99999999, 12345678, true},
        {"123456789", 999999999, std::nullopt, false},
        {"１２", 15000, std::nullopt, false},
        {"5\n", 15000, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ParseMoneyOffer(c.typed, c.owned), c.sent);
        EXPECT_EQ(AcceptsMoneyText(c.typed), c.typable);
    }
}

// Both ends are included, 1 and the whole stack; an empty stack has no valid amount, not even 1.
TEST(TradeAmounts, StackAmountsRunFromOneToTheStack)
{
    struct Case {
        int64_t amount, owned;
        bool ok;
    } cases[] = {{1, 5, true}, {5, 5, true}, {0, 5, false}, {6, 5, false}, {-1, 5, false}, {1, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ValidStackAmount(c.amount, c.owned), c.ok) << c.amount << " of " << c.owned;
}

TEST(TradeChatLines, ThePartnersLineIsBoundedAndKeptAsText)
{
    EXPECT_EQ(BoundedChatLine("Привет, {FF0000}друг"), "Привет, {FF0000}друг");
    // The literal is split because "\x01b" would be read as one longer hex escape. The control
    // byte turns into a question mark, while the line break stays.
    EXPECT_EQ(BoundedChatLine("a\x01" "b\n"), "a?b\n");
    EXPECT_EQ(BoundedChatLine("x\xC3"), "x?") << "a cut character";
    const std::string longLine(2000, 'z');
    EXPECT_EQ(BoundedChatLine(longLine).size(), kMaxChatLineBytes);
    std::string cyr;
    // Each letter takes two bytes in UTF-8, 800 in all, so an odd size after the cut would mean
    // half a letter was left.
    for (int k = 0; k < 400; ++k)
        cyr += "ж";
    const std::string cut = BoundedChatLine(cyr);
    // At most, not exactly, the limit: a cut at a character boundary may have to stop short of it.
    EXPECT_LE(cut.size(), kMaxChatLineBytes);
    EXPECT_EQ(cut.size() % 2, 0u) << "cut at a character boundary";
}
