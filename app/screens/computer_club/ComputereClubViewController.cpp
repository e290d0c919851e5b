// The computer club's lobby (see ComputereClubViewController.h; the charts mode is in
// ComputereClubCharts.cpp).
//  1. catalogue and creation  2. layout  3. the server's messages  4. cards and selection
//  5. help pop-up  6. join, leave and exit  7. scroll indicators

#include "app/screens/computer_club/ComputereClubViewController.h"

#include "app/screens/computer_club/ClubTableCells.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"
#include "platform/ui/VisualEffectView.h"
#include "src/core/DebugLog.h"

using computerclub::Game;
using ui::Color;

namespace {
const Color kAccent = Color::rgb(226, 49, 12);
const Color kSlate = Color::rgb(77, 88, 119);
const Color kTrack = Color::rgb(56, 56, 61);

// A square icon button whose picture is drawn at 60 % of its size.
std::shared_ptr<ui::Button> IconButton(const char* image)
{
    auto b = ui::make<ui::Button>();
    b->setImage(ui::Image::named(image));
    // Scales the picture alone, so the button's frame, and with it the coloured corner, keeps its
    // full size.
    b->imageView().setTransform(ui::AffineTransform::scale(0.6, 0.6));
    return b;
}

std::shared_ptr<ui::Label> BoldLabel(const Color& color, double size)
{
    auto l = ui::make<ui::Label>();
    l->setTextColor(color);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    return l;
}

// The view itself must exist; being shown means having a superview, not being free of the hidden
// flag.
bool Shown(const std::shared_ptr<ui::View>& v) { return v->superview() != nullptr; }
}  // namespace

// ---- 1. Catalogue and creation ------------------------------------------------------------------

std::vector<Game> ComputereClubViewController::catalogue()
{
    // The ids are the server's: the join's "g", the index into "pa", "yt" and "yg", the
    // digit of "t0".."t5".
    auto game = [](const char* name, const char* image, const char* description, int64_t id) {
        // The flags stay 0 and the player count stays none, so a fresh catalogue has no game
        // joined, blocked or selected.
        Game g;
        g.nameGame = name;
        g.gameImage = image;
        g.gameDescription = description;
        g.id = id;
        return g;
    };
    // Each id must equal the game's position in this list. receiveJSON uses the server's id as an
    // index and didSelectItem passes a row as an id, so a reordered entry would mark the wrong
    // card.
    return {
        game("Командное сражение", "teamFightView",
         "Командное сражение - игра, в которой Вам необходимо бок о бок с другими игроками сражаться против "
         "соперников! Побеждает та команда, которая набрала большее число убийств за время игры!",
         0),
        game("Рубилово", "rubilovoFightView",
         "Рубилово — это игра, в которой выжившие сражаются с зараженными! Станьте оплотом сопртивления и дайте "
         "отпор мертвецам или наоборот — не дайте выжившим ни малейшего шанса",
         1),
        game("Дерби", "carCrashView",
         "Дерби - сражайтесь с другими игроками за право быть царём горы! Получайте новую технику и устраняйте "
         "своих соперников. Победит тот, кто упадёт наименьшее количество раз. Дерзайте!",
         2),
        game("Танковые баталии", "tankFightView",
         "Танковые баталии - игра, в которой 4 игрока соревнуются за статус самого лучшего танкиста. Ваша задача "
         "убить максимальное число танков за 3 минуты, сражаясь с другими танкистами.",
         3),
        game("Битва вооружений", "gunsFightView",
         "Битва вооружений - это мерроприятие, в котором задача игроков заключается в убийстве других и "
         "получении нового вооружения. Победит тот, кто первым дойдет до последнего оружия.",
         4),
        game("Гонки", "raceFightView",
         "Гонки - участвуйте в классическом автомобильном сражении. Достигните конечной точки первым и одержите "
         "победу над другими королями автомобильного мира. Помните, первым до финиша доедет самый дерзкий и "
         "смелый водитель. Вперёд!",
         5),
    };
}

// The catalogue is filled in before the body runs, because the opening's player counts are written
// into it at the end.
ComputereClubViewController::ComputereClubViewController(const std::string& json) : games(catalogue())
{
    dismissTouches = true;
    guiId = computerclub::kClubId;

    backgroundView = ui::make<ui::ImageView>();
    backgroundView->setImage(ui::Image::named("computereClubBackground"));
    backgroundView->setBackgroundColor(Color::rgb(20, 21, 26));  // under the picture, never the game
    backgroundView->setContentMode(ui::ContentMode::ScaleAspectFill);
    backgroundView->setClipsToBounds(true);

    exitButton = IconButton("exitButton");
    // Green 49/225, not 49/255: the club's exit red is a shade lighter than the accent.
    exitButton->setBackgroundColor(Color{226 / 255.0, 49 / 225.0, 12 / 255.0, 1});
    exitButton->layer().setCornerRadius(12.5);
    exitButton->layer().setMaskedCorners(ui::kCornerMinXMaxY);
    // The actions capture a bare this: a strong pointer would let the controller keep itself alive
    // through its own button. chartsButtonTapped takes a weak one instead, since its work runs
    // after the tap is over.
    exitButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { exitButtonTapped(); });

    chartsButton = ui::make<ui::Button>();
    chartsButton->setImage(ui::Image::named("awardsButtonView"));
    chartsButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { chartsButtonTapped(); });

    infoButton = IconButton("infoButton");
    infoButton->setBackgroundColor(kSlate);
    infoButton->layer().setCornerRadius(6);
    infoButton->layer().setMaskedCorners(ui::kCornerMaxXMaxY);
    infoButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { setupInfoView(); });

    informationView = ui::make<InformationViewClub>();

    backButton = IconButton("backButtonClubView");
    backButton->setBackgroundColor(kSlate);
    backButton->layer().setCornerRadius(6);
    backButton->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
    backButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { backButtonTapped(); });

    titleLabel = BoldLabel(Color::white(), 20);
    titleLabel->setText(ui::Uppercased("Компьютерный клуб"));

    ui::FlowLayout flow;
    flow.sectionInset = {0, 0, 125, 0};
    gamesCollectionView = ui::make<ui::CollectionView>(flow);
    gamesCollectionView->setBackgroundColor(Color::clear());
    gamesCollectionView->setClipsToBounds(true);
    gamesCollectionView->showsVerticalScrollIndicator = false;
    gamesCollectionView->setBounces(false);
    gamesCollectionView->registerCell<GamesCollectionViewCell>(GamesCollectionViewCell::kReuseIdentifier);
    gamesCollectionIndicator = ui::make<CustomScrollIndicator>();
    gamesCollectionIndicator->setBackgroundColor(kTrack);
    gamesCollectionIndicator->scrollElement().setBackgroundColor(kAccent);
    gamesCollectionIndicator->scrollElementHeightConstraint->setConstant(180);

    titleTableView = ui::make<TitleTableView>();
    titleTableView->layer().setCornerRadius(12.5);
    // The strip rounds its two upper corners and the table below its two lower ones. layoutCharts
    // sets them edge to edge, so together they look like one panel.
    titleTableView->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    gameTableView = ui::make<ui::TableView>();
    gameTableView->setBackgroundColor(Color{0.036, 0.038, 0.036, 0.5});
    gameTableView->layer().setCornerRadius(12.5);
    gameTableView->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    // The shared table callbacks branch on this tag, 0 for the rating and 1 for the game list, so
    // the two values must stay distinct.
    gameTableView->setTag(0);
    gameTableView->registerCell<GamesTableViewCell>(GamesTableViewCell::kReuseIdentifier);
    gameTableView->showsVerticalScrollIndicator = false;
    gameTableView->setBounces(false);
    gameTableIndicator = ui::make<CustomScrollIndicator>();
    gameTableIndicator->setBackgroundColor(kTrack);
    gameTableIndicator->scrollElement().setBackgroundColor(kAccent);
    sortTableView = ui::make<ui::TableView>();
    sortTableView->setBackgroundColor(Color{0.223, 0.225, 0.223, 1});
    sortTableView->layer().setCornerRadius(12.5);
    sortTableView->layer().setMaskedCorners(ui::kCornerMaxXMinY | ui::kCornerMaxXMaxY);
    sortTableView->setTag(1);
    sortTableView->registerCell<SortTableViewCell>(SortTableViewCell::kReuseIdentifier);
    // The list is laid out tall enough for all six games, so it has nothing to scroll.
    sortTableView->setScrollEnabled(false);
    sortTableView->setBounces(false);
    likeCellView = ui::make<LikeCellView>();
    likeCellView->layer().setCornerRadius(10);
    trophyPlaceView = ui::make<ui::ImageView>();
    trophyPlaceView->setContentMode(ui::ContentMode::ScaleAspectFit);  // the cup keeps its shape
    inGameLabel = BoldLabel(Color::white(), 15);
    inGameLabel->setText("В ИГРЕ");
    inGameTextLabel = BoldLabel(kAccent, 15);
    inGameTextLabel->setText(ui::Uppercased("«командное сражение»"));
    // The caption is as wide as the badge, so a long game name shrinks to fit.
    inGameTextLabel->setAdjustsFontSizeToFitWidth(true);
    lentochkaView = ui::make<ui::ImageView>();
    lentochkaView->setImage(ui::Image::named("lentochkaView"));
    youTakeLabel = BoldLabel(Color::white(), 20);
    youTakeLabel->setText("ВЫ ЗАНИМАЕТЕ");
    youTakeTextLabel = BoldLabel(Color::rgb(0, 0, 0), 20);
    confiteView = ui::make<ui::ImageView>();
    confiteView->setImage(ui::Image::named("confetiView"));
    // Fills its half of the screen in the picture's shape, cut at the half's edges.
    confiteView->setContentMode(ui::ContentMode::ScaleAspectFill);
    confiteView->setClipsToBounds(true);

    // Read after the views are made, because applyPlayerCounts reloads the grid and would
    // otherwise reach a view that does not exist yet.
    data = computerclub::ComputereClubJSON::decode(json);
    if (data) {
        countPlayesInGames = data->ps;
        currentNickPlayer = data->yn;
        // The opening's counts are on the cards from the start, not only after the first "pa".
        applyPlayerCounts(countPlayesInGames);
    } else {
        DebugLog("[ComputerClub] the opening does not read; the lobby opens without a nickname\n");
    }
}

// ---- 2. Layout ----------------------------------------------------------------------------------

void ComputereClubViewController::viewDidLoad()
{
    // Sets the grid's delegate and data source, so it has to come before the reload.
    setupLobbyUI();
    gamesCollectionView->reloadData();
}

void ComputereClubViewController::detectScreenSize()
{
    // The class found here is kept in size: 0 compact, 1 wide, 2 regular. The layout and the row
    // heights read that field, so this must run before them and again when the window's class
    // changes.
    size = UIView::layoutClass(view());
    titleLabel->setFont(ui::Font::named("Montserrat-Bold", size == 2 ? 35 : 20));
    setupPlaceFonts();
}

void ComputereClubViewController::setupLobbyUI()
{
    // Comes first because the title's and the badge's fonts are chosen by the class. The method
    // runs both at loading and on the way back from the charts.
    detectScreenSize();
    ui::View& root = view();
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             backgroundView, exitButton, chartsButton, titleLabel, gamesCollectionView})
        root.addSubview(v);  // a later add lies in front
    // Re-pinned each time: the charts took the grid away, and its constraints with it.
    gamesCollectionIndicator->removeFromSuperview();
    UIScrollView::pinIndicatorRight(*gamesCollectionView, *gamesCollectionIndicator, 15);
    // Hidden until the grid is scrolled, when scrollViewDidScroll shows it.
    gamesCollectionIndicator->setHidden(true);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             backButton, titleTableView, gameTableView, sortTableView, likeCellView})
        v->removeFromSuperview();
    gamesCollectionView->setCollectionDelegate(this);
    gamesCollectionView->setDataSource(this);
    // Nothing above gives the views their frames; viewDidLayoutSubviews does that in the pass
    // requested here.
    root.setNeedsLayout();
}

void ComputereClubViewController::viewDidLayoutSubviews()
{
    // A window of another class lays the club out as an opening there does.
    if (UIView::layoutClass(view()) != size) {
        detectScreenSize();
        // Card sizes and line spacing depend on the class, so the grid has to ask for them again.
        gamesCollectionView->invalidateLayout();
    }
    const double W = view().bounds().width(), H = view().bounds().height();
    backgroundView->setFrame({0, 0, W, H});
    // One height for the corner buttons: with H = 500 it is 50 on a phone and 42.5 on a tablet.
    // layoutCharts repeats the formula for the back button, so the two should change together.
    const double cornerH = (size == 2 ? 0.085 : 0.1) * H;
    exitButton->setFrame({W - 0.05 * W, 0, 0.05 * W, cornerH});
    chartsButton->setFrame({W - 15 - 0.06 * W, H - 15 - cornerH, 0.06 * W, cornerH});
    // The title's foot lands at 50 in the compact class and at 60 in the others, and both modes
    // measure their content from it.
    titleLabel->setFrame({0.2 * W, size == 0 ? 10.0 : 20.0, 0.6 * W, 40});
    infoButton->setFrame({0, 0, 0.05 * W, cornerH});
    // The mode's own layout comes last because it reads the frames just given to the title and the
    // corner buttons.
    if (inCharts())
        layoutCharts(W, H);
    else
        layoutLobby(W, H);
}

void ComputereClubViewController::layoutLobby(double W, double H)
{
    const double top = titleLabel->frame().maxY(), left = 90;
    const double right = chartsButton->frame().minX() - 20;
    // The wide phone's grid runs 40 points past the view's foot, under the charts button.
    const double bottom = size == 1 ? top + H + 40 : H - (size == 2 ? 20 : 10);
    // For W = 1000 the charts button starts at 925, so the grid runs from 90 to 905 and is 815
    // wide. In the compact class with H = 400 it runs from 50 to 390; on a wide phone its height
    // is H + 40.
    gamesCollectionView->setFrame({left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)});
    // The pop-up gets its centred frame only while it is on screen, which is why setupInfoView
    // asks for a layout pass after adding it.
    if (Shown(informationView)) {
        const double w = (size == 2 ? 0.4 : 0.6) * W, h = (size == 2 ? 0.3 : 0.5) * H;
        informationView->setFrame({(W - w) / 2, (H - h) / 2, w, h});
    }
}

// ---- 3. The server's messages ------------------------------------------------------------------

void ComputereClubViewController::receiveJSON(const std::string& json)
{
    // Gets every incoming text, including one in which the reader below finds nothing to apply.
    requests_.answered(json);
    const computerclub::ClubUpdate u = computerclub::ClubUpdate::read(json);
    // Each key present replaces its own part of the state, and a missing one leaves the earlier
    // values standing. The places, wins and top lists are only stored here; setupChartsUI and
    // didSelectRow put them on screen.
    if (u.pa)
        applyPlayerCounts(*u.pa);
    if (u.yt)
        currentPlayerNumbersTop = *u.yt;
    if (u.yg)
        currentPlayerNumbersWins = *u.yg;
    for (int i = 0; i < computerclub::kGameCount; ++i)
        if (u.tops[i])
            topPlayers(i) = *u.tops[i];
    if (u.t == 1) {
        // The join can be none although t is 1, and its id comes from outside, so both are checked
        // before the id serves as an index. The return drops just the join; the other keys of the
        // same message are already applied.
        if (!u.join || u.join->g < 0 || u.join->g >= static_cast<int64_t>(games.size())) {
            DebugLog("[ComputerClub] a join names no game of the club; ignored\n");
            return;
        }
        const int64_t g = u.join->g;
        // All games are reset first and the joined one is lifted out afterwards, so exactly one
        // ends up joined. A join of game 2 leaves it unblocked, joined and selected, and the other
        // five blocked and unselected.
        for (Game& game : games) {
            game.isBlocked = 1;
            game.isJoined = 0;
            game.isSelected = 0;
        }
        games[g].isBlocked = 0;
        games[g].isJoined = 1;
        games[g].isSelected = 1;
        setupInfoButton(static_cast<int>(g));
        // cellForItem hands each card its game, so the new flags reach the cards through a reload.
        gamesCollectionView->reloadData();
    } else if (u.t == 3) {
        // The server asked for this close, so nothing is sent back, unlike in exitButtonTapped.
        GUIManager::shared().closeInterface(guiId);
    }
}

void ComputereClubViewController::applyPlayerCounts(const std::vector<int64_t>& counts)
{
    if (counts.size() > games.size())
        DebugLog("[ComputerClub] %zu player counts for %zu games; the rest ignored\n", counts.size(), games.size());
    // Stops at the shorter of the two lists. Four counts for six games update games 0 to 3, and
    // games 4 and 5 keep what they had.
    for (size_t i = 0; i < counts.size() && i < games.size(); ++i)
        games[i].currentPlayersInGame = counts[i];
    gamesCollectionView->reloadData();
}

// ---- 4. Cards and selection ---------------------------------------------------------------------

int ComputereClubViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(games.size()); }

std::shared_ptr<ui::CollectionViewCell> ComputereClubViewController::cellForItem(ui::CollectionView& cv,
                                                                                  ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<GamesCollectionViewCell>(
        cv.dequeueReusableCell(GamesCollectionViewCell::kReuseIdentifier, indexPath));
    // A row outside the catalogue returns its cell unfilled instead of reading past the list.
    if (!cell || indexPath.row < 0 || indexPath.row >= static_cast<int>(games.size()))
        return cell;
    // configure takes no argument, so the card's game has to be in place before the call.
    cell->game = games[indexPath.row];
    cell->configure();
    cell->delegate = self<GameCellDelegate>();
    return cell;
}

std::optional<ui::Size> ComputereClubViewController::sizeForItem(ui::CollectionView&, ui::IndexPath)
{
    // Indexed by the layout class, so size must stay within 0 to 2. On a tablet of 1000 by 500 a
    // card is 223 wide and 0.4 * 500 = 200 high.
    const double share[] = {0.48, 0.5, 0.4};
    return ui::Size{0.223 * view().bounds().width(), share[size] * view().bounds().height()};
}

std::optional<double> ComputereClubViewController::minimumLineSpacing(ui::CollectionView&, int)
{
    return size == 2 ? 30 : 20;
}

void ComputereClubViewController::selectGame(int64_t id)
{
    // Rewrites the flag of every game and not just the picked one, so at most one stays selected;
    // an id that matches none clears them all.
    for (Game& g : games)
        g.isSelected = g.id == id ? 1 : 0;
    gamesCollectionView->reloadData();
}

void ComputereClubViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(games.size()))
        return;
    // The row is passed as the id, which holds because the catalogue's ids are its positions.
    selectGame(indexPath.row);
    setupInfoButton(indexPath.row);
}

void ComputereClubViewController::didDeselectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    selectGame(indexPath.row);
    infoButton->removeFromSuperview();
}

// ---- 5. Help pop-up -----------------------------------------------------------------------------

void ComputereClubViewController::fillInformationView(int index)
{
    // An index outside the catalogue leaves the previous texts in the pop-up.
    if (index < 0 || index >= static_cast<int>(games.size()))
        return;
    infoButton->setEnabled(true);
    informationView->helpLabel->setText(games[index].nameGame);
    informationView->textLabel->setText(games[index].gameDescription);
}

void ComputereClubViewController::setupInfoButton(int index)
{
    // The texts are filled in even while the charts are open, since a confirmed join can arrive in
    // either mode.
    fillInformationView(index);
    // In the charts the help button stays away; the lobby shows it again on a selection.
    if (!inCharts())
        view().addSubview(infoButton);
    view().setNeedsLayout();
}

void ComputereClubViewController::setupInfoView()
{
    // Added before the pop-up, so it covers the club while the pop-up stays in front of it.
    auto blur = ui::make<ui::VisualEffectView>(ui::BlurStyle::Dark);
    blur->setFrame(view().bounds());
    // No layout method sets the blur's frame again, so the mask is what keeps it covering the view
    // when the window changes size.
    blur->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view().addSubview(blur);
    informationView->delegate = self<InformationViewDelegate>();
    view().addSubview(informationView);
    view().setNeedsLayout();
}

void ComputereClubViewController::closeInformationView()
{
    informationView->removeFromSuperview();
    // The blur was a local of setupInfoView and no field holds it, so it is removed by searching
    // the view.
    UIView::removeBlurViews(view());
}

// ---- 6. Join, leave and exit --------------------------------------------------------------------

void ComputereClubViewController::sendJoinLobby(int64_t gameId)
{
    // The first value is the message kind and the second the game's id, the same number that a
    // confirmed join brings back to receiveJSON.
    requests_.send(guiId, computerclub::JoinLobbyJSON{1, gameId}.encode());
}

void ComputereClubViewController::sendLeaveLobby()
{
    requests_.send(guiId, computerclub::LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON{2}.encode());
}

void ComputereClubViewController::joinLeaveTapped(Game game)
{
    // The joined mark is the server's: a tap only unblocks the games until it answers.
    if (game.isJoined == 0)
        sendJoinLobby(game.id);
    else if (game.isJoined == 1)
        sendLeaveLobby();
    else
        return;
    // Lifts the block from every game after either request; when a join is confirmed, receiveJSON
    // blocks the others again. A mark that is neither 0 nor 1 has already returned above, with
    // nothing sent or changed.
    for (Game& g : games)
        g.isBlocked = 0;
    gamesCollectionView->reloadData();
}

void ComputereClubViewController::exitButtonTapped()
{
    // Tells the server before closing, and the screen closes at once without waiting for an
    // answer. It posts directly and does not go through requests_ as the join, leave and charts
    // messages do.
    computerclub::Send(computerclub::LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON{3}.encode());
    GUIManager::shared().closeInterface(guiId);
}

// ---- 7. Scroll indicators -----------------------------------------------------------------------

void ComputereClubViewController::scrollViewDidScroll(ui::ScrollView& s)
{
    // The scroll views report to this one method and are told apart by address. The game list has
    // no indicator of its own, so it ends up with null and is ignored.
    CustomScrollIndicator* indicator = &s == gamesCollectionView.get() ? gamesCollectionIndicator.get()
                                       : &s == gameTableView.get()     ? gameTableIndicator.get()
                                                                       : nullptr;
    if (!indicator)
        return;
    // Moved to the current offset before it is shown, so it does not appear at a stale position.
    UIScrollView::updateCustomScrollIndicator(s, *indicator);
    indicator->setHidden(false);
}

void ComputereClubViewController::scrollViewDidEndDragging(ui::ScrollView& s, bool)
{
    // Lifting the finger hides the matching indicator again; the next scroll callback brings it
    // back.
    if (&s == gamesCollectionView.get())
        gamesCollectionIndicator->setHidden(true);
    else if (&s == gameTableView.get())
        gameTableIndicator->setHidden(true);
}
