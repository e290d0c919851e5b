// The registration in the whole app, headless, with the game thread running and joined to
// a test server on 127.0.0.1 in this process: the server opens the screen and answers each
// step with its GUI-JSON packets, the test plays it by taps and typing on the kit's clock.
// The server must receive every step's report once, from this client, and never the skin
// previews, which the game keeps and shows itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/account/RegistrationViewController.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

// Fixes the screen id of the base helpers to the registration, so the test below speaks only in
// JSON and report counts. One launched world serves the whole suite.
class ServerLeadsRegistration : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        WorldLog::Start();
        // The registration alone: the shell's server choice stays, which fetches nothing.
        RegisterRegistrationScreen();
        LaunchWorld("registration-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        WorldLog::Stop();
        // Screens are registered by name in GUIManager, outside the fixture, so the suite puts an
        // empty entry in place of its own once the world has ended.
        GUIManager::registerScreen("RegistrationViewController", {});
    }
    bool Send(const std::string& json) { return ServerOpensScreens::Send(GUIID::DIALOG_REGISTRATION, json); }
    bool ServerGot(size_t count) const { return ServerOpensScreens::ServerGot(GUIID::DIALOG_REGISTRATION, count); }
    static bool LogHas(const std::string& part) { return WorldLog::Has(part); }
    static void TypeInto(const ui::View* field, const std::string& text)
    {
        // A failed ASSERT returns only from this helper: the failure is recorded and the typing is
        // skipped.
        ASSERT_TRUE(Tap(field));
        Type(text);
    }
};

}  // namespace

TEST_F(ServerLeadsRegistration, EveryStepReachesTheServerAndTheChosenSkinCloses)
{
    // r 0 opens the registration; the login tests send r 1 to the same screen id.
    ASSERT_TRUE(Send(R"({"o":1,"r":0})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_REGISTRATION) != nullptr; }));
    auto s = std::dynamic_pointer_cast<RegistrationViewController>(GUIManager::shared().interfaces[38]);
    ASSERT_NE(s, nullptr) << "the server's packet opens the registration";
    Advance(0.5);

    TypeInto(s->mailTextField.get(), "new.player@mail.ru");
    TypeInto(s->passwordTextField.get(), "Kestrel_2026");
    TypeInto(s->repeatPassWordtextField.get(), "Kestrel_2026");
    s->repeatPassWordtextField->resignFirstResponder();
    Advance(0.5);
    ASSERT_TRUE(s->registerButton->isEnabled());
    ASSERT_TRUE(Tap(s->registerButton.get()));
    ASSERT_TRUE(ServerGot(1)) << "the server gets the account";

    ASSERT_TRUE(Send(R"({"t":0})"));
    // No tap precedes this second report: the t 0 answer alone makes the screen send it.
    ASSERT_TRUE(ServerGot(2)) << "the accepted account is followed by the fingerprint report";
    ASSERT_TRUE(FramesUntil([&] { return s->layer == 3; }));
    Advance(0.5);
    TypeInto(s->nickInviteTextField.get(), "Old_Friend");
    s->nickInviteTextField->resignFirstResponder();
    Advance(0.5);
    ASSERT_TRUE(Tap(s->continueInviteButton.get()));
    ASSERT_TRUE(ServerGot(3)) << "the server gets the inviting friend";

    // The same t 0 now accepts the friend's name and leads to layer 4. Its meaning depends on the
    // step, so it is sent only after that step's report has arrived.
    ASSERT_TRUE(Send(R"({"t":0})"));
    ASSERT_TRUE(FramesUntil([&] { return s->layer == 4; }));
    Advance(0.5);
    ASSERT_TRUE(Tap(s->maleButton.get()));
    ASSERT_TRUE(Tap(s->continueSelectMaleButton.get()));
    ASSERT_TRUE(ServerGot(4)) << "the server gets the gender";
    // The gender waits for no answer: the layer is already 5 once its report has arrived.
    EXPECT_EQ(s->layer, 5);
    Advance(0.5);
    ASSERT_TRUE(Tap(s->nextButton.get()));
    // Previews don't reach the server, so ServerGot cannot wait for them. The log line is the sign
    // that 79 was handled before the start button is tapped.
    ASSERT_TRUE(FramesUntil([] { return LogHas("registration skin 79"); }))
        << "the second preview reaches the game";
    EXPECT_TRUE(LogHas("registration skin 78")) << "the first preview reaches the game";
    ASSERT_TRUE(Tap(s->startOriginalButton.get()));
    ASSERT_TRUE(ServerGot(5)) << "the server gets the skin";
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_REGISTRATION) == nullptr; }));

    // A late or doubled report could still be on its way after the screen has gone, so the clock
    // and ten more frames run before the count.
    Advance(5);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame());
    // The order is that of sending, not of t, which runs 1, 2, 4, 3, 5.
    const Strings expected{R"({"s":"new.player@mail.ru","p":"Kestrel_2026","t":1})", R"({"t":2,"s":"","r":0})",
                           R"({"s":"Old_Friend","t":4})", R"({"r":0,"t":3})", R"({"r":79,"t":5})"};
    const auto& received = gWorld->join->GuiJsonReceived();
    // The list belongs to the world, so this test's reports start at index before. The size must
    // match first, or the loop would read past the end.
    ASSERT_EQ(received.size(), before + expected.size()) << "previews never leave the game";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[before + i].screen, 38);
        EXPECT_EQ(received[before + i].text, expected[i]);
        EXPECT_EQ(received[before + i].sender, client);
    }
    Strings native;
    for (const auto& p : gWorld->posts) {
        EXPECT_EQ(p.guiId, 38);
        EXPECT_TRUE(p.screenOpen) << p.json << " leaves before the screen closes";
        native.push_back(p.json);
    }
    // Seven posts for five reports: 78 comes on entering layer 5 and 79 after the next button,
    // both between the gender and the chosen skin.
    EXPECT_EQ(native, (Strings{expected[0], expected[1], expected[2], expected[3], R"({"t":-1,"i":78})",
                               R"({"t":-1,"i":79})", expected[4]}));
    EXPECT_FALSE(LogHas("Kestrel_2026")) << "no thread logs the password";
}
