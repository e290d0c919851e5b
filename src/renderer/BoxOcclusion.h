#pragma once
// Occlusion by large solid boxes: each frame the occluders near the camera are projected
// to the screen, the outline of each box becoming up to six screen-space half-planes; an
// entity or point whose screen circle lies inside every half-plane of a nearer occluder
// is hidden and left out of the render lists. Occluders live in one fixed array linked by
// index into a far list (revisited 16 a frame) and a near list (projected every frame).
// The render list's construction prepares the frame; its visibility test asks. mainThread
// only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;
struct RendererView;

struct COccluder {
    int16_t width;   // across the heading
    int16_t length;  // along the heading
    int16_t height;
    int16_t x, y, z;   // centre, world units
    uint16_t heading;  // 65535 = one full turn
    int16_t next;      // the next occluder of its list, -1 = end
};
static_assert(sizeof(COccluder) == 16, "occluder record");

// A half-plane's edge on the screen: a point lies inside when
// (px - originX) x dirY - (py - originY) x dirX is not negative.
struct COccluderLine {
    float originX, originY;
    float dirX, dirY;  // unit
    float length;
};

struct CActiveOccluder {
    COccluderLine lines[6];
    int32_t lineCount;
    float depth;  // of the centre, plus 0.35 x the larger of width and length
};

// The camera the occluders are seen through: the engine camera's frame, its view window
// and the screen in pixels, and the field of view in degrees.
struct BoxOcclusionView {
    CVector right, up, at, position;
    float viewWindowX = 1.0f, viewWindowY = 1.0f;
    float width = 0.0f, height = 0.0f;
    float fieldOfView = 70.0f;
};

class CBoxOcclusion
{
public:
    enum : int32_t { kCapacity = 1000, kMaxActive = 48, kMaxLines = 6, kFarScanPerFrame = 16 };
    static constexpr float kNearDistance = 250.0f;

    // Both lists empty, no occluders.
    static void Initialise();
    // A new occluder linked into the far list (heading in radians); its index, or -1 when
    // the array is full or a value does not fit its record.
    static int32_t AddOccluder(const CVector& centre, float width, float length, float height, float heading);

    // From the render list's construction: the lists' upkeep and the frame's projections,
    // through the renderer's camera.
    static void PrepareFrame();
    // The same for a given view; `active` false (the model viewer, an interior) leaves
    // no occluders this frame.
    static void PrepareFrameFor(const BoxOcclusionView& view, bool active);
    // Fills `out` with the occluder's outline; false when it is behind the camera, too far,
    // too small on screen or its outline leaves the screen's centre outside.
    static bool ProjectOccluder(const COccluder& occluder, CActiveOccluder& out);

    static bool IsEntityHidden(CEntity* entity);
    static bool IsPointHidden(const CVector& point, float radius);
    // In the 2D pass, while the debug flag is set: the outlines in yellow, blinking.
    static void RenderDebug();

    // Camera-space (x, y, depth) of a world point, and its screen position in pixels.
    static CVector ToCameraSpace(const CVector& world);
    static void ToScreen(const CVector& cameraSpace, float& sx, float& sy);

    inline static COccluder ms_occluders[kCapacity] = {};
    inline static int32_t ms_count = 0;
    inline static int16_t ms_farList = -1, ms_nearList = -1;
    inline static int16_t ms_farCursor = -1, ms_farCursorPrevious = -1;
    inline static CActiveOccluder ms_active[kMaxActive] = {};
    inline static int16_t ms_activeCount = 0;
    inline static bool ms_debug = false;  // "Occlusion debug"
    inline static BoxOcclusionView ms_view;
};
