#pragma once
// The family adverts, a sub-screen the main screen opens on the adverts list: the adverts,
// newest on top, each its text and its author; a member whose family record allows it
// posts a new one and, after a confirmation dialog, deletes one. The server decides: the
// list changes only on its answers, which the main screen hands on. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/dialog/DialogWindowView.h"
#include "app/screens/family/FamilyScreen.h"
#include "app/screens/family/FamilySubScreens.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace family {

struct ItemForAdsFamily {
    std::string text, name;
    int64_t id = 0;
};

// The list: two texts per advert (text, author), top first, and one id per advert.
struct ModelForAdsFamily {
    std::vector<std::string> m;
    std::vector<int64_t> x;
    static std::optional<ModelForAdsFamily> decode(const std::string& json);
};

// A change: `b` 1 an advert added; 2 the chosen one gone, the advert `k`/`n`/`x` now fifth.
struct ModelForAcceptAd {
    int64_t t = 0, b = 0;
    std::string k, n;
    int64_t x = 0;
    std::optional<int64_t> d;
    static std::optional<ModelForAcceptAd> decode(const std::string& json);
};

struct ModelForAddAd {
    int64_t t = 6, b = 1;
    std::string m;
    std::string encode() const;
};

struct ModelForDeleteAd {
    int64_t t = 6, b = 2, x = 0;
    std::string encode() const;
};

inline constexpr const char* kAdvertPrompt = "Введите текст объявления ...";
// Bounds on what the server sends: adverts kept, and an advert's text.
inline constexpr size_t kMaxAdverts = 100;
inline constexpr size_t kMaxAdvertBytes = 512;

// One advert row: the author and the text.
class CustomAdsFamilyCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CustomAdsFamilyCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CustomAdsFamilyCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    std::shared_ptr<ui::Label> nameLabel, textLabel;
};

}  // namespace family

class AdsFamilyViewController : public family::FamilyScreen,
                                public family::FamilyAdvertsScreen,
                                public DialogWithAd,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegate,
                                public ui::TextFieldDelegate {
public:
    AdsFamilyViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests);
    ~AdsFamilyViewController() override;
    const char* className() const override { return "AdsFamilyViewController"; }

    // The main screen hands on the adverts' messages through the three calls below.
    void receiveJSON(const std::string&) override {}
    void receiveAdverts(const std::string& json) override;
    void receiveAdvertChange(const std::string& json) override;
    void removeChosenAdvert() override;
    void dialogClosed(bool confirmed) override;
    void plusClick();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    int numberOfItems(ui::CollectionView& list, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    // The adverts shown, by row from the top; a row may be missing after a change.
    std::map<int, family::ItemForAdsFamily> dataForCells;
    std::optional<int> deletedCell;
    std::shared_ptr<DialogWindowView> dialogView;

    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::View> adsView, textView, plusButton;
    std::shared_ptr<ui::TextField> textField;

protected:
    bool notificationAsksForAdverts() const override { return false; }

private:
    // Whether the family record lets the player post and delete.
    bool mayEdit() const { return mainModel && mainModel->k != 0; }
    void reloadSoon();
    bool tapInstalled_ = false;
};
