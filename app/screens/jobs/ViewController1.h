#pragma once
// The licence-plate screen: the player picks one of four countries, the country's plate
// input fills the plate area, and the server either offers a plate (mode 0) or lets the
// player type one (mode 1). The pay button sends whatever the fields hold; the server
// decides. Only the exit button closes the screen. No timer.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/jobs/PlateInputs.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"

struct BuyingNumber {
    int64_t t = 3;
    std::string p;
    std::string r;
};

class ViewController1 : public ui::ViewController, public GUIInterface, public ViewControllerDelegate {
public:
    // type: the plate mode of the opening message (0 offered, 1 typed), none without one.
    explicit ViewController1(std::optional<int32_t> type);
    const char* className() const override { return "ViewController1"; }
    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    static constexpr const char* kReadyText = "Теперь нажмите кнопку 'Оплатить'";
    static constexpr const char* kFormatErrorText =
        "Вы используете запрещённые символы или номер не соответствует формату.";

    void choiceCountry(ui::Button& button);
    void buyNumber();
    void refreshNumber();
    void closeAction();
    void closeKeyboard();
    void updatePlateMessage() override;
    static std::shared_ptr<ui::GradientLayer> addGradient(ui::View& to, std::vector<ui::Color> colors, ui::Rect frame,
                                                          ui::Point startPoint, ui::Point endPoint);

    std::array<std::string, 4> maskForNumber = {"C065MK 777", "AA 0000 AA", "0000 AA-0", "000AAA 00"};
    std::optional<int32_t> type;
    std::optional<BuyingNumber> numberModel;
    std::shared_ptr<PlateInput> activeNumber;
    std::shared_ptr<ui::GradientLayer> activeButton;

    std::shared_ptr<ui::View> panel, payButton, repeatButton, exitButtonBorder, exitButton, line, maskForNumberView,
        availableSymbols, screenTitleLeft, emptyNumber, numberView;
    std::shared_ptr<ui::Label> costOfChanging, costOfNumber, labelForMask, message;
    std::array<std::shared_ptr<ui::View>, 4> countryButtonsBorders;
    std::array<std::shared_ptr<ui::Button>, 4> countryButtons;
    double payButtonShift = 0;  // the pay button's horizontal offset (typed plates: half its width)

private:
    void send(const std::string& json);
    void fillNumber(const BuyingNumber& number, int64_t country);
    // A price line one line cannot hold at the least readable size takes two, and the
    // lines under it move down; the screen is laid out again when that changes.
    void fitPriceLines();
    // What of the look goes with the window's size once shown: the gradients fill their
    // views, the corners and the price lines' font follow the height.
    void sizeTheLook();
    struct Gradient {
        ui::View* view;  // the view whose bounds the layer fills
        std::shared_ptr<ui::GradientLayer> layer;
    };
    std::vector<Gradient> gradients_;
    bool appeared_ = false;
};
