#pragma once
// The registration screen (screen id 38): e-mail and password, an optional inviting
// friend, the gender and the character, drawn over the account card for the first two
// steps. Each step reports to the server and moves on when the server answers t 0; the
// character step previews each skin in the game behind the screen and its start button
// sends the chosen skin and closes the screen. The login screen derives from it.
// UI thread only. docs/account.md.
//
// Sources: RegistrationViewController.cpp (messages and step machine),
// RegistrationStepViews.cpp (elements and step layouts), RegistrationInputRules.cpp
// (text-field rules).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/TypicalViewController.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TextField.h"

namespace ui {
class Button;
class GradientLayer;
class ImageView;
class Label;
}  // namespace ui

// ---- messages from the screen (keys as sent; an absent optional is left out) ----

struct RegResponseTryRegistrate {
    std::optional<std::string> s;  // e-mail
    std::string p;                 // password
    int64_t t = 1;
    std::string encode() const;
};
struct RegResponseTryImprint {
    int64_t t = 2;
    std::optional<std::string> s;
    std::optional<int64_t> r;
    std::string encode() const;
};
struct RegResponseTryMale {
    int64_t r = 0;  // 0 male, 1 female
    int64_t t = 3;
    std::string encode() const;
};
struct RegResponseTryNickInvite {
    std::optional<std::string> s;  // the inviting friend's nickname
    int64_t t = 4;
    std::string encode() const;
};
struct RegResponseTrySkin {
    int64_t r = 0;  // skin model id
    int64_t t = 5;
    std::string encode() const;
};
// Handled by the game itself: dresses the local player in skin i behind the screen.
struct RegResponseAfterSelectMale {
    int64_t t = -1;
    int64_t i = 0;
    std::string encode() const;
};

// ---- messages to the screen ----

// The server's answer to the current step: t 0 accepts it.
struct isNickInviteValid {
    int64_t t = 0;
    // None (error set) when t is missing or not an integer, or the text is no object.
    static std::optional<isNickInviteValid> decode(const std::string& json, std::string* error = nullptr);
};

class RegistrationViewController : public TypicalViewController, public GUIInterface, public ui::TextFieldDelegate {
public:
    // The constructor reads nothing from the opening message.
    explicit RegistrationViewController(const std::string& json = "");
    ~RegistrationViewController() override;
    const char* className() const override { return "RegistrationViewController"; }

    void viewDidLoad() override;
    // Keeps the fields' texts readable in the window's size.
    void viewDidLayoutSubviews() override;
    // The server's answer to the current step.
    void receiveJSON(const std::string& json) override;

    // ---- step builders and removals ----
    virtual void setupTextFieldDelegates();
    virtual void setupMainUI();           // step 0 (runs the transition to step 1 first)
    virtual void setupEnterPasswordUI();  // step 1
    virtual void setupInviteUI();         // step 3
    virtual void setupSelectMaleUI();     // step 4
    virtual void setupSelectStyleUI();    // step 5
    virtual void leaveMainUI();
    virtual void leaveEnterPasswordUI();
    virtual void leaveInviteUI();
    virtual void leaveSelectMaleUI();

    // ---- transitions and actions ----
    virtual void goToRegistationEnterPasswordUI();
    virtual void goToRegistrationConnectImprintUI();  // register tap
    virtual void goToSelectMaleUI();                  // invite continue or skip
    virtual void showSelectMaleUI();                  // the card goes, the gender step comes
    virtual void goToSelectStyleUI();                 // gender confirmed
    virtual void addSelectMaleBackdrop();
    virtual void selectMale();
    virtual void selectFemale();
    virtual void selectNextSkin();
    virtual void selectPreviousSkin();
    virtual void tester2();
    virtual void toFinishRegistration();
    virtual void goToInviteUI();
    virtual void activateRegistrationImprint();

    // ---- senders (post on guiId; sendTrySkin then closes the screen) ----
    virtual void sendTryRegistrate(std::optional<std::string> s, const std::string& p, int64_t t);
    virtual void sendTryNickInvite(std::optional<std::string> s, int64_t t);
    virtual void sendTryImprint(int64_t t, std::optional<std::string> s, std::optional<int64_t> r);
    virtual void sendTryMale(int64_t r, int64_t t);
    virtual void sendTrySkin(int64_t r, int64_t t);
    virtual void sendAfterSelectMale(int64_t i, int64_t t);

    // ---- text-field rules ----
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    // Every editing change of the inviting friend's field.
    virtual void textFieldDidChange(ui::TextField& field);
    // Refuses a replacement holding "$" or "€" or a character Windows-1251 lacks.
    virtual bool isAcceptableInput(ui::TextField& field, const std::string& replacement);
    virtual void validateFields(ui::TextField& field);
    // Latin letters, digits and "_" only (true for "").
    static bool isAllowedPasswordCharacters(const std::string& text);
    // The whole text is an e-mail address.
    static bool isValidEmail(const std::string& text);

    // ---- state ----
    int layer = 0;
    ui::ConstraintRef centerConstraint;  // centre Y of the password field

    // Method choice (step 0).
    std::shared_ptr<ui::Label> regLeftLabel, soonLabel, regRightLabel;
    std::shared_ptr<ui::Button> createButton, createByChromeButton, createByVKButton;
    // E-mail and password (step 1).
    std::shared_ptr<ui::View> rulesView;
    std::shared_ptr<ui::Label> rulesTitleLabel, firstRuleLabel, secondRuleLabel, thirdRuleLabel;
    std::shared_ptr<ui::ImageView> firstRoundCircle, secondRoundCircle, thirdRoundCircle;
    std::shared_ptr<ui::TextField> passwordTextField, mailTextField, repeatPassWordtextField;
    std::shared_ptr<ui::Button> registerButton, backEnterPasswordButton;
    // Fingerprint (never laid out).
    std::shared_ptr<ui::View> someView;
    std::shared_ptr<ui::Label> textLabel;
    std::shared_ptr<ui::Button> imprintRegistrationButton, skipConnectImprintButton, backConnectImprintButton;
    // Inviting friend (step 3).
    std::shared_ptr<ui::Button> backInviteButton;
    std::shared_ptr<ui::Label> ruleNickLabel;
    std::shared_ptr<ui::View> lineInviteView;
    std::shared_ptr<ui::TextField> nickInviteTextField;
    std::shared_ptr<ui::Button> continueInviteButton;
    std::shared_ptr<ui::Label> textRegistrationInviteLabel;
    std::shared_ptr<ui::Button> skipRegistrationInviteButton;

    int male = 1;  // reported gender: 0 male, 1 female

    // Gender (step 4).
    std::shared_ptr<ui::ImageView> mainSelectMaleImageView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> maleButton, femaleButton;
    std::shared_ptr<ui::ImageView> maleImageView, femaleImageView;
    std::shared_ptr<ui::Label> maleLabel, femaleLabel;
    std::shared_ptr<ui::Button> continueSelectMaleButton;
    std::shared_ptr<ui::ImageView> logoSelectMaleImageView;
    // Character (step 5). startButton is the login hand-over's; it stays hidden here.
    std::shared_ptr<ui::Button> startOriginalButton, startButton, previousButton, nextButton;
    std::shared_ptr<ui::ImageView> humanSelectStyleImageView;
    std::shared_ptr<ui::View> alertView;
    std::shared_ptr<ui::Label> textAlertLabel;
    std::shared_ptr<ui::ImageView> skinView;
    std::shared_ptr<ui::Button> closeAlertButton;

    std::vector<int> maleSkins{78, 79, 134, 136, 230, 158, 159, 71, 161};
    std::vector<int> femaleSkins{77, 135, 137, 212, 239, 218};
    int currentId = 0;                  // index of the shown skin
    std::vector<int> currentArraySkin;  // the chosen gender's skins
    bool isMailVaild = false;
    bool isPasswordValid = false;
    bool isRepeatPasswordValid = false;
    // The rules' hints' size as the step chose it; they draw at the largest size all three
    // fit at, up to it.
    double rulesHintSize = 12;

private:
    void makeElements();
    // A field's text never shrinks under the least readable size: the fields of a step
    // widen together (within the right panel, less its margins) as far as their
    // placeholders need at that size.
    void fitFieldTexts();
    // The password rules' hints read at one size: the largest all three fit at (never
    // above the size the step chose for them).
    void fitRulesHints();
    ui::ConstraintRef fieldsWidth_, nickFieldWidth_;  // the step's field widths
    void post(const std::string& json);
    void removeFingerprintElements();
    void previewCurrentSkin();
};

// Registers the account screens with the router under their class names.
void RegisterRegistrationScreen();
