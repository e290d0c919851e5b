#pragma once
// The family safe, a sub-screen of the family menu: what the family keeps (money,
// materials, masks, petrol canisters, body armour) and the request to interact with one
// of its two stores, the safe or the warehouse ({"t":5,"id":3,"r":tab}). The server
// answers with the new contents ("np") or asks for its message back and closes the
// family screens ("s" 1), opening the store itself. Nothing changes here before it
// answers. UI thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

class SafeFamilyViewController : public family::FamilyScreen,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate {
public:
    SafeFamilyViewController(family::MainFamilyModel mainModel, std::optional<family::CaseFamilyModel> caseModel,
                             std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "SafeFamilyViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    // Tab 0 the safe, 1 the warehouse.
    void selectTab(int tab);
    void upButtonAction();

    int numberOfItems(ui::CollectionView&, int) override { return 2; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

    // The five lines of contents: money, materials, masks, canisters, body armour.
    static ui::AttributedString contentsText(const std::array<int64_t, 5>& values, const std::string& armourUnit);

    std::optional<family::CaseFamilyModel> caseModel;
    // The first letter of the safe's name is the Latin C.
    const std::array<std::string, 2> namesCell{"C\u0415\u0419\u0424", "СКЛАД"};
    int activeCell = 0;

    std::shared_ptr<ui::Label> topicLabel, nameOfPage, textCaseLabel, goToLabel;
    std::shared_ptr<ui::CollectionView> mainCollectionView;
    std::shared_ptr<ui::View> upgradeView, goToView, adsView;
    std::shared_ptr<ui::Button> upButton;

private:
    void showStorageRecord(const char* armourUnit);
    void paintTab(int tab, ui::Color colour);
};
