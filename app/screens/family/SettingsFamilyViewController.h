#pragma once
// The family settings, laid over the family menu by the server's settings message (id 1
// with a non-zero "st"): a side menu of two entries, the rank list ("Настройка рангов",
// this screen's own page) and the family chat colour. A rank opens the rank screen over
// it; the second entry opens the colours page. The server's later messages go to the page
// they are meant for: `s` 1 and 2 to the rank screen, 3 to the colours. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/ColorsFamilyViewController.h"
#include "app/screens/family/FamilyScreen.h"
#include "app/screens/family/FamilySettingsTabs.h"
#include "app/screens/family/InfoFamilyViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"

namespace family {

// The settings' opening: the rank names, each permission's lowest rank, the chat colour.
struct ModelForSettings {
    int64_t st = 0;
    std::vector<std::string> r;
    int64_t cl = 0;
    std::vector<int64_t> rp;
    static std::optional<ModelForSettings> decode(const std::string& json);
};

// Rank names the list shows at most.
inline constexpr size_t kMaxRanks = 100;

}  // namespace family

class SettingsFamilyViewController : public family::FamilyScreen,
                                     public family::FamilyRankHost,
                                     public family::CloseColorsFamilyVC,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate {
public:
    SettingsFamilyViewController(family::MainFamilyModel model, const std::string& json,
                                 std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "SettingsFamilyViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The rank of a row (row 0 is rank 1) over this screen.
    void chooseRank(int row);
    void closeImageAction();

    // The rank screen's word: fresh names and thresholds, or the colours page.
    void takeRanks(const std::vector<std::string>& rankNames, const std::vector<int64_t>& thresholds) override;
    void showChatColours() override;
    // The colours page closed: back to the rank list's entry.
    void returnToFirstEntry() override;

    int numberOfItems(ui::CollectionView& list, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;

    std::vector<std::string> dataForCollectionView;
    std::vector<int64_t> dataAboutCapabilities;
    std::optional<int64_t> idColor;
    std::shared_ptr<InfoFamilyViewController> infoVC;
    std::shared_ptr<ColorsFamilyViewController> colorsVC;

    std::shared_ptr<ui::CollectionView> collectionView, collectionRangs;
    std::shared_ptr<ui::View> mainView, adsView;
    std::shared_ptr<ui::ImageView> closeImage;
    family::FamilySettingsTabs tabs;

private:
    // Side-menu entry i: 1 opens the colours page over this screen.
    void chooseEntry(int i);
    bool tapInstalled_ = false;
    // The names the rows are sized by, shared by the rows.
    std::shared_ptr<const std::vector<std::string>> rankNames_;
};
