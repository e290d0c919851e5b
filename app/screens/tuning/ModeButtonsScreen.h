#pragma once
// What the service station's and the technical tuning's first screens share: the car's
// name and the money, a row of mode buttons with one highlight, the review and the exit,
// and the receive path of the dialog. These screens are the ones the router holds for
// DIALOG_TUNING, so every result of the dialog reaches them, whichever child is on top;
// they apply it to the shared entries and refresh the open detail screen through
// Delegate. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// The group choice screen as a first screen fills it before showing it: its groups, the
// car record and the first screen that holds the detail screen it opens.
class GroupChoiceInput {
public:
    virtual ~GroupChoiceInput() = default;
    std::vector<std::vector<Entry>> items;
    std::shared_ptr<STOMainModelClass> model;
    std::weak_ptr<Delegate> delegate;
};
inline constexpr const char* kGroupChoiceClass = "TuningChoiceViewControllerForSTO";

class ModeButtonsScreen : public ui::ViewController,
                          public GUIInterface,
                          public Delegate,
                          public ui::OutletTarget {
public:
    ModeButtonsScreen();
    ~ModeButtonsScreen() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string& json) override;

    void changeButAction(ui::Button& sender);
    void reviewAction();
    void setMoney();
    void setupDismissTouch(const ui::Notification& note);

    // The highlight of the mode buttons: in the last tapped one, or in none.
    ui::Button* selectedMode() const;

    std::shared_ptr<ui::View> viewWithButtons, reviewButton, viewCarName;
    std::vector<std::shared_ptr<ui::Button>> changeButtons;
    std::shared_ptr<ui::Button> exitButton;
    std::shared_ptr<ui::Label> moneyLabel, carName;
    std::shared_ptr<ui::GradientLayer> gradient;
    std::shared_ptr<STOMainModelClass> model;

protected:
    // A mode button with a record: what the screen opens for it.
    virtual void modeChosen(int tag) = 0;
    // The lists whose entries a status result names, in the order they are walked.
    virtual std::vector<const std::vector<Entry>*> resultLists() const = 0;
    // A result the shared path does not know; false when its record did not decode.
    virtual bool applyOther(int64_t t, const std::string& json) = 0;
    // The exit resets the review's doors and lights on both screens.
    void exitAction();
    // Opens the group choice over this screen with the given groups (the empty ones are
    // left out); false when no choice screen could be made.
    bool openGroupChoice(const std::vector<const std::vector<Entry>*>& groups);
    // Over this screen, filling it, with this screen's own views hidden.
    void showChild(const std::shared_ptr<ui::ViewController>& child);

private:
    void setupViews();
    void stopObserving();
};

}  // namespace tuning
