// The touch layout editor: opened by the pause menu's request, it shows one situation's
// controls to drag and rescale, and its buttons switch the set, save, reset and leave.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "hud/ChatLog.h"
#include "hud/Hud.h"
#include "src/core/Pad.h"
#include "src/core/PauseMenu.h"
#include "src/core/RenderOptions.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/touch/TouchTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

struct EditorWorld : TouchTestWorld {
    std::vector<bool> holds;
    bool PedExists() override { return true; }
    void HoldGameForEditor(bool hold) override
    {
        if (holds.empty() || holds.back() != hold)
            holds.push_back(hold);
    }
};

class TouchEditor : public TouchFixture {
protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        hudShown_ = CHud::ms_shown;
        hudHidden_ = CHud::ms_hidden;
        data = std::make_unique<TempDataDir>();
        data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchWorld_Set(&world);
        TouchLayout_Apply();
        // The pause menu covers the game, then asks for the editor and closes.
        RenderOptions::showTouchControls.store(false);
        Process();
        RenderOptions::showTouchControls.store(true);
        PauseMenu_SetState(5);
        Process();
    }
    void TearDown() override
    {
        TouchLayout_Shutdown();
        PauseMenu_Reset();
        CPad::GetPad(0)->disabled = 0;
        CHud::ms_shown = hudShown_;
        CHud::ms_hidden = hudHidden_;
        data.reset();
        TouchFixture::TearDown();
    }
    void Process(uint32_t ms = 20)
    {
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchLayout_Process();
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms);
    }
    static std::vector<int32_t> EnabledSlots()
    {
        std::vector<int32_t> on;
        for (int32_t slot = 0; slot < kTouchWidgetCount; ++slot)
            if (gTouchWidgets[slot] && gTouchWidgets[slot]->IsEnabled())
                on.push_back(slot);
        return on;
    }
    static CVector2D Centre(int32_t slot)
    {
        const CWidget* w = gTouchWidgets[slot];
        return CVector2D(w->pos.x + w->size.x / 2, w->pos.y + w->size.y / 2);
    }
    // A finger down on the widget's centre, moved by (dx, dy) 10 px a frame, lifted. (The
    // dragged control follows a frame late: a faster finger leaves it behind.)
    void Drag(int32_t slot, int dx, int dy)
    {
        const CVector2D c = Centre(slot);
        const int x = int(c.x), y = int(c.y);
        Down(0, x, y);
        Process();
        const int steps = std::max(std::abs(dx), std::abs(dy)) / 10;
        for (int step = 1; step <= steps; ++step) {
            Move(0, x + dx * step / steps, y + dy * step / steps);
            Process();
        }
        Up(0);
        Process();
        Process();
    }
    void Tap(int32_t slot) { Drag(slot, 0, 0); }

    std::unique_ptr<TempDataDir> data;
    EditorWorld world;
    bool hudShown_ = true, hudHidden_ = false;
};

TEST_F(TouchEditor, ThePauseMenusRequestOpensItWithTheOnFootSetAndHoldsThePlayer)
{
    EXPECT_TRUE(gTouchEditorActive);
    // The enter-car button switches itself off with no vehicle near.
    EXPECT_EQ(EnabledSlots(), (std::vector<int32_t>{0, 4, 5, 6, 7, 11, 12, 13, 15, 22, 31, 32, 33, 34, 35, 36}));
    EXPECT_TRUE(gTouchWidgetsVisible);
    EXPECT_EQ(world.holds, std::vector<bool>{true});

    Tap(kWidgetEditorVehicle);
    EXPECT_EQ(gTouchEditorVehicleMode, 1);
    EXPECT_EQ(EnabledSlots(),
              (std::vector<int32_t>{0, 4, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 31, 32, 33, 34, 35, 36}))
        << "the swipe strip stays from the on-foot set: only the layout's controls are switched off";
    Tap(kWidgetEditorOnFoot);
    EXPECT_EQ(gTouchEditorVehicleMode, 0);

    Tap(kWidgetEditorExit);
    EXPECT_FALSE(gTouchEditorActive);
    EXPECT_FALSE(PauseMenu_IsLayoutEditorRequested());
    EXPECT_EQ(world.holds, (std::vector<bool>{true, false}));
    Process();
    EXPECT_FALSE(gTouchWidgets[kWidgetEditorExit]->IsEnabled());
}

TEST_F(TouchEditor, ADragMovesAControlAndTheScreenEdgesStopIt)
{
    const CWidget* menu = gTouchWidgets[kWidgetMenu];
    struct Case {
        const char* name;
        int dx, dy;
        float x, y;  // where it ends, < 0: moved by (dx, dy)
    } cases[] = {
        {"moved", -300, 200, -1, -1},
        {"against the right edge", 2000, 0, 1280 - menu->size.x, -1},
        {"against the top edge", 0, -2000, -1, 0},
        {"against the left edge", -3000, 0, 0, -1},
        {"against the bottom edge", 0, 3000, -1, 720 - menu->size.y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector2D before = menu->pos;
        Drag(kWidgetMenu, c.dx, c.dy);
        // It follows the finger from the frame after it was picked up: the finger's first
        // 10 px step is not made up.
        const int steps = std::max(std::abs(c.dx), std::abs(c.dy)) / 10;
        EXPECT_FLOAT_EQ(menu->pos.x, c.x >= 0 ? c.x : before.x + float(c.dx - c.dx / steps));
        EXPECT_FLOAT_EQ(menu->pos.y, c.y >= 0 ? c.y : before.y + float(c.dy - c.dy / steps));
        EXPECT_FLOAT_EQ(menu->scale, 1.0f) << "a drag does not rescale";
    }
}

// A finger that goes on past the top edge at a slant (a desktop mouse leaves the window)
// keeps its control to the end of the drag: the control slides along the edge.
TEST_F(TouchEditor, ADiagonalDragAgainstTheTopEdgeKeepsTheControlToTheEnd)
{
    CWidget* menu = gTouchWidgets[kWidgetMenu];
    struct Case {
        const char* name;
        int dx, dy;
    } cases[] = {
        {"up and left", -900, -300},
        {"up and right", 600, -400},
        {"into the top-left corner", -1300, -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(kWidgetMenu, 0, 200);  // clear of the top edge first
        const CVector2D before = menu->pos;
        Drag(kWidgetMenu, c.dx, c.dy);
        const int steps = std::max(std::abs(c.dx), std::abs(c.dy)) / 10;
        const float wantX = std::clamp(before.x + float(c.dx - c.dx / steps), 0.0f, 1280.0f - menu->size.x);
        EXPECT_FLOAT_EQ(menu->pos.x, wantX);
        EXPECT_FLOAT_EQ(menu->pos.y, 0.0f);
    }
}

TEST_F(TouchEditor, TapsStepTheScaleAndTheLookAndMoveAreasStayPut)
{
    const CWidget* chat = gTouchWidgets[kWidgetChat];
    const CVector2D base = chat->baseSize;
    // Its left end: the editor's reset button lies over its middle.
    const int x = int(chat->pos.x + 10), y = int(chat->pos.y + 20);
    for (const float expected : {1.2f, 1.4f, 0.6f, 0.8f, 1.0f, 1.2f}) {
        Down(0, x, y);
        Process();
        Up(0);
        Process();
        Process();
        EXPECT_FLOAT_EQ(chat->scale, expected);
        EXPECT_FLOAT_EQ(chat->size.x, base.x * expected);
    }
    // A finger where only the look area lies moves nothing.
    const CVector2D look = gTouchWidgets[kWidgetLookAround]->pos;
    Down(0, 640, 360);
    Process();
    Move(0, 700, 400);
    Process();
    Up(0);
    Process();
    EXPECT_EQ(gTouchWidgets[kWidgetLookAround]->pos.x, look.x);
    EXPECT_EQ(gTouchEditorSelected, nullptr);
}

// The chat follows its region's place while the editor runs, but keeps the layout's size:
// a tap that rescales the region leaves the chat's lines as they were.
TEST_F(TouchEditor, TheChatFollowsItsRegionsPlaceAndKeepsTheLayoutsSizeWhenItIsRescaled)
{
    CWidget* chat = gTouchWidgets[kWidgetChat];
    ChatLog_InitialiseFromScreen();
    const ChatLogView before = Chat_View();
    ASSERT_GT(before.visibleLines, 2);
    const int x = int(chat->pos.x + 10), y = int(chat->pos.y + 20);
    for (int tap = 0; tap < 2; ++tap) {  // to 1.4
        Down(0, x, y);
        Process();
        Up(0);
        Process();
        Process();
    }
    ASSERT_FLOAT_EQ(chat->scale, 1.4f);
    // Dragged down by its left end too (the reset button lies over its middle).
    const float startY = chat->pos.y;
    Down(0, x, y);
    Process();
    for (int step = 1; step <= 10; ++step) {
        Move(0, x, y + 10 * step);
        Process();
    }
    Up(0);
    Process();
    ASSERT_GT(chat->pos.y, startY);
    ChatLog_Update();
    const ChatLogView& after = Chat_View();
    EXPECT_FLOAT_EQ(after.top, chat->pos.y + before.lineHeight) << "moved with the region";
    EXPECT_EQ(after.visibleLines, before.visibleLines) << "the layout's height, not the rescaled region's";
    EXPECT_FLOAT_EQ(after.areaHeight, before.areaHeight);
}

TEST_F(TouchEditor, WhileAControlIsDraggedTheEditorsButtonsDoNotAnswer)
{
    const CVector2D c = Centre(kWidgetMenu), exit = Centre(kWidgetEditorExit);
    Down(0, int(c.x), int(c.y));
    Process();
    for (int step = 1; step <= 4; ++step) {
        Move(0, int(c.x) - 10 * step, int(c.y) + 10 * step);
        Process();
    }
    ASSERT_EQ(gTouchEditorSelected, gTouchWidgets[kWidgetMenu]);
    Down(1, int(exit.x), int(exit.y));
    Process();
    Up(1);
    Process();
    Process();
    EXPECT_TRUE(gTouchEditorActive);
    Up(0);
    Process();
    Process();
    EXPECT_EQ(gTouchEditorSelected, nullptr);
}

TEST_F(TouchEditor, SaveWritesTheLayoutAndResetBringsBackTheShippedOne)
{
    CWidget* menu = gTouchWidgets[kWidgetMenu];
    const CVector2D shipped = menu->pos;
    Drag(kWidgetMenu, -200, 100);
    Tap(kWidgetMenu);
    const CVector2D moved = menu->pos;
    Tap(kWidgetEditorSave);

    std::ifstream in(data->Path() + "/touchscreen-custom.json");
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json saved = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    const nlohmann::json& entry = saved["config"][kWidgetMenu];
    EXPECT_EQ(entry["name"], "menu");
    // In the shipped file's units from the nearer edges (1.5 px each on this 1280 x 720 screen).
    EXPECT_EQ(entry["anchorX"], "right");
    EXPECT_NEAR(1280.0f - entry["x"].get<float>() * 1.5f, moved.x, 1e-3);
    EXPECT_EQ(entry["anchorY"], "top");
    EXPECT_NEAR(entry["y"].get<float>() * 720.0f / 480.0f, moved.y, 1e-3);
    EXPECT_FLOAT_EQ(entry["factor"].get<float>(), 1.2f);

    Tap(kWidgetEditorReset);
    EXPECT_FLOAT_EQ(menu->pos.x, shipped.x);
    EXPECT_FLOAT_EQ(menu->pos.y, shipped.y);
    EXPECT_FLOAT_EQ(menu->scale, 1.0f);
    // Not saved until the save button: the file keeps the moved control.
    std::ifstream again(data->Path() + "/touchscreen-custom.json");
    std::stringstream text2;
    text2 << again.rdbuf();
    EXPECT_EQ(text2.str(), text.str());
}

TEST_F(TouchEditor, TheGamesOwnWorldFreezesThePadWhileItRuns)
{
    TouchWorld_Set(nullptr);
    Process();
    EXPECT_NE(CPad::GetPad(0)->disabled & 0x20, 0);
    Tap(kWidgetEditorExit);
    EXPECT_EQ(CPad::GetPad(0)->disabled & 0x20, 0);
}

// The HUD and the radar hide while the editor runs; leaving shows both again, even when
// the server had hidden them before.
TEST_F(TouchEditor, TheGamesOwnWorldHidesTheHudAndRadarUntilTheEditorIsLeft)
{
    CHud::SetShownByServer(false);
    TouchWorld_Set(nullptr);
    Process();
    EXPECT_FALSE(CHud::ms_shown);
    EXPECT_TRUE(CHud::ms_hidden) << "the radar map is hidden";
    Tap(kWidgetEditorExit);
    EXPECT_TRUE(CHud::ms_shown);
    EXPECT_FALSE(CHud::ms_hidden);
}

// A control dragged into the top-left corner, where the radar sits, and saved is there
// again when the game starts next with the same files.
TEST_F(TouchEditor, AControlMovedIntoTheRadarsCornerAndSavedIsThereAfterARestart)
{
    const CVector2D shipped = gTouchWidgets[kWidgetMenu]->pos;
    ASSERT_GT(shipped.x + shipped.y, 0.0f);
    Drag(kWidgetMenu, -1300, 0);
    Drag(kWidgetMenu, 0, -100);
    ASSERT_FLOAT_EQ(gTouchWidgets[kWidgetMenu]->pos.x, 0.0f);
    ASSERT_FLOAT_EQ(gTouchWidgets[kWidgetMenu]->pos.y, 0.0f);
    Tap(kWidgetEditorSave);
    Tap(kWidgetEditorExit);

    TouchLayout_Shutdown();
    TouchLayout_Apply();
    ASSERT_NE(gTouchWidgets[kWidgetMenu], nullptr);
    EXPECT_FLOAT_EQ(gTouchWidgets[kWidgetMenu]->pos.x, 0.0f);
    EXPECT_FLOAT_EQ(gTouchWidgets[kWidgetMenu]->pos.y, 0.0f);
    EXPECT_FLOAT_EQ(gTouchWidgets[kWidgetMenu]->scale, 1.0f);
}

}  // namespace
