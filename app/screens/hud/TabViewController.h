#pragma once
// The player list: one row per player (id, nick, level, ping) under a title, an online
// counter and a search field that filters by nick. Its rows come from the native game's
// player-list events through the shell (PlayerListReceiver), never as JSON; it asks for
// a fresh list every 5 s while open and reports its close button.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/ScreenSeams.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/LittleButton.h"
#include "app/screens/shared/NickList.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

struct TabPlayer {
    int64_t id = 0;
    std::string nick;
    int64_t level = 0;
    int64_t ping = 0;
};

class TabPlayerCell : public ui::TableViewCell {
public:
    explicit TabPlayerCell(const std::string& reuseIdentifier);
    const char* className() const override { return "TabPlayerCell"; }
    void prepareForReuse() override;
    void layoutSubviews() override;
    // Fills the labels from `player` (nothing when it is empty).
    void configure();
    // Selected rows are painted in the accent colour.
    void setSelected(bool selected, bool animated = false) override;

    std::shared_ptr<ui::View> backView;
    std::shared_ptr<ui::Label> idLabel, nickLabel, levelLabel, pingLabel;
    std::optional<TabPlayer> player;
    screens::NickRow nick;  // nickLabel's, at the list's size
};

class TabViewController : public ui::ViewController,
                          public GUIInterface,
                          public PlayerListReceiver,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::SearchBarDelegate {
public:
    struct TabOutcomingJSON {
        int64_t t = 0;  // 1: a fresh list, please; 2: closed by its button
        std::string encode() const;
    };
    static constexpr double kRefreshSeconds = 5.0;
    static constexpr size_t kMaxPlayers = 4096;
    static constexpr size_t kMaxNickBytes = 64;

    TabViewController();
    ~TabViewController() override;
    const char* className() const override { return "TabViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void willMoveToParent(ui::ViewController* parent) override;
    void receiveJSON(const std::string&) override {}

    void setPlayers(const std::vector<int64_t>& ids, const std::string& nicks, const std::vector<int64_t>& levels,
                    const std::vector<int64_t>& pings) override;
    void requestUpdate() override;
    void updateTabInfo() { requestUpdate(); }
    void closeTabButtonTapped() { closeTab(); }
    void closeTab();
    void updateCountLabel();

    // Table.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void didDeselectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    // After every layout (a new list, a search): no indicator while every row is in sight.
    void viewDidLayoutSubviews() override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool) override;
    // Search.
    void textDidChange(ui::SearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override;

    // Whether the nick holds the text, letters compared without case (Latin and Cyrillic).
    static bool nickContains(const std::string& nick, const std::string& text);

    std::vector<TabPlayer> players;
    std::vector<TabPlayer> searchResults;
    // Every player's nick: the rows, searched or not, share their size.
    std::shared_ptr<screens::NickList> nicks_ = std::make_shared<screens::NickList>();
    std::shared_ptr<ui::Timer> timer;
    int size = 0;

    std::shared_ptr<ui::ImageView> backgroundGradientView;
    std::shared_ptr<ui::Label> listLabel, countLabel;
    std::shared_ptr<ui::Button> exitButton;
    std::shared_ptr<ui::SearchBar> searchBar;
    std::shared_ptr<TabTitleTableView> tabTitleView;
    std::shared_ptr<ui::TableView> listPlayerTableView;
    std::shared_ptr<CustomScrollIndicator> indicator;

private:
    const std::vector<TabPlayer>& shownRows() const;
    void layout();
    void stopTimer();
    void send(int64_t t);
};
