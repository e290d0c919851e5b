// The in-game menus in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1 in this process: the server opens each menu with its
// GUI-JSON packet (and feeds the radial menu a state), the test taps, and the server must
// receive each tap's code once, from this client, under the menu's screen id. The social
// menu's catalogue comes from a local web API through the real web client.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher/API.h"
#include "app/screens/interaction/InteractionScreens.h"
#include "app/screens/interaction/MenuActionsViewController.h"
#include "app/screens/interaction/RadialMenuViewController.h"
#include "app/screens/interaction/ViewControllerForSocialAction.h"
#include "platform/ui/Cp1251.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/webapi/LocalWebApi.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

using namespace wholeapp;

// One app session and one server serve the whole suite, so state carries over from test to test.
// Each test therefore closes the menu it opened before it ends.
class ServerOpensMenus : public ServerOpensScreens {
protected:
    // The order matters: the catalogue is written, then served, then fetched, and only after that
    // is the world launched, so a menu opened by a test finds the catalogue already loaded.
    static void SetUpTestSuite()
    {
        catalogueDir() = fs::temp_directory_path() / ("menus-web-" + std::to_string(::getpid()));
        fs::create_directories(catalogueDir() / "client");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the web server is started.
        std::ofstream(catalogueDir() / "client" / "social-interaction.json")
            << R"({"array":[{"id":1,"name":"Вылечить","type":1,"org":3},{"id":2,"name":"Обыскать","type":1,"org":1},)"
               R"({"id":20,"name":"Поздороваться","type":2,"org":0}]})";
        web() = std::make_unique<LocalWebApi>(catalogueDir().string());
        // If the local server does not start, the setup still goes on and launches the world; the
        // social menu's test checks for the catalogue itself.
        if (web()->start()) {
            launcher::API::configure(web()->baseUrl(), web()->baseUrl());
            auto api = std::make_shared<launcher::API>();
            launcher::API::setShared(api);
            api->loadAll();
            // Without this wait the tests would race with the fetch.
            launcher::NetworkUtil::waitUntilIdle();
        }
        RegisterInteractionScreens();
        LaunchWorld("menus-test");
    }
    static void TearDownTestSuite()
    {
        // Torn down from the user of the data to its source: the world, the requests still
        // running, the shared API, then the web server and its directory, so that no request is
        // left asking a server that is gone.
        EndWorld();
        launcher::NetworkUtil::waitUntilIdle();
        launcher::API::clearSharedForTests();
        launcher::API::configure("", "");
        web().reset();
        fs::remove_all(catalogueDir());
    }
    static fs::path& catalogueDir()
    {
        // A local static is built on first use and shared by both suite hooks, which spares the
        // class a definition outside its body.
        static fs::path dir;
        return dir;
    }
    static std::unique_ptr<LocalWebApi>& web()
    {
        static std::unique_ptr<LocalWebApi> server;
        return server;
    }

    // The texts go out in Windows-1251, as the game server writes them.
    bool Send(GUIID id, const std::string& utf8) { return SendUtf8(id, utf8); }
    template <class T>
    std::shared_ptr<T> Open(GUIID id, const std::string& utf8)
    {
        // A text that cannot be converted sends no packet: the result is null, and the test stops
        // at its own check of the pointer.
        const auto text = ui::cp1251::fromUtf8(utf8);
        return text ? ServerOpensScreens::Open<T>(id, *text, 0.2) : nullptr;
    }
    void ExpectOnlyReceived(GUIID id, const Strings& texts) { ServerOpensScreens::ExpectOnlyReceived(id, texts, 5); }
};

}  // namespace

TEST_F(ServerOpensMenus, TheRadialMenuSendsEachTapAndShowsTheServersState)
{
    // The opening packet already carries a state: the 6 in "s" has the engine button selected
    // before any tap.
    auto s = Open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1,"s":[6]})");
    ASSERT_NE(s, nullptr) << "the server's packet opens the radial menu";
    EXPECT_TRUE(s->engineButton->isSelected());
    ASSERT_TRUE(Tap(s->doorButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_RADIAL_MENU, 1)) << "the server gets the doors' code";
    // Checked only once the server has the code, so the tap has been handled by now and the app
    // has had its chance to switch the button by itself.
    EXPECT_FALSE(s->doorButton->isSelected()) << "the look waits for the server";
    ASSERT_TRUE(Send(GUIID::DIALOG_RADIAL_MENU, R"({"t":3,"s":1})"));
    ASSERT_TRUE(FramesUntil([&] { return s->doorButton->isSelected(); })) << "the server's state turns the doors on";
    ASSERT_TRUE(Tap(s->closeRadialMenuButton.get()));
    ASSERT_TRUE(Closed(GUIID::DIALOG_RADIAL_MENU));
    // Two taps, two codes: 3 for the doors and 0 for the close button. An echo of the server's
    // state packet would show up here as a third.
    ExpectOnlyReceived(GUIID::DIALOG_RADIAL_MENU, {R"({"t":3})", R"({"t":0})"});
}

TEST_F(ServerOpensMenus, TheActionMenuSendsTheTappedTileOnceAndCloses)
{
    auto s = Open<MenuActionsViewController>(GUIID::DIALOG_MENU, R"({"o":1,"f":true})");
    ASSERT_NE(s, nullptr) << "the server's packet opens the action menu";
    ASSERT_TRUE(Tap(s->communicationButton.get()));
    // Gives a wrongly sent message time to show up before the check.
    Advance(0.1);
    EXPECT_FALSE(Posted()) << "turning the page sends nothing";
    ASSERT_TRUE(Tap(s->tradeButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_MENU, 1));
    ASSERT_TRUE(Closed(GUIID::DIALOG_MENU));
    ExpectOnlyReceived(GUIID::DIALOG_MENU, {R"({"t":34,"i":1})"});
}

TEST_F(ServerOpensMenus, TheSocialMenuSendsTheChosenInteraction)
{
    ASSERT_TRUE(launcher::API::shared() && launcher::API::shared()->socialActions()) << "the catalogue was fetched";
    // The packet names interactions by catalogue id. Ids 2 and 1 have type 1 and 20 has type 2, so
    // the work page gets two entries, in the packet's order and not the catalogue's.
    auto s = Open<ViewControllerForSocialAction>(GUIID::DIALOG_SOCIAL_INTERACTION,
                                                 R"({"o":1,"w":1,"ai":[2,1,20],"n":"Иван_Петров","id":3})");
    ASSERT_NE(s, nullptr) << "the server's packet opens the social menu";
    EXPECT_EQ((*s->startView4->actionsNames1)[0]->text(), "Иван_Петров (3)");
    ASSERT_TRUE(Tap((*s->startView4->actions1)[1].get()));  // work
    Advance(0.1);
    // Two entries make one page; the check also guards the index into workView below.
    ASSERT_EQ(s->workView.size(), 1u);
    ASSERT_FALSE(s->workView[0]->isHidden());
    // A page of two: "Обыскать", back, "Вылечить".
    ASSERT_TRUE(Tap((*s->workView[0]->actions1)[3].get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_SOCIAL_INTERACTION, 1)) << "the server gets the interaction";
    EXPECT_NE(GUIManager::shared().screen(GUIID::DIALOG_SOCIAL_INTERACTION), nullptr) << "choosing keeps the menu";
    // A choice leaves the menu open, so it takes the cancel button to close it, and that sends a
    // code of its own, {"t":1}.
    ASSERT_TRUE(Tap(s->workView[0]->cancelButton1.get()));
    ASSERT_TRUE(Closed(GUIID::DIALOG_SOCIAL_INTERACTION));
    ExpectOnlyReceived(GUIID::DIALOG_SOCIAL_INTERACTION, {R"({"t":0,"k":1})", R"({"t":1})"});
}
