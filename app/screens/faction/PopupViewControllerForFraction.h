#pragma once
// How a faction document test ended, as the server decided (page 6), laid over all the
// faction screens: on a pass a congratulation with the points earned, otherwise the right
// answers out of the questions. Continue sends {"page":6,"button":12} and removes it.
// UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/faction/FactionMessages.h"
#include "app/screens/faction/FactionSubScreens.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class PopupViewControllerForFraction : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    explicit PopupViewControllerForFraction(const faction::FactionScreenContext& context);
    const char* className() const override { return "PopupViewControllerForFraction"; }

    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void continueAction();
    // "баллов", "балл" or "балла" for a number of points.
    static const char* pointsWord(int64_t n);

    std::optional<faction::ResultOfTesting> mainData;
    std::shared_ptr<ui::ImageView> sunImage;
    std::shared_ptr<ui::Label> buttonTitle, scoreCount, titleLabel, descriptionLabel;
    std::shared_ptr<ui::View> button, buttonBorder, mainView;

private:
    std::shared_ptr<RequestGate> requests_;
};
