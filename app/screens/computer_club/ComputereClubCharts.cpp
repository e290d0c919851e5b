// The computer club's charts mode (see ComputereClubViewController.h): the picked game's
// best players under the title strip, the player's own row over the table's foot, and the
// place badge, a cup for places 1 to 3 or a ribbon over confetti from place 4 on.
//  1. opening and leaving  2. layout  3. the badge  4. the rating and the game list

#include <algorithm>

#include "app/screens/computer_club/ClubTableCells.h"
#include "app/screens/computer_club/ComputereClubViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
// Long enough for a quick answer to arrive, short enough that the tap still feels immediate.
constexpr double kChartsDelaySeconds = 0.3;

// The value at the index, or none when the list is shorter.
std::optional<int64_t> At(const std::vector<int64_t>& list, int64_t index)
{
    // The server decides how long its lists are, so every lookup is checked: a list of four places
    // asked for game 5 gives none instead of reading past the end.
    if (index < 0 || index >= static_cast<int64_t>(list.size()))
        return std::nullopt;
    return list[index];
}

// None becomes an empty text and not "0", so a figure that has not arrived does not read as a real
// zero.
std::string Figure(std::optional<int64_t> v) { return v ? std::to_string(*v) : std::string(); }

// The height that keeps the picture's shape at the width; the fallback when it has none.
double InShapeHeight(const ui::ImageView& v, double width, double fallback)
{
    const ui::Size s = v.image() ? v.image()->size() : ui::Size{};
    // A 1000 by 300 picture at width 400 gets 400 * 300 / 1000 = 120. Testing both sides first
    // also keeps the division away from a zero width.
    return s.width > 0 && s.height > 0 ? width * s.height / s.width : fallback;
}
}  // namespace

std::vector<std::string>& ComputereClubViewController::topPlayers(int64_t game)
{
    // The result is a reference: receiveJSON writes a new list through it and didSelectRow reads
    // from it. Game 0 takes the default branch, and so would any number outside 1 to 5, so callers
    // check the range themselves.
    switch (game) {
    case 1: return topPlayersRubilovoFight;
    case 2: return topPlayersDerbiFight;
    case 3: return topPlayersTanksFight;
    case 4: return topPlayersGunsFight;
    case 5: return topPlayersRaceFight;
    default: return topPlayersTeamFight;
    }
}

// ---- 1. Opening and leaving ---------------------------------------------------------------------

void ComputereClubViewController::chartsButtonTapped()
{
    // Sent on every tap, before the pending test, so a second tap within the delay asks again but
    // does not schedule a second opening.
    requests_.send(guiId, computerclub::LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON{4}.encode());
    // Shows what has arrived by then; the charts do not wait for the answer itself.
    if (chartsPending_)
        return;
    chartsPending_ = true;
    // The delayed block holds the controller weakly: if the club is closed within the 0.3 seconds,
    // the lock fails and nothing is opened or kept alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::MainQueue::asyncAfter(kChartsDelaySeconds, [weak] {
        if (auto self = std::dynamic_pointer_cast<ComputereClubViewController>(weak.lock())) {
            self->chartsPending_ = false;
            self->setupChartsUI();
        }
    });
}

void ComputereClubViewController::setupChartsUI()
{
    titleTableView->delegate = self<TitleTableViewDelegate>();
    gameTableView->setTableDelegate(this);
    gameTableView->setDataSource(this);
    array = topPlayersTeamFight;
    infoButton->removeFromSuperview();
    gamesCollectionView->removeFromSuperview();
    gamesCollectionIndicator->removeFromSuperview();
    setupBackButton();
    setupChartsConstraints();
    likeCellView->nameLabel->setText(ui::Uppercased(currentNickPlayer));
    // The charts open on game 0, so the list, the place, the wins and the picture set here all
    // belong to that game.
    const std::optional<int64_t> top = At(currentPlayerNumbersTop, 0);
    likeCellView->posistionLabel->setText(Figure(top));
    // A missing place becomes 0, which setupPlaceView takes as no badge. It has to be set before
    // that call.
    place = top.value_or(0);
    likeCellView->gameView->setImage(ui::Image::named("teamFightView"));
    likeCellView->countWinsLabel->setText(Figure(At(currentPlayerNumbersWins, 0)));
    setupPlaceView();
    view().setNeedsLayout();
}

void ComputereClubViewController::setupBackButton() { view().addSubview(backButton); }

void ComputereClubViewController::setupChartsConstraints()
{
    // The player's own row is added after the table, so it lies in front where the two overlap at
    // the table's foot.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{titleTableView, gameTableView, likeCellView})
        view().addSubview(v);
    // Pinned afresh on each opening, because backButtonTapped takes both the table and its
    // indicator out of the view. It stays hidden until scrollViewDidScroll reveals it.
    gameTableIndicator->removeFromSuperview();
    UIScrollView::pinIndicatorRight(*gameTableView, *gameTableIndicator, 0);
    gameTableIndicator->setHidden(true);
}

void ComputereClubViewController::backButtonTapped()
{
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             backButton, titleTableView, gameTableView, sortTableView, likeCellView, gameTableIndicator})
        v->removeFromSuperview();
    // Puts the background, the buttons and the grid back. The help button is not among them;
    // setupInfoButton adds it on the next selection.
    setupLobbyUI();
}

// ---- 2. Layout ----------------------------------------------------------------------------------

void ComputereClubViewController::layoutCharts(double W, double H)
{
    // The header's gap under the title, the own row's overlap of the table, its height.
    const double a = size == 2 ? 15 : 5, b = size == 2 ? -60 : -40, c = size == 0 ? 40 : size == 1 ? 50 : 70;
    const double cornerH = (size == 2 ? 0.085 : 0.1) * H;
    // Hangs 13 points below the exit button. The frames of the exit button, charts button and
    // title are read here, so viewDidLayoutSubviews must have set them before this method runs.
    backButton->setFrame({W - 0.05 * W, exitButton->frame().maxY() + 13, 0.05 * W, cornerH});
    // For W = 1000 the left edge is 470. The charts button starts at 1000 - 15 - 60 = 925, so the
    // right edge is 915 and the panel is 445 wide; the left half stays free for the badge.
    const double left = W / 2 - 30, right = chartsButton->frame().minX() - 10;
    const double width = std::max(0.0, right - left);
    titleTableView->setFrame({left, titleLabel->frame().maxY() + a, width, 0.07 * H});
    const double tableTop = titleTableView->frame().maxY();
    // Ends level with the charts button's foot. On a wide phone with H = 400 that foot is at 385,
    // and the strip ends at 60 + 5 + 28 = 93, which leaves the table a height of 292.
    gameTableView->setFrame({left, tableTop, width, std::max(0.0, chartsButton->frame().maxY() - tableTop)});
    // With the table's foot at 385 on a wide phone, the row runs from 345 to 395, 10 points past
    // it. In the compact class it is 40 high with an overlap of 40 and ends flush.
    likeCellView->setFrame({left, gameTableView->frame().maxY() + b, width, c});
    if ((sortTableView->superview() != nullptr)) {
        // Hangs from the header's game button, inside the table, to 10 past the back button
        // but no further than the table, which cuts what passes its edge: a long name
        // shrinks to the list's width instead. The strip places its button for its new width
        // first: after the window changed, the button's frame is still the last window's.
        titleTableView->layoutIfNeeded();
        const double listLeft = titleTableView->gameButton->frame().minX();
        // The list lives inside the table, so the back button's position is brought into the
        // table's coordinates by taking off left. For W = 1000 that gives 950 + 10 - 470 = 490,
        // and the table's width of 445 wins.
        const double listRight = std::min(backButton->frame().minX() + 10 - left, width);
        // The table scrolls its subviews along, so starting at the content offset puts the list at
        // the visible top. The heights are six rows of 25, 35 or 45 from heightForRow; as the list
        // does not scroll, a change to the catalogue's length or the row heights must change them
        // too.
        sortTableView->setFrame({listLeft, gameTableView->contentOffset().y, std::max(0.0, listRight - listLeft),
                                 size == 0 ? 150.0 : size == 1 ? 210.0 : 270.0});
    }
    const ui::Rect table = gameTableView->frame();
    if ((trophyPlaceView->superview() != nullptr)) {
        // The cup's box ends 20 points left of the table and is centred on the view's height. For
        // W = 1000 and a table at 470 it runs from 70 to 450.
        trophyPlaceView->setFrame({table.minX() - 20 - 0.38 * W, H / 2 - 0.26 * H, 0.38 * W, 0.52 * H});
    }
    if ((lentochkaView->superview() != nullptr)) {
        confiteView->setFrame({0, 0, W / 2, H});
        // The ribbon keeps its picture's shape: its height follows its width.
        const double ribbonW = 0.4 * W, ribbonH = InShapeHeight(*lentochkaView, ribbonW, 0.18 * H);
        const ui::Rect ribbon{table.minX() - 15 - ribbonW, H / 2 - ribbonH / 2, ribbonW, ribbonH};
        lentochkaView->setFrame(ribbon);
        // The place is centred on the ribbon, raised by 2 points, while the line below puts the
        // other caption directly on top of the ribbon's upper edge.
        youTakeTextLabel->setFrame({ribbon.midX() - 0.09375 * W, ribbon.midY() - 2 - 0.035 * H, 0.1875 * W, 0.07 * H});
        youTakeLabel->setFrame({ribbon.midX() - 0.2 * W, ribbon.minY() - 0.07 * H, 0.4 * W, 0.07 * H});
    }
    // The caption hangs under whichever badge was drawn last.
    const std::shared_ptr<ui::ImageView>& badge = (lentochkaView->superview() != nullptr) ? lentochkaView : trophyPlaceView;
    // Both tests are needed: when no ribbon is shown the badge falls back to the cup, and without
    // a place the cup is not on screen either.
    if ((inGameLabel->superview() != nullptr) && (badge->superview() != nullptr)) {
        const ui::Rect r = badge->frame();
        // Starts 10 points above the badge's foot, so the caption overlaps the lower edge of the
        // picture's box.
        inGameLabel->setFrame({r.minX(), r.maxY() - 10, r.width(), 0.05 * H});
        inGameTextLabel->setFrame({r.minX(), inGameLabel->frame().maxY() + 5, r.width(), 0.05 * H});
    }
}

// ---- 3. The badge -------------------------------------------------------------------------------

void ComputereClubViewController::setupPlaceView()
{
    // A badge of an earlier opening goes first, so a cup never stays beside a ribbon.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             trophyPlaceView, confiteView, lentochkaView, youTakeTextLabel, youTakeLabel, inGameLabel, inGameTextLabel})
        v->removeFromSuperview();
    // Zero stands for a place that has not arrived, so the page then has neither badge nor
    // captions.
    if (place <= 0)
        return;
    if (place <= 3) {
        const char* cups[] = {"forFirstPlaceView", "forSecondPlaceView", "forThirdPlaceView"};
        // The two tests above leave only 1 to 3 here, so place 1 reads entry 0 and place 3 reads
        // entry 2.
        trophyPlaceView->setImage(ui::Image::named(cups[place - 1]));
        view().addSubview(trophyPlaceView);
    } else {
        // The order of adding is the depth: confetti at the back, the ribbon over it, then the
        // texts on top.
        view().addSubview(confiteView);
        view().addSubview(lentochkaView);
        youTakeTextLabel->setText(std::to_string(place) + " место");
        view().addSubview(youTakeTextLabel);
        view().addSubview(youTakeLabel);
    }
    view().addSubview(inGameLabel);
    view().addSubview(inGameTextLabel);
}

void ComputereClubViewController::setupPlaceFonts()
{
    // Reached through detectScreenSize and done whether or not a badge is showing, so one added
    // later already has the fonts of the current class.
    const bool tablet = size == 2;
    youTakeLabel->setFont(ui::Font::named("Montserrat-Bold", tablet ? 35 : 20));
    youTakeTextLabel->setFont(ui::Font::named("Montserrat-Bold", tablet ? 25 : 20));
    inGameLabel->setFont(ui::Font::named("Montserrat-Bold", tablet ? 20 : 15));
    inGameTextLabel->setFont(ui::Font::named("Montserrat-Bold", tablet ? 20 : 15));
}

void ComputereClubViewController::gameButtonTapped()
{
    ui::Button& button = *titleTableView->gameButton;
    // The button's selected flag is the record of whether the list is open, so the flag, the title
    // and the list have to change together.
    if (button.isSelected()) {
        button.setBackgroundColor(Color::clear());
        button.setTitle("ИГРА▽");
        sortTableView->removeFromSuperview();
        button.setSelected(false);
    } else {
        button.setBackgroundColor(Color::rgb(159, 40, 15));
        button.setTitle("ИГРА△");
        button.setSelected(true);
        setupSortTable();
    }
}

void ComputereClubViewController::setupSortTable()
{
    // This controller serves both tables, and the callbacks below tell them apart by tag: 1 is the
    // game list, 0 the rating.
    sortTableView->setTableDelegate(this);
    sortTableView->setDataSource(this);
    gameTableView->addSubview(sortTableView);
    // The list gets its frame in layoutCharts, and only once it has a superview, so a layout pass
    // has to follow the add.
    view().setNeedsLayout();
}

// ---- 4. The rating and the game list ------------------------------------------------------------

int ComputereClubViewController::numberOfRows(ui::TableView& table, int)
{
    // One row per player: a name and a number of wins.
    return table.tag() == 1 ? static_cast<int>(games.size()) : static_cast<int>(array.size() / 2);
}

double ComputereClubViewController::heightForRow(ui::TableView& table, ui::IndexPath)
{
    if (table.tag() == 1)
        return size == 0 ? 25 : size == 1 ? 35 : 45;
    // The same heights as the player's own row in layoutCharts, so that row matches the ones it
    // lies over.
    return size == 0 ? 40 : size == 1 ? 50 : 70;
}

std::shared_ptr<ui::TableViewCell> ComputereClubViewController::cellForRow(ui::TableView& table,
                                                                           ui::IndexPath indexPath)
{
    const int r = indexPath.row;
    if (table.tag() == 1) {
        auto cell = std::dynamic_pointer_cast<SortTableViewCell>(
            table.dequeueReusableCell(SortTableViewCell::kReuseIdentifier, indexPath));
        if (cell && r >= 0 && r < static_cast<int>(games.size())) {
            cell->selectionStyle = ui::CellSelectionStyle::None;
            cell->gameNameLabel->setText(games[r].nameGame);
            // Rows are reused, so without the clear the names of earlier fillings would pile up in
            // the cell.
            cell->listNames.clear();
            for (const computerclub::Game& g : games)
                cell->listNames.push_back(g.nameGame);
            cell->setNeedsLayout();
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<GamesTableViewCell>(
        table.dequeueReusableCell(GamesTableViewCell::kReuseIdentifier, indexPath));
    // Row r needs entries 2r and 2r + 1. With seven texts row 2 reads entries 4 and 5, while row 3
    // would need entry 7 and is returned unfilled.
    if (!cell || r < 0 || static_cast<size_t>(2 * r + 1) >= array.size())
        return cell;
    cell->selectionStyle = ui::CellSelectionStyle::None;
    cell->posistionLabel->setText(std::to_string(r + 1));
    cell->nameLabel->setText(ui::Uppercased(array[2 * r]));
    std::vector<std::string> nicks;
    // Collects the names of the whole list, not just the rows on screen, and skips a last name
    // without wins just as numberOfRows does. The rows share one chartNicks_, so they are sized
    // against the same names.
    for (size_t i = 0; i + 1 < array.size(); i += 2)
        nicks.push_back(ui::Uppercased(array[i]));
    chartNicks_->setNicks(std::move(nicks));
    cell->nick.setList(chartNicks_);
    cell->countWinsLabel->setText(ui::Uppercased(array[2 * r + 1]));
    // An index outside the catalogue falls back to game 0, which keeps the lookup below in range.
    const int64_t game = typeOfGame >= 1 && typeOfGame < static_cast<int64_t>(games.size()) ? typeOfGame : 0;
    cell->gameView->setImage(ui::Image::named(games[game].gameImage));
    const char* medals[] = {"firstPlaceView", "secondPlaceView", "thirdPlaceView"};
    // From the fourth place on the picture is cleared, so a reused row cannot keep the medal of
    // the place it showed before.
    cell->placeView->setImage(r < 3 ? ui::Image::named(medals[r]) : nullptr);
    return cell;
}

void ComputereClubViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    const int r = indexPath.row;
    // Picking a player changes only the row's colour; picking a game goes on to switch the rating.
    if (table.tag() == 0) {
        if (auto* cell = dynamic_cast<GamesTableViewCell*>(table.cellForRow(indexPath)))
            cell->backView->setBackgroundColor(computerclub::kRowSelected);
        return;
    }
    if (r < 0 || r >= static_cast<int>(games.size()))
        return;
    // The row may have no cell at the moment, so only the colouring depends on one; the switch of
    // game below goes ahead regardless.
    if (auto* cell = table.cellForRow(indexPath))
        cell->setBackgroundColor(computerclub::kRowSelected);
    inGameTextLabel->setText("«" + ui::Uppercased(games[r].nameGame) + "»");
    // The game and its list are both set before the reload, because cellForRow takes the picture
    // from typeOfGame and the texts from array.
    typeOfGame = r;
    array = topPlayers(r);
    gameTableView->reloadData();
    likeCellView->gameView->setImage(ui::Image::named(games[r].gameImage));
    likeCellView->countWinsLabel->setText(Figure(At(currentPlayerNumbersWins, r)));
    const std::optional<int64_t> top = At(currentPlayerNumbersTop, r);
    likeCellView->posistionLabel->setText(Figure(top));
    place = top.value_or(0);
}

void ComputereClubViewController::didDeselectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    ui::TableViewCell* cell = table.cellForRow(indexPath);
    if (!cell)
        return;
    // Mirrors didSelectRow: a rating row carries its colour on backView, a row of the game list on
    // the cell itself.
    if (table.tag() == 0) {
        if (auto* row = dynamic_cast<GamesTableViewCell*>(cell))
            row->backView->setBackgroundColor(computerclub::kRowDeselected);
    } else {
        cell->setBackgroundColor(computerclub::kRowDeselected);
    }
}
