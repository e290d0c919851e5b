// The radar's two drawn forms (Radar.h): the minimap, a circle of 100 design units near
// the HUD's top left with the tiles around the player turned with the camera, the zones,
// the blips and the player's own sprite; and the full-screen map of all 144 tiles with
// zoom and pan by touch, where a tap sets or clears the waypoint.
//
//  1. State, screen units
//  2. Sprites and tiles
//  3. Transforms and clipping
//  4. Minimap
//  5. Blips
//  6. Full-screen map and its touches

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "hud/Hud.h"
#include "hud/HudScreen.h"
#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Raster.h"
#include "src/fakerw/fake.h"
#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetWorldPools.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Game.h"
#include "src/core/PauseMenu.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/renderer/Radar.h"
#include "src/renderer/RouteDisplay.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/RouteNodes.h"

// ---- 1. State, screen units ----

float CRadar::ms_range = 350.0f;
// Radar space is what WorldToRadar makes from these: the origin subtracted, the range divided out,
// then the turn, so 1 is the minimap's rim. Draw overwrites origin, range and turn for the map and
// does not put them back, so SetupRadarView has to run before the minimap is drawn again.
CVector2D CRadar::ms_origin{0.0f, 0.0f};
float CRadar::ms_sin = 0.0f, CRadar::ms_cos = 1.0f;
bool CRadar::ms_mapMode = false;
float CRadar::ms_mapZoom = 1.0f, CRadar::ms_mapOffsetX = 0.0f, CRadar::ms_mapOffsetY = 0.0f;

namespace {

// The world runs from -3000 to 3000 on both axes, and 6000 / 500 gives the 12 by 12 sections that
// the tiles cover.
constexpr float kWorldHalf = 3000.0f, kSection = 500.0f;
constexpr float kPi = 3.14159265f;
constexpr Sprite2dColour kWhite{255, 255, 255, 255};
constexpr int32_t kCentreIcon = 2, kArrowIcon = 3;
// A circle of this many sides bounds the minimap's tiles and zones.
constexpr int32_t kCircleSides = 32;
// Cutting a convex polygon by one straight edge adds at most one point. The square cut leaves up
// to 8 points and the 32 circle sides up to 32 more, so 40 is the most needed and 8 are spare.
constexpr int32_t kMaxClipPoints = 8 + kCircleSides + 8;

Sprite2d gRadarSprites[CRadar::kSprites];
Sprite2d gRadarTiles[CRadar::kTiles];
// True once a load has been tried, even if it found no picture, so a missing tile is not looked up
// again on each draw.
bool gTileLoaded[CRadar::kTiles] = {};
bool gTileUsed[CRadar::kTiles] = {};
// This pointer keeps the reference from the texture's creation; the waypoint sprite holds a second
// one. Shutdown gives up both.
rw::Texture* gMadeWaypoint = nullptr;  // built when the dictionary lacks one

uint32_t gZoneFlashTime = 0;
bool gZoneFlashOn = false;
uint32_t gArrowBlinkTime = 0;
bool gArrowBlinkOn = false;

// What the map's touch handling remembers from one frame to the next. The positions are screen
// pixels.
struct MapTouches {
    // Where the first finger went down; an x of 0 means no press is waiting to become a tap.
    CVector2D tap{0.0f, 0.0f};
    CVector2D one{0.0f, 0.0f};
    CVector2D two{0.0f, 0.0f};
    // Finger spacing in the previous two-finger frame, 0 when there was none, which keeps a new
    // pinch from changing the zoom in its first frame.
    float distance = 0.0f;
    bool oneKnown = false, twoKnown = false;
};
MapTouches gMapTouches;

// ---- 2. Sprites and tiles ----

// Icon numbers of the sprites in load order: icon 1 is never loaded, 2..40 are the first
// 39 names, 41 the waypoint, 42..63 the rest.
const char* const kSpriteNames[CRadar::kSprites] = {
    nullptr, nullptr, "radar_centre", "arrow", "radar_north", "radar_icon05", "radar_icon06", "radar_icon07",
    "radar_icon08", "radar_icon09", "radar_icon10", "radar_icon11", "radar_icon12", "radar_icon13", "radar_icon14",
    "radar_icon15", "radar_icon16", "radar_icon17", "radar_icon18", "radar_icon19", "radar_icon20", "radar_icon21",
    "radar_hospital", "radar_icon23", "radar_icon24", "radar_icon25", "radar_icon26", "radar_icon27",
    "radar_icon28", "radar_icon29", "radar_police", "radar_propertyG", "radar_propertyR", "radar_race",
    "radar_icon34", "radar_saveGame", "radar_icon36", "radar_qmark", "radar_icon38", "radar_icon39",
    "radar_icon40", "radar_waypoint", "radar_icon42", "radar_icon43", "radar_icon44", "radar_icon45",
    "radar_icon46", "radar_icon47", "radar_icon48", "radar_icon49", "radar_icon50", "radar_icon51", "radar_cash",
    "radar_Flag", "radar_gym", "radar_impound", "radar_icon56", "radar_runway", "radar_gangB", "radar_gangP",
    "radar_gangY", "radar_gangN", "radar_gangG", "radar_spray"};

// The waypoint drawn by hand: a clear centre in a black ring, a red ring and a black
// border with cut corners. Rows from the top: D black, R red, C clear.
rw::Texture* MakeWaypointTexture()
{
    if (rw::Engine::state() != rw::ENGINE_STARTED || !rw::Engine::device())
        return nullptr;  // no engine to hold the picture
    static const char* const kRows[8] = {"CCDDDDDDDDDDDDCC", "CDDDDDDDDDDDDDDC", "DDRRRRRRRRRRRRDD",
                                         "DDRDDDDDDDDDDRDD", "DDRDCCCCCCCCDRDD", "DDRDCCCCCCCCDRDD",
                                         "DDRDCCCCCCCCDRDD", "DDRDCCCCCCCCDRDD"};
    rw::Raster* raster = rw::Raster::create(16, 16, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
    if (!raster)
        return nullptr;
    // Each texel is written below, so the old contents need not be fetched.
    uint8_t* texels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
    // A raster without 32-bit rows of its own (no device to draw on) is not painted.
    if (!texels || raster->stride < 16 * 4) {
        if (texels)
            raster->unlock(0);
        raster->destroy();
        return nullptr;
    }
    for (int32_t y = 0; y < 16; ++y) {
        // Only the upper half is stored and the lower half mirrors it: y 8 reads row 7 and y 15
        // reads row 0.
        const char* row = kRows[y < 8 ? y : 15 - y];
        for (int32_t x = 0; x < 16; ++x) {
            // Rows are stepped by the raster's own stride, which may be larger than the 64 bytes
            // that 16 texels take.
            uint8_t* t = texels + y * raster->stride + x * 4;
            const char c = row[x];
            t[0] = c == 'R' ? 255 : 0;
            t[1] = c == 'R' ? 72 : 0;
            t[2] = c == 'R' ? 77 : 0;
            t[3] = c == 'C' ? 0 : 255;
        }
    }
    raster->unlock(0);
    rw::Texture* texture = rw::Texture::create(raster);
    // LoadTextures recognises a usable waypoint by this name. With it set, a second call finds the
    // made texture already in place and leaves it alone.
    std::snprintf(texture->name, sizeof texture->name, "%s", "radar_waypoint");
    return texture;
}

bool SpriteIsReal(const Sprite2d& sprite) { return sprite.texture && sprite.texture->raster; }

// The tile of column and row (clamped to the world), loaded on first use and checked:
// a tile the data lacks draws the fallback picture, one with no picture at all nothing.
const Sprite2d* UseTile(int32_t column, int32_t row)
{
    // Positions off the world share the nearest edge tile: column -1, row -1 gives tile 0. The
    // clamp also keeps the index inside the tile arrays.
    const int32_t t = std::clamp(row, 0, 11) * CRadar::kTileColumns + std::clamp(column, 0, 11);
    if (!gTileLoaded[t]) {
        char name[16];
        // The number has at least two digits: tile 7 is "radar07" and tile 143 is "radar143".
        std::snprintf(name, sizeof name, "radar%02d", t);
        Sprite2d_SetTexture(&gRadarTiles[t], name);
        if (gRadarTiles[t].texture)
            gRadarTiles[t].texture->setFilter(rw::Texture::LINEAR);
        gTileLoaded[t] = true;
    }
    // DrawRadar clears this mark for the first row before drawing and afterwards releases the
    // tiles there that did not get it again.
    gTileUsed[t] = true;
    return SpriteIsReal(gRadarTiles[t]) ? &gRadarTiles[t] : nullptr;
}

// ---- 3. Transforms and clipping ----

// Keeps the side of each edge where inside(p) holds.
template <typename Inside, typename Cross>
int32_t ClipAgainst(const CVector2D* in, int32_t count, CVector2D* out, Inside inside, Cross cross)
{
    // Walks the edges in order, keeping each inside corner and adding a crossing where an edge
    // changes side, so the winding is preserved. The output must be a different array from the
    // input, because later corners are still read while points are written. A count of 0 returns 0
    // without reaching the modulo.
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CVector2D& a = in[i];
        const CVector2D& b = in[(i + 1) % count];
        const bool ia = inside(a), ib = inside(b);
        if (ia)
            out[n++] = a;
        // The crossing is asked for only when the two ends lie on different sides, so the callers'
        // divisions by the difference between the ends do not meet zero.
        if (ia != ib)
            out[n++] = cross(a, b);
    }
    return n;
}

// The polygon cut to the radar's circle (as a many-sided polygon).
int32_t ClipToCircle(const CVector2D* in, int32_t count, CVector2D (&out)[kMaxClipPoints])
{
    // Two buffers take turns as input and output, since ClipAgainst cannot work in place; from
    // names the one holding the latest result.
    CVector2D buffer[2][kMaxClipPoints];
    std::copy(in, in + count, buffer[0]);
    int32_t n = count, from = 0;
    for (int32_t k = 0; k < kCircleSides && n >= 3; ++k) {
        // The polygon's corners lie on the unit circle, so its sides run slightly inside it: at
        // mid-side the radius is cos(pi / 32), about 0.995.
        const float a0 = 2.0f * kPi * float(k) / kCircleSides, a1 = 2.0f * kPi * float(k + 1) / kCircleSides;
        const CVector2D p0(std::cos(a0), std::sin(a0)), p1(std::cos(a1), std::sin(a1));
        // A cross product, positive to the left of the side from p0 to p1. The sides run
        // counter-clockwise, so the left is the inside.
        const auto side = [&](const CVector2D& p) { return (p1.x - p0.x) * (p.y - p0.y) - (p1.y - p0.y) * (p.x - p0.x); };
        if (n + 1 > kMaxClipPoints)
            break;
        n = ClipAgainst(
            buffer[from], n, buffer[1 - from], [&](const CVector2D& p) { return side(p) >= 0.0f; },
            [&](const CVector2D& a, const CVector2D& b) {
                const float sa = side(a), sb = side(b);
                // sa and sb have opposite signs or one is zero, so their difference is the whole
                // span: sa = 3 and sb = -1 give t = 0.75, three quarters of the way from a to b.
                const float t = sa / (sa - sb);
                return CVector2D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            });
        from = 1 - from;
    }
    std::copy(buffer[from], buffer[from] + n, out);
    return n;
}

// Undoes WorldToRadar under the same origin, range and turn. DrawTileSection uses it to find which
// world point each clipped corner shows.
CVector2D RadarToWorld(const CVector2D& r)
{
    // The inverse rotation, times the range, plus the origin.
    const float x = CRadar::ms_cos * r.x - CRadar::ms_sin * r.y;
    const float y = CRadar::ms_sin * r.x + CRadar::ms_cos * r.y;
    return CVector2D(x * CRadar::ms_range + CRadar::ms_origin.x, y * CRadar::ms_range + CRadar::ms_origin.y);
}

// A fan of screen points in one colour or textured, through the sprites' shared scratch.
void DrawFan(const rw::Texture* texture, const CVector2D* screen, const CVector2D* uv, int32_t count,
             Sprite2dColour colour)
{
    if (count < 3)
        return;
    // Without texture coordinates, as for zones, the zeroes stay and each corner gets (0, 0).
    float points[2 * kMaxClipPoints], uvs[2 * kMaxClipPoints] = {};
    for (int32_t i = 0; i < count; ++i) {
        points[2 * i] = screen[i].x;
        points[2 * i + 1] = screen[i].y;
        if (uv) {
            uvs[2 * i] = uv[i].x;
            uvs[2 * i + 1] = uv[i].y;
        }
    }
    // The fan is drawn only if the scratch took all its points. As the scratch is shared, nothing
    // else that fills it may come between these two calls.
    if (Sprite2d_SetPolygonVertices(count, points, uvs, colour) == count)
        ImGuiDraw_AddTexturedQuad(const_cast<rw::Texture*>(texture), count, Sprite2d_Scratch());
}

// The view's turn: the camera's forward, or the target's facing in first person, or
// from the camera to its target.
CVector2D ViewDirection(bool firstPersonCase)
{
    if (gCamera.GetLookDirection() == 3)
        return CVector2D(gCamera.GetForward().x, gCamera.GetForward().y);
    const CCam& cam = gCamera.ActiveCam();
    if (!cam.targetEntity)
        return CVector2D(gCamera.GetForward().x, gCamera.GetForward().y);
    if (firstPersonCase && cam.mode == 16) {
        // Normalised in three dimensions and then cut to x and y, so a pitched target gives a
        // shorter vector. The callers take only its angle, so the length does not matter. A zero
        // vector falls back to (0, 1), which is an angle of 0.
        CVector f = cam.targetEntity->GetMatrix().up;
        const float length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        return length > 0.0f ? CVector2D(f.x / length, f.y / length) : CVector2D(0.0f, 1.0f);
    }
    const CVector d = cam.targetEntity->GetPosition() - cam.source;
    return CVector2D(d.x, d.y);
}

bool RadarHidden() { return gCamera.wideScreen || CHud::ms_hidden; }

// The minimap's markers (the player's arrow) stand on the HUD's disc: only while the HUD
// shows. Its map also needs the open town: an interior has none.
bool MinimapMarkersShown() { return CHud::ms_shown; }
bool MinimapMapShown() { return MinimapMarkersShown() && CGame::currArea == 0; }

}  // namespace

// ---- 2. Sprites and tiles (the class's side) ----

void CRadar::LoadTextures()
{
    // The current dictionary is shared state: it is switched to "hud" for the lookups below and
    // put back afterwards, so that later lookups elsewhere are not diverted. If "hud" has no slot,
    // the search runs in whatever dictionary was current.
    RwTexDictionary* previous = RwTexDictionaryGetCurrent();
    const int32_t slot = CTxdStore::FindSlotByName("hud");
    if (slot >= 0)
        CTxdStore::MakeCurrent(slot);
    // Sprites that already have a texture are skipped, so a repeated call only fills the gaps.
    for (int32_t icon = 2; icon < kSprites; ++icon)
        if (!gRadarSprites[icon].texture)
            Sprite2d_SetTexture(&gRadarSprites[icon], kSpriteNames[icon]);
    RwTexDictionarySetCurrent(previous);
    // The waypoint is made here when the dictionary has none of its own.
    Sprite2d& waypoint = gRadarSprites[kWaypointIcon];
    // A texture being present is not enough, since a failed lookup can leave a fallback picture;
    // the name tells whether the dictionary really had a waypoint.
    const bool own = waypoint.texture && std::string_view(waypoint.texture->name) == "radar_waypoint";
    if (!own) {
        if (!gMadeWaypoint)
            gMadeWaypoint = MakeWaypointTexture();
        if (gMadeWaypoint) {
            Sprite2d_Delete(&waypoint);
            // The sprite and gMadeWaypoint each need a reference of their own, because Shutdown
            // releases them separately.
            gMadeWaypoint->addRef();
            waypoint.texture = gMadeWaypoint;
        }
    }
}

void CRadar::Shutdown()
{
    for (Sprite2d& s : gRadarSprites)
        Sprite2d_Delete(&s);
    for (int32_t t = 0; t < kTiles; ++t) {
        Sprite2d_Delete(&gRadarTiles[t]);
        // With the flags cleared, UseTile loads the tile afresh if the radar is drawn again.
        gTileLoaded[t] = gTileUsed[t] = false;
    }
    if (gMadeWaypoint)
        gMadeWaypoint->destroy();
    gMadeWaypoint = nullptr;
    ms_range = 350.0f;
    ms_mapZoom = 1.0f;
    ms_mapOffsetX = ms_mapOffsetY = 0.0f;
    gMapTouches = MapTouches();
}

// ---- 3. Transforms and clipping (the class's side) ----

CVector2D CRadar::WorldToRadar(float x, float y)
{
    // With origin (1000, 0), range 350 and no turn, the world point (1175, 0) becomes (0.5, 0),
    // halfway to the right rim. The range must not be 0.
    const float dx = (x - ms_origin.x) / ms_range, dy = (y - ms_origin.y) / ms_range;
    return CVector2D(ms_cos * dx + ms_sin * dy, ms_cos * dy - ms_sin * dx);
}

CVector2D CRadar::ClampToRim(const CVector2D& r, float* length)
{
    // The length is reported before any clamping, so callers can still tell how far away a blip on
    // the rim really is: (3, 4) returns (0.6, 0.8) with length 5. The map has no rim, so there the
    // point comes back unchanged.
    const float d = r.Magnitude();
    if (length)
        *length = d;
    if (ms_mapMode || d <= 1.0f)
        return r;
    return CVector2D(r.x / d, r.y / d);
}

CVector2D CRadar::RadarToScreen(const CVector2D& r)
{
    if (ms_mapMode)
        return RadarToMapScreen(r);
    const HudScreen s = HudCurrentScreen();
    // The disc is 100 design units across and down from this corner. Radar (-1, 1) lands on the
    // corner itself and (0, 0) in the middle; y is flipped because screen y grows downwards.
    const float left = s.inset + s.SX(110.0f), top = s.SY(52.0f);
    return CVector2D(left + (r.x + 1.0f) / 2.0f * s.SX(100.0f), top + (1.0f - r.y) / 2.0f * s.SY(100.0f));
}

CVector2D CRadar::RadarToMapScreen(const CVector2D& r)
{
    const float w = HudCurrentScreen().width;
    // The map is a square as wide as the screen at zoom 1, and both axes take their margin from
    // the width. With width 1200 and zoom 2 the size is 2400 and the edge -600. ClampMap uses the
    // same formulas, and the two must change together or blips part from the tiles.
    const float size = ms_mapZoom * (w / 12.0f) * 12.0f, edge = (w - size) / 2.0f;
    // Multiplying by the range undoes the division in WorldToRadar, but neither the origin nor the
    // turn is undone. The result is right only with the origin at (0, 0) and no turn, as Draw sets
    // them.
    return CVector2D((r.x * ms_range + kWorldHalf) / 6000.0f * size + ms_mapOffsetX * ms_mapZoom + edge,
                     (6000.0f - (r.y * ms_range + kWorldHalf)) / 6000.0f * size + ms_mapOffsetY * ms_mapZoom + edge);
}

int32_t CRadar::ClipPolygonToSquare(const CVector2D (&corners)[4], CVector2D (&out)[8])
{
    // Four cuts can add at most one point each to a convex four-cornered shape, hence 8. The cuts
    // alternate between the two arrays, and after the fourth the result is in a.
    CVector2D a[8], b[8];
    std::copy(corners, corners + 4, a);
    const auto lerp = [](const CVector2D& p, const CVector2D& q, float t) {
        return CVector2D(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t);
    };
    int32_t n = ClipAgainst(a, 4, b, [](const CVector2D& p) { return p.x <= 1.0f; },
                            [&](const CVector2D& p, const CVector2D& q) { return lerp(p, q, (1.0f - p.x) / (q.x - p.x)); });
    n = ClipAgainst(b, n, a, [](const CVector2D& p) { return p.x >= -1.0f; },
                    [&](const CVector2D& p, const CVector2D& q) { return lerp(p, q, (-1.0f - p.x) / (q.x - p.x)); });
    n = ClipAgainst(a, n, b, [](const CVector2D& p) { return p.y <= 1.0f; },
                    [&](const CVector2D& p, const CVector2D& q) { return lerp(p, q, (1.0f - p.y) / (q.y - p.y)); });
    n = ClipAgainst(b, n, a, [](const CVector2D& p) { return p.y >= -1.0f; },
                    [&](const CVector2D& p, const CVector2D& q) { return lerp(p, q, (-1.0f - p.y) / (q.y - p.y)); });
    std::copy(a, a + n, out);
    return n;
}

// ---- 4. Minimap ----

void CRadar::SetupRadarView()
{
    // While hidden, the last origin, range and turn are kept.
    if (RadarHidden())
        return;
    if (ms_mapMode) {
        ms_sin = 0.0f;
        ms_cos = 1.0f;
    } else {
        const CVector2D v = ViewDirection(true);
        // The angle is chosen so that whatever lies ahead appears at the top. Looking along (1, 0)
        // gives -pi / 2, so sin is -1 and cos 0, and WorldToRadar sends an offset of (1, 0) to (0,
        // 1).
        const float angle = std::atan2(-v.x, v.y);
        ms_sin = std::sin(angle);
        ms_cos = std::cos(angle);
    }
    // On foot the speed stays 0 and the range 120. Between the limits the range rises in a
    // straight line: 0.6 is halfway and gives 120 + 0.5 * 230 = 235, and the ramp meets both fixed
    // values without a jump.
    float speed = 0.0f;
    if (const CVehicle* vehicle = GetLocalPlayerVehicle())
        speed = vehicle->m_moveSpeed.Magnitude();
    // Faster driving sees farther.
    if (speed < 0.3f)
        ms_range = 120.0f;
    else if (speed >= 0.9f)
        ms_range = 350.0f;
    else
        ms_range = 120.0f + (speed - 0.3f) / 0.59999996f * 230.0f;
    const CVector focus = GetLocalPlayerFocusPoint();
    ms_origin = CVector2D(focus.x, focus.y);
}

namespace {

// One section of the minimap: its corners turned into radar space, cut to the square and
// the circle, textured from the (clamped) tile.
void DrawTileSection(int32_t column, int32_t row)
{
    const Sprite2d* tile = UseTile(column, row);
    // Rows count down from the north: section (6, 6) has its left edge at x 0 and its top at y 0.
    // Column and row are not clamped here, so a section outside the world keeps its true place and
    // only its picture is borrowed.
    const float x0 = kSection * float(column) - kWorldHalf, y1 = kWorldHalf - kSection * float(row);
    const CVector2D corners[4] = {CRadar::WorldToRadar(x0, y1 - kSection),
                                  CRadar::WorldToRadar(x0 + kSection, y1 - kSection),
                                  CRadar::WorldToRadar(x0 + kSection, y1), CRadar::WorldToRadar(x0, y1)};
    CVector2D square[8];
    // The square cut comes first and leaves at most 8 points, the number kMaxClipPoints allows for
    // before the circle's sides are added.
    const int32_t n = CRadar::ClipPolygonToSquare(corners, square);
    if (n < 3)
        return;
    CVector2D clipped[kMaxClipPoints];
    const int32_t m = ClipToCircle(square, n, clipped);
    if (m < 3)
        return;
    // The texture's origin comes from the clamped tile. Column 12 starts at x 3000 but uses cx
    // 2500, so a point at x 3200 gives 1.4, which is limited to 1, the tile's right edge.
    const float cx = kSection * float(std::clamp(column, 0, 11)) - kWorldHalf;
    const float cy = kWorldHalf - kSection * float(std::clamp(row, 0, 11));
    CVector2D screen[kMaxClipPoints], uv[kMaxClipPoints];
    for (int32_t i = 0; i < m; ++i) {
        const CVector2D w = RadarToWorld(clipped[i]);
        // Outside the world the edge tile's border is smeared by its clamp addressing.
        uv[i] = CVector2D(std::clamp((w.x - cx) / kSection, 0.0f, 1.0f), std::clamp((cy - w.y) / kSection, 0.0f, 1.0f));
        screen[i] = CRadar::RadarToScreen(clipped[i]);
    }
    // With no picture the section is filled in the same plain colour that the full-screen map uses
    // as its background.
    if (tile)
        DrawFan(tile->texture, screen, uv, m, kWhite);
    else
        DrawFan(nullptr, screen, uv, m, Sprite2dColour{67, 85, 107, 255});
}

void FlipZoneFlash()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // The unsigned difference stays correct when the millisecond counter wraps. The flash state is
    // shared by the minimap and the map.
    if (now - gZoneFlashTime >= 500) {
        gZoneFlashOn = !gZoneFlashOn;
        gZoneFlashTime = now;
    }
}

void DrawZones(bool map)
{
    FlipZoneFlash();
    CNetZonePool* zones = pNetGame ? pNetGame->GetZonePool() : nullptr;
    if (!zones)
        return;
    for (uint32_t id = 0; id < 1024; ++id) {
        const CNetZone* zone = zones->GetAt(id);
        if (!zone)
            continue;
        // The server's 0xRRGGBBAA, kept as its bytes in memory order.
        const uint8_t* c = gZoneFlashOn ? zone->flashColour : zone->colour;
        // The bytes lie lowest first, so c[0] is alpha and c[3] red: opaque red, 0xFF0000FF, is
        // stored as FF 00 00 FF.
        const uint32_t v = uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16) | (uint32_t(c[3]) << 24);
        const Sprite2dColour colour{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        const CRect& a = zone->area;
        const CVector2D world[4] = {{a.left, a.bottom}, {a.right, a.bottom}, {a.right, a.top}, {a.left, a.top}};
        CVector2D radar[4];
        for (int32_t i = 0; i < 4; ++i)
            radar[i] = CRadar::WorldToRadar(world[i].x, world[i].y);
        CVector2D screen[kMaxClipPoints];
        int32_t n = 4;
        // On the map the corners go straight to the screen, uncut. On the minimap they are cut as
        // the tiles are, and a zone wholly outside ends with too few points, which DrawFan
        // ignores.
        if (map) {
            for (int32_t i = 0; i < 4; ++i)
                screen[i] = CRadar::RadarToMapScreen(radar[i]);
        } else {
            CVector2D square[8], clipped[kMaxClipPoints];
            const int32_t k = CRadar::ClipPolygonToSquare(radar, square);
            n = k >= 3 ? ClipToCircle(square, k, clipped) : 0;
            for (int32_t i = 0; i < n; ++i)
                screen[i] = CRadar::RadarToScreen(clipped[i]);
        }
        DrawFan(nullptr, screen, nullptr, n, colour);
    }
}

}  // namespace

void CRadar::DrawRadar()
{
    if (RadarHidden() || !MinimapMapShown())
        return;
    for (int32_t t = 0; t < kTileColumns; ++t)
        gTileUsed[t] = false;
    // Column takes floor and row takes ceil because rows run from north to south. At (0, 250) the
    // column is 6 and the row is ceil(11 - 6.5) = 5, the section from y 500 down to 0.
    const int32_t column = int32_t(std::floor((ms_origin.x + kWorldHalf) / kSection));
    const int32_t row = int32_t(std::ceil(11.0f - (ms_origin.y + kWorldHalf) / kSection));
    // One section on each side is enough: the range is at most 350, less than a section's 500, so
    // the circle cannot reach past the neighbours.
    for (int32_t r = row - 1; r <= row + 1; ++r)
        for (int32_t c = column - 1; c <= column + 1; ++c)
            DrawTileSection(c, r);
    DrawZones(false);
    UpdateWaypointRoute(&gRouteNodes, kRouteRadarMode);
    // Only the first row of tiles is let go when unused; the rest stay once loaded.
    for (int32_t t = 0; t < kTileColumns; ++t) {
        if (gTileLoaded[t] && !gTileUsed[t]) {
            Sprite2d_Delete(&gRadarTiles[t]);
            // Clearing the flag along with the sprite makes UseTile load the tile again when it
            // next comes into view.
            gTileLoaded[t] = false;
        }
    }
}

// ---- 5. Blips ----

namespace {

// A square sprite of half-diagonal h design units turned by angle a around (x, y), in
// the corner order the textured quad takes.
void DrawRotatedSprite(const Sprite2d& sprite, float x, float y, float h, float angle)
{
    const HudScreen s = HudCurrentScreen();
    // Corners lie on the diagonals, so the angle is set back by 45 degrees. At angle 0 the order
    // is lower left, lower right, upper left, upper right. A half-diagonal of 8 gives a side of
    // about 11.3 units.
    const float a = angle - kPi / 4.0f;
    const float turns[4] = {a + 3.0f * kPi / 2.0f, a + kPi, a, a + kPi / 2.0f};
    float corners[8];
    for (int32_t i = 0; i < 4; ++i) {
        corners[2 * i] = x + s.SX(h * std::sin(turns[i]));
        corners[2 * i + 1] = y - s.SY(h * std::cos(turns[i]));
    }
    Sprite2d_DrawTexturedQuad(&sprite, corners, kWhite);
}

void DrawRadarSprite(int32_t icon, uint8_t alpha, float x, float y)
{
    if (icon <= 1 || icon >= CRadar::kSprites)
        return;  // icon 1 names a slot that is never loaded
    const HudScreen s = HudCurrentScreen();
    // The waypoint does not fade with distance, unlike the other icons.
    if (icon == CRadar::kWaypointIcon)
        alpha = 255;
    Sprite2d_Draw(&gRadarSprites[icon], CRect(x - s.SX(8.0f), y - s.SY(8.0f), x + s.SX(8.0f), y + s.SY(8.0f)),
                  Sprite2dColour{255, 255, 255, alpha});
}

// 0 above, 1 below, 2 level.
int32_t HeightMode(float dz) { return dz > 2.0f ? 0 : (dz < -4.0f ? 1 : 2); }

void DrawHeightTrace(float size, Sprite2dColour colour, int32_t mode, float x, float y)
{
    // An alpha of 0 would make the marker invisible, and EntityColour can produce one, so it
    // becomes 110. The outline takes the same alpha.
    if (colour.a == 0)
        colour.a = 110;
    const Sprite2dColour outline{0, 0, 0, colour.a};
    const HudScreen s = HudCurrentScreen();
    const auto H = [&](float v) { return s.SX(v); };
    const auto V = [&](float v) { return s.SY(v); };
    // A level target gets a square, one below a triangle pointing down, one above a triangle
    // pointing up. The coloured triangles are quads with their tip given twice. The black outline
    // is drawn first so that the colour covers all but its border.
    switch (mode) {
    case 2:
        Sprite2d_DrawFilledRect(CRect(x - H(size + 1), y - V(size + 1), x + H(size + 1), y + V(size + 1)), outline);
        Sprite2d_DrawFilledRect(CRect(x - H(size), y - V(size), x + H(size), y + V(size)), colour);
        break;
    case 1: {
        const float o[8] = {x, y + V(size + 3), x, y + V(size + 4), x + H(size + 4), y - V(size + 3),
                            x - H(size + 4), y - V(size + 3)};
        const float c[8] = {x, y + V(size + 2), x, y + V(size + 2), x + H(size + 2), y - V(size + 2),
                            x - H(size + 2), y - V(size + 2)};
        Sprite2d_DrawFilledQuad(outline, o);
        Sprite2d_DrawFilledQuad(colour, c);
        break;
    }
    case 0: {
        const float o[8] = {x + H(size + 4), y + V(size + 3), x - H(size + 4), y + V(size + 3), x, y - V(size + 4),
                            x, y - V(size + 4)};
        const float c[8] = {x + H(size + 2), y + V(size + 2), x - H(size + 2), y + V(size + 2), x, y - V(size + 2),
                            x, y - V(size + 2)};
        Sprite2d_DrawFilledQuad(outline, o);
        Sprite2d_DrawFilledQuad(colour, c);
        break;
    }
    default:
        break;
    }
}

Sprite2dColour FromRgba(uint32_t c) { return {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

constexpr uint32_t kPalette[7] = {0xB4191DFFu, 0x36682CFFu, 0x1419C8FFu, 0x969696FFu,
                                  0x906210FFu, 0xB4191DFFu, 0x1419C8FFu};

// Icon alpha by how far off the radar's edge: 255 inside, to 128 ten radii out.
uint8_t IconAlpha(float d)
{
    if (CRadar::ms_mapMode || d <= 1.0f)
        return 255;
    if (d > 10.0f)
        return 128;
    // The fade is linear between 1 and 10 radii: at 5.5 the two ends mix equally and the result is
    // 191.
    const float f = (d - 1.0f) / 9.0f;
    return uint8_t(f * 128.0f + (1.0f - f) * 255.0f);
}

void DrawBlipAt(const CRadarBlip& b, float x, float y, float z, Sprite2dColour colour)
{
    float d = 0.0f;
    // d is the distance before the clamp, so a far blip sits on the rim while d still drives its
    // fading and lets short-range blips be dropped.
    const CVector2D r = CRadar::ClampToRim(CRadar::WorldToRadar(x, y), &d);
    if (b.shortRange && d > 1.0f && !CRadar::ms_mapMode)
        return;
    const CVector2D at = CRadar::RadarToScreen(r);
    // Icon 0 means no sprite: the blip becomes a height marker, sized from its scale and shaped by
    // its height against the player's focus point.
    if (b.icon != 0)
        DrawRadarSprite(b.icon, IconAlpha(d), at.x, at.y);
    else
        DrawHeightTrace(float(b.scale) * 3.0f, colour, HeightMode(z - GetLocalPlayerFocusPoint().z), at.x, at.y);
}

// The colour of the net player behind a ped; white for entities no player stands for.
Sprite2dColour EntityColour(const CEntity* entity)
{
    const CPed* ped = entity && entity->IsPed() ? static_cast<const CPed*>(entity) : nullptr;
    CNetPlayerPool* players = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    const CNetRemotePlayer* player = ped && players ? players->FindByPed(ped) : nullptr;
    if (!player)
        return kWhite;
    const uint32_t c = player->GetColour();
    Sprite2dColour colour = FromRgba(c);
    // Alpha is the low seven bits doubled, so 0xFF gives 254 and 0x80 gives 0, which
    // DrawHeightTrace then raises to 110.
    colour.a = uint8_t((c & 0x7F) * 2);
    return colour;
}

void DrawEntityBlip(const CRadarBlip& b)
{
    if (b.display != 2 && b.display != 3)
        return;
    const CEntity* entity = nullptr;
    const CEntity* shown = nullptr;  // a ped in a vehicle shows at its vehicle
    // The handle is looked up on each draw, so a blip whose entity is not found is simply not
    // drawn.
    if (b.kind == kBlipVehicle)
        entity = shown = CPools::GetVehicle(b.entityHandle);
    else if (b.kind == kBlipObject)
        entity = shown = CPools::GetObject(b.entityHandle);
    else if (const CPed* ped = CPools::GetPed(b.entityHandle)) {
        entity = ped;
        // Only the position moves to the vehicle. The colour is still taken from the ped, because
        // that is what leads to the player.
        shown = ped->m_inVehicle && ped->m_vehicle ? static_cast<const CEntity*>(ped->m_vehicle) : ped;
    }
    if (!shown)
        return;
    const CVector& p = shown->GetPosition();
    DrawBlipAt(b, p.x, p.y, p.z, EntityColour(entity));
}

void DrawCoordBlip(const CRadarBlip& b)
{
    if (b.display != 2 && b.display != 3)
        return;
    // Values 0 to 6 pick from the palette and larger ones are packed colours themselves. Either
    // way the alpha is replaced by 255 below.
    const Sprite2dColour colour = FromRgba(b.colour <= 6 ? kPalette[b.colour] : b.colour);
    DrawBlipAt(b, b.position.x, b.position.y, b.markerPosition.z, Sprite2dColour{colour.r, colour.g, colour.b, 255});
}

void DrawPlayerArrow(float x, float y)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // The arrow is shown for one interval of just over 700 ms and left out for the next; it starts
    // left out.
    if (now - gArrowBlinkTime > 700) {
        gArrowBlinkOn = !gArrowBlinkOn;
        gArrowBlinkTime = now;
    }
    if (!gArrowBlinkOn)
        return;
    const float h = GetLocalPlayerHeading();
    DrawRotatedSprite(gRadarSprites[kArrowIcon], x - 17.0f * std::sin(h), y - 17.0f * std::cos(h), 25.0f, h);
}

}  // namespace

void CRadar::DrawBlips()
{
    // The minimap's blips stay while the server hides the HUD; the map's do not.
    if (ms_mapMode ? RadarHidden() : gCamera.wideScreen)
        return;
    if (!ms_mapMode && MinimapMarkersShown()) {
        const CVector2D centre = RadarToScreen(CVector2D(0.0f, 0.0f));
        const float heading = GetLocalPlayerHeading();
        float angle;
        if (gCamera.ActiveMode() == 1) {
            angle = heading + kPi;
        } else {
            const CVector2D v = ViewDirection(false);
            angle = heading - (kPi + std::atan2(-v.x, v.y));
        }
        DrawRotatedSprite(gRadarSprites[kCentreIcon], centre.x, centre.y, 8.0f, angle);
    }
    // Four passes, each in slot order: properties, saves and sprays, entities, places.
    for (int32_t pass = 0; pass < 4; ++pass) {
        for (const CRadarBlip& b : ms_blips) {
            if (!b.inUse)
                continue;
            // The tests are ranked, so each blip falls into exactly one pass. An entity blip with
            // a save icon goes into pass 1 but is still drawn by DrawEntityBlip. Later passes
            // paint over earlier ones.
            const bool property = b.icon == 31 || b.icon == 32;
            const bool save = b.icon == 6 || b.icon == 35 || b.icon == 63;
            // A range test, which holds only while the entity kinds are numbered next to each
            // other from vehicle to object.
            const bool entity = b.kind >= kBlipVehicle && b.kind <= kBlipObject;
            const int32_t wanted = property ? 0 : (save ? 1 : (entity ? 2 : 3));
            if (wanted != pass)
                continue;
            if (entity)
                DrawEntityBlip(b);
            else if (b.kind == kBlipCoord || b.kind == kBlipCheckpoint)
                DrawCoordBlip(b);
        }
    }
    if (ms_mapMode) {
        // Drawn after the blips so that the player's arrow lies on top of them.
        const CVector focus = GetLocalPlayerFocusPoint();
        const CVector2D at = RadarToMapScreen(WorldToRadar(focus.x, focus.y));
        DrawPlayerArrow(at.x, at.y);
    }
}

void CRadar::DrawAfterHud()
{
    if (CHud::ms_radarDue) {
        // The view has to be set before the tiles and blips, as both are placed with its origin,
        // range and turn. Blips come last and so cover the tiles.
        SetupRadarView();
        DrawRadar();
    }
    if (CHud::ms_blipsDue)
        DrawBlips();
}

// ---- 6. Full-screen map and its touches ----

void CRadar::ClampMap(float* size, float* left, float* top)
{
    const HudScreen s = HudCurrentScreen();
    // The zoom is limited first because the size and both margins follow from it. Pinching changes
    // it freely and relies on this clamp.
    ms_mapZoom = std::clamp(ms_mapZoom, 1.0f, 3.0f);
    const float w = s.width, h = s.height;
    *size = ms_mapZoom * (w / 12.0f) * 12.0f;
    const float edge = (w - *size) / 2.0f;
    *left = ms_mapOffsetX * ms_mapZoom + edge;
    *top = ms_mapOffsetY * ms_mapZoom + edge;
    // The pan is kept so that the map always covers the screen.
    if (*left > 0.0f) {
        ms_mapOffsetX -= *left;
        *left = 0.0f;
    }
    if (*top > 0.0f) {
        ms_mapOffsetY -= *top;
        *top = 0.0f;
    }
    if (*left + *size < w) {
        const float by = w - (*left + *size);
        ms_mapOffsetX += by;
        *left += by;
    }
    if (*top + *size < h) {
        const float by = h - (*top + *size);
        ms_mapOffsetY += by;
        *top += by;
    }
}

namespace {

void ProcessMapTouches(float left, float top, float size)
{
    MapTouches& m = gMapTouches;
    int x = 0, y = 0;
    if (Skel_GetTouchState(0) == kTouchPressed && Skel_GetTouch(0, &x, &y)) {
        m.tap = CVector2D(float(x), float(y));
    } else if (Skel_GetTouchState(0) == kTouchNotTouching && m.tap.x != 0.0f) {
        Skel_GetTouch(0, &x, &y);
        // Press and release within 8 pixels on each axis count as a tap; anything longer is a
        // drag. The formula turns pixels back into world units: with size 1200 and left 0, x 900
        // gives 4500 - 3000 = 1500. The y result is negated because north is up.
        if (std::fabs(float(x) - m.tap.x) <= 8.0f && std::fabs(float(y) - m.tap.y) <= 8.0f)
            CRadar::SetMapWaypoint((float(x) - left) * 6000.0f / size - kWorldHalf,
                                   -((float(y) - top) * 6000.0f / size - kWorldHalf));
        // Cleared after a drag as well as a tap, so that later frames without a touch do not
        // handle the same release again.
        m.tap = CVector2D(0.0f, 0.0f);
    }
    const bool first = Skel_IsTouchActive(0), second = Skel_IsTouchActive(1);
    if (first && second) {
        int x1 = 0, y1 = 0;
        Skel_GetTouch(0, &x, &y);
        Skel_GetTouch(1, &x1, &y1);
        const float distance = std::hypot(float(x1 - x), float(y1 - y));
        // The zoom changes only from the second two-finger frame on; the first merely records the
        // spacing, as there is nothing yet to compare it with.
        if (m.oneKnown && m.twoKnown && distance != 0.0f && m.distance != 0.0f)
            CRadar::ms_mapZoom += (distance - m.distance) / Hud_GetAspectScale(HudCurrentScreen().height * 200.0f / 480.0f);
        m.one = CVector2D(float(x), float(y));
        m.two = CVector2D(float(x1), float(y1));
        m.oneKnown = m.twoKnown = true;
        m.distance = distance;
    } else if (first) {
        Skel_GetTouch(0, &x, &y);
        if (m.oneKnown) {
            // ClampMap multiplies the offset by the zoom, so the drag is divided by it to keep the
            // map under the finger: 10 pixels at zoom 2 add 5. The zoom is at least 1 here,
            // because Draw clamps before handling touches.
            CRadar::ms_mapOffsetX += (float(x) - m.one.x) / CRadar::ms_mapZoom;
            CRadar::ms_mapOffsetY += (float(y) - m.one.y) / CRadar::ms_mapZoom;
        }
        m.one = CVector2D(float(x), float(y));
        m.oneKnown = true;
        // Forgetting the second finger makes the next pinch start afresh, while the first finger's
        // position lets panning carry on without a jump.
        m.twoKnown = false;
        m.distance = 0.0f;
    } else {
        m.oneKnown = m.twoKnown = false;
        m.distance = 0.0f;
    }
}

}  // namespace

void CRadar::Draw()
{
    if (!PauseMenu_IsMapMode())
        return;
    const HudScreen s = HudCurrentScreen();
    // This flag switches RadarToScreen, ClampToRim, IconAlpha and DrawBlips to the map's
    // behaviour. It must be cleared before leaving, or the minimap's blips would be placed as on
    // the map, so no return may come between.
    ms_mapMode = true;
    ms_sin = 0.0f;
    ms_cos = 1.0f;
    ms_origin = CVector2D(0.0f, 0.0f);
    // The range cancels out between WorldToRadar and RadarToMapScreen; it only has to be non-zero
    // and stay the same throughout the draw.
    ms_range = s.width;
    float size = 0.0f, left = 0.0f, top = 0.0f;
    // Clamped twice: touches need the map's current place to turn a tap into a world position, and
    // they may then change zoom and pan, so the place is worked out again before drawing.
    ClampMap(&size, &left, &top);
    ProcessMapTouches(left, top, size);
    ClampMap(&size, &left, &top);
    Sprite2d_DrawFilledRect(CRect(0.0f, 0.0f, s.width, s.height), Sprite2dColour{67, 85, 107, 255});
    // Tile size and corner are cut to whole pixels so that neighbouring tiles meet exactly: a size
    // of 1000 gives tiles of 83.
    const float w = float(int32_t(size / 12.0f));
    const float l = float(int32_t(left)), t = float(int32_t(top));
    for (int32_t row = 0; row < kTileColumns; ++row) {
        for (int32_t column = 0; column < kTileColumns; ++column) {
            const Sprite2d* tile = UseTile(column, row);
            if (!tile)
                continue;
            const float x0 = l + float(column) * w, y0 = t + float(row) * w;
            Sprite2d_Draw(tile, CRect(x0, y0, x0 + w, y0 + w), kWhite);
        }
    }
    // Zones, route and blips follow the tiles in this order, each over the one before.
    DrawZones(true);
    UpdateWaypointRoute(&gRouteNodes, kRouteMapMode);
    DrawBlips();
    ms_mapMode = false;
}
