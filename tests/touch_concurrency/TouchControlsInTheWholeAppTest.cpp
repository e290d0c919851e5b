// The touch controls in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1 in this process: a finger from the window on the radar
// corner reaches the game's widget table, which asks the app for the pause menu; a control
// the player's layout file moved is drawn with its texture at its new place and a finger
// there opens its screen.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/screens/pause/PauseScreens.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "src/core/RenderOptions.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/datazip/DataZipWriter.h"
#include "tools/texdb/TexDbWriter.h"
#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/TouchTextures.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

class TouchControlsInTheWholeApp : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        RegisterPauseScreens();
        // The data the game finds in its files folder: the shipped layout, the player's
        // layout with the menu button moved, and the touch textures' database.
        const std::filesystem::path files =
            std::filesystem::temp_directory_path() / ("touch-test-" + std::to_string(getpid())) / "files";
        auto write = [&files](const std::string& relative, const std::string& bytes) {
            std::filesystem::create_directories((files / relative).parent_path());
            std::ofstream(files / relative, std::ios::binary) << bytes;
        };
        write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        write("touchscreen-custom.json", MovedMenuLayout());
        WriteDataZip((files / "data.zip").string(),
                     {{"DATA/TEXDB.DAT", std::string("TEXDB ") + kSampleWorldTouchTexDb + "\n", false}});
        for (const char* format : kSampleWorldTexDbFormats)
            TexDbWriter_WriteDatabase((files / kSampleWorldTouchTexDb).string(), format,
                                      SampleWorld_TouchTextureDatabase());
        LaunchWorld("touch-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    static bool PauseMenuOpen() { return GUIManager::shared().screen(GUIID::DIALOG_PAUSEMENU) != nullptr; }
    // Every screen gone from the game view (their removal waits for the main queue).
    static bool CloseAllScreens()
    {
        GUIManager::shared().closeAllInterfaces();
        return FramesUntil([] {
            return !PauseMenuOpen() && !GUIManager::shared().screen(GUIID::DIALOG_MENU) &&
                   RenderOptions::showTouchControls.load();
        });
    }

    // The menu button's place in the player's layout, in pixels.
    static constexpr int kMenuX = 400, kMenuY = 200, kMenuSize = 60;
    static std::string MovedMenuLayout()
    {
        static const char* const kNames[] = {
            "accelerate", "entercar", "move",      "lookaround", "chat",       "aim_melee_gun", "gun",
            "gun_two",    "brake",    "handbrake", "horn",       "passengerentercar", "menu",   "voice",
            "carcamera",  "baton",    "helpin",    "move_left",  "move_right", "launch",        "nitro",
            "hydraulic",  "dive",     "hud_plus",  "hud_minus"};
        // Every other control without a size in the top left corner.
        std::string text = "{\"config\":[";
        for (const char* name : kNames) {
            const bool menu = std::string(name) == "menu";
            const int x = menu ? kMenuX : 0, y = menu ? kMenuY : 0, size = menu ? kMenuSize : 0;
            text += std::string(name == kNames[0] ? "" : ",") + "{\"name\":\"" + name + "\",\"x\":" +
                    std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"width\":" + std::to_string(size) +
                    ",\"height\":" + std::to_string(size) + "}";
        }
        return text + "]}";
    }
};

// The menu screen, as the app makes it for the button.
class MenuScreen : public ui::ViewController, public GUIInterface {
public:
    MenuScreen() { guiId = GUIID::DIALOG_MENU; }
    void receiveJSON(const std::string&) override {}
};

TEST_F(TouchControlsInTheWholeApp, ATapOnTheRadarCornerOpensThePauseMenu)
{
    ASSERT_TRUE(FramesUntil([] { return RenderOptions::showTouchControls.load(); }));
    ui::Window& window = *gWorld->app->window();
    // The radar corner's centre in pixels: 166 reference units across (a 4:3 frame as
    // wide as the screen is high), 99 down.
    const double w = window.pixelWidth(), h = window.pixelHeight();
    const double x = 166.0 * w / 640.0 * 1.3333334 / (w / h), y = 99.0 * h / 480.0;
    const int id = gWorld->nextTouch++;
    ASSERT_FALSE(PauseMenuOpen());
    window.touchBegan(id, x, y);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_FALSE(PauseMenuOpen()) << "a button acts when the finger lifts";
    window.touchEnded(id, x, y);
    window.update();
    EXPECT_TRUE(FramesUntil([] { return PauseMenuOpen(); }, std::chrono::seconds(300)));
}

TEST_F(TouchControlsInTheWholeApp, AMovedControlIsDrawnAndTappedAtItsNewPlace)
{
    std::vector<std::string> opened;
    GUIManager::registerScreen("MenuActionsViewController",
                               [&opened](const std::string& json, const GUIManager::ScreenChoice&) -> std::shared_ptr<ui::ViewController> {
                                   opened.push_back(json);
                                   return std::make_shared<MenuScreen>();
                               });
    ASSERT_TRUE(CloseAllScreens());

    ui::Window& window = *gWorld->app->window();
    std::vector<uint8_t> pixels;
    const int width = int(window.pixelWidth());
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // The disc's fill above its glyph, in the texture's colour, once its fade-in (of the
    // game's clock, not of frames) has run.
    const uint32_t fill = SampleWorld_TouchTextureFill("hud_menu");
    const std::array<int, 3> expected = {int(fill >> 16 & 255), int(fill >> 8 & 255), int(fill & 255)};
    std::array<int, 3> seen{};
    const auto look = [&] {
        pixels = gWorld->app->view().ReadPixels();
        seen = at(kMenuX + kMenuSize / 2, kMenuY + kMenuSize * 15 / 100);
        for (int c = 0; c < 3; ++c)
            if (std::abs(seen[size_t(c)] - expected[size_t(c)]) > 6)
                return false;
        return true;
    };
    FramesUntil(look, std::chrono::seconds(60));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(seen[size_t(c)], expected[size_t(c)], 6) << "channel " << c;

    // A finger there opens the menu when it lifts.
    const double x = kMenuX + kMenuSize / 2, y = kMenuY + kMenuSize * 3 / 4;
    const int id = gWorld->nextTouch++;
    window.touchBegan(id, x, y);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    window.touchEnded(id, x, y);
    window.update();
    EXPECT_TRUE(FramesUntil([&] { return !opened.empty(); }, std::chrono::seconds(300)));
    EXPECT_EQ(opened, std::vector<std::string>{"{ \"o\" : 1, \"f\": false }"});
    EXPECT_TRUE(CloseAllScreens());
    GUIManager::registerScreen("MenuActionsViewController", nullptr);
}

}  // namespace
