// The login and the captcha in the whole app, headless, with the game thread running and
// joined to a test server on 127.0.0.1 in this process: the server opens each screen and
// answers with its GUI-JSON packets, the test plays it by taps and typing on the kit's
// clock. The server must receive each of the player's messages once, from this client,
// under the screen's id; no thread may log a password or a code.

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/account/AuthorizationViewController.h"
#include "app/account/CaptchaViewController.h"
#include "app/account/ChooseServerViewController.h"
#include "app/launcher/API.h"
#include "app/shell/ui/ListCells.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/webapi/LocalWebApi.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

// The callback stb hands the encoded bytes to. The context must point to a std::string; appending
// keeps the result right however many pieces the image comes in.
void AppendPngBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

// Plays the login and captcha screens against one world shared by the suite. A test opens a screen
// by a server packet, waits for each report by its running count before answering it, gets the
// screen closed, and last compares the full list of texts. Waiting for the count matters because
// the server's t values mean different things in different views.
class ServerLeadsLogin : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        WorldLog::Start();
        RegisterAccountScreens();
        RegisterLoginScreens();
        LaunchWorld("login-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        WorldLog::Stop();
        // Three names are cleared, the registration among them, because the login can present that
        // screen itself when the account has no character.
        for (const char* name : {"RegistrationViewController", "AuthorizationViewController", "CaptchaViewController"})
            GUIManager::registerScreen(name, {});
    }
    bool Answer(const std::string& json) { return Send(GUIID::DIALOG_REGISTRATION, json); }
    static bool IsOpen(GUIID id) { return GUIManager::shared().screen(id) != nullptr; }

    // Gives null when the packet is not sent, the screen does not open, or the open screen is not
    // the login, so callers check the result before using it. The half second lets the opened view
    // run on before the first tap.
    std::shared_ptr<AuthorizationViewController> OpenLogin(const std::string& opening)
    {
        if (!Answer(opening) || !FramesUntil([] { return IsOpen(GUIID::DIALOG_REGISTRATION); }))
            return nullptr;
        Advance(0.5);
        return std::dynamic_pointer_cast<AuthorizationViewController>(GUIManager::shared().interfaces[38]);
    }
    static void TypeInto(const ui::View* field, const std::string& text)
    {
        ASSERT_TRUE(Tap(field));
        Type(text);
        Advance(0.1);
    }
    static bool LogHas(const std::string& part) { return WorldLog::Has(part); }

    // After the clocks have run on, the server has received exactly these texts since the
    // test began, for the screen and from this client, each sent while its screen was open.
    void ExpectOnlyReceived(GUIID id, const Strings& texts, const Strings& native = {})
    {
        // A fatal failure inside Settle would return only from Settle; the macro makes it end this
        // check as well.
        ASSERT_NO_FATAL_FAILURE(Settle(5));
        // The count is checked first and fatally, since Received(i) is read below for each
        // expected text.
        ASSERT_EQ(ReceivedCount(), texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(Received(i).screen, GUIManager::rawValue(id));
            EXPECT_EQ(Received(i).text, texts[i]);
            EXPECT_EQ(Received(i).sender, client);
        }
        Strings posted;
        // The posts are compared as a whole list, without a starting index, so they must hold this
        // test's posts and no others.
        for (const auto& p : gWorld->posts) {
            EXPECT_EQ(p.guiId, GUIManager::rawValue(id));
            EXPECT_TRUE(p.screenOpen) << p.json << " leaves before the screen closes";
            posted.push_back(p.json);
        }
        // Without a native list the posts must equal the received texts. A test passes one when
        // some posts, such as skin previews, stay in the game.
        EXPECT_EQ(posted, native.empty() ? texts : native);
    }
    // The login finished by the server's acceptance: the screen goes and the game's touch
    // controls come back.
    void ExpectClosedByAcceptance()
    {
        // t 0 closes the login from the password, PIN, authenticator and new-password views. In
        // the recovery-code view it leads to the new password instead.
        ASSERT_TRUE(Answer(R"({"t":0})"));
        ASSERT_TRUE(FramesUntil([] { return !IsOpen(GUIID::DIALOG_REGISTRATION); })) << "t 0 closes the login";
    }
};

}  // namespace

TEST_F(ServerLeadsLogin, APasswordWithAutoLoginIsAcceptedAndTheScreenCloses)
{
    auto s = OpenLogin(R"({"o":1,"r":1,"p":1,"lk":[1]})");
    ASSERT_NE(s, nullptr) << "the server's packet opens the login";
    EXPECT_EQ(s->bigLabel->text(), "АВТОРИЗАЦИЯ");
    EXPECT_FALSE(s->forgetButton->isHidden());
    ASSERT_TRUE(Tap(s->playButton.get()));  // nothing typed: nothing sent
    TypeInto(s->enterPasswordTextField.get(), "Kestrel_2026");
    // The switch sets autoPlay to 1, which goes out as r 1 beside the password; the tests that
    // leave it alone expect r 0.
    ASSERT_TRUE(Tap(s->autoPlaySwitch.get()));
    ASSERT_EQ(s->autoPlay, 1);
    ASSERT_TRUE(Tap(s->playButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 1)) << "the server gets the password";
    EXPECT_EQ(s->layout, 0) << "the view waits for the server";
    // The closing comes before the final comparison, so a message sent while the screen goes away
    // would be counted too.
    ExpectClosedByAcceptance();
    ExpectOnlyReceived(GUIID::DIALOG_REGISTRATION, {R"({"t":6,"s":"Kestrel_2026","r":1})"});
    EXPECT_FALSE(LogHas("Kestrel_2026")) << "no thread logs the password";
}

TEST_F(ServerLeadsLogin, ThePinAskedAfterThePasswordIsTypedOnThePad)
{
    auto s = OpenLogin(R"({"o":1,"r":1,"p":0,"lk":[]})");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->forgetButton->isHidden());
    TypeInto(s->enterPasswordTextField.get(), "Pin_owner1");
    ASSERT_TRUE(Tap(s->playButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 1));
    ASSERT_TRUE(Answer(R"({"t":1})"));
    ASSERT_TRUE(FramesUntil([&] { return s->layout == 3; })) << "the server's t 1 shows the PIN view";
    Advance(0.5);
    EXPECT_EQ(s->helpLabel->text(), AuthorizationViewController::kPinHelpText);
    ui::CollectionView& pad = *s->pinCodeCollectionView;
    auto key = [&](int digit) {
        // The pad holds 1 to 9 in items 0 to 8 and 0 in item 9: digit 4 is item 3, digit 0 is item
        // 9. A missing cell or one of another type gives null.
        auto* cell = dynamic_cast<PinCodeCollectionCell*>(pad.cellForItem({0, digit == 0 ? 9 : digit - 1}));
        return cell ? cell->numberButton.get() : nullptr;
    };
    // The digits include 0 to reach the last item of the pad, and the fifth tap shows that the
    // field stops at four.
    for (int digit : {4, 8, 0, 7, 9})  // the fifth does nothing
        ASSERT_TRUE(Tap(key(digit)));
    EXPECT_EQ(s->pinCodeTextField->text(), "4807");
    // Two taps give two reports, t 7 with r 1 and then t 8 with tt 1, so the count goes from 1 to
    // 3. The request leaves the typed digits in place, as 4807 is still sent.
    ASSERT_TRUE(Tap(s->forgetPinCode.get()));
    ASSERT_TRUE(Tap(s->confirmPinCodeButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 3)) << "the server gets the PIN request and the PIN";
    ExpectClosedByAcceptance();
    ExpectOnlyReceived(GUIID::DIALOG_REGISTRATION, {R"({"t":6,"s":"Pin_owner1","r":0})", R"({"t":7,"r":1})",
                                                    R"({"t":8,"r":"4807","tt":1})"});
    EXPECT_FALSE(LogHas("4807")) << "no thread logs the PIN";
}

TEST_F(ServerLeadsLogin, TheAuthenticatorCodeAskedAfterThePinIsSentAsTyped)
{
    auto s = OpenLogin(R"({"o":1,"r":1,"p":1,"lk":[]})");
    ASSERT_NE(s, nullptr);
    TypeInto(s->enterPasswordTextField.get(), "Two_factor");
    ASSERT_TRUE(Tap(s->playButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 1));
    ASSERT_TRUE(Answer(R"({"t":1})"));
    ASSERT_TRUE(FramesUntil([&] { return s->layout == 3; }));
    // The server moves from the PIN view to the code view by itself. No PIN is typed here, so the
    // code is the second report, not the third.
    ASSERT_TRUE(Answer(R"({"t":2})"));
    ASSERT_TRUE(FramesUntil([&] { return s->layout == 4; })) << "the server's t 2 shows the code view";
    Advance(0.5);
    EXPECT_FALSE(s->textRecoveryCodeLabel->isHidden());
    // The space is typed on purpose: the report must carry "913 244" unchanged.
    TypeInto(s->authCodeTextField.get(), "913 244");
    ASSERT_TRUE(Tap(s->confirmAuthCodeButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 2));
    ExpectClosedByAcceptance();
    ExpectOnlyReceived(GUIID::DIALOG_REGISTRATION,
                       {R"({"t":6,"s":"Two_factor","r":0})", R"({"t":8,"r":"913 244","tt":2})"});
    EXPECT_FALSE(LogHas("913 244")) << "no thread logs the code";
}

TEST_F(ServerLeadsLogin, AForgottenPasswordIsRecoveredWithTheCodeTheServerSent)
{
    auto s = OpenLogin(R"({"o":1,"r":1,"p":1,"lk":[2]})");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Tap(s->forgetButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 1)) << "the server is asked for a code";
    // The recovery view opens on the tap, before any answer; the server's t 4 then only changes
    // its text.
    EXPECT_EQ(s->layout, 1);
    ASSERT_TRUE(Answer(R"({"t":4,"m":1})"));
    ASSERT_TRUE(FramesUntil([&] {
        // The label may have no attributed text yet, so that is checked before the string is read.
        // The argument 1 is the m of the packet above.
        return s->textRecoveryCodeLabel->attributedText() &&
               s->textRecoveryCodeLabel->attributedText()->string() == *RecoveryCodeText(1);
    })) << "the server names Telegram";
    Advance(0.5);
    TypeInto(s->codeRecoveryTextField.get(), "480913");
    ASSERT_TRUE(Tap(s->confirmRecoveryButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 2));
    // Here t 0 accepts the code and keeps the screen open: layout goes from 1 to 2, and only the
    // next t 0 closes the login.
    ASSERT_TRUE(Answer(R"({"t":0})"));
    ASSERT_TRUE(FramesUntil([&] { return s->layout == 2; })) << "the accepted code shows the new-password view";
    EXPECT_TRUE(IsOpen(GUIID::DIALOG_REGISTRATION));
    Advance(0.5);
    TypeInto(s->newPasswordTextField.get(), "Fresh_pass7");
    TypeInto(s->repeatNewPasswordTextField.get(), "Fresh_pass7");
    // Editing ends and the clock moves on before the button is read, so the check sees the state
    // after both passwords are entered.
    s->repeatNewPasswordTextField->resignFirstResponder();
    Advance(0.1);
    ASSERT_TRUE(s->confirmNewPasswordButton->isEnabled());
    ASSERT_TRUE(Tap(s->confirmNewPasswordButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 3));
    ExpectClosedByAcceptance();
    // Typed answers share t 8 and are told apart by tt: 0 for the recovery code, 1 for the PIN, 2
    // for the authenticator code, 4 for the new password.
    ExpectOnlyReceived(GUIID::DIALOG_REGISTRATION, {R"({"t":7,"r":0})", R"({"t":8,"r":"480913","tt":0})",
                                                    R"({"t":8,"r":"Fresh_pass7","tt":4})"});
    EXPECT_FALSE(LogHas("Fresh_pass7")) << "no thread logs the new password";
    EXPECT_FALSE(LogHas("480913")) << "no thread logs the code";
}

TEST_F(ServerLeadsLogin, AnAccountWithoutACharacterChoosesOneAndTheLoginCloses)
{
    auto s = OpenLogin(R"({"o":1,"r":1,"p":0,"lk":[]})");
    ASSERT_NE(s, nullptr);
    TypeInto(s->enterPasswordTextField.get(), "No_skin_yet");
    ASSERT_TRUE(Tap(s->playButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 1));
    ASSERT_TRUE(Answer(R"({"t":3})"));
    ASSERT_TRUE(FramesUntil([&] { return s->presentedViewController() != nullptr; }));
    // The chooser is the registration screen presented over the login, still under the login's
    // screen id. The raw pointer is last used before the wait for the closing.
    auto* chooser = dynamic_cast<RegistrationViewController*>(s->presentedViewController());
    ASSERT_NE(chooser, nullptr);
    Advance(0.5);
    // It starts at the gender, past the account and friend steps of a full registration.
    EXPECT_EQ(chooser->layer, 4);
    ASSERT_TRUE(Tap(chooser->femaleButton.get()));
    ASSERT_TRUE(Tap(chooser->continueSelectMaleButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 2)) << "the server gets the gender";
    Advance(0.5);
    // The first preview for this choice is 77, and one step back shows 218, which is the skin the
    // start then reports.
    ASSERT_TRUE(Tap(chooser->previousButton.get()));
    ASSERT_TRUE(Tap(chooser->startButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_REGISTRATION, 3)) << "the server gets the skin";
    // No t 0 is sent: the chosen skin closes the login without an answer, so
    // ExpectClosedByAcceptance is not used.
    ASSERT_TRUE(FramesUntil([] { return !IsOpen(GUIID::DIALOG_REGISTRATION); })) << "the start closes the login";
    ExpectOnlyReceived(GUIID::DIALOG_REGISTRATION,
                       {R"({"t":6,"s":"No_skin_yet","r":0})", R"({"r":1,"t":3})", R"({"r":218,"t":5})"},
                       {R"({"t":6,"s":"No_skin_yet","r":0})", R"({"r":1,"t":3})", R"({"t":-1,"i":77})",
                        R"({"t":-1,"i":218})", R"({"r":218,"t":5})"});
}

TEST_F(ServerLeadsLogin, TheCaptchaShowsThePictureFromTheWebApiAndPostsTheTypedText)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() / ("login-captcha-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string png;
    std::vector<uint8_t> pixels(120 * 40 * 4);
    // Four bytes make a pixel, so i / 4 is its index and the remainder by 120 its column. Three
    // columns of every nine are dark: i = 484 is pixel 121, column 1, value 40.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t x = (i / 4) % 120;
        pixels[i] = pixels[i + 1] = x % 9 < 3 ? 40 : 220;
        pixels[i + 2] = 200;
        pixels[i + 3] = 255;
    }
    // The last argument is the length of a row in bytes, 480 here.
    stbi_write_png_to_func(AppendPngBytes, &png, 120, 40, 4, pixels.data(), 120 * 4);
    // The temporary stream is destroyed at the end of this statement, so the file is written out
    // and closed before the web server starts.
    std::ofstream(dir / "captcha.png", std::ios::binary) << png;
    LocalWebApi web(dir.string());
    ASSERT_TRUE(web.start());

    // The file name is joined straight to the base address, which therefore has to end with a
    // slash.
    ASSERT_TRUE(Send(GUIID::DIALOG_NEW_CAPTCHA, R"({"o":1,"u":")" + web.baseUrl() + R"(captcha.png"})"));
    ASSERT_TRUE(FramesUntil([] { return IsOpen(GUIID::DIALOG_NEW_CAPTCHA); })) << "the server opens the captcha";
    auto s = std::dynamic_pointer_cast<CaptchaViewController>(GUIManager::shared().interfaces[26]);
    ASSERT_NE(s, nullptr);
    // The condition moves the clock itself, 0.05 a check, so the screen's time runs on while the
    // picture is being fetched.
    ASSERT_TRUE(FramesUntil([&] {
        Advance(0.05);
        return s->imageView.lock()->image() != nullptr;
    })) << "the picture arrives";
    EXPECT_EQ(s->imageView.lock()->image()->pixelWidth(), 120);
    // One picture must cost one request; the size is asserted first because element 0 is read
    // next.
    ASSERT_EQ(web.requests().size(), 1u);
    EXPECT_EQ(web.requests()[0].userAgent, "Dalvik/2.1.0");
    // The shared pointer from lock() lives until the statement ends, so the field stays alive
    // through the tap and the typing.
    TypeInto(s->textField.lock().get(), "k7Wq2");
    ASSERT_TRUE(Tap(s->doneButton.lock().get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_NEW_CAPTCHA, 1)) << "the server gets the typed text";
    EXPECT_TRUE(IsOpen(GUIID::DIALOG_NEW_CAPTCHA)) << "only the server closes the captcha";
    // The captcha is closed by c 1, not by the t 0 that closes the login.
    ASSERT_TRUE(Send(GUIID::DIALOG_NEW_CAPTCHA, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return !IsOpen(GUIID::DIALOG_NEW_CAPTCHA); }));
    ExpectOnlyReceived(GUIID::DIALOG_NEW_CAPTCHA, {R"({"t":0,"s":"k7Wq2"})"});
    EXPECT_FALSE(LogHas("k7Wq2")) << "no thread logs the typed text";
    // The order matters: requests finish while the web server still runs, and the folder it serves
    // from is removed only after it has stopped.
    launcher::NetworkUtil::waitUntilIdle();
    web.stop();
    std::filesystem::remove_all(dir);
}
