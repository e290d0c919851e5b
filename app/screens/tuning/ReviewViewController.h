#pragma once
// The review of the tuned car: touches outside its buttons reach the game (the camera
// turns round the car) while two toggles open the doors and switch the lights. The
// toggles' state is kept in the user default "review". It returns to its opener, to the
// dialog's main menu, or leaves tuning. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tuning {

struct ReviewModel {
    bool lightIsOn = false;
    bool doorIsOpen = false;
    // The stored state; doors closed and lights off unless both keys hold booleans.
    static ReviewModel load();
    void save() const;
    static void reset();
};

class ReviewViewController : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    ReviewViewController(std::optional<std::string> carName, std::optional<std::string> money);
    ~ReviewViewController() override;
    const char* className() const override { return "ReviewViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void receiveJSON(const std::string&) override {}

    void changeViewWithGesture(int tag);
    void backOrangeAction();
    void mainMenuAction();
    void closeAction();
    void closeScreen();

    std::vector<std::shared_ptr<ui::View>> arrayOfHiddenElements;
    const std::vector<std::string> namesNonActive{"двери выкл", "фары выкл"};
    const std::vector<std::string> namesActive{"двери вкл", "фары вкл"};
    int64_t ident1 = 0, ident2 = 0;
    std::optional<std::string> carNameText, money;
    std::optional<ReviewModel> reviewModel;

    std::shared_ptr<ui::Button> mainMenuButton, exitButton, backOrangeButton;
    std::shared_ptr<ui::Label> carName, moneyLabel;
    std::shared_ptr<ui::View> viewCarName;
    std::vector<std::shared_ptr<ui::View>> specificViews;
    std::vector<std::shared_ptr<ui::ImageView>> specificViewsImages;

private:
    void setSpecificViews(std::vector<std::shared_ptr<ui::View>> views);
    void leaveToOpener(bool keepHidden);
    void postDismissTouches(bool value);
    void stopObserving();
    bool left_ = false;  // gone back, to the menu or out: later taps do nothing
};

// Opens the review over the opener: hides the opener's views, sends {"t":27} and lays
// the review on top. hiddenBefore: the opener's views that stay hidden when it returns.
std::shared_ptr<ReviewViewController> ShowReview(ui::ViewController& opener, std::optional<std::string> carName,
                                                 std::optional<std::string> money,
                                                 std::vector<std::shared_ptr<ui::View>> hiddenBefore = {});

}  // namespace tuning
