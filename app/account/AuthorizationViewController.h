#pragma once
// The login screen (screen id 38, opened with r 1): the registration screen's card with
// the password view, and the recovery-code, new-password, PIN and authenticator-code
// views that the player's buttons and the server's answers switch between. It replaces
// only the registration's handling of the server's answers; an account without a
// character is handed to a registration screen at its gender step, shown over this one.
// Passwords and codes are sent, never logged. UI thread only. docs/account-login.md.
//
// Sources: AuthorizationViewController.cpp (answers, hand-over, flows, senders),
// AuthorizationViews.cpp (elements and view layouts).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/AuthorizationMessages.h"
#include "app/account/AutoJoinHelp.h"
#include "app/account/RegistrationViewController.h"
#include "platform/ui/CollectionView.h"

namespace ui {
class Switch;
}  // namespace ui

class PinCodeCollectionCell;

class AuthorizationViewController : public RegistrationViewController,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate,
                                    public AutoJoinDelegate {
public:
    using MailIsConnectedResposne = ::MailIsConnectedResposne;

    // The views, as `layout` holds them.
    enum Layout : int { kPasswordView = 0, kRecoveryCodeView = 1, kNewPasswordView = 2, kPinView = 3, kAuthCodeView = 4 };
    static constexpr const char* kLinkedNetworksKey = "ConnectSocailButton";
    static constexpr const char* kPasswordHelpText =
        "Введите пароль, чтобы войти в игру. \n\nИнформация: Если данный аккаунт является не вашим, то выйдите из "
        "игры и смените имя на новое!";
    static constexpr const char* kPinHelpText =
        "Если вы забыли свой пин-код вы можете восстановить его. \nНажмите на \"Восстановить пин-код\" и мы отправим "
        "его на ваш e-mail.";

    explicit AuthorizationViewController(const std::string& json);
    ~AuthorizationViewController() override;
    const char* className() const override { return "AuthorizationViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Keeps the password view's link readable in the window's size.
    void viewDidLayoutSubviews() override;
    // Leaving the router (closed by the server or with every screen), the login takes the
    // character choice it presented with it.
    void didMoveToParent(ui::ViewController* parent) override;
    // The server's answers (the registration's step machine never runs here).
    void receiveJSON(const std::string& json) override;

    // ---- views ----
    void setupAuthorizationMainUI();
    void hideMethodChoice();
    void layoutEnterPasswordUI();  // layout 0
    void setupRecoveryCodeUI();    // layout 1; asks the server for a code
    void setupNewPasswordUI();     // layout 2
    void setupPinCodeUI();         // layout 3
    void setupAuthCodeUI();        // layout 4
    void removeEnterPasswordUI();
    void removePinCodeUI();

    // ---- actions ----
    void playButtonTouched();
    void sendPinCode();
    void sendAuthCode();
    void sendRecoveryCode();
    void sendNewPassword();
    void forgetPinCodeTapped();
    void appendPinDigit(PinCodeCollectionCell& cell);
    void deleteChar();
    void backToEnterPassword();
    void goToEnterPasswordUI();
    void dismissKeyboard();
    void valueChangedWithTarget(ui::Switch& sender);
    void showHelpAutoJoin();
    // The start button of the registration screen the hand-over presented.
    void continueWithChosenSkin(RegistrationViewController& screen);

    // ---- text fields (the login's five; the registration's go to the base) ----
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    // 5 to 15 characters of the password alphabet.
    static bool isValidNewPassword(const std::string& text);

    // ---- PIN pad ----
    int numberOfItems(ui::CollectionView&, int) override { return 10; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& pad, ui::IndexPath path) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& pad, ui::IndexPath path) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override;

    // ---- the help pop-up's host ----
    AutoJoinHelp* autoJoinHelpShown() override { return helpAutoJoin.get(); }
    ui::View* autoJoinHostView() override { return &view(); }

    // ---- state ----
    int layout = kPasswordView;
    int64_t isMailConnected = 0;
    std::vector<int64_t> isSocialNetworksConneted;
    std::optional<MailIsConnectedResposne> data;
    int autoPlay = 0;
    bool isNewRepeatPasswordValid = false;
    bool isNewPasswordValid = false;
    std::shared_ptr<AutoJoinHelp> helpAutoJoin;

    // ---- elements (made with the screen, added by the view that shows them) ----
    std::shared_ptr<ui::TextField> enterPasswordTextField;
    std::shared_ptr<ui::Label> helpLabel;
    std::shared_ptr<ui::View> helpLabelBackground;
    std::shared_ptr<ui::Button> forgetButton, forgetPinCode;
    std::shared_ptr<ui::Label> autoEnterLabel;
    std::shared_ptr<ui::Button> informationButton;
    std::shared_ptr<ui::Switch> autoPlaySwitch;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::Button> backRecoveryCodeButton;
    std::shared_ptr<ui::Label> codeRecoveryLabel;
    std::shared_ptr<ui::TextField> codeRecoveryTextField;
    std::shared_ptr<ui::Button> confirmRecoveryButton;
    std::shared_ptr<ui::Label> textRecoveryCodeLabel;
    std::shared_ptr<ui::View> backgroundTextRecoveryCodeLabel;
    std::shared_ptr<ui::TextField> newPasswordTextField, repeatNewPasswordTextField;
    std::shared_ptr<ui::Button> confirmNewPasswordButton, backNewPasswordButton;
    std::shared_ptr<ui::Button> backPinCodeButton;
    std::shared_ptr<ui::Label> pinCodeLabel;
    std::shared_ptr<ui::TextField> pinCodeTextField;
    std::shared_ptr<ui::Button> deleteCharButton;
    std::shared_ptr<ui::CollectionView> pinCodeCollectionView;
    std::shared_ptr<ui::Button> confirmPinCodeButton;
    std::shared_ptr<ui::TextField> authCodeTextField;
    std::shared_ptr<ui::Button> confirmAuthCodeButton, backAuthCodeButton;
    std::shared_ptr<ui::Label> authCodeLabel;

private:
    void makeAuthorizationElements();
    // "Восстановить пароль" never shrinks under the least readable size: the link widens
    // about its centre as far as its title needs at that size.
    void fitForgetButton();
    ui::ConstraintRef forgetWidth_;
    // On a phone's layout the help box takes a quarter of the card's height, but no more
    // than its text and kHelpBoxMargin over and under it: a taller card (a near-square
    // window) would leave a blank band above the text, centred in the box.
    static constexpr double kHelpBoxMargin = 12;
    void fitHelpBox();
    ui::ConstraintRef helpBoxHeight_, helpTextHeight_;
    void handOverToCharacterChoice(const std::string& json);
    void showRecoveryCodeText(int64_t m);
    void checkNewPassword(ui::TextField& field);
    bool isLoginField(const ui::TextField& field) const;
    void postLogin(const std::string& json);
    bool regularWidth() const;
};

// Registers the login screen and the captcha with the router under their class names (the
// client's main calls it beside RegisterAccountScreens).
void RegisterLoginScreens();
