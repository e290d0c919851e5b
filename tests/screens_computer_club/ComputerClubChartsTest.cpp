// The club's charts: asked for with t 4 and shown 0.3 s later from what the server sent by
// then; the rating, the player's own row and place badge, the game list and back.
#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "ClubTestSupport.h"
#include "app/screens/computer_club/ClubTableCells.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/PixelFloor.h"

namespace {
GamesTableViewCell* Row(ComputereClubViewController& c, int r)
{
    return dynamic_cast<GamesTableViewCell*>(c.gameTableView->cellForRow({0, r}));
}
bool Shown(const std::shared_ptr<ui::View>& v, ComputereClubViewController& c) { return v->superview() == &c.view(); }
}  // namespace

TEST(ComputerClubCharts, TheChartsButtonAsksOnceAndShowsWhatArrivedByThen)
{
    ClubHarness f;
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(f.tap(c->chartsButton.get()));
    ASSERT_TRUE(f.tap(c->chartsButton.get()));
    EXPECT_EQ(f.sent(), (Strings{R"({"t":4})"}));
    EXPECT_FALSE(c->inCharts()) << "not before 0.3 s";
    f.reply(clubfixture::kCharts);
    f.h.advance(0.2);
    ASSERT_TRUE(c->inCharts());
    EXPECT_EQ(c->gamesCollectionView->superview(), nullptr);
    EXPECT_TRUE(Shown(c->backButton, *c));
    // Two values per player: four players of game 0.
    ASSERT_EQ(c->gameTableView->numberOfRows(0), 4);
    const char* names[] = {"IVAN_PETROV", "MARIA_SOKOLOVA", "OLEG_FROLOV", "ANNA_KIM"};
    const char* wins[] = {"120", "96", "71", "40"};
    const char* medals[] = {"firstPlaceView", "secondPlaceView", "thirdPlaceView"};
    for (int r = 0; r < 4; ++r) {
        auto* row = Row(*c, r);
        ASSERT_NE(row, nullptr) << r;
        EXPECT_EQ(row->posistionLabel->text(), std::to_string(r + 1));
        EXPECT_EQ(row->nameLabel->text(), names[r]);
        EXPECT_EQ(row->countWinsLabel->text(), wins[r]);
        EXPECT_EQ(row->gameView->image(), ui::Image::named("teamFightView"));
        EXPECT_EQ(row->placeView->image(), r < 3 ? ui::Image::named(medals[r]) : nullptr);
    }
    EXPECT_EQ(c->likeCellView->nameLabel->text(), "IVAN_PETROV");
    EXPECT_EQ(c->likeCellView->posistionLabel->text(), "2");
    EXPECT_EQ(c->likeCellView->countWinsLabel->text(), "40");
    // Second place: the cup with the game's caption, no ribbon.
    EXPECT_EQ(c->place, 2);
    EXPECT_TRUE(Shown(c->trophyPlaceView, *c));
    EXPECT_EQ(c->trophyPlaceView->image(), ui::Image::named("forSecondPlaceView"));
    EXPECT_FALSE(Shown(c->lentochkaView, *c));
    EXPECT_EQ(c->inGameLabel->text(), "В ИГРЕ");
    EXPECT_EQ(c->inGameTextLabel->text(), "«КОМАНДНОЕ СРАЖЕНИЕ»");
}

TEST(ComputerClubCharts, TheBadgeFollowsThePlace)
{
    struct Case {
        const char* answer;
        bool cup, ribbon;
        const char* placeText;
        const char* ownPlace;
    };
    for (const Case& k : {Case{R"({"yt":[7],"yg":[3]})", false, true, "7 место", "7"},
                          Case{R"({"yt":[0],"yg":[0]})", false, false, "", "0"},
                          Case{R"({"yt":[1],"yg":[90]})", true, false, "", "1"},
                          // Nothing arrived in time: no place, no badge, nothing read past the lists.
                          Case{R"({"pa":[1]})", false, false, "", ""}}) {
        SCOPED_TRACE(k.answer);
        ClubHarness f;
        auto* c = f.openCharts(k.answer);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->inCharts());
        EXPECT_EQ(Shown(c->trophyPlaceView, *c), k.cup);
        EXPECT_EQ(Shown(c->lentochkaView, *c), k.ribbon);
        EXPECT_EQ(Shown(c->confiteView, *c), k.ribbon);
        EXPECT_EQ(Shown(c->youTakeLabel, *c), k.ribbon);
        EXPECT_EQ(Shown(c->inGameLabel, *c), k.cup || k.ribbon);
        if (k.ribbon) {
            EXPECT_EQ(c->youTakeTextLabel->text(), k.placeText);
            EXPECT_EQ(c->youTakeLabel->text(), "ВЫ ЗАНИМАЕТЕ");
        }
        EXPECT_EQ(c->likeCellView->posistionLabel->text(), k.ownPlace);
        EXPECT_EQ(c->gameTableView->numberOfRows(0), 0);
    }
}

TEST(ComputerClubCharts, TheGameListSwitchesTheRatingAndTheOwnRow)
{
    ClubHarness f;
    auto* c = f.openCharts();
    ASSERT_NE(c, nullptr);
    ui::Button& gameButton = *c->titleTableView->gameButton;
    ASSERT_TRUE(f.tap(&gameButton));
    EXPECT_EQ(gameButton.currentTitle(), "ИГРА△");
    EXPECT_TRUE(gameButton.isSelected());
    ASSERT_EQ(c->sortTableView->superview(), c->gameTableView.get());
    ASSERT_EQ(c->sortTableView->numberOfRows(0), 6);
    auto* race = dynamic_cast<SortTableViewCell*>(c->sortTableView->cellForRow({0, 5}));
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->gameNameLabel->text(), "Гонки");
    ASSERT_TRUE(f.tap(race));
    EXPECT_EQ(race->backgroundColor(), computerclub::kRowSelected);
    EXPECT_EQ(c->typeOfGame, 5);
    EXPECT_EQ(c->inGameTextLabel->text(), "«ГОНКИ»");
    ASSERT_EQ(c->gameTableView->numberOfRows(0), 5);
    for (int r = 0; r < 5; ++r) {
        ASSERT_NE(Row(*c, r), nullptr);
        EXPECT_EQ(Row(*c, r)->gameView->image(), ui::Image::named("raceFightView"));
    }
    EXPECT_EQ(Row(*c, 2)->nameLabel->text(), "IVAN_PETROV");
    EXPECT_EQ(Row(*c, 3)->placeView->image(), nullptr);
    EXPECT_EQ(c->likeCellView->gameView->image(), ui::Image::named("raceFightView"));
    EXPECT_EQ(c->likeCellView->countWinsLabel->text(), "17");
    EXPECT_EQ(c->likeCellView->posistionLabel->text(), "3");
    EXPECT_EQ(c->place, 3);
    EXPECT_EQ(c->trophyPlaceView->image(), ui::Image::named("forSecondPlaceView")) << "the badge stays as drawn";
    EXPECT_EQ(c->sortTableView->superview(), c->gameTableView.get()) << "the list stays open";

    // Another game: the earlier row goes back to translucent white.
    auto* derby = c->sortTableView->cellForRow({0, 2});
    ASSERT_NE(derby, nullptr);
    ASSERT_TRUE(f.tap(derby));
    EXPECT_EQ(c->sortTableView->cellForRow({0, 5})->backgroundColor(), computerclub::kRowDeselected);
    EXPECT_EQ(c->gameTableView->numberOfRows(0), 0) << "an empty list gives an empty table";

    ASSERT_TRUE(f.tap(&gameButton));
    EXPECT_EQ(gameButton.currentTitle(), "ИГРА▽");
    EXPECT_FALSE(gameButton.isSelected());
    EXPECT_EQ(c->sortTableView->superview(), nullptr);
    EXPECT_TRUE(f.sent().empty());
}

TEST(ComputerClubCharts, BackShowsTheCardsWithoutTheHelpButton)
{
    ClubHarness f;
    auto* c = f.openCharts();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(f.tap(c->backButton.get()));
    EXPECT_FALSE(c->inCharts());
    EXPECT_EQ(c->gamesCollectionView->superview(), &c->view());
    EXPECT_EQ(c->backButton->superview(), nullptr);
    EXPECT_EQ(c->likeCellView->superview(), nullptr);
    EXPECT_EQ(c->infoButton->superview(), nullptr);
    EXPECT_NE(f.card(0), nullptr);
    // The charts again: asked again, rebuilt from game 0.
    ASSERT_TRUE(f.tap(c->chartsButton.get()));
    f.h.advance(0.3);
    EXPECT_TRUE(c->inCharts());
    EXPECT_EQ(f.sent(), (Strings{R"({"t":4})"}));
}

TEST(ComputerClubCharts, AClosedClubIgnoresItsPendingCharts)
{
    ClubHarness f;
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(f.tap(c->chartsButton.get()));
    f.reply(R"({"c":1})");
    EXPECT_EQ(f.club(), nullptr);
    f.h.advance(0.5);  // the delayed setup finds no screen
}

TEST(ComputerClubCharts, SnapshotsAt1280x720)
{
    for (const char* answer : {clubfixture::kCharts, R"({"yt":[7],"yg":[3],"t0":["Ivan_Petrov",3]})"}) {
        ClubHarness f(uiharness::WindowPixels{1280, 720});
        auto* c = f.openCharts(answer);
        ASSERT_NE(c, nullptr);
        if (answer == clubfixture::kCharts) {
            ASSERT_TRUE(f.tap(c->titleTableView->gameButton.get()));
        }
        f.h.advance(0.5);
        auto r = f.h.snapshot(answer == clubfixture::kCharts ? "computer_club_charts_cup_1280x720"
                                                              : "computer_club_charts_ribbon_1280x720");
        EXPECT_TRUE(r.ok) << r.message;
    }
}

// The badge of an earlier opening does not stay beside the new one.
TEST(ComputerClubCharts, ReopenedChartsShowOnlyTheNewBadge)
{
    ClubHarness f;
    auto* c = f.openCharts(R"({"yt":[2],"yg":[40]})");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Shown(c->trophyPlaceView, *c));
    ASSERT_TRUE(f.tap(c->backButton.get()));
    ASSERT_TRUE(f.tap(c->chartsButton.get()));
    f.reply(R"({"yt":[7],"yg":[3]})");
    f.h.advance(0.3);
    ASSERT_TRUE(c->inCharts());
    EXPECT_TRUE(Shown(c->lentochkaView, *c));
    EXPECT_FALSE(Shown(c->trophyPlaceView, *c)) << "no cup beside the ribbon";
    ASSERT_TRUE(f.tap(c->backButton.get()));
    ASSERT_TRUE(f.tap(c->chartsButton.get()));
    f.reply(R"({"yt":[0],"yg":[0]})");
    f.h.advance(0.3);
    EXPECT_FALSE(Shown(c->lentochkaView, *c));
    EXPECT_FALSE(Shown(c->confiteView, *c));
    EXPECT_FALSE(Shown(c->inGameLabel, *c));
}

// The longest nicknames and win counts the server sends, the player's own among them: the
// lobby, the rating and the player's row read whole in every window, but for the nicks: no
// row holds 24 of the widest capitals at the least size, and a nick is cut at its end on
// its line (ANickIsNeverBrokenInsideItself), never broken.
TEST(ComputerClubCharts, TheLongestNicksAndCountsFitEveryWindow)
{
    const std::string& nick = longest::kNick;
    const std::string& wins = longest::kCountText;
    ClubHarness f(uiharness::WindowPixels{1280, 720});
    auto* c = f.openAs(nick, wins + "," + wins);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(f.h.fitReport("longest_computer_club_lobby"), "") << "the lobby";
    ASSERT_TRUE(f.showCharts(*c, {{nick, wins}, {nick, wins}}, wins));
    EXPECT_EQ(c->likeCellView->nameLabel->text(), ui::Uppercased(nick));
    EXPECT_EQ(longest::WithoutNickCutAtItsEnd(f.h.fitReport("longest_computer_club_charts"), ui::Uppercased(nick)), "")
        << "the charts";
}

// The game list drops down inside the table: every game's full name reads whole in every
// window the fit check lays the charts out in, at 8 pixels or more, and the charts fit each
// of them.
TEST(ComputerClubCharts, TheGameListReadsEveryGamesFullNameInEveryWindow)
{
    for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        ClubHarness f(pixels);
        auto* c = f.openGameList();
        ASSERT_NE(c, nullptr);
        const ui::Rect table = c->gameTableView->convertRectTo(c->gameTableView->bounds(), nullptr);
        ASSERT_EQ(c->sortTableView->numberOfRows(0), 6);
        for (int r = 0; r < 6; ++r) {
            auto* cell = dynamic_cast<SortTableViewCell*>(c->sortTableView->cellForRow({0, r}));
            ASSERT_NE(cell, nullptr);
            const ui::Label& name = *cell->gameNameLabel;
            SCOPED_TRACE(name.text());
            EXPECT_TRUE(name.textFitsBounds());
            const ui::Rect drawn = name.convertRectTo(name.drawnTextRect(), nullptr);
            EXPECT_LE(drawn.maxX(), table.maxX() + 0.5) << "past the table's edge, which cuts it";
            const ui::Rect row = cell->convertRectTo(cell->bounds(), nullptr);
            EXPECT_LE(drawn.maxX(), row.maxX() - 4) << "no margin at the list's right edge";
            EXPECT_GE(name.effectiveFontSize(), ui::LeastReadableFontSize(name) - 1e-6);
            // One size for every row, that of the name that needs the smallest.
            auto* first = dynamic_cast<SortTableViewCell*>(c->sortTableView->cellForRow({0, 0}));
            EXPECT_DOUBLE_EQ(name.effectiveFontSize(), first->gameNameLabel->effectiveFontSize());
            for (const std::string& line : name.drawnLines())
                EXPECT_TRUE(line.empty() || (line.front() != ' ' && line.back() != ' ' &&
                                             name.text().find(line) != std::string::npos &&
                                             (name.text().size() == line.size() ||
                                              name.text().find(line + " ") != std::string::npos ||
                                              name.text().find(" " + line) != std::string::npos)))
                    << "a line broken inside a word: " << line;
        }
        pixelfloor::ExpectEveryTextAtTheFloor(f.h);
        EXPECT_EQ(f.h.fitReport("computer_club_game_list"), "");
    }
}

namespace {
// The nick labels of the player's own row and of the rating's first rows.
std::vector<const ui::Label*> NickLabels(ComputereClubViewController& c, int rows)
{
    std::vector<const ui::Label*> names = {c.likeCellView->nameLabel.get()};
    for (int r = 0; r < rows; ++r)
        if (GamesTableViewCell* row = Row(c, r))
            names.push_back(row->nameLabel.get());
    return names;
}

using Club = ComputereClubViewController;

// A rating of the nicks, each with 33 wins.
std::vector<ClubHarness::Player> RatingOf(const Strings& nicks)
{
    std::vector<ClubHarness::Player> top;
    for (const std::string& n : nicks)
        top.push_back({n, "33"});
    return top;
}

// Runs check(f, c) on the club opened as the player, its rating shown, in each window the
// fit check lays it out in, under the window's size; a fatal failure ends the run there.
template <class Check>
void InEachFitWindow(const std::string& me, const std::vector<ClubHarness::Player>& top, Check&& check)
{
    for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        ClubHarness f(pixels);
        auto* c = f.openAs(me);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(f.showCharts(*c, top));
        check(f, *c);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
}  // namespace

// A usual nickname has no spaces: in every window it reads whole on one line and at a
// readable size, in the rating and in the player's own row, never broken inside the word.
TEST(ComputerClubCharts, AUsualNickReadsWholeOnOneLineInEveryWindow)
{
    const Strings nicks = {"Anna_Kuznetsova", "Nikita_Kuznetsov", "Petr_Sidorov", "Elena_Smirnova"};
    InEachFitWindow("Nikita_Kuznetsov", RatingOf(nicks), [&](ClubHarness& f, Club& c) {
        const std::vector<const ui::Label*> names = NickLabels(c, static_cast<int>(nicks.size()));
        ASSERT_EQ(names.size(), nicks.size() + 1);
        for (const ui::Label* name : names) {
            SCOPED_TRACE(name->text());
            EXPECT_EQ(name->drawnLines(), Strings{name->text()});
            EXPECT_TRUE(name->textFitsBounds());
            // Readable: capitals at least 8 pixels tall, at no less than the least size.
            EXPECT_GE(name->effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_GE(name->drawnTextRect().height() * f.h.window().scale(), 8);
        }
    });
}

// A nickname is never broken inside itself, in the rating and in the player's own row, in
// every window: on one line, shrunk no further than the least readable size, and only a nick
// that line cannot hold at that size is cut at its end with an ellipsis.
TEST(ComputerClubCharts, ANickIsNeverBrokenInsideItself)
{
    for (const std::string& nick : {std::string("Aleksandr_Konstantinovic"), longest::kNick}) {
        SCOPED_TRACE(nick);
        InEachFitWindow(nick, {{nick, "120"}, {"Petr_Sidorov", "96"}}, [](ClubHarness&, Club& c) {
            const std::vector<const ui::Label*> names = NickLabels(c, 2);
            ASSERT_EQ(names.size(), 3u);
            for (const ui::Label* name : names) {
                const std::string text = name->text();
                SCOPED_TRACE(text);
                const std::vector<std::string> lines = name->drawnLines();
                ASSERT_EQ(lines.size(), 1u) << lines.size() << " lines";
                EXPECT_GE(name->effectiveFontSize(), ui::LeastReadableFontSize(*name) - 0.01);
                const ui::Font least = name->font().withSize(ui::LeastReadableFontSize(*name));
                if (ui::MeasureText(ui::AttributedString(text), least, 0, 1).width <= name->bounds().width()) {
                    EXPECT_EQ(lines[0], text);
                } else {
                    EXPECT_DOUBLE_EQ(name->effectiveFontSize(), ui::LeastReadableFontSize(*name));
                    EXPECT_TRUE(lines[0].starts_with(text.substr(0, 5))) << lines[0];
                    EXPECT_TRUE(lines[0].ends_with("…")) << lines[0];
                }
            }
        });
    }
}

// The rows of one rating draw their nicks at one size, the largest at which each nick of the
// list fits its row: a long nick does not shrink alone beside a short one at full size.
TEST(ComputerClubCharts, TheRatingsNicksReadAtOneSize)
{
    const Strings nicks = {"Aleksandr_Konstantinovic", "Petr_Sidorov", "Anna_Kuznetsova"};
    InEachFitWindow("Petr_Sidorov", RatingOf(nicks), [&](ClubHarness&, Club& c) {
        std::vector<const ui::Label*> rows;
        for (int r = 0; r < static_cast<int>(nicks.size()); ++r)
            if (GamesTableViewCell* row = Row(c, r))
                rows.push_back(row->nameLabel.get());
        ASSERT_EQ(rows.size(), nicks.size());
        const double size = rows[0]->effectiveFontSize();
        double widest = 0;
        for (const ui::Label* name : rows) {
            SCOPED_TRACE(name->text());
            EXPECT_DOUBLE_EQ(name->effectiveFontSize(), size);
            const ui::Font drawn = name->font().withSize(name->effectiveFontSize());
            widest = std::max(widest, ui::MeasureText(ui::AttributedString(name->text()), drawn, 0, 1).width /
                                          name->bounds().width());
        }
        // The size is the full one, the one the longest nick needs, or the least size where
        // it is cut.
        if (size > ui::kMinimumReadableFontSize + 0.01 && size < computerclub::PlayerNameSize(c.size, 13) - 0.01)
            EXPECT_GT(widest, 0.9) << "size " << size;
    });
}

// The title strip's captions stand clearly apart in every window (about 20 pixels at
// 800x600), the game button's open and closed.
TEST(ComputerClubCharts, TheTitleCaptionsStandApartInEveryWindow)
{
    for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        ClubHarness f(pixels);
        auto* c = f.openCharts();
        ASSERT_NE(c, nullptr);
        TitleTableView& title = *c->titleTableView;
        for (bool open : {false, true}) {
            SCOPED_TRACE(open ? "open" : "closed");
            if (open) {
                ASSERT_TRUE(f.tap(title.gameButton.get()));
                f.h.advance(0.1);
            }
            const ui::Label* captions[] = {title.posistionLabel.get(), title.nameLabel.get(),
                                           &title.gameButton->titleLabel(), title.countWinsLabel.get()};
            for (int i = 0; i + 1 < 4; ++i) {
                const ui::Rect left = captions[i]->convertRectTo(captions[i]->drawnTextRect(), nullptr);
                const ui::Rect right = captions[i + 1]->convertRectTo(captions[i + 1]->drawnTextRect(), nullptr);
                EXPECT_GE(right.minX() - left.maxX(), 14) << captions[i]->text() << " | " << captions[i + 1]->text();
            }
        }
    }
}

namespace {
double Luminance(const std::array<uint8_t, 4>& p)
{
    auto channel = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
}
}  // namespace

// The medals carry the white place digits of the rows: the disc under a digit is dark enough
// for white to read (a contrast of at least 3 to 1), and the picture has no digit of its own
// showing beside the row's.
TEST(ComputerClubCharts, TheMedalsDigitsReadWhiteOnTheirDiscs)
{
    ClubHarness f(uiharness::WindowPixels{1280, 720});
    auto* c = f.openCharts();
    ASSERT_NE(c, nullptr);
    f.h.advance(0.5);
    f.h.pixelAt(0, 0);  // settles and renders
    const ui::Window& w = f.h.window();
    auto pixelAt = [&w](double x, double y) {
        const int px = std::clamp(static_cast<int>(x * w.scale()), 0, w.pixelWidth() - 1);
        const int py = std::clamp(static_cast<int>(y * w.scale()), 0, w.pixelHeight() - 1);
        const uint8_t* p = w.pixels() + (static_cast<size_t>(py) * w.pixelWidth() + px) * 4;
        return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("medal " + std::to_string(r + 1));
        GamesTableViewCell* row = Row(*c, r);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->posistionLabel->text(), std::to_string(r + 1));
        const ui::Rect medal = f.h.frameInWindow(row->placeView.get());
        const double d = std::min(medal.width(), medal.height()), half = 0.3 * d;
        std::vector<double> disc;
        int ink = 0;
        for (double y = medal.midY() - half; y <= medal.midY() + half; y += 0.5)
            for (double x = medal.midX() - half; x <= medal.midX() + half; x += 0.5) {
                const std::array<uint8_t, 4> p = pixelAt(x, y);
                const double l = Luminance(p);
                if (l > 0.8)
                    continue;  // the row's white digit
                disc.push_back(l);
                ink += l < 0.03;
            }
        ASSERT_FALSE(disc.empty());
        std::sort(disc.begin(), disc.end());
        const double median = disc[disc.size() / 2];
        EXPECT_GE(1.05 / (median + 0.05), 3.0) << "white on a disc of luminance " << median;
        EXPECT_EQ(ink, 0) << "dark ink on the medal";
    }
}

// The game list opens under its button, its left edge on the button's, in every window: the
// list opened there, and the list left open while the window changes to it.
TEST(ComputerClubCharts, TheGameListOpensAlignedWithItsButtonInEveryWindow)
{
    const auto aligned = [](ClubHarness& f, ComputereClubViewController& c) -> testing::AssertionResult {
        if (c.sortTableView->superview() != c.gameTableView.get())
            return testing::AssertionFailure() << "the list is not open";
        const ui::Rect b = f.h.frameInWindow(c.titleTableView->gameButton.get());
        const ui::Rect list = f.h.frameInWindow(c.sortTableView.get());
        if (std::fabs(list.minX() - b.minX()) > 0.01 || std::fabs(list.minY() - b.maxY()) > 0.01)
            return testing::AssertionFailure() << "the list at (" << list.minX() << ", " << list.minY()
                                               << "), its button's left and bottom at (" << b.minX() << ", "
                                               << b.maxY() << ")";
        return testing::AssertionSuccess();
    };
    for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        ClubHarness f(pixels);
        auto* c = f.openGameList();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(aligned(f, *c)) << "opened in this window";
    }
    ClubHarness f;
    auto* c = f.openGameList();
    ASSERT_NE(c, nullptr);
    for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        f.h.resizeWindow(pixels);
        EXPECT_TRUE(aligned(f, *c)) << "open while the window changed to this one";
    }
}

// The ribbon keeps its picture's shape in every window, the place written on its band.
TEST(ComputerClubCharts, TheRibbonKeepsItsPicturesShapeInEveryWindow)
{
    for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        ClubHarness f(pixels);
        auto* c = f.openCharts(R"({"yt":[7],"yg":[3]})");
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Shown(c->lentochkaView, *c));
        const ui::ImageView& ribbon = *c->lentochkaView;
        ASSERT_TRUE(ribbon.image() && !ribbon.image()->isMissing());
        const ui::Size art = ribbon.image()->size();
        const ui::Rect r = ribbon.frame();
        EXPECT_NEAR(r.width() / r.height(), art.width / art.height, 0.01);
        // The band is the picture's upper four fifths.
        const ui::Rect place = c->youTakeTextLabel->frame();
        EXPECT_GE(place.minY(), r.minY());
        EXPECT_LE(place.maxY(), r.minY() + 0.8 * r.height());
    }
}

// A window of another layout class (a phone's 1280x720, a wide phone's 1600x640) lays the
// charts out as an opening there does: the rows' heights, the rows, the title strip, the
// player's own row and the game list, their frames and fonts.
TEST(ComputerClubCharts, AResizeToAnotherClassLaysTheChartsOutAsAnOpeningThere)
{
    const uiharness::WindowPixels phone{1280, 720}, wide{1600, 640};
    const auto text = [](const ui::Rect& r) {
        return std::to_string(r.x()) + ", " + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    const auto label = [&](const ui::Label& l) {
        return text(l.frame()) + " font " + std::to_string(l.font().size) + " align " +
               std::to_string(static_cast<int>(l.textAlignment()));
    };
    const auto playerRow = [&](const std::string& name, const ui::View& row, const ui::View& back,
                               const ui::ImageView& place, const ui::Label& position, const ui::Label& nick,
                               const ui::ImageView& game, const ui::Label& wins) {
        return name + ": " + text(row.frame()) + " | " + text(back.frame()) + " | " + text(place.frame()) + " | " +
               label(position) + " | " + label(nick) + " | " + text(game.frame()) + " | " + label(wins);
    };
    const auto read = [&](ClubHarness& f) {
        std::vector<std::string> l;
        auto* c = f.club();
        l.push_back("size " + std::to_string(c->size));
        l.push_back("table " + text(c->gameTableView->frame()));
        const TitleTableView& strip = *c->titleTableView;
        l.push_back("strip " + text(strip.frame()) + " size " + std::to_string(strip.size) + " | " +
                    label(*strip.posistionLabel) + " | " + label(*strip.nameLabel) + " | " +
                    text(strip.gameButton->frame()) + " " + label(strip.gameButton->titleLabel()) + " | " +
                    label(*strip.countWinsLabel));
        const LikeCellView& own = *c->likeCellView;
        l.push_back(playerRow("own size " + std::to_string(own.size), own, *own.backView, *own.placeView,
                              *own.posistionLabel, *own.nameLabel, *own.gameView, *own.countWinsLabel));
        for (int r = 0; r < c->gameTableView->numberOfRows(0); ++r) {
            const auto* row = Row(*c, r);
            if (!row) {
                l.push_back("row " + std::to_string(r) + " missing");
                continue;
            }
            l.push_back(playerRow("row " + std::to_string(r) + " size " + std::to_string(row->size), *row,
                                  *row->backView, *row->placeView, *row->posistionLabel, *row->nameLabel,
                                  *row->gameView, *row->countWinsLabel));
        }
        l.push_back("list " + text(c->sortTableView->frame()));
        for (int r = 0; r < c->sortTableView->numberOfRows(0); ++r) {
            const auto* row = dynamic_cast<const SortTableViewCell*>(c->sortTableView->cellForRow({0, r}));
            l.push_back(row ? "game " + std::to_string(r) + ": " + text(row->frame()) + " | " +
                                  label(*row->gameNameLabel)
                            : "game " + std::to_string(r) + " missing");
        }
        return l;
    };
    for (const auto& [from, to] : {std::pair{phone, wide}, std::pair{wide, phone}}) {
        SCOPED_TRACE(std::to_string(from.width) + "x" + std::to_string(from.height) + " to " + std::to_string(to.width) +
                     "x" + std::to_string(to.height));
        // One harness at a time: a new one takes over the app's shared screens.
        std::vector<std::string> want;
        {
            ClubHarness fresh(to);
            ASSERT_NE(fresh.openGameList(), nullptr);
            want = read(fresh);
        }
        ClubHarness resized(from);
        auto* c = resized.openGameList();
        ASSERT_NE(c, nullptr);
        const int before = c->size;
        resized.h.resizeWindow(to);
        resized.h.advance(0.5);
        const std::vector<std::string> now = read(resized);
        EXPECT_NE(want.front(), "size " + std::to_string(before)) << "the two windows are of two classes";
        EXPECT_EQ(now, want);
    }
}

// A window that turns to another class (a split screen's tablet traits with a resize, and
// back) sets the place badge's texts in that class's fonts, as an opening there does.
TEST(ComputerClubCharts, AResizeToAnotherClassSetsTheBadgesFontsAsAnOpeningThere)
{
    const ui::TraitCollection tablet{ui::SizeClass::Regular, ui::SizeClass::Regular, 1};
    struct Window {
        uiharness::WindowPixels pixels;
        std::optional<ui::TraitCollection> traits;
    };
    const Window phone{{1280, 720}, std::nullopt}, wideTablet{{1600, 640}, tablet};
    const auto read = [](ClubHarness& f) {
        auto* c = f.club();
        std::string s = "size " + std::to_string(c->size) + " | fonts";
        for (const auto& l : {c->youTakeLabel, c->youTakeTextLabel, c->inGameLabel, c->inGameTextLabel})
            s += " " + std::to_string(l->font().size);
        return s;
    };
    const auto set = [](ClubHarness& f, const Window& w) {
        f.h.window().overrideTraits(w.traits);
        f.h.resizeWindow(w.pixels);
    };
    for (const auto& [from, to] : {std::pair{phone, wideTablet}, std::pair{wideTablet, phone}}) {
        SCOPED_TRACE(to.traits ? "to the tablet's class" : "to the phone's class");
        std::string want;
        {
            ClubHarness fresh(to.pixels);
            fresh.h.window().overrideTraits(to.traits);
            ASSERT_NE(fresh.openCharts(R"({"yt":[7],"yg":[3]})"), nullptr);
            want = read(fresh);
        }
        ClubHarness resized(from.pixels);
        set(resized, from);
        auto* c = resized.openCharts(R"({"yt":[7],"yg":[3]})");
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Shown(c->youTakeLabel, *c));
        const std::string before = read(resized);
        set(resized, to);
        resized.h.advance(0.5);
        EXPECT_NE(before, want) << "the two classes set the badge in two sizes";
        EXPECT_EQ(read(resized), want);
    }
}
