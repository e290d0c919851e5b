#pragma once
// One rank of the family, a sub-screen the family settings screen lays over itself when a
// rank is chosen in its rank list: the rank's name, which can be renamed, and its six
// permissions, each a switch. The side menu's second row leads to the family chat colours.
// The server decides: a rename shows once it is taken, a switch keeps its old colours
// until the answer and is flipped back when refused. UI thread only.

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/family/FamilyScreen.h"
#include "app/screens/family/FamilySettingsTabs.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

namespace family {

// The permissions in list order: the index is the `k` of the messages.
inline constexpr const char* kRankPermissions[] = {
    "Возможность принять игрока",        "Возможность выгнать игрока", "Возможность изменить ранг",
    "Возможность выдать мут",            "Возможность участия в войне семей", "Доступ к сладу"};
inline constexpr size_t kRankPermissionCount = std::size(kRankPermissions);

// A rank holds a permission when its number is at least the permission's threshold.
inline bool RankHolds(int64_t rank, int64_t threshold) { return rank >= threshold; }

// The permission switch request {"t":5,"s":2,"id":1,"r","k","n"}.
struct ModelForChangePossibility {
    int64_t t = 5, s = 2, id = 1, r = 0, k = 0, n = 0;
    std::string encode() const;
};

// The rename request {"t":5,"s":1,"id":1,"r","n"}.
struct ModelForChooseRank {
    int64_t t = 5, s = 1, id = 1, r = 0;
    std::string n;
    std::string encode() const;
};

// The server's answer to a permission switch: `n` 1 took effect; `b` 0 turned it off,
// otherwise on with the new threshold `r`.
struct ModelForChangePossibilityReceive {
    int64_t n = 0;
    std::optional<int64_t> r;
    int64_t k = 0;
    std::optional<int64_t> b;
    static std::optional<ModelForChangePossibilityReceive> decode(const std::string& json);
};

// What the rank screen hands back to the settings screen that opened it.
class FamilyRankHost {
public:
    virtual ~FamilyRankHost() = default;
    // The rank names and thresholds after each of the server's messages; the host reloads
    // its rank list.
    virtual void takeRanks(const std::vector<std::string>& rankNames, const std::vector<int64_t>& thresholds) = 0;
    // The second tab: the host shows the family chat colours.
    virtual void showChatColours() = 0;
};

// A permission row: the name and the switch. Flipping the switch sends the request
// through `send`; when it does not go out the switch goes back at once.
class InfoFamilyCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "InfoFamilyCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "InfoFamilyCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void changeSwitchStatus();
    // The switch's look: thumb and track.
    void paint(ui::Color thumb, ui::Color track);

    std::shared_ptr<ui::Label> name;
    std::shared_ptr<ui::Switch> switchCell;
    std::optional<int64_t> rank;
    std::function<bool(const std::string& json)> send;
};

}  // namespace family

class InfoFamilyViewController : public family::FamilyScreen,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate,
                                 public ui::TextFieldDelegate {
public:
    // `rank` counts from 1; `dataAboutCapabilities` holds one threshold per permission and
    // `rankNames` every rank's name in rank order.
    InfoFamilyViewController(family::MainFamilyModel model, int64_t rank, std::vector<int64_t> dataAboutCapabilities,
                             std::vector<std::string> rankNames, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "InfoFamilyViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void editClick();
    void changeNick();
    void closeRankAction();

    int numberOfItems(ui::CollectionView& list, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    bool editing() const { return !textView->isHidden(); }

    int64_t rank = 1;
    std::vector<std::string> rankNames;
    std::vector<int64_t> dataAboutCapabilities;
    std::weak_ptr<family::FamilyRankHost> delegate;

    std::shared_ptr<ui::Label> nameSetLabel, titleLabel;
    std::shared_ptr<ui::View> iconSettings, textView, acceptView, closeRankIcon, adsView;
    std::shared_ptr<ui::TextField> textField;
    std::shared_ptr<ui::CollectionView> mainCollectionView, collectionRangs;

private:
    void setEditing(bool on);
    void showName();
    void applyRename(int64_t answeredRank, bool taken);
    // False when the permission's row is not on screen: the answer is then dropped.
    bool applyPermission(const family::ModelForChangePossibilityReceive& answer);
    void paintRow(family::InfoFamilyCollectionViewCell& cell, bool held, bool animated);
    void handOver();
    bool tapsInstalled_ = false;
    family::FamilySettingsTabs tabs_;
};
