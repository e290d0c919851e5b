#pragma once
// The family menu, a sub-screen over the family main screen: the player's character with
// nickname and id, the family's summary (reputation, members, upgrades, warehouse stock)
// and eight entries. An entry asks the server (or opens the safe at once); the server's
// answers, which the main screen hands on, open the settings, members and safe screens
// over the menu and feed the ones it keeps. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class CustomScrollIndicator;
class StaffFamilyViewController;
class SafeFamilyViewController;

class MenuFamilyViewController : public family::FamilyScreen,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate {
public:
    MenuFamilyViewController(family::MainFamilyModel mainModel, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "MenuFamilyViewController"; }

    // The summary of the message that opened the menu; one that does not decode keeps
    // the summary there was.
    void updateCaseModel(const std::string& json);
    // The server's answers for the menu's pages: 1 settings, 2 members, 3 safe, 4 logs.
    void receiveJSON(const std::string& json) override;
    // A sub-screen over the menu's views, which are hidden beneath it.
    void embedChildScreen(const std::shared_ptr<ui::ViewController>& child);
    // The entry's action, as a tap on its row.
    void chooseEntry(int row);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    // The summary as the label shows it, at the given point size.
    static ui::AttributedString summaryText(const family::CaseFamilyModel& model, double pointSize);

    const std::vector<std::string> namesCell;
    std::optional<family::CaseFamilyModel> caseModel;
    std::shared_ptr<SafeFamilyViewController> safeVC;
    std::shared_ptr<StaffFamilyViewController> staffVC;
    std::shared_ptr<ui::ViewController> settingsVC;
    std::shared_ptr<CustomScrollIndicator> indicator;

    std::shared_ptr<ui::ImageView> skinImage;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Label> caseLabel, nickAndIdLabel;
    std::shared_ptr<ui::View> mainView, adsView, underSkinView;

protected:
    family::FamilyHeader::Pictures headerPictures() const override { return {"plusFam", "awards_btn 1", true}; }

private:
    std::shared_ptr<SafeFamilyViewController> makeSafe() const;
    bool indicatorPinned_ = false;
};
