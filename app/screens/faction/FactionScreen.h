#pragma once
// What every faction sub-screen with the header shares (documents, test, staff, tasks):
// screen 46, the header with the faction's name, icon and token balance, the balance the
// main screen posts ("newFractionTokensValue") until the screen sends its exit or back,
// the header buttons' requests ({"page", "button"}) and the way back, which removes the
// screen's view from the main screen's. A screen's interface file gives the view
// `headerView` that the header fills. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/faction/FactionHeader.h"
#include "app/screens/faction/FactionSubScreens.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

namespace faction {

class FactionScreen : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    // The page the screen's header and back requests carry and which header buttons ask
    // anything here (exit and back always do).
    struct HeaderActions {
        int64_t page = 0;
        bool exchange = true, control = true, document = true, addMoney = true;
    };

    FactionScreen(const char* nibName, HeaderActions actions, const FactionScreenContext& context);
    ~FactionScreen() override;

    // Faction sub-screens read nothing themselves unless they say so.
    void receiveJSON(const std::string&) override {}
    // The header; subclasses call it first.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // {"page": the screen's page, "button": n}, once while the same request awaits its
    // answer.
    bool sendButton(int64_t button);
    // Exit (1) asks the server to close the faction screens and leaves this one showing.
    void exit();
    // Back (11): the screen's view leaves the main screen's.
    void backButtonTaped();
    bool observingTokens() const { return observing_; }

    std::optional<int64_t> fractionTokens, fractionID;
    FactionHeader header;
    std::shared_ptr<ui::View> headerView;

protected:
    bool sendRequest(const std::string& json);
    // Plain sending, for messages that may repeat while none is answered (a test's answers).
    bool sendUnguarded(const std::string& json);

private:
    void stopObservingTokens();
    HeaderActions actions_;
    std::shared_ptr<RequestGate> requests_;
    bool observing_ = false;
};

}  // namespace faction
