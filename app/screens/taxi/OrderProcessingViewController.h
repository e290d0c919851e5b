#pragma once
// The taxi driver's order screen (DIALOG_TAXI, 16): the day's figures, then the orders the
// server sends one at a time; the driver asks for the next or the previous one, opens the
// passenger's comment, accepts the order on show or closes the screen.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Label.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/ViewController.h"

// The passenger's comment over the whole screen.
class CommentViewViewController : public ui::ViewController {
public:
    explicit CommentViewViewController(std::string comment);
    const char* className() const override { return "CommentViewViewController"; }
    void viewDidLoad() override;
    const std::string comment;
    std::shared_ptr<ui::Label> commentLabel;
    std::shared_ptr<ui::View> panel;
};

class OrderProcessingViewController : public ui::ViewController, public GUIInterface {
public:
    struct IncomingRatingTaxiJSON {
        float r = 0;
        int64_t n = 0, m = 0;
        static std::optional<IncomingRatingTaxiJSON> decode(const std::string& json);
    };
    struct IncomingOrderJSON {
        std::string s, e;
        float d = 0;
        std::string ti;
        int64_t m = 0;
        std::string ty, co;
        static std::optional<IncomingOrderJSON> decode(const std::string& json);
    };

    explicit OrderProcessingViewController(const std::string& json);
    const char* className() const override { return "OrderProcessingViewController"; }

    void receiveJSON(const std::string& json) override;
    void showDayStatistics();
    void showOrder(const IncomingOrderJSON& order);
    void openComment();
    void buttonAction(ui::Button& sender);
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

    // A 32-bit float as its shortest decimal text, always with a fractional part.
    static std::string floatText(float v);

    int64_t getRides = 0;
    float rating = 0;
    int64_t getMoney = 0;
    std::optional<IncomingRatingTaxiJSON> data;
    std::string comment;

    std::shared_ptr<ui::ImageView> padView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::ImageView> firstLineView;
    std::shared_ptr<ui::Button> markLabel;
    std::shared_ptr<ui::Label> countOrdersLabel, incomeLabel;
    std::shared_ptr<ui::ImageView> secondLineView;
    std::shared_ptr<ui::View> informationView;
    std::shared_ptr<ui::Button> backButton, nextButton, takeOrderButton, chatButton;
    std::shared_ptr<ui::Label> informationLabel;
    std::shared_ptr<ui::Label> firstPointLabel, secondPointLabel, distanceLabel, timeLabel;
    std::shared_ptr<ui::ImageView> thirdLineView;
    std::shared_ptr<ui::Label> costLabel, costCountLabel, typeOrder, typeOrderValue;
    // The comment view on show, if any.
    std::shared_ptr<CommentViewViewController> commentView;

private:
    void layoutPanel();
    void layoutInformation();
    bool compact_ = true;
    // The day's two figures at full size, and that size's font.
    std::vector<ui::OneSizeText> dayLines_;
    // The order lines' least heights: their lines at the window's least readable size.
    std::vector<std::pair<ui::Label*, ui::ConstraintRef>> lineFloors_;
    ui::Font dayFont_;
    // The four lines of the order on show at full size.
    std::vector<ui::OneSizeText> orderLines_;
};
