// The job mini-games in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1 in this process: the server opens each game with its
// GUI-JSON packet, the test plays it by taps on the kit's clock to a pass and to a fail,
// and the server must receive the game's result once. The kit's clock moves only when
// the test steps it; real time is spent only in bounded waits for the other threads.
//
//   1. playing each game, and the table of the four
//   2. the fixture: the shared headless app with its server (tests/support)

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/screens/minigames/DanceViewController.h"
#include "app/screens/minigames/HaxViewController.h"
#include "app/screens/minigames/MiniGameKit.h"
#include "app/screens/minigames/PipesViewController.h"
#include "app/screens/minigames/ViewControllerForSawmill.h"
#include "app/screens/minigames/WireButtons.h"
#include "app/screens/minigames/WiresViewController.h"
#include "tests/screens_minigames/PipesTestSupport.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

// ---- 1. playing each game ----

void PlaySawmill(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    auto s = std::dynamic_pointer_cast<ViewControllerForSawmill>(vc);
    ASSERT_NE(s, nullptr);
    const auto marks = s->allMarks;
    ASSERT_EQ(marks.size(), 6u);
    // A pass hits every mark as the edge reaches it; a fail lets every one go by.
    for (size_t k = 0; pass && k < marks.size(); ++k) {
        ASSERT_TRUE(AdvanceUntil([&] { return s->fillEdge() >= marks[k]->frame().minX() + 3; }, 0.01));
        ASSERT_TRUE(Tap(Find("sawButton")));
    }
    ASSERT_TRUE(AdvanceUntil(Posted));
}

void PlayHacking(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    auto s = std::dynamic_pointer_cast<HaxViewController>(vc);
    ASSERT_NE(s, nullptr);
    // Each column's target (or another symbol) once it has scrolled a little.
    for (int k = 0; k < 6 && !s->isFinished(); ++k) {
        Advance(0.45);
        std::string symbol = s->correctData.substr(0, s->correctData.size() - 1);
        if (!pass)
            symbol = symbol == "A" ? "B" : "A";
        ASSERT_TRUE(Tap(Find("key_" + symbol)));
    }
    ASSERT_TRUE(AdvanceUntil(Posted));
}

int WirePartner(const WireViewController& s, int left)
{
    for (int r = 0; r < 5; ++r)
        if (s.rightButtons[r]->lineColor == s.leftButtons[left]->lineColor)
            return r;
    return -1;
}

void PlayWires(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    auto s = std::dynamic_pointer_cast<WireViewController>(vc);
    ASSERT_NE(s, nullptr);
    // A pass joins all five wires; a fail joins one and lets the clock run out.
    for (int k = 0; k < (pass ? 5 : 1); ++k) {
        const int right = WirePartner(*s, k);
        ASSERT_GE(right, 0);
        ASSERT_TRUE(Tap(Find("left" + std::to_string(k))));
        Advance(0.2);
        ASSERT_TRUE(Tap(Find("right" + std::to_string(right))));
        Advance(0.2);
    }
    ASSERT_TRUE(AdvanceUntil(Posted, 0.05));
}

void PlayPipes(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    ASSERT_NE(std::dynamic_pointer_cast<PipesViewController>(vc), nullptr);
    // A pass lays the whole pipeline and lets the water run through it; a fail leaves
    // the last cell empty and gives up with the exit button.
    const auto& steps = PipesViewController::solution();
    for (size_t i = 0; i + (pass ? 0 : 1) < steps.size(); ++i) {
        const std::string cell = "cell" + std::to_string(steps[i].cell);
        ASSERT_TRUE(Tap(Find(steps[i].pipe.type == PipeType::line ? "choiceLine" : "choiceCorner")));
        Advance(0.15);
        ASSERT_TRUE(Tap(Find(cell)));
        Advance(0.15);
        for (int t = PipeQuarterTurns(steps[i].pipe); t > 0; --t) {
            ASSERT_TRUE(Tap(Find(cell)));
            Advance(0.35);  // apart, so two taps are not one double tap
        }
    }
    if (!pass) {
        ASSERT_TRUE(Tap(Find("exitButton")));
    }
    ASSERT_TRUE(AdvanceUntil(Posted, 0.05));
}

struct Outcome {
    std::string opening;  // what the server sends to open the game
    std::string result;   // what it must receive back
};

struct GameCase {
    const char* name;
    GUIID id;
    void (*play)(const std::shared_ptr<ui::ViewController>&, bool pass);
    Outcome pass, fail;
};

const GameCase kGames[] = {
    {"sawmill", GUIID::DIALOG_SAWMILL, PlaySawmill, {R"({"o":1})", R"({"t":0,"r":1})"},
     {R"({"o":1})", R"({"t":0,"r":0})"}},
    // Seed 1 gets wrong symbols detected before the sixth column.
    {"hacking", GUIID::DIALOG_HACK, PlayHacking, {R"({"o":1,"i":30})", R"({"t":0})"},
     {R"({"o":1,"i":30})", R"({"t":3})"}},
    {"wires", GUIID::DIALOG_WIRES, PlayWires, {R"({"o":1,"i":30})", R"({"t":0,"a":5})"},
     {R"({"o":1,"i":3})", R"({"t":0,"a":1})"}},
    {"pipes", GUIID::DIALOG_PIPES, PlayPipes, {R"({"o":1})", R"({"r":1})"}, {R"({"o":1})", R"({"r":0})"}},
};

// ---- 2. the fixture ----

class ServerOpensMiniGames : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        RegisterMiniGameScreens();
        LaunchWorld("minigames-test");
    }
    static void TearDownTestSuite() { EndWorld(); }
};

}  // namespace

TEST_F(ServerOpensMiniGames, EachGamePlayedToAPassAndAFailSendsTheServerOneResultBeforeItCloses)
{
    const PeerAddress client = Joined()->address;
    const uint64_t seed = 1;
    for (const GameCase& game : kGames) {
        for (bool pass : {true, false}) {
            SCOPED_TRACE(std::string(game.name) + (pass ? " to a pass" : " to a fail"));
            const Outcome& outcome = pass ? game.pass : game.fail;
            const int raw = GUIManager::rawValue(game.id);
            const size_t before = gWorld->join->GuiJsonReceived().size();
            gWorld->posts.clear();
            minigames::SeedRandom(seed);

            ASSERT_TRUE(gWorld->join->SendGuiJson(client, static_cast<uint16_t>(raw), outcome.opening));
            ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(game.id) != nullptr; }))
                << "the server's packet opens the game";
            const std::shared_ptr<ui::ViewController> screen = GUIManager::shared().interfaces[raw];
            game.play(screen, pass);
            if (HasFatalFailure())
                return;

            ASSERT_EQ(gWorld->posts.size(), 1u);
            EXPECT_EQ(gWorld->posts[0].guiId, raw);
            EXPECT_EQ(gWorld->posts[0].json, outcome.result);
            EXPECT_TRUE(gWorld->posts[0].screenOpen) << "the result leaves before the screen closes";
            ASSERT_TRUE(FramesUntil([&] { return ReceivedFor(game.id, before) > 0; })) << "the server gets it";
            EXPECT_EQ(GUIManager::shared().screen(game.id), nullptr) << "the game closed itself";
            // Nothing more, however long the game's clocks would have run.
            Advance(60);
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(Frame());
            EXPECT_EQ(gWorld->posts.size(), 1u);
            const auto& received = gWorld->join->GuiJsonReceived();
            ASSERT_EQ(received.size(), before + 1) << "the server gets one GUI-JSON packet";
            EXPECT_EQ(received[before].screen, raw);
            EXPECT_EQ(received[before].text, outcome.result);
            EXPECT_EQ(received[before].sender, client);
        }
    }
}

// The dance game does not close itself: it reports every judged tap, and its result when
// the time runs out, and the server closes it.
TEST_F(ServerOpensMiniGames, TheDanceGameReportsItsTapsAndItsResultAndTheServerClosesIt)
{
    const PeerAddress client = Joined()->address;
    const int raw = GUIManager::rawValue(GUIID::DIALOG_DANCE);
    const size_t before = gWorld->join->GuiJsonReceived().size();
    gWorld->posts.clear();
    minigames::SeedRandom(5);
    ASSERT_TRUE(gWorld->join->SendGuiJson(client, static_cast<uint16_t>(raw), R"({"o":1,"ti":8,"e":0,"ne":10,"g":5,"ng":100})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_DANCE) != nullptr; }));
    auto d = std::dynamic_pointer_cast<DanceViewController>(GUIManager::shared().interfaces[raw]);
    ASSERT_NE(d, nullptr);
    DanceView& v = *d->mainView;
    // Just after the circle's first move: a tap on its button hits, another button misses.
    ASSERT_TRUE(AdvanceUntil([&] { return v.circle().type.has_value(); }, 0.02, 10));
    const MoveButton::MoveType shown = *v.circle().type;
    MoveButton* hit = nullptr;
    MoveButton* miss = nullptr;
    for (MoveButton* b : {&v.handLeft(), &v.handRight(), &v.legLeft(), &v.legRight()})
        (b->type == shown ? hit : miss) = b;
    ASSERT_TRUE(hit && miss);
    ASSERT_TRUE(Tap(hit));
    ASSERT_TRUE(Tap(miss));
    ASSERT_TRUE(AdvanceUntil([] { return gWorld->posts.size() == 3; }, 0.05, 10));
    ASSERT_TRUE(FramesUntil([&] { return ReceivedFor(GUIID::DIALOG_DANCE, before) == 3; })) << "the server gets all three";
    const auto& received = gWorld->join->GuiJsonReceived();
    const std::vector<std::string> expected = {R"({"t":1})", R"({"t":2})", R"({"cl":1,"b":5,"e":5})"};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(received[before + k].screen, raw);
        EXPECT_EQ(received[before + k].text, expected[k]);
        EXPECT_EQ(received[before + k].sender, client);
    }
    EXPECT_NE(GUIManager::shared().screen(GUIID::DIALOG_DANCE), nullptr) << "the game waits for the server";
    ASSERT_TRUE(gWorld->join->SendGuiJson(client, static_cast<uint16_t>(raw), R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_DANCE) == nullptr; }));
    Advance(30);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(gWorld->posts.size(), 3u) << "a closed game sends nothing more";
}
