// The action menu through the real router: whatever the opening, the same main page; each
// action tile sends its code once and closes; the communication page turns without
// sending; the close button's size follows the size classes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/interaction/MenuActionsViewController.h"
#include "tests/screens_interaction/InteractionTestSupport.h"

using GUIID = GUIManager::GUIID;

namespace {

// Checks which tiles the action menu shows, what a tap on each one sends, and how the two pages
// are laid out. Each case builds its own harness, opens the menu by routing an opening packet,
// taps tiles found by name or through the controller, and reads back the recorded posts. The two
// name lists here stand for the two pages: a page is right when all names of its list are found
// and none of the other's. The close button is in neither list, since it stays on both pages.
const std::vector<std::string> kMainTiles = {
    "navigatorButton", "taxiButton",   "menuButton", "communicationButton", "inventoryButton", "animationButton",
    "donateButton",    "carsButton",   "promoButton", "reportButton",       "familyButton"};
const std::vector<std::string> kCommunicationTiles = {"passportButton", "medcineButton", "licensesButton",
                                                      "ptcButton",      "tradeButton",   "backButton"};

// The tiles of the list that are on show.
std::vector<std::string> Shown(uiharness::ScreenHarness& h, const std::vector<std::string>& names)
{
    // The order of the given list is kept, so a result equal to the list means that all its tiles
    // are on show, and an empty result that none is.
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (h.find(n))
            out.push_back(n);
    return out;
}

}  // namespace

TEST(ActionMenu, AnyOpeningShowsTheSameMainPage)
{
    // The openings vary the f key from absent through true and false to a string, and the last
    // adds keys of other shapes; none of it may alter the page.
    for (const char* opening : {R"({"o":1})", R"({"o":1,"f":true})", R"({"o":1,"f":false})",
                                R"({"o":1,"f":"x","t":[1,2],"extra":{"a":null}})"}) {
        SCOPED_TRACE(opening);
        InteractionHarness t;
        auto s = t.open<MenuActionsViewController>(GUIID::DIALOG_MENU, opening);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Shown(t.h, kMainTiles), kMainTiles);
        EXPECT_TRUE(Shown(t.h, kCommunicationTiles).empty());
        EXPECT_EQ(s->titleLabel->text(), "Действия");
        // An open menu keeps touches from the game; the next test checks that closing gives them
        // back.
        EXPECT_FALSE(GUIManager::shared().canPassTouchesToGame());
        // Later data messages change nothing and send nothing.
        t.h.route(GUIID::DIALOG_MENU, R"({"t":4})");
        // An array instead of an object must be ignored as quietly as an object with a key.
        t.h.route(GUIID::DIALOG_MENU, "[]");
        EXPECT_EQ(Shown(t.h, kMainTiles), kMainTiles);
        EXPECT_TRUE(t.h.posts().empty());
    }
}

TEST(ActionMenu, EachActionTileSendsItsCodeOnceThenCloses)
{
    struct Case {
        std::vector<std::string> path;  // tiles tapped before, to reach the page
        std::string tile;
        int code;
    };
    // Code 3 is absent because the communication tile, fourth on the main page, turns the page
    // instead of sending. The close button sends -1 from either page. The last case turns the page
    // twice and back to show that the main tiles still send their own codes afterwards.
    const std::vector<Case> cases = {
        {{}, "navigatorButton", 0},  {{}, "taxiButton", 1},       {{}, "menuButton", 2},
        {{}, "inventoryButton", 4},  {{}, "animationButton", 5},  {{}, "donateButton", 6},
        {{}, "carsButton", 7},       {{}, "promoButton", 8},      {{}, "reportButton", 9},
        {{}, "familyButton", 10},    {{}, "closeButton", -1},
        {{"communicationButton"}, "passportButton", 30},
        {{"communicationButton"}, "medcineButton", 31},
        {{"communicationButton"}, "licensesButton", 32},
        {{"communicationButton"}, "ptcButton", 33},
        {{"communicationButton"}, "tradeButton", 34},
        {{"communicationButton"}, "closeButton", -1},
        {{"communicationButton", "backButton", "communicationButton", "backButton"}, "familyButton", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        // A fresh harness for each case, as the tap under test closes the menu and leaves a post
        // behind.
        InteractionHarness t;
        ASSERT_NE(t.open<MenuActionsViewController>(GUIID::DIALOG_MENU, R"({"o":1,"f":true})"), nullptr);
        // Each tile is looked up only when its turn comes, since it can be found only once the tap
        // before it has brought its page on.
        for (const std::string& step : c.path)
            ASSERT_TRUE(t.h.tap(t.h.find(step))) << step;
        EXPECT_TRUE(t.h.posts().empty()) << "turning pages sends nothing";
        ASSERT_TRUE(t.h.tap(t.h.find(c.tile)));
        // Time passes before the checks so that a second message or an unfinished close would
        // show.
        t.h.advance(0.1);
        // The whole list is compared, so a doubled message fails too. For the trade tile the
        // single text is {"t":34,"i":1}.
        EXPECT_EQ(t.jsons(GUIID::DIALOG_MENU),
                  std::vector<std::string>{"{\"t\":" + std::to_string(c.code) + ",\"i\":1}"});
        EXPECT_FALSE(t.isOpen(GUIID::DIALOG_MENU));
        EXPECT_TRUE(GUIManager::shared().canPassTouchesToGame());
    }
}

TEST(ActionMenu, TheCommunicationPageTurnsBackAndForth)
{
    InteractionHarness t;
    auto s = t.open<MenuActionsViewController>(GUIID::DIALOG_MENU, R"({"o":1})");
    ASSERT_NE(s, nullptr);
    // The second round starts from the state the back button left, so anything not restored by the
    // first return shows up here.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(t.h.tap(s->communicationButton.get()));
        EXPECT_EQ(s->titleLabel->text(), "Общение");
        EXPECT_TRUE(Shown(t.h, kMainTiles).empty());
        EXPECT_EQ(Shown(t.h, kCommunicationTiles), kCommunicationTiles);
        EXPECT_NE(t.h.find("closeButton"), nullptr);
        // Two rows of three, the first starting at the rule's left end.
        EXPECT_EQ(s->passportButton->frame().y(), s->licensesButton->frame().y());
        // The fourth tile starts the second row: it stands under the first, with a gap of 20
        // points between them.
        EXPECT_EQ(s->ptcButton->frame().x(), s->passportButton->frame().x());
        EXPECT_NEAR(s->ptcButton->frame().y(), s->passportButton->frame().maxY() + 20, 1e-6);
        EXPECT_NEAR(s->passportButton->frame().x(), s->lineView->frame().x(), 1e-6);
        EXPECT_NEAR(s->titleLabel->frame().x(), s->lineView->frame().x(), 1e-6) << "the title starts at the rule";
        ASSERT_TRUE(t.h.tap(s->backButton.get()));
        EXPECT_EQ(s->titleLabel->text(), "Действия");
        EXPECT_EQ(Shown(t.h, kMainTiles), kMainTiles);
        EXPECT_TRUE(Shown(t.h, kCommunicationTiles).empty());
    }
    // Two rounds make four page turns, and none of them may send anything or close the menu.
    EXPECT_TRUE(t.h.posts().empty());
    EXPECT_TRUE(t.isOpen(GUIID::DIALOG_MENU));
}

TEST(ActionMenu, TheCloseButtonAndTallIconsFollowTheSizeClasses)
{
    // One scale is shared by the inventory and donation icons and the other by the car and family
    // icons; only the tablet case tells the two pairs apart.
    struct Case {
        double w, h;
        double side;
        double inventoryScaleY, carsScaleY;
    };
    const std::vector<Case> cases = {
        {844, 390, 15, 1.2, 1.2},   // phone, both compact
        {932, 430, 20, 1.2, 1.2},   // larger phone
        {1180, 820, 30, 1.0, 1.2},  // tablet: the inventory and donation icons unscaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        InteractionHarness t(c.w, c.h);
        auto s = t.open<MenuActionsViewController>(GUIID::DIALOG_MENU, R"({"o":1})");
        ASSERT_NE(s, nullptr);
        // Frames and icon transforms are read only after a pass of the clock, when the layout for
        // this window is in place.
        t.h.advance(0.1);
        EXPECT_EQ(s->closeButton->frame().size, (ui::Size{c.side, c.side}));
        // Element [1][1] of the layer's matrix is its vertical scale: 1.2 draws the icon a fifth
        // taller, and 1.0 leaves it as it is.
        EXPECT_EQ(s->inventoryButton->iconView->layer().transform().m[1][1], c.inventoryScaleY);
        EXPECT_EQ(s->donateButton->iconView->layer().transform().m[1][1], c.inventoryScaleY);
        EXPECT_EQ(s->carsButton->iconView->layer().transform().m[1][1], c.carsScaleY);
        EXPECT_EQ(s->familyButton->iconView->layer().transform().m[1][1], c.carsScaleY);
        // The fourth tile of the first two rows ends at the rule's right end; the third row is short.
        EXPECT_NEAR(s->communicationButton->frame().maxX(), s->lineView->frame().maxX(), 1e-6);
        // With four tiles to a row, the car tile is the eighth and ends the second row. Promo,
        // report and family make up the third, so the family tile stops one place short of the
        // rule's end.
        EXPECT_NEAR(s->carsButton->frame().maxX(), s->lineView->frame().maxX(), 1e-6);
        EXPECT_LT(s->familyButton->frame().maxX(), s->lineView->frame().maxX());
    }
}

// On either page, in every window the fit check lays the screen out in and a phone's, the
// tiles' names are drawn in one size, no smaller than readable, each whole within its label.
TEST(ActionMenu, EveryTileNameIsDrawnInOneReadableSizeOnEitherPage)
{
    std::vector<uiharness::WindowPixels> windows = uiharness::UiHarness::fitWindows();
    // A width of zero marks this entry as the phone; the loop below then builds the harness from
    // points and not from pixels.
    windows.push_back({0, 0});  // a phone's 844 x 390 points
    for (const uiharness::WindowPixels& px : windows) {
        const auto t = px.width ? std::make_unique<InteractionHarness>(px) : std::make_unique<InteractionHarness>(844, 390);
        // Both kinds of harness end up with a window measured in points, so the trace names each
        // case in the same unit.
        const ui::Rect window = t->h.window().bounds();
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        auto s = t->open<MenuActionsViewController>(GUIID::DIALOG_MENU, R"({"o":1})");
        ASSERT_NE(s, nullptr);
        t->h.advance(0.5);
        // The main page comes first because the menu opens on it; the second pass taps its way to
        // the other page in the same window.
        for (const bool communication : {false, true}) {
            SCOPED_TRACE(communication ? "communication page" : "main page");
            if (communication) {
                ASSERT_TRUE(t->h.tap(s->communicationButton.get()));
                t->h.advance(0.5);
            }
            const std::vector<ActionButton*> tiles = communication ? s->communicationTiles() : s->mainTiles();
            // The size after any shrinking to fit, taken from the first tile as the measure for
            // the rest of the page. A single longer name that shrank alone would differ from it.
            const double size = tiles.front()->nameLabel->effectiveFontSize();
            EXPECT_GE(size, ui::kMinimumReadableFontSize);
            for (ActionButton* tile : tiles) {
                const ui::Label& name = *tile->nameLabel;
                SCOPED_TRACE(name.text());
                EXPECT_DOUBLE_EQ(name.effectiveFontSize(), size) << "drawn in another size";
                // The drawn lines are joined with single spaces, so a name wrapped between two
                // words still equals its text, while one that lost letters or gained an ellipsis
                // does not.
                std::string lines;
                for (const std::string& line : name.drawnLines())
                    lines += (lines.empty() ? "" : " ") + line;
                EXPECT_EQ(lines, name.text()) << "cut";
                // The text's rectangle is in the label's own coordinates and is converted to the
                // window's, as the label's frame is, so the two can be compared. Half a point is
                // allowed on each side for rounding.
                const ui::Rect drawn = name.convertRectTo(name.drawnTextRect(), nullptr);
                EXPECT_LE(drawn.maxX(), t->h.frameInWindow(&name).maxX() + 0.5);
                EXPECT_GE(drawn.minX(), t->h.frameInWindow(&name).minX() - 0.5);
            }
        }
    }
}

TEST(ActionMenu, SnapshotsOfBothPages)
{
    InteractionHarness t;
    auto s = t.open<MenuActionsViewController>(GUIID::DIALOG_MENU, R"({"o":1})");
    ASSERT_NE(s, nullptr);
    // Time runs on before each picture, so that it is taken of a page at rest and not in the
    // middle of a change.
    t.h.advance(0.5);
    auto main = t.h.snapshot("interaction_action_menu");
    EXPECT_TRUE(main.ok) << main.message;
    // The second picture is taken from the same open menu, so it also depends on the page turn
    // having replaced the main tiles.
    ASSERT_TRUE(t.h.tap(s->communicationButton.get()));
    t.h.advance(0.5);
    auto communication = t.h.snapshot("interaction_action_menu_communication");
    EXPECT_TRUE(communication.ok) << communication.message;
}
