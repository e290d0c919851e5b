#pragma once
// The store's payment pop-ups: the choice between paying through the payment provider and
// the web payment page (ChooseWayPayPopUp), and the e-mail address the web page needs
// (EmailPopUp). Both only collect the answer and hand the tapped button's tag to their
// delegate, the store screen, which places, shows and removes them. Made in code only.
//
// Their inner layout is in fractions of the size their frame has when setupViews runs:
// the screen sets it to its whole view's size just before, then holds the panel smaller.

#include <memory>
#include <optional>
#include <string>

#include "app/shell/ui/CustomButtonWithWhiteGradient.h"
#include "platform/foundation/StoreProvider.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class ChooseWayPayDelegate {
public:
    virtual ~ChooseWayPayDelegate() = default;
    // 0 close, 1 the payment provider, 2 the other ways (the web page).
    virtual void payForProduct(int64_t tag) = 0;
};

class EmailDelegate {
public:
    virtual ~EmailDelegate() = default;
    // 0 close, 1 confirm.
    virtual void confirmEmail(int64_t tag) = 0;
};

// The panel, title strip, title and close button both pop-ups share.
class PaymentPopUpPanel : public ui::View {
public:
    PaymentPopUpPanel(const std::string& title);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> topLabelView;
    std::shared_ptr<ui::Label> topLabel;
    std::shared_ptr<ui::Button> closeButton;

protected:
    // Adds the shared views and fixes the size the fractions refer to.
    void setupPanel(ui::View& first, ui::View& second);
    // The lower buttons' title font: 16 on a regular height, else 13.
    ui::Font lowerButtonFont() const;

private:
    ui::Size reference_;
    ui::View* first_ = nullptr;
    ui::View* second_ = nullptr;
};

class ChooseWayPayPopUp : public PaymentPopUpPanel {
public:
    ChooseWayPayPopUp();
    const char* className() const override { return "ChooseWayPayPopUp"; }
    void setupViews();
    void didWayPayButtonTapped(ui::Button& sender);

    std::weak_ptr<ChooseWayPayDelegate> delegate;
    std::shared_ptr<CustomButtonWithWhiteGradient> appleButton, anotherWayButton;
    std::optional<foundation::StoreProduct> product;
};

class EmailPopUp : public PaymentPopUpPanel, public ui::TextFieldDelegate {
public:
    // `placeholder` is the example address of the settings.
    explicit EmailPopUp(std::string placeholder = "example@mail.ru");
    const char* className() const override { return "EmailPopUp"; }
    void setupViews();
    void didConfirmEmailButtonTapped(ui::Button& sender);
    // Whether the whole text is an address: local part, "@", domain, ".", two letters or more.
    static bool IsEmailAddress(const std::string& text);

    bool textFieldShouldReturn(ui::TextField& field) override;
    bool shouldChangeCharacters(ui::TextField&, size_t location, size_t length, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    std::weak_ptr<EmailDelegate> delegate;
    std::shared_ptr<ui::TextField> emailTextField;
    std::shared_ptr<CustomButtonWithWhiteGradient> confirmEmailButton;
    std::string currentEmail;

private:
    void setPlaceholder(ui::Color colour);
    std::string placeholder_;
};
