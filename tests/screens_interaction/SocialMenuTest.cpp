// The social interaction menu through the real router, with the launcher's catalogue
// fetched by the real web client from a local web API on 127.0.0.1: how the listed ids
// become pages, what each circle sends or opens, and what an untrusted message leaves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher/API.h"
#include "app/screens/interaction/ViewControllerForSocialAction.h"
#include "app/shell/NotificationBanners.h"
#include "tests/screens_interaction/InteractionTestSupport.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/ScreenLogCapture.h"
#include "tools/webapi/LocalWebApi.h"

using GUIID = GUIManager::GUIID;
namespace fs = std::filesystem;

namespace {

// A catalogue as the web API serves it: twelve work, six social and three speech
// interactions, and two of kinds the menu never shows.
const char* kCatalogue = R"({"array":[
 {"id":1,"name":"Вылечить","type":1,"org":3},{"id":2,"name":"Выписать штраф","type":1,"org":1},
 {"id":3,"name":"Надеть наручники","type":1,"org":1},{"id":4,"name":"Обыскать","type":1,"org":1},
 {"id":5,"name":"Провести в машину","type":1,"org":1},{"id":6,"name":"Выдать лицензию","type":1,"org":2},
 {"id":7,"name":"Продать аптечку","type":1,"org":3},{"id":8,"name":"Починить автомобиль","type":1,"org":4},
 {"id":9,"name":"Заправить автомобиль","type":1,"org":4},{"id":10,"name":"Выдать мед. карту","type":1,"org":3},
 {"id":11,"name":"Арестовать","type":1,"org":1},{"id":12,"name":"Проверить документы","type":1,"org":1},
 {"id":20,"name":"Поздороваться","type":2,"org":0},{"id":21,"name":"Обнять","type":2,"org":0},
 {"id":22,"name":"Поцеловать","type":2,"org":0},{"id":23,"name":"Дать пять","type":2,"org":0},
 {"id":24,"name":"Предложить обмен","type":2,"org":0},{"id":25,"name":"Передать деньги","type":2,"org":0},
 {"id":30,"name":"Познакомиться","type":3,"org":0},{"id":31,"name":"Спросить дорогу","type":3,"org":0},
 {"id":32,"name":"Пошутить","type":3,"org":0},
 {"id":40,"name":"Секретное","type":7,"org":0},{"id":41,"name":"Пустое","type":0,"org":0}]})";

// Ids(1, 3) gives "1,2,3" without brackets, so callers can join further ids to it. A range whose
// start is above its end gives an empty string.
std::string Ids(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += (s.empty() ? "" : ",") + std::to_string(i);
    return s;
}

// Index 0 is the title with the target's name and id; the other captions follow in circle order.
// The names must be connected, as the collection is not checked.
std::vector<std::string> SocialCaptions(const Action& a)
{
    std::vector<std::string> out;
    for (auto& l : *a.actionsNames1)
        out.push_back(l->text());
    return out;
}

// Circle 0 is the target itself, and kinds or page entries start at 1. Neither the collection nor
// the index is checked, and the raw pointer lasts just as long as the view.
ui::View* SocialCircle(const Action& a, size_t i) { return (*a.actions1)[i].get(); }

// Every test runs against its own local server and shared API object, set up and taken down around
// it. Tests work through open(), tap circles, and then read sent() for the game's messages or
// notices for the banners.
class SocialMenu : public testing::Test {
protected:
    // The order matters: the catalogue file is written before the server starts, the server runs
    // before its address is configured, and the API object is made shared before it loads.
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folders.
        dir_ = fs::path(testing::TempDir()) / ("social-menu-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "client");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the server can read it.
        std::ofstream(dir_ / "client" / "social-interaction.json") << kCatalogue;
        web_ = std::make_unique<LocalWebApi>(dir_.string());
        ASSERT_TRUE(web_->start());
        launcher::API::configure(web_->baseUrl(), web_->baseUrl());
        auto api = std::make_shared<launcher::API>();
        launcher::API::setShared(api);
        api->loadAll();
        // Loading runs in the background; without this wait the check below could run before the
        // catalogue has arrived.
        launcher::NetworkUtil::waitUntilIdle();
        ASSERT_TRUE(api->socialActions()) << "the web client has the catalogue";
        // The handler holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes away.
        NotificationBanners::setShowHandler([this](const std::string& json) { notices.push_back(json); });
    }
    // Undoes the setup from the outside in: the banner handler goes first, running requests finish
    // while the server is still there, and the folder is removed after the server that reads from
    // it.
    void TearDown() override
    {
        NotificationBanners::setShowHandler(nullptr);
        launcher::NetworkUtil::waitUntilIdle();
        launcher::API::clearSharedForTests();
        launcher::API::configure("", "");
        web_.reset();
        fs::remove_all(dir_);
    }
    std::shared_ptr<ViewControllerForSocialAction> open(const std::string& json)
    {
        return t.open<ViewControllerForSocialAction>(GUIID::DIALOG_SOCIAL_INTERACTION, json);
    }
    // Holds what was posted since the last clearPosts, in order; a test with several cases has to
    // clear between them.
    std::vector<std::string> sent() const { return t.jsons(GUIID::DIALOG_SOCIAL_INTERACTION); }
    // The one menu view on show.
    Action* shown(ViewControllerForSocialAction& s)
    {
        // Pages can stay among the subviews while hidden, so just the visible ones count. Null
        // means none is on show, and a second visible one fails the test.
        Action* found = nullptr;
        for (auto& v : s.view().subviews())
            if (auto* a = dynamic_cast<Action*>(v.get()); a && !a->isHidden()) {
                EXPECT_EQ(found, nullptr) << "two menu views on show";
                found = a;
            }
        return found;
    }

    InteractionHarness t;
    // Collected by the handler set in SetUp, one JSON text per banner, in the order they were
    // shown.
    std::vector<std::string> notices;

private:
    fs::path dir_;
    std::unique_ptr<LocalWebApi> web_;
};

}  // namespace

// Each kind is split by itself into pages of five. A single leftover action joins the page before
// and leaves an empty page behind it, so 6 ids give sizes 6 and 0, and 11 give 5, 6 and 0. Seven
// ids leave two over, which make a page of their own: 5 and 2.
TEST_F(SocialMenu, ListedIdsFillPagesOfFiveALoneLastActionJoiningThePageBefore)
{
    struct Case {
        std::vector<int64_t> ids;
        std::vector<size_t> work, social, speak;
    };
    // The mixed row shows that kinds do not disturb one another: its twelve work ids give 5, 5 and
    // 2 although social and speech ids stand between them. A lone first action has no page to join
    // and stays a page of one.
    const std::vector<Case> cases = {
        {{}, {}, {}, {}},
        {{1}, {1}, {}, {}},
        {{1, 2, 3, 4, 5}, {5}, {}, {}},
        {{1, 2, 3, 4, 5, 6}, {6, 0}, {}, {}},
        {{1, 2, 3, 4, 5, 6, 7}, {5, 2}, {}, {}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5, 5}, {}, {}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {5, 6, 0}, {}, {}},
        {{1, 20, 2, 21, 30, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {5, 5, 2}, {2}, {1}},
        // unknown ids and kinds never shown are left out; an id listed twice shows twice
        {{99, 40, 41, -1, 0, 20, 20}, {}, {2}, {}},
    };
    auto catalogue = launcher::API::shared()->socialActions();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        auto model = BuildSocialPages(c.ids, catalogue);
        // Keeps empty pages as zeros, so the page that a joined last action leaves behind is
        // checked too.
        auto sizes = [](const std::vector<ViewControllerForSocialAction::ModelForSocialInteraction::Page>& pages) {
            std::vector<size_t> out;
            for (auto& p : pages)
                out.push_back(p.size());
            return out;
        };
        EXPECT_EQ(sizes(model.workActions), c.work);
        EXPECT_EQ(sizes(model.socialActions), c.social);
        EXPECT_EQ(sizes(model.speakActions), c.speak);
    }
    EXPECT_TRUE(BuildSocialPages({1, 2, 20}, std::nullopt).workActions.empty()) << "no catalogue, no pages";
}

// The name is 1 + 500 × 2 = 1001 bytes. A cut at 64 would fall inside a letter, so it moves back
// to 63: the x and 31 whole letters of two bytes.
TEST_F(SocialMenu, CatalogueCaptionsAreCutAtACharacterWithinTheBound)
{
    std::string longName;
    for (int i = 0; i < 500; ++i)
        longName += "Ж";
    launcher::SocialActionJSON catalogue;
    // The one-byte x shifts the letters to odd offsets; without it an even bound would fall
    // between two letters and the test would prove nothing. The second entry has an empty name,
    // which is kept as it is.
    catalogue.array = {{5, "x" + longName, 1, 0}, {6, "", 2, 0}};
    // Has to exist before the pages are built, because the cut is logged while building.
    ScreenLogCapture log;
    auto model = BuildSocialPages({5, 6}, catalogue);
    EXPECT_EQ(log.count("[Social] an action's caption is 1001 bytes: cut to 63"), 1u);
    EXPECT_EQ(log.Lines().size(), 1u) << "a caption within the bound is no news";
    ASSERT_EQ(model.workActions.size(), 1u);
    const std::string& caption = model.workActions[0][0].name;
    EXPECT_EQ(caption, "x" + longName.substr(0, ViewControllerForSocialAction::kMaxCaptionBytes - 2))
        << "a two-byte letter is not split";
    ASSERT_EQ(model.socialActions.size(), 1u);
    EXPECT_EQ(model.socialActions[0][0].name, "");
}

TEST_F(SocialMenu, PagesOfAKindAreWalkedWithMoreAndBackAndActionsAreSent)
{
    // Eleven work ids make pages of five and six, and the two social ids make one page.
    auto s = open(R"({"o":1,"w":1,"ai":[)" + Ids(1, 11) + R"(,20,21],"n":"Иван_Петров","id":42})");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(shown(*s), s->startView4.get());
    EXPECT_EQ(SocialCaptions(*s->startView4)[0], "Иван_Петров (42)");
    // The empty page left behind by the joined eleventh action gets no view, so there are two and
    // not three.
    ASSERT_EQ(s->workView.size(), 2u);
    // Both work pages need eight circles: 5 actions with target, more and back, then 6 actions
    // with target and back. The social page needs 2 + 2 = 4.
    EXPECT_STREQ(s->workView[0]->className(), "Action8");
    EXPECT_STREQ(s->workView[1]->className(), "Action8");
    ASSERT_EQ(s->socialView.size(), 1u);
    EXPECT_STREQ(s->socialView[0]->className(), "Action4");

    ASSERT_TRUE(t.h.tap(SocialCircle(*s->startView4, 1)));  // work
    ASSERT_EQ(shown(*s), s->workView[0].get());
    // On a page with a more entry the actions stand in circles 1, 2, 5, 6 and 7, with more in 3
    // and back in 4.
    EXPECT_EQ(SocialCaptions(*s->workView[0]),
              (std::vector<std::string>{"Иван_Петров (42)", "Вылечить", "Выписать штраф", "доп.действия", "назад",
                                        "Надеть наручники", "Обыскать", "Провести в машину"}));
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->workView[0], 2)));  // "Выписать штраф"
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->workView[0], 3)));  // more
    ASSERT_EQ(shown(*s), s->workView[1].get());
    // The second page goes on with the sixth listed id.
    EXPECT_EQ(SocialCaptions(*s->workView[1])[1], "Выдать лицензию");
    // This page holds the ids 6 to 11: circles 1 to 3 are 6, 7 and 8, circle 4 is back, and
    // circles 5 to 7 are 9, 10 and 11. The post therefore carries 11.
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->workView[1], 7)));  // the last of six: "Арестовать"
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->workView[1], 0)));  // the target: select
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->workView[1], 4)));  // back to the first page
    ASSERT_EQ(shown(*s), s->workView[0].get());
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->workView[0], 4)));  // back to the start view
    ASSERT_EQ(shown(*s), s->startView4.get());
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->startView4, 2)));  // social
    ASSERT_EQ(shown(*s), s->socialView[0].get());
    // In a four-circle page back stands in circle 2, between the two actions, so the second action
    // is circle 3.
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->socialView[0], 3)));  // "Обнять"
    // Nine taps leave four posts. Choosing a kind, more and back stay inside the menu; an action
    // posts its catalogue id as "k", and the target's circle posts "t" 2 without one.
    EXPECT_EQ(sent(), (std::vector<std::string>{R"({"t":0,"k":2})", R"({"t":0,"k":11})", R"({"t":2})",
                                                R"({"t":0,"k":21})"}));
    EXPECT_TRUE(t.isOpen(GUIID::DIALOG_SOCIAL_INTERACTION)) << "choosing keeps the menu open";
    EXPECT_TRUE(notices.empty());
}

TEST_F(SocialMenu, AKindWithoutActionsShowsTheRedNoticeAndKeepsTheStartView)
{
    auto s = open(R"({"o":1,"w":1,"ai":[20],"n":"Анна","id":7})");
    ASSERT_NE(s, nullptr);
    // Circle 2 is left out because id 20 gives the social kind a page.
    for (size_t kind : {1u, 3u}) {  // work, speak: none listed
        ASSERT_TRUE(t.h.tap(SocialCircle(*s->startView4, kind)));
        EXPECT_EQ(shown(*s), s->startView4.get());
    }
    ASSERT_EQ(notices.size(), 2u);
    // The whole text is compared, so the order of the keys counts as well as their values.
    EXPECT_EQ(notices[0], R"({"o":1,"t":2,"d":3,"i":"В текущем типе взаимодействия отсутствуют доступные команды","s":-1,"b":1})");
    EXPECT_TRUE(sent().empty());
}

// With "w" 0 the three-circle start view is used, where each circle's kind sits one index lower: 1
// is social and 2 is speech.
TEST_F(SocialMenu, WithoutTheWorkCircleTheFirstCircleOpensTheSocialPages)
{
    auto s = open(R"({"o":1,"w":0,"ai":[1,2,20,30],"n":"Анна","id":7})");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(shown(*s), s->startView3.get());
    EXPECT_EQ(s->workView.size(), 1u) << "work pages are built, but nothing opens them";
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->startView3, 1)));
    EXPECT_EQ(shown(*s), s->socialView[0].get());
    // A page with one action has three circles, and there back stands in circle 1, before the
    // action.
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->socialView[0], 1)));  // back
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->startView3, 2)));
    EXPECT_EQ(shown(*s), s->speakView[0].get());
    // A later message with the work circle brings the four-circle start view back.
    t.h.route(GUIID::DIALOG_SOCIAL_INTERACTION, R"({"w":1,"ai":[1],"n":"Анна","id":7})");
    EXPECT_EQ(shown(*s), s->startView4.get());
    // The start view that was replaced leaves the view tree; it is not just hidden.
    EXPECT_EQ(s->startView3->superview(), nullptr);
}

TEST_F(SocialMenu, CancelAndTheBackgroundSendOneAndClose)
{
    struct Case {
        const char* what;
        // A function and not a pointer, because the views come into being when the menu opens,
        // which happens later for each case.
        std::function<ui::View*(ViewControllerForSocialAction&)> target;
    };
    const std::vector<Case> cases = {
        {"cancel on the start view", [](ViewControllerForSocialAction& s) { return s.startView4->cancelButton1.get(); }},
        {"cancel on a page",
         [](ViewControllerForSocialAction& s) {
             // Goes to the page directly, without a tap on the work circle, so that the cancel
             // button returned is the one on show.
             s.showActionsOfType(TypeMainAction::work);
             return s.workView[0]->cancelButton1.get();
         }},
        {"the background", [](ViewControllerForSocialAction& s) { return s.startView4.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All the cases share the fixture's harness, so posts of the case before must not be
        // counted.
        t.h.clearPosts();
        auto s = open(R"({"o":1,"w":1,"ai":[1,2],"n":"Анна","id":7})");
        ASSERT_NE(s, nullptr);
        ui::View* target = c.target(*s);
        ASSERT_NE(target, nullptr);
        // The background is the start view itself, which also carries the circles. The tap
        // therefore aims near the lower left corner, at x 20 and, in a view 390 points high, y
        // 370.
        if (target == s->startView4.get())
            ASSERT_TRUE(t.h.tapAt(target->convertPointTo({20, s->view().bounds().height() - 20}, nullptr)));
        else
            ASSERT_TRUE(t.h.tap(target));
        t.h.advance(0.1);
        EXPECT_EQ(sent(), std::vector<std::string>{R"({"t":1})"});
        EXPECT_FALSE(t.isOpen(GUIID::DIALOG_SOCIAL_INTERACTION));
        EXPECT_TRUE(GUIManager::shared().canPassTouchesToGame());
    }
}

// The counterpart of the background case above: the plates lie on the same view whose background
// cancels, so a near miss below a circle must not close the menu.
TEST_F(SocialMenu, ATapOnACaptionPlateDoesNotCancel)
{
    auto s = open(R"({"o":1,"w":1,"ai":[1,2],"n":"Анна","id":7})");
    ASSERT_NE(s, nullptr);
    ui::View* plate = (*s->startView4->actionsBorders1)[1].get();
    // Aims at the middle of the plate, 3 points above its lower edge.
    ASSERT_TRUE(t.h.tapAt(plate->convertPointTo({plate->bounds().midX(), plate->bounds().maxY() - 3}, nullptr)));
    t.h.advance(0.1);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(t.isOpen(GUIID::DIALOG_SOCIAL_INTERACTION));
}

TEST_F(SocialMenu, UntrustedMessagesLeaveASaneMenu)
{
    // Far longer than the name bound, so the title must show a cut name.
    const std::string longName(3000, 'x');
    struct Case {
        std::string message;
        std::string title;
        size_t workPages;
    };
    // Each after a good opening for "Анна (7)" with two work actions.
    const std::vector<Case> cases = {
        {R"({"w":1,"ai":[1,2],"n":"Анна"})", "Анна (7)", 0},       // "id" missing
        {R"({"w":"1","ai":[1],"n":"Б","id":1})", "Анна (7)", 0},   // "w" a string
        {R"({"w":1,"ai":"1,2","n":"Б","id":1})", "Анна (7)", 0},   // "ai" a string
        {R"({"w":1,"ai":[1,"2"],"n":"Б","id":1})", "Анна (7)", 0}, // an id a string
        {R"({"w":1,"ai":[1],"n":null,"id":1})", "Анна (7)", 0},    // "n" null
        {R"({"w":1,"ai":[1],"n":"Б","id":1.5})", "Анна (7)", 0},   // "id" not whole
        {R"([1,2,3])", "Анна (7)", 1},  // no envelope: the router drops it
        {R"({"w":1,"ai":[],"n":"","id":0})", " (0)", 0},
        {R"({"w":1,"ai":[99,-5,0,40,41],"n":"Б","id":-3})", "Б (-3)", 0},
        {R"({"w":1,"ai":[)" + Ids(1, 12) + "," + Ids(1, 12) + "," + Ids(1, 12) + "," + Ids(1, 12) + "," +
             Ids(1, 12) + "," + Ids(1, 12) + R"(],"n":"Б","id":1})",
         "Б (1)", ViewControllerForSocialAction::kMaxInteractionIds / 5},
        {R"({"w":1,"ai":[1],"n":")" + longName + R"(","id":1})",
         std::string(ViewControllerForSocialAction::kMaxNameBytes, 'x') + " (1)", 1},
        {R"({"w":1,"ai":[1],"n":"Ж)" + std::string(100, 'x') + R"(","id":9223372036854775807})",
         "Ж" + std::string(ViewControllerForSocialAction::kMaxNameBytes - 2, 'x') + " (9223372036854775807)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 60));
        t.h.clearPosts();
        auto s = open(R"({"o":1,"w":1,"ai":[1,2],"n":"Анна","id":7})");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->workView.size(), 1u);
        // Starts after the good opening, so it records the lines of the tested message alone.
        ScreenLogCapture log;
        t.h.route(GUIID::DIALOG_SOCIAL_INTERACTION, c.message);
        // Titles above 60 bytes occur here just where the name was cut, so the length tells which
        // cases must log it, and once each.
        EXPECT_EQ(log.count("[Social] the target's name is "), c.title.size() > 60 ? 1u : 0u);
        EXPECT_EQ(shown(*s), s->startView4.get());
        EXPECT_EQ(SocialCaptions(*s->startView4)[0], c.title);
        EXPECT_EQ(s->workView.size(), c.workPages);
        // Every kind circle still answers, with a page or the notice.
        notices.clear();
        ASSERT_TRUE(t.h.tap(SocialCircle(*s->startView4, 1)));
        // A tap with no page to show must give one notice; a tap that opens a page must give none.
        EXPECT_EQ(notices.size(), c.workPages == 0 ? 1u : 0u);
        // Puts this menu away so that the next case begins with an opening of its own.
        t.h.route(GUIID::DIALOG_SOCIAL_INTERACTION, R"({"c":1})");
        t.h.advance(0.1);
    }
}

TEST_F(SocialMenu, AnOpeningThatDoesNotDecodeStillOpensWithNothingToChoose)
{
    // One opening lacks the fields and the other has a number for the name; both end in the same
    // defaults.
    for (const char* opening : {R"({"o":1})", R"({"o":1,"w":1,"ai":[1],"n":5,"id":1})"}) {
        SCOPED_TRACE(opening);
        auto s = open(opening);
        ASSERT_NE(s, nullptr);
        // The start view with the work circle is what shows when nothing was decoded, although no
        // "w" was read.
        EXPECT_EQ(shown(*s), s->startView4.get());
        // An empty name and an id of 0, joined in the usual title format.
        EXPECT_EQ(SocialCaptions(*s->startView4)[0], " (0)");
        EXPECT_TRUE(s->workView.empty() && s->socialView.empty() && s->speakView.empty());
        t.h.route(GUIID::DIALOG_SOCIAL_INTERACTION, R"({"c":1})");
        t.h.advance(0.1);
    }
}

TEST_F(SocialMenu, CaptionsStayInsideANarrowScreen)
{
    // The fixture's own window is 844 points wide, so the narrow case needs a second harness.
    InteractionHarness narrow(568, 320);
    // Six ids form one page of six, which takes the eight-circle layout.
    auto s = narrow.open<ViewControllerForSocialAction>(GUIID::DIALOG_SOCIAL_INTERACTION,
                                                        R"({"o":1,"w":1,"ai":[)" + Ids(1, 6) + R"(],"n":"Анна","id":7})");
    ASSERT_NE(s, nullptr);
    s->showActionsOfType(TypeMainAction::work);
    narrow.h.advance(0.1);
    Action& page = *s->workView.at(0);
    for (auto& border : *page.actionsBorders1) {
        // A frame is given in its superview's coordinates, so it is converted from there to the
        // screen's view before it is compared.
        const ui::Rect r = border->superview()->convertRectTo(border->frame(), &s->view());
        // Plates keep 10 points from both edges, so they lie between 10 and 558; the small
        // tolerance takes up rounding.
        EXPECT_GE(r.minX(), 10 - 1e-6);
        EXPECT_LE(r.maxX(), 568 - 10 + 1e-6);
    }
}

TEST_F(SocialMenu, Snapshots)
{
    // Six work ids stay on one page, so the second picture shows a page with six actions and back
    // but no more entry.
    auto s = open(R"({"o":1,"w":1,"ai":[)" + Ids(1, 6) + R"(,20,21,22,30],"n":"Иван_Петров","id":42})");
    ASSERT_NE(s, nullptr);
    t.h.advance(0.5);
    auto start = t.h.snapshot("interaction_social_start");
    EXPECT_TRUE(start.ok) << start.message;
    ASSERT_TRUE(t.h.tap(SocialCircle(*s->startView4, 1)));
    t.h.advance(0.5);
    auto page = t.h.snapshot("interaction_social_work_page");
    EXPECT_TRUE(page.ok) << page.message;
}

// The longest target the message names (a 24-letter nick of the widest letters, a 32-bit
// id) on both start views and on a page of each kind: every text reads whole, or cut with
// an ellipsis at a readable size, in every window the fit check lays the menu out in.
TEST_F(SocialMenu, TheLongestTargetFitsEveryWindow)
{
    // Both start views carry the title, and each pass opens a fresh menu.
    for (int work : {1, 0}) {
        SCOPED_TRACE(work ? "with the work circle" : "without the work circle");
        // Twelve work ids give pages of 5, 5 and 2, the six social ids join into one page, and the
        // three speech ids fill another, so each kind has a page to show.
        auto s = open(R"({"o":1,"w":)" + std::to_string(work) + R"(,"ai":[)" + Ids(1, 12) + "," + Ids(20, 25) + "," +
                      Ids(30, 32) + R"(],"n":")" + longest::kNick + R"(","id":)" + longest::kCountText + "}");
        ASSERT_NE(s, nullptr);
        t.h.advance(0.5);
        // The report lists the texts that do not fit, so an empty one is the pass.
        EXPECT_EQ(t.h.fitReport("longest_social_start"), "") << "the start view";
        for (TypeMainAction kind : {TypeMainAction::work, TypeMainAction::social, TypeMainAction::speak}) {
            // Called directly because without the work circle there is nothing to tap for the work
            // pages, and their layout is still to be checked.
            s->showActionsOfType(kind);
            t.h.advance(0.5);
            EXPECT_EQ(t.h.fitReport("longest_social_page"), "") << "a page of kind " << static_cast<int>(kind);
        }
        // Ends this menu before the second pass opens it with the other start view.
        t.h.route(GUIID::DIALOG_SOCIAL_INTERACTION, R"({"c":1})");
        t.h.advance(0.1);
    }
}
