/*
 * Plays the hacking game through its real screen and checks how it ends, how its columns scroll
 * and what the seed decides. A test opens the screen with an optional time limit, Play reads the
 * wanted symbol from the live controller and taps the matching key, and ExpectOneHackingResult
 * checks the single post and the closing that follows. The post's "t" tells the endings apart: 0
 * for six right symbols, 1 for time running out, 2 for giving up and 3 for being detected.
 */
#include <gtest/gtest.h>

#include "MiniGameTestSupport.h"
#include "app/screens/minigames/HaxViewController.h"
#include "platform/ui/Label.h"

using GUIID = GUIManager::GUIID;

namespace {

// The controller stores the symbol with a line break behind it, which is cut off here to match the
// key names. The string must not be empty, or the length would wrap around.
std::string Target(const HaxViewController& s) { return s.correctData.substr(0, s.correctData.size() - 1); }

// Taps the column's target (or a wrong symbol) for each column until the game ends.
void Play(JobGame& g, const std::shared_ptr<HaxViewController>& s, const std::vector<bool>& right)
{
    // Stops early when the game ends, because detection can come before the list is used up and
    // the keys may then be gone.
    for (size_t k = 0; k < right.size() && !s->isFinished(); ++k) {
        g.h.advance(0.45);
        // Read afresh for each column, since a tap moves the game on to a new target.
        std::string symbol = Target(*s);
        // Any symbol but the target will do: "A", or "B" when the target is "A" itself.
        if (!right[k])
            symbol = symbol == "A" ? "B" : "A";
        ASSERT_TRUE(g.h.tap(g.h.find("key_" + symbol)));
    }
}

void ExpectOneHackingResult(JobGame& g, const char* json)
{
    // The count is checked before anything else because the lines below index the first post.
    ASSERT_EQ(g.posts.size(), 1u);
    EXPECT_EQ(g.posts[0].guiId, 4);
    EXPECT_EQ(g.posts[0].json, json);
    EXPECT_TRUE(g.posts[0].screenOpen) << "the result leaves before the screen closes";
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_HACK), nullptr);
    // Far longer than the limits used here, so a clock left running would show up as a second
    // post.
    g.h.advance(100);
    EXPECT_EQ(g.posts.size(), 1u) << "one result only";
}

}  // namespace

TEST(Hacking, SixRightSymbolsPassAndWrongOnesGetDetected)
{
    {
        JobGame g(1);
        auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":30})");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->dismissTouches);
        Play(g, s, {true, true, true, true, true, true});
        EXPECT_EQ(s->probability, 0);
        EXPECT_EQ(s->counterViews, 6);
        ExpectOneHackingResult(g, R"({"t":0})");
    }
    {
        JobGame g(1);
        auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":30})");
        Play(g, s, {false, false, false, false, false, false});
        // Wrong symbols raise the probability, which stays at 0 in a faultless game; six wrong
        // ones in a row are enough to be caught.
        EXPECT_GE(s->probability, 16);
        EXPECT_LT(s->counterViews, 6) << "detected before the sixth column";
        ExpectOneHackingResult(g, R"({"t":3})");
    }
}

TEST(Hacking, TimeOutAndGivingUpEndTheGame)
{
    {
        JobGame g(2);
        auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":3})");
        ASSERT_NE(s, nullptr);
        g.h.advance(2.5);
        // Whole seconds are shown: after 2.5 of 3 seconds two ticks have passed, leaving 1. The
        // third tick shows 0 and ends the game at once.
        EXPECT_EQ(s->labelTimer->text(), "1");
        EXPECT_TRUE(g.posts.empty());
        g.h.advance(0.5);
        EXPECT_EQ(s->labelTimer->text(), "0");
        ExpectOneHackingResult(g, R"({"t":1})");
    }
    {
        JobGame g(2);
        auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":30})");
        g.h.advance(0.5);
        ASSERT_TRUE(g.h.tap(g.h.find("closeView")));
        ExpectOneHackingResult(g, R"({"t":2})");
    }
    {
        // Without a limit the screen plays 45 seconds.
        JobGame g(2);
        auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1})");
        EXPECT_EQ(s->counter, 45);
        g.h.advance(44.5);
        EXPECT_TRUE(g.posts.empty());
        g.h.advance(0.5);
        ExpectOneHackingResult(g, R"({"t":1})");
    }
}

TEST(Hacking, TheColumnScrollsAndShowsItsTargetTwice)
{
    JobGame g(9);
    auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":30})");
    ASSERT_NE(s, nullptr);
    auto& first = *s->textViewsCollection[0];
    ASSERT_EQ(first.lines.size(), 31u);
    auto target = std::find_if(first.lines.begin(), first.lines.end(), [](auto& l) { return l.target; });
    ASSERT_NE(target, first.lines.end());
    EXPECT_EQ(target->symbol + "\n", s->correctData);
    // The target stands on two neighbouring lines of the column.
    EXPECT_EQ((target + 1)->symbol, target->symbol);
    EXPECT_EQ(s->textViewsCollection[1]->lines.size(), 3u) << "later columns show question marks";
    // The column loses a line about every 0.3 seconds, so 31 lines become 30 and then 29.
    g.h.advance(0.31);
    EXPECT_EQ(first.lines.size(), 30u);
    g.h.advance(0.3);
    EXPECT_EQ(first.lines.size(), 29u);
    // It starts over from its full text once it no longer overflows.
    ASSERT_TRUE(g.advanceUntil([&] { return first.lines.size() == 31u; }, 0.3, 200));
    // A tap stops the column; the next one starts moving.
    std::string symbol = s->correctData.substr(0, 1);
    g.h.tap(g.h.find("key_" + symbol));
    EXPECT_EQ(s->lettersLabels[0]->text(), symbol);
    // A copy, unlike the reference above it, so the later comparison can tell whether the stopped
    // column changed.
    auto frozen = first.lines;
    // The second column has gone from its 3 placeholder lines to a full 31 with the tap itself;
    // 1.2 seconds then take four lines, leaving 27.
    size_t next = s->textViewsCollection[1]->lines.size();
    EXPECT_EQ(next, 31u);
    g.h.advance(1.2);
    EXPECT_EQ(first.lines, frozen);
    EXPECT_EQ(s->textViewsCollection[1]->lines.size(), next - 4);
}

TEST(Hacking, SameSeedSameGameAndOtherSeedsOtherGames)
{
    // The first column and the outcome of the same taps.
    auto game = [](uint64_t seed) {
        JobGame g(seed);
        auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":30})");
        Play(g, s, {true, false, true, false, true, false});
        // An empty string stands for a game still undecided after the six taps, so equal seeds
        // must also agree on that.
        return std::make_pair(s->textViewsCollection[0]->lines, g.posts.empty() ? std::string() : g.posts[0].json);
    };
    EXPECT_EQ(game(77), game(77));
    const auto first = game(77).first;
    for (uint64_t seed : {78u, 1u, 2024u})
        EXPECT_NE(game(seed).first, first) << "seed " << seed;
}

TEST(Hacking, MidPlaySnapshot)
{
    JobGame g(4);
    auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":30})");
    Play(g, s, {true, true, true});
    ASSERT_TRUE(g.posts.empty());
    g.h.advance(0.35);
    EXPECT_TRUE(g.h.snapshot("jobs_hacking").ok);
}

TEST(Hacking, AScreenClosedByTheServerStopsItsClocks)
{
    JobGame g(2);
    auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":2})");
    ASSERT_NE(s, nullptr);
    g.h.advance(0.5);
    g.h.route(GUIID::DIALOG_HACK, R"({"c":1})");
    auto lines = s->textViewsCollection[0]->lines;
    // Well past the 2 second limit, so a countdown still running would have posted a time-out.
    g.h.advance(10);
    EXPECT_TRUE(g.posts.empty());
    EXPECT_EQ(s->textViewsCollection[0]->lines, lines) << "the column stops";
    EXPECT_FALSE(s->timer->isValid());
    EXPECT_FALSE(s->scroll->isValid());
}

TEST(Hacking, LaterDataAndABadOpeningChangeNothing)
{
    JobGame g(2);
    // A limit of the wrong type counts as none given, so the screen falls back to 45 seconds.
    auto s = g.open<HaxViewController>(GUIID::DIALOG_HACK, R"({"o":1,"i":"x"})");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->counter, 45) << "plays with the default limit";
    // The limit is taken from the opening message alone; a valid one sent later is ignored.
    g.h.route(GUIID::DIALOG_HACK, R"({"i":3})");
    EXPECT_EQ(s->counter, 45);
    EXPECT_TRUE(g.posts.empty());
}
