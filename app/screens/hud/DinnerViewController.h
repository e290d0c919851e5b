#pragma once
// The diner: six fixed meals with price and satiety; the player picks any of them, sees
// the total and pays within the money the server gave, or leaves. One message goes out in
// the screen's life (the order or the refusal), then the screen closes itself.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// One meal of the grid; its tag is the meal's bit in the order.
class LittleButtonDinner : public ui::Button {
public:
    LittleButtonDinner();
    const char* className() const override { return "LittleButtonDinner"; }
    void configure(const std::string& name, int price, int satiety, const std::string& image);
    // The longest of the grid's names, and the largest size at which it fits this card's
    // name column beside the picture or across the card's top: the screen draws every card's
    // name at the least of the cards' sizes, in the way that gives the larger.
    void setLongestName(const std::string& name);
    double fittingNameSize(bool acrossTop) const;
    // Laid out at its size with nothing left to change: its frames are this size's.
    bool settled() const { return settled_ == bounds().size; }
    void setNameSize(double size, bool acrossTop);
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> imgeView;
    std::shared_ptr<ui::Label> priceLabel;
    std::shared_ptr<ui::Label> satietyLabel;
    int price = 0;
    int satiety = 0;
    bool isClicked = false;
    int isChosen = 0;

private:
    std::vector<ui::ConstraintRef> captionWidths_;  // each caption's own text width
    std::vector<ui::ConstraintRef> twoLines_;       // each caption's height on two lines (or 0)
    std::vector<ui::ConstraintRef> linesHeight_;    // and no higher
    ui::ConstraintRef pictureLeading_, captionGap_;  // the picture's room at the left and right
    ui::ConstraintRef pictureShare_;                 // the picture's share of the card's width
    ui::ConstraintRef pictureTop_, nameTop_;         // the room above the picture and the name
    ui::ConstraintRef priceUnderName_;                // beside the picture: the captions' column
    ui::ConstraintRef nameAtEdge_, priceBesidePicture_, pictureUnderName_;  // the name across the top
    std::string longestName_;
    bool acrossTop_ = false;
    ui::Size settled_{-1, -1};
};

// The pay button: a cart picture and "Купить"; starts in the disabled look.
class BuyMealDinnerButton : public ui::Button {
public:
    BuyMealDinnerButton();
    const char* className() const override { return "BuyMealDinnerButton"; }
    void setEnabledLook();
    void setDisabledLook();

    std::shared_ptr<ui::Label> buyLabel;
    std::shared_ptr<ui::ImageView> buyViewImage;
};

class DinnerViewController : public ui::ViewController, public GUIInterface {
public:
    struct Meal {
        const char* name;
        int price;  // roubles
        int satiety;
        const char* image;
    };
    // In grid order; the index is the meal's tag.
    static const std::array<Meal, 6>& meals();

    struct DinnerIncomingJSON {
        int m = 0;
        static std::optional<DinnerIncomingJSON> decode(const std::string& json);
    };

    explicit DinnerViewController(const std::string& json);
    const char* className() const override { return "DinnerViewController"; }
    // Data messages change nothing: the money stays that of the open message.
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void selectMeal(LittleButtonDinner& meal);
    void payButtonTapped();
    void closeButtonTapped();

    int money = 0;
    std::optional<int> data;
    int totalCost = 0;
    int buttonsActive = 0;
    int maskOrder = 0;

    std::shared_ptr<ui::View> bigView;
    std::shared_ptr<ui::ImageView> gradientView;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<LittleButtonDinner> firstButton, secondButton, thirdButton, fouthButton, fifthButton,
        sixthButton;
    std::shared_ptr<BuyMealDinnerButton> payButton;
    std::shared_ptr<ui::View> leftGradient;
    std::shared_ptr<ui::Label> leftLabel;

private:
    std::array<LittleButtonDinner*, 6> mealButtons() const;
    void showTotal();
    void send(const std::string& json);
    bool sent_ = false;
};
