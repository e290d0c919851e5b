#pragma once
// The reward pass's views as the donation store makes, places and feeds them: the pass
// page (MainKestrelPassView: season header, section tabs and one of four sections), the
// level strip, the tasks, the marathon, the rating, the premium offer and the task and
// award pop-ups. The store owns one of each and writes the server's pass messages into
// them (app/screens/donate/DonatePass.cpp); the views send nothing themselves but ask the
// store through KestrelPassDelegate. Made in code only. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/pass/ActivatePremiumView.h"
#include "app/screens/pass/KestrelPassCell.h"
#include "app/screens/pass/KestrelPassPrizeRender.h"
#include "app/screens/pass/MaraphonView.h"
#include "app/screens/pass/PassMessages.h"
#include "app/screens/pass/PopUpTasks.h"
#include "app/screens/pass/RatingView.h"
#include "app/screens/pass/TaskCell.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableView.h"

// The store, as the pass views see it.
class KestrelPassDelegate {
public:
    virtual ~KestrelPassDelegate() = default;
    // The section the page shows now (0 levels, 1 tasks, 2 marathon, 3 rating).
    virtual void sendCurrentPassPage(int64_t la) = 0;
    // The premium offer entry of the upper row.
    virtual void selectCategory(int64_t tag) = 0;
};

enum class PassCellState { Done, Lock, Getted };

// The reward-pass catalogue the views read (the web client's "kestrel-pass.json").
using KestrelPassItems = launcher::KestrelPassItems;

// What the level strip asks of the store.
class CellSendJSONDelegate {
public:
    virtual ~CellSendJSONDelegate() = default;
    virtual void showBuyLevelConfirmation(int64_t price) = 0;
    virtual void showPassLevelAward(const launcher::KestrelPassLevelItem& level) = 0;
};

// The level strip's owner (the pass page): the premium tile's activation goes up through it.
class KestrelPassViewDelegate {
public:
    virtual ~KestrelPassViewDelegate() = default;
    virtual void activateTapped() = 0;
};

// The level strip: the two track tiles and one column per level of the season.
class KestrelPassView : public ui::View,
                        public ui::CollectionViewDataSource,
                        public ui::CollectionViewDelegate,
                        public KestrelPassGetPrizeDelegate,
                        public TopViewKestrelPassCollectionDelegate {
public:
    struct CellViewModel {
        PassCellState state = PassCellState::Lock;
        double zPozition = 0;  // later columns lie below earlier ones
        bool isNextButtonHidden = true;
        // A Done column's prizes claimed since the strip was built: each shows collected
        // from then on, however often the strip is redrawn.
        bool standardClaimed = false, premiumClaimed = false;
    };
    // Width of a column by the window's layout class (KestrelPassCell's sizes follow it).
    static double ColumnWidth(int layoutClass);
    // Columns while there is no catalogue.
    static constexpr int kColumnsWithoutCatalogue = 75;

    KestrelPassView();
    const char* className() const override { return "KestrelPassView"; }
    void layoutSubviews() override;
    // Copies the catalogue from catalogueSource (the web client's, as it is now).
    void refreshCatalogue();
    // One view model per standard level: reached levels (up to lv - 1) taken, the rest
    // locked; the next-level button on level lv - 1 only. Nothing without a catalogue.
    void buildCells(const MainKestrelPassJSONIncoming& message);
    void updateHeaders();
    // Scrolls so that the player's level is in view.
    void scrollToCurrentLevel();

    int numberOfItems(ui::CollectionView&, int) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 0; }
    void willDisplay(ui::CollectionView& cv, ui::CollectionViewCell& cell, ui::IndexPath indexPath) override;
    // The columns' own reports change nothing: claims run through the strip's actions.
    void getPrize(const launcher::KestrelPassLevelItem&) override {}
    void showAward(const launcher::KestrelPassLevelItem&) override {}
    void activateTapped() override;

    std::function<std::optional<KestrelPassItems>()> catalogueSource;
    std::weak_ptr<CellSendJSONDelegate> cellDelegate;
    std::weak_ptr<KestrelPassViewDelegate> delegate;
    KestrelPassPrizeRender render;
    std::shared_ptr<TopViewKestrelPassCollection> premiumView, standardView;
    std::shared_ptr<ui::CollectionView> kestrelPassCollectionView;
    std::optional<KestrelPassItems> kestrelPassItems;
    int64_t state = 0, isPremiumActivated = 0, isActivePremium = 0;
    std::optional<MainKestrelPassJSONIncoming> json;
    std::vector<CellViewModel> cellArray2;
    int64_t id = 0, type = 0, nextLevelID = 0;
    int64_t isLastLevelPremiumGotten = 0, isLastLevelStandartGotten = 0;

private:
    void claim(std::size_t row, bool premium, KestrelPassCell& cell);
};

// What the task panel asks of the store.
class TaskCellSendJSONDelegate {
public:
    virtual ~TaskCellSendJSONDelegate() = default;
    // A task in progress tapped: the task pop-up with its heading and season points.
    virtual void showTaskPopUp(const launcher::TaskItem& task, const std::string& title, int64_t points) = 0;
    // A finished task's get button: its index in its list (0 to 4) and the list's kind.
    virtual void takeTaskAward(int64_t index, int64_t kind, const launcher::TaskItem& task) = 0;
};

// The tasks section: the marathon's five tasks on the left, and on the right the season's
// five beside the premium line's five, under the time to the next renewal.
class TasksView : public ui::View,
                  public ui::CollectionViewDataSource,
                  public ui::CollectionViewDelegate,
                  public RefreshButtonTappedDelegate {
public:
    TasksView();
    const char* className() const override { return "TasksView"; }
    void layoutSubviews() override;
    void hidePopUpTaskView();
    void setLeftTime(int64_t seconds);
    // Appends tasks 0-4 to the marathon list, 5-9 to the season list and 10-14 to the
    // premium list (five hidden slots without premium); the store empties the lists first.
    void distributeTasks();
    void reloadTaskViews();
    int numberOfItems(ui::CollectionView& cv, int) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 20; }
    std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView& cv, int) override;
    void didSelectItem(ui::CollectionView& cv, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void refreshButtonTapped() override {}

    std::shared_ptr<PopUpTasks> popUpTaskView;
    std::shared_ptr<CustomScrollIndicator> seasonIndicator, maraphoneIndicator;
    std::weak_ptr<TaskCellSendJSONDelegate> delegate;
    std::shared_ptr<ui::CollectionView> taskSeasonCollectionView, taskMaraphonCollectionView;
    std::shared_ptr<ui::Label> maraphonLabel, seasonLabel;
    std::optional<std::vector<launcher::TaskItem>> taskItems;
    std::optional<TasksJSONIncoming> json;
    int64_t state = 0;
    std::vector<TaskStruct> maraphonItems, seasonItems, premiumItems;
    std::vector<launcher::TaskItem> vipItems;
    std::string leftTime;
    int64_t selectedIndex = 0;
    std::optional<int64_t> selectedCollection;
    int64_t isPremiumActivated = 0;

private:
    bool premiumActive() const { return isPremiumActivated == 1 || isPremiumActivated == 2; }
    void claim(int64_t list, int64_t index, TaskCell& cell);
};

// The pass page: the season's name and leader, four section tabs, the level panel (level,
// points out of 1500, time left) and one of the four sections below them.
class MainKestrelPassView : public ui::View, public KestrelPassGetPrizeDelegate, public KestrelPassViewDelegate {
public:
    MainKestrelPassView();
    const char* className() const override { return "MainKestrelPassView"; }
    // Puts the level strip in and makes the page its delegate; call once the page is shared.
    void didMakePage();
    void layoutSubviews() override;
    // The header and the level panel from the season message.
    void update(const MainKestrelPassJSONIncoming& message);
    // The tabs' action, by the sender's tag: 0 levels (only once the strip is filled),
    // 1 tasks, 2 marathon, 3 rating (asked of the server while the section is not loaded).
    void chooseCategoriesKestrelPass(ui::Control& sender);
    void showPass();
    void showTasks();
    void showMarathon();
    void showRating();
    // The columns' reports are only logged.
    void getPrize(const launcher::KestrelPassLevelItem& item) override;
    void showAward(const launcher::KestrelPassLevelItem& item) override;
    // The premium tile's activation: on to the store's premium offer.
    void activateTapped() override;

    std::weak_ptr<KestrelPassDelegate> delegate;
    std::shared_ptr<ui::Label> nameSeasonLabel, leaderLabel, leaderNickLabel;
    std::shared_ptr<ui::Button> kestrelPassButton, tasksButton, maraphonButton, ratingButton;
    std::shared_ptr<ui::View> levelView;
    std::shared_ptr<ui::Label> leftTimeLabel;
    std::shared_ptr<ui::ProgressView> levelProgressView;
    std::shared_ptr<ui::Label> pointsLevelLabel, levelLabel;
    std::shared_ptr<KestrelPassView> kestrelPassView;
    std::shared_ptr<TasksView> tasksView;
    std::shared_ptr<MaraphonView> maraphonView;
    std::shared_ptr<RatingView> ratingView;
    int64_t layout = 0;  // the tag of the tab shown
    std::optional<MainKestrelPassJSONIncoming> json;
    int64_t currentExp = 0;

private:
    void showPage(const std::shared_ptr<ui::View>& page);
    ui::View* shownPage_ = nullptr;
};

// "До конца сезона осталось: " with the days and hours, white up to the colon, gold after.
ui::AttributedString SeasonTimeText(int64_t seconds);
