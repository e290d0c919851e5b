// Tyre marks (Skidmarks.h): growing strips fed by the wheels, their fade and drawing.

#include "src/renderer/Skidmarks.h"

#include <initializer_list>
#include <cmath>

#include "src/core/Timer.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "src/fakerw/fake.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"
#include "src/vehicles/Automobile.h"

// Keeps a fixed pool of tyre strips that wheels lengthen point by point, then fades them out and
// draws them as textured quads. A wheel's call arrives through the automobile effect hook, finds
// the growing strip of its owner or claims a free slot, and marks it as extended. Update clears
// that mark each time, so a strip that got no call since the previous Update begins to fade, and
// its slot is freed once the fade ends. Render reads the same pool and rebuilds the shared vertex
// buffer for each visible strip, while the index list is built once in Initialise.
CSkidmark CSkidmarks::ms_marks[CSkidmarks::kCount];

namespace {

rw::Texture* gSkidTexture = nullptr;
RwImVertexIndex gStripIndices[96];
RwIm3DVertex gStripVertices[2 * CSkidmark::kPoints];

// Indexed by a mark's kind; row 3 is the one used when the special flag is set.
constexpr uint8_t kMarkColours[4][3] = {{0, 0, 0}, {90, 62, 9}, {108, 108, 96}, {132, 34, 11}};
constexpr float kHalfWidth = 0.125f;
constexpr uint32_t kPointStepMs = 100;

void* SkidState(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Start and end are delays in milliseconds from now. Leaving kGrowing also detaches the strip from
// its wheel, so the owner's next ExtendMark call claims a new slot.
void StartFade(CSkidmark& m, uint32_t now, uint32_t start, uint32_t end)
{
    m.state = CSkidmark::kFading;
    m.fadeStart = now + start;
    m.fadeEnd = now + end;
}

// A unit vector, or (1, 0) when it has no length.
void Normalise2D(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.0f) {
        x /= length;
        y /= length;
    } else {
        x = 1.0f;
        y = 0.0f;
    }
}

// The strip's corners raised as drawn: point k's are 2k and 2k + 1.
void StripCorners(const CSkidmark& m, int32_t k, rw::V3d* left, rw::V3d* right)
{
    const CVector& p = m.points[k];
    *left = {p.x + m.sideX[k], p.y + m.sideY[k], p.z + 0.1f};
    *right = {p.x - m.sideX[k], p.y - m.sideY[k], p.z + 0.1f};
}

// The cars' wheels: the bloody byte is the special flag.
void CarSkid(uintptr_t id, const CVector& point, float forwardX, float forwardY, int32_t kind, uint8_t* bloody)
{
    // The flag goes both ways: ExtendMark may clear it, and the result is written back to the
    // wheel's byte so that the next call sees it.
    bool special = *bloody != 0;
    CSkidmarks::ExtendMark(id, point, kind, &special, forwardX, forwardY);
    *bloody = special ? 1 : 0;
}

}  // namespace

void CSkidmarks::Initialise()
{
    gAutomobileEffectServices.extendSkidMark = CarSkid;
    if (!gSkidTexture) {
        // The current dictionary is switched just for this read and put back afterwards, so the
        // caller's later texture lookups are unaffected.
        RwTexDictionary* previous = RwTexDictionaryGetCurrent();
        const int32_t slot = CTxdStore::FindSlotByName("particle");
        if (slot >= 0)
            CTxdStore::MakeCurrent(slot);
        gSkidTexture = RwTextureRead("particleskid", nullptr);
        RwTexDictionarySetCurrent(previous);
    }
    for (CSkidmark& m : ms_marks)
        m.state = CSkidmark::kFree;
    // Each quad joins point pair i, i + 1 to the next pair as two triangles: the first gives 0, 2,
    // 1 and 1, 2, 3. Sixteen quads fill the 96 indices, and a shorter strip uses just the front of
    // the list.
    for (int32_t i = 0, n = 0; i < 32; i += 2) {
        const RwImVertexIndex k = RwImVertexIndex(i);
        const RwImVertexIndex quad[6] = {k, RwImVertexIndex(k + 2), RwImVertexIndex(k + 1),
                                         RwImVertexIndex(k + 1), RwImVertexIndex(k + 2), RwImVertexIndex(k + 3)};
        for (RwImVertexIndex index : quad)
            gStripIndices[n++] = index;
    }
}

void CSkidmarks::Shutdown()
{
    gAutomobileEffectServices.extendSkidMark = nullptr;
    if (gSkidTexture)
        RwTextureDestroy(gSkidTexture);
    gSkidTexture = nullptr;
    for (CSkidmark& m : ms_marks)
        m = CSkidmark();
}

void CSkidmarks::ExtendMark(uintptr_t owner, const CVector& position, int32_t kind, bool* special, float headingX,
                            float headingY)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CSkidmark& m : ms_marks) {
        if (m.state != CSkidmark::kGrowing || m.owner != owner)
            continue;
        // A strip has one colour for its whole length, so a change of the special flag ends it
        // here. The new strip starts on the owner's next call, not in this one.
        if (*special != (m.kind == 3)) {
            StartFade(m, now, 10000, 20000);
            return;
        }
        m.extended = 1;
        // Unsigned subtraction keeps the elapsed time right even when the millisecond counter
        // wraps.
        if (now - m.lastPointTime <= kPointStepMs) {
            m.points[m.lastPoint] = position;  // the head follows the wheel between points
            return;
        }
        m.lastPointTime = now;
        // The strip is full, so it is closed without storing this position.
        if (m.lastPoint >= CSkidmark::kPoints - 1) {
            StartFade(m, now, 10000, 20000);
            *special = false;
            return;
        }
        const CVector& previous = m.points[m.lastPoint];
        ++m.lastPoint;
        m.points[m.lastPoint] = position;
        // The travel direction turned by 90 degrees gives the strip's sideways axis: moving along
        // +y yields (1, 0). With a heading of (0, 1) the dot product below is 0 and the half width
        // 0.125; with (1, 0), a full sideways slide, it is 1 and the half width 0.25.
        float px = position.y - previous.y, py = -(position.x - previous.x);
        Normalise2D(px, py);
        float hx = headingX, hy = headingY;
        Normalise2D(hx, hy);
        // Sideways sliding widens the mark up to twice its width.
        const float width = 1.0f + std::fabs(px * hx + py * hy);
        m.sideX[m.lastPoint] = px * width * kHalfWidth;
        m.sideY[m.lastPoint] = py * width * kHalfWidth;
        // Point 0 had no direction when it was created, so it takes the sides of the first
        // segment.
        if (m.lastPoint == 1) {
            m.sideX[0] = m.sideX[1];
            m.sideY[0] = m.sideY[1];
        }
        if (m.lastPoint >= 9)
            *special = false;
        return;
    }
    // No growing strip belongs to this owner, so the first free slot is taken. With none free the
    // mark is dropped and the special flag cleared.
    for (CSkidmark& m : ms_marks) {
        if (m.state != CSkidmark::kFree)
            continue;
        m.state = CSkidmark::kGrowing;
        m.owner = owner;
        m.points[0] = position;
        m.sideX[0] = m.sideY[0] = 0.0f;
        m.extended = 1;
        m.lastPoint = 0;
        // Backdated beyond the 100 ms step, so the next call adds point 1 at once instead of
        // moving point 0.
        m.lastPointTime = now - 1000;
        // An out-of-range kind falls back to 0. The kind is fixed from here on; later calls
        // compare just the special flag with it.
        m.kind = *special ? 3 : (kind >= 0 && kind <= 3 ? kind : 0);
        return;
    }
    *special = false;
}

void CSkidmarks::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CSkidmark& m : ms_marks) {
        // The slot becomes reusable once the end time has passed.
        if (m.state == CSkidmark::kFading && m.fadeEnd < now) {
            m.state = CSkidmark::kFree;
        } else if (m.state == CSkidmark::kGrowing && !m.extended) {
            // Short marks fade soon, long ones stay a while.
            if (m.lastPoint < 4)
                StartFade(m, now, 2500, 5000);
            else if (m.lastPoint > 8)
                StartFade(m, now, 10000, 20000);
            else
                StartFade(m, now, 5000, 10000);
        }
        // Cleared after the test above, so a wheel must call again before the next Update to keep
        // its strip growing.
        m.extended = 0;
    }
}

// Rejects a strip when all its corners lie beyond one and the same frustum plane. A strip that is
// outside but straddles several planes still counts as visible, which costs a draw but loses no
// mark.
bool CSkidmarks::IsInView(const CSkidmark& mark, rw::Camera* camera)
{
    if (!camera)
        return true;
    camera->updateFrustum();
    for (const rw::FrustumPlane& plane : camera->frustumPlanes) {
        bool outside = true;
        for (int32_t k = 0; outside && k <= mark.lastPoint; ++k) {
            rw::V3d corner[2];
            StripCorners(mark, k, &corner[0], &corner[1]);
            outside = rw::dot(plane.normal, corner[0]) > plane.distance &&
                      rw::dot(plane.normal, corner[1]) > plane.distance;
        }
        if (outside)
            return false;
    }
    return true;
}

void CSkidmarks::Render()
{
    RwHelper_DebugGroupMarker("CSkidmarks::Render");
    // Marks are blended over the ground without writing depth, so overlapping strips do not hide
    // one another. Depth writing is switched on again at the end.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, SkidState(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, SkidState(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, SkidState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, SkidState(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, gSkidTexture ? RwTextureGetRaster(gSkidTexture) : nullptr);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    rw::Camera* camera = rw::Engine::currentCamera();
    for (const CSkidmark& m : ms_marks) {
        const int32_t n = m.lastPoint;
        if (m.state == CSkidmark::kFree || n < 1 || !IsInView(m, camera))
            continue;
        const bool fading = m.state == CSkidmark::kFading && now >= m.fadeStart;
        uint32_t fade = 255;
        // Falls linearly from 255 to 0 between the two times. For a fade from 10000 to 20000 ms,
        // at 15000 it is 5000 * 255 / 10000 = 127, which makes the inner alpha 128 * 127 / 256 =
        // 63.
        if (fading && m.fadeEnd > m.fadeStart)
            fade = now >= m.fadeEnd ? 0 : (m.fadeEnd - now) * 255u / (m.fadeEnd - m.fadeStart);
        const uint8_t inner = uint8_t((128u * fade) >> 8);
        const uint8_t* colour = kMarkColours[m.kind & 3];
        for (int32_t k = 0; k <= n; ++k) {
            // The starting pair is transparent, so the strip has no hard edge there. The last pair
            // stays visible while the wheel is still on it and turns transparent as soon as the
            // state is kFading, even before fadeStart.
            uint8_t alpha = k == 0 ? 0 : inner;
            if (k == n && m.state == CSkidmark::kFading)
                alpha = 0;
            RwIm3DVertex* left = &gStripVertices[2 * k];
            RwIm3DVertex* right = left + 1;
            StripCorners(m, k, &left->position, &right->position);
            for (RwIm3DVertex* v : {left, right}) {
                RwIm3DVertexSetRGBA(v, colour[0], colour[1], colour[2], alpha);
                RwIm3DVertexSetV(v, float(k) * 5.01f);
            }
            RwIm3DVertexSetU(left, 0.0f);
            RwIm3DVertexSetU(right, 1.0f);
        }
        // Textured, and the faint fragments of a fading mark blended rather than dropped.
        if (RwIm3DTransform(gStripVertices, 2 * n + 2, nullptr, 3)) {
            // n segments need 2n + 2 vertices and 6n indices: three segments use 8 and 18.
            RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, gStripIndices, 6 * n);
            RwIm3DEnd();
        }
    }
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, SkidState(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, SkidState(1));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, SkidState(1));
}
