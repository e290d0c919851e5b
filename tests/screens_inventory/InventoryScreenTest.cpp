/*
 * Drives the inventory screen from outside, the way the server and the player do: an opening JSON
 * message builds it, taps pick items and press buttons, and replies come back through the router.
 * Checks compare the messages sent, the screen's own item tables and what the cells and labels
 * show. The order in most cases is pick, request, reply, because item changes wait for the answer
 * to a request that is still pending. The render queue, the GUI manager, the banner handler and
 * the interface search path are process-wide, so a test that alters one has to put it back or
 * reset it. Later cases repeat layout checks over several window sizes, measuring in window
 * coordinates or in drawn pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InventoryTestSupport.h"
#include "app/screens/inventory/PopUpViewControllerForInventory.h"
#include "app/shell/NotificationBanners.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Codable.h"
#include "platform/ui/InterfaceFile.h"
#include "tests/support/CountBadge.h"
#include "tests/support/LongestServerTexts.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

using inventoryfixture::OpeningWith;

TEST(InventoryScreen, OpensFromTheServersMessageWithItemsStacksRingsAndTheActiveBar)
{
    // The default opening lists grid items as flat triples of item, count and slot. The screen
    // pointer is checked with ASSERT because the lines after it dereference it; an EXPECT would go
    // on and crash the whole test program.
    InventoryScreen g;
    ASSERT_NE(g.s, nullptr);
    EXPECT_TRUE(g.s->dismissTouches);
    EXPECT_EQ(g.s->guiId, GUIID::DIALOG_USER_INVENTORY);
    // Searching backwards from position 0 can match only at the very front, so this is a prefix
    // test. What follows the bracket, the player's id, is left open.
    EXPECT_EQ(g.s->nick->text().rfind("Ivan_Petrov (", 0), 0u) << g.s->nick->text();
    EXPECT_EQ(g.s->level->text(), "Уровень: 12");
    EXPECT_EQ(g.s->weight->text(), "12/30 кг");
    // The bar shows carried weight over the maximum: 12 / 30 = 0.4.
    EXPECT_DOUBLE_EQ(g.s->viewForHeavinessIndicator->progress, 0.4);
    EXPECT_DOUBLE_EQ(g.s->viewForHungerIndicator->progress, 0.64);
    EXPECT_EQ(g.s->VIPImage->image()->name(), "vipAu");
    // Grid: counts as badges, the unknown item and empty cells show nothing.
    EXPECT_EQ(g.shown(0), "5");
    EXPECT_EQ(g.shown(3), "1");
    EXPECT_EQ(g.shown(9), "1") << "a plate";
    EXPECT_EQ(g.shown(12), "2");
    // An item that the catalogue does not know still sits in the server's list, but it must not
    // reach the grid as a badge without a name or picture.
    EXPECT_EQ(g.shown(13), "") << "item 999 is in no catalogue";
    EXPECT_EQ(g.shown(1), "");
    EXPECT_NE(g.itemCell(1)->gradient, nullptr) << "an empty usable cell glows";
    EXPECT_EQ(g.itemCell(0)->gradient, nullptr);
    // sl 25: cells 25..39 are locked.
    EXPECT_NE(g.itemCell(24), nullptr);
    // The cell's class tells locked from usable: with 25 usable cells, slots 0 to 24 are item
    // cells, and 25 and 39 are the first and last of the locked ones.
    EXPECT_NE(dynamic_cast<CustomCollectionViewCellVIP*>(g.cell(25)), nullptr);
    EXPECT_NE(dynamic_cast<CustomCollectionViewCellVIP*>(g.cell(39)), nullptr);
    // Active bar: bat in key 1, canisters in key 2, clothes in key 5; no SIM card.
    EXPECT_EQ(g.activeAt(1), "13");
    EXPECT_EQ(g.activeAt(2), "20");
    EXPECT_EQ(g.activeAt(5), "134");
    EXPECT_EQ(g.activeAt(0), "");
    for (int key : {1, 2, 5})
        EXPECT_FALSE(g.s->activeInventory[key]->itemImage->isHidden()) << key;
    EXPECT_TRUE(g.s->activeInventory[3]->itemImage->isHidden());
    EXPECT_TRUE(g.s->selectedItemTitle->isHidden());
    EXPECT_TRUE(g.sent().empty());
}

TEST(InventoryScreen, TheRouterOpensOnlyModesZeroAndOne)
{
    // The mode must be a JSON integer of 0 or 1. Another number, a missing key, a digit in quotes
    // and a fraction are each refused, and no screen is built, so g.s stays null.
    for (const char* opening : {R"({"o":1,"i":2})", R"({"o":1})", R"({"o":1,"i":"0"})", R"({"o":1,"i":0.5})"}) {
        InventoryScreen g(opening);
        EXPECT_EQ(g.s, nullptr) << opening;
    }
    InventoryScreen trade(OpeningWith({{"i", "1"}}));
    ASSERT_NE(trade.s, nullptr);
    // Mode 1 asks for a trade. Time is moved on so that anything the screen delays after opening
    // has run before the grid is looked at again.
    trade.h.advance(0.2);
    EXPECT_EQ(trade.shown(0), "5") << "without a trade screen the inventory stays";
}

TEST(InventoryScreen, SimCardNumberTakesKeyZero)
{
    InventoryScreen none;
    EXPECT_EQ(none.activeAt(0), "");
    // The SIM card comes from the phone number in "nm", not from the "ai" list, and takes key 0.
    // The "ai" list uses the same triples, but its third number is the server's slot and not the
    // key on the bar: item 12 at server slot 5 turns up on key 7.
    InventoryScreen g(OpeningWith({{"nm", "555"}, {"ai", "[13,1,6,12,1,5]"}}));
    ASSERT_EQ(g.activeAt(0), "58");
    EXPECT_EQ(g.s->dataForActiveInventory.at(0)->item.name, "SIM-Карта 555");
    EXPECT_EQ(g.activeAt(7), "12");
}

TEST(InventoryScreen, UntrustedOpeningsGiveASaneScreen)
{
    // Each case changes one or more keys of a valid opening. The default one has five known grid
    // items, in slots 0, 3, 6, 9 and 12, so an expected 5 means that the bad value left the item
    // list alone, while 0 or 1 means that bad triples, or the whole model, were dropped.
    struct Case {
        std::vector<std::pair<std::string, std::string>> changes;
        const char* why;
        int items;  // grid items expected
    } cases[] = {
        {{{"ps", "\"x\""}}, "a ModelForData key of the wrong type", 0},
        {{{"it", "[1,1,40,1,1,-1,1,1,99999999999,1,2]"}}, "slots beyond the grid", 0},
        {{{"it", "{\"0\":1}"}}, "it that is no array", 0},
        {{{"it", "[1,\"5\",0,5,[1],1,5,{},2,5,true,3,1,2.5,4]"}}, "counts of every kind", 1},
        {{{"sl", "-5"}}, "a negative number of usable cells", 5},
        {{{"sl", "4000000000"}}, "more usable cells than the grid", 5},
        {{{"ai", "[13,1,60,13,1,-7]"}}, "active slots beyond the bar", 5},
        {{{"mw", "0"}}, "a maximum weight of zero", 5},
    };
    for (const auto& c : cases) {
        InventoryScreen g(OpeningWith(c.changes));
        ASSERT_NE(g.s, nullptr) << c.why;
        EXPECT_EQ(static_cast<int>(g.s->dataForMainInventory.size()), c.items) << c.why;
        // Slot 0 is the first cell, 20 lies in the middle and 39 is the last of the forty. A bad
        // count of usable cells must still give a cell for all three, so the grid's size may not
        // follow "sl" unchecked.
        for (int slot : {0, 20, 39})
            EXPECT_NE(g.cell(slot), nullptr) << c.why << " " << slot;
        // A plain 12 / 0 would be infinite, and a bar drawn with that has no valid width. The case
        // with a zero maximum below pins the value to 0.
        EXPECT_TRUE(std::isfinite(g.s->viewForHeavinessIndicator->progress)) << c.why;
    }
    InventoryScreen zero(OpeningWith({{"mw", "0"}}));
    EXPECT_EQ(zero.s->weight->text(), "12/0 кг");
    EXPECT_DOUBLE_EQ(zero.s->viewForHeavinessIndicator->progress, 0) << "no division by zero";
    // A level in quotes makes the whole model undecodable, not just that field. The screen still
    // opens, but without a model it hands out plain cells and leaves the nick blank.
    InventoryScreen noModel(OpeningWith({{"lv", "\"12\""}}));
    EXPECT_FALSE(noModel.s->model);
    EXPECT_EQ(dynamic_cast<CustomCollectionViewCellForInventory*>(noModel.cell(0)), nullptr) << "plain cells";
    EXPECT_EQ(noModel.s->nick->text(), "");
}

TEST(InventoryScreen, SelectingAnItemFillsThePanel)
{
    InventoryScreen g;
    // A tap on a filled cell picks it without sending anything. The slot is kept in
    // transportableCell, which later requests read, and in activeCell, which is checked together
    // with the drawn border.
    ASSERT_TRUE(g.tapSlot(12));
    EXPECT_EQ(g.s->transportableCell, 12);
    EXPECT_EQ(g.s->activeCell, 12);
    EXPECT_EQ(g.s->selectedItemTitle->text(), "Отмычка");
    EXPECT_EQ(g.s->selectedItemDescription->text(), "Открывает двери машин");
    EXPECT_EQ(g.s->selectedItemCount->text(), "0.1кг");
    EXPECT_FALSE(g.s->selectedItemTitle->isHidden());
    // The border is checked after 0.3 s, when the change to its width has had time to finish.
    g.h.advance(0.3);
    EXPECT_DOUBLE_EQ(g.itemCell(12)->layer().borderWidth(), 2);
    ASSERT_TRUE(g.tapActive(1));
    EXPECT_EQ(g.s->selectedItemTitle->text(), "Бейсбольная бита");
    EXPECT_EQ(g.s->selectedItemCount->text(), "1.0кг");
    // A pick in the grid and a pick on the active bar exclude each other: choosing key 1 empties
    // transportableCell, fills transportableCellFromActiveSlot and takes the border off slot 12.
    // If both stayed set, the next tap on an empty cell could not tell which item to move.
    EXPECT_FALSE(g.s->transportableCell);
    EXPECT_EQ(g.s->transportableCellFromActiveSlot, 1);
    EXPECT_DOUBLE_EQ(g.itemCell(12)->layer().borderWidth(), 0);
    EXPECT_TRUE(g.sent().empty());
}

TEST(InventoryScreen, UseSendsTheRequestAndOnlyTheAnswerTakesAPiece)
{
    InventoryScreen g;
    Strings banners;
    // The handler holds a reference to the local list, so it is taken out again right after the
    // tap. Left in place, it would write to a dead object when a later test shows a banner.
    NotificationBanners::setShowHandler([&](const std::string& json) { banners.push_back(json); });
    ASSERT_TRUE(g.h.tap(g.s->useButton[1].get()));
    NotificationBanners::setShowHandler(nullptr);
    EXPECT_TRUE(g.sent().empty()) << "nothing selected";
    EXPECT_EQ(banners, Strings{R"({"o":1,"t":2,"d":3,"i":"Предмет не выбран","s":-1,"b":1})"}) << "the banner says why";
    g.tapSlot(0);
    ASSERT_TRUE(g.h.tap(g.s->useButton[1].get()));
    ASSERT_EQ(g.sent(), Strings{R"({"t":19,"ga":1,"s":0})"});
    EXPECT_EQ(g.h.posts()[0].guiId, 33);
    EXPECT_EQ(g.shown(0), "5") << "not used until the server says so";
    // The refusal carries a weight of 1, yet the label stays at 12/30: with "s" at 0 the other
    // fields are not applied.
    g.reply(R"({"t":19,"s":0,"w":1})");
    EXPECT_EQ(g.at(0), "1:5") << "refused";
    EXPECT_EQ(g.s->weight->text(), "12/30 кг");
    EXPECT_TRUE(g.s->selectedItemTitle->isHidden());
    // A success that arrives with no request waiting takes no piece. Without that rule, a repeated
    // or stray answer would eat into the stack.
    g.reply(R"({"t":19,"s":1,"w":11})");
    EXPECT_EQ(g.at(0), "1:5") << "the refusal answered the request: nothing waits";
    // The refusal hid the panel but kept the pick, so the button can be pressed again without
    // tapping slot 0 first. This time the answer finds its request, and the stack goes from 5 to
    // 4.
    ASSERT_TRUE(g.h.tap(g.s->useButton[1].get()));
    g.reply(R"({"t":19,"s":1,"w":11})");
    EXPECT_EQ(g.at(0), "1:4");
    EXPECT_EQ(g.shown(0), "4");
    EXPECT_EQ(g.s->transportableCell, 0) << "pieces left: still selected";
    EXPECT_EQ(g.s->weight->text(), "11/30 кг");
    g.tapSlot(3);
    g.h.tap(g.s->useButton[0].get());
    // The burger was a single piece, so using it empties the slot and clears the pick, unlike the
    // medkits, which had pieces left. An "i" of -1 names no active slot, so nothing is put on the
    // bar.
    g.reply(R"({"t":19,"s":1,"w":10,"i":-1})");
    EXPECT_EQ(g.at(3), "");
    EXPECT_EQ(g.shown(3), "");
    EXPECT_FALSE(g.s->transportableCell);
    g.reply(R"({"t":19,"s":1,"w":"ten"})");
    EXPECT_EQ(g.s->weight->text(), "10/30 кг") << "an undecodable reply changes nothing";
}

// The router parses a message once; the envelope, the screen table and every reader of
// the screen take that parse (the opening's lists of items among them).
TEST(InventoryScreen, EachMessageIsParsedOnceOnItsWayIn)
{
    // The catalogue is built once here and handed out as a ready copy below, so that making it
    // adds nothing to the parse counter. The lambda captures it by value and can therefore outlive
    // this test's local variable.
    const auto catalogue = inventoryfixture::Catalogue();
    InventoryScreen g(inventoryfixture::kOpening);
    SetInventoryCatalogueSource([catalogue] { return catalogue; });
    // The fixture has already opened a screen. It is dismissed first, so that the opening routed
    // below builds a new one; g.s goes on pointing at the old one until it is read again from the
    // manager's table.
    g.h.route(GUIID::DIALOG_USER_INVENTORY, R"({"c":1})");
    g.h.settle();
    // Straight to the router: the harness's route decodes the envelope for itself.
    auto route = [&](const std::string& json) {
        // The counter only runs upwards, so the cost of a message is a difference. It is taken
        // before the frames are settled, which leaves work done in later frames out of the count.
        const uint64_t before = codable::ParseCount();
        GUIManager::shared().onJsonData(GUIID::DIALOG_USER_INVENTORY, json);
        const uint64_t parses = codable::ParseCount() - before;
        g.h.settle();
        return parses;
    };
    EXPECT_EQ(route(inventoryfixture::kOpening), 1u) << "the opening";
    g.s = std::dynamic_pointer_cast<InventoryViewController>(
        GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_USER_INVENTORY)]);
    ASSERT_NE(g.s, nullptr);
    g.h.settle();
    EXPECT_EQ(g.at(0), "1:5");
    g.tapSlot(0);
    ASSERT_TRUE(g.h.tap(g.s->useButton[1].get()));
    // The use reply comes first because a use request is waiting for it. The last two are
    // failures, one of decoding and one of parsing, and they too must cost one parse and no second
    // attempt.
    struct Reply {
        const char* json;
        const char* what;
    } replies[] = {
        {R"({"t":19,"s":1,"w":11})", "a use reply"},
        {R"({"t":20,"s":1,"i":70})", "the satiety"},
        {R"({"t":19,"s":1,"w":"ten"})", "a reply that does not decode"},
        {"{oops", "no JSON"},
    };
    for (const Reply& r : replies)
        EXPECT_EQ(route(r.json), 1u) << r.what;
    EXPECT_EQ(g.at(0), "1:4") << "the use reply was read";
}

TEST(InventoryScreen, AUsedItemThatGoesOnAnActiveSlotSwapsWithTheOneThere)
{
    InventoryScreen g;
    g.tapSlot(6);  // the backpack
    // Tapping an empty key with a grid item picked sends the same request as the use button. The
    // tapped key is not in the message: the server picks the place.
    ASSERT_TRUE(g.tapActive(3)) << "an empty active slot uses the selected item";
    ASSERT_EQ(g.sent(), Strings{R"({"t":19,"ga":27,"s":6})"});
    // "i" is a server slot. Slot 6 belongs to key 1, where the bat is, so the backpack lands there
    // although key 3 was tapped, and the bat takes the freed grid slot 6. "nw" is the new maximum
    // weight and "ns" the new number of usable cells, which turns slots 25 to 29 from locked into
    // item cells.
    g.reply(R"({"t":19,"s":1,"i":6,"nw":40,"ns":30})");
    EXPECT_EQ(g.activeAt(1), "27");
    EXPECT_EQ(g.at(6), "13:1") << "the bat went where the backpack was";
    EXPECT_EQ(g.s->weight->text(), "12/40 кг");
    EXPECT_EQ(g.s->usableSlots(), 30);
    EXPECT_NE(g.itemCell(29), nullptr) << "the grid reloaded with the new cells";
}

TEST(InventoryScreen, DeleteAsksFirstAndSendsForTheItemSelectedWhenConfirmed)
{
    InventoryScreen g;
    g.h.tap(g.s->deleteButton[1].get());
    EXPECT_TRUE(g.h.findAll<PopUpViewControllerForInventory>().empty());
    EXPECT_EQ(g.h.find("popUpView"), nullptr) << "no selection, no pop-up";
    g.tapSlot(0);
    g.h.tap(g.s->deleteButton[1].get());
    ASSERT_NE(g.h.find("popUpView"), nullptr);
    // The pop-up can be left through the back button or the close button. Both must drop it
    // without a request and without losing the pick.
    g.h.tap(g.h.find("backButton"));
    EXPECT_EQ(g.h.find("popUpView"), nullptr);
    EXPECT_TRUE(g.sent().empty());
    EXPECT_EQ(g.s->transportableCell, 0) << "cancelling keeps the selection";
    g.h.tap(g.s->deleteButton[1].get());
    g.h.tap(g.h.find("closeButton"));
    EXPECT_EQ(g.h.find("popUpView"), nullptr);
    EXPECT_TRUE(g.sent().empty());

    g.h.tap(g.s->deleteButton[1].get());
    ASSERT_TRUE(g.h.tap(g.h.find("applyButton")));
    EXPECT_TRUE(g.sent().empty()) << "after the press animation";
    // The request leaves once the button's press animation has run, so time has to pass before the
    // messages are read.
    g.h.advance(0.3);
    ASSERT_EQ(g.sent(), Strings{R"({"t":18,"ga":1,"s":0})"});
    EXPECT_EQ(g.h.find("popUpView"), nullptr);
    EXPECT_EQ(g.at(0), "1:5");
    // A delete takes one piece, 5 to 4, and then clears the pick even though pieces are left. A
    // use keeps the pick in the same situation.
    g.reply(R"({"t":18,"w":11})");
    EXPECT_EQ(g.at(0), "1:4");
    EXPECT_EQ(g.s->weight->text(), "11/30 кг");
    EXPECT_FALSE(g.s->transportableCell);

    // The selection went while the pop-up was open: nothing is sent, the pop-up goes.
    g.h.clearPosts();
    g.tapSlot(12);
    g.h.tap(g.s->deleteButton[1].get());
    g.reply(R"({"t":99})");
    // The pick is emptied by hand while the pop-up is open. The confirm step must therefore look
    // at the optional when it runs and cope with finding nothing, not rely on the value it had
    // when the pop-up appeared.
    g.s->transportableCell.reset();
    g.h.tap(g.h.find("applyButton"));
    g.h.advance(0.3);
    EXPECT_TRUE(g.sent().empty());
    EXPECT_EQ(g.h.find("popUpView"), nullptr);
}

TEST(InventoryScreen, DeleteAnswerRemovesACharacterItemWhole)
{
    // For clothes the second number of the triple is not a count: 287 is the skin that the
    // character wears once item 134 is put on. Taking one piece off would leave a different skin,
    // 286, so a delete has to clear the slot.
    InventoryScreen g(OpeningWith({{"it", "[134,287,2]"}}));
    g.tapSlot(2);
    g.s->sendDeleteRequest();
    g.reply(R"({"t":18,"w":5})");
    EXPECT_EQ(g.at(2), "");
}

TEST(InventoryScreen, TwoTapMoveIsShownOnlyWhenTheServerConfirms)
{
    InventoryScreen g;
    g.tapSlot(3);
    // The second tap hits an empty cell, which turns the pick into a move request with the item,
    // its old slot in "os" and its new one in "s". The panel closes at once, but the grid waits
    // for the answer.
    ASSERT_TRUE(g.tapSlot(8));
    ASSERT_EQ(g.sent(), Strings{R"({"t":23,"ga":5,"os":3,"s":8})"});
    EXPECT_TRUE(g.s->selectedItemTitle->isHidden());
    EXPECT_EQ(g.shown(3), "1");
    EXPECT_EQ(g.shown(8), "") << "not moved before the answer";
    g.reply(R"({"t":23,"s":0})");
    EXPECT_EQ(g.shown(3), "1") << "refused: the item stays";
    EXPECT_EQ(g.shown(8), "");
    EXPECT_EQ(g.s->transportableCell, 3) << "and stays picked";
    ASSERT_TRUE(g.tapSlot(8));
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(8), "5:1");
    EXPECT_EQ(g.at(3), "");
    EXPECT_EQ(g.shown(8), "1");
    EXPECT_EQ(g.shown(3), "");
    EXPECT_FALSE(g.s->transportableCell);
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(8), "5:1") << "a second answer without a pending move changes nothing";

    // Two taps on empty slots: each answer belongs to its own request, in turn.
    g.h.clearPosts();
    g.tapSlot(0);
    g.tapSlot(1);
    // The pick stays on slot 0 until an answer comes, so this tap sends a second move from the
    // same slot. Requests wait in a queue: the first answer moves the medkits to 1, and the second
    // finds slot 0 empty and must do nothing rather than pull them on to 2.
    g.tapSlot(2);
    EXPECT_EQ(g.sent(), (Strings{R"({"t":23,"ga":1,"os":0,"s":1})", R"({"t":23,"ga":1,"os":0,"s":2})"}));
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(1), "1:5");
    EXPECT_EQ(g.at(0), "");
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(1), "1:5") << "the second request's item is no longer where it asked from";
    EXPECT_EQ(g.at(2), "");
    g.tapSlot(1);
    g.tapSlot(2);
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(2), "1:5");
    EXPECT_EQ(g.at(1), "");
    // A tap on another item only selects it.
    g.h.clearPosts();
    g.tapSlot(2);
    g.tapSlot(12);
    EXPECT_TRUE(g.sent().empty());
    EXPECT_EQ(g.s->transportableCell, 12);
    // A locked cell takes a move like an empty one.
    g.tapSlot(30);
    EXPECT_EQ(g.sent(), Strings{R"({"t":23,"ga":41,"os":12,"s":30})"});
}

TEST(InventoryScreen, AnAnswerAppliesToTheRequestItAnswersNotToWhatIsPickedWhenItArrives)
{
    InventoryScreen g;
    // The medkits used, then the backpack picked before the answer: a medkit goes.
    g.tapSlot(0);
    // The request has to remember its own slot and item when it is sent. If the answer were
    // applied to the current pick, the backpack tapped next would be used up in place of a medkit.
    ASSERT_TRUE(g.h.tap(g.s->useButton[1].get()));
    g.tapSlot(6);
    g.reply(R"({"t":19,"s":1,"w":11})");
    EXPECT_EQ(g.at(0), "1:4");
    EXPECT_EQ(g.at(6), "27:1");
    EXPECT_EQ(g.s->transportableCell, 6) << "the player's new pick stays";
    // The burger moved to 8, then the lockpicks picked: the burger moves.
    g.tapSlot(3);
    g.tapSlot(8);
    g.tapSlot(12);
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(8), "5:1");
    EXPECT_EQ(g.at(3), "");
    EXPECT_EQ(g.at(12), "41:2");
    EXPECT_EQ(g.s->transportableCell, 12);
    // A lockpick deleted, then the backpack picked before the answer.
    g.s->sendDeleteRequest();
    g.tapSlot(6);
    g.reply(R"({"t":18,"w":10})");
    EXPECT_EQ(g.at(12), "41:1");
    EXPECT_EQ(g.at(6), "27:1");
    EXPECT_FALSE(g.s->selectedItemTitle->isHidden()) << "the backpack's panel stays";
    // Two moves on their way at once, answered in turn.
    g.tapSlot(0);
    // The stack has four medkits by now, since one was used above. Both moves are sent before
    // either answer, so the two equal replies can be told apart only by their order.
    g.tapSlot(20);
    g.tapSlot(6);
    g.tapSlot(21);
    g.reply(R"({"t":23,"s":1})");
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(20), "1:4");
    EXPECT_EQ(g.at(21), "27:1");
    // The canisters taken off into 22, then a grid item picked before the answer.
    g.tapActive(2);
    g.tapSlot(22);
    g.tapSlot(20);
    // The answer to a take-off has no success flag; its arrival is the confirmation. It brings the
    // two limits, because taking an item off can change them.
    g.reply(R"({"t":4,"ns":25,"nw":30})");
    EXPECT_EQ(g.at(22), "20:2");
    EXPECT_EQ(g.activeAt(2), "");
    EXPECT_EQ(g.s->transportableCell, 20);
}

TEST(InventoryScreen, AnUndecodableMessageDropsThePendingMove)
{
    InventoryScreen g;
    g.tapSlot(3);
    g.tapSlot(8);
    // Without "t" the message cannot be matched to a request, and the waiting move is given up.
    // The proper answer that follows then finds nothing to apply, so the burger stays in slot 3.
    g.reply(R"({"s":1})");
    g.reply(R"({"t":23,"s":1})");
    EXPECT_EQ(g.at(3), "5:1");
    EXPECT_EQ(g.at(8), "");
    g.reply(R"({"t":23,"s":"yes"})");
    g.reply("[1,2,3]");
    EXPECT_EQ(g.at(3), "5:1");
}

TEST(InventoryScreen, TakingOffAnActiveItemSendsItsServerSlot)
{
    // The bar's keys and the server's slots are numbered differently, and the request must carry
    // the server's: key 1 sends 6, key 2 sends 0 and key 7 sends 5. Sending the key itself would
    // take off another item.
    struct Case {
        int key;
        const char* opening;
        const char* request;
    } cases[] = {
        {1, "", R"({"t":4,"ga":13,"os":6,"s":8})"},
        {2, "", R"({"t":4,"ga":20,"os":0,"s":8})"},
        {7, "[12,1,5]", R"({"t":4,"ga":12,"os":5,"s":8})"},
    };
    for (const auto& c : cases) {
        InventoryScreen g(*c.opening ? OpeningWith({{"ai", c.opening}}) : std::string(inventoryfixture::kOpening));
        ASSERT_TRUE(g.tapActive(c.key));
        g.tapSlot(8);
        EXPECT_EQ(g.sent(), Strings{c.request}) << c.key;
        EXPECT_EQ(g.shown(8), "");
    }
    InventoryScreen g;
    g.tapActive(2);
    g.tapSlot(8);
    g.reply(R"({"t":4,"ns":26,"nw":31})");
    EXPECT_EQ(g.at(8), "20:2");
    EXPECT_EQ(g.shown(8), "2");
    EXPECT_EQ(g.activeAt(2), "");
    EXPECT_TRUE(g.s->activeInventory[2]->itemImage->isHidden());
    EXPECT_EQ(g.s->weight->text(), "12/31 кг");
    EXPECT_FALSE(g.s->transportableCellFromActiveSlot);
    // With no take-off waiting, the message moves no item, but its new limits still count: the
    // maximum goes from 31 to 32.
    g.reply(R"({"t":4,"ns":27,"nw":32})");
    EXPECT_EQ(g.at(8), "20:2") << "no pending take-off";
    EXPECT_EQ(g.s->weight->text(), "12/32 кг");
}

TEST(InventoryScreen, TheSimCardComesOffByItsOwnRequest)
{
    InventoryScreen g(OpeningWith({{"nm", "555"}}));
    g.tapActive(0);
    g.tapSlot(7);
    // The SIM card has no place in the server's list of active items, so its request uses code 32
    // and names just the item and the target slot, with no "os". Unlike the ordinary take-off, its
    // answer has a flag and can refuse.
    ASSERT_EQ(g.sent(), Strings{R"({"t":32,"ga":58,"s":7})"});
    g.reply(R"({"t":32,"s":0})");
    EXPECT_EQ(g.activeAt(0), "58") << "refused";
    EXPECT_EQ(g.at(7), "");
    g.tapActive(0);
    g.tapSlot(7);
    g.reply(R"({"t":32,"s":1})");
    EXPECT_EQ(g.activeAt(0), "");
    EXPECT_EQ(g.at(7), "58:1");
}

TEST(InventoryScreen, HoldingACellUsesItOnceTheFillIsFull)
{
    InventoryScreen g;
    auto* cell = g.itemCell(0);
    ASSERT_NE(cell, nullptr);
    // The time needed depends on the cell's height, because the fill climbs at a fixed speed after
    // the hold is recognised. The two holds lie on either side of the limit: for a cell 50 points
    // high they last 1.1 s and 1.3 s. Taking the height from the cell keeps the test right when
    // the layout changes.
    const double side = cell->bounds().height();
    // Let go early: nothing is used and the fill goes.
    g.h.longPress(cell, 0.5 + (side + 10) * 0.01);
    EXPECT_TRUE(g.sent().empty());
    EXPECT_DOUBLE_EQ(cell->heightOfCellFill->constant(), 0);
    EXPECT_EQ(g.s->transportableCell, 0) << "the hold began with a tap";
    g.h.longPress(cell, 0.5 + (side + 30) * 0.01);
    EXPECT_EQ(g.sent(), Strings{R"({"t":19,"ga":1,"s":0})"});
    // The fill must also drop back after a completed hold, or the cell would look half pressed
    // from then on.
    EXPECT_DOUBLE_EQ(cell->heightOfCellFill->constant(), 0);
}

TEST(InventoryScreen, ActionsAndTabsSendTheirCodesAndClose)
{
    struct Case {
        std::string view;
        const char* sent;
        bool closes;
    } cases[] = {{"tradeButton", R"({"t":25})", false}, {"exitButton", R"({"t":16})", true},
                 {"menuTab0", R"({"t":10})", true},     {"menuTab3", R"({"t":13})", true},
                 {"menuTab4", R"({"t":14})", true}};
    for (const auto& c : cases) {
        // A fresh screen is built per case, since four of the five buttons close it. The trade
        // button is the exception: its screen stays open for the server's answer.
        InventoryScreen g;
        ASSERT_TRUE(g.h.tap(g.h.find(c.view))) << c.view;
        EXPECT_EQ(g.sent(), Strings{c.sent}) << c.view;
        g.h.settle();
        EXPECT_EQ(g.h.screen(GUIID::DIALOG_USER_INVENTORY) == nullptr, c.closes) << c.view;
    }
    // Two taps before the router removes the screen on the next frame: one message.
    for (const auto& c : cases) {
        InventoryScreen g;
        // These taps do not let a frame pass, so the screen is still in place for the second one.
        // A closing button must remember that it has sent its code; the trade button has no such
        // guard and sends twice.
        ASSERT_TRUE(g.h.tapWithinFrame(g.h.find(c.view))) << c.view;
        ASSERT_TRUE(g.h.tapWithinFrame(g.h.find(c.view))) << c.view;
        g.h.settle();
        EXPECT_EQ(g.sent(), (c.closes ? Strings{c.sent} : Strings{c.sent, c.sent})) << c.view;
    }
}

TEST(InventoryScreen, SatietyAndTradeMessages)
{
    InventoryScreen g;
    // Satiety comes as a percentage, so 30 gives a bar of 0.3. It is also stored in the model,
    // which the next, undecodable message must leave at 30.
    g.reply(R"({"t":20,"i":30})");
    EXPECT_DOUBLE_EQ(g.s->viewForHungerIndicator->progress, 0.3);
    EXPECT_EQ(g.s->model->s, 30);
    g.reply(R"({"t":20,"i":"full"})");
    EXPECT_EQ(g.s->model->s, 30);
    // Trade messages can arrive when no trade screen exists. They must neither change the grid nor
    // cause a message to be sent.
    for (const char* trade : {R"({"t":17,"s":1})", R"({"t":24})", R"({"t":31,"tx":"привет"})"})
        g.reply(trade);
    EXPECT_EQ(g.at(0), "1:5");
    EXPECT_TRUE(g.sent().empty());
}

namespace {

// The token of the oldest waiting request with the screen's id.
std::optional<int32_t> RenderToken(int64_t id)
{
    // One id can be waiting more than once, for example after a slot has changed its item. The
    // first match wins, and an id that nobody asked for gives nullopt.
    for (const auto& r : GameRender::shared().queue)
        if (r.id == id)
            return r.token;
    return std::nullopt;
}

// Two pixels: red on the left, blue on the right.
ui::ImageRef RedBluePicture()
{
    // Two pixels of four bytes each, in the order red, green, blue, alpha. The two colours differ
    // so that a mirrored picture can be told from an unmirrored one.
    const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    return ui::Image::fromRGBA(2, 1, px, sizeof px);
}

}  // namespace

TEST(InventoryPreviews, EveryItemSlotAndTheCharacterAskTheGameUnderTheirIds)
{
    InventoryScreen g;
    // Grid items ask under their slot number and active items under 500 plus the key, so the bat
    // on key 1 is 501 and the clothes on key 5 are 505. The character uses 1000. The plate in slot
    // 9 asks under its item id, 59.
    for (int64_t id : {0, 3, 6, 12, 501, 502, 505, 1000, 59})
        EXPECT_TRUE(RenderToken(id)) << id;
    EXPECT_FALSE(RenderToken(9)) << "the plate asks by its item id";
    EXPECT_FALSE(RenderToken(13)) << "no item, no request";
    EXPECT_FALSE(RenderToken(503));
    // Until the game draws, and when it cannot, cells show the kit's placeholder.
    ASSERT_TRUE(g.itemCell(0)->imageView->image());
    EXPECT_EQ(g.itemCell(0)->imageView->image()->name(), "itemPreviewPlaceholder");
    GameRender::shared().completeRender(*RenderToken(0), RedBluePicture());
    g.h.settle();
    auto shown = g.itemCell(0)->imageView->image();
    ASSERT_TRUE(shown && !shown->isMissing() && shown->name() != "itemPreviewPlaceholder");
    // Byte 2 is the blue of the left pixel and byte 4 the red of the right one. The source had
    // them the other way round, so both being 255 proves the flip.
    EXPECT_EQ(shown->rgba()[2], 255) << "mirrored: blue on the left";
    EXPECT_EQ(shown->rgba()[4], 255);
    EXPECT_EQ(g.s->activeInventory[1]->itemImage->image()->name(), "itemPreviewPlaceholder") << "answered with no picture";
    EXPECT_EQ(g.s->skinImage->image()->name(), "itemPreviewPlaceholder");
}

TEST(InventoryPreviews, ALatePictureNeverLandsOnAnotherItem)
{
    InventoryScreen g;
    // The token is kept from before the move. Slot 3 asks again under the same id once a medkit is
    // in it, so the id cannot tell the old picture from the new one; the token can.
    const auto burgerRequest = RenderToken(3);
    ASSERT_TRUE(burgerRequest);
    g.tapSlot(3);
    g.tapSlot(8);
    g.reply(R"({"t":23,"s":1})");
    g.h.settle();
    // The burger's first picture comes after it moved; then a medkit takes slot 3.
    g.tapSlot(0);
    g.tapSlot(3);
    g.reply(R"({"t":23,"s":1})");
    g.h.settle();
    GameRender::shared().completeRender(*burgerRequest, RedBluePicture());
    g.h.settle();
    // Slot 3 now holds another item and slot 8 has made its own request, so neither may take the
    // picture that was asked for at the start.
    for (int slot : {3, 8}) {
        auto* c = g.itemCell(slot);
        ASSERT_TRUE(c && c->imageView->image()) << slot;
        EXPECT_EQ(c->imageView->image()->name(), "itemPreviewPlaceholder") << slot;
    }
}

TEST(InventoryPreviews, TheCharacterFollowsClothesPutOn)
{
    InventoryScreen g(OpeningWith({{"ai", "[]"}, {"it", "[134,287,2]"}}));
    g.tapSlot(2);
    g.h.tap(g.s->useButton[1].get());
    // The queue is emptied just before the answer, so a request with id 1000 found afterwards must
    // come from the change of clothes and not from the opening.
    GameRender::shared().reset();
    // Server slot 3 is key 5, the clothes' place. Putting the item on copies its second number,
    // 287, into the model as the character's skin.
    g.reply(R"({"t":19,"s":1,"i":3})");
    EXPECT_EQ(g.activeAt(5), "134");
    EXPECT_EQ(g.s->model->ps, 287);
    bool found = false;
    for (const auto& r : GameRender::shared().queue)
        found = found || r.id == 1000;
    EXPECT_TRUE(found) << "the character preview is asked again";
}

TEST(InventoryScreen, SnapshotWithARealisticInventory)
{
    InventoryScreen g;
    g.tapSlot(12);
    g.h.advance(0.3);
    // Scroll position and animations are brought to a fixed state before the picture is taken, so
    // that it comes out the same from run to run.
    g.s->grid()->setContentOffset({0, 0});
    g.h.settle();
    const auto r = g.h.snapshot("inventory_screen");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(InventoryScreen, SnapshotOfTheDeletePopUp)
{
    InventoryScreen g;
    g.tapSlot(0);
    g.h.tap(g.s->deleteButton[1].get());
    g.h.advance(0.3);
    ASSERT_NE(g.h.find("popUpView"), nullptr);
    EXPECT_TRUE(g.h.snapshot("inventory_delete_popup").ok);
}

TEST(InventoryScreen, WithoutItsInterfaceFileTheScreenIsEmptyButAnswers)
{
    {
        // The block ends the fixture's life before the search path is put back, so this screen can
        // at no point load its views.
        InventoryScreen g(inventoryfixture::kOpening, false);
        ASSERT_NE(g.s, nullptr);
        EXPECT_EQ(g.h.find("nick"), nullptr);
        EXPECT_EQ(g.at(0), "1:5") << "the state is there";
        // One answer per request code, each of which would normally update labels, bars or cells.
        // Here those views do not exist, so the handlers must check for them before touching them.
        for (const char* m : {R"({"t":19,"s":1,"w":1,"i":6})", R"({"t":18,"w":1})", R"({"t":20,"i":5})",
                              R"({"t":4,"ns":1,"nw":1})", R"({"t":23,"s":1})", R"({"t":32,"s":1})"})
            g.reply(m);
        g.s->deleteAction();
        g.s->closeInventory();
        g.h.settle();
        EXPECT_EQ(g.sent(), Strings{R"({"t":16})"});
    }
    // The search path is shared by the whole process; without this line, screens opened by later
    // tests would come up without their views too.
    ui::InterfaceFile::addSearchPath(std::string(GAME_SOURCE_DIR) + "/app/resources/interface");
}

// A stack of thousands reads in full in every column of the grid, the fourth too: the
// scroll indicator over the grid's right edge covers no count, at the app's window sizes.
TEST(InventoryScreen, LargeStacksReadInFullInEveryColumn)
{
    const std::string opening = OpeningWith({{"it", "[12,99999,0,12,99999,3,1,2400,7,5,12345,6]"}});
    for (const uiharness::WindowPixels px :
         {uiharness::WindowPixels{800, 600}, uiharness::WindowPixels{1280, 720}, uiharness::WindowPixels{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        InventoryScreen g(px, opening);
        ASSERT_NE(g.s, nullptr);
        const ui::View& indicator = *g.s->indicator;
        ASSERT_TRUE(g.h.isVisible(&indicator)) << "forty slots scroll";
        const struct {
            // Slots 3 and 7 are in the fourth column, next to the scroll indicator; 0 and 6 cover
            // columns further left.
            int slot;
            const char* count;
        } stacks[] = {{0, "99999"}, {3, "99999"}, {6, "12345"}, {7, "2400"}};
        for (const auto& c : stacks) {
            SCOPED_TRACE(c.slot);
            auto* cell = g.itemCell(c.slot);
            ASSERT_NE(cell, nullptr);
            const ui::Label& label = *cell->countOfItem;
            EXPECT_EQ(label.text(), c.count);
            EXPECT_TRUE(label.textFitsBounds());
            EXPECT_GE(label.effectiveFontSize(), ui::kMinimumReadableFontSize);
            // Converting with a null target gives window coordinates, the same space as the frames
            // it is compared with. The rectangle of the drawn text is used, not the label's
            // bounds, which may be wider than the digits.
            const ui::Rect text = label.convertRectTo(label.drawnTextRect(), nullptr);
            EXPECT_FALSE(text.intersects(g.h.frameInWindow(&indicator))) << "the indicator covers the count";
            const ui::Rect grid = g.h.frameInWindow(g.s->grid().get());
            EXPECT_GE(text.minX(), grid.minX());
            EXPECT_LE(text.maxX(), grid.maxX());
        }
    }
}

// A stack's count stands clear of its item's picture in every window the app makes: the
// badge lies below the picture as drawn (in the small cells of the 4:3 windows a five-digit
// badge lay over most of it), the count reads whole, and the picture keeps half the cell.
TEST(InventoryScreen, ACountStandsClearOfItsPictureInEveryWindow)
{
    // Counts run from one digit to five, because the badge's width follows the text and the widest
    // is the likeliest to reach the picture.
    const std::string opening = OpeningWith({{"it", "[12,99999,0,12,99999,3,1,2400,7,5,12345,6,1,5,12]"}});
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        InventoryScreen g(px, opening);
        ASSERT_NE(g.s, nullptr);
        for (int slot : {0, 3, 6, 7, 12}) {
            SCOPED_TRACE(slot);
            auto* cell = g.itemCell(slot);
            ASSERT_NE(cell, nullptr);
            countbadge::ExpectClearOfPicture(g.h, *cell, *cell->imageView, *cell->viewForCount, *cell->countOfItem);
        }
    }
}

// The five menu tabs in a 4:3 and a near-square window (568 points across, the left panel
// about 193) and in the wide ones: each caption reads whole at its own size, no tab lies
// over another or the nick, every tab stands in the panel and a tap on it (the last, on a
// second row where one row is too narrow) opens its screen.
TEST(InventoryScreen, TheMenuTabsReadWholeAndTakeTapsInEveryWindow)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        InventoryScreen g(px, inventoryfixture::kOpening);
        ASSERT_NE(g.s, nullptr);
        const auto& tabs = g.s->menuButtons;
        ASSERT_EQ(tabs.size(), 5u);
        const ui::View* leftPanel = g.h.find("leftPanel");
        ASSERT_NE(leftPanel, nullptr);
        const ui::Rect panel = g.h.frameInWindow(leftPanel);
        const ui::Rect nick = g.h.frameInWindow(g.s->nick.get());
        for (size_t i = 0; i < tabs.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(tabs[i]->subviews().empty());
            // The caption is expected to be the tab's first subview; if the tab's views are put in
            // another order, this lookup has to change with them.
            const auto* caption = dynamic_cast<const ui::Label*>(tabs[i]->subviews().front().get());
            ASSERT_NE(caption, nullptr);
            EXPECT_TRUE(caption->textFitsBounds()) << caption->text();
            EXPECT_GE(caption->effectiveFontSize(), ui::kMinimumReadableFontSize) << caption->text();
            const ui::Rect tab = g.h.frameInWindow(tabs[i].get());
            EXPECT_GE(tab.minX(), panel.minX());
            // The small allowance covers rounding when frames are converted to window coordinates.
            EXPECT_LE(tab.maxX(), panel.maxX() + 0.01);
            EXPECT_GE(tab.minY(), panel.minY());
            EXPECT_FALSE(tab.intersects(nick));
            // Comparing with the earlier tabs only tests each pair once: ten pairs for five tabs.
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(tab.intersects(g.h.frameInWindow(tabs[j].get()))) << "over tab " << j;
        }
        ASSERT_TRUE(g.h.tap(tabs.back().get()));
        g.h.settle();
        EXPECT_EQ(g.sent(), Strings{R"({"t":14})"});
    }
}

namespace {

// The VIP badge's word (a picture of the badge: its plate and the word drawn on it) in
// every window and for every level: the rows where the word's letters break the plate stand
// as high as capitals of the least readable text size (about 0.7 of the size) or more.
TEST(InventoryScreen, TheVipBadgesWordIsReadableInEveryWindow)
{
    std::vector<uiharness::WindowPixels> windows = uiharness::UiHarness::fitWindows();
    windows.push_back({844, 390});
    for (int vip = 0; vip <= 3; ++vip) {
        std::string opening = inventoryfixture::kOpening;
        // The level is changed by editing the JSON text. The searched piece is five characters
        // long, which is the length replaced below, and the ASSERT stops the test if the fixture
        // no longer contains it.
        const size_t at = opening.find("\"v\":2");
        ASSERT_NE(at, std::string::npos);
        opening.replace(at, 5, "\"v\":" + std::to_string(vip));
        for (const uiharness::WindowPixels px : windows) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) + " v " + std::to_string(vip));
            InventoryScreen g(px, opening);
            ASSERT_NE(g.s, nullptr);
            const ui::Rect badge = g.h.frameInWindow(g.s->VIPImage.get());
            // Reading a pixel forces layout and drawing. Without it, the buffer read below could
            // still hold an older frame or nothing at all.
            g.h.pixelAt(0, 0);  // laid out and drawn
            const ui::Window& window = g.h.window();
            const double scale = window.scale();
            // Across the middle half of the badge (clear of its rounded ends) a row of the
            // plate alone is of one colour; a row through the word is not.
            const int x0 = static_cast<int>(std::ceil((badge.minX() + badge.width() / 4) * scale));
            const int x1 = static_cast<int>((badge.maxX() - badge.width() / 4) * scale);
            int inkedRows = 0;
            for (int y = static_cast<int>(badge.minY() * scale); y < static_cast<int>(badge.maxY() * scale); ++y) {
                // The lowest value starts at the top of the range and the highest at the bottom,
                // so the first pixel sets both.
                int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* p = window.pixels() + (static_cast<size_t>(y) * window.pixelWidth() + x) * 4;
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min<int>(low[c], p[c]);
                        high[c] = std::max<int>(high[c], p[c]);
                    }
                }
                // A spread above 60 in one channel is enough to count the row as part of the word.
                // Weaker differences, such as a soft shade across the plate, are passed over.
                if (high[0] - low[0] > 60 || high[1] - low[1] > 60 || high[2] - low[2] > 60)
                    ++inkedRows;
            }
            // Rows are turned back into points so that one limit fits all scales: 14 inked rows at
            // scale 2 are 7 points, just enough for a least font size of 10.
            const double inked = inkedRows / scale;
            EXPECT_GE(inked, 0.7 * ui::kMinimumReadableFontSize) << "the word stands " << inked << " points high";
        }
    }
}

// The SIM card's number as large as the server sends it reads whole in the picked item's
// title in every window (shrunk on its two lines, never cut).
TEST(InventoryScreen, TheSimCardsNumberReadsWholeInThePickedItemsTitle)
{
    for (const std::string& number : {std::string("5553535"), longest::kCountText}) {
        SCOPED_TRACE(number);
        InventoryScreen g(uiharness::WindowPixels{1280, 720}, OpeningWith({{"nm", number}}));
        ASSERT_TRUE(g.tapActive(0));
        g.h.settle();
        ASSERT_EQ(g.s->selectedItemTitle->text(), "SIM-Карта " + number);
        EXPECT_EQ(g.h.fitReport(), "");
    }
}

}  // namespace

// The header's nick and id on one line in every window: a nick shrinks whole down to the
// least readable size, and only one too long there is cut at its end; the id stays.
TEST(InventoryScreen, TheHeadersNickShrinksBeforeItIsCutAndKeepsItsId)
{
    const std::string ellipsis = "…";
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        for (const std::string& name : {std::string("Aleksandr_Konstantinovic"), longest::kNick}) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) + " " + name);
            std::string opening = inventoryfixture::kOpening;
            const size_t at = opening.find("Ivan_Petrov");
            ASSERT_NE(at, std::string::npos);
            opening.replace(at, std::string("Ivan_Petrov").size(), name);
            InventoryScreen g(px, opening);
            ASSERT_NE(g.s, nullptr);
            const ui::Label& nick = *g.s->nick;
            // This is the text after shrinking and cutting, as the player sees it, and not the
            // full text that was set on the label.
            const std::string text = nick.displayedText().string();
            EXPECT_TRUE(nick.textFitsBounds()) << text;
            EXPECT_GE(nick.effectiveFontSize(), ui::LeastReadableFontSize(nick) - 0.01) << text;
            // The last bracket is searched for, so the split falls before the id even if the nick
            // should contain one.
            const size_t open = text.rfind(" (");
            ASSERT_NE(open, std::string::npos) << text;
            EXPECT_EQ(text.back(), ')') << text;
            const std::string shown = text.substr(0, open), id = text.substr(open);
            const ui::Font least = nick.font().withSize(ui::LeastReadableFontSize(nick));
            // Nick and id are measured together on one line at the least readable size. This
            // decides which result is right: if they fit there, a cut is a failure; if not, a cut
            // is expected.
            const bool holds =
                ui::MeasureText(ui::AttributedString(name + id), least, 0, 1).width <= nick.bounds().width() + 0.01;
            if (holds) {
                EXPECT_EQ(shown, name) << text;
            } else {
                // The ellipsis takes several bytes in UTF-8, so its own size is used for the
                // comparison, not 1. The shown nick must be longer than that, so that some of its
                // letters remain.
                ASSERT_GT(shown.size(), ellipsis.size()) << text;
                EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << text;
                // What stands before the ellipsis must be the beginning of the real nick, with
                // nothing changed or left out.
                EXPECT_EQ(name.rfind(shown.substr(0, shown.size() - ellipsis.size()), 0), 0u) << text;
            }
        }
    }
}
// Stacks and a carried weight of ten digits in every window: a count no badge holds at the
// least readable size reads in its unit ("2,1 млрд"), never cut to its first digits, on a
// badge inside its cell and below the picture; the weight reads whole on two lines, broken
// after its slash and never inside a number.
TEST(InventoryScreen, TenDigitStacksAndWeightsReadWithoutACutInEveryWindow)
{
    const std::string opening = OpeningWith({{"it", "[12,2147483647,0,12,2147483647,3,1,2147483647,7,5,12345,6]"},
                                             {"w", longest::kCountText},
                                             {"mw", longest::kCountText}});
    std::vector<std::string> forms = inventory::ShortCountTexts(longest::kCountText);
    // The full number is allowed as well as its short forms, because a window with large cells may
    // have room for all ten digits.
    forms.insert(forms.begin(), longest::kCountText);
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        InventoryScreen g(px, opening);
        ASSERT_NE(g.s, nullptr);
        EXPECT_EQ(g.h.fitReport("inventory_ten_digits"), "");
        for (int slot : {0, 3, 7}) {
            SCOPED_TRACE(slot);
            auto* cell = g.itemCell(slot);
            ASSERT_NE(cell, nullptr);
            const ui::Label& count = *cell->countOfItem;
            EXPECT_EQ(count.drawnLines().size(), 1u);
            EXPECT_NE(std::find(forms.begin(), forms.end(), count.drawnLines().at(0)), forms.end())
                << count.drawnLines().at(0) << ": the count or its unit, whole";
            countbadge::ExpectClearOfPicture(g.h, *cell, *cell->imageView, *cell->viewForCount, count);
        }
        EXPECT_EQ(g.itemCell(6)->countOfItem->drawnLines(), std::vector<std::string>{"12345"}) << "a short count as it is";
        const ui::Label& weight = *g.s->weight;
        std::string read;
        for (const std::string& line : weight.drawnLines())
            read += line;
        // A zero-width space after the slash gives the line a place to break. It is invisible but
        // part of the text, so it is removed before the joined lines are compared.
        const std::string zwsp = "\u200B";
        if (const size_t at = read.find(zwsp); at != std::string::npos)
            read.erase(at, zwsp.size());
        EXPECT_EQ(read, longest::kCountText + "/" + longest::kCountText + " кг");
        EXPECT_LE(weight.drawnLines().size(), 2u);
        // The breaks are worked out at the size actually used for drawing; at the label's nominal
        // size the lines would break elsewhere.
        EXPECT_FALSE(ui::BreaksInsideAWord(weight.displayedText(), weight.font().withSize(weight.effectiveFontSize()),
                                           weight.bounds().width()));
        EXPECT_TRUE(weight.textFitsBounds());
        EXPECT_GE(weight.effectiveFontSize(), ui::LeastReadableFontSize(weight) - 0.01);
    }
}
