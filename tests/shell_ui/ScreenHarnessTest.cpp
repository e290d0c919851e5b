/*
 * Drives the screen harness with a fake screen that records what it is given and has one button.
 * Messages sent through route open, feed and close the screen, and a tap on the button comes back
 * as an entry in the harness's list of posts. The factory handed to the harness builds the screen,
 * so no real app screen takes part.
 */
#include <gtest/gtest.h>

#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Control.h"
#include "tools/screenharness/ScreenHarness.h"

using namespace ui;
using GUIID = GUIManager::GUIID;

namespace {

// A tiny screen in the shape of the app's screens: opened with its JSON, fed data,
// posting {"t":1} when its button is tapped.
class EchoScreen : public ui::ViewController, public GUIInterface {
public:
    explicit EchoScreen(const std::string& json) : opening(json)
    {
        guiId = GUIID::DIALOG_RENT;
        dismissTouches = false;
    }
    void viewDidLoad() override
    {
        auto b = make<Button>(Rect{20, 20, 120, 40});
        b->setName("send");
        b->setTitle("Отправить");
        b->addAction(kTouchUpInside, [this](Control&) {
            codable::Writer w;
            w.set("t", 1).set("n", "Вася");
            PostJsonToGame(guiId, w.str());
        });
        view().addSubview(b);
    }
    void receiveJSON(const std::string& json) override { received.push_back(json); }
    std::string opening;
    std::vector<std::string> received;
};

}  // namespace

TEST(ScreenHarness, OpensFeedsAndClosesScreensLikeTheRouter)
{
    uiharness::ScreenHarness h;
    int made = 0;
    h.setFactory([&](GUIID, const std::string& json) {
        ++made;
        return std::make_shared<EchoScreen>(json);
    });
    EXPECT_TRUE(h.route(GUIID::DIALOG_RENT, "{\"o\":1,\"s\":\"a\tb\nc\"}"));
    // The pointer is borrowed from the open screen, so it may not be used after the close message
    // below; the checks there ask the harness again.
    auto* s = h.screenAs<EchoScreen>(GUIID::DIALOG_RENT);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->opening, R"({"o":1,"s":"a\tb\nc"})") << "tabs and newlines are escaped first";
    h.route(GUIID::DIALOG_RENT, R"({"o":1,"x":2})");
    EXPECT_EQ(made, 1) << "a second open of an open id is ignored";
    h.route(GUIID::DIALOG_RENT, R"({"v":7})");
    EXPECT_EQ(s->received, (std::vector<std::string>{R"({"v":7})"}));
    EXPECT_FALSE(h.route(GUIID::DIALOG_RENT, R"({"o":"x"})"));
    // A real tab byte outside a string becomes a backslash and a t, which JSON does not allow
    // between tokens, so route returns false and the screen gets nothing.
    EXPECT_FALSE(h.route(GUIID::DIALOG_RENT, "{\"v\":\t1}")) << "a tab between tokens is escaped into bad JSON";
    EXPECT_EQ(s->received.size(), 1u);
    h.tap(h.find("send"));
    ASSERT_EQ(h.posts().size(), 1u);
    EXPECT_EQ(h.posts()[0].guiId, 6);
    EXPECT_EQ(h.posts()[0].json, R"({"t":1,"n":"Вася"})");
    h.route(GUIID::DIALOG_RENT, R"({"c":1})");
    EXPECT_EQ(h.screen(GUIID::DIALOG_RENT), nullptr);
    EXPECT_EQ(h.find("send"), nullptr);
}

TEST(ScreenHarness, TextsWithoutAWindows1251FormAreNotPosted)
{
    uiharness::ScreenHarness h;
    EXPECT_FALSE(PostJsonToGame(GUIID::DIALOG_MENU, R"({"t":"😀"})"));
    EXPECT_TRUE(h.posts().empty());
}
