// The bridge's C functions as the native game calls them, through the main queue to
// the router, the open screens and the preview queue.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/shell/GLKView.h"
#include "app/shell/GameRender.h"
#include "app/shell/PlaceholderScreens.h"
#include "app/shell/ScreenSeams.h"
#include "app/shell/UIHostingController.h"
#include "app/shell/UIPasteboard.h"
#include "app/shell/ViewController.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/AppBridge.h"
#include "tools/screenharness/ScreenHarness.h"
#include "tests/support/ScreenLogCapture.h"

using GUIID = GUIManager::GUIID;

namespace {

// Stands in for whichever screen the router asks for and keeps the JSON it is fed, in order, as
// the screen sees it after conversion.
class DataScreen : public ui::ViewController, public GUIInterface {
public:
    explicit DataScreen(GUIID id) { guiId = id; }
    void receiveJSON(const std::string& json) override { received.push_back(json); }
    std::vector<std::string> received;
};

// Keeps the last player data and the order of the calls, so a test can tell that the list is
// filled before it is asked to update.
class PlayerList : public ui::ViewController, public GUIInterface, public PlayerListReceiver {
public:
    PlayerList() { guiId = GUIID::DIALOG_PLAYER_LIST; dismissTouches = false; }
    void receiveJSON(const std::string&) override {}
    void setPlayers(const std::vector<int64_t>& i, const std::string& n, const std::vector<int64_t>& l,
                    const std::vector<int64_t>& p) override
    {
        ids = i, nicks = n, levels = l, pings = p;
        calls.push_back("setPlayers");
    }
    void requestUpdate() override { calls.push_back("requestUpdate"); }
    std::vector<int64_t> ids, levels, pings;
    std::string nicks;
    std::vector<std::string> calls;
};

// Keeps the JSON it was opened with; data sent later is ignored.
class DialogView : public ui::View, public GUIInterface {
public:
    explicit DialogView(std::string json) : opening(std::move(json)) {}
    void receiveJSON(const std::string&) override {}
    std::string opening;
};

}  // namespace

TEST(Bridge, JsonFromTheGameOpensFeedsAndClosesItsScreen)
{
    uiharness::ScreenHarness h;
    // The factory has to be in place before the queue runs, since the open message makes its
    // screen there.
    h.setFactory([](GUIID id, const std::string&) { return std::make_shared<DataScreen>(id); });
    OnJsonDataIncoming(33, "{\"o\":1,\"i\":0}");
    EXPECT_EQ(h.screen(GUIID::DIALOG_USER_INVENTORY), nullptr) << "the work waits for the main queue";
    h.settle();
    auto* inventory = h.screenAs<DataScreen>(GUIID::DIALOG_USER_INVENTORY);
    ASSERT_NE(inventory, nullptr);
    // An open screen hides the touch controls; closing it below brings them back.
    EXPECT_FALSE(RenderOptions::showTouchControls.load());
    // The game's bytes are converted on the way: three bytes of Windows-1251 reach the screen as
    // six bytes of UTF-8.
    OnJsonDataIncoming(33, "{\"n\":\"\xCC\xE5\xF7\"}");  // Windows-1251 "Меч"
    h.settle();
    EXPECT_EQ(inventory->received, (std::vector<std::string>{"{\"n\":\"Меч\"}"}));
    OnJsonDataIncoming(33, "{\"c\":1}");
    h.settle();
    EXPECT_EQ(h.screen(GUIID::DIALOG_USER_INVENTORY), nullptr);
    EXPECT_TRUE(RenderOptions::showTouchControls.load());
    // Capturing starts just before the unknown id, so the count of one line below covers this
    // message alone. Its text {"o":1} is the 7 bytes the line names.
    ScreenLogCapture log;
    OnJsonDataIncoming(29, "{\"o\":1}");
    h.settle();
    EXPECT_EQ(h.screen(GUIID::DIALOG_INVALID), nullptr) << "an id without a case goes nowhere";
    EXPECT_EQ(log.count("screen id 29 unknown; message of 7 bytes dropped"), 1u);
    EXPECT_EQ(ScreenLogCapture::Lines().size(), 1u);
}

TEST(Bridge, LoadingProgressFeedsTheLoadingScreenAndTwoEndsIt)
{
    uiharness::ScreenHarness h;
    GUIManager::shared().openInterface(GUIID::DIALOG_LOADING_SCREEN, "");
    auto* loading = h.screenAs<LoadingScreenPlaceholder>(GUIID::DIALOG_LOADING_SCREEN);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->type(), 1);
    OnLoadingProgress("whatever", 0.5f);
    h.settle();
    // 0.5 has an exact binary form, so going from float to double loses nothing and the values can
    // be compared directly.
    EXPECT_DOUBLE_EQ(loading->shownProgress(), 0.5);
    EXPECT_NE(h.findText("Загрузка игры..."), nullptr);
    // Both values wait in the queue together. Once it has run, the loading screen is gone and the
    // server choice is open in its place.
    OnLoadingProgress("", 1.99f);
    OnLoadingProgress("", 2.0f);
    h.settle();
    EXPECT_EQ(h.screen(GUIID::DIALOG_LOADING_SCREEN), nullptr);
    ASSERT_NE(h.screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);
    EXPECT_STREQ(h.screen(GUIID::DIALOG_CHOOSE_SERVER)->className(), "ChooseServerPlaceholder");
    OnLoadingProgress("", 0.7f);
    h.settle();  // no loading screen: dropped
}

TEST(Bridge, ADialogArrivesAsOneWellFormedOpeningWhateverItsTexts)
{
    uiharness::ScreenHarness h;
    std::string opening;
    GUIManager::registerHostedView("DialogWindowView", [&](const std::string& json) {
        opening = json;
        return std::make_shared<DialogView>(json);
    });
    // Windows-1251 texts with quotes, a backslash, tab, newline, a control character and
    // an attempt to add a key.
    const char* header = "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5 \"x\"";  // Внимание "x"
    // Pasted in without escaping, this would end the "s" string early, set "o" to 0 and add a key
    // "z". The checks for seven keys, for "o" still 1 and for the same text coming back rule that
    // out.
    const char* content = "a\tb\nc\\d\x01\",\"o\":0,\"z\":\"";
    OnDialogIncoming(7, 2, header, content, "Ok \"1\"", "\\");
    h.settle();
    ASSERT_FALSE(opening.empty());
    // parse() throws on malformed JSON, which fails the test here.
    auto j = nlohmann::json::parse(opening);
    EXPECT_EQ(j.size(), 7u) << opening;
    EXPECT_EQ(j["o"], 1);
    EXPECT_EQ(j["i"], 2) << "i carries the style";
    EXPECT_EQ(j["d"], 7) << "d carries the dialog id";
    EXPECT_EQ(j["h"], "Внимание \"x\"");
    EXPECT_EQ(j["s"], "a\tb\nc\\d\x01\",\"o\":0,\"z\":\"");
    EXPECT_EQ(j["l"], "Ok \"1\"");
    EXPECT_EQ(j["r"], "\\");
    ASSERT_NE(h.screen(GUIID::DIALOG_WINDOW_VEXA), nullptr);
    EXPECT_STREQ(h.screen(GUIID::DIALOG_WINDOW_VEXA)->className(), "UIHostingController");

    // Emptied so that any text in it afterwards could come just from the view being made a second
    // time.
    opening.clear();
    OnDialogIncoming(8, 0, "h", "s", "l", "r");
    h.settle();
    EXPECT_TRUE(opening.empty()) << "a second dialog while one is open is dropped";
    // The registered lambda refers to this test's local string, so it must not stay registered
    // after the test.
    GUIManager::registerHostedView("DialogWindowView", nullptr);
}

TEST(Bridge, TabEventsOpenAndFillThePlayerList)
{
    uiharness::ScreenHarness h;
    int made = 0;
    // The comma counts the call before the list is made, so made tells whether the router asked
    // for a screen at all.
    h.setFactory([&](GUIID, const std::string&) { return ++made, std::make_shared<PlayerList>(); });
    const int ids[2] = {4, 9};
    const int levels[2] = {1, 2};
    const int pings[2] = {30, 40};
    OnTabEvent(2, ids, "Anna|\xC1\xEE\xF0\xFF", levels, pings, 1);
    h.settle();
    EXPECT_EQ(made, 0) << "event 1 with no list open does nothing";
    OnTabEvent(2, ids, "Anna|\xC1\xEE\xF0\xFF", levels, pings, 0);
    h.settle();
    auto* list = h.screenAs<PlayerList>(GUIID::DIALOG_PLAYER_LIST);
    ASSERT_NE(list, nullptr);
    // Event 0 opens the list and hands it the players first, then asks for the update. The names
    // stay one string joined by "|", converted to UTF-8.
    EXPECT_EQ(list->calls, (std::vector<std::string>{"setPlayers", "requestUpdate"}));
    EXPECT_EQ(list->ids, (std::vector<int64_t>{4, 9}));
    EXPECT_EQ(list->nicks, "Anna|Боря");
    EXPECT_EQ(list->pings, (std::vector<int64_t>{30, 40}));
    OnTabEvent(2, ids, "x", levels, pings, 2);
    // Five players are announced with null arrays, so the count must not be trusted to read them.
    // The two calls recorded at the opening stay the only ones.
    OnTabEvent(5, nullptr, "x", nullptr, nullptr, 0);
    h.settle();
    EXPECT_EQ(list->calls.size(), 2u) << "event 2 and a count without arrays change nothing";
}

TEST(Bridge, CloseAllClosesEveryScreen)
{
    uiharness::ScreenHarness h;
    // Holding the screens here keeps them alive after they are closed, so the first one's messages
    // can still be read at the end.
    std::vector<std::shared_ptr<DataScreen>> made;
    h.setFactory([&](GUIID id, const std::string&) {
        made.push_back(std::make_shared<DataScreen>(id));
        return made.back();
    });
    h.route(GUIID::DIALOG_DINER, R"({"o":1})");
    h.route(GUIID::DONATE, R"({"o":1})");
    // The game's messages around its close-all, all still queued: the data before it
    // reaches the screen, the open after it makes a new one.
    OnJsonDataIncoming(static_cast<int>(GUIID::DIALOG_DINER), R"({"n":1})");
    CloseAllGui();
    OnJsonDataIncoming(static_cast<int>(GUIID::DONATE), R"({"o":1})");
    // Checked before the queue runs: the controls are back as soon as CloseAllGui() returns, while
    // the closing of the screens still waits its turn.
    EXPECT_TRUE(RenderOptions::showTouchControls.load());
    h.settle();
    EXPECT_EQ(h.screen(GUIID::DIALOG_DINER), nullptr);
    // Two screens from the routes above and a third from the open after the close-all. The old
    // DONATE screen is not used again, so the open one must be made[2].
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->received, (std::vector<std::string>{R"({"n":1})"}));
    EXPECT_EQ(h.screen(GUIID::DONATE), made[2].get());
}

TEST(Bridge, RenderedPicturesReachTheWaitingRequestAtTheirSize)
{
    uiharness::ScreenHarness h;
    // The preview queue is shared by the process; emptied here, it holds just this test's request
    // when its size is checked.
    GameRender::shared().reset();
    std::shared_ptr<ui::Image> got;
    int calls = 0;
    GameRender::shared().requestRenderNamed(77, "hud_bar", [&](std::shared_ptr<ui::Image> image) { got = image, ++calls; });
    std::vector<uint8_t> pixels(256 * 128 * 4, 0);
    // Red is stored multiplied by alpha, and the image divides it out again: 128 * 255 / 128 =
    // 255, with alpha left at 128.
    pixels[0] = 128, pixels[3] = 128;  // half-transparent red, premultiplied
    // An ASSERT, because back() on an empty queue is undefined.
    ASSERT_EQ(GameRender::shared().queue.size(), 1u);
    OnNativeRendered(GameRender::shared().queue.back().token, pixels.data(), 12345, 256, 128);
    h.settle();
    ASSERT_EQ(calls, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->pixelWidth(), 256);
    EXPECT_EQ(got->pixelHeight(), 128);
    EXPECT_EQ(got->rgba()[0], 255) << "straight alpha in the image";
    EXPECT_EQ(got->rgba()[3], 128);

    GameRender::shared().requestRenderNamed(78, "bad", [&](std::shared_ptr<ui::Image> image) { got = image, ++calls; });
    // One entry again, so the finished request has left the queue and back() is the new one.
    ASSERT_EQ(GameRender::shared().queue.size(), 1u);
    OnNativeRendered(GameRender::shared().queue.back().token, nullptr, 0, 0, 0);
    h.settle();
    EXPECT_EQ(calls, 2) << "a picture that cannot be made still completes its request";
    EXPECT_EQ(got, nullptr);
    GameRender::shared().reset();
}

TEST(Bridge, ClipboardTextIsThePasteboardsOrNull)
{
    UIPasteboard::general().setString(std::nullopt);
    // With no string on the pasteboard the game gets the four letters "null", not a null pointer.
    EXPECT_STREQ(GetClipboardText(), "null");
    UIPasteboard::general().setString("привет");
    EXPECT_STREQ(GetClipboardText(), "привет");
    // The pasteboard is shared, so it is left without a string for the tests that follow.
    UIPasteboard::general().setString(std::nullopt);
}

TEST(Bridge, BindGameDrawableBindsTheGameViewsDrawable)
{
    struct CountingContext : EAGLContext {
        int binds = 0;
        bool makeCurrent() override { return true; }
        void bindDrawable() override { ++binds; }
    };
    auto context = std::make_shared<CountingContext>();
    // The factory must be set before the harness is built, because the game view takes its context
    // then. It is removed straight after so that later views do not share this one.
    EAGLContext::setFactory([context] { return context; });
    uiharness::ScreenHarness h;
    EAGLContext::setFactory(nullptr);
    BindGameDrawable();
    // Exactly one bind also shows that building the harness did not bind the drawable itself.
    EXPECT_EQ(context->binds, 1);
}
