// The touch layout and the widget table.
//   1. Module state and names
//   2. Reading and writing the layout files
//   3. Building the widget table
//   4. Queries and whole-table operations
//   5. The chat keyboard's controls

#include "src/touch/TouchLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hud/Hud.h"
#include "hud/KeyBoardWidgets.h"
#include "hud/Speedometer.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"
#include "src/touch/WidgetButton.h"
#include "src/touch/WidgetRegion.h"
#include "streaming/FileMgr.h"

// ---- 1. Module state and names ------------------------------------------------------

CWidget* gTouchWidgets[kTouchWidgetCount] = {};
CVector2D gTouchLayoutPos[kTouchWidgetCount] = {};
CVector2D gTouchLayoutSize[kTouchWidgetCount] = {};
float gTouchLayoutScale[kTouchWidgetCount] = {};
bool gTouchLayoutLoaded[kTouchLayoutCount] = {};
int32_t gTouchUpdateOrder[kTouchWidgetCount] = {};
bool gTouchWidgetsVisible = false;
bool gTouchEditorActive = false;
CWidget* gTouchEditorSelected = nullptr;
int32_t gTouchEditorVehicleMode = 0;
int32_t gTouchSteeringMode = 0;
bool gTouchHideAccelerate = false, gTouchHideAll = false, gTouchShowBaton = false, gTouchShowHelpIn = false;
uint8_t gBatonToggle = 0;
const Sprite2dColour gTouchPressedColour = {153, 204, 153, 255};

namespace {

constexpr const char* kTouchLayoutNames[kTouchLayoutCount] = {
    "accelerate", "entercar", "move",      "lookaround", "chat",       "aim_melee_gun",     "gun",
    "gun_two",    "brake",    "handbrake", "horn",       "passengerentercar", "menu",       "voice",
    "carcamera",  "baton",    "helpin",    "move_left",  "move_right", "launch",            "nitro",
    "hydraulic",  "dive",     "hud_plus",  "hud_minus",
};

// A finger on two widgets goes to the earlier one; the look region comes last.
constexpr int32_t kTouchUpdateOrder[kTouchWidgetCount] = {28, 29, 30, 14, 27, 26, 25, 31, 13, 12, 19, 20, 21,
                                                          0,  22, 23, 24, 1,  8,  9,  10, 11, 5,  6,  7,  15,
                                                          16, 2,  17, 18, 35, 36, 33, 34, 32, 4,  3};

constexpr const char* kTouchCustomFile = "touchscreen-custom.json";
constexpr const char* kTouchShippedFile = "data/touchscreen.json";
// A layout factor outside this is a bad entry's.
constexpr float kTouchMinFactor = 0.1f, kTouchMaxFactor = 4.0f;
// A saved position may stand this far past the screen's edge (float rounding of the
// editor's own placement).
constexpr float kTouchFitSlack = 0.5f;
// Controls whose shipped place had to be fitted to this screen: such a place is not
// written to the custom file, which would keep it after the screen or the file changed.
bool gTouchLayoutFitted[kTouchLayoutCount] = {};
// The custom file held entries in screen pixels (its old form, without anchors): it is
// written again in the window's units once read.
bool gTouchLayoutPixelEntries = false;

float ScreenW() { return float(SkelGlobals.width); }
float ScreenH() { return float(SkelGlobals.height); }

// 640-wide reference units to pixels, and 480-high ones through the HUD's scale.
float RefX(float v) { return v * ScreenW() / 640.0f * 1.3333334f / Hud_GetScreenAspect(); }
float RefY(float v) { return Hud_GetAspectScale(v * ScreenH() / 480.0f); }

bool TouchNumber(const nlohmann::json& entry, const char* key, float* out)
{
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number())
        return false;
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1.0e6)
        return false;
    *out = float(v);
    return true;
}

// Keeps a control's rectangle (its drawn, scaled size) on the screen; true when anything
// had to change.
bool ClampToScreen(int32_t id)
{
    const float w = std::max(ScreenW(), 0.0f), h = std::max(ScreenH(), 0.0f);
    const float oldFactor = gTouchLayoutScale[id];
    const CVector2D oldSize = gTouchLayoutSize[id], oldPos = gTouchLayoutPos[id];
    float& factor = gTouchLayoutScale[id];
    factor = std::clamp(factor, kTouchMinFactor, kTouchMaxFactor);
    CVector2D& size = gTouchLayoutSize[id];
    size.x = std::clamp(size.x, 0.0f, w / factor);
    size.y = std::clamp(size.y, 0.0f, h / factor);
    CVector2D& pos = gTouchLayoutPos[id];
    pos.x = std::clamp(pos.x, 0.0f, std::max(w - size.x * factor, 0.0f));
    pos.y = std::clamp(pos.y, 0.0f, std::max(h - size.y * factor, 0.0f));
    return factor != oldFactor || !(size == oldSize) || !(pos == oldPos);
}

// A reference entry's place in pixels: the 640 x 480 frame measured from its anchored
// edges, so that it follows the window. An anchor that is not one of the four words is
// logged and leaves that coordinate as it was in pos.
void ReferencePlace(const std::string& ax, const std::string& ay, float x, float y, float width, float height,
                    CVector2D* pos, CVector2D* size)
{
    const float off = SkelSafeAreaOffset;
    *size = CVector2D(RefX(width), RefY(height));
    if (ax == "left")
        pos->x = off + RefX(x);
    else if (ax == "right")
        pos->x = ScreenW() - RefX(x) - off;
    else
        DebugLog("[Debug]: No found anchor mode %.32s\n", ax.c_str());
    if (ay == "top")
        pos->y = y * ScreenH() / 480.0f;
    else if (ay == "bottom")
        pos->y = ScreenH() - RefY(y);
    else
        DebugLog("[Debug]: No found anchor mode %.32s\n", ay.c_str());
}

std::string TouchText(const nlohmann::json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : "";
}

// A custom entry is the player's own placement: taken only as it stands, a visible
// control within the screen. One that would need fitting is refused, so that the shipped
// place stands in for it instead of a squeezed or empty control.
bool FitsScreen(float x, float y, float width, float height, float factor)
{
    const float w = ScreenW(), h = ScreenH();
    return factor >= kTouchMinFactor && factor <= kTouchMaxFactor && width > 0 && height > 0 && x >= -kTouchFitSlack &&
           y >= -kTouchFitSlack && x + width * factor <= w + kTouchFitSlack &&
           y + height * factor <= h + kTouchFitSlack;
}

}  // namespace

int32_t TouchLayout_FindWidgetId(const char* name)
{
    if (!name)
        return -1;
    for (int32_t id = 0; id < kTouchLayoutCount; ++id)
        if (std::strcmp(name, kTouchLayoutNames[id]) == 0)
            return id;
    return -1;
}

CVector2D TouchLayout_GetSize(int32_t id)
{
    if (id < 0 || id >= kTouchLayoutCount)
        return CVector2D(0.0f, 0.0f);
    return gTouchLayoutSize[id];
}

// ---- 2. Reading and writing the layout files ----------------------------------------

bool TouchLayout_Load(const char* path, bool reference)
{
    std::vector<uint8_t> buffer(kTouchLayoutFileMaxBytes);
    const int32_t length = CFileManager::LoadFile(path, buffer.data(), int32_t(buffer.size()), "r");
    if (length < 0)
        return false;
    const nlohmann::json root =
        nlohmann::json::parse(buffer.begin(), buffer.begin() + length, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        DebugLog("[Debug]: touch layout %s is not a JSON object, ignored\n", path);
        return false;
    }
    const auto config = root.find("config");
    if (config == root.end())
        return true;
    if (!config->is_array()) {
        DebugLog("[Debug]: touch layout %s: \"config\" is not a list, ignored\n", path);
        return false;
    }
    int32_t index = -1;
    for (const nlohmann::json& entry : *config) {
        ++index;
        const auto name = entry.is_object() ? entry.find("name") : entry.end();
        float x = 0, y = 0, width = 0, height = 0, factor = 1.0f;
        if (!entry.is_object() || name == entry.end() || !name->is_string() || !TouchNumber(entry, "x", &x) ||
            !TouchNumber(entry, "y", &y) || !TouchNumber(entry, "width", &width) ||
            !TouchNumber(entry, "height", &height) || (entry.contains("factor") && !TouchNumber(entry, "factor", &factor))) {
            DebugLog("[Debug]: touch layout %s: entry %d refused\n", path, index);
            continue;
        }
        const std::string& text = name->get_ref<const std::string&>();
        const int32_t id = TouchLayout_FindWidgetId(text.c_str());
        if (id < 0) {
            DebugLog("[Debug]: Widget not found %.64s\n", text.c_str());
            continue;
        }
        // The first entry of a name wins, and entries taken from another file stay.
        if (gTouchLayoutLoaded[id])
            continue;
        const std::string ax = TouchText(entry, "anchorX"), ay = TouchText(entry, "anchorY");
        if (reference) {
            gTouchLayoutLoaded[id] = true;
            gTouchLayoutScale[id] = factor;
            ReferencePlace(ax, ay, x, y, width, height, &gTouchLayoutPos[id], &gTouchLayoutSize[id]);
            gTouchLayoutFitted[id] = ClampToScreen(id);
            continue;
        }
        // The player's entries follow the window as the shipped ones do (anchored 640 x 480
        // units); an entry without anchors is in the old form, this screen's pixels.
        CVector2D pos(x, y), size(width, height);
        const bool anchored = entry.contains("anchorX") || entry.contains("anchorY");
        if (anchored) {
            if ((ax != "left" && ax != "right") || (ay != "top" && ay != "bottom")) {
                DebugLog("[Debug]: touch layout %s: entry %d refused: %.64s is not anchored left or right, top or "
                         "bottom\n",
                         path, index, text.c_str());
                continue;
            }
            ReferencePlace(ax, ay, x, y, width, height, &pos, &size);
        }
        if (!FitsScreen(pos.x, pos.y, size.x, size.y, factor)) {
            DebugLog("[Debug]: touch layout %s: entry %d refused: %.64s does not fit the screen\n", path, index,
                     text.c_str());
            continue;
        }
        gTouchLayoutPixelEntries = gTouchLayoutPixelEntries || !anchored;
        gTouchLayoutLoaded[id] = true;
        gTouchLayoutScale[id] = factor;
        gTouchLayoutPos[id] = pos;
        gTouchLayoutSize[id] = size;
        gTouchLayoutFitted[id] = false;
        ClampToScreen(id);  // within the slack FitsScreen allows
    }
    return true;
}

void TouchLayout_Save(const char* path)
{
    // In the shipped file's units, from the nearer edges (by the control's centre), so
    // that a window of another size puts each control where the player put it.
    const float off = SkelSafeAreaOffset;
    const float unitX = RefX(1.0f), unitY = RefY(1.0f);
    nlohmann::json list = nlohmann::json::array();
    for (int32_t id = 0; id < kTouchLayoutCount; ++id) {
        const CWidget* w = gTouchWidgets[id];
        const CVector2D pos = w ? w->pos : gTouchLayoutPos[id];
        const CVector2D base = w ? w->baseSize : gTouchLayoutSize[id];
        const float factor = w ? w->scale : gTouchLayoutScale[id];
        const bool left = pos.x + base.x * factor * 0.5f < ScreenW() * 0.5f;
        const bool top = pos.y + base.y * factor * 0.5f < ScreenH() * 0.5f;
        const float x = left ? (pos.x - off) / unitX : (ScreenW() - off - pos.x) / unitX;
        const float y = top ? pos.y * 480.0f / ScreenH() : (ScreenH() - pos.y) / unitY;
        // Keys in this order: the object keeps its keys sorted.
        list.push_back({{"anchorX", left ? "left" : "right"},
                        {"anchorY", top ? "top" : "bottom"},
                        {"factor", double(factor)},
                        {"height", double(base.y / unitY)},
                        {"name", kTouchLayoutNames[id]},
                        {"width", double(base.x / unitX)},
                        {"x", double(x)},
                        {"y", double(y)}});
    }
    const std::string text = nlohmann::json{{"config", list}}.dump();
    const int32_t handle = CFileManager::OpenFile(path, "w");
    if (!handle) {
        DebugLog("[Debug]: touch layout %s cannot be written\n", path);
        return;
    }
    if (CFileManager::Write(handle, text.data(), int32_t(text.size())) != int32_t(text.size()))
        DebugLog("[Debug]: touch layout %s written short\n", path);
    CFileManager::CloseFile(handle);
}

// ---- 3. Building the widget table ---------------------------------------------------

namespace {

// Section 5: the table takes over the chat keyboard's controls while it exists.
void TouchLayout_InstallKeyBoardWidgets();
void TouchLayout_RemoveKeyBoardWidgets();

CVector2D LayoutPos(int32_t id) { return gTouchLayoutPos[id]; }
CVector2D LayoutSize(int32_t id) { return gTouchLayoutSize[id]; }

CWidgetButton* PlainButton(int32_t id, const char* texture, int32_t scaleFrom, bool pressedTint)
{
    constexpr Sprite2dColour kWhite = {255, 255, 255, 255};
    return new CWidgetButton(texture, LayoutPos(id), LayoutSize(id), pressedTint ? gTouchPressedColour : kWhite,
                             scaleFrom < 0 ? 1.0f : gTouchLayoutScale[scaleFrom]);
}

CWidgetButton* FixedButton(const char* texture, CVector2D pos, CVector2D size)
{
    auto* button = new CWidgetButton(texture, pos, size, Sprite2dColour{255, 255, 255, 255}, 1.0f);
    button->movable = false;
    return button;
}

void CreateWidgets()
{
    const Sprite2dColour tint = gTouchPressedColour, white = {255, 255, 255, 255};
    const float off = SkelSafeAreaOffset;
    CWidget** w = gTouchWidgets;
    w[kWidgetAccelerate] = new CWidgetButtonAccelerate(LayoutPos(0), LayoutSize(0), tint, gTouchLayoutScale[0]);
    w[kWidgetEnterCar] = new CWidgetButtonEnterCar(LayoutPos(1), LayoutSize(1), tint, gTouchLayoutScale[0]);
    w[kWidgetMove] = new CWidgetRegionMove(nullptr, LayoutPos(2), LayoutSize(2));
    w[kWidgetLookAround] = new CWidgetRegionLookAround(nullptr, LayoutPos(3), LayoutSize(3));
    w[kWidgetChat] = new CWidgetRegionChat(nullptr, LayoutPos(4), LayoutSize(4));
    w[kWidgetAimMeleeGun] = new CWidgetButtonMeleeAimGun(LayoutPos(5), LayoutSize(5), tint, gTouchLayoutScale[5]);
    w[kWidgetGun] = new CWidgetButtonGun("shoot", LayoutPos(6), LayoutSize(6), tint, gTouchLayoutScale[6]);
    w[kWidgetGunTwo] = new CWidgetButtonGun("shoot", LayoutPos(7), LayoutSize(7), tint, gTouchLayoutScale[7]);
    w[kWidgetBrake] = PlainButton(8, "brake", 8, true);
    w[kWidgetHandbrake] = PlainButton(9, "handbrake", 9, true);
    w[kWidgetHorn] = PlainButton(10, "horn", 10, true);
    w[kWidgetEnterPassenger] =
        new CWidgetButtonEnterPassenger("WidgetGetIn", LayoutPos(11), LayoutSize(11), tint, gTouchLayoutScale[11]);
    w[kWidgetMenu] = PlainButton(12, "hud_menu", -1, false);
    w[kWidgetVoice] = PlainButton(13, "off_micro", 9, false);
    w[kWidgetVoice]->SetAltTexture("micro_active");
    w[kWidgetCarCamera] = PlainButton(14, "cam-toggle", 14, false);
    w[kWidgetBaton] = PlainButton(15, "nbaton_widget", 15, true);
    w[kWidgetHelpIn] = PlainButton(16, "helpin_widget", 16, true);
    w[kWidgetMoveLeft] = PlainButton(17, "hud_arrow_left", 9, true);
    w[kWidgetMoveRight] = PlainButton(18, "hud_arrow_right", 9, true);
    w[kWidgetLaunch] = PlainButton(19, "speedo_lwidget", 19, true);
    w[kWidgetNitro] = PlainButton(20, "hud_nitro", 20, true);
    w[kWidgetHydraulic] = new CWidgetButtonHydraulic(LayoutPos(21), LayoutSize(21), tint, gTouchLayoutScale[21]);
    w[kWidgetDive] = PlainButton(22, "hud_dive", 22, true);
    w[kWidgetPlus] = PlainButton(23, "hud_plus", 23, true);
    w[kWidgetMinus] = PlainButton(24, "hud_minus", 24, true);

    // Over the HUD's radar: its square with the radar style, else a wider, lower corner.
    const CVector2D radarCorner = CHud::ms_radarStyle ? CVector2D(RefX(100), RefY(100)) : CVector2D(RefX(112), RefY(94));
    w[kWidgetRadarHotSpot] = FixedButton(nullptr, CVector2D(off + RefX(110), RefY(52)), radarCorner);
    for (int32_t slot : {kWidgetHistoryNewer, kWidgetHistoryOlder}) {
        auto* arrow = new CWidgetButtonKeyboardHistory(CVector2D(0, 0), CVector2D(0, 0), white);
        arrow->movable = false;
        arrow->SetDirection(slot == kWidgetHistoryOlder ? 1 : 0);
        w[slot] = arrow;
    }
    // Over the speedometer's buttons: the left arrow, the right arrow, the dial.
    for (auto [slot, kind] : {std::pair{kWidgetSpeedo2, kSpeedoButtonLeft}, std::pair{kWidgetSpeedo1, kSpeedoButtonRight},
                              std::pair{kWidgetSpeedo3, kSpeedoButtonDial}}) {
        const CRect r = Speedometer_GetButtonRect(kind);
        w[slot] = FixedButton(nullptr, CVector2D(r.left, r.top),
                              CVector2D(std::fabs(r.right - r.left), std::fabs(r.bottom - r.top)));
    }
    w[kWidgetSwipe] = FixedButton(nullptr, CVector2D(off + RefX(20), RefY(99)), CVector2D(RefX(114), RefY(62)));
    w[kWidgetSwipe]->keepWhileOutside = true;

    const float bw = RefX(110), bh = RefY(32), gap = RefX(10), c = ScreenW() * 0.5f;
    const CVector2D editorSize(bw, bh);
    w[kWidgetEditorReset] = FixedButton("gui_te_reset", CVector2D(c - 1.5f * bw - gap, RefY(30)), editorSize);
    w[kWidgetEditorSave] = FixedButton("gui_te_save", CVector2D(c - 0.5f * bw, RefY(30)), editorSize);
    w[kWidgetEditorExit] = FixedButton("gui_te_exit", CVector2D(c + 0.5f * bw + gap, RefY(30)), editorSize);
    w[kWidgetEditorVehicle] = FixedButton("gui_te_trans", CVector2D(c - bw - 0.5f * gap, RefY(40) + bh), editorSize);
    w[kWidgetEditorOnFoot] = FixedButton("gui_te_walk", CVector2D(c + 0.5f * gap, RefY(40) + bh), editorSize);

    for (int32_t slot : {kWidgetAccelerate, kWidgetBrake, kWidgetHandbrake, kWidgetMoveLeft, kWidgetMoveRight})
        w[slot]->stealsTouch = true;
    w[kWidgetMove]->movable = false;
    w[kWidgetLookAround]->movable = false;
}

}  // namespace

void TouchLayout_Apply()
{
    TouchLayout_Shutdown();
    gTouchLayoutPixelEntries = false;
    const bool custom = TouchLayout_Load(kTouchCustomFile, false);
    if (!custom)
        TouchLayout_Load(kTouchShippedFile, true);
    bool save = !custom;
    // A file of the old form is read once, then kept in the units that follow the window.
    if (gTouchLayoutPixelEntries) {
        DebugLog("[Debug]: touch layout: %s holds screen pixels; written again in window units\n", kTouchCustomFile);
        save = true;
    }
    for (int32_t id = 0; id < kTouchLayoutCount; ++id) {
        if (gTouchLayoutLoaded[id])
            continue;
        // Fills only the ids still missing.
        TouchLayout_Load(kTouchShippedFile, true);
        save = true;
        break;
    }
    // A control in neither file sits at (0, 0) with no size; saved so, it would stay
    // there after the shipped file came back.
    const int32_t missing = int32_t(std::count(std::begin(gTouchLayoutLoaded), std::end(gTouchLayoutLoaded), false));
    if (missing > 0 && save) {
        DebugLog("[Debug]: touch layout: %d controls in neither file, %s not written\n", missing, kTouchCustomFile);
        save = false;
    }
    // A place the reader had to fit to this screen is not the layout's: not written either.
    const int32_t fitted = int32_t(std::count(std::begin(gTouchLayoutFitted), std::end(gTouchLayoutFitted), true));
    if (fitted > 0 && save) {
        DebugLog("[Debug]: touch layout: %d shipped controls fitted to the screen, %s not written\n", fitted,
                 kTouchCustomFile);
        save = false;
    }
    // The widgets' textures in their full images from the first frame on.
    TextureDatabaseRuntime::FlushStreaming();
    CreateWidgets();
    std::copy(std::begin(kTouchUpdateOrder), std::end(kTouchUpdateOrder), gTouchUpdateOrder);
    ShowOnFootWidgets();
    TextureDatabaseRuntime::FlushStreaming();
    TouchLayout_InstallKeyBoardWidgets();
    if (save)
        TouchLayout_Save(kTouchCustomFile);
}

void TouchLayout_UpdateWidgets()
{
    for (int32_t slot : gTouchUpdateOrder)
        if (slot >= 0 && slot < kTouchWidgetCount && gTouchWidgets[slot])
            gTouchWidgets[slot]->Update();
}

// ---- 4. Queries and whole-table operations ------------------------------------------

namespace {

CWidget* WidgetAt(int32_t slot) { return slot >= 0 && slot < kTouchWidgetCount ? gTouchWidgets[slot] : nullptr; }

}  // namespace

bool WidgetGetInput(int32_t slot, CVector2D* out)
{
    CWidget* w = WidgetAt(slot);
    if (!w) {
        *out = CVector2D(0.0f, 0.0f);
        return false;
    }
    return w->GetInput(out);
}
bool WidgetWasPressed(int32_t slot) { CWidget* w = WidgetAt(slot); return w && w->WasPressed(); }
bool WidgetGetTouchFlag(int32_t slot) { CWidget* w = WidgetAt(slot); return w && w->GetTouchFlag(); }
bool WidgetIsDoubleTapped(int32_t slot) { CWidget* w = WidgetAt(slot); return w && w->IsDoubleTapped(); }
float WidgetGetValue(int32_t slot) { CWidget* w = WidgetAt(slot); return w ? w->GetValue() : 0.0f; }
int32_t WidgetGetTouchCount(int32_t slot) { CWidget* w = WidgetAt(slot); return w ? w->GetTouchCount() : 0; }

void WidgetsOnTouchEnded(int32_t touchSlot)
{
    for (CWidget* w : gTouchWidgets)
        if (w)
            w->OnTouchEnded(touchSlot);
}

void DrawTouchWidgets()
{
    if (!gTouchWidgetsVisible)
        return;
    for (CWidget* w : gTouchWidgets)
        if (w)
            w->Draw();
}

void ShowTouchWidgets() { gTouchWidgetsVisible = true; }

void HideTouchWidgets()
{
    // Hidden widgets are not drawn, so they have nothing to fade out from: a fade left
    // running would play once the controls show again, every switched-off control flashing
    // up and fading.
    for (CWidget* w : gTouchWidgets)
        if (w) {
            w->SetEnabled(false);
            w->EndFade();
        }
    gTouchWidgetsVisible = false;
}

void ReleaseAllWidgetTouches()
{
    for (CWidget* w : gTouchWidgets)
        if (w)
            w->ReleaseTouches();
}

void ResetTouchWidgetFlags()
{
    gTouchShowHelpIn = false;
    gTouchShowBaton = false;
    gBatonToggle = 0;
    gTouchHideAccelerate = false;
    gTouchHideAll = false;
}

void SetTouchSteeringMode(int32_t mode) { gTouchSteeringMode = mode; }

// ---- 5. The chat keyboard's controls ------------------------------------------------

namespace {

// The keyboard's history buttons and hide/show go to the widget table.
class TouchLayoutKeyBoardWidgets : public KeyBoardWidgets {
public:
    void ReleaseAllWidgetTouches() override { ::ReleaseAllWidgetTouches(); }
    void HideTouchWidgets() override { ::HideTouchWidgets(); }
    void ShowTouchWidgets() override { ::ShowTouchWidgets(); }
    bool TouchWidgetsHidden() override { return !gTouchWidgetsVisible; }
    void PlaceHistoryButton(int32_t slot, float x, float y, float width, float height, int32_t direction) override
    {
        auto* arrow = dynamic_cast<CWidgetButtonKeyboardHistory*>(History(slot));
        if (!arrow)
            return;
        arrow->pos = CVector2D(x, y);
        arrow->baseSize = CVector2D(width, height);
        arrow->SetScale(1.0f);
        arrow->SetDirection(direction);
    }
    void SetWidgetEnabled(int32_t slot, bool enabled) override
    {
        if (CWidget* w = History(slot))
            w->SetEnabled(enabled);
    }
    void UpdateWidget(int32_t slot) override
    {
        if (CWidget* w = History(slot))
            w->Update();
    }
    void DrawWidget(int32_t slot) override
    {
        if (CWidget* w = History(slot))
            w->Draw();
    }
    bool WidgetWasPressed(int32_t slot) override
    {
        CWidget* w = History(slot);
        return w && w->WasPressed();
    }

private:
    static CWidget* History(int32_t slot)
    {
        return slot == kWidgetHistoryNewer || slot == kWidgetHistoryOlder ? gTouchWidgets[slot] : nullptr;
    }
};

std::unique_ptr<TouchLayoutKeyBoardWidgets> gTouchKeyBoardWidgets;

void TouchLayout_InstallKeyBoardWidgets()
{
    gTouchKeyBoardWidgets = std::make_unique<TouchLayoutKeyBoardWidgets>();
    KeyBoardWidgets_Set(gTouchKeyBoardWidgets.get());
}

void TouchLayout_RemoveKeyBoardWidgets()
{
    if (!gTouchKeyBoardWidgets)
        return;
    KeyBoardWidgets_Set(nullptr);
    gTouchKeyBoardWidgets.reset();
}

}  // namespace

void TouchLayout_Shutdown()
{
    TouchLayout_RemoveKeyBoardWidgets();
    for (CWidget*& w : gTouchWidgets) {
        delete w;
        w = nullptr;
    }
    std::fill(std::begin(gTouchLayoutPos), std::end(gTouchLayoutPos), CVector2D(0.0f, 0.0f));
    std::fill(std::begin(gTouchLayoutSize), std::end(gTouchLayoutSize), CVector2D(0.0f, 0.0f));
    std::fill(std::begin(gTouchLayoutScale), std::end(gTouchLayoutScale), 0.0f);
    std::fill(std::begin(gTouchLayoutLoaded), std::end(gTouchLayoutLoaded), false);
    std::fill(std::begin(gTouchLayoutFitted), std::end(gTouchLayoutFitted), false);
    gTouchLayoutPixelEntries = false;
    std::fill(std::begin(gTouchUpdateOrder), std::end(gTouchUpdateOrder), -1);
    gTouchWidgetsVisible = false;
    gTouchEditorActive = false;
    gTouchEditorSelected = nullptr;
    gTouchEditorVehicleMode = 0;
    gChatTapStart[0] = gChatTapStart[1] = 0;
    ResetTouchWidgetFlags();
    TouchControls_Reset();
}
