#pragma once
// The passenger's taxi order screen (DIALOG_TAXI_ORDER, 17): a destination from the map or
// the server, one of three aggregators and three car classes with the trip price of each,
// cash or card, a comment; the order, the search card while the server looks for a car,
// and the car-found card with the driver's name, phone and car.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/hud/OrderTaxiMapViewController.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/CuttedCornerButton.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// A car-class button: the class name, the trip price and the price per unit of distance
// for the chosen aggregator.
class ClassButton : public ui::Button {
public:
    ClassButton();
    const char* className() const override { return "ClassButton"; }
    std::shared_ptr<ui::Label> nameLabel;
    int64_t price = 0;
    std::shared_ptr<ui::Label> priceLabel;
};

class OrderTaxiViewController : public ui::ViewController,
                                public GUIInterface,
                                public OrderTaxiMapDelegate,
                                public ui::TextFieldDelegate {
public:
    struct IncomingOrderTaxiJSON {
        std::string pl;
        int64_t m = 0, ca = 0;
        std::vector<int64_t> p;
        float x = 0, y = 0;
        int64_t f = 0, s = 0;
        static std::optional<IncomingOrderTaxiJSON> decode(const std::string& json);
    };
    struct OrderAcceptedJSON {
        std::string n, nu, a;
        static std::optional<OrderAcceptedJSON> decode(const std::string& json);
    };
    // The layouts by size class: both compact, vertical compact only, vertical regular.
    enum class Layout { Compact, Wide, Tall };

    explicit OrderTaxiViewController(const std::string& json);
    const char* className() const override { return "OrderTaxiViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

    // Controls.
    void orderButtonTapped();
    void chooseAgregator(ui::Button& sender);
    void chooseClass(ui::Button& sender);
    void valueChangedWithTarget(ui::Switch& sender);
    void changeButtonTapped();
    void closeViewTaxi();
    void closeSearchView();
    void closeView();
    void showSearchView();

    void refreshAddress();
    void didChoosePoint(float x, float y) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    // The comment takes only what the order message can carry (Windows-1251): a character
    // without a form there (an emoji) is left out of what is typed or pasted, the rest kept.
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    // The text without its characters that have no Windows-1251 form and without broken
    // UTF-8 bytes; the rest in order.
    static std::string sendableText(const std::string& utf8);

    // The trip cost of a class price over the distance, whole roubles toward zero; none
    // when it is not a number that fits (extreme positions or prices).
    static std::optional<int64_t> tripCost(float distance, int64_t price);

    // State.
    std::string userLocation;
    int64_t money = 0;
    int64_t moneyCard = 0;
    std::vector<int64_t> prices;
    float userX = 0, userY = 0;
    int64_t mostFaster = 0;
    int64_t mostIncrease = 0;
    std::optional<std::pair<float, float>> orderCoords;
    float distance = 0;
    int64_t currentWayPay = 1;
    int64_t chosenAgregator = 3;
    int64_t chosenClass = 3;
    std::vector<int64_t> pricesForFirst, pricesForSecond, pricesForThird, currentPrices;
    std::vector<std::shared_ptr<ClassButton>> buttons;
    Layout layout = Layout::Wide;

    // Views.
    std::shared_ptr<ui::ImageView> padView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::ImageView> firstLineView, secondLineView, thirdLineView;
    std::shared_ptr<ui::View> payView;
    std::shared_ptr<ui::Label> payLabel;
    std::shared_ptr<ui::ImageView> moneyWayImageView;
    std::shared_ptr<ui::Switch> chooseWaySwitch;
    std::shared_ptr<ui::ImageView> cardWayImageView;
    std::shared_ptr<ui::Button> pointA, pointB;
    std::shared_ptr<ui::Label> yourAdressLabel;
    std::shared_ptr<ui::Label> orderAdressLabel;
    std::shared_ptr<ui::Button> changeAdressButton;
    std::shared_ptr<ui::ImageView> lineBetwwenView;
    std::shared_ptr<ui::Button> orderButton;
    std::shared_ptr<ClassButton> economButton, comfortButton, buisnessButton;
    std::shared_ptr<ui::ImageView> thunderView, mostSpeedThunderView;
    std::shared_ptr<ui::Label> increasedDemandLabel;
    std::shared_ptr<ui::Label> mostSpeedLabel;
    std::shared_ptr<CuttedCornerButton> yandexButton, cityButton, gettButton;
    std::shared_ptr<ui::TextField> commentTextField;
    std::shared_ptr<ui::View> searchView;
    std::shared_ptr<ui::View> blurView;
    std::shared_ptr<ui::Label> nameDriverLabel, phoneDriverLabel, carDriverLabel;
    // The destination map of the last t 1, while it is shown.
    std::weak_ptr<OrderTaxiMapViewController> map;

private:
    void updateDistance();
    void refreshPrices();
    void showCarFound(const OrderAcceptedJSON& found);
    void setFormEnabled(bool enabled);
    void layoutCard();
    void placeMarker(ui::Label& label, ui::ImageView& icon, int64_t aggregator);
    void setMarkerFont(const ui::Font& font);
    void clearCard();
    bool send(const std::string& json);
    void sendT(int64_t t);
    bool closing() const;
    // The car-found card's three lines at full size, while the card is shown.
    std::vector<ui::OneSizeText> foundLines_;
    // The aggregators' marks and the two address lines: each pair drawn at one size.
    std::vector<ui::OneSizeText> markerLines_, addressLines_;
    ui::ConstraintRef tripCaptionFloor_;  // the trip's caption whole at the least readable size
    ui::ConstraintRef changeButtonFloor_;  // the address button's longer title whole
    ui::ConstraintRef ownAddressFloor_;    // two lines of the own address at the least size
    ui::Font markerFont_;
    bool smallMarkers_ = false;  // the marks are small captions
    // Captions at the phone's smallest size: the form's, and the shown card's while it shows.
    std::vector<ui::Label*> formCaptions_, cardCaptions_;
};
