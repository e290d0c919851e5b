#include "app/account/ChooseServerViewController.h"
#include "app/account/CustomCollectionViewCell.h"
#include "app/launcher/API.h"
#include "app/launcher/LauncherLog.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/PlaceholderScreens.h"
#include "netgame/AppJson.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tests/support/EmojiPixels.h"
#include "tests/support/PixelFloor.h"
#include "tests/support/ReadableText.h"
#include "tools/screenharness/ScreenHarness.h"
#include "tools/webapi/LocalWebApi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using GUIID = GUIManager::GUIID;
using launcher::API;
using launcher::APIServer;

namespace {

// Six servers as the web API lists them; the grid shows them last first. Every web host
// is the local web API, so that the requests a choice makes stay on loopback.
std::vector<APIServer> SixServers(uint16_t gamePort, const std::string& webHost)
{
    return {
        {"250", "1000", "E2310C", "false", "k0", "n0", "Red", webHost, "10.0.0.1", "7001"},
        {"1000", "1000", "1F8EF1", "true", "k1", "n1", "Blue", webHost, "10.0.0.2", "7002"},
        {"10", "500", "000000", "false", "k2", "n2", "Black", webHost, "10.0.0.3", "7003"},
        {"0", "1000", "FFFFFF", "0", "k3", "n3", "White", webHost, "10.0.0.4", "7004"},
        {"300", "600", "FF000080", "True", "k4", "n4", "Half", webHost, "10.0.0.5", "7005"},
        {"3", "1000", "2ECC71", "true", "k5", "n5", "Local", webHost, "127.0.0.1", std::to_string(gamePort)},
    };
}

std::string ServersJson(const std::vector<APIServer>& list)
{
    nlohmann::json a = nlohmann::json::array();
    for (const auto& s : list)
        a.push_back({{"online", s.online}, {"maxonline", s.maxonline}, {"color", s.color}, {"x2", s.x2},
                     {"key", s.key}, {"name", s.name}, {"firstname", s.firstname}, {"url", s.url},
                     {"ip", s.ip}, {"port", s.port}});
    return a.dump();
}

// A server name of 120 characters or more, of words: too long for a card or the saved
// server's panel even at the least readable size.
std::string LongServerName()
{
    std::string name;
    while (name.size() < 120)
        name += "Kestrel Vale Сервер ";
    return name;
}

template <class Pred>
bool WaitReal(Pred pred, int millis = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// The spinner in its host: a dot an eighth of the host wide, repeated twelve times on a
// ring about the host's centre, each copy red over the screen and the centre left clear.
void ExpectSpinnerDrawn(uiharness::ScreenHarness& h, ui::View& host)
{
    const ui::Rect f = h.frameInWindow(&host);
    ASSERT_GT(f.width(), 0);
    ASSERT_EQ(host.layer().sublayers().size(), 1u);
    auto* ring = dynamic_cast<ui::ReplicatorLayer*>(host.layer().sublayers()[0].get());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->instanceCount(), 12);
    ASSERT_EQ(ring->sublayers().size(), 1u);
    auto* dot = dynamic_cast<ui::ShapeLayer*>(ring->sublayers()[0].get());
    ASSERT_NE(dot, nullptr);
    const ui::Rect d = dot->path().bounds();
    EXPECT_NEAR(d.width(), f.width() / 8, 0.5);
    EXPECT_NEAR(d.height(), f.width() / 8, 0.5);
    h.advance(1.0);  // past every copy's start delay
    const ui::Point c{f.midX(), f.midY()};
    const double firstX = f.minX() + f.width() * 3 / 16, firstY = f.minY() + f.width() * 3 / 16;
    const double radius = std::hypot(firstX - c.x, firstY - c.y);
    const double start = std::atan2(firstY - c.y, firstX - c.x);
    auto reddish = [&](double x, double y) {
        const auto p = h.pixelAt(x, y);
        return p[0] > p[1] + 30 && p[0] > p[2] + 30;
    };
    for (int i = 0; i < 12; ++i) {
        const double a = start + i * M_PI / 6;
        EXPECT_TRUE(reddish(c.x + radius * std::cos(a), c.y + radius * std::sin(a))) << "dot " << i;
    }
    EXPECT_FALSE(reddish(c.x, c.y));
}

// The server choice on the screen harness, the web API on loopback serving the list, and
// the test server the chosen entry points at.
class ServerChoiceTest : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        nettest::NetGameFixture::SetUp();
        dir_ = fs::path(::testing::TempDir()) / ("serverchoice-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        launcher::SetLauncherLogSink([](const std::string&) {});
        web_ = std::make_unique<LocalWebApi>(dir_.string());
        ASSERT_TRUE(web_->start());
        API::configure(web_->baseUrl(), web_->baseUrl());
        // The web library starts on this thread, as at the app's start-up (the blocking
        // first fetch); started on a web worker, its per-thread state outlives the test.
        launcher::NetworkUtil::session();
        RegisterAccountScreens();
        h_ = std::make_unique<uiharness::ScreenHarness>();
    }
    void TearDown() override
    {
        h_.reset();
        launcher::NetworkUtil::waitUntilIdle();
        API::clearSharedForTests();
        API::configure("", "");
        web_.reset();
        GUIManager::registerScreen("ChooseServerViewController",
                                   [](const std::string& json, const GUIManager::ScreenChoice&) {
                                       return std::make_shared<ChooseServerPlaceholder>(json);
                                   });
        GUIManager::registerScreen("RegistrationViewController", {});
        GUIManager::registerScreen("AuthorizationViewController", {});
        GUIManager::registerScreen("CaptchaViewController", {});
        launcher::SetLauncherLogSink({});
        fs::remove_all(dir_);
        nettest::NetGameFixture::TearDown();
    }
    std::string webHost() const { return "127.0.0.1:" + std::to_string(web_->port()); }
    void serve(const std::vector<APIServer>& list) { std::ofstream(dir_ / "servers.json") << ServersJson(list); }
    // The web client as start-up leaves it: the list fetched (or, without one, empty).
    void startClient(bool withList)
    {
        auto api = std::make_shared<API>();
        API::setShared(api);
        if (withList) {
            std::weak_ptr<API> weak = api;
            API::fetchServers(web_->baseUrl() + "servers.json", [weak](std::optional<std::vector<APIServer>> list) {
                API::storeFetchedServers(std::move(list), weak);
            });
            launcher::NetworkUtil::waitUntilIdle();
            ASSERT_FALSE(api->servers().empty());
        }
    }
    ChooseServerViewController* open()
    {
        h_->route(GUIID::DIALOG_CHOOSE_SERVER, R"({"o":1})");
        h_->advance(0.1);
        return h_->screenAs<ChooseServerViewController>(GUIID::DIALOG_CHOOSE_SERVER);
    }
    // The screen opened again on the list served now: the web client started afresh with it
    // and a new harness at 1280 by 720, the saved server (if any) stored as a choice stores
    // it, and the opening's half second run.
    ChooseServerViewController* reopen(const std::optional<APIServer>& saved = std::nullopt)
    {
        h_.reset();
        launcher::NetworkUtil::waitUntilIdle();
        API::clearSharedForTests();
        startClient(true);
        h_ = std::make_unique<uiharness::ScreenHarness>(uiharness::WindowPixels{1280, 720});
        if (saved)
            ui::UserDefaults::standard().set("MyServer", account::EncodeSavedServer(*saved));
        auto* s = open();
        if (s)
            h_->advance(0.5);
        return s;
    }
    // Runs check with the screen laid out in each window the fit check lays it out in, under
    // the window's size; a fatal failure ends the run there.
    template <class Check>
    void inEachFitWindow(Check&& check)
    {
        for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            h_->resizeWindow(size);
            h_->advance(0.1);
            check();
            if (HasFatalFailure())
                return;
        }
    }
    ui::CollectionView& grid(ChooseServerViewController* s) { return *s->collectionView.lock(); }
    CustomCollectionViewCell* cell(ChooseServerViewController* s, int row)
    {
        return dynamic_cast<CustomCollectionViewCell*>(grid(s).cellForItem({0, row}));
    }

    fs::path dir_;
    std::unique_ptr<LocalWebApi> web_;
    std::unique_ptr<uiharness::ScreenHarness> h_;
};

TEST_F(ServerChoiceTest, SixServersLayOutLastFirstWithTheLastLineSpread)
{
    serve(SixServers(7777, webHost()));
    startClient(true);
    ASSERT_EQ(ui::UserDefaults::standard().hasKey("MyServer"), false);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    // No saved server: the my-server tab is gone and the grid is the page.
    EXPECT_TRUE(s->buttons[0]->isHidden());
    EXPECT_FALSE(s->buttons[1]->isEnabled());
    EXPECT_FALSE(grid(s).isHidden());
    EXPECT_TRUE(s->viewForMyServerAndButton->isHidden());

    ui::CollectionView& g = grid(s);
    const double W = g.bounds().size.width;
    ASSERT_GT(W, 300);
    ASSERT_EQ(g.numberOfItems(0), 6);
    const char* names[] = {"Local", "Half", "White", "Black", "Blue", "Red"};
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const ui::Rect f = g.frameForItem({0, row});
        const double width = row < 4 ? (W - 54) / 4 : (W - 18) / 2;
        const double height = row < 4 ? width / 2.2 : width / 4.4;
        EXPECT_NEAR(f.size.width, width, 0.01);
        EXPECT_NEAR(f.size.height, height, 0.01);
        auto* c = cell(s, row);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name.lock()->text(), names[row]);
    }
    // Four to a line at least 16 apart, spread to both edges; the wide pair on the second
    // line, 12 below.
    for (int row = 1; row < 4; ++row) {
        EXPECT_EQ(g.frameForItem({0, row}).origin.y, g.frameForItem({0, 0}).origin.y);
        EXPECT_GE(g.frameForItem({0, row}).origin.x - g.frameForItem({0, row - 1}).maxX(), 16 - 1e-9);
    }
    EXPECT_NEAR(g.frameForItem({0, 3}).maxX(), W, 0.5);
    EXPECT_NEAR(g.frameForItem({0, 4}).origin.y, g.frameForItem({0, 0}).size.height + 12, 0.5);
    EXPECT_EQ(g.frameForItem({0, 5}).origin.y, g.frameForItem({0, 4}).origin.y);

    // Marks: only the exact "true"; the fill: 0.84 of the width when full.
    EXPECT_FALSE(cell(s, 0)->redLabel.lock()->isHidden());  // "true"
    EXPECT_TRUE(cell(s, 1)->redLabel.lock()->isHidden());   // "True"
    EXPECT_TRUE(cell(s, 5)->redLabel.lock()->isHidden());   // "false"
    const double w5 = cell(s, 5)->bounds().size.width;
    EXPECT_NEAR(cell(s, 5)->widthOfProgressFill->constant(), w5 * 0.25 * 0.84, 0.01);
    const double w4 = cell(s, 4)->bounds().size.width;
    EXPECT_NEAR(cell(s, 4)->widthOfProgressFill->constant(), w4 * 0.84, 0.01);
    EXPECT_EQ(cell(s, 0)->online.lock()->attributedText()->string(), "3/1000");
}

TEST_F(ServerChoiceTest, ATapPostsTheChoiceStoresItAndTheGameJoinsTheServer)
{
    StartServer();
    StartGame();
    serve(SixServers(server->Port(), webHost()));
    startClient(true);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    h_->clearPosts();
    h_->tap(cell(s, 0));
    h_->settle();

    // One message on the server-choice id: the entry's index in the file, host, port, web host.
    ASSERT_EQ(h_->posts().size(), 1u);
    EXPECT_EQ(h_->posts()[0].guiId, 11);
    const auto sent = nlohmann::json::parse(h_->posts()[0].json);
    EXPECT_EQ(sent, nlohmann::json({{"b", 5}, {"i", "127.0.0.1"}, {"p", server->Port()}, {"u", webHost()}}));
    EXPECT_EQ(h_->screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);
    EXPECT_EQ(ui::UserDefaults::standard().string("MyServerID"), "5");
    const auto saved = account::DecodeSavedServer(ui::UserDefaults::standard().string("MyServer").value_or(""));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->firstname, "Local");
    EXPECT_EQ(saved->port, std::to_string(server->Port()));

    // Five plain requests to the server's web host, answers ignored.
    EXPECT_TRUE(WaitReal([&] {
        int roots = 0;
        for (const auto& r : web_->requests())
            roots += r.path == "/";
        return roots == 5;
    }));

    // What the screen sent, handed to the net game as the event ring does, joins.
    const auto wire = ui::cp1251::fromUtf8(h_->posts()[0].json);
    ASSERT_TRUE(wire);
    ProcessIncomingJson(11, wire->c_str());
    EXPECT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTED && !join->Clients().empty(); },
                         20'000'000));
}

TEST_F(ServerChoiceTest, TheSavedServerOpensOnItsPanelAndPlaySendsItsIndex)
{
    auto list = SixServers(7777, webHost());
    serve(list);
    startClient(true);
    ui::UserDefaults::standard().set("MyServer", account::EncodeSavedServer(list[1]));
    ui::UserDefaults::standard().set("MyServerID", "1");
    auto* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->buttons[0]->isHidden());
    EXPECT_FALSE(s->buttons[0]->isEnabled());  // the selected tab
    EXPECT_TRUE(grid(s).isHidden());
    EXPECT_FALSE(s->viewForMyServerAndButton->isHidden());
    EXPECT_EQ(s->nameOfMyServer->text(), "Blue");
    EXPECT_EQ(s->onlineOfMyServer->attributedText()->string(), "1000/1000");
    EXPECT_DOUBLE_EQ(s->progressView->progress(), 1.0);
    EXPECT_TRUE(s->withAnimate);

    // Play takes the entry of the current list at the saved index; nothing is stored.
    h_->clearPosts();
    ASSERT_TRUE(h_->tap(s->enterButton.get()));
    ASSERT_EQ(h_->posts().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(h_->posts()[0].json),
              nlohmann::json({{"b", 1}, {"i", "10.0.0.2"}, {"p", 7002}, {"u", webHost()}}));
    EXPECT_EQ(h_->screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);
}

// The grid's scroll indicator shows only while there is more to scroll to: six servers fit,
// and neither the grid tab chosen nor a drag on it brings the indicator; thirty do not, and
// the tab chosen and a drag up the grid show it beside the list.
TEST_F(ServerChoiceTest, TheGridsScrollIndicatorShowsOnlyWhenTheListIsLongerThanTheGrid)
{
    struct Case {
        const char* name;
        int copies;  // of the six servers
        bool indicator;
    } cases[] = {{"six servers, all in sight", 1, false}, {"thirty servers", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<APIServer> list;
        for (int k = 0; k < c.copies; ++k)
            for (APIServer server : SixServers(7777, webHost())) {
                server.firstname += std::to_string(k);
                list.push_back(server);
            }
        serve(list);
        auto* s = reopen(list[1]);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(h_->tap(s->buttons[1].get()));
        h_->advance(0.5);
        ui::CollectionView& g = grid(s);
        ASSERT_FALSE(g.isHidden());
        EXPECT_EQ(h_->isVisible(s->indicatorCollection.get()), c.indicator) << "on the tab's choice";
        // A finger drawn up the grid from low on it, and held there.
        const ui::Rect f = h_->frameInWindow(&g);
        ui::Window& window = h_->window();
        const double k = window.scale(), x = f.midX() * k;
        window.touchBegan(900, x, (f.maxY() - 10) * k);
        for (int i = 1; i <= 10; ++i) {
            h_->advance(0.03);
            window.touchMoved(900, x, (f.maxY() - 10 - (f.height() - 20) * i / 10) * k);
        }
        h_->settle();
        EXPECT_EQ(h_->isVisible(s->indicatorCollection.get()), c.indicator) << "under the drag";
        window.touchEnded(900, x, (f.minY() + 10) * k);
        h_->advance(2.0);
    }
}

TEST_F(ServerChoiceTest, PlayAndTapsRefuseWhatDoesNotNameAServer)
{
    auto list = SixServers(7777, webHost());
    list[5].port = "77a7";  // shown at row 0
    serve(list);
    startClient(true);
    ui::UserDefaults::standard().set("MyServer", account::EncodeSavedServer(list[1]));
    for (const char* id : {"", "6", "-1", "1x", "99999999999"}) {
        SCOPED_TRACE(id);
        ui::UserDefaults::standard().set("MyServerID", id);
        auto* s = open();
        ASSERT_NE(s, nullptr);
        h_->clearPosts();
        s->enterInMyServer();
        EXPECT_TRUE(h_->posts().empty());
        EXPECT_NE(h_->screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);
        GUIManager::shared().closeInterface(GUIID::DIALOG_CHOOSE_SERVER);
        h_->settle();
    }
    ui::UserDefaults::standard().set("MyServerID", "1");
    auto* s = open();
    s->chooseServer(0);  // a port that is not a number: nothing sent or saved
    EXPECT_TRUE(h_->posts().empty());
    EXPECT_EQ(ui::UserDefaults::standard().string("MyServerID"), "1");
}

// Every layout pass draws the outlines and gradients afresh; the last pass's are taken
// away first, so layers do not pile up on a screen that lays out often.
TEST_F(ServerChoiceTest, LayoutPassesDoNotPileUpLayers)
{
    serve(SixServers(7777, webHost()));
    startClient(true);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    auto counts = [&] {
        return std::vector<size_t>{s->enterButton->layer().sublayers().size(),
                                   s->buttons[0]->layer().sublayers().size(),
                                   s->buttons[1]->layer().sublayers().size(),
                                   s->redLabelOnMyServer->layer().sublayers().size()};
    };
    const auto before = counts();
    for (int pass = 0; pass < 5; ++pass) {
        s->view().setNeedsLayout();
        h_->settle();
    }
    EXPECT_EQ(counts(), before);
}

TEST_F(ServerChoiceTest, AMissingListIsPolledAndShownWhenItArrives)
{
    const auto list = SixServers(7777, webHost());
    serve(list);
    ui::UserDefaults::standard().set("MyServer", account::EncodeSavedServer(list[2]));
    web_->answerWithStatus("servers.json", 503);
    startClient(false);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->viewForLoader->isHidden());
    EXPECT_FALSE(s->buttons[1]->isEnabled());  // the grid's tab is the selected one
    EXPECT_EQ(grid(s).numberOfItems(0), 0);
    for (int tick = 0; tick < 3; ++tick) {
        launcher::NetworkUtil::waitUntilIdle();
        h_->advance(0.5);
    }
    EXPECT_EQ(s->apiUpdateCount, 3);
    ASSERT_TRUE(s->timer && s->timer->isValid());
    web_->clearControls();
    launcher::NetworkUtil::waitUntilIdle();
    h_->advance(0.5);  // this tick's own request is still on its way
    launcher::NetworkUtil::waitUntilIdle();
    h_->advance(0.5);
    EXPECT_FALSE(s->timer->isValid());
    EXPECT_EQ(s->viewForLoader->superview(), nullptr);
    EXPECT_EQ(grid(s).numberOfItems(0), 6);
    // The saved server's tab is chosen, and the selected tab carries the gradient.
    EXPECT_FALSE(s->buttons[0]->isEnabled());
    EXPECT_TRUE(s->buttons[1]->isEnabled());
    EXPECT_EQ(s->activeButtonGrad->superlayer(), &s->buttons[0]->layer());
    EXPECT_EQ(s->nameOfMyServer->text(), "Black");
}

// The spinner is built when the screen loads, before the first layout pass.
TEST_F(ServerChoiceTest, WhileTheListIsMissingTheSpinnerIsDrawn)
{
    serve(SixServers(7777, webHost()));
    web_->answerWithStatus("servers.json", 503);
    startClient(false);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    ExpectSpinnerDrawn(*h_, *s->viewForLoader);
}

TEST_F(ServerChoiceTest, NoListAfterTenTicksShowsTheAlertAndStops)
{
    web_->answerWithStatus("servers.json", 503);
    startClient(false);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    for (int tick = 1; tick <= 9; ++tick) {
        launcher::NetworkUtil::waitUntilIdle();
        h_->advance(0.5);
    }
    EXPECT_EQ(s->presentedViewController(), nullptr);
    launcher::NetworkUtil::waitUntilIdle();
    h_->advance(0.5);
    auto* alert = dynamic_cast<ui::AlertController*>(s->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Ошибка");
    EXPECT_EQ(alert->message(),
              "К сожалению, список игровых серверов временно недоступен.\nКоманда проекта уже работает над "
              "исправлением.\n\nКод ошибки: 4");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title, "Закрыть");
    EXPECT_FALSE(s->timer->isValid());
    launcher::NetworkUtil::waitUntilIdle();
    const size_t requests = web_->requests().size();
    h_->advance(2);
    launcher::NetworkUtil::waitUntilIdle();
    EXPECT_EQ(web_->requests().size(), requests);
}

TEST_F(ServerChoiceTest, TheGridReadsWell)
{
    serve(SixServers(7777, webHost()));
    startClient(true);
    ASSERT_NE(open(), nullptr);
    h_->advance(0.5);
    const auto result = h_->snapshot("server_choice_grid");
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(ServerChoiceTest, TheSavedServerPanelReadsWell)
{
    auto list = SixServers(7777, webHost());
    serve(list);
    startClient(true);
    ui::UserDefaults::standard().set("MyServer", account::EncodeSavedServer(list[1]));
    ASSERT_NE(open(), nullptr);
    h_->advance(0.5);
    const auto result = h_->snapshot("server_choice_my_server");
    EXPECT_TRUE(result.ok) << result.message;
}

// In every window the fit check lays the screen out in, the saved server's count reads
// whole above its load bar, which stays inside the panel, and the tabs' titles read at the
// least readable size or more.
TEST_F(ServerChoiceTest, TheSavedServersCountStandsAboveItsBarInEveryWindow)
{
    auto list = SixServers(7777, webHost());
    serve(list);
    startClient(true);
    ui::UserDefaults::standard().set("MyServer", account::EncodeSavedServer(list[1]));
    auto* s = open();
    ASSERT_NE(s, nullptr);
    h_->advance(0.5);
    inEachFitWindow([&] {
        const ui::Rect panel = h_->frameInWindow(s->myServerView.get());
        const ui::Rect bar = h_->frameInWindow(s->progressView.get());
        const ui::Rect count = s->onlineOfMyServer->convertRectTo(s->onlineOfMyServer->drawnTextRect(), nullptr);
        EXPECT_EQ(s->onlineOfMyServer->attributedText()->string(), "1000/1000");
        EXPECT_TRUE(s->onlineOfMyServer->textFitsBounds());
        EXPECT_LE(count.maxY(), bar.minY());
        EXPECT_GE(bar.minY(), panel.minY());
        EXPECT_LE(bar.maxY(), panel.maxY());
        for (const auto& tab : s->buttons) {
            const auto& title = tab->titleLabel().attributedText();
            ASSERT_TRUE(title.has_value());
            for (const auto& run : title->runs())
                EXPECT_GE(run.attributes.font->size, ui::kMinimumReadableFontSize) << title->string();
        }
    });
}

// A server name far longer than its card (the list sets no bound) at 800x600: it reads at
// 8 points and ends in an ellipsis inside its card and the window.
TEST_F(ServerChoiceTest, ALongServerNameIsReadableAndCutInsideItsCard)
{
    auto list = SixServers(7777, webHost());
    std::string longName;
    while (longName.size() < 300)
        longName += "Kestrel Vale Roleplay Сервер Номер Один ";
    list[5].firstname = longName;  // the first card
    serve(list);
    startClient(true);
    h_ = std::make_unique<uiharness::ScreenHarness>(uiharness::WindowPixels{800, 600});
    auto* s = open();
    ASSERT_NE(s, nullptr);
    h_->advance(0.5);
    auto* c = cell(s, 0);
    ASSERT_NE(c, nullptr);
    auto name = c->name.lock();
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->text(), longName);
    readable::ExpectReadableAndCutInside(*h_, *name);
    const ui::Rect card = h_->frameInWindow(c);
    const ui::Rect ink = name->convertRectTo(name->drawnTextRect(), nullptr);
    EXPECT_GE(ink.minX(), card.minX());
    EXPECT_LE(ink.maxX(), card.maxX());
}

// The list the game's own web API serves (its sample file, one server): the short name
// reads whole on one line, at the least readable size or more, beside the x2 mark when the
// list sets it too, in every window the fit check lays the grid out in; the mark stays
// inside its card, its text whole, and the card holds nothing the fit check reports.
TEST_F(ServerChoiceTest, TheServedListsShortNameReadsWholeInEveryWindow)
{
    std::ifstream sample(GAME_SOURCE_DIR "/tools/webapi/sample/servers.json");
    const auto served = nlohmann::json::parse(sample);
    ASSERT_EQ(served.size(), 1u);
    ASSERT_EQ(served[0]["x2"], "0");
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "x2 mark shown" : "no x2 mark");
        auto list = served;
        if (marked)
            list[0]["x2"] = "true";
        std::ofstream(dir_ / "servers.json") << list.dump();
        auto* s = reopen();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(grid(s).numberOfItems(0), 1);
        inEachFitWindow([&] {
            auto* c = cell(s, 0);
            ASSERT_NE(c, nullptr);
            auto name = c->name.lock();
            auto mark = c->redLabel.lock();
            ASSERT_TRUE(name && mark);
            EXPECT_EQ(mark->isHidden(), !marked);
            EXPECT_EQ(name->text(), "Локальный");
            EXPECT_TRUE(name->textFitsBounds());
            EXPECT_GE(name->effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_EQ(name->drawnLines(), std::vector<std::string>{"Локальный"}) << "whole, no ellipsis";
            if (marked) {
                const ui::Rect card = h_->frameInWindow(c), m = h_->frameInWindow(mark.get());
                const ui::Rect ink = name->convertRectTo(name->drawnTextRect(), nullptr);
                EXPECT_FALSE(ink.intersects(m)) << "the name runs under the mark";
                EXPECT_GE(m.minX(), card.minX());
                EXPECT_LE(m.maxX(), card.maxX() + 0.01);
                EXPECT_GE(m.minY(), card.minY());
                ASSERT_EQ(mark->subviews().size(), 1u);
                auto* text = dynamic_cast<ui::Label*>(mark->subviews()[0].get());
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(text->drawnLines(), std::vector<std::string>{"x2"});
                EXPECT_GE(text->effectiveFontSize(), ui::kMinimumReadableFontSize);
            }
        });
        h_->resizeWindow({1280, 720});
        EXPECT_EQ(h_->fitReport("server_choice_served_short_name"), "");
    }
}

// The saved server's panel in every fit window: the name stands clear of the x2 mark while
// the mark shows (only "false" hides it) and inside the panel, drawn at the least readable
// size or more; a usual name reads whole (and the panel holds nothing the fit check
// reports), one too long for its place even at the least size ends in an ellipsis.
TEST_F(ServerChoiceTest, TheSavedServersNameKeepsClearOfItsMark)
{
    const std::string longName = LongServerName();
    const struct Case {
        std::string name;
        const char* x2;
        bool markShown, whole;
    } cases[] = {
        {"Локальный", "0", true, true},
        {"Локальный", "false", false, true},
        {"Blue", "true", true, true},
        {longName, "true", true, false},
        {longName, "false", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " x2=" + c.x2);
        auto list = SixServers(7777, webHost());
        list[1].firstname = c.name;
        list[1].x2 = c.x2;
        serve(list);
        auto* s = reopen(list[1]);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->nameOfMyServer->text(), c.name);
        EXPECT_EQ(s->redLabelOnMyServer->isHidden(), !c.markShown);
        inEachFitWindow([&] {
            const ui::Label& name = *s->nameOfMyServer;
            const ui::Rect ink = name.convertRectTo(name.drawnTextRect(), nullptr);
            const ui::Rect panel = h_->frameInWindow(s->myServerView.get());
            EXPECT_GE(name.effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_LE(ink.maxX(), panel.maxX());
            if (c.markShown)
                EXPECT_LT(ink.maxX(), h_->frameInWindow(s->redLabelOnMyServer.get()).minX())
                    << "the name runs under the mark";
            const std::vector<std::string> lines = name.drawnLines();
            ASSERT_EQ(lines.size(), 1u);
            if (c.whole) {
                EXPECT_EQ(lines[0], c.name);
                EXPECT_TRUE(name.textFitsBounds());
            } else {
                EXPECT_EQ(name.effectiveFontSize(), ui::LeastReadableFontSize(name));
                EXPECT_TRUE(lines[0].ends_with("…")) << lines[0];
            }
        });
        h_->resizeWindow({1280, 720});
        if (c.whole)
            EXPECT_EQ(h_->fitReport(), "");
    }
}

// The cards' names are drawn at one size in every fit window: the largest at which each
// fits its card beside its mark, so a longer name does not stand smaller than its
// neighbours. A name too long for its card even at the least readable size (the window's:
// 8 pixels where a point is fewer) takes the others down to that size and alone is cut,
// with an ellipsis.
TEST_F(ServerChoiceTest, TheCardsNamesShareOneSize)
{
    const std::string longName = LongServerName();
    for (const std::string& first : {std::string("Kestrel"), longName}) {
        SCOPED_TRACE(first);
        auto list = SixServers(7777, webHost());
        list[5].firstname = first;  // the first card, marked
        serve(list);
        auto* s = reopen();
        ASSERT_NE(s, nullptr);
        inEachFitWindow([&] {
            ASSERT_NE(cell(s, 0), nullptr);
            const ui::Label& firstName = *cell(s, 0)->name.lock();
            const double shared = firstName.effectiveFontSize();
            EXPECT_GE(shared, ui::LeastReadableFontSize(firstName) - 1e-6);
            const bool cut = !firstName.textFitsBounds();
            EXPECT_EQ(cut, first == longName);
            if (cut)
                EXPECT_EQ(shared, ui::LeastReadableFontSize(firstName));
            // Every text of the screen, the cards' counts and marks too, at 8 pixels or more.
            pixelfloor::ExpectEveryTextAtTheFloor(*h_);
            for (int row = 0; row < 6; ++row) {
                SCOPED_TRACE("row " + std::to_string(row));
                auto* card = cell(s, row);
                ASSERT_NE(card, nullptr);
                const ui::Label& name = *card->name.lock();
                EXPECT_DOUBLE_EQ(name.effectiveFontSize(), shared) << name.text();
                if (row > 0) {
                    EXPECT_TRUE(name.textFitsBounds());
                    EXPECT_EQ(name.drawnLines(), std::vector<std::string>{name.text()});
                }
                const std::shared_ptr<ui::Label> mark = card->redLabel.lock();
                if (!mark->isHidden()) {
                    const ui::Rect ink = name.convertRectTo(name.drawnTextRect(), nullptr);
                    EXPECT_LT(ink.maxX(), h_->frameInWindow(mark.get()).minX());
                }
            }
        });
    }
}

// Server names the staff write with emoji read as their emoji in colour and their words in
// every fit window, the fit check finding nothing on the grid: "🔥 Огненный 🚗 сервер 🎉" on
// a wide card read "▯ Огненный ▯ сер…" with a box for each emoji, and the family of four
// joined by three joiners (one picture, grey figures) on a narrow one took seven boxes and,
// at 700x620 and 640x360, pushed the name out behind an ellipsis. The saved server's panel
// reads its saved name so too.
TEST_F(ServerChoiceTest, ServerNamesWithEmojiShowThemInColourBesideTheirWords)
{
    const std::string fire = "\U0001F525 Огненный \U0001F697 сервер \U0001F389";
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 Семейный";
    auto list = SixServers(7777, webHost());
    list[0].firstname = fire;    // the last card, one of the two wide ones of the second row
    list[4].firstname = family;  // the second card, a narrow one
    serve(list);
    auto* s = reopen();
    ASSERT_NE(s, nullptr);
    inEachFitWindow([&] {
        ASSERT_TRUE(cell(s, 5) && cell(s, 1));
        const ui::Label& wide = *cell(s, 5)->name.lock();
        const ui::Label& second = *cell(s, 1)->name.lock();
        emojipixels::ExpectWholeWithColourEmoji(*h_, wide, fire);
        EXPECT_EQ(second.drawnLines(), std::vector<std::string>{family}) << "the family's name is cut";
        EXPECT_TRUE(second.textFitsBounds());
        // One picture: the name's ink as wide as the flame's "🔥 Семейный" at its size.
        const ui::Font drawn = second.font().withSize(second.effectiveFontSize());
        const double one = ui::TextInkRect(ui::AttributedString("\U0001F525 Семейный"), drawn,
                                           {0, 0, 1000, second.bounds().height()}, ui::TextAlignment::Left, 1,
                                           ui::LineBreakMode::Clip)
                               .width();
        EXPECT_NEAR(second.drawnTextRect().width(), one, 0.3 * drawn.size) << "the family is not one picture wide";
    });
    h_->resizeWindow({1280, 720});
    EXPECT_EQ(h_->fitReport("server_choice_emoji_names"), "");

    // The saved server's panel shows the saved name so too.
    s = reopen(list[0]);
    ASSERT_NE(s, nullptr);
    inEachFitWindow([&] { emojipixels::ExpectWholeWithColourEmoji(*h_, *s->nameOfMyServer, fire); });
    h_->resizeWindow({1280, 720});
    EXPECT_EQ(h_->fitReport("server_choice_emoji_saved_name"), "");
}

// The 4:3 and near-square windows (568 points across) make the cards about 49 points
// high: each count reads at the least readable size or more and stands wholly above its
// card's load bar. A grid opened at the phone's size and then made that narrow fills its
// cards again at their new size (their backgrounds and counts follow).
TEST_F(ServerChoiceTest, InTheNarrowestWindowsEachCountReadsAboveItsBar)
{
    serve(SixServers(7777, webHost()));
    startClient(true);
    const struct Case {
        const char* what;
        std::optional<uiharness::WindowPixels> openedIn;
        uiharness::WindowPixels shownIn;
    } cases[] = {
        {"opened at 800x600", uiharness::WindowPixels{800, 600}, {800, 600}},
        {"opened at 700x620", uiharness::WindowPixels{700, 620}, {700, 620}},
        {"opened at the phone's size, then 800x600", std::nullopt, {800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h_ = c.openedIn ? std::make_unique<uiharness::ScreenHarness>(*c.openedIn)
                        : std::make_unique<uiharness::ScreenHarness>();
        auto* s = open();
        ASSERT_NE(s, nullptr);
        h_->advance(0.5);
        h_->resizeWindow(c.shownIn);
        h_->advance(0.1);
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            auto* card = cell(s, row);
            ASSERT_NE(card, nullptr);
            auto count = card->online.lock();
            auto bar = card->progressViewBG.lock();
            ASSERT_TRUE(count && bar);
            ASSERT_TRUE(count->attributedText().has_value());
            for (const auto& run : count->attributedText()->runs()) {
                ASSERT_TRUE(run.attributes.font.has_value());
                EXPECT_GE(run.attributes.font->size, ui::kMinimumReadableFontSize);
            }
            EXPECT_LT(card->bounds().height(), 55);
            const ui::Rect ink = count->convertRectTo(count->drawnTextRect(), nullptr);
            EXPECT_LE(ink.maxY(), h_->frameInWindow(bar.get()).minY());
            EXPECT_LE(h_->frameInWindow(count.get()).maxY(), h_->frameInWindow(bar.get()).minY());
            const ui::Rect background = card->gradientForCell->frame();
            EXPECT_NEAR(background.width(), card->bounds().width(), 0.01);
            EXPECT_NEAR(background.height(), card->bounds().height(), 0.01);
        }
    }
}

// ---- the cell alone ----

TEST(ServerCellTest, FillsByColourMarkAndLoad)
{
    uiharness::UiHarness h;
    struct Case {
        const char* colour;
        const char* x2;
        const char* online;
        const char* max;
        bool markShown;
        double fillShare;
        ui::Color picture;
    };
    const Case cases[] = {
        {"000000", "true", "250", "1000", true, 0.21, ui::Color::red()},
        {"FFFFFF", "True", "1000", "1000", false, 0.84, ui::Color::white()},
        {"FF000080", "1", "0", "10", false, 0, ui::Color{1, 0, 0, 128 / 255.0}},
        {"2ECC71", "false", " 5", "10", false, 0, ui::Color::rgb(0x2E, 0xCC, 0x71)},
        {"2ECC71", "true", "5", "0", true, 0, ui::Color::rgb(0x2E, 0xCC, 0x71)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        auto cell = std::make_shared<CustomCollectionViewCell>(ui::Rect{0, 0, 200, 90});
        h.showView(cell);
        h.settle();
        const auto colour = UIColor::fromHex(c.colour);
        ASSERT_TRUE(colour);
        cell->configure(*colour, "Name", c.x2, c.online, c.max);
        EXPECT_EQ(cell->redLabel.lock()->isHidden(), !c.markShown);
        EXPECT_NEAR(cell->widthOfProgressFill->constant(), 200 * c.fillShare, 1e-9);
        EXPECT_EQ(cell->image.lock()->backgroundColor(), c.picture);
        EXPECT_EQ(cell->progressFillView.lock()->backgroundColor(), *colour);
        ASSERT_EQ(cell->gradientForCell->colors().size(), 2u);
        EXPECT_EQ(cell->gradientForCell->colors()[1], colour->withAlpha(0.5));
        cell->removeFromSuperview();
    }
}

TEST(ServerCellTest, AReusedCellHoldsOneOfEachGradient)
{
    auto cell = std::make_shared<CustomCollectionViewCell>(ui::Rect{0, 0, 200, 90});
    auto count = [](const ui::Layer& host, const ui::Layer* wanted) {
        int n = 0;
        for (const auto& l : host.sublayers())
            n += l.get() == wanted;
        return n;
    };
    for (int round = 0; round < 3; ++round) {
        cell->prepareForReuse();
        cell->configure(ui::Color::red(), "A", "true", "1", "2");
    }
    EXPECT_EQ(count(cell->layer(), cell->gradientForCell.get()), 1);
    EXPECT_EQ(count(cell->redLabel.lock()->layer(), cell->gradientForRedLabel.get()), 1);
}

TEST(SavedServerTest, RoundTripsAndNeedsAllTenTexts)
{
    const APIServer s{"1", "2", "FFFFFF", "true", "k", "n", "Имя", "u.example", "1.2.3.4", "7777"};
    const auto back = account::DecodeSavedServer(account::EncodeSavedServer(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->firstname, "Имя");
    EXPECT_EQ(back->port, "7777");
    for (const char* bad : {"[]", "{}", "not json", R"({"online":"1","maxonline":"2","color":"F","x2":"t","key":"k",
        "name":"n","firstname":"f","url":"u","ip":"i","port":7777})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(account::DecodeSavedServer(bad));
    }
}

}  // namespace
