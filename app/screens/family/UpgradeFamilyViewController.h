#pragma once
// The family upgrade screen, laid over the family main screen by the server's levels
// message (t 4 with "y"): the three upgrades (warehouse, weapon warehouse, member count),
// each at its level out of 7, and a panel for the chosen one with what the current and the
// next level allow (two pages) and the family's money against the next level's price. The
// upgrade button asks the server ({"t":4,"s":1,"id":kind}); the levels and the money
// change only on its answer, the money in the panel and in the headers alike. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyScreen.h"
#include "app/screens/family/FamilySubScreens.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace family {

// Upgrade kinds: the list's row, the index into the levels and the catalogue's `id`.
inline constexpr int kUpgradeKinds = 3;
inline constexpr int64_t kTopUpgradeLevel = 7;

// The server's levels: the money for upgrades and the level of each kind.
struct InputFamilyUpgradeModel {
    int64_t m = 0, t = 0;
    std::vector<int64_t> y;
    static std::optional<InputFamilyUpgradeModel> decode(const std::string& json);
};

// The upgrade request, and the server's answer to it (`s` 1: made).
struct OutputFamilyUpgradeModel {
    int64_t t = 4, s = 1;
    std::optional<int64_t> id;
    std::string encode() const;
    static std::optional<OutputFamilyUpgradeModel> decode(const std::string& json);
};

// What a catalogue level allows, as the panel writes it.
ui::AttributedString UpgradeCapabilityText(int kind, const launcher::ModelForUpgrade& level);
// "На складе: " and the money against the price.
ui::AttributedString UpgradeMoneyText(int64_t money, int64_t price);

}  // namespace family

class UpgradeFamilyViewController : public family::FamilyScreen,
                                    public family::FamilyUpgradeScreen,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
public:
    static inline const std::array<const char*, family::kUpgradeKinds> kArrayNames{
        "Улучшить склад", "Улучшить оружейный склад", "Улучшить кол-во членов семьи"};
    static inline const std::array<const char*, family::kUpgradeKinds> kArrNamesCell{"СКЛАД", "ОРУЖЕЙНЫЙ СКЛАД",
                                                                                     "ЧИСЛО УЧАСТНИКОВ"};

    UpgradeFamilyViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "UpgradeFamilyViewController"; }

    // The levels message.
    void receiveJSON(const std::string& json) override;
    // The answer to the upgrade request: a granted one raises the level and takes its price
    // from the money, here and in this screen's header; the price is given back.
    std::optional<int64_t> applyUpgradeResult(const std::string& json) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void upButtonAction();
    void pageAction();
    void closeImageAction();

    int numberOfItems(ui::CollectionView&, int) override { return family::kUpgradeKinds; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // Fills the panel for a kind from the catalogue and the levels.
    void fillDescriptionPanel(int row);

    std::optional<int> activeCell;
    std::optional<launcher::MainModelJsonFamily> modelForUpgrade;
    std::optional<family::InputFamilyUpgradeModel> levels;

    std::shared_ptr<ui::PageControl> pageControl;
    std::shared_ptr<ui::Label> textCaseLabel, textCaseLabel2, topicLabel, inBoxLabel;
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ui::CollectionView> mainCollectionView;
    std::shared_ptr<ui::View> mainView, adsView, upgradeView, viewWithCaseLabels;
    std::shared_ptr<ui::Button> upButton;
    std::shared_ptr<ui::ImageView> closeImage;

private:
    // The cell on show for a kind, if any.
    family::UpgradeFamilyCollectionViewCell* cellOf(int row);
    double rowTextHeight(int row, ui::Size size);
    void reloadLevels();
    // The catalogue's entries of a kind at a level, in catalogue order.
    std::vector<const launcher::ModelForUpgrade*> catalogueLevels(int kind, int64_t level) const;
    // The kind of the request awaiting its answer: the one the server raises.
    std::optional<int> requestedKind_;
    bool tapsInstalled_ = false;
    std::shared_ptr<family::UpgradeFamilyCollectionViewCell> sizingRow_;  // measures rows, never shown
};
