// The storage screen opened and answered through the real router, driven by taps;
// checked by its tables, its views and what it sent on screen 34.
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "tests/screens_inventory/SlotCellChecks.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Switch.h"

using Strings = std::vector<std::string>;
using GUIID = GUIManager::GUIID;

// collectionView1 and dataForTrunk are the storage's side, collectionView2 and dataForPlayer the
// player's. The two tables are keyed by row, while dataForActivity is keyed by the position of the
// slot on screen.
TEST(TrunkScreen, OpensInEachModeWithBothTablesTheActiveItemsAndTheWeights)
{
    // Kind 3 has no title of its own and shows the same one as kind 0.
    struct Case {
        int tb;
        const char* title;
    } cases[] = {{0, "БАГАЖНИК"}, {1, "ШКАФ ДОМА"}, {2, "СКЛАД СЕМЬИ"}, {3, "БАГАЖНИК"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tb);
        StorageScreen g(storagefixture::Opening(c.tb));
        ASSERT_NE(g.s, nullptr);
        EXPECT_EQ(g.s->titleLabel->text(), c.title);
        EXPECT_EQ(g.player(3), "1:10");
        EXPECT_EQ(g.player(9), "59:A123BC 77");
        EXPECT_EQ(g.storage(0), "12:5");
        EXPECT_EQ(g.storage(5), "134:500");
        EXPECT_EQ(StorageScreen::At(g.s->dataForActivity, 1), "13:1");
        // The bat sits under key 1 but remembers raw slot 6, the number that has to go back to the
        // server when it is taken off.
        EXPECT_EQ(*g.s->dataForActivity.at(1)->oldSlot, 6);
        EXPECT_EQ(StorageScreen::At(g.s->dataForActivity, 2), "20:1");
        // The SIM card comes from the nm number and not from a triple in ai; its name is completed
        // with that number, here 123.
        EXPECT_EQ(g.s->dataForActivity.at(0)->item->name, "SIM-Карта 123");
        EXPECT_EQ(g.s->collectionView1->numberOfItems(0), 30);
        EXPECT_EQ(g.s->collectionView2->numberOfItems(0), 25);
        const auto& w = *g.s->weightPlayer->attributedText();
        EXPECT_EQ(w.string(), "12/50кг");
        EXPECT_EQ(g.s->weightTrunk->attributedText()->string(), "6/100кг");
        ASSERT_EQ(w.runs().size(), 3u);
        EXPECT_EQ(w.runs()[1].attributes.foregroundColor, ui::Color::rgb(154, 117, 117));
        EXPECT_EQ(g.s->weightPlayer->font().name, g.s->weughtLabel->font().name);
        EXPECT_FALSE(g.s->imageCells.at(0)->isHidden()) << "the SIM card shows";
        EXPECT_TRUE(g.s->imageCells.at(3)->isHidden());
    }
}

// The first opening has a text where w needs a number, the second lacks nearly all keys. The
// screen object still exists in both cases, with no model and no cells, so code that handles
// answers must cope with an absent model.
TEST(TrunkScreen, AnOpeningThatDoesNotDecodeGivesAnEmptyScreenThatIgnoresAnswers)
{
    for (const char* bad : {R"({"o":1,"w":"12","mw":50})", R"({"o":1})"}) {
        SCOPED_TRACE(bad);
        StorageScreen g(bad);
        ASSERT_NE(g.s, nullptr);
        EXPECT_FALSE(g.s->model);
        EXPECT_EQ(g.s->collectionView1->numberOfItems(0), 0);
        EXPECT_EQ(g.s->collectionView2->numberOfItems(0), 0);
        EXPECT_TRUE(g.s->dataForActivity.empty());
        // The answer itself is well formed and would set 14 and 6 on a screen that had opened
        // properly.
        g.reply(R"({"t":0,"s":1,"w":14,"bw":6})");
        EXPECT_EQ(g.s->weightPlayer->text(), "0/0кг") << "the laid-out text stays";
    }
}

// The confirmation of a move, applied to the picks as they are when it arrives.
TEST(TrunkScreen, ConfirmationsCarryOutThePendingMoveAndResetTheAmount)
{
    // The amounts are worked out on arrival: 4 of 10 leaves 6, and onto a stack of 5 makes 9; all
    // 10 empty the player's row and make 15. The last three rows leave both tables as they were: s
    // is not 1, t is unknown, or bw is missing and the answer does not decode.
    struct Case {
        const char* name;
        const char* storage0;  // extra storage item in row 1, when any
        int from;              // player's row
        int64_t count;
        const char* reply;
        const char* playerAfter;
        const char* storageAfter;  // row 1
    } cases[] = {
        {"part of a stack", nullptr, 3, 4, R"({"t":0,"s":1,"w":14,"bw":6})", "1:6", "1:4"},
        {"part onto a stack", R"([1,5,1])", 3, 4, R"({"t":0,"s":1,"w":14,"bw":6})", "1:6", "1:9"},
        {"the whole stack", nullptr, 3, 10, R"({"t":0,"s":1,"w":14,"bw":6})", "", "1:10"},
        {"the whole stack onto one", R"([1,5,1])", 3, 10, R"({"t":0,"s":1,"w":14,"bw":6})", "", "1:15"},
        {"a text count moves whole", R"([59,"B777BB 99",1])", 9, 1, R"({"t":0,"s":1,"w":14,"bw":6})", "",
         "59:A123BC 77"},
        {"refused", nullptr, 3, 4, R"({"t":0,"s":2,"w":14,"bw":6})", "1:10", ""},
        {"an unknown action", nullptr, 3, 4, R"({"t":5,"s":1,"w":14,"bw":6})", "1:10", ""},
        {"weights missing", nullptr, 3, 4, R"({"t":0,"s":1,"w":14})", "1:10", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string opening = storagefixture::Opening(0);
        // The extra triple goes in front of the storage list. The searched text is 6 characters
        // long, so +6 lands just behind its bracket; substr drops the outer brackets of "[1,5,1]",
        // and the added comma joins 1,5,1 to the triples that follow.
        if (c.storage0)
            opening.replace(opening.find(R"("ic":[)") + 6, 0, std::string(c.storage0).substr(1, strlen(c.storage0) - 2) + ",");
        StorageScreen g(opening);
        g.move(true, c.from, 1, c.count);
        // Posts are not cleared first, so this also shows that opening the screen sends nothing.
        ASSERT_EQ(g.h.posts().size(), 1u);
        g.reply(c.reply);
        g.h.settle();
        EXPECT_EQ(g.player(c.from), c.playerAfter);
        EXPECT_EQ(g.storage(1), c.storageAfter);
        // Whether a move was applied is read from the player's row: a text other than the one it
        // opened with means yes. A new case that starts from a row other than 3 or 9 needs its
        // starting text added here.
        const bool applied = std::string(c.playerAfter) != (c.from == 3 ? "1:10" : "59:A123BC 77");
        // An applied move puts the amount back to 1 and drops the pick. After a refusal both stay,
        // so 4 remains 4 and row 3 is still the source.
        EXPECT_EQ(g.s->count, applied ? 1 : c.count);
        EXPECT_EQ(g.s->transportCell2.has_value(), !applied);
    }
}

// Moves on their way are kept apart from the current pick. If an answer used the pick instead, the
// medkits tapped in row 3 would move in place of the burger.
TEST(TrunkScreen, AnAnswerAppliesToTheMoveItAnswersNotToWhatIsPickedWhenItArrives)
{
    StorageScreen g;
    // The burger into storage row 2, then the medkits picked before the answer.
    g.move(true, 4, 2);
    ASSERT_TRUE(g.tapPlayer(3));
    g.reply(R"({"t":0,"s":1,"w":12,"bw":6})");
    g.h.settle();
    EXPECT_EQ(g.storage(2), "5:1");
    EXPECT_EQ(g.player(4), "");
    EXPECT_EQ(g.player(3), "1:10");
    EXPECT_EQ(g.s->transportCell2->row, 3) << "the player's new pick stays";
    // Four medkits out to row 1 and the plate to row 8, both on their way: each answer
    // carries out its own move and amount.
    g.move(true, 3, 1, 4);
    // The plate has a text count, so it goes without the amount pop-up while the four medkits are
    // still unanswered. Two moves now wait at once.
    g.move(true, 9, 8);
    ASSERT_TRUE(g.tapPlayer(6));
    // Both answers read the same and name no row, so they can be told apart only by order: the
    // first settles the medkits, leaving 10 - 4 = 6, the second the plate. The canister picked
    // last stays in row 6.
    g.reply(R"({"t":0,"s":1,"w":12,"bw":6})");
    g.reply(R"({"t":0,"s":1,"w":12,"bw":6})");
    g.h.settle();
    EXPECT_EQ(g.player(3), "1:6");
    EXPECT_EQ(g.storage(1), "1:4");
    EXPECT_EQ(g.storage(8), "59:A123BC 77");
    EXPECT_EQ(g.player(6), "20:1");
    // The bat off its active slot into row 11, the canister picked before the answer.
    ASSERT_TRUE(g.tapActive(1));
    ASSERT_TRUE(g.tapPlayer(11));
    ASSERT_TRUE(g.tapActive(2));
    // The bat was sent first, so it is what lands in row 11. The canister remains in its slot
    // under key 2 and is still the selected one.
    g.reply(R"({"t":2,"s":1,"nw":60,"ns":30})");
    g.h.settle();
    EXPECT_EQ(g.player(11), "13:1");
    EXPECT_EQ(g.s->dataForActivity.count(2), 1u);
    EXPECT_EQ(g.s->transportableCellFromActiveSlot, 2);
}

// For item 134 the number in the count's place is a model, not an amount. It travels unsplit: 500
// arrives as 500 and no pop-up asks how many.
TEST(TrunkScreen, TheCharacterItemMovesWholeBothWaysAndWeightsFollowTheServer)
{
    StorageScreen g;
    // Out of the storage: clothes of model 500 into an empty player's row.
    g.move(false, 5, 10);
    // t 1 answers a move out of the storage, t 0 one into it. The answer brings both current
    // weights; the limits 50 and 100 stay as the opening gave them.
    g.reply(R"({"t":1,"s":1,"w":13,"bw":5})");
    EXPECT_EQ(g.player(10), "134:500");
    EXPECT_EQ(g.storage(5), "");
    EXPECT_EQ(g.s->weightPlayer->attributedText()->string(), "13/50кг");
    EXPECT_EQ(g.s->weightTrunk->attributedText()->string(), "5/100кг");
    // A confirmation with no pending move changes only the weights.
    g.reply(R"({"t":0,"s":1,"w":14,"bw":6})");
    EXPECT_EQ(g.s->weightPlayer->attributedText()->string(), "14/50кг");
    EXPECT_EQ(g.player(10), "134:500");
    // Answers update the weight labels without writing back to the model, so model->w must not be
    // taken for the current weight.
    EXPECT_EQ(g.s->model->w, 12) << "the opening's weight is kept";
}

// The path of a split move: a tap on the source, a tap on the target, the pop-up, one post, then
// the server's answer. The tables stay untouched until the last step.
TEST(TrunkScreen, AStackGoesThroughTheAmountPopUpAndMovesOnlyWhenTheServerConfirms)
{
    StorageScreen g;
    g.h.clearPosts();
    ASSERT_TRUE(g.tapPlayer(3));
    ASSERT_TRUE(g.tapStorage(1));
    g.h.advance(0.3);
    auto* p = g.popUp();
    ASSERT_NE(p, nullptr) << "ten medkits ask for the amount";
    EXPECT_TRUE(g.sent().empty());
    EXPECT_EQ(p->type, TradeType::trade);
    EXPECT_EQ(p->slot, 3);
    EXPECT_EQ(p->slot1, 1);
    EXPECT_EQ(p->countOfItem->text(), "10");
    EXPECT_EQ(p->nameOfItem->text(), "Аптечка");
    // The slider starts from 0 and the amount is its value plus 1, so a stack of 10 needs a
    // maximum of 9.
    EXPECT_EQ(p->slider->maximumValue(), 9);
    // The value is rounded before 1 is added: 2.49 becomes 2 and shows 3, while 2.5 becomes 3 and
    // shows 4.
    p->slider->setValue(2.49);
    p->sliderValueDidChanged();
    EXPECT_EQ(p->countForTrade->text(), "3");
    p->slider->setValue(2.5);
    p->sliderValueDidChanged();
    EXPECT_EQ(p->countForTrade->text(), "4");
    ASSERT_TRUE(g.h.tap(p->applyButton.get()));
    g.h.advance(0.1);
    // In the message ga is the item's id, os the row it leaves, ns the row it goes to and v the
    // amount. The rows belong to different grids: os 3 is the player's and ns 1 the storage's.
    EXPECT_EQ(g.sent(), Strings{R"({"t":0,"ga":1,"os":3,"ns":1,"v":4})"});
    EXPECT_EQ(g.s->count, 4);
    EXPECT_EQ(g.popUp(), nullptr);
    EXPECT_EQ(g.player(3), "1:10") << "nothing moves before the answer";
    g.reply(R"({"t":0,"s":1,"w":10,"bw":8})");
    g.h.settle();
    EXPECT_EQ(g.player(3), "1:6");
    EXPECT_EQ(g.storage(1), "1:4");
    EXPECT_EQ(g.s->count, 1);
    EXPECT_EQ(g.s->weightPlayer->attributedText()->string(), "10/50кг");
    EXPECT_EQ(g.s->weightTrunk->attributedText()->string(), "8/100кг");
    // The tables were checked above; this looks at the cell itself, which would still be empty if
    // the grid were not refreshed after the answer.
    auto* shown = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*g.s->collectionView1, 1));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isOccupied()) << "the grid shows the confirmed move";

    // Back out of the storage: the pop-up's direction is cancel, untouched it sends 1.
    g.h.clearPosts();
    ASSERT_TRUE(g.tapStorage(0));
    ASSERT_TRUE(g.tapPlayer(12));
    g.h.advance(0.3);
    p = g.popUp();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, TradeType::cancel);
    ASSERT_TRUE(g.h.tap(p->applyButton.get()));
    g.h.settle();
    EXPECT_EQ(g.sent(), Strings{R"({"t":1,"ga":12,"os":0,"ns":12,"v":1})"});
}

// The amount is checked against the stack when it is applied, not just by the slider's range. For
// ten medkits 1 to 10 may be sent: slider 9 gives 10, slider 10 would give 11 and -3 would give
// -2.
TEST(TrunkScreen, ThePopUpSendsOnlyAnAmountWithinTheStack)
{
    struct Case {
        double slider;
        const char* sent;
    } cases[] = {{0, R"({"t":0,"ga":1,"os":3,"ns":1,"v":1})"},
                 {9, R"({"t":0,"ga":1,"os":3,"ns":1,"v":10})"},
                 {10, nullptr},
                 {-3, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        StorageScreen g;
        ASSERT_TRUE(g.tapPlayer(3));
        ASSERT_TRUE(g.tapStorage(1));
        g.h.advance(0.3);
        auto* p = g.popUp();
        ASSERT_NE(p, nullptr);
        g.h.clearPosts();
        // The wider range lets the values 10 and -3 stand in the slider, so they reach the check
        // in applyAction.
        p->slider->setMinimumValue(-10);
        p->slider->setMaximumValue(20);  // a bent slider: the stack still bounds the amount
        p->slider->setValue(c.slider);
        p->applyAction();
        g.h.settle();
        EXPECT_EQ(g.sent(), c.sent ? Strings{c.sent} : Strings{});
        // A refused amount closes the pop-up as well, but the count keeps its starting 1 instead
        // of taking the bad value.
        EXPECT_EQ(g.s->count, c.sent ? c.slider + 1 : 1);
        EXPECT_EQ(g.popUp(), nullptr);
    }
    // Closing sends nothing and leaves the amount.
    StorageScreen g;
    ASSERT_TRUE(g.tapPlayer(3));
    ASSERT_TRUE(g.tapStorage(1));
    g.h.advance(0.3);
    g.h.clearPosts();
    ASSERT_TRUE(g.h.tap(g.popUp()->closeButtton.get()));
    g.h.settle();
    EXPECT_TRUE(g.sent().empty());
    EXPECT_EQ(g.popUp(), nullptr);
    EXPECT_EQ(g.s->count, 1);
}

// The first tap chooses a source and the second a target, and a move that needs no amount is sent
// right on the second tap. Where nothing is sent, the pair broke a rule or only changed the
// source.
TEST(TrunkScreen, TapsSendWholeMovesAtOnceAndRefuseWhatTheRulesForbid)
{
    // The burger tapped onto water sends nothing, as the items differ. Canisters already lie in
    // storage row 7, so another may join them there but may not open row 2. The SIM card has its
    // own message, t 9, with just the target row, and the bat is sent with raw slot 6, not with
    // key 1.
    struct Case {
        const char* name;
        std::vector<std::pair<char, int>> taps;  // 'p' player's row, 's' storage row, 'a' active key
        Strings sent;
    } cases[] = {
        {"one burger into an empty cell", {{'p', 4}, {'s', 2}}, {R"({"t":0,"ga":5,"os":4,"ns":2,"v":1})"}},
        {"a plate", {{'p', 9}, {'s', 2}}, {R"({"t":0,"ga":59,"os":9,"ns":2,"v":1})"}},
        {"clothes out into an empty cell", {{'s', 5}, {'p', 10}}, {R"({"t":1,"ga":134,"os":5,"ns":10,"v":1})"}},
        {"a different item makes the storage cell the source", {{'p', 4}, {'s', 0}}, {}},
        {"an empty storage cell without a source", {{'s', 2}}, {}},
        {"fold 0 gets no second storage cell", {{'p', 6}, {'s', 2}}, {}},
        {"fold 0 joins its stack", {{'p', 6}, {'s', 7}}, {R"({"t":0,"ga":20,"os":6,"ns":7,"v":1})"}},
        {"the SIM card out of its slot", {{'a', 0}, {'p', 11}}, {R"({"t":9,"s":11})"}},
        {"the bat out of raw slot 6", {{'a', 1}, {'p', 11}}, {R"({"t":2,"ga":13,"os":6,"s":11})"}},
        {"an empty active slot", {{'a', 4}, {'p', 11}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageScreen g;
        g.h.clearPosts();
        for (auto [where, at] : c.taps)
            ASSERT_TRUE(where == 'p' ? g.tapPlayer(at) : where == 's' ? g.tapStorage(at) : g.tapActive(at));
        g.h.settle();
        EXPECT_EQ(g.sent(), c.sent);
        EXPECT_EQ(g.popUp(), nullptr);
    }
    // Clothes out of the storage onto the player's clothes: whole, v 1.
    StorageScreen g(R"({"o":1,"w":12,"mw":50,"ai":[],"sl":25,"tb":0,"bw":6,"cw":100,"sb":30,"nm":0,)"
                    R"("it":[134,287,10],"ic":[134,105,5]})");
    // Both cells hold item 134, models 105 and 287. Treated as a stack, they would bring up the
    // amount pop-up and could be added together.
    g.h.clearPosts();
    ASSERT_TRUE(g.tapStorage(5));
    ASSERT_TRUE(g.tapPlayer(10));
    EXPECT_EQ(g.sent(), Strings{R"({"t":1,"ga":134,"os":5,"ns":10,"v":1})"});
    EXPECT_EQ(g.popUp(), nullptr);
    // No answer has come yet, so the storage row is still held as the source.
    EXPECT_EQ(g.s->transportCell1->row, 5);
}

// A tapped slot is marked by a border of width 2, and one slot is marked at a time. An empty slot
// takes the mark away from the earlier one but leaves nothing selected to move.
TEST(TrunkScreen, ActiveItemsLeaveTheirSlotsWhenTheServerConfirms)
{
    StorageScreen g;
    ASSERT_TRUE(g.tapActive(1));
    EXPECT_EQ(g.s->cellsFromScrollView.at(1)->layer().borderWidth(), 2);
    ASSERT_TRUE(g.tapActive(3));
    EXPECT_EQ(g.s->cellsFromScrollView.at(1)->layer().borderWidth(), 0) << "the earlier slot is cleared";
    EXPECT_FALSE(g.s->transportableCellFromActiveSlot) << "an empty slot selects nothing to move";
    ASSERT_TRUE(g.tapActive(1));
    ASSERT_TRUE(g.tapPlayer(11));
    // Taking the bat off changes the player's limits: nw 60 replaces the 50 kg and ns 30 the 25
    // cells. The carried weight stays 12, since the bat only changes place.
    g.reply(R"({"t":2,"s":1,"nw":60,"ns":30})");
    g.h.settle();
    EXPECT_EQ(g.player(11), "13:1");
    EXPECT_EQ(g.s->dataForActivity.count(1), 0u);
    EXPECT_TRUE(g.s->imageCells.at(1)->isHidden());
    EXPECT_EQ(g.s->collectionView2->numberOfItems(0), 30);
    EXPECT_EQ(g.s->weightPlayer->attributedText()->string(), "12/60кг");
    EXPECT_FALSE(g.s->transportableCellFromActiveSlot);
    // The SIM card: no limits change.
    ASSERT_TRUE(g.tapActive(0));
    ASSERT_TRUE(g.tapPlayer(12));
    // This answer has neither nw nor ns. The label must therefore keep the 60 from the previous
    // answer, not fall back to the opening's 50.
    g.reply(R"({"t":9,"s":1})");
    g.h.settle();
    EXPECT_EQ(g.s->dataForPlayer.at(12)->item->id, 58);
    EXPECT_TRUE(g.s->imageCells.at(0)->isHidden());
    EXPECT_EQ(g.s->weightPlayer->attributedText()->string(), "12/60кг");
}

TEST(TrunkScreen, EachSideMenuButtonSendsItsChoiceAndClosesTheScreenAtOnce)
{
    struct Case {
        const char* button;
        const char* sent;
    } cases[] = {{"menuImageView", R"({"t":3})"},      {"statisticImageView", R"({"t":4})"},
                 {"donateImageView", R"({"t":5})"},    {"redialMenuImageView", R"({"t":6})"},
                 {"dailytasksImageView", R"({"t":7})"}, {"exitimageView", R"({"t":8})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        StorageScreen g;
        bool menuOpened = false;
        // Set after the storage screen has opened, so it serves just the screens asked for by the
        // tap. It notes whether the menu was requested with "o":1; among the six buttons only
        // redialMenuImageView leads there.
        g.h.setFactory([&](GUIID id, const std::string& json) -> std::shared_ptr<ui::ViewController> {
            if (id == GUIID::DIALOG_MENU) {
                menuOpened = json.find(R"("o":1)") != std::string::npos;
                return std::make_shared<ui::ViewController>();
            }
            return nullptr;
        });
        g.h.clearPosts();
        // The order must match that of cases, because &c - cases is used as the index: the third
        // case, t 5, taps donateImageView.
        const std::shared_ptr<ui::ImageView> buttons[] = {g.s->menuImageView,       g.s->statisticImageView,
                                                          g.s->donateImageView,     g.s->redialMenuImageView,
                                                          g.s->dailytasksImageView, g.s->exitimageView};
        ASSERT_TRUE(g.h.tap(buttons[&c - cases].get()));
        EXPECT_EQ(g.sent(), Strings{c.sent});
        EXPECT_EQ(g.h.screen(GUIID::DIALOG_CAR_TRUNK), nullptr);
        EXPECT_EQ(menuOpened, std::string(c.button) == "redialMenuImageView");
    }
    // Two taps before the router removes the screen on the next frame: one choice sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        StorageScreen g;
        g.h.setFactory([](GUIID, const std::string&) { return std::make_shared<ui::ViewController>(); });
        g.h.clearPosts();
        const std::shared_ptr<ui::ImageView> buttons[] = {g.s->menuImageView,       g.s->statisticImageView,
                                                          g.s->donateImageView,     g.s->redialMenuImageView,
                                                          g.s->dailytasksImageView, g.s->exitimageView};
        // No frame passes between the two taps, so the screen is still there for the second one.
        // The screen itself has to remember that a choice was sent.
        ASSERT_TRUE(g.h.tapWithinFrame(buttons[&c - cases].get()));
        ASSERT_TRUE(g.h.tapWithinFrame(buttons[&c - cases].get()));
        g.h.settle();
        EXPECT_EQ(g.sent(), Strings{c.sent});
    }
}

namespace {
// Finds the token of the first queued render with this id, or nothing when none was asked for. The
// queue is shared, and StorageScreen resets it on opening, so the requests seen belong to the
// current screen.
std::optional<int32_t> StorageRenderToken(int64_t id)
{
    for (const auto& r : GameRender::shared().queue)
        if (r.id == id)
            return r.token;
    return std::nullopt;
}
}  // namespace

TEST(TrunkScreen, PreviewsAskUnderEachGridsRangeAndShowMirrored)
{
    StorageScreen g;
    // Ids tell the grids apart: storage rows count from 0, the player's rows from 200 and the
    // active slots from 10000, so 204 is the burger in player's row 4. The plate in row 9 is asked
    // for as 59, its item id, and 209 stays absent.
    for (int64_t id : {0, 5, 7, 203, 204, 206, 59, 10000, 10001, 10002})
        EXPECT_TRUE(StorageRenderToken(id)) << id;
    // Empty places ask for nothing: storage row 1, player's row 1 and active slot 3.
    for (int64_t id : {1, 201, 209, 10003})
        EXPECT_FALSE(StorageRenderToken(id)) << id;
    const auto* clothes = [&] {
        for (const auto& r : GameRender::shared().queue)
            if (r.id == 5)
                return &r;
        return static_cast<const GameRenderInstance*>(nullptr);
    }();
    ASSERT_NE(clothes, nullptr);
    auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*g.s->collectionView1, 0));
    ASSERT_NE(cell, nullptr);
    // Two RGBA pixels side by side, red then blue. After mirroring the blue one comes first, so
    // byte 2, the blue channel of the left pixel, turns from 0 to 255.
    const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    GameRender::shared().completeRender(*StorageRenderToken(0), ui::Image::fromRGBA(2, 1, px, sizeof px));
    g.h.settle();
    ASSERT_TRUE(cell->imageCell->image() && cell->imageCell->image()->name() != "itemPreviewPlaceholder");
    EXPECT_EQ(cell->imageCell->image()->rgba()[2], 255) << "mirrored: blue on the left";
}

// Each grid's scroll indicator runs down its right edge: the fourth column, count badge
// included, stays left of it.
TEST(TrunkScreen, TheScrollIndicatorsLeaveTheFourthColumnClear)
{
    StorageScreen g(storagefixture::Opening(1));
    struct Grid {
        ui::CollectionView* grid;
        CustomScrollIndicator* indicator;
    };
    for (const Grid& k : {Grid{g.s->collectionView1.get(), g.s->indicator1.get()},
                          Grid{g.s->collectionView2.get(), g.s->indicator2.get()}}) {
        // Rows count from 0, so row 3 is the last cell of the first line.
        ui::CollectionViewCell* fourth = g.cell(*k.grid, 3);
        ASSERT_NE(fourth, nullptr);
        const ui::Rect cell = g.h.frameInWindow(fourth), bar = g.h.frameInWindow(k.indicator);
        EXPECT_NEAR(bar.maxX(), g.h.frameInWindow(k.grid).maxX(), 0.5) << "the indicator is on the grid's edge";
        EXPECT_LE(cell.maxX(), bar.minX());
        // Guards against making room by dropping a column: a fourth cell pushed to the next line
        // would start at the left edge, not to the right of the third.
        EXPECT_GT(cell.minX(), g.h.frameInWindow(g.cell(*k.grid, 2)).maxX()) << "still four cells a row";
    }
}

TEST(TrunkScreen, SnapshotsOfTheWardrobeAndTheAmountPopUp)
{
    StorageScreen g(storagefixture::Opening(1));
    // The source is tapped before the first picture, so that picture shows the grid with a pick.
    // The second tap then completes the pair and brings up the pop-up for the other one.
    ASSERT_TRUE(g.tapPlayer(3));
    g.h.advance(0.5);
    EXPECT_TRUE(g.h.snapshot("storage_wardrobe").ok);
    ASSERT_TRUE(g.tapStorage(1));
    g.h.advance(0.5);
    ASSERT_NE(g.popUp(), nullptr);
    EXPECT_TRUE(g.h.snapshot("storage_amount_popup").ok);
}

// Counts of thousands read in full on both grids' badges (not "24..."), at the app's window
// sizes.
TEST(TrunkScreen, CountsOfThousandsReadInFull)
{
    // Four and five digits are tried in each grid, in row 0 and in row 3, the first and last
    // columns.
    const std::string opening =
        R"({"o":1,"w":12,"mw":50,"ai":[],"sl":25,"tb":0,"bw":6,"cw":100,"sb":30,"nm":0,)"
        R"("it":[1,2400,0,12,99999,3],"ic":[12,2400,0,1,12345,3]})";
    for (const uiharness::WindowPixels px : {uiharness::WindowPixels{800, 600}, uiharness::WindowPixels{1280, 720}}) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        StorageScreen g(px, opening);
        ASSERT_NE(g.s, nullptr);
        struct Case {
            // The it list fills the player's grid, collectionView2, and ic the storage's,
            // collectionView1; each expected text is the count given for that row in the opening.
            ui::CollectionView* grid;
            int row;
            const char* count;
        } cases[] = {{g.s->collectionView2.get(), 0, "2400"},
                     {g.s->collectionView2.get(), 3, "99999"},
                     {g.s->collectionView1.get(), 0, "2400"},
                     {g.s->collectionView1.get(), 3, "12345"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.count);
            auto* cell = dynamic_cast<CustomCollectionViewCells1*>(g.cell(*c.grid, c.row));
            ASSERT_NE(cell, nullptr);
            slotcell::ExpectCountReadsWhole(g.h, *cell, c.count);
        }
    }
}
