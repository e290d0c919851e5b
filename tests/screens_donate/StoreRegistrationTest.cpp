// The store's settings file and its registration with the UI kit.

#include "app/screens/donate/StoreSettings.h"
#include "app/screens/donate/DonateScreens.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/InterfaceFile.h"
#include "tests/support/ScopedAppHome.h"
#include "tests/support/ScreenLogCapture.h"
#include "tests/support/TestFiles.h"

namespace {

// The store's settings file is read as every settings file of the app: from config/ of
// the data folder, at most 64 KiB, never through a link that leads out of the folder.
TEST(StoreSettings, TheFileIsReadAsEverySettingsFileIs)
{
    const testfiles::ScopedAppHome home(std::filesystem::temp_directory_path() /
                                        ("store-settings-" + std::to_string(getpid())));
    const std::filesystem::path path = home.configFile("store.json");
    const std::filesystem::path outside = home.path().string() + "-outside.json";
    EXPECT_EQ(StoreSettingsPath(), path.string());
    const std::string good = R"({"storeServerAddress":"http://127.0.0.1:8080/","paymentProviderAddress":"",
        "webPaymentAddress":"https://pay.example/","emailPlaceholder":"name@example.com"})";

    const struct {
        const char* what;
        std::string text;  // empty: no file
        bool link;         // the text is in a file outside, linked in
        bool reads;
    } cases[] = {
        {"no file", "", false, false},
        {"a link out of the data folder", good, true, false},
        {"over 64 KiB", good + std::string(64 * 1024, ' '), false, false},
        {"a broken file", "{\"storeServerAddress\":", false, false},
        {"the file in place", good, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        std::filesystem::remove(outside);
        if (c.link) {
            testfiles::WriteFile(outside, c.text);
            std::filesystem::create_symlink(outside, path);
        } else if (!c.text.empty()) {
            testfiles::WriteFile(path, c.text);
        }
        const std::optional<StoreSettings> s = LoadStoreSettings();
        ASSERT_EQ(s.has_value(), c.reads);
        if (s) {
            EXPECT_EQ(s->storeServerAddress, "http://127.0.0.1:8080/");
            EXPECT_EQ(s->webPaymentAddress, "https://pay.example/");
        }
    }
    std::filesystem::remove(outside);
}

}  // namespace

namespace {

// The store's cards, buy button, pop-ups and package pages are made in code only: an
// interface file naming one gets nothing, with the kit's refusal line.
TEST(StoreViews, AnInterfaceFileCannotMakeTheStoresCodeMadeViews)
{
    RegisterDonateInterfaceClasses();
    ScreenLogCapture log;
    for (const char* name : {"CardCollectionCell", "RedDonateButton", "ChooseWayPayPopUp", "EmailPopUp", "VipView",
                             "KitView"}) {
        SCOPED_TRACE(name);
        log.clear();
        const std::string text = std::string(R"({"objects":[{"class":")") + name + R"("}]})";
        EXPECT_TRUE(ui::InterfaceFile::loadFromText(text, nullptr).empty());
        EXPECT_EQ(log.count(std::string(name) + ": init(coder:) has not been implemented"), 1u);
    }
}

}  // namespace
