// The login screen on the screen harness: opened by the router on id 38 with r 1, driven
// by taps and typing and by the server's answers, checked by its view tree and what it
// posts.

#include "app/account/AuthorizationViewController.h"
#include "app/shell/ui/ListCells.h"
#include "netgame/LocalPlayerView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/VisualEffectView.h"
#include "src/core/DebugLog.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/ReadableText.h"
#include "tools/screenharness/ScreenHarness.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using GUIID = GUIManager::GUIID;
using Json = nlohmann::json;

namespace {

std::string* gLoginLog = nullptr;
void CaptureLoginLog(const char* text)
{
    if (gLoginLog)
        gLoginLog->append(text);
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterLoginScreens();
        RegisterRegistrationScreen();
        gLoginLog = &log_;
        DebugLog_SetSink(CaptureLoginLog);
    }
    void TearDown() override
    {
        h_.reset();
        LocalPlayerView_Publish(kLocalPlayerIdNone, "");
        DebugLog_SetSink(nullptr);
        gLoginLog = nullptr;
        GUIManager::registerScreen("AuthorizationViewController", {});
        GUIManager::registerScreen("RegistrationViewController", {});
        GUIManager::registerScreen("CaptchaViewController", {});
        ui::UserDefaults::standard().removeObject(AuthorizationViewController::kLinkedNetworksKey);
    }

    AuthorizationViewController* open(const std::string& opening = R"({"o":1,"r":1,"p":1,"lk":[1,3]})",
                                      double w = 844, double h = 390)
    {
        h_.reset();  // one harness at a time: it owns the kit's clock and queue
        h_ = std::make_unique<uiharness::ScreenHarness>(w, h);
        h_->route(GUIID::DIALOG_REGISTRATION, opening);
        h_->advance(0.1);
        return h_->screenAs<AuthorizationViewController>(GUIID::DIALOG_REGISTRATION);
    }
    void answer(const std::string& json)
    {
        h_->route(GUIID::DIALOG_REGISTRATION, json);
        h_->settle();
    }
    // Key by key, as the keyboard hands them over.
    void type(ui::TextField* field, const std::string& text)
    {
        ASSERT_TRUE(h_->tap(field));
        ASSERT_TRUE(field->isFirstResponder()) << field->name();
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = (unsigned char)text[i];
            const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            h_->typeText(text.substr(i, n));
            i += n;
        }
    }
    std::vector<Json> sent()
    {
        std::vector<Json> out;
        for (const auto& p : h_->posts()) {
            EXPECT_EQ(p.guiId, 38);
            out.push_back(Json::parse(p.json));
        }
        h_->clearPosts();
        return out;
    }
    bool shown(const ui::View* v) { return h_->isVisible(v); }
    // The login with an e-mail linked, opened in a window of the size.
    AuthorizationViewController* openIn(const uiharness::WindowPixels& size)
    {
        h_.reset();
        h_ = std::make_unique<uiharness::ScreenHarness>(size);
        h_->route(GUIID::DIALOG_REGISTRATION, R"({"o":1,"r":1,"p":1,"lk":[1]})");
        h_->advance(0.5);
        return h_->screenAs<AuthorizationViewController>(GUIID::DIALOG_REGISTRATION);
    }
    bool open38() { return h_->screen(GUIID::DIALOG_REGISTRATION) != nullptr; }

    std::string log_;
    std::unique_ptr<uiharness::ScreenHarness> h_;
};

TEST_F(LoginTest, OpensOnThePasswordViewOfTheLoginCard)
{
    struct Case {
        const char* opening;
        bool forgetShown;
        std::vector<int64_t> linked;
    };
    const Case cases[] = {
        {R"({"o":1,"r":1,"p":1,"lk":[1,3]})", true, {1, 3}},
        {R"({"o":1,"r":1,"p":0,"lk":[]})", false, {}},
        {R"({"o":1,"r":1,"p":7,"lk":[2]})", true, {2}},
        {R"({"o":1,"r":1})", false, {}},  // no account facts: no e-mail, no networks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        auto* s = open(c.opening);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->layout, 0);
        EXPECT_EQ(s->bigLabel->text(), "АВТОРИЗАЦИЯ");
        EXPECT_TRUE(s->dismissTouches);
        for (ui::View* v : {(ui::View*)s->regLeftLabel.get(), (ui::View*)s->createButton.get(),
                            (ui::View*)s->createByVKButton.get(), (ui::View*)s->soonLabel.get(),
                            (ui::View*)s->passwordTextField.get(), (ui::View*)s->registerButton.get(),
                            (ui::View*)s->codeRecoveryTextField.get(), (ui::View*)s->pinCodeTextField.get()})
            EXPECT_FALSE(shown(v)) << v->name();
        for (ui::View* v : {(ui::View*)s->enterPasswordTextField.get(), (ui::View*)s->playButton.get(),
                            (ui::View*)s->helpLabel.get(), (ui::View*)s->autoPlaySwitch.get(),
                            (ui::View*)s->autoEnterLabel.get(), (ui::View*)s->informationButton.get()})
            EXPECT_TRUE(shown(v)) << v->name();
        EXPECT_EQ(shown(s->forgetButton.get()), c.forgetShown);
        EXPECT_EQ(s->helpLabel->text(), AuthorizationViewController::kPasswordHelpText);
        EXPECT_TRUE(s->enterPasswordTextField->isSecureTextEntry());
        EXPECT_EQ(s->enterPasswordTextField->placeholder(), "Введите пароль");
        // The auto-login row takes a hidden button's place, else sits 45 points under it.
        const double rowTop = s->autoEnterLabel->frame().y();
        const ui::Rect forget = s->forgetButton->frame();
        EXPECT_NEAR(rowTop, c.forgetShown ? forget.maxY() + 45 : forget.y(), 1e-6);
        EXPECT_EQ(ui::UserDefaults::standard().integerArray(AuthorizationViewController::kLinkedNetworksKey),
                  std::optional<std::vector<int64_t>>(c.linked));
        EXPECT_FALSE(s->confirmNewPasswordButton->isEnabled());
        EXPECT_TRUE(s->confirmRecoveryButton->isEnabled());
        EXPECT_TRUE(s->confirmPinCodeButton->isEnabled());
        EXPECT_TRUE(s->confirmAuthCodeButton->isEnabled());
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(LoginTest, PlaySendsThePasswordWithTheAutoLoginChoice)
{
    auto* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h_->tap(s->playButton.get()));
    EXPECT_TRUE(sent().empty()) << "an empty password sends nothing";
    type(s->enterPasswordTextField.get(), "Secret_42");
    ASSERT_TRUE(h_->tap(s->playButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 6}, {"s", "Secret_42"}, {"r", 0}}}));
    EXPECT_EQ(s->layout, 0) << "the view waits for the server";
    // On, off, on: nothing is sent, the thumb follows, the next play carries r 1.
    for (bool on : {true, false, true}) {
        ASSERT_TRUE(h_->tap(s->autoPlaySwitch.get()));
        EXPECT_EQ(s->autoPlaySwitch->isOn(), on);
        EXPECT_EQ(s->autoPlay, on ? 1 : 0);
        EXPECT_EQ(s->autoPlaySwitch->thumbTintColor, on ? ui::Color::rgb(226, 49, 12) : ui::Color::rgb(144, 153, 178));
    }
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(h_->tap(s->playButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 6}, {"s", "Secret_42"}, {"r", 1}}}));
    // The password field takes no "$", "€" or text without a Windows-1251 form, pasted
    // or typed, and always lets a character go.
    for (const char* refused : {"$", "a$", "€", "x€", "😀", "中文"}) {
        h_->typeText(refused);
        EXPECT_EQ(s->enterPasswordTextField->text(), "Secret_42") << refused;
    }
    h_->typeText("Жи");
    h_->deleteBackward();
    EXPECT_EQ(s->enterPasswordTextField->text(), "Secret_42Ж");
    // The server's t 0 completes the login: the screen closes.
    answer(R"({"t":0})");
    EXPECT_FALSE(open38());
    EXPECT_EQ(log_.find("Secret_42"), std::string::npos) << "the password is never logged";
}

TEST_F(LoginTest, TheServersAnswersSwitchViewsByLayout)
{
    struct Step {
        const char* answer;
        int layout;       // after the answer (-1: the screen closed)
        bool recoveryBox;  // the recovery text box shown
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"password then PIN then closed", {{R"({"t":1})", 3, false}, {R"({"t":0})", -1, false}}},
        {"PIN then authenticator then closed",
         {{R"({"t":1})", 3, false}, {R"({"t":2})", 4, true}, {R"({"t":0})", -1, false}}},
        {"authenticator at once", {{R"({"t":2})", 4, true}, {R"({"t":1})", 3, true}}},
        {"nothing changes",
         {{R"({"t":5})", 0, false},
          {R"({"t":-1})", 0, false},
          {R"({"t":7})", 0, false},
          {R"({"t":4,"m":3})", 0, false},
          {R"({"t":"1"})", 0, false},
          {R"({"x":1})", 0, false},
          {R"({"t":4})", 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = open();
        ASSERT_NE(s, nullptr);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.answer);
            answer(step.answer);
            if (step.layout < 0) {
                EXPECT_FALSE(open38());
                break;
            }
            ASSERT_TRUE(open38());
            EXPECT_EQ(s->layout, step.layout);
            if (step.layout == 3) {
                EXPECT_TRUE(shown(s->pinCodeTextField.get()));
                EXPECT_TRUE(shown(s->forgetPinCode.get()));
                EXPECT_EQ(s->helpLabel->text(), AuthorizationViewController::kPinHelpText);
                EXPECT_FALSE(shown(s->enterPasswordTextField.get()));
            }
            if (step.layout == 4) {
                EXPECT_TRUE(shown(s->authCodeTextField.get()));
                EXPECT_FALSE(shown(s->pinCodeTextField.get()));
                EXPECT_FALSE(shown(s->helpLabel.get()));
                // No code was asked for: the box holds the text it was made with.
                EXPECT_EQ(s->textRecoveryCodeLabel->attributedText()->string(), kRecoveryCodeFirstText);
            }
            EXPECT_EQ(shown(s->textRecoveryCodeLabel.get()), step.recoveryBox);
        }
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(LoginTest, ThePinPadTypesAtMostFourDigitsAndSendsThem)
{
    auto* s = open();
    ASSERT_NE(s, nullptr);
    answer(R"({"t":1})");
    ASSERT_EQ(s->layout, 3);
    ui::CollectionView& pad = *s->pinCodeCollectionView;
    ASSERT_EQ(pad.numberOfItems(0), 10);
    auto key = [&](int row) { return dynamic_cast<PinCodeCollectionCell*>(pad.cellForItem({0, row})); };
    for (int row = 0; row < 10; ++row) {
        ASSERT_NE(key(row), nullptr);
        EXPECT_EQ(key(row)->numberButton->currentTitle(), std::to_string(row < 9 ? row + 1 : 0));
    }
    // Cell sizes and spacing follow the pad's frame.
    const ui::Rect f = pad.frame();
    EXPECT_NEAR(pad.frameForItem({0, 0}).width(), f.width() * 0.26779661016, 1e-6);
    EXPECT_NEAR(pad.frameForItem({0, 0}).height(), f.height() * 0.20708446866, 1e-6);
    // The pad asked for its cells again: each tap still types one digit.
    pad.reloadData();
    h_->settle();
    ASSERT_TRUE(h_->tap(s->confirmPinCodeButton.get()));
    EXPECT_TRUE(sent().empty()) << "an empty PIN sends nothing";
    ASSERT_TRUE(h_->tap(s->deleteCharButton.get()));
    EXPECT_EQ(s->pinCodeTextField->text(), "");
    for (int row : {0, 9, 4, 8, 2})
        ASSERT_TRUE(h_->tap(key(row)->numberButton.get()));
    EXPECT_EQ(s->pinCodeTextField->text(), "1059") << "a fifth key does nothing";
    ASSERT_TRUE(h_->tap(s->deleteCharButton.get()));
    EXPECT_EQ(s->pinCodeTextField->text(), "105");
    ASSERT_TRUE(h_->tap(s->pinCodeTextField.get()));
    h_->typeText("7");
    h_->typeText("7");
    EXPECT_EQ(s->pinCodeTextField->text(), "1057") << "the keyboard stops at four too";
    ASSERT_TRUE(h_->tap(s->confirmPinCodeButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 8}, {"r", "1057"}, {"tt", 1}}}));
    // "Восстановить пин-код" asks each time and changes no view.
    ASSERT_TRUE(h_->tap(s->forgetPinCode.get()));
    ASSERT_TRUE(h_->tap(s->forgetPinCode.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 7}, {"r", 1}}, {{"t", 7}, {"r", 1}}}));
    EXPECT_EQ(s->layout, 3);
    EXPECT_EQ(log_.find("1057"), std::string::npos) << "the PIN is never logged";
}

TEST_F(LoginTest, TheAuthenticatorCodeGoesAsTypedAndBackRestoresThePasswordView)
{
    for (bool mail : {false, true}) {
        SCOPED_TRACE(mail);
        auto* s = open(mail ? R"({"o":1,"r":1,"p":1,"lk":[]})" : R"({"o":1,"r":1,"p":0,"lk":[]})");
        ASSERT_NE(s, nullptr);
        answer(R"({"t":1})");
        answer(R"({"t":2})");
        ASSERT_EQ(s->layout, 4);
        ASSERT_TRUE(h_->tap(s->confirmAuthCodeButton.get()));
        EXPECT_TRUE(sent().empty());
        type(s->authCodeTextField.get(), "12 34-5678$x");  // no limit, no filter
        ASSERT_TRUE(h_->tap(s->confirmAuthCodeButton.get()));
        EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 8}, {"r", "12 34-5678$x"}, {"tt", 2}}}));
        ASSERT_TRUE(h_->tap(s->backAuthCodeButton.get()));
        EXPECT_EQ(s->layout, 0);
        EXPECT_TRUE(sent().empty());
        EXPECT_TRUE(shown(s->enterPasswordTextField.get()));
        EXPECT_FALSE(shown(s->authCodeTextField.get()));
        EXPECT_FALSE(shown(s->textRecoveryCodeLabel.get()));
        EXPECT_FALSE(shown(s->forgetPinCode.get()));
        EXPECT_EQ(s->helpLabel->text(), AuthorizationViewController::kPasswordHelpText);
        EXPECT_EQ(shown(s->forgetButton.get()), mail);
        // Back from the PIN view too; the typed code is kept for the next time.
        answer(R"({"t":2})");
        EXPECT_EQ(s->authCodeTextField->text(), "12 34-5678$x");
        answer(R"({"t":1})");
        ASSERT_TRUE(h_->tap(s->backPinCodeButton.get()));
        EXPECT_EQ(s->layout, 0);
        EXPECT_FALSE(shown(s->pinCodeCollectionView.get()));
        EXPECT_EQ(shown(s->forgetButton.get()), mail);
    }
}

TEST_F(LoginTest, RecoveryAsksForACodeAndSetsANewPassword)
{
    auto* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h_->tap(s->forgetButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 7}, {"r", 0}}}));
    EXPECT_EQ(s->layout, 1);
    EXPECT_TRUE(shown(s->codeRecoveryTextField.get()));
    EXPECT_FALSE(shown(s->helpLabel.get()));
    // Back and again: one request each time.
    ASSERT_TRUE(h_->tap(s->backRecoveryCodeButton.get()));
    EXPECT_EQ(s->layout, 0);
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(h_->tap(s->forgetButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 7}, {"r", 0}}}));
    // The server names the channel.
    for (int m : {1, 2, 0}) {
        answer(R"({"t":4,"m":)" + std::to_string(m) + "}");
        EXPECT_EQ(s->textRecoveryCodeLabel->attributedText()->string(), *RecoveryCodeText(m));
        EXPECT_TRUE(shown(s->textRecoveryCodeLabel.get()));
        EXPECT_EQ(s->layout, 1);
    }
    answer(R"({"t":4,"m":3})");
    EXPECT_EQ(s->textRecoveryCodeLabel->attributedText()->string(), *RecoveryCodeText(0));
    ASSERT_TRUE(h_->tap(s->confirmRecoveryButton.get()));
    EXPECT_TRUE(sent().empty()) << "an empty code is not sent";
    type(s->codeRecoveryTextField.get(), "12345678");
    EXPECT_EQ(s->codeRecoveryTextField->text(), "123456") << "six characters at most";
    ASSERT_TRUE(h_->tap(s->confirmRecoveryButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 8}, {"r", "123456"}, {"tt", 0}}}));
    answer(R"({"t":0})");
    ASSERT_TRUE(open38());
    EXPECT_EQ(s->layout, 2);
    EXPECT_TRUE(shown(s->newPasswordTextField.get()));
    EXPECT_TRUE(shown(s->textRecoveryCodeLabel.get())) << "the recovery text stays";
    EXPECT_FALSE(s->newPasswordTextField->isSecureTextEntry());

    // The confirm button follows the rules when the repeat ends editing.
    struct Case {
        const char* password;
        const char* repeat;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", false},
        {"abcde", "abcde", true},
        {"abcd", "abcd", false},
        {"abcdefghijklmnop", "abcdefghijklmnop", false},
        {"abcdefghijklmno", "abcdefghijklmno", true},
        {"ab-cd", "ab-cd", false},
        {"Пароль", "Пароль", false},
        {"New_pass1", "New_pass2", false},
        {"New_pass1", "New_pass1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        s->newPasswordTextField->setText("");
        s->repeatNewPasswordTextField->setText("");
        type(s->newPasswordTextField.get(), c.password);
        type(s->repeatNewPasswordTextField.get(), c.repeat);
        h_->pressReturn();
        EXPECT_EQ(s->confirmNewPasswordButton->isEnabled(), c.enabled);
    }
    // Changing the repeat afterwards disables it again.
    type(s->repeatNewPasswordTextField.get(), "x");
    h_->pressReturn();
    EXPECT_FALSE(s->confirmNewPasswordButton->isEnabled());
    s->repeatNewPasswordTextField->setText("");
    type(s->repeatNewPasswordTextField.get(), "New_pass1");
    h_->pressReturn();
    ASSERT_TRUE(s->confirmNewPasswordButton->isEnabled());
    EXPECT_NE(log_.find("confirmNewPasswordButton is enabled"), std::string::npos);
    // Back from the new password asks for another code.
    ASSERT_TRUE(h_->tap(s->backNewPasswordButton.get()));
    EXPECT_EQ(s->layout, 1);
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 7}, {"r", 0}}}));
    ASSERT_TRUE(h_->tap(s->confirmRecoveryButton.get()));
    answer(R"({"t":0})");
    ASSERT_EQ(s->layout, 2);
    ASSERT_TRUE(h_->tap(s->confirmNewPasswordButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", 8}, {"r", "123456"}, {"tt", 0}},
                                         {{"t", 8}, {"r", "New_pass1"}, {"tt", 4}}}));
    answer(R"({"t":0})");
    EXPECT_FALSE(open38());
    EXPECT_EQ(log_.find("New_pass1"), std::string::npos) << "the new password is never logged";
    EXPECT_EQ(log_.find("123456"), std::string::npos) << "the code is never logged";
}

TEST_F(LoginTest, AnAccountWithoutACharacterChoosesItOverTheLoginScreen)
{
    auto* s = open();
    ASSERT_NE(s, nullptr);
    answer(R"({"t":3})");
    auto* chooser = dynamic_cast<RegistrationViewController*>(s->presentedViewController());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->layer, 4) << "the registration opens at its gender step";
    EXPECT_EQ(s->layout, 0);
    EXPECT_EQ(h_->screen(GUIID::DIALOG_REGISTRATION), s) << "the router still knows the login screen";
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(h_->tap(chooser->maleButton.get()));
    ASSERT_TRUE(h_->tap(chooser->continueSelectMaleButton.get()));
    EXPECT_EQ(chooser->layer, 5);
    EXPECT_EQ(sent(), (std::vector<Json>{{{"r", 0}, {"t", 3}}, {{"t", -1}, {"i", 78}}}));
    EXPECT_TRUE(shown(chooser->startButton.get()));
    EXPECT_FALSE(shown(chooser->startOriginalButton.get()));
    ASSERT_TRUE(h_->tap(chooser->nextButton.get()));
    EXPECT_EQ(sent(), (std::vector<Json>{{{"t", -1}, {"i", 79}}}));
    ASSERT_TRUE(h_->tap(chooser->startButton.get()));
    h_->settle();
    EXPECT_EQ(sent(), (std::vector<Json>{{{"r", 79}, {"t", 5}}}));
    EXPECT_FALSE(open38()) << "the start closes the login screen";
}

// The server may close the login while the character choice is over it: the choice goes
// with it instead of staying on the screen, presented by a screen that no longer exists.
TEST_F(LoginTest, ClosingTheLoginTakesTheCharacterChoiceAway)
{
    for (const char* close : {R"({"c":1})", "all"}) {
        SCOPED_TRACE(close);
        auto* s = open();
        ASSERT_NE(s, nullptr);
        answer(R"({"t":3})");
        auto* chooser = s->presentedViewController();
        ASSERT_NE(chooser, nullptr);
        std::weak_ptr<ui::ViewController> weakChooser = chooser->weak_from_this();
        std::shared_ptr<ui::View> chooserView = chooser->viewRef();
        ASSERT_NE(chooserView->window(), nullptr);
        if (std::string(close) == "all")
            GUIManager::shared().closeAllInterfaces();
        else
            answer(close);
        h_->settle();
        EXPECT_FALSE(open38());
        EXPECT_EQ(chooserView->window(), nullptr) << "the choice left on the screen";
        EXPECT_TRUE(weakChooser.expired());
    }
}

TEST_F(LoginTest, TheHelpPopUpOpensOverABlurAndAnyTapClosesIt)
{
    struct Case {
        double w, h, heightShare;
    };
    for (const Case& c : {Case{844, 390, 0.6}, Case{1024, 768, 0.25}}) {
        SCOPED_TRACE(c.w);
        auto* s = open(R"({"o":1,"r":1,"p":1,"lk":[]})", c.w, c.h);
        ASSERT_NE(s, nullptr);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(h_->tap(s->informationButton.get()));
            h_->settle();
            ASSERT_EQ(s->helpAutoJoin->superview(), &s->view());
            EXPECT_NEAR(s->helpAutoJoin->frame().height(), c.h * c.heightShare, 1e-6);
            EXPECT_NEAR(s->helpAutoJoin->frame().width(), c.w * 0.3, 1e-6);
            EXPECT_NE(s->view().viewWithName("autoJoinBlur"), nullptr);
            // A tap outside the pop-up falls on the blur and does nothing.
            ASSERT_TRUE(h_->tapAt({5, 5}));
            EXPECT_EQ(s->helpAutoJoin->superview(), &s->view());
            ASSERT_TRUE(h_->tap(s->helpAutoJoin->mainLabel.get()));
            EXPECT_EQ(s->helpAutoJoin->superview(), nullptr);
            EXPECT_EQ(s->view().viewWithName("autoJoinBlur"), nullptr);
        }
        EXPECT_TRUE(sent().empty());
    }
}

// The OK button straddles the pop-up's lower edge: its lower half, drawn below the edge, takes
// the tap as its upper half does, and closes the pop-up with its blur.
TEST_F(LoginTest, TheHelpPopUpsWholeOkButtonTakesTheTap)
{
    for (const auto& [w, h] : {std::pair{844.0, 390.0}, std::pair{1024.0, 768.0}}) {
        SCOPED_TRACE(w);
        auto* s = open(R"({"o":1,"r":1,"p":1,"lk":[]})", w, h);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(h_->tap(s->informationButton.get()));
        h_->settle();
        ASSERT_EQ(s->helpAutoJoin->superview(), &s->view());
        const ui::Rect pop = h_->frameInWindow(s->helpAutoJoin.get());
        const ui::Rect ok = h_->frameInWindow(s->helpAutoJoin->okButton.get());
        ASSERT_GT(ok.maxY(), pop.maxY()) << "the button reaches below the pop-up";
        EXPECT_TRUE(h_->isVisible(s->helpAutoJoin->okButton.get()));
        ASSERT_TRUE(h_->tapAt({ok.midX(), ok.maxY() - ok.height() / 4})) << "the lower half takes the tap";
        h_->settle();
        EXPECT_EQ(s->helpAutoJoin->superview(), nullptr);
        EXPECT_EQ(s->view().viewWithName("autoJoinBlur"), nullptr);
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(LoginTest, ViewsFollowTheDeviceClasses)
{
    struct Case {
        double w, h;
        double pinLabelGap, padGap, padShare, confirmGap, helpFont;
    };
    const Case cases[] = {
        {844, 390, 20, 9.5, 0.45, 10, 10},    // phone, narrow
        {926, 428, 40, 19.5, 0.45, 10, 12},   // phone, regular width
        {1024, 768, 40, 19.5, 0.4, 20, 15},   // tablet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        auto* s = open(R"({"o":1,"r":1,"p":1,"lk":[]})", c.w, c.h);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->helpLabel->font().size, c.helpFont);
        const bool phone = c.h < 500;
        EXPECT_NEAR(s->helpLabelBackground->frame().y(), s->bigLabel->frame().maxY() + (phone ? 65 : 120), 1e-6);
        answer(R"({"t":1})");
        EXPECT_NEAR(s->pinCodeLabel->frame().y() - s->backPinCodeButton->frame().maxY(), c.pinLabelGap, 1e-6);
        EXPECT_NEAR(s->pinCodeCollectionView->frame().y() - s->pinCodeTextField->frame().maxY(), c.padGap, 1e-6);
        EXPECT_NEAR(s->pinCodeCollectionView->frame().height(), c.h * c.padShare, 1e-6);
        EXPECT_NEAR(s->confirmPinCodeButton->frame().y() - s->pinCodeCollectionView->frame().maxY(), c.confirmGap,
                    1e-6);
        // The PIN help text moves up to 65 points; its background keeps its place.
        EXPECT_NEAR(s->helpLabel->frame().y(), s->bigLabel->frame().maxY() + 65, 1e-6);
        EXPECT_NEAR(s->helpLabelBackground->frame().y(), s->bigLabel->frame().maxY() + (phone ? 65 : 120), 1e-6);
    }
}

TEST_F(LoginTest, ThePasswordViewReadsWell)
{
    auto* s = open(R"({"o":1,"r":1,"p":1,"lk":[1]})");
    ASSERT_NE(s, nullptr);
    type(s->enterPasswordTextField.get(), "Secret_42");
    h_->pressReturn();
    h_->advance(0.5);
    const auto result = h_->snapshot("login_password_view");
    EXPECT_TRUE(result.ok) << result.message;
}

// The PIN view with a code typed, held to the fit check in every window it tries.
TEST_F(LoginTest, ThePinViewReadsWell)
{
    auto* s = open(R"({"o":1,"r":1,"p":1,"lk":[1]})");
    ASSERT_NE(s, nullptr);
    answer(R"({"t":1})");
    ASSERT_EQ(s->layout, AuthorizationViewController::kPinView);
    for (int row : {0, 4, 8}) {
        auto* key = dynamic_cast<PinCodeCollectionCell*>(s->pinCodeCollectionView->cellForItem({0, row}));
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(h_->tap(key->numberButton.get()));
    }
    ASSERT_EQ(s->pinCodeTextField->text(), "159");
    h_->advance(0.5);
    const auto result = h_->snapshot("login_pin_view");
    EXPECT_TRUE(result.ok) << result.message;
}

// The card's other views that the server or the recovery link opens, each held to the fit
// check in every window it tries.
TEST_F(LoginTest, TheCodeAndNewPasswordViewsFitEveryWindow)
{
    using A = AuthorizationViewController;
    struct Case {
        const char* name;
        std::function<void(A&)> reach;
        int layout;
    };
    const Case cases[] = {
        {"login_authenticator_view", [&](A&) { answer(R"({"t":2})"); }, A::kAuthCodeView},
        {"login_recovery_code_view",
         [&](A& s) {
             ASSERT_TRUE(h_->tap(s.forgetButton.get()));
             answer(R"({"t":4,"m":1})");
         },
         A::kRecoveryCodeView},
        {"login_new_password_view",
         [&](A& s) {
             ASSERT_TRUE(h_->tap(s.forgetButton.get()));
             answer(R"({"t":4,"m":0})");
             type(s.codeRecoveryTextField.get(), "123456");
             ASSERT_TRUE(h_->tap(s.confirmRecoveryButton.get()));
             answer(R"({"t":0})");
         },
         A::kNewPasswordView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = open(R"({"o":1,"r":1,"p":1,"lk":[1]})");
        ASSERT_NE(s, nullptr);
        c.reach(*s);
        ASSERT_EQ(s->layout, c.layout);
        h_->advance(0.5);
        EXPECT_EQ(h_->fitReport(c.name), "");
    }
}

// The back button of each of the card's views that has one, in every window the fit check
// tries: its title reads whole on one line at the size of the title of the view's confirm
// button (at 700x620 the PIN view's shrank to 8 points and still read "Вернут…").
TEST_F(LoginTest, TheBackButtonsReadWholeAtTheConfirmTitlesSizeInEveryWindow)
{
    using A = AuthorizationViewController;
    struct Case {
        const char* view;
        std::function<void(A&)> reach;
        std::shared_ptr<ui::Button> A::*back;
        std::shared_ptr<ui::Button> A::*confirm;
    };
    const Case cases[] = {
        {"PIN", [&](A&) { answer(R"({"t":1})"); }, &A::backPinCodeButton, &A::confirmPinCodeButton},
        {"authenticator", [&](A&) { answer(R"({"t":2})"); }, &A::backAuthCodeButton, &A::confirmAuthCodeButton},
        {"recovery code", [&](A& s) { ASSERT_TRUE(h_->tap(s.forgetButton.get())); }, &A::backRecoveryCodeButton,
         &A::confirmRecoveryButton},
        {"new password",
         [&](A& s) {
             ASSERT_TRUE(h_->tap(s.forgetButton.get()));
             type(s.codeRecoveryTextField.get(), "123456");
             ASSERT_TRUE(h_->tap(s.confirmRecoveryButton.get()));
             answer(R"({"t":0})");
         },
         &A::backNewPasswordButton, &A::confirmNewPasswordButton},
    };
    for (const Case& c : cases) {
        for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::string(c.view) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            auto* s = openIn(size);
            ASSERT_NE(s, nullptr);
            c.reach(*s);
            h_->advance(0.5);
            ui::Button& back = *(s->*c.back);
            ui::Button& confirm = *(s->*c.confirm);
            ASSERT_TRUE(shown(&back));
            ASSERT_TRUE(shown(&confirm));
            const ui::Label& title = back.titleLabel();
            EXPECT_TRUE(title.textFitsBounds());
            EXPECT_EQ(title.drawnLines(), std::vector<std::string>{"Вернуться"});
            EXPECT_GE(title.effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_NEAR(title.effectiveFontSize(), confirm.titleLabel().effectiveFontSize(), 0.01);
            // The title stands whole on the button.
            const ui::Rect button = h_->frameInWindow(&back);
            const ui::Rect text = title.convertRectTo(title.drawnTextRect(), nullptr);
            EXPECT_GE(text.minX(), button.minX());
            EXPECT_LE(text.maxX(), button.maxX());
        }
    }
}

// The "Авто-вход" switch keeps the kit switch's own size (51 x 31 points) whatever its
// frame, at the 0.6 scale it is made with (30.6 x 18.6 points): in every window the fit
// check tries, its thumb is drawn 27 x 0.6 points across and travels the track's length
// (20 x 0.6) when a tap on the track's right end, outside the small frame the layout
// gives it, turns it on.
TEST_F(LoginTest, TheAutoLoginSwitchIsDrawnAndTappedAtItsOwnSizeInEveryWindow)
{
    for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto* s = openIn(size);
        ASSERT_NE(s, nullptr);
        ui::Switch& sw = *s->autoPlaySwitch;
        ASSERT_TRUE(shown(&sw));
        const ui::Rect f = h_->frameInWindow(&sw);
        const ui::Point c{f.midX(), f.midY()};
        // The box, in window points, of the pixels of the thumb's colour near the switch's
        // centre (a step of a quarter point, 20 points left and right, 10 up and down); the
        // thumb's antialiased rim falls outside it.
        const auto thumb = [&](int r, int g, int b) {
            double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
            const uiharness::Picture picture = h_->picture();
            for (double y = c.y - 10; y <= c.y + 10; y += 0.25)
                for (double x = c.x - 20; x <= c.x + 20; x += 0.25) {
                    const auto p = picture.at(x, y);
                    if (std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8) {
                        minX = std::min(minX, x), maxX = std::max(maxX, x);
                        minY = std::min(minY, y), maxY = std::max(maxY, y);
                    }
                }
            return ui::Rect{minX, minY, maxX - minX, maxY - minY};
        };
        EXPECT_FALSE(sw.isOn());
        const ui::Rect off = thumb(144, 153, 178);
        EXPECT_GE(off.width(), 14) << "thumb width";
        EXPECT_GE(off.height(), 14) << "thumb height";
        ASSERT_TRUE(h_->tapAt({c.x + 12, c.y}));
        ASSERT_TRUE(sw.isOn()) << "a tap on the track's right end";
        h_->advance(0.1);
        const ui::Rect on = thumb(226, 49, 12);
        EXPECT_GE(on.width(), 14) << "thumb width";
        EXPECT_NEAR(on.minX() - off.minX(), 12, 1) << "the thumb's travel";
    }
}

// "Восстановить пароль" in every window the fit check tries: its title reads whole at the
// least readable size or more (at 700x620 it shrank to about 10 pixels), the link centred
// on the right panel as laid out.
TEST_F(LoginTest, TheRecoveryLinkReadsWholeAtAReadableSizeInEveryWindow)
{
    for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto* s = openIn(size);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(shown(s->forgetButton.get()));
        const ui::Label& title = s->forgetButton->titleLabel();
        // The title's size: its run's own, or the label's; drawn scaled as the label shrinks.
        const ui::AttributedString text = title.displayedText();
        const auto& runs = text.runs();
        ASSERT_FALSE(runs.empty());
        const double own = runs[0].attributes.font ? runs[0].attributes.font->size : title.font().size;
        const double drawn = own * title.effectiveFontSize() / title.font().size;
        const double scale = h_->window().scale();
        EXPECT_GE(drawn * scale, std::min(own * scale, readable::kLeastPixels) - 0.01);
        EXPECT_TRUE(title.textFitsBounds());
        EXPECT_EQ(title.drawnLines(), std::vector<std::string>{"Восстановить пароль"});
        const ui::Rect link = h_->frameInWindow(s->forgetButton.get());
        const ui::Rect panel = h_->frameInWindow(s->rightImageView.get());
        EXPECT_NEAR(link.midX(), panel.midX(), 0.01);
    }
}

// The auto-login row in the fields' column in every window the fit check tries, with the
// recovery link and without: the caption starts where the password field does, the switch
// as drawn (scaled about its centre) ends where the field ends (it stood up to 17 points
// past it), clear of the info button.
TEST_F(LoginTest, TheAutoLoginRowStaysInTheFieldsColumnInEveryWindow)
{
    for (const char* opening : {R"({"o":1,"r":1,"p":1,"lk":[1]})", R"({"o":1,"r":1,"p":0,"lk":[]})"}) {
        for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::string(opening) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            h_.reset();
            h_ = std::make_unique<uiharness::ScreenHarness>(size);
            h_->route(GUIID::DIALOG_REGISTRATION, opening);
            h_->advance(0.5);
            auto* s = h_->screenAs<AuthorizationViewController>(GUIID::DIALOG_REGISTRATION);
            ASSERT_NE(s, nullptr);
            const ui::Rect field = h_->frameInWindow(s->enterPasswordTextField.get());
            const ui::Rect sw = h_->frameInWindow(s->autoPlaySwitch.get());
            EXPECT_NEAR(h_->frameInWindow(s->autoEnterLabel.get()).minX(), field.minX(), 0.01);
            EXPECT_NEAR(sw.maxX(), field.maxX(), 0.01);
            EXPECT_GT(sw.minX(), h_->frameInWindow(s->informationButton.get()).maxX());
            const ui::Rect play = h_->frameInWindow(s->playButton.get());
            EXPECT_NEAR(play.maxX(), field.maxX(), 0.01);
        }
    }
}

// The help box beside the character holds its text with no more than 12 points over and
// under it in every window the fit check tries (the text is centred in it: in the
// near-square window a quarter of the card's height left a band of 20 points above it),
// and 6 points in from either side (its right side ran to the box's edge, or past it), on
// the password view and on the PIN view.
TEST_F(LoginTest, TheHelpBoxHugsItsTextInEveryWindow)
{
    for (bool pin : {false, true}) {
        for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::string(pin ? "PIN" : "password") + " " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            auto* s = openIn(size);
            ASSERT_NE(s, nullptr);
            if (pin)
                answer(R"({"t":1})");
            ASSERT_TRUE(shown(s->helpLabel.get()));
            ASSERT_TRUE(shown(s->helpLabelBackground.get()));
            const ui::Rect box = h_->frameInWindow(s->helpLabelBackground.get());
            const ui::Rect label = h_->frameInWindow(s->helpLabel.get());
            EXPECT_NEAR(label.minY(), box.minY(), 0.01);
            EXPECT_NEAR(label.maxY(), box.maxY(), 0.01);
            EXPECT_NEAR(label.minX() - box.minX(), 6, 0.01);
            EXPECT_NEAR(box.maxX() - label.maxX(), 6, 0.01);
            // Centred in the label: the band over the text is the one under it. Its height is
            // rounded up to a whole point: half of that more at most.
            const double text = s->helpLabel->sizeThatFits({label.width(), 1e6}).height;
            EXPECT_LE((label.height() - text) / 2, 12 + 0.5);
            EXPECT_TRUE(s->helpLabel->textFitsBounds());
            ui::Rect ink = s->helpLabel->drawnTextRect();
            ink = s->helpLabel->convertRectTo(ink, nullptr);
            EXPECT_GE(ink.minY(), box.minY());
            EXPECT_LE(ink.maxY(), box.maxY());
        }
    }
}

// The longest player line (a 24-letter nick and the highest player id) and every network
// linked, on the login card, in every window the fit check lays it out in.
TEST_F(LoginTest, TheLongestPlayerLineFitsEveryWindow)
{
    LocalPlayerView_Publish(kLocalPlayerIdNone - 1, longest::kNick.c_str());
    ASSERT_NE(open(R"({"o":1,"r":1,"p":1,"lk":[1,2,3]})"), nullptr);
    h_->advance(0.5);
    EXPECT_EQ(h_->fitReport("longest_login"), "");
}

}  // namespace
