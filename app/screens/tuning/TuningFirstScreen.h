#pragma once
// What the tuning dialog's first screens share: the car-name plate, the money, the tiles
// that open a choice screen over the whole screen, the review, the exit, and the receive
// path (the game's results applied to the shared list entries, the open detail screen
// refreshed and cleared, the new money posted to every open screen). Each first screen
// says which lists it owns, what a tile opens and what else it takes from the messages.
// UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace tuning {

class TuningViewController;

// The catalogue's parts of one type, as entries of the list kind screenId, priced for the car.
std::vector<Entry> CatalogueEntries(int64_t type, int64_t screenId, int64_t carPrice);
// Ownership pairs (id, status) of the opening message: in each group the first entry with
// the id takes the status. An unpaired last number, and a status other than 0 to 2, are
// ignored.
void ApplyOwnershipToGroups(const std::vector<int64_t>& k, const std::vector<std::vector<Entry>*>& lists);

class TuningFirstScreen : public ui::ViewController, public GUIInterface, public Delegate, public ui::OutletTarget {
public:
    // The opening message's car record is decoded here; the screen's own keys by each.
    TuningFirstScreen(const std::string& interfaceName, const std::string& opening);
    ~TuningFirstScreen() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void receiveJSON(const std::string& json) override;

    void setMoney();
    void setupDismissTouch(const ui::Notification& notification);
    // A tile of the panel: the highlight moves onto it and its choice screen opens.
    void changeViewsAction(int tag);
    void clickReview();
    void exitClick();

    // The open detail screen, while there is one.
    std::shared_ptr<TuningViewController> openDetail() const;

    std::shared_ptr<ui::View> viewWithButtons, viewCarName, reviewView, exitView;
    std::shared_ptr<ui::Label> carName, moneyLabel;
    std::vector<std::shared_ptr<ui::View>> changeViews;
    std::shared_ptr<ui::GradientLayer> gradient;
    std::optional<ColorsArrayTun> colors;
    // The opening's car record.
    std::shared_ptr<TuningModel> data;

protected:
    // The car record whose name and money the screen shows: the opening's.
    virtual MainInfo* car() const { return data.get(); }
    // Every record that takes a new money.
    virtual void takeMoney(int64_t money);
    // The lists whose entries the game's results change, in the order they are searched.
    virtual std::vector<std::vector<Entry>*> resultLists() = 0;
    // The choice screen of a tile; none for a tag without one.
    virtual std::shared_ptr<ui::ViewController> choiceFor(int tag) = 0;
    // What the screen asks of the game once it is loaded.
    virtual void requestCarValues() = 0;
    // The screen's own messages; false when the message was bad (logged) and ends there.
    virtual bool handleOwn(int64_t t, const std::string& json) = 0;

private:
    bool applyResult(int64_t t, const std::string& json);
    void installTaps();
    bool tapsInstalled_ = false;
};

}  // namespace tuning
