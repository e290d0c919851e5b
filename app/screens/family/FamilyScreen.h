#pragma once
// What every family screen with the header shares: screen 45, the family record its header
// shows, the header itself, the requests of this opening of the family screens (shared by
// all of them, so that an answer that reaches the main screen settles a request a
// sub-screen sent), and a sub-screen's notifications and way back. A screen's interface
// file gives the view `headerView` that the header fills. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/FamilyHeader.h"
#include "app/screens/family/FamilyMessages.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace family {

// The requests of one opening of the family screens.
std::shared_ptr<RequestGate> MakeFamilyRequests();

class FamilyScreen : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    FamilyScreen(std::optional<MainFamilyModel> model, std::shared_ptr<RequestGate> requests);
    ~FamilyScreen() override;

    // A sub-screen: the header from the record, the three notifications; subclasses call
    // it first.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The way back on "moveToMainMenu": every view beside this one shows again and this
    // one goes.
    virtual void closeScreen();
    // Sends a request on screen 45 unless the same one awaits its answer.
    bool sendRequest(const std::string& json);
    const std::shared_ptr<RequestGate>& requests() const { return requests_; }

    std::optional<MainFamilyModel> mainModel;
    FamilyHeader header;
    std::shared_ptr<ui::View> headerView;

protected:
    // Fills `headerView` with the header and wires its buttons.
    void loadHeader();
    // Whether the notification button asks the server for the adverts.
    virtual bool notificationAsksForAdverts() const { return true; }
    // The header's pictures on this screen.
    virtual FamilyHeader::Pictures headerPictures() const { return {}; }
    // Opens the token purchase over this screen.
    virtual void addMoney();
    // The server's word to close the family screens: its message goes back to it first,
    // once, however often the word comes.
    void closeFamilyScreens(const std::string& json);
    // Observes a notification while this screen lives.
    void observe(const char* name, std::function<void(FamilyScreen&, const ui::Notification&)> handler);

private:
    std::shared_ptr<RequestGate> requests_;
};

// The integer "value" of a header notification, or none.
std::optional<int64_t> NotificationValue(const ui::Notification& n);

}  // namespace family
