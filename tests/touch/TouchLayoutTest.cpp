// The layout files and the widget table: untrusted custom files, the shipped file's
// anchors, the saved form, hit tests through the table and the harmless wrappers.

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "hud/Hud.h"
#include "hud/KeyBoardWidgets.h"
#include "src/touch/WidgetButton.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/touch/TouchTestSupport.h"

namespace {

// A shipped layout in the 640 x 480 frame on a 1280 x 720 screen (a = 16/9, so one
// reference unit is 1.5 px across and down): four controls placed for the tests, the
// others small in the bottom-right corner.
const std::string kShipped = [] {
    // The raw string stops after the fourth entry with the list still open; the loop appends the
    // small entries, each with its own leading comma, and the return closes list and object. With
    // an anchor, x and y run from that edge to the control's top-left corner, so accelerate lands
    // at 1280 - 100 * 1.5 = 1130 across and 720 - 150 = 570 down.
    std::string text = R"({"config":[
  {"name":"accelerate","x":100,"y":100,"width":40,"height":40,"anchorX":"right","anchorY":"bottom"},
  {"name":"menu","x":20,"y":20,"width":40,"height":20,"anchorX":"left","anchorY":"top"},
  {"name":"lookaround","x":0,"y":0,"width":640,"height":480,"anchorX":"left","anchorY":"top"},
  {"name":"move","x":0,"y":240,"width":320,"height":240,"anchorX":"left","anchorY":"top","factor":1})";
    // These 21 names and the four above make up the 25 controls of a layout file. If one were left
    // out, the tests that expect a rewritten custom file would find a control that is in neither
    // file.
    for (const char* name : {"entercar", "chat", "aim_melee_gun", "gun", "gun_two", "brake", "handbrake", "horn",
                             "passengerentercar", "voice", "carcamera", "baton", "helpin", "move_left",
                             "move_right", "launch", "nitro", "hydraulic", "dive", "hud_plus", "hud_minus"})
        text += std::string(R"(,{"name":")") + name +
                R"(","x":10,"y":10,"width":5,"height":5,"anchorX":"right","anchorY":"bottom"})";
    return text + "]}";
}();

// Builds one custom entry without factor or anchors, so its numbers are read as screen pixels and
// its scale becomes 1. The name goes in unescaped, so it must not hold quotes or backslashes.
// Negative and huge values pass through as they are, 1e30 being printed as 1e+30, which is still
// valid JSON.
std::string Entry(const char* name, double x, double y, double w, double h)
{
    std::ostringstream out;
    out << R"({"name":")" << name << R"(","x":)" << x << R"(,"y":)" << y << R"(,"width":)" << w
        << R"(,"height":)" << h << "}";
    return out.str();
}

// Gives each test its own empty data directory on top of the touch fixture. The layout arrays, the
// widget table and the screen size are globals, so a test that loads more than once calls
// TouchLayout_Shutdown between loads to start from nothing.
class TouchLayout : public TouchFixture {
protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        data = std::make_unique<TempDataDir>();
    }
    // The reverse of SetUp: the layout and its widgets go first, while the directory and the touch
    // state they were built on still exist.
    void TearDown() override
    {
        TouchLayout_Shutdown();
        data.reset();
        TouchFixture::TearDown();
    }
    std::string Read(const std::string& relative) const
    {
        // Binary mode keeps the bytes as written, because some tests compare whole file contents
        // for equality. A file that cannot be opened reads as an empty string.
        std::ifstream in(data->Path() + "/" + relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Held by pointer so that the directory appears after the base set-up and goes before the base
    // tear-down, not with the fixture object itself.
    std::unique_ptr<TempDataDir> data;
};

// Each case loads a custom file directly, without Apply, and looks at the raw layout arrays for
// accelerate. An entry has to fit the 1280 x 720 screen with its factor applied: 1080 + 100 * 2 =
// 1280 just fits, while 700 + 100 * 2 = 900 is past the bottom. Refusing an entry does not fail
// the file, so the load returns true even when nothing was taken.
TEST_F(TouchLayout, CustomEntriesAreTakenOnlyAsAVisibleControlOnTheScreen)
{
    struct Case {
        const char* name;
        std::string entries;
        // Whether accelerate ends up loaded. When it does not, the expected place, size and scale
        // are all zero, the state that TouchLayout_Shutdown leaves behind.
        bool loaded;
        CVector2D pos, size;
        float scale;
        // Text the single log line must contain, or null when the load must be silent. A second
        // entry of a name already taken is one of the silent cases.
        const char* log;
    } cases[] = {
        {"good", Entry("accelerate", 1000, 500, 100, 80), true, {1000, 500}, {100, 80}, 1.0f, nullptr},
        {"with a factor", R"({"name":"accelerate","x":10,"y":20,"width":30,"height":40,"factor":1.4})", true,
         {10, 20}, {30, 40}, 1.4f, nullptr},
        {"at the bottom-right corner", R"({"name":"accelerate","x":1080,"y":520,"width":100,"height":100,"factor":2})",
         true, {1080, 520}, {100, 100}, 2.0f, nullptr},
        {"off the right and top", Entry("accelerate", 5000, -40, 100, 80), false, {0, 0}, {0, 0}, 0.0f,
         "entry 0 refused: accelerate does not fit the screen"},
        {"scaled past the bottom", R"({"name":"accelerate","x":10,"y":700,"width":100,"height":100,"factor":2})",
         false, {0, 0}, {0, 0}, 0.0f, "entry 0 refused: accelerate does not fit the screen"},
        {"wider than the screen", Entry("accelerate", 10, 10, 3000, 80), false, {0, 0}, {0, 0}, 0.0f,
         "entry 0 refused: accelerate does not fit the screen"},
        {"no height", Entry("accelerate", 900, 500, 320, 0), false, {0, 0}, {0, 0}, 0.0f,
         "entry 0 refused: accelerate does not fit the screen"},
        {"a negative height", Entry("accelerate", 900, 500, 320, -5), false, {0, 0}, {0, 0}, 0.0f,
         "entry 0 refused: accelerate does not fit the screen"},
        {"absurd factor", R"({"name":"accelerate","x":0,"y":0,"width":10,"height":10,"factor":1000})", false,
         {0, 0}, {0, 0}, 0.0f, "entry 0 refused: accelerate does not fit the screen"},
        {"a refused entry leaves the name to the next", Entry("accelerate", 1, 2, 3, -4) + "," +
                                                        Entry("accelerate", 9, 9, 9, 9),
         true, {9, 9}, {9, 9}, 1.0f, "entry 0 refused"},
        {"first of a name wins", Entry("accelerate", 1, 2, 3, 4) + "," + Entry("accelerate", 9, 9, 9, 9), true,
         {1, 2}, {3, 4}, 1.0f, nullptr},
        {"missing height", R"({"name":"accelerate","x":1,"y":2,"width":3})", false, {0, 0}, {0, 0}, 0.0f,
         "entry 0 refused"},
        {"a number as text", R"({"name":"accelerate","x":"1","y":2,"width":3,"height":4})", false, {0, 0},
         {0, 0}, 0.0f, "entry 0 refused"},
        {"a huge number", Entry("accelerate", 1e30, 2, 3, 4), false, {0, 0}, {0, 0}, 0.0f, "entry 0 refused"},
        {"not an object", "7", false, {0, 0}, {0, 0}, 0.0f, "entry 0 refused"},
        {"unknown name", Entry("Accelerate", 1, 2, 3, 4), false, {0, 0}, {0, 0}, 0.0f,
         "Widget not found Accelerate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case loaded; since the first entry of a name wins, a leftover
        // accelerate could otherwise hide what this case does.
        TouchLayout_Shutdown();
        LogCapture log;
        data->Write("touchscreen-custom.json", R"({"config":[)" + c.entries + "]}");
        EXPECT_TRUE(TouchLayout_Load("touchscreen-custom.json", false));
        EXPECT_EQ(gTouchLayoutLoaded[kWidgetAccelerate], c.loaded);
        EXPECT_EQ(gTouchLayoutPos[kWidgetAccelerate], c.pos);
        EXPECT_EQ(gTouchLayoutSize[kWidgetAccelerate], c.size);
        EXPECT_FLOAT_EQ(gTouchLayoutScale[kWidgetAccelerate], c.scale);
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
            // One bad entry gives exactly one line, so a refusal is not reported again by a later
            // check.
            EXPECT_EQ(log.Lines().size(), 1u) << log.All();
        } else {
            EXPECT_EQ(log.All(), "");
        }
    }
}

// A bad entry of the player's file gives way to the shipped place, which is what the file
// is rewritten with; a place the reader had to fit to the screen is never written.
TEST_F(TouchLayout, ARefusedCustomEntryKeepsTheDefaultAndNoFittedPlaceIsWrittenBack)
{
    data->Write("data/touchscreen.json", kShipped);
    data->Write("touchscreen-custom.json",
                R"({"config":[)" + Entry("accelerate", 1000, 500, 100, 80) + "," + Entry("menu", 900, 500, 320, -5) + "]}");
    {
        LogCapture log;
        // Apply reads both files, builds the widgets and then rewrites the custom file, so the
        // log, the table and the file on disk can all be checked after this one call.
        TouchLayout_Apply();
        EXPECT_TRUE(log.Contains("entry 1 refused: menu does not fit the screen")) << log.All();
    }
    // Shipped places are scaled from reference units, so they are compared with a small tolerance.
    // The custom entry for accelerate is taken in pixels as given and can be compared exactly
    // below.
    auto near = [](CVector2D a, CVector2D b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; };
    ASSERT_NE(gTouchWidgets[kWidgetMenu], nullptr);
    EXPECT_TRUE(near(gTouchWidgets[kWidgetMenu]->pos, CVector2D(30, 30))) << "the shipped place";
    EXPECT_TRUE(near(gTouchWidgets[kWidgetMenu]->baseSize, CVector2D(60, 30)));
    EXPECT_EQ(gTouchWidgets[kWidgetAccelerate]->pos, CVector2D(1000, 500)) << "the good entry stays";
    // Written in the shipped file's units (1.5 px each here) from the nearer edges.
    nlohmann::json saved = nlohmann::json::parse(Read("touchscreen-custom.json"), nullptr, false);
    // With exceptions turned off, a failed parse gives a discarded value, which is not an object,
    // so a broken file stops the test here and not with a throw.
    ASSERT_TRUE(saved.is_object());
    // Entries are saved in id order, so the index is the control's id: menu is 12 and accelerate
    // is 0. Its 60 x 30 pixels come back as 40 x 20 units, not as the refused 320 x -5.
    EXPECT_EQ(saved["config"][12]["name"], "menu");
    EXPECT_NEAR(saved["config"][12]["height"].get<double>(), 20.0, 1e-3);
    EXPECT_NEAR(saved["config"][12]["width"].get<double>(), 40.0, 1e-3);
    // At x = 1000 the left side of accelerate is 1000 px from the left edge and 280 px from the
    // right, so it is anchored right and saved as 280 / 1.5, about 186.7 units.
    EXPECT_EQ(saved["config"][0]["anchorX"], "right");
    EXPECT_NEAR(saved["config"][0]["x"].get<double>(), 280.0 / 1.5, 1e-3);
    // The next start reads the rewritten file as it stands.
    TouchLayout_Shutdown();
    {
        LogCapture log;
        // An empty log shows both that no entry is refused any more and that the file is now in
        // window units, since reading pixels would be logged.
        TouchLayout_Apply();
        EXPECT_EQ(log.All(), "");
    }
    EXPECT_TRUE(near(gTouchWidgets[kWidgetMenu]->baseSize, CVector2D(60, 30)));

    // A shipped control the screen cannot hold as placed is fitted for this run only.
    TouchLayout_Shutdown();
    std::string shipped = kShipped;
    // Makes menu 900 units high, 1350 px on a 720 px screen. The replaced text has to match the
    // entry in kShipped character for character, or find returns npos and replace throws.
    shipped.replace(shipped.find(R"("x":20,"y":20,"width":40,"height":20)"),
                    std::string(R"("x":20,"y":20,"width":40,"height":20)").size(),
                    R"("x":20,"y":20,"width":40,"height":900)");
    data->Write("data/touchscreen.json", shipped);
    // The custom file written above holds a good place for menu, which would be used in place of
    // the oversized shipped one.
    std::filesystem::remove(data->Path() + "/touchscreen-custom.json");
    LogCapture log;
    TouchLayout_Apply();
    EXPECT_TRUE(log.Contains("1 shipped controls fitted to the screen, touchscreen-custom.json not written")) << log.All();
    EXPECT_FALSE(std::filesystem::exists(data->Path() + "/touchscreen-custom.json"));
    // The control is still usable in this run: it is fitted to end on or above the bottom edge,
    // although no file records that place.
    EXPECT_LE(gTouchWidgets[kWidgetMenu]->pos.y + gTouchWidgets[kWidgetMenu]->baseSize.y, 720.0f);
}

// Here the file as a whole is at fault, so the load returns false, unlike a file with a bad entry.
// An object without a config list still counts as a layout: it is accepted silently and loads
// nothing.
TEST_F(TouchLayout, FilesThatAreNotLayoutsAreRefusedWithALogLine)
{
    struct Case {
        const char* name;
        // A std::string because the binary case starts with a zero byte and needs its explicit
        // length of 4. The oversized case is valid JSON followed by spaces, so its size alone is
        // the reason for refusing it.
        std::string text;
        bool accepted;
    } cases[] = {
        {"not JSON", "{\"config\": [", false},
        {"a list", "[1, 2]", false},
        {"config not a list", R"({"config": 5})", false},
        {"binary", std::string("\0\xff\xfe{", 4), false},
        {"too large", "{\"config\":[]}" + std::string(kTouchLayoutFileMaxBytes, ' '), false},
        {"no config", R"({"other": []})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchLayout_Shutdown();
        LogCapture log;
        data->Write("touchscreen-custom.json", c.text);
        EXPECT_EQ(TouchLayout_Load("touchscreen-custom.json", false), c.accepted);
        // The two must agree: a refused file leaves a line in the log and an accepted one leaves
        // none.
        EXPECT_EQ(log.All().empty(), c.accepted) << log.All();
        for (bool loaded : gTouchLayoutLoaded)
            EXPECT_FALSE(loaded);
    }
    EXPECT_FALSE(TouchLayout_Load("no-such-file.json", false));
}

// Covers the shipped reading, where x and y count from the edge each anchor names. Screen and
// frame are both 4:3 here, so 2400 / 640 and 1800 / 480 give the same 3.75 px for a unit.
TEST_F(TouchLayout, ShippedCoordinatesFollowTheirAnchors)
{
    // A 4:3 screen 2400 wide: one reference unit is 3.75 px across; 1080 high for "top".
    SkelGlobals.width = 2400;
    // The size must be set before the load, because the units are turned into pixels while the
    // file is read.
    SkelGlobals.height = 1800;
    data->Write("data/touchscreen.json", R"({"config":[
        {"name":"accelerate","x":100,"y":48,"width":40,"height":40,"anchorX":"right","anchorY":"top"},
        {"name":"menu","x":20,"y":48,"width":40,"height":20,"anchorX":"left","anchorY":"bottom"},
        {"name":"horn","x":20,"y":48,"width":40,"height":20,"anchorX":"middle","anchorY":"top"}]})");
    LogCapture log;
    ASSERT_TRUE(TouchLayout_Load("data/touchscreen.json", true));
    // 2400 - 100 * 3.75 = 2025: the right anchor measures to the control's left side, so the width
    // is not subtracted as well.
    EXPECT_FLOAT_EQ(gTouchLayoutPos[kWidgetAccelerate].x, 2025.0f);
    EXPECT_FLOAT_EQ(gTouchLayoutPos[kWidgetAccelerate].y, 48.0f * 1800.0f / 480.0f);
    EXPECT_FLOAT_EQ(gTouchLayoutSize[kWidgetAccelerate].x, 150.0f);
    EXPECT_FLOAT_EQ(gTouchLayoutPos[kWidgetMenu].x, 75.0f);
    // 48 * 3.75 = 180 px up from the bottom edge to the top of the control, which puts it at 1620.
    EXPECT_FLOAT_EQ(gTouchLayoutPos[kWidgetMenu].y, 1800.0f - 180.0f);
    EXPECT_TRUE(log.Contains("No found anchor mode middle"));
    // An anchor that is neither left nor right is logged and sets no x, so the zero from before
    // the load remains.
    EXPECT_FLOAT_EQ(gTouchLayoutPos[kWidgetHorn].x, 0.0f) << "left as it was";
}

// Whatever state the custom file is in, Apply has to give a whole table and a whole custom file.
// Good entries override the shipped places one by one; a missing, malformed or partly refused file
// falls back to the shipped places for the rest.
TEST_F(TouchLayout, ApplyCompletesAndRewritesTheCustomFile)
{
    struct Case {
        const char* name;
        const char* custom;  // null: none
        // Where menu must end up: 20 units * 1.5 = 30 px from the shipped file, or the pixels of
        // the custom entry where that is good.
        CVector2D menuPos;
        const char* log;
    } cases[] = {
        {"no custom file", nullptr, {30, 30}, nullptr},
        {"malformed custom file", "{\"config\": [{", {30, 30}, "is not a JSON object"},
        {"partial custom file", R"({"config":[{"name":"menu","x":900,"y":500,"width":60,"height":30}]})",
         {900, 500}, nullptr},
        {"menu refused in the custom file", R"({"config":[{"name":"menu","x":900,"y":500}]})", {30, 30},
         "entry 0 refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for every case, because the second half of the loop deletes it.
        data->Write("data/touchscreen.json", kShipped);
        std::filesystem::remove(data->Path() + "/touchscreen-custom.json");
        if (c.custom)
            data->Write("touchscreen-custom.json", c.custom);
        LogCapture log;
        TouchLayout_Apply();
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        }
        ASSERT_NE(gTouchWidgets[kWidgetMenu], nullptr);
        EXPECT_NEAR(gTouchWidgets[kWidgetMenu]->pos.x, c.menuPos.x, 1e-4);
        EXPECT_NEAR(gTouchWidgets[kWidgetMenu]->pos.y, c.menuPos.y, 1e-4);
        // No case mentions accelerate in its custom file, so it must come from the shipped one:
        // 100 units * 1.5 = 150 px from the right and bottom edges.
        EXPECT_EQ(gTouchWidgets[kWidgetAccelerate]->pos, CVector2D(1280 - 150, 720 - 150));
        for (int32_t slot = 0; slot < kTouchWidgetCount; ++slot)
            EXPECT_NE(gTouchWidgets[slot], nullptr) << slot;

        // Rewritten whole: 25 entries in id order, readable as the custom file next time.
        const nlohmann::json saved = nlohmann::json::parse(Read("touchscreen-custom.json"), nullptr, false);
        ASSERT_TRUE(saved.is_object());
        ASSERT_EQ(saved["config"].size(), size_t(kTouchLayoutCount));
        EXPECT_EQ(saved["config"][12]["name"], "menu");
        TouchLayout_Shutdown();
        // With the shipped file gone, the second Apply can take its places from the rewritten
        // custom file alone, which shows that the rewrite was complete.
        std::filesystem::remove(data->Path() + "/data/touchscreen.json");
        TouchLayout_Apply();
        // The tolerance is wider than before, since the place has now gone from pixels to units,
        // through JSON text and back.
        EXPECT_NEAR(gTouchWidgets[kWidgetMenu]->pos.x, c.menuPos.x, 1e-3);
        EXPECT_NEAR(gTouchWidgets[kWidgetMenu]->pos.y, c.menuPos.y, 1e-3);
        TouchLayout_Shutdown();
    }
}

// Without either file no control has a known place. Writing the file anyway would store them all
// at zero, and later starts would take that as the player's choice over a shipped file.
TEST_F(TouchLayout, ControlsInNeitherFileAreNotSavedAtTheCorner)
{
    LogCapture log;
    TouchLayout_Apply();  // no file at all
    EXPECT_FALSE(std::filesystem::exists(data->Path() + "/touchscreen-custom.json"));
    EXPECT_TRUE(log.Contains("25 controls in neither file")) << log.All();
    for (int32_t slot = 0; slot < kTouchWidgetCount; ++slot)
        EXPECT_NE(gTouchWidgets[slot], nullptr) << "the table is whole all the same";
    CVector2D out;
    // The widgets exist but give no input; callers can go through the table without checking
    // whether a layout was found.
    EXPECT_FALSE(WidgetGetInput(kWidgetMenu, &out));
}

// The text is checked as well as the values, because the later comparison with the file after a
// second Apply is byte for byte.
TEST_F(TouchLayout, SavedFormIsOneCompactLineWithSortedKeys)
{
    data->Write("touchscreen-custom.json", R"({"config":[)" + Entry("accelerate", 1010, 510, 90, 60) + "]}");
    data->Write("data/touchscreen.json", kShipped);
    TouchLayout_Apply();
    const std::string text = Read("touchscreen-custom.json");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // It also fixes that the factor is written as 1.0, a float, even though the entry gave none.
    EXPECT_EQ(text.rfind(R"({"config":[{"anchorX":"right","anchorY":"bottom","factor":1.0,"height":)", 0), 0u) << text;
    // No space or line break anywhere, not even at the end of the file.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    const nlohmann::json accelerate = nlohmann::json::parse(text)["config"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : accelerate.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"anchorX", "anchorY", "factor", "height", "name", "width", "x", "y"}));
    // From the pixel entry at 1.5 px a unit: 90 and 60 px give 60 and 40 units, and the distances
    // 1280 - 1010 = 270 and 720 - 510 = 210 px give 180 and 140.
    for (const auto& [key, units] : {std::pair{"width", 60.0}, std::pair{"height", 40.0}, std::pair{"x", 180.0},
                                     std::pair{"y", 140.0}})
        EXPECT_NEAR(accelerate[key].get<double>(), units, 1e-3) << key;

    // A complete custom file is read back as it is and not rewritten.
    TouchLayout_Shutdown();
    std::filesystem::remove(data->Path() + "/data/touchscreen.json");
    TouchLayout_Apply();
    // The same bytes after another Apply: reading units and saving them again must not make the
    // numbers drift from one start to the next.
    EXPECT_EQ(Read("touchscreen-custom.json"), text);
    EXPECT_NEAR(gTouchWidgets[kWidgetAccelerate]->pos.x, 1010, 1e-3);
    EXPECT_NEAR(gTouchWidgets[kWidgetAccelerate]->pos.y, 510, 1e-3);
}

// The player's layout follows the window: written at 1280 x 720, read at other sizes,
// each control keeps its distance from its nearer edges in the window's units, on screen.
// A file of the old form (this screen's pixels) is read once and written in those units.
TEST_F(TouchLayout, TheCustomLayoutFollowsTheWindowAndAnOldPixelFileIsConverted)
{
    data->Write("data/touchscreen.json", kShipped);
    // Neither entry has an anchor, which marks the file as holding pixels. The two sit near
    // opposite corners, so the conversion has to choose right and bottom for accelerate, left and
    // top for menu.
    data->Write("touchscreen-custom.json", R"({"config":[)" + Entry("accelerate", 1010, 510, 90, 60) + "," +
                                               Entry("menu", 30, 45, 60, 30) + "]}");
    {
        LogCapture log;
        TouchLayout_Apply();
        EXPECT_TRUE(log.Contains("touchscreen-custom.json holds screen pixels; written again in window units"))
            << log.All();
    }
    EXPECT_NEAR(gTouchWidgets[kWidgetAccelerate]->pos.x, 1010, 1e-3) << "read as it stands this once";
    const std::string converted = Read("touchscreen-custom.json");
    const nlohmann::json parsed = nlohmann::json::parse(converted);
    // Every saved entry needs both anchors, including those filled in from the shipped file, or
    // the next start would take the file for pixels again.
    for (const auto& entry : parsed["config"])
        EXPECT_TRUE(entry.contains("anchorX") && entry.contains("anchorY")) << entry.dump();

    // Accelerate was 270 x 210 px from the right and bottom at 1.5 px a unit, that is 180 x 140
    // units. At 1920 x 1080 this is 405 x 315 px, so its corner is at 1515, 765; at 2400 x 1800 it
    // is 675 x 525 px, giving 1725, 1275.
    const struct {
        int width, height;
        CVector2D accelerate, menu;  // top-left corners
        float unit;                  // pixels per reference unit
    } sizes[] = {
        {1920, 1080, {1920 - 270 * 1.5f, 1080 - 210 * 1.5f}, {45, 67.5f}, 2.25f},
        {1280, 720, {1010, 510}, {30, 45}, 1.5f},
        {2400, 1800, {2400 - 180 * 3.75f, 1800 - 140 * 3.75f}, {75, 112.5f}, 3.75f},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        TouchLayout_Shutdown();
        // The window changes while no layout is loaded, so the Apply below works out every place
        // for the new size.
        SkelGlobals.width = size.width;
        SkelGlobals.height = size.height;
        LogCapture log;
        TouchLayout_Apply();
        EXPECT_EQ(log.All(), "") << "nothing refused, nothing rewritten";
        const CWidget* accelerate = gTouchWidgets[kWidgetAccelerate];
        const CWidget* menu = gTouchWidgets[kWidgetMenu];
        EXPECT_NEAR(accelerate->pos.x, size.accelerate.x, 0.05f);
        EXPECT_NEAR(accelerate->pos.y, size.accelerate.y, 0.05f);
        // Sizes scale with the same unit as distances: 60 units wide for accelerate, and 20 units
        // high for menu below.
        EXPECT_NEAR(accelerate->baseSize.x, 60 * size.unit, 0.05f);
        EXPECT_NEAR(menu->pos.x, size.menu.x, 0.05f);
        EXPECT_NEAR(menu->pos.y, size.menu.y, 0.05f);
        EXPECT_NEAR(menu->baseSize.y, 20 * size.unit, 0.05f);
        // A change of window alone must not rewrite the file, or rounding at each size would
        // slowly move the player's controls.
        EXPECT_EQ(Read("touchscreen-custom.json"), converted);
    }
}

// Runs the real path: a touch event, then TableFrame, then the wrappers that game code calls with
// a slot. Menu is moved by the custom file, so a hit test still using its shipped place would fail
// here.
TEST_F(TouchLayout, TouchesHitTheControlsAtTheirLayoutPlaces)
{
    data->Write("data/touchscreen.json", kShipped);
    data->Write("touchscreen-custom.json",
                R"({"config":[{"name":"menu","x":900,"y":500,"width":60,"height":30}]})");
    TouchLayout_Apply();

    // A tap on the moved menu button presses it for its release frame only.
    Down(0, 920, 510);
    TableFrame();
    // Holding the finger down is not yet a press; the press is reported in the frame that sees the
    // release.
    EXPECT_FALSE(WidgetWasPressed(kWidgetMenu));
    Up(0);
    TableFrame();
    EXPECT_TRUE(WidgetWasPressed(kWidgetMenu));
    TableFrame();
    EXPECT_FALSE(WidgetWasPressed(kWidgetMenu));

    // Its old place is now the look area's.
    Down(0, 40, 40);
    TableFrame();
    CVector2D out;
    // The point 40, 40 lies within the shipped menu, which spans 30 to 90 across and 30 to 60
    // down. With menu moved away the look area below it takes the touch and reports the finger's
    // position.
    EXPECT_TRUE(WidgetGetInput(kWidgetLookAround, &out));
    EXPECT_EQ(out, CVector2D(40, 40));
    Up(0);
    TableFrame();
    TableFrame();
    // The release is checked after further frames, so a late press on the moved button would show
    // up as well.
    EXPECT_FALSE(WidgetWasPressed(kWidgetMenu));

    // The move region (left half, lower half) drives the stick; the look area does not see it.
    Down(1, 300, 500);
    TableFrame();
    Move(1, 350, 500);
    TableFrame();
    EXPECT_TRUE(WidgetGetInput(kWidgetMove, &out));
    EXPECT_FLOAT_EQ(out.x, 64.0f);
    // The look area starts from the same left edge and covers this point too, so the touch must
    // belong to one control and not be shared.
    EXPECT_FALSE(WidgetGetInput(kWidgetLookAround, &out));
    WidgetsOnTouchEnded(1);
    // Ending the touch directly clears the stick at once, without waiting for another TableFrame,
    // and also gives up the claim on the finger.
    EXPECT_FALSE(WidgetGetInput(kWidgetMove, &out));
    EXPECT_FALSE(Skel_IsTouchHandled(1));
}

// The radar corner lies over the HUD's radar square, 100 x 100 reference units with the
// HUD's radar style (its default), 112 x 94 without it.
TEST_F(TouchLayout, TheRadarCornerFollowsTheHudsRadarStyle)
{
    data->Write("data/touchscreen.json", kShipped);
    // The style is a global of the HUD, so it is kept here and put back after the loop for the
    // tests that follow.
    const uint8_t style = CHud::ms_radarStyle;
    const struct {
        uint8_t style;
        // In pixels at 1.5 px a unit: 100 x 100 units are 150 x 150, and 112 x 94 units are 168 x
        // 141.
        float width, height;
    } cases[] = {{1, 150.0f, 150.0f}, {0, 168.0f, 141.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        CHud::ms_radarStyle = c.style;
        // Applied anew for each style, after the style is set, because the corner takes its size
        // from the style when the table is built.
        TouchLayout_Apply();
        const CWidget* corner = gTouchWidgets[kWidgetRadarHotSpot];
        ASSERT_NE(corner, nullptr);
        EXPECT_NEAR(corner->pos.y, 78.0f, 1e-3);
        EXPECT_NEAR(corner->size.x, c.width, 1e-3);
        EXPECT_NEAR(corner->size.y, c.height, 1e-3);
        TouchLayout_Shutdown();
    }
    CHud::ms_radarStyle = style;
}

TEST_F(TouchLayout, WrappersOnMissingWidgetsAreHarmless)
{
    // Nothing has been applied, so 0 and 12 are slots without a widget, while -1 and 1000 are not
    // slots at all. Both kinds must give the same neutral answers.
    for (int32_t slot : {-1, 0, 12, 36, 37, 1000}) {
        SCOPED_TRACE(slot);
        // Starts away from zero, so the check below shows that a failed read clears the caller's
        // vector and does not leave an old value in it.
        CVector2D out(7, 7);
        EXPECT_FALSE(WidgetGetInput(slot, &out));
        EXPECT_EQ(out, CVector2D(0, 0));
        EXPECT_FALSE(WidgetWasPressed(slot));
        EXPECT_FALSE(WidgetGetTouchFlag(slot));
        EXPECT_FALSE(WidgetIsDoubleTapped(slot));
        EXPECT_EQ(WidgetGetValue(slot), 0.0f);
        EXPECT_EQ(WidgetGetTouchCount(slot), 0);
    }
    // The last id of the 25 is 24, which makes 25 the first one out of range for
    // TouchLayout_GetSize; it answers with zero.
    EXPECT_EQ(TouchLayout_FindWidgetId("hud_minus"), 24);
    EXPECT_EQ(TouchLayout_FindWidgetId(nullptr), -1);
    EXPECT_EQ(TouchLayout_GetSize(25), CVector2D(0, 0));
    // These four have nothing to compare; the test passes if they return with an empty table.
    WidgetsOnTouchEnded(0);
    DrawTouchWidgets();
    HideTouchWidgets();
    ReleaseAllWidgetTouches();
}

// KeyBoardWidgets_Get gives a different object while the table exists and the earlier one again
// after shutdown. Callers should ask for it each time and not keep a reference across Apply or
// Shutdown.
TEST_F(TouchLayout, TheTableTakesOverTheKeyboardsControlsWhileItExists)
{
    KeyBoardWidgets* before = &KeyBoardWidgets_Get();
    data->Write("data/touchscreen.json", kShipped);
    TouchLayout_Apply();
    KeyBoardWidgets& keys = KeyBoardWidgets_Get();
    EXPECT_NE(&keys, before);
    keys.HideTouchWidgets();
    EXPECT_TRUE(keys.TouchWidgetsHidden());
    EXPECT_FALSE(gTouchWidgets[kWidgetMenu]->IsEnabled());
    keys.ShowTouchWidgets();
    EXPECT_FALSE(keys.TouchWidgetsHidden());

    keys.PlaceHistoryButton(kKeyBoardOlderButton, 600, 300, 80, 40, 1);
    keys.SetWidgetEnabled(kKeyBoardOlderButton, true);
    // The point lies in the button just placed, 600 to 680 across and 300 to 340 down. The order
    // of the next steps matters: the event is drained, the touch state updated, and then the
    // widget looks at that state.
    Down(0, 620, 310);
    EventQueue_Drain();
    Skel_UpdateTouchState();
    keys.UpdateWidget(kKeyBoardOlderButton);
    Up(0);
    EventQueue_Drain();
    Skel_UpdateTouchState();
    // The press shows in the update that sees the release, so the button has to be updated once
    // with the finger down and once with it up.
    keys.UpdateWidget(kKeyBoardOlderButton);
    EXPECT_TRUE(keys.WidgetWasPressed(kKeyBoardOlderButton));
    EXPECT_FALSE(keys.WidgetWasPressed(kWidgetMenu));

    TouchLayout_Shutdown();
    EXPECT_EQ(&KeyBoardWidgets_Get(), before);
}

}  // namespace

#include "tools/worldgen/SampleWorld.h"

namespace {

// Loads the generated file as the shipped layout at three window shapes and expects no complaint
// and all controls present. Half a pixel is allowed at the right and bottom edges for rounding.
TEST_F(TouchLayout, SampleWorldShipsEveryControlOnScreen)
{
    data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2400, 1800}, std::pair{2532, 1170}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        SkelGlobals.width = w;
        SkelGlobals.height = h;
        TouchLayout_Shutdown();
        LogCapture log;
        ASSERT_TRUE(TouchLayout_Load("data/touchscreen.json", true));
        EXPECT_EQ(log.All(), "");
        for (int32_t id = 0; id < kTouchLayoutCount; ++id) {
            EXPECT_TRUE(gTouchLayoutLoaded[id]) << id;
            EXPECT_GT(gTouchLayoutSize[id].x, 0.0f) << id;
            EXPECT_LE(gTouchLayoutPos[id].x + gTouchLayoutSize[id].x, float(w) + 0.5f) << id;
            EXPECT_LE(gTouchLayoutPos[id].y + gTouchLayoutSize[id].y, float(h) + 0.5f) << id;
        }
    }
}

// The buttons a driver sees stand clear of the dashboard and of each other on windows from
// 4:3 to wide: the dashboard drawn at the bottom centre (its arrows, dial, health and fuel
// figures, 169 units of height / 448 either side of the middle, from 351 units down; the
// launch countdown's figure from 329, while accelerate or launch shows).
TEST_F(TouchLayout, SampleWorldKeepsTheDrivingButtonsOffTheDashboard)
{
    data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
    struct Box {
        float x0, y0, x1, y1;
        // Strict comparisons, so boxes that share just an edge do not meet: one ending at 100 and
        // one starting at 100 stand clear of each other.
        bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    // Shown together while driving (drive mode 0 or 3; launch stands in for accelerate in
    // mode 1, so it is checked in its place).
    const std::vector<std::string> driving = {"accelerate", "brake", "handbrake", "horn", "nitro", "hydraulic",
                                              "gun", "move_left", "move_right", "entercar", "helpin", "carcamera",
                                              "menu", "voice"};
    for (const auto& [w, h] : {std::pair{640, 360}, std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 720},
                               std::pair{1920, 1080}, std::pair{2532, 1170}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        SkelGlobals.width = w;
        SkelGlobals.height = h;
        TouchLayout_Shutdown();
        ASSERT_TRUE(TouchLayout_Load("data/touchscreen.json", true));
        // The dashboard scales with height on both axes and stays centred. At 1280 x 720, u is
        // about 1.607, so it spans about 368 to 912 across and 564 to 714 down. At 4:3 it takes a
        // larger share of the width, which leaves the buttons less room; hence the narrow windows
        // in the list.
        const float c = float(w) / 2, u = float(h) / 448;
        const Box dashboard{c - 169 * u, 351 * u, c + 169 * u, 444 * u};
        const Box countdown{c - 10 * u, 329 * u, c + 10 * u, 349 * u};
        auto box = [](const std::string& name) {
            const int32_t id = TouchLayout_FindWidgetId(name.c_str());
            // The factor scales the control from its top-left corner, so the box uses size times
            // scale. An unknown name would give id -1 and index outside the arrays, so the names
            // must be real controls.
            const CVector2D p = gTouchLayoutPos[id], sz = gTouchLayoutSize[id] * gTouchLayoutScale[id];
            return Box{p.x, p.y, p.x + sz.x, p.y + sz.y};
        };
        for (size_t i = 0; i < driving.size(); ++i) {
            EXPECT_FALSE(box(driving[i]).meets(dashboard)) << driving[i] << " covers the dashboard";
            // Starting at i + 1 checks each pair once and never a button against itself.
            for (size_t j = i + 1; j < driving.size(); ++j)
                EXPECT_FALSE(box(driving[i]).meets(box(driving[j]))) << driving[i] << " and " << driving[j];
        }
        // Launching (drive modes 1 and 2): launch or accelerate and the buttons of every seat.
        for (const std::string& pedal : {std::string("accelerate"), std::string("launch")})
            for (const std::string& name : {pedal, std::string("entercar"), std::string("helpin"),
                                            std::string("carcamera"), std::string("menu"), std::string("voice")}) {
                EXPECT_FALSE(box(name).meets(dashboard)) << name << " covers the dashboard";
                EXPECT_FALSE(box(name).meets(countdown)) << name << " covers the launch countdown";
                // The pedal is in its own list so that it is checked against the dashboard and the
                // countdown too, but its box would always meet itself.
                if (name != pedal)
                    EXPECT_FALSE(box(name).meets(box(pedal))) << name << " and " << pedal;
            }
    }
}

}  // namespace

namespace {

// The sample's steering arrows (the "Кнопки" car controls) stand above the server logo in the
// bottom-left corner (395 of 448 units down, 105 of 640 across) and the build line on its top
// edge (one line of the overlay's font, its size as the build line takes it), on windows from
// 4:3 to wide.
TEST_F(TouchLayout, SampleWorldKeepsTheSteeringArrowsOffTheServerLogo)
{
    data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
    for (const auto& [w, h] : {std::pair{640, 360}, std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 720},
                               std::pair{1920, 1080}, std::pair{2532, 1170}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        SkelGlobals.width = w;
        SkelGlobals.height = h;
        TouchLayout_Shutdown();
        ASSERT_TRUE(TouchLayout_Load("data/touchscreen.json", true));
        // The logo's top follows the height and its right side the width. At 1280 x 720 the top is
        // at about 635 and the right side at 210.
        const float logoTop = 395.17786f * float(h) / 448.0f, logoRight = 105.0f * float(w) / 640.0f;
        const float aspect = float(w) / float(h);
        // The width cancels out of the first term, leaving the height * 0.01875, which passes 13.5
        // above a height of 720. The second term is a floor of 13.5 for heights from 360 up. At
        // 720 both give 13.5, at 1080 the line is 20.25.
        const float lineSize = std::fmax(9.0f * float(w) / 640.0f * (4.0f / 3.0f) / aspect,
                                         std::fmin(13.5f, float(h) * 13.5f / 360.0f));
        // The corner the logo and the build line take, the line's height a size and a fifth.
        const float cornerTop = logoTop - 1.2f * lineSize;
        for (const char* name : {"move_left", "move_right"}) {
            const int32_t id = TouchLayout_FindWidgetId(name);
            const CVector2D p = gTouchLayoutPos[id], sz = gTouchLayoutSize[id] * gTouchLayoutScale[id];
            // The corner reaches the left and bottom edges of the window, so two comparisons are
            // enough: an arrow is clear if it starts right of the logo or ends above the build
            // line. At 1280 x 720 that line is 635.1 - 16.2, about 618.9 down.
            const bool inCorner = p.x < logoRight && p.y + sz.y > cornerTop;
            EXPECT_FALSE(inCorner) << name << " from " << p.y << " to " << p.y + sz.y << " down, the corner from "
                                   << cornerTop;
        }
    }
}

}  // namespace
