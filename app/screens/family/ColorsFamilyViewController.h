#pragma once
// The family chat colour, a page of the family settings laid over the settings screen: the
// catalogue's colours, each row a swatch, a name and a mark on the family's current colour.
// Choosing a colour asks the server; the mark moves only on its confirmation. UI thread
// only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/family/FamilyScreen.h"
#include "app/screens/family/FamilySettingsTabs.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class CustomScrollIndicator;

namespace family {

// What the colours page tells the settings screen that opened it.
class CloseColorsFamilyVC {
public:
    virtual ~CloseColorsFamilyVC() = default;
    // Back to the first entry of the settings screen's side menu.
    virtual void returnToFirstEntry() = 0;
};

// The server's word on the chat colour: `n` 1 set it to the colour `r`.
struct ColorsInputFamilyModel {
    int64_t t = 0, id = 0, s = 0, n = 0, r = 0;
    static std::optional<ColorsInputFamilyModel> decode(const std::string& json);
};

struct ColorsOutputFamilyModel {
    int64_t t = 5, s = 3, id = 1, r = 0;
    std::string encode() const;
};

// A colour row: the swatch in its frame, the name and the mark.
class ColordsFamilyCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "ColordsFamilyCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "ColordsFamilyCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    std::shared_ptr<ui::View> colorView, colorOutsideView;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> placeImage;
};

}  // namespace family

class ColorsFamilyViewController : public family::FamilyScreen,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
public:
    ColorsFamilyViewController(family::MainFamilyModel mainModel, std::shared_ptr<RequestGate> requests);
    ~ColorsFamilyViewController() override;
    const char* className() const override { return "ColorsFamilyViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void closeImageAction();

    int numberOfItems(ui::CollectionView& list, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // The catalogue's copy, taken when the view loads; none without a catalogue.
    std::optional<launcher::MainModelJsonFamily> modelColors;
    std::optional<int64_t> idColor;
    std::weak_ptr<family::CloseColorsFamilyVC> delegateClose;
    std::shared_ptr<CustomScrollIndicator> indicator;

    std::shared_ptr<ui::CollectionView> collectionRangs, mainCollectionView;
    std::shared_ptr<ui::View> mainView, adsView;
    std::shared_ptr<ui::ImageView> closeImage;

private:
    void backToRanks();
    family::FamilySettingsTabs tabs_;
    bool tapInstalled_ = false;
    bool indicatorPinned_ = false;
};
