// The bridge called from native threads: text results are per thread and whole, and
// calls reach the router in the order one thread made them.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/UIPasteboard.h"
#include "platform/foundation/Folders.h"
#include "src/skel/apple/AppBridge.h"
#include "tools/screenharness/ScreenHarness.h"

using GUIID = GUIManager::GUIID;

TEST(BridgeThreads, TextResultsStayWholeAndPerThreadUnderConcurrentCalls)
{
    const std::string folder = foundation::ApplicationSupportDirectory();
    const std::string shortText = "alpha";
    // The two clipboard texts differ in both length and letter, so a copy mixed from both equals
    // neither and is counted as bad.
    const std::string longText(900, 'b');
    UIPasteboard::general().setString(shortText);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The number t is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            const std::string name = "file-" + std::to_string(t) + ".dat";
            const std::string expected = folder + "/files/" + name;
            for (int i = 0; i < 2000; ++i) {
                const char* path = GetGameFilePath(name.c_str());
                const char* clip = GetClipboardText();
                // If the two calls shared a buffer, the path would by now read as the clipboard's
                // text.
                std::string p = path, c = clip;  // read both after both calls
                // Either clipboard text is right, since the main thread may switch them at any
                // moment.
                if (p != expected || (c != shortText && c != longText))
                    bad.fetch_add(1);
            }
        });
    }
    // The UI thread changes the clipboard meanwhile.
    for (int i = 0; i < 2000; ++i)
        UIPasteboard::general().setString(i % 2 ? longText : shortText);
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    // The general pasteboard is shared by the whole process, so the text is removed for the tests
    // that follow.
    UIPasteboard::general().setString(std::nullopt);
}

namespace {
class Counter : public ui::ViewController, public GUIInterface {
public:
    Counter() { guiId = GUIID::DIALOG_DINER; }
    void receiveJSON(const std::string& json) override { received.push_back(json); }
    std::vector<std::string> received;
};
}  // namespace

TEST(BridgeThreads, CallsFromTheGameThreadReachTheRouterInTheirOrder)
{
    uiharness::ScreenHarness h;
    std::vector<std::shared_ptr<Counter>> made;
    // Keeping a shared pointer to each screen made lets the test count them and read their texts
    // after the router has closed them.
    h.setFactory([&](GUIID, const std::string&) {
        made.push_back(std::make_shared<Counter>());
        return made.back();
    });
    std::atomic<bool> done{false};
    std::thread game([&] {
        OnJsonDataIncoming(3, "{\"o\":1}");
        for (int i = 0; i < 200; ++i)
            OnJsonDataIncoming(3, ("{\"n\":" + std::to_string(i) + "}").c_str());
        OnJsonDataIncoming(3, "{\"c\":1}");
        CloseAllGui();
        done = true;
    });
    // The main side settles while the game thread is still sending, so messages are handled in the
    // midst of new ones arriving.
    while (!done)
        h.settle();
    game.join();
    // The flag may be set after the last round began, so one more round handles calls still
    // waiting.
    h.settle();
    ASSERT_EQ(made.size(), 1u);
    // All 200 texts must be there before they are indexed. The loop then checks that none was
    // lost, repeated or moved.
    ASSERT_EQ(made[0]->received.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(made[0]->received[static_cast<size_t>(i)], "{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(h.screen(GUIID::DIALOG_DINER), nullptr);
}
