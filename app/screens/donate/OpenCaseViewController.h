#pragma once
// The case opening screen: a tuning case's possible prizes, its price and the open
// control. The tuning screens lay it over themselves (ShowCaseOpening) and, when the game
// names the prize of the opened case, post "showOpenCard" with its "name" and "type"; the
// screen then gives way to the prize card over its host. Its request goes on the tuning
// screens' id 28 ({"t":11,"d":case id}); a second tap while it awaits the prize sends
// nothing. It never picks a prize itself. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningMessages.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

inline constexpr const char* kShowOpenCardNotification = "showOpenCard";

class OpenCaseViewController : public ui::ViewController,
                               public GUIInterface,
                               public ui::OutletTarget,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
public:
    // The parts a tuning case may hold: five parts at four levels.
    static const std::vector<std::string>& defaultDetails();

    OpenCaseViewController();
    ~OpenCaseViewController() override;
    const char* className() const override { return "OpenCaseViewController"; }

    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void openCase();
    void closeScreen(ui::View& sender);
    void showOpenCardWithNotification(const ui::Notification& n);

    int numberOfRows(ui::TableView&, int) override { return static_cast<int>(details.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView& table, ui::IndexPath) override;

    std::weak_ptr<ui::ViewController> previousVC;
    std::optional<int64_t> cost;
    std::optional<int64_t> caseID;
    std::vector<std::string> details;
    std::optional<double> heightOfCell;

    std::shared_ptr<ui::Label> labelContentOfCase, costOfCase;
    std::shared_ptr<ui::View> redLight, borderForOpenButton;
    std::shared_ptr<ui::Button> exitButton;
    std::shared_ptr<ui::TableView> tableView;

private:
    void addGlowLayers();
    void placeContent(double rowHeight);
    void removeFromParentScreen();
    void stopObserving();
    RequestGate requests_;
    bool tapInstalled_ = false;
    double rowsLaidForHeight_ = 0;
};

// Lays the case screen over the host (a tuning screen) for the case and its price.
std::shared_ptr<OpenCaseViewController> ShowCaseOpening(ui::ViewController& host, int64_t caseId, int64_t cost);
