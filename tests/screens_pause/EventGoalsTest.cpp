/*
 * Checks how the tutorial dialog turns JSON messages into a goals screen: which screen an opening
 * message picks, what its table and progress bars show, and how later messages change, cover or
 * close it. An opening message is decoded into an optional model, the table is filled from that
 * model, and the tests read cell labels and bars back through the Goals fixture. Later messages go
 * in by the harness's route, or straight through GUIManager::shared() when the moment before the
 * table reloads matters. Row reads depend on queued work having run, so the fixture settles once
 * after opening. Each opening gets a harness of its own, so no screen carries over from one case
 * to the next.
 */
#include <gtest/gtest.h>

#include "PauseTestSupport.h"
#include "app/screens/pause/EventViewControllerWithHint.h"
#include "app/screens/pause/PauseLook.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "tests/support/EmojiPixels.h"
#include "tests/support/HudKeptClear.h"
#include "tests/support/ReadableText.h"
#include "tests/support/ScreenLogCapture.h"

using GUIID = GUIManager::GUIID;

namespace {

// The goal lists are empty, which is what leaves the table with a single section; mt of ma gives
// "3 из 10".
const char* const kMainOnly = R"({"o":1,"m":4,"mq":"Доберитесь до автосалона","mt":3,"ma":10,"aq":[],"at":[],"aa":[],"t":1})";
// The three lists are matched by index: aq[1] goes with at[1] = 1 and aa[1] = 2, so its row reads
// "1 из 2".
const char* const kThreeExtra =
    R"({"o":1,"m":5,"mq":"Заработайте деньги","mt":3,"ma":10,"t":1,)"
    R"("aq":["Купите телефон","Сядьте в такси","Поужинайте"],"at":[0,1,0],"aa":[1,2,3]})";

// Opens the goals screen on one message and reads its rows. The helpers dereference s without a
// check, so a test asserts that it or its model exists before relying on them.
struct Goals : PauseHarness {
    explicit Goals(const std::string& opening)
    {
        s = open<EventViewControllerWithHint>(GUIID::DIALOG_TUTORIAL, opening);
        // The table fills through queued work, so without settling here the first row reads could
        // come too early.
        h.settle();
    }
    Goals(uiharness::WindowPixels pixels, const std::string& opening) : PauseHarness(pixels)
    {
        s = open<EventViewControllerWithHint>(GUIID::DIALOG_TUTORIAL, opening);
        h.settle();
    }
    // The locked pointer is gone once this returns, so the reference holds only while the screen
    // itself keeps its table alive.
    ui::TableView& table() { return *s->tableView.lock(); }
    // Gives nullptr both for a missing cell and for a cell of another type; the test of
    // undecodable openings relies on the second case.
    EventTableViewCell* row(int section, int r)
    {
        return dynamic_cast<EventTableViewCell*>(table().cellForRow({section, r}));
    }
    // A missing row yields a text no goal can show, so the comparison fails with a readable
    // message instead of a null dereference.
    std::string progressText(int section, int r)
    {
        auto* c = row(section, r);
        return c ? c->progressLabel.lock()->text() : "(no row)";
    }
    // Progress runs from 0 to 1, so -1 can't be mistaken for a real bar.
    double bar(int section, int r)
    {
        auto* c = row(section, r);
        return c ? c->progressBarCell.lock()->progress() : -1;
    }
    // Row heights derive from this width, so the expected table heights are computed from it
    // rather than fixed.
    double w() { return s->view().bounds().width(); }
    // As a member of the derived struct it is released before the harness base is torn down.
    std::shared_ptr<EventViewControllerWithHint> s;
};

}  // namespace

TEST(EventGoals, TheRouterPicksTheGoalsScreenByTheKindAndTheHintScreenOtherwise)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kMainOnly, "EventViewControllerWithHint"},
        {kThreeExtra, "EventViewControllerWithHint"},
        {R"({"o":1,"m":3,"s":"Подсказка"})", "ViewControllerWithHint"},
        {R"({"o":1,"s":"Подсказка"})", "ViewControllerWithHint"},
        // Kind 4 without its goal text: the goals screen, without a model.
        {R"({"o":1,"m":4})", "EventViewControllerWithHint"},
    };
    for (const auto& [opening, name] : cases) {
        // A fresh harness for each case, so the screen found below can only come from this
        // opening.
        PauseHarness p;
        p.h.route(GUIID::DIALOG_TUTORIAL, opening);
        ASSERT_NE(p.h.screen(GUIID::DIALOG_TUTORIAL), nullptr) << opening;
        EXPECT_STREQ(p.h.screen(GUIID::DIALOG_TUTORIAL)->className(), name.c_str()) << opening;
        EXPECT_TRUE(GUIManager::shared().canPassTouchesToGame()) << "touches go on to the game";
    }
}

TEST(EventGoals, TheMainGoalAloneShowsOneSectionWithItsProgress)
{
    Goals g(kMainOnly);
    ASSERT_NE(g.s, nullptr);
    ASSERT_TRUE(g.s->model.has_value());
    EXPECT_EQ(g.table().numberOfSections(), 1);
    EXPECT_EQ(g.row(0, 0)->titleCell.lock()->text(), "Доберитесь до автосалона");
    EXPECT_EQ(g.progressText(0, 0), "3 из 10");
    EXPECT_DOUBLE_EQ(g.bar(0, 0), 0.3);
    auto person = g.s->personImageView.lock();
    ASSERT_NE(person, nullptr);
    EXPECT_FALSE(person->isHidden());
    EXPECT_EQ(PauseArtName(person->image().get()), "mes_icon");
    // The factor is sections plus rows, here 1 + 1. At a width of 1200 one unit is 1200 / 30 + 4 =
    // 44, and the table is 88 high.
    EXPECT_NEAR(g.table().frame().height(), 2 * (g.w() / 30 + 4), 1e-3);
    EXPECT_NE(g.h.findText("Основная цель"), nullptr);
    // With no additional goals their heading must be absent too, not just their rows.
    EXPECT_EQ(g.h.findText("Дополнительные цели"), nullptr);
    // The goals stand over the game: the HUD's panel shows beside them.
    g.h.fitRules().keptClear.push_back(HudPanelKeptClear());
    auto snap = g.h.snapshot("pause_event_main_goal");
    EXPECT_TRUE(snap.ok) << snap.message;
}

TEST(EventGoals, AdditionalGoalsGetTheirOwnSectionAndTheTableGrows)
{
    Goals g(kThreeExtra);
    ASSERT_NE(g.s, nullptr);
    EXPECT_EQ(g.table().numberOfSections(), 2);
    EXPECT_EQ(g.table().numberOfRows(1), 3);
    EXPECT_TRUE(g.s->personImageView.lock()->isHidden()) << "kind 5 hides the person";
    // Two sections and 1 + 3 rows make six units: at a width of 1200, 6 * 44 = 264.
    EXPECT_NEAR(g.table().frame().height(), 6 * (g.w() / 30 + 4), 1e-3);
    ASSERT_NE(g.h.findText("Дополнительные цели"), nullptr);
    const std::vector<std::string> texts = {"0 из 1", "1 из 2", "0 из 3"};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(g.progressText(1, r), texts[static_cast<size_t>(r)]) << r;
    EXPECT_DOUBLE_EQ(g.bar(1, 1), 0.5);
    // The goals stand over the game: the HUD's panel shows beside them.
    g.h.fitRules().keptClear.push_back(HudPanelKeptClear());
    auto snap = g.h.snapshot("pause_event_goals");
    EXPECT_TRUE(snap.ok) << snap.message;
}

TEST(EventGoals, ProgressMessagesUpdateTheRowsAfterTheyAreHandled)
{
    Goals g(kThreeExtra);
    ASSERT_NE(g.s, nullptr);
    // Called directly rather than through route, because the next two checks need the state
    // between the model change and the queued reload.
    GUIManager::shared().onJsonData(GUIID::DIALOG_TUTORIAL, R"({"t":2,"mt":7})");
    EXPECT_EQ(g.s->model->mt, 7) << "the model changes at once";
    EXPECT_EQ(g.progressText(0, 0), "3 из 10") << "the reload is queued";
    g.h.settle();
    EXPECT_EQ(g.progressText(0, 0), "7 из 10");
    EXPECT_DOUBLE_EQ(g.bar(0, 0), 0.7);
    // Replaces the whole list of additional progress; the targets stay 1, 2 and 3 from the
    // opening, so each goal becomes complete.
    g.h.route(GUIID::DIALOG_TUTORIAL, R"({"t":1,"at":[1,2,3]})");
    const std::vector<std::string> texts = {"1 из 1", "2 из 2", "3 из 3"};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(g.progressText(1, r), texts[static_cast<size_t>(r)]) << r;
    // Unusable updates change nothing; other actions are ignored.
    for (const char* bad : {R"({"t":1,"at":"1"})", R"({"t":2,"mt":"7"})", R"({"t":2})", R"({"t":3})",
                            R"({"t":5,"mt":1})", R"({"t":"2","mt":1})", R"([1])", "not json"}) {
        // All of these go to the same open screen, so a value changed by one of them would also
        // show up in the checks after the next.
        g.h.route(GUIID::DIALOG_TUTORIAL, bad);
        EXPECT_EQ(g.progressText(0, 0), "7 из 10") << bad;
        EXPECT_EQ(g.progressText(1, 2), "3 из 3") << bad;
        // Comparing the pointer proves that the same screen is still open, neither closed nor
        // replaced by a new one.
        EXPECT_EQ(g.h.screen(GUIID::DIALOG_TUTORIAL), g.s.get()) << bad;
    }
    EXPECT_TRUE(g.h.posts().empty()) << "the goals screen sends nothing";
}

TEST(EventGoals, AHintIsLaidOverTheGoalsAndTakenAwayAgain)
{
    Goals g(kThreeExtra);
    ASSERT_NE(g.s, nullptr);
    // Taken before the hint arrives, so the list holds the goals' views alone and the hint's own
    // view is not expected to be hidden.
    auto goalViews = g.s->view().subviews();
    g.h.route(GUIID::DIALOG_TUTORIAL, R"({"t":0,"s":"Сядьте в машину"})");
    ASSERT_NE(g.s->hintVC, nullptr);
    // This copy lets the test look at the hint's view after the screen has cleared hintVC, and
    // tell a reused hint from a new one.
    auto hint = g.s->hintVC;
    EXPECT_EQ(hint->parent(), g.s.get());
    EXPECT_EQ(hint->view().superview(), &g.s->view());
    EXPECT_EQ(hint->view().frame(), g.s->view().bounds());
    for (auto& v : goalViews)
        EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(hint->hintLabel->text(), "Сядьте в машину");
    auto snap = g.h.snapshot("pause_event_hint");
    EXPECT_TRUE(snap.ok) << snap.message;

    g.h.route(GUIID::DIALOG_TUTORIAL, R"({"t":0,"s":"Теперь заведите двигатель"})");
    EXPECT_EQ(g.s->hintVC, hint) << "the second hint only changes the text";
    EXPECT_EQ(hint->hintLabel->text(), "Теперь заведите двигатель");

    // A progress message also ends the hint: its controller and view are detached and the goals'
    // views are shown again.
    g.h.route(GUIID::DIALOG_TUTORIAL, R"({"t":1,"at":[1,1,1]})");
    EXPECT_EQ(g.s->hintVC, nullptr);
    EXPECT_EQ(hint->view().superview(), nullptr);
    EXPECT_TRUE(g.s->children().empty());
    for (auto& v : goalViews)
        EXPECT_FALSE(v->isHidden());
    EXPECT_EQ(g.progressText(1, 1), "1 из 2");

    // Action 4 closes the dialog. The fixture still holds its own pointer, so the check asks the
    // harness for the screen instead.
    g.h.route(GUIID::DIALOG_TUTORIAL, R"({"t":4})");
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_TUTORIAL), nullptr);
}

TEST(EventGoals, OpeningMessagesThatDoNotDecodeOpenTheScreenWithoutAModel)
{
    // Well-formed JSON with 100 goals. Short at and aa lists alone do not prevent decoding, as a
    // later test shows, so it is the number of goals that gets this one refused.
    std::string tooMany = R"({"o":1,"m":4,"mq":"x","mt":0,"ma":1,"t":1,"aq":[)";
    for (int k = 0; k < 100; ++k)
        tooMany += std::string(k ? "," : "") + "\"a\"";
    tooMany += R"(],"at":[],"aa":[]})";
    // One bad field discards the whole message: missing fields, a string for mt, a number among
    // the goal texts, and too many goals.
    for (const std::string& opening :
         {std::string(R"({"o":1,"m":4})"), std::string(R"({"o":1,"m":4,"mq":"x","mt":"3","ma":10,"aq":[],"at":[],"aa":[],"t":1})"),
          std::string(R"({"o":1,"m":5,"mq":"x","mt":3,"ma":10,"aq":[1],"at":[],"aa":[],"t":1})"), tooMany}) {
        Goals g(opening);
        ASSERT_NE(g.s, nullptr) << opening.substr(0, 60);
        EXPECT_FALSE(g.s->model.has_value());
        // This holds for the kind 5 opening as well, which would hide the person had it decoded.
        EXPECT_FALSE(g.s->personImageView.lock()->isHidden()) << "the picture keeps its state";
        // Without a model the table reports two sections, unlike a decoded message with no
        // additional goals, which gives one.
        EXPECT_EQ(g.table().numberOfSections(), 2);
        EXPECT_EQ(g.table().numberOfRows(0), 1);
        EXPECT_EQ(g.row(0, 0), nullptr) << "a plain empty row";
        // A valid progress update with no model to receive it must leave the screen open.
        g.h.route(GUIID::DIALOG_TUTORIAL, R"({"t":2,"mt":7})");
        EXPECT_EQ(g.h.screen(GUIID::DIALOG_TUTORIAL), g.s.get());
    }
}

TEST(EventGoals, GoalTextsLongerThanTheBoundAreCutWithALogLineEach)
{
    // Declared before the screen is opened, since the cuts are logged while the opening message is
    // decoded.
    ScreenLogCapture log;
    std::string letters;
    for (int i = 0; i < 600; ++i)
        letters += "Ж";  // 1,200 bytes
    Goals g(R"({"o":1,"m":4,"mq":")" + letters + R"(","mt":0,"ma":1,"t":1,"aq":["a",")" + letters +
            R"("],"at":[0,0],"aa":[1,1]})");
    ASSERT_TRUE(g.s->model);
    // Each letter takes two bytes, so 1024 bytes are exactly 512 letters and the cut splits none
    // of them.
    EXPECT_EQ(g.s->model->mq, letters.substr(0, ModelEventhint::kMaxGoalBytes));
    EXPECT_EQ(g.s->model->aq.at(1), letters.substr(0, ModelEventhint::kMaxGoalBytes));
    EXPECT_EQ(g.s->model->aq.at(0), "a");
    // One line for the main goal and one for aq[1]; the short "a" adds none.
    EXPECT_EQ(log.count("goal is 1200 bytes: cut to 1024"), 2u);
}

TEST(EventGoals, ShortProgressListsAndAZeroTargetDoNotFail)
{
    // Two goals but one progress value and no targets: the entries left out count as 0.
    Goals g(R"({"o":1,"m":4,"mq":"x","mt":0,"ma":0,"t":1,"aq":["a","b"],"at":[5],"aa":[]})");
    ASSERT_NE(g.s, nullptr);
    ASSERT_TRUE(g.s->model.has_value());
    EXPECT_EQ(g.progressText(0, 0), "0 из 0");
    // 0 of 0 must give an empty bar, where a plain division would give NaN.
    EXPECT_DOUBLE_EQ(g.bar(0, 0), 0);
    EXPECT_EQ(g.progressText(1, 0), "5 из 0");
    // Progress above a zero target counts as full, so 5 of 0 gives 1 rather than infinity.
    EXPECT_DOUBLE_EQ(g.bar(1, 0), 1);
    EXPECT_EQ(g.progressText(1, 1), "0 из 0");
}

// The longest goal the server may send (1024 bytes and more, cut there) at 800x600: the
// main goal's row reads at 8 points and ends in an ellipsis inside its row and the window.
TEST(EventGoals, TheLongestMainGoalIsReadableAndCutInsideItsRow)
{
    // Grown 200 bytes past the bound, so the model has to cut the text before the label cuts it
    // again to fit the row.
    std::string goal;
    while (goal.size() < ModelEventhint::kMaxGoalBytes + 200)
        goal += "Доберитесь до автосалона и купите первую машину. ";
    Goals g(uiharness::WindowPixels{800, 600},
            R"({"o":1,"m":4,"mq":")" + goal + R"(","mt":3,"ma":10,"aq":[],"at":[],"aa":[],"t":1})");
    ASSERT_TRUE(g.s->model.has_value());
    auto* row = g.row(0, 0);
    ASSERT_NE(row, nullptr);
    auto title = row->titleCell.lock();
    ASSERT_NE(title, nullptr);
    readable::ExpectReadableAndCutInside(g.h, *title);
    const ui::Rect cell = g.h.frameInWindow(row);
    // Converted to window coordinates to be comparable with the cell's frame; the half-unit margin
    // below absorbs rounding.
    const ui::Rect ink = title->convertRectTo(title->drawnTextRect(), nullptr);
    EXPECT_GE(ink.minY(), cell.minY() - 0.5);
    EXPECT_LE(ink.maxY(), cell.maxY() + 0.5);
}

// The goals of one table read at one size in every window: the largest at which each fits
// its row, so that no row shrinks alone; only a goal its row cannot hold at the least size
// is cut, with an ellipsis, at that size.
TEST(EventGoals, TheGoalsReadAtOneSizeInEveryWindow)
{
    const std::vector<std::vector<std::string>> lists = {
        {"Заработайте деньги", "Купите телефон", "Сядьте в такси и доедьте до мэрии по главной улице", "Поужинайте"},
        {"Доберитесь до автосалона", "Купите первую машину в автосалоне", "Заправьте её"},
    };
    for (const std::vector<std::string>& goals : lists) {
        // The first goal becomes mq and the rest aq, with one zero each for at and aa. The second
        // list gives two quoted goals and "0,0".
        std::string aq, zeros;
        for (size_t i = 1; i < goals.size(); ++i) {
            aq += (aq.empty() ? "\"" : ",\"") + goals[i] + "\"";
            zeros += zeros.empty() ? "0" : ",0";
        }
        const std::string opening = R"({"o":1,"m":4,"mq":")" + goals[0] + R"(","mt":3,"ma":10,"t":1,"aq":[)" + aq +
                                    R"(],"at":[)" + zeros + R"(],"aa":[)" + zeros + "]}";
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(goals[1] + " " + std::to_string(px.width) + "x" + std::to_string(px.height));
            Goals g(px, opening);
            ASSERT_TRUE(g.s->model.has_value());
            std::vector<std::shared_ptr<ui::Label>> titles;
            for (size_t i = 0; i < goals.size(); ++i) {
                // Goal 0 is the main section's only row; goal i sits in section 1 at row i - 1.
                auto* row = i == 0 ? g.row(0, 0) : g.row(1, static_cast<int>(i - 1));
                ASSERT_NE(row, nullptr) << i;
                titles.push_back(row->titleCell.lock());
                ASSERT_NE(titles.back(), nullptr) << i;
                ASSERT_EQ(titles.back()->text(), goals[i]);
            }
            // The main goal's size is the reference that the other titles must match.
            const double size = titles.front()->effectiveFontSize();
            EXPECT_GE(size, ui::LeastReadableFontSize(*titles.front()) - 0.01);
            for (const auto& title : titles) {
                SCOPED_TRACE(title->text());
                EXPECT_DOUBLE_EQ(title->effectiveFontSize(), size) << "a row shrunk alone";
                const std::vector<std::string> lines = title->drawnLines();
                ASSERT_EQ(lines.size(), 1u);
                // A cut is accepted only once the shared size is already at its minimum; otherwise
                // the whole text must be drawn.
                if (!title->textFitsBounds()) {
                    EXPECT_DOUBLE_EQ(size, ui::LeastReadableFontSize(*title)) << "cut before the least size";
                    EXPECT_TRUE(lines[0].ends_with("…")) << lines[0];
                } else {
                    EXPECT_EQ(lines[0], title->text());
                }
            }
        }
    }
}

// A goal the server writes with emoji (as JSON escapes, the way a Windows-1251 message
// carries them) reads as its emoji in colour and its words, whole, in every window, and the
// fit check finds nothing on the screen.
TEST(EventGoals, GoalsWithEmojiShowThemInColourInEveryWindow)
{
    // In a raw string the backslashes reach the JSON parser, which must join each surrogate pair:
    // d83d and dd25 become U+1F525.
    const std::string opening =
        R"({"o":1,"m":5,"mq":"\ud83d\udd25 Доберитесь до автосалона","mt":3,"ma":10,"t":1,)"
        R"("aq":["\ud83c\udf89 Праздник","\ud83d\udc68\u200d\ud83d\udc69\u200d\ud83d\udc67 Семья"],"at":[0,1],"aa":[1,2]})";
    const std::string main = "\U0001F525 Доберитесь до автосалона", party = "\U0001F389 Праздник";
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        Goals g(px, opening);
        ASSERT_TRUE(g.s->model.has_value());
        ASSERT_TRUE(g.row(0, 0) && g.row(1, 0) && g.row(1, 1));
        emojipixels::ExpectWholeWithColourEmoji(g.h, *g.row(0, 0)->titleCell.lock(), main);
        emojipixels::ExpectWholeWithColourEmoji(g.h, *g.row(1, 0)->titleCell.lock(), party);
        // Three emoji joined by U+200D form one family, so the joiners must survive decoding and
        // drawing for this line to match.
        EXPECT_EQ(g.row(1, 1)->titleCell.lock()->drawnLines(),
                  std::vector<std::string>{"\U0001F468\u200D\U0001F469\u200D\U0001F467 Семья"});
        if (px.width == 1280)
            EXPECT_EQ(g.h.fitReport("event_goals_emoji"), "");
    }
}
