#pragma once
// A faction rank promotion (page 2): the new rank's number and insignia and its rewards
// (money, faction tokens, chests) in the reward slots, laid over the faction screens. The
// server decides the promotion; collecting sends {"page":2,"button":8} and removes it.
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

class PromotionViewController : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    explicit PromotionViewController(const faction::FactionScreenContext& context);
    const char* className() const override { return "PromotionViewController"; }

    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    void getLevel();
    // The number of rewards that are not 0 (the slots they take come first).
    size_t rewardCount() const;

    std::optional<int64_t> fractionId;
    std::optional<faction::ModelForPromotion> mainData;
    std::shared_ptr<ui::View> bgForGetButton, mainView;
    std::shared_ptr<ui::Label> token, money, chest, newLevel;
    std::shared_ptr<ui::ImageView> imageOfLevel;
    std::vector<std::shared_ptr<ui::ImageView>> imageViewOfReward;
    std::vector<std::shared_ptr<ui::Label>> countLabelOfReward;

private:
    std::shared_ptr<RequestGate> requests_;
};
