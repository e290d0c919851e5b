#pragma once
// The family car park, a sub-screen the main screen opens on the server's first car park
// message: the family's vehicles on the left; for the one chosen, the actions the server
// allows on the right (GPS mark, load, unload, return from the family, access rank, reset
// parking). The server decides every action: the screen sends the choice and applies the
// confirmation ("d" 1) to what it shows. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace family {

// The vehicle list: names and ids, parallel.
struct InputFamilyAutoPark {
    std::vector<std::string> n;
    std::vector<int64_t> id;
    std::string g;
    static std::optional<InputFamilyAutoPark> decode(const std::string& json);
};

// Every car park request; `m` and `r` only when given.
struct OutputFamilyAutoPark {
    int64_t t = 2, s = 1;
    std::optional<int64_t> m;
    int64_t id = 0;
    std::optional<int64_t> r;
    std::string encode() const;
};

struct ModelForAutoParkActions {
    std::string title;
    int64_t id = 0;
};

// The actions the server allows for a vehicle in the state (0 unloaded, 1 loaded), in
// display order.
std::vector<ModelForAutoParkActions> AutoParkActions(std::optional<int64_t> statusForCar);

inline constexpr const char* kGrantAccess = "Выдать доступ";

// What the access row's plus and minus call.
class StatusForR {
public:
    virtual ~StatusForR() = default;
    // 1 raise, 0 lower.
    virtual void sendAccessRank(int64_t direction) = 0;
};

// An action row; only the access row shows the rank and its plus and minus.
class AutoParkCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "AutoParkCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "AutoParkCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void configure(const std::string& title, bool hideRank, int64_t rank);

    std::shared_ptr<ui::Label> textLabel, rangStatusLabel;
    std::shared_ptr<ui::Button> minusButton, plusButton;
    std::weak_ptr<StatusForR> delegate;
    std::optional<int64_t> statusForR;
};

}  // namespace family

class AutoParkFamilyViewController : public family::FamilyScreen,
                                     public family::StatusForR,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate {
public:
    AutoParkFamilyViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "AutoParkFamilyViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void sendAccessRank(int64_t direction) override;

    int numberOfItems(ui::CollectionView& list, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

    void chooseCar(int row);
    void chooseAction(int row);

    std::optional<family::InputFamilyAutoPark> cars;
    int64_t selectorCarID = 0;
    int selectorIndexForCar = 0;
    // Whether a vehicle is chosen (the row `selectorIndexForCar` is painted).
    bool carChosen = false;
    std::optional<int64_t> statusForCar, currentRang, editingRang;
    std::vector<family::ModelForAutoParkActions> arrayForNamesRightCollection;
    std::optional<int> selectorRightCollection;

    std::shared_ptr<ui::CollectionView> mainCollectionView, rightCollectionView;
    std::shared_ptr<ui::Label> titleLabel, rangLabel;
    std::shared_ptr<ui::View> mainView, adsView;

protected:
    family::FamilyHeader::Pictures headerPictures() const override { return {"plusFam", "awards_btn 1", true}; }

private:
    void rebuildActions();
    void applyConfirmation();
    void send(const family::OutputFamilyAutoPark& m);
};
