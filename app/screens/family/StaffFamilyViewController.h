#pragma once
// The family members, a sub-screen the family menu opens on the members page's first
// message: the list (searched by nickname, filtered online / offline / by rank / all),
// the chosen member's details with a picture of the character, and the requests to raise
// or lower the member's rank, reprimands and mute, and to expel the member. The server
// decides everything: an action changes nothing here; its answer makes the screen ask for
// the member's details again. UI thread only.
//
// Each details answer belongs to the choice it answers (the server answers choices in
// turn): the screen keeps the members it asked about, so that a quick second choice never
// shows one member's details under another's name.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/FamilyScreen.h"
#include "app/screens/shared/NickList.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

class StaffFamilyViewController : public family::FamilyScreen,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate,
                                  public ui::TextFieldDelegate {
public:
    // The members page's opening message and the family record.
    StaffFamilyViewController(const std::string& json, std::optional<family::MainFamilyModel> mainModel,
                              std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "StaffFamilyViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    // Choosing the member of a row of the displayed list asks for the details.
    void chooseMember(int row);
    // An action button: its tag is the action, plus 1 and minus 0 the direction.
    void sendAction(family::ActionType action, family::ActionForMemeber direction);
    void searchTap();
    void textFieldChanged();
    void filterButtonTap();
    void choiceFilterTap(ui::View& sender);

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    std::vector<family::ModelForMember> dataForCollectionView;
    std::vector<family::ModelForMember> filteredDataForCollectionView;
    std::optional<int> activeCell;
    std::optional<int> confirmedActiveCell;

    std::shared_ptr<ui::Label> titleLabel, nickname, level, rankName, rank, reprimand, phone, changeRankLabel,
        changeReprimandLabel, changeMuteLabel;
    std::shared_ptr<ui::View> mainView, redView, bgForSearchButton, bgForFilterButton, filterMenu, infoBlock,
        imageOfPers;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Button> searchButton, filterButton, kickButton;
    std::shared_ptr<ui::TextField> textFieldForSearching;
    std::shared_ptr<ui::ScrollView> scrollView;
    std::weak_ptr<ui::ImageView> skinImageView;
    std::vector<std::shared_ptr<ui::Button>> filterKind, reduceButtons, increaseButtons;
    std::vector<std::shared_ptr<ui::View>> actionWithPersonButtons;

protected:
    family::FamilyHeader::Pictures headerPictures() const override { return {"addMoney", "awards_btn", true}; }

private:
    void showDetails(const family::AddInfoAboutMember& details, std::optional<size_t> member);
    // The row of the displayed list that holds the member, if it is shown.
    std::optional<int> rowOf(size_t member) const;
    void sendChoice(const family::ModelForMember& member);
    void redraw();
    std::shared_ptr<ui::ImageView> skinStandIn_;
    // The members whose details were asked for and have not come, oldest first.
    std::deque<size_t> pendingChoices_;
    // The member whose details are shown.
    std::optional<size_t> confirmedMember_;
    // Every member's nick: the rows, searched or not, share their size.
    std::shared_ptr<screens::NickList> nicks_ = std::make_shared<screens::NickList>();
};
