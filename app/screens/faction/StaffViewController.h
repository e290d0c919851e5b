#pragma once
// The faction's staff on page 9: the members from the last staff list the main screen
// kept, searchable by nickname, filtered to online or offline members or ordered by rank.
// Choosing a member asks the server for the details ({"page":9,"button":15,...}), shown
// with a rendered portrait; beside them the rank and reprimand can be raised or lowered
// and the member dismissed. Nothing changes here until the server answers with the new
// values (page 9 types 2 to 5). UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/faction/FactionMessages.h"
#include "app/screens/faction/FactionScreen.h"
#include "app/screens/shared/NickList.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

class StaffViewController : public faction::FactionScreen,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegate {
public:
    explicit StaffViewController(const faction::FactionScreenContext& context);
    const char* className() const override { return "StaffViewController"; }

    // The staff list (a message holding "np") or a page 9 message of type 2 to 5.
    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    // Asks for the details of the member shown at the row and marks the row.
    void selectRow(int row);
    void searchTap();
    void textFieldDidChanged();
    void filterButtonTap();
    void choiceFilterTap(int tag);
    // The raise and lower buttons send their tag; dismissal sends {9, 18}.
    void changeRank(int tag, bool raise);
    void fireAction();

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    std::vector<faction::ModelForStuff> dataOfPlayers, filteredData;
    // The row of the member whose details were asked for last, while the shown list holds
    // him: searching, filtering or a dismissal moves it with him.
    std::optional<int> activeCell;
    std::shared_ptr<CustomScrollIndicator> indicator;

    std::shared_ptr<ui::View> mainView, filterMenu, bgForFilterButton, bgForSearchButton, scrollView, fireView,
        infoBlock, viewForSkin;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Button> searchButton, filterButton;
    std::vector<std::shared_ptr<ui::Button>> reduceButtons, increaseButtons, filterKind;
    std::vector<std::shared_ptr<ui::View>> actionWithPersonButtons;
    std::shared_ptr<ui::TextField> textFieldForSearching;
    std::shared_ptr<ui::Label> titleLabel, level, rankName, rank, reprimand, phone, nickName, rankChange,
        reprimandChange;
    std::shared_ptr<ui::ImageView> imageOfPers;

private:
    ui::Rect glowFrame() const;
    void showDetails(const faction::AddInfoAboutPlayer& details);
    // Keeps a line of the details at full size; showDetailsAtOneSize draws them all at the
    // largest size at which each fits its label's width.
    void setDetailsLine(ui::Label& label, ui::AttributedString text);
    ui::AttributedString plainLine(const ui::Label& label, const std::string& text) const;
    // A heading in the details' font followed by its value in the value's font.
    ui::AttributedString headedLine(const ui::Label& label, const std::string& heading, const std::string& value);
    void showDetailsAtOneSize();
    void applyStatus(const faction::PlayerStatusChanged& change);
    // activeCell from the shown member's account, after the shown list changed.
    void followShownMember();
    // No member on show (an empty list, or his dismissal): the details and the rows of
    // buttons beside them hidden.
    void clearDetails();
    void showDetailsViews(bool shown);
    void redraw();
    // The member whose details were asked for last: the server applies the rank, reprimand
    // and dismissal buttons to him, and its answers (which name no account) are his.
    std::optional<int64_t> shownAccount_;
    // The member the last rank or reprimand change was sent for, until its answer.
    std::optional<int64_t> changedAccount_;
    ui::Rect bandFrame() const;
    // Only the portrait asked for last may land.
    int portraitAsked_ = 0;
    // The details' lines as set, at the interface file's size (their labels' font then).
    std::vector<ui::OneSizeText> details_;
    ui::Font detailsFont_;
    // Every member's nick: the rows, searched or not, share their size.
    std::shared_ptr<screens::NickList> nicks_ = std::make_shared<screens::NickList>();
};
