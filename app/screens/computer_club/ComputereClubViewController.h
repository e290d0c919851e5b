#pragma once
// The computer club, screen 42: a lobby of six game cards where the player joins or leaves
// one game's queue, reads a game's help and leaves the club; and, on the same view, the
// club's charts (the picked game's best players, the player's own row and place badge).
// The server decides lobby membership and every figure: the screen reports taps and
// redraws from the server's answers. Built in code; UI thread only.
//
// The lobby lives in ComputereClubViewController.cpp, the charts mode in
// ComputereClubCharts.cpp.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/computer_club/ComputerClubMessages.h"
#include "app/screens/computer_club/GamesCollectionViewCell.h"
#include "app/screens/computer_club/InformationViewClub.h"
#include "app/screens/computer_club/LikeCellView.h"
#include "app/screens/computer_club/TitleTableView.h"
#include "app/screens/shared/NickList.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ComputereClubViewController : public ui::ViewController,
                                    public GUIInterface,
                                    public GameCellDelegate,
                                    public TitleTableViewDelegate,
                                    public InformationViewDelegate,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    explicit ComputereClubViewController(const std::string& json);
    const char* className() const override { return "ComputereClubViewController"; }

    // The six games in id order, as the app knows them.
    static std::vector<computerclub::Game> catalogue();

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // ---- lobby ----
    void setupLobbyUI();
    void detectScreenSize();
    void applyPlayerCounts(const std::vector<int64_t>& counts);
    void selectGame(int64_t id);
    void setupInfoButton(int index);
    void fillInformationView(int index);
    void setupInfoView();
    void exitButtonTapped();
    void sendJoinLobby(int64_t gameId);
    void sendLeaveLobby();
    void joinLeaveTapped(computerclub::Game game) override;
    void closeInformationView() override;

    // ---- charts (ComputereClubCharts.cpp) ----
    void chartsButtonTapped();
    void setupChartsUI();
    void backButtonTapped();
    void gameButtonTapped() override;
    void setupBackButton();
    void setupChartsConstraints();
    void setupSortTable();
    void setupPlaceView();
    // The badge's texts in the class's fonts (at each reading of the class).
    void setupPlaceFonts();
    // The top list of a game (game 0's for any other id).
    std::vector<std::string>& topPlayers(int64_t game);
    bool inCharts() const { return titleTableView->superview() != nullptr; }

    // Collection view (the cards).
    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override;
    void didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    void didDeselectItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    // Table views (the charts): tag 0 the rating, tag 1 the game list.
    int numberOfRows(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
    void didDeselectRow(ui::TableView& table, ui::IndexPath indexPath) override;
    // Scrolling of the cards and of the rating moves their indicators.
    void scrollViewDidScroll(ui::ScrollView& s) override;
    void scrollViewDidEndDragging(ui::ScrollView& s, bool) override;

    // ---- state ----
    // The top lists "t0".."t5": entry 2r the r-th player's name, 2r + 1 the wins.
    std::vector<std::string> topPlayersTeamFight, topPlayersRubilovoFight, topPlayersDerbiFight,
        topPlayersTanksFight, topPlayersGunsFight, topPlayersRaceFight;
    std::vector<int64_t> currentPlayerNumbersTop;   // "yt", place per game
    std::vector<int64_t> currentPlayerNumbersWins;  // "yg", wins per game
    std::vector<int64_t> countPlayesInGames;        // the opening's "ps", the cards' first counts
    std::string currentNickPlayer;                  // the opening's "yn"
    std::optional<computerclub::ComputereClubJSON> data;

    std::shared_ptr<ui::ImageView> backgroundView;
    std::shared_ptr<ui::Button> infoButton, exitButton, chartsButton, backButton;
    std::shared_ptr<InformationViewClub> informationView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<CustomScrollIndicator> gamesCollectionIndicator;
    std::shared_ptr<ui::CollectionView> gamesCollectionView;
    std::shared_ptr<TitleTableView> titleTableView;
    std::shared_ptr<CustomScrollIndicator> gameTableIndicator;
    std::shared_ptr<ui::TableView> gameTableView, sortTableView;
    std::shared_ptr<ui::ImageView> trophyPlaceView, lentochkaView, confiteView;
    std::shared_ptr<ui::Label> inGameLabel, inGameTextLabel, youTakeLabel, youTakeTextLabel;
    std::shared_ptr<LikeCellView> likeCellView;

    std::vector<computerclub::Game> games;
    std::vector<std::string> array;  // the top list on show
    int size = 0;                    // 0 compact, 1 wide, 2 regular
    int64_t place = 0;               // the player's place on show
    int64_t typeOfGame = 0;          // the game picked in the charts' list

private:
    template <class T>
    std::shared_ptr<T> self()
    {
        return std::shared_ptr<T>(shared_from_this(), static_cast<T*>(this));
    }
    void layoutLobby(double W, double H);
    void layoutCharts(double W, double H);
    // Join, leave and charts wait for the server's next word before going again.
    RequestGate requests_{[](const std::string&) { return std::string(); }};
    bool chartsPending_ = false;
    // The nicks of the top list on show, as its rows read them: the rows share their size.
    std::shared_ptr<screens::NickList> chartNicks_ = std::make_shared<screens::NickList>();
};
