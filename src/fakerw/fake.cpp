// The RW-style interface, first half: objects, memory and math, frames, cameras,
// immediate mode, render states and the engine's life cycle. Streams, textures and
// model objects are in fake_stream.cpp, fake_texture.cpp and fake_model.cpp.

#include "src/fakerw/fake.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// ---- Objects, memory and math ------------------------------------------------------------

RwUInt8 RwObjectGetType(const void* object) { return *static_cast<const RwUInt8*>(object); }

// There is no type check: the pointer must lead to something that begins with an rw::Object
// header, because the parent is read at that header's offset.
void* RwObjectGetParent(const void* object) { return static_cast<const rw::Object*>(object)->parent; }

void* RwMalloc(size_t size) { return rw::engineMalloc(size, 0); }

void RwFree(void* block) { rw::engineFree(block); }

// The difference is formed before it is assigned, so out may be the same vector as a or b.
RwV3d* VectorSub(RwV3d* out, const RwV3d* a, const RwV3d* b)
{
    *out = rw::sub(*a, *b);
    return out;
}

RwReal DotProduct(const RwV3d* a, const RwV3d* b) { return rw::dot(*a, *b); }

RwV3d* RwV3dTransformPoints(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* matrix)
{
    rw::transformPoints(out, in, count, *matrix);
    return out;
}

RwMatrix* RwMatrixCreate() { return rw::Matrix::create(); }

RwBool RwMatrixDestroy(RwMatrix* matrix)
{
    matrix->destroy();
    return 1;
}

// The copy is a plain memcpy, so dst and src must be two separate matrices that do not overlap.
RwMatrix* RwMatrixCopy(RwMatrix* dst, const RwMatrix* src)
{
    // All 64 bytes: the flag word travels with the rows.
    std::memcpy(dst, src, sizeof(RwMatrix));
    return dst;
}

RwMatrix* RwMatrixSetIdentity(RwMatrix* matrix)
{
    matrix->setIdentity();
    return matrix;
}

// The combine operation is converted by number, here and in the other matrix and frame calls, so
// RwCombineOp and rw::CombineOp must keep the same values in the same order.
RwMatrix* RwMatrixTransform(RwMatrix* matrix, const RwMatrix* transform, RwCombineOp op)
{
    matrix->transform(*transform, rw::CombineOp(op));
    return matrix;
}

RwMatrix* RwMatrixInvert(RwMatrix* dst, const RwMatrix* src)
{
    rw::invert(dst, *src);
    return dst;
}

RwMatrix* RwMatrixScale(RwMatrix* matrix, const RwV3d* scale, RwCombineOp op)
{
    matrix->scale(*scale, rw::CombineOp(op));
    return matrix;
}

RwMatrix* RwMatrixTranslate(RwMatrix* matrix, const RwV3d* translation, RwCombineOp op)
{
    matrix->translate(*translation, rw::CombineOp(op));
    return matrix;
}

RwMatrix* RwMatrixRotate(RwMatrix* matrix, const RwV3d* axis, RwReal angleDegrees, RwCombineOp op)
{
    matrix->rotate(*axis, angleDegrees, rw::CombineOp(op));
    return matrix;
}

// These four return pointers into the matrix itself, not copies. Writing through them leaves the
// flag word as it was, so a caller that edits rows this way follows up with RwMatrixMarkChanged.
RwV3d* RwMatrixGetRight(RwMatrix* matrix) { return &matrix->right; }
RwV3d* RwMatrixGetUp(RwMatrix* matrix) { return &matrix->up; }
RwV3d* RwMatrixGetAt(RwMatrix* matrix) { return &matrix->at; }
RwV3d* RwMatrixGetPos(RwMatrix* matrix) { return &matrix->pos; }

RwMatrix* RwMatrixMarkChanged(RwMatrix* matrix)
{
    // Clears bits 0, 1 and 17 of the flag word and keeps the rest: 0x20007 becomes 0x4.
    matrix->flags &= ~0x20003u;
    return matrix;
}

RtQuat* RwQuaternionRotate(RtQuat* quat, const RwV3d* axis, RwReal angleDegrees, RwCombineOp op)
{
    // The game's callers were tuned with this value of pi.
    const rw::Quat r = rw::quatFromAxisAngle(*axis, angleDegrees * (3.14159f / 180.0f));
    // Replace discards the old rotation. Preconcat puts the new one on the right of the product
    // and postconcat on the left, and since quaternion products do not commute the two differ.
    // Another op value leaves quat unchanged.
    switch (op) {
    case rwCOMBINEREPLACE: *quat = r; break;
    case rwCOMBINEPRECONCAT: *quat = rw::quatMult(*quat, r); break;
    case rwCOMBINEPOSTCONCAT: *quat = rw::quatMult(r, *quat); break;
    }
    return quat;
}

// Expects a pure rotation: rows of unit length at right angles. Scale would distort the sums below
// and the quaternion would not come out at unit length. The method finds one component from the
// diagonal, then divides the off-diagonal sums and differences by four times that component to get
// the other three.
RwBool RwMatrixToQuaternion(RtQuat* quat, const RwMatrix* matrix)
{
    const rw::V3d& r = matrix->right;
    const rw::V3d& u = matrix->up;
    const rw::V3d& a = matrix->at;
    const float trace = r.x + u.y + a.z;
    // For a rotation the trace is 4w² - 1, so a positive trace means w is above 0.5 and can be
    // divided by. A quarter turn about z has right (0,1,0), up (-1,0,0), at (0,0,1): the trace is
    // 1, s is 0.7071, f is 0.3536, and the result is (0, 0, 0.7071, 0.7071).
    if (trace > 0.0f) {
        const double s = std::sqrt(double(trace) + 1.0) / 2.0;
        const double f = 0.25 / s;
        *quat = {float(f * (u.z - a.y)), float(f * (a.x - r.z)), float(f * (r.y - u.x)), float(s)};
        return 1;
    }
    // Here w is at most 0.5, too small to divide by with confidence. In the same way bx, by and bz
    // are 4x² - 1, 4y² - 1 and 4z² - 1, so the greatest one marks the largest component. That
    // component is at least 0.5, which keeps the divisor away from zero.
    const float bx = r.x - u.y - a.z;
    const float by = u.y - r.x - a.z;
    const float bz = a.z - r.x - u.y;
    // On a tie x is preferred to y, and y to z. The chosen component comes out positive, so w may
    // be negative in these branches; a quaternion and its negation stand for the same rotation.
    if (bx >= by && bx >= bz) {
        const double x = std::sqrt(double(bx) + 1.0) / 2.0;
        const double f = 0.25 / x;
        *quat = {float(x), float(f * (u.x + r.y)), float(f * (a.x + r.z)), float(f * (u.z - a.y))};
    } else if (by >= bz) {
        const double y = std::sqrt(double(by) + 1.0) / 2.0;
        const double f = 0.25 / y;
        *quat = {float(f * (r.y + u.x)), float(y), float(f * (a.y + u.z)), float(f * (a.x - r.z))};
    } else {
        // A half turn about z shows this branch: right (-1,0,0), up (0,-1,0), at (0,0,1) give bx =
        // -1, by = -1 and bz = 3, so z = 1, f = 0.25 and the result is (0, 0, 1, 0).
        const double z = std::sqrt(double(bz) + 1.0) / 2.0;
        const double f = 0.25 / z;
        *quat = {float(f * (r.z + a.x)), float(f * (u.z + a.y)), float(z), float(f * (r.y - u.x))};
    }
    return 1;
}

// ---- Frames ------------------------------------------------------------------------------

RwFrame* RwFrameCreate() { return rw::Frame::create(); }

RwBool RwFrameDestroy(RwFrame* frame)
{
    frame->destroy();
    return 1;
}

RwFrame* RwFrameTranslate(RwFrame* frame, const RwV3d* translation, RwCombineOp op)
{
    return frame->translate(*translation, rw::CombineOp(op));
}

RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, RwReal angleDegrees, RwCombineOp op)
{
    return frame->rotate(*axis, angleDegrees, rw::CombineOp(op));
}

RwFrame* RwFrameTransform(RwFrame* frame, const RwMatrix* matrix, RwCombineOp op)
{
    return frame->transform(*matrix, rw::CombineOp(op));
}

RwFrame* RwFrameSetIdentity(RwFrame* frame)
{
    // The matrix is written directly, behind the frame's back, so the update call below has to
    // follow to tell the frame that it changed.
    frame->getMatrix()->setIdentity();
    return RwFrameUpdateObjects(frame);
}

RwFrame* RwFrameOrthoNormalize(RwFrame* frame) { return frame; }

RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child) { return parent->addChild(child); }

RwFrame* RwFrameRemoveChild(RwFrame* child) { return child->removeChild(); }

RwFrame* RwFrameGetParent(const RwFrame* frame) { return frame->getParent(); }

// This is the frame's own matrix, relative to its parent, and it is not a copy. After editing it,
// call RwFrameUpdateObjects, as RwFrameSetIdentity does.
RwMatrix* RwFrameGetMatrix(RwFrame* frame) { return frame->getMatrix(); }

RwMatrix* RwFrameGetLTM(RwFrame* frame) { return frame->getLTM(); }

RwFrame* RwFrameUpdateObjects(RwFrame* frame) { return frame->updateObjects(); }

// Visits direct children only; a callback that wants the whole hierarchy calls this again on the
// child it is given. A null return from the callback ends the walk early, and the frame is
// returned either way.
RwFrame* RwFrameForAllChildren(RwFrame* frame, RwFrameCallBack callback, void* data)
{
    for (rw::Frame* child = frame->child; child;) {
        // Read before the callback runs, so the callback may unlink or destroy the child it is
        // given. It must not destroy the next sibling, which is already held here.
        rw::Frame* next = child->next;
        if (!callback(child, data))
            break;
        child = next;
    }
    return frame;
}

RwFrame* RwFrameForAllObjects(RwFrame* frame, RwObjectCallBack callback, void* data)
{
    for (rw::ObjectWithFrame* object = frame->objectHead; object;) {
        // As with children, the link is saved first, so a callback may detach the object it
        // receives from this frame without breaking the walk.
        rw::ObjectWithFrame* next = object->inFrameNext;
        if (!callback(&object->object, data))
            break;
        object = next;
    }
    return frame;
}

RwInt32 RwFrameRegisterPlugin(RwInt32 size, RwUInt32 pluginId, RwPluginObjectConstructor constructor,
                              RwPluginObjectDestructor destructor, RwPluginObjectCopy copy)
{
    return rw::registerPlugin(rw::PLUGINKIND_FRAME, size, pluginId, constructor, destructor, copy);
}

// The callbacks are matched to the frame plugin by pluginId, so pass the same id as to
// RwFrameRegisterPlugin.
RwInt32 RwFrameRegisterPluginStream(RwUInt32 pluginId, RwPluginDataChunkReadCallBack read,
                                    RwPluginDataChunkWriteCallBack write, RwPluginDataChunkGetSizeCallBack getSize)
{
    return rw::registerPluginStream(rw::PLUGINKIND_FRAME, pluginId, read, write, getSize);
}

rwFrameList* rwFrameListDeinitialize(rwFrameList* frameList)
{
    frameList->deinitialize();
    return frameList;
}

// ---- Cameras -----------------------------------------------------------------------------

RwCamera* RwCameraCreate() { return rw::Camera::create(); }

RwBool RwCameraDestroy(RwCamera* camera)
{
    camera->destroy();
    return 1;
}

RwCamera* RwCameraSetFrame(RwCamera* camera, RwFrame* frame)
{
    camera->setFrame(frame);
    return camera;
}

RwFrame* RwCameraGetFrame(const RwCamera* camera) { return camera->getFrame(); }

// Only the pointer changes. The raster set before is not released here, so the caller must still
// keep track of it; the same holds for the depth raster below.
RwCamera* RwCameraSetRaster(RwCamera* camera, RwRaster* raster)
{
    camera->frameBuffer = raster;
    return camera;
}

RwRaster* RwCameraGetRaster(const RwCamera* camera) { return camera->frameBuffer; }

RwCamera* RwCameraSetZRaster(RwCamera* camera, RwRaster* raster)
{
    camera->zBuffer = raster;
    return camera;
}

RwRaster* RwCameraGetZRaster(const RwCamera* camera) { return camera->zBuffer; }

// Pair each successful begin with RwCameraEndUpdate. The result is whatever the engine's camera
// returns, so check it before drawing.
RwCamera* RwCameraBeginUpdate(RwCamera* camera) { return camera->beginUpdate(); }

RwCamera* RwCameraEndUpdate(RwCamera* camera) { return camera->endUpdate(); }

RwCamera* RwCameraClear(RwCamera* camera, RwRGBA* colour, RwInt32 clearMode)
{
    return camera->clear(colour, RwUInt32(clearMode));
}

// The second argument is ignored; just the flags reach the camera.
RwCamera* RwCameraShowRaster(RwCamera* camera, void*, RwUInt32 flags) { return camera->showRaster(flags); }

RwCamera* RwCameraSetNearClipPlane(RwCamera* camera, RwReal distance)
{
    camera->setNearPlane(distance);
    return camera;
}

RwCamera* RwCameraSetFarClipPlane(RwCamera* camera, RwReal distance)
{
    camera->setFarPlane(distance);
    return camera;
}

RwReal RwCameraGetNearClipPlane(const RwCamera* camera) { return camera->nearPlane; }

RwReal RwCameraGetFarClipPlane(const RwCamera* camera) { return camera->farPlane; }

RwCamera* RwCameraSetFogDistance(RwCamera* camera, RwReal distance)
{
    // Zero, negative and NaN distances all fail the test and become 1, while 250 passes through
    // unchanged.
    camera->setFogPlane(distance > 0.0f ? distance : 1.0f);
    return camera;
}

RwCamera* RwCameraSetViewWindow(RwCamera* camera, const RwV2d* viewWindow)
{
    camera->setViewWindow(*viewWindow);
    return camera;
}

// Points at the camera's live value, so it shows later changes too. Change it through
// RwCameraSetViewWindow, which goes by way of the camera's own setter.
const RwV2d* RwCameraGetViewWindow(const RwCamera* camera) { return &camera->viewWindow; }

RwMatrix* RwCameraGetViewMatrix(RwCamera* camera) { return &camera->viewMatrix; }

RwFrustumTestResult RwCameraFrustumTestSphere(RwCamera* camera, const RwSphere* sphere)
{
    return RwFrustumTestResult(camera->frustumTestSphere(*sphere));
}

// ---- Immediate mode ----------------------------------------------------------------------

void RwIm2DVertexSetScreenX(RwIm2DVertex* vertex, RwReal x) { vertex->x = x; }
void RwIm2DVertexSetScreenY(RwIm2DVertex* vertex, RwReal y) { vertex->y = y; }
void RwIm2DVertexSetScreenZ(RwIm2DVertex* vertex, RwReal z) { vertex->z = z; }
// This setter and the reciprocal one below both write w, so when a caller uses both, the later
// call decides.
void RwIm2DVertexSetCameraZ(RwIm2DVertex* vertex, RwReal z) { vertex->w = z; }
// Turns the reciprocal back into a depth: 0.02 is stored as 50. A reciprocal of 0 gives infinity,
// so callers need a nonzero value.
void RwIm2DVertexSetRecipCameraZ(RwIm2DVertex* vertex, RwReal recipZ) { vertex->w = 1.0f / recipZ; }
// The third argument is unused in both texture setters: the coordinate is stored as given, with no
// multiplication by a reciprocal depth.
void RwIm2DVertexSetU(RwIm2DVertex* vertex, RwReal u, RwReal) { vertex->u = u; }
void RwIm2DVertexSetV(RwIm2DVertex* vertex, RwReal v, RwReal) { vertex->v = v; }

void RwIm2DVertexSetIntRGBA(RwIm2DVertex* vertex, RwUInt8 r, RwUInt8 g, RwUInt8 b, RwUInt8 a)
{
    vertex->color = {r, g, b, a};
}

RwReal RwIm2DGetNearScreenZ() { return rw::Engine::device()->zNear; }
RwReal RwIm2DGetFarScreenZ() { return rw::Engine::device()->zFar; }

// The device call's outcome is not passed on: the draw calls here return 1 whatever happens, so
// the result tells a caller nothing.
RwBool RwIm2DRenderLine(RwIm2DVertex* vertices, RwInt32 count, RwInt32 vert1, RwInt32 vert2)
{
    rw::Engine::device()->im2DRenderLine(vertices, count, vert1, vert2);
    return 1;
}

RwBool RwIm2DRenderPrimitive(RwPrimitiveType kind, RwIm2DVertex* vertices, RwInt32 count)
{
    rw::Engine::device()->im2DRenderPrimitive(rw::PrimitiveType(kind), vertices, count);
    return 1;
}

RwBool RwIm2DRenderIndexedPrimitive(RwPrimitiveType kind, RwIm2DVertex* vertices, RwInt32 count,
                                    RwImVertexIndex* indices, RwInt32 numIndices)
{
    rw::Engine::device()->im2DRenderIndexedPrimitive(rw::PrimitiveType(kind), vertices, count, indices, numIndices);
    return 1;
}

void RwIm3DVertexSetPos(RwIm3DVertex* vertex, RwReal x, RwReal y, RwReal z) { vertex->position = {x, y, z}; }

void RwIm3DVertexSetRGBA(RwIm3DVertex* vertex, RwUInt8 r, RwUInt8 g, RwUInt8 b, RwUInt8 a)
{
    vertex->color = {r, g, b, a};
}

void RwIm3DVertexSetU(RwIm3DVertex* vertex, RwReal u) { vertex->u = u; }
void RwIm3DVertexSetV(RwIm3DVertex* vertex, RwReal v) { vertex->v = v; }

// Opens a 3D batch. The render calls that follow take only indices into these vertices, so this
// must come first and RwIm3DEnd must come after the last of them.
void* RwIm3DTransform(RwIm3DVertex* vertices, RwInt32 count, RwMatrix* matrix, RwUInt32 flags)
{
    // An empty batch has nothing to draw; callers skip their draws on null.
    if (!vertices || count <= 0)
        return nullptr;
    rw::Engine::device()->im3DTransform(vertices, count, matrix, flags);
    return vertices;
}

RwBool RwIm3DRenderIndexedPrimitive(RwPrimitiveType kind, RwImVertexIndex* indices, RwInt32 numIndices)
{
    rw::Engine::device()->im3DRenderIndexedPrimitive(rw::PrimitiveType(kind), indices, numIndices);
    return 1;
}

RwBool RwIm3DRenderLine(RwInt32 vert1, RwInt32 vert2)
{
    // A single line is sent as a line list of two indices. The array lives on this function's
    // stack, so the device must be finished with it when the call returns.
    RwImVertexIndex indices[2] = {RwImVertexIndex(vert1), RwImVertexIndex(vert2)};
    rw::Engine::device()->im3DRenderIndexedPrimitive(rw::PRIMTYPELINELIST, indices, 2);
    return 1;
}

RwBool RwIm3DEnd()
{
    rw::Engine::device()->im3DEnd();
    return 1;
}

// ---- Render states -----------------------------------------------------------------------

namespace {

// The engine state of each game render-state id (index = game id; -1 none).
constexpr int32_t kEngineState[] = {-1, 0, 1, 2, 3, 8, 9, 4, 6, 7, 5, 10, 11, 12};
// Taken from the table's length, so adding an entry extends the accepted range by itself. With 14
// entries, ids 1 to 13 are valid; id 5 maps to engine state 8 and id 10 to state 5.
constexpr int32_t kNumGameStates = int32_t(sizeof kEngineState / sizeof kEngineState[0]);

// The game's colour word is 0xAARRGGBB; the engine's packed colour has red in the low
// byte. Exchanging bytes 0 and 2 converts either way.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

// Widens through uintptr_t, so on a 64-bit platform the upper half of the pointer is zero and the
// value survives the trip back to 32 bits.
void* AsPointer(uint32_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }

}  // namespace

RwBool RwRenderStateSet(RwRenderState state, void* value)
{
    // Id 0 and ids beyond the table are ignored yet still answer 1, unlike RwRenderStateGet, which
    // answers 0. The check also keeps the table lookup below in bounds.
    if (state <= 0 || state >= kNumGameStates)
        return 1;
    const int32_t engineState = kEngineState[state];
    // The raster is a real pointer and must leave before the narrowing below, which would cut off
    // its upper half on a 64-bit platform.
    if (state == rwRENDERSTATETEXTURERASTER) {
        rw::Engine::setRenderState(engineState, value);
        return 1;
    }
    // The other states carry a 32-bit value inside the pointer argument. For the fog colour
    // 0xFF102030 becomes 0xFF302010 before it reaches the engine.
    uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(value));
    if (state == rwRENDERSTATEFOGCOLOR)
        word = SwapRedBlue(word);
    rw::Engine::setRenderState(engineState, AsPointer(word));
    return 1;
}

RwBool RwRenderStateGet(RwRenderState state, void* value)
{
    // On a refusal nothing is written to value, so the caller's variable keeps its old content.
    if (state <= 0 || state >= kNumGameStates || !value)
        return 0;
    void* engineValue = rw::Engine::getRenderState(kEngineState[state]);
    // The size of the write depends on the state: value must point to a whole pointer for the
    // raster, but to 32 bits for the other states.
    if (state == rwRENDERSTATETEXTURERASTER) {
        *static_cast<void**>(value) = engineValue;
        return 1;
    }
    uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(engineValue));
    if (state == rwRENDERSTATEFOGCOLOR)
        word = SwapRedBlue(word);
    *static_cast<uint32_t*>(value) = word;
    return 1;
}

// ---- Engine life cycle and device ---------------------------------------------------------

namespace {

// A copy of the game's allocator table, so the caller's own struct need not outlive RwEngineInit.
// The two adapters below read it at each call.
RwMemoryFunctions gGameMemory;
// The display description the engine was opened with; the engine keeps a pointer's
// worth of it for as long as it runs.
rw::EngineOpenParams gOpenParams;
// RwEngineOpen copies this many bytes from an untyped pointer, so a change in the struct's size
// would read the wrong amount from the caller's data.
static_assert(sizeof(rw::EngineOpenParams) == 24, "the display description is 24 bytes");

// The adapters drop the engine's third argument, which the game's functions do not take. A request
// for zero bytes yields null without calling the game's allocator.
void* GameMalloc(size_t size, uint32_t) { return size == 0 ? nullptr : gGameMemory.rwmalloc(size); }
void* GameRealloc(void* block, size_t size, uint32_t) { return gGameMemory.rwrealloc(block, size); }

// The game's record is handed to the device as an untyped pointer to be filled in, so its size
// must match. The check covers size only; the order of fields must be kept in step by hand.
static_assert(sizeof(RwSubSystemInfo) == sizeof(rw::SubSystemInfo), "one sub-system record");

int32_t DeviceRequest(int32_t request, void* argument, int32_t number)
{
    return rw::Engine::device()->system(request, argument, number);
}

}  // namespace

// Null selects the engine's default memory handling. A table must supply malloc, free and realloc
// together, otherwise the call is refused before any state changes.
RwBool RwEngineInit(const RwMemoryFunctions* memoryFunctions, RwUInt32 flags)
{
    if (!memoryFunctions)
        return rw::Engine::init(nullptr, flags) ? 1 : 0;
    if (!memoryFunctions->rwmalloc || !memoryFunctions->rwfree || !memoryFunctions->rwrealloc) {
        DebugLog("[Error]: RwEngineInit: incomplete memory functions, refused\n");
        return 0;
    }
    // Must be filled before the engine's init, since the hooks passed there read it as soon as
    // they are called. The free function needs no adapter and is passed straight through.
    gGameMemory = *memoryFunctions;
    const rw::MemoryFunctions hooks = {GameMalloc, GameRealloc, memoryFunctions->rwfree};
    return rw::Engine::init(&hooks, flags) ? 1 : 0;
}

RwBool RwEngineOpen(const RwEngineOpenParams* params)
{
    // A displayID must point to a full display description, as all of it is copied. Without params
    // or without a displayID, a value-initialised description is used, which also wipes whatever
    // an earlier open left.
    if (params && params->displayID)
        std::memcpy(&gOpenParams, params->displayID, sizeof gOpenParams);
    else
        gOpenParams = rw::EngineOpenParams{};
    return rw::Engine::open(&gOpenParams) ? 1 : 0;
}

RwBool RwEngineStart()
{
    // Set before the start, so the engine already has palette support off when it comes up.
    rw::Engine::setPaletteSupport(false);
    return rw::Engine::start() ? 1 : 0;
}

// Shutdown mirrors startup: stop, close and term undo start, open and init in reverse order. The
// three engine calls give no result to pass on, so each wrapper returns 1.
RwBool RwEngineStop()
{
    rw::Engine::stop();
    return 1;
}

RwBool RwEngineClose()
{
    rw::Engine::close();
    return 1;
}

RwBool RwEngineTerm()
{
    rw::Engine::term();
    return 1;
}

RwInt32 RwEngineGetNumSubSystems() { return DeviceRequest(rw::DEVICEGETNUMSUBSYSTEMS, nullptr, 0); }

RwSubSystemInfo* RwEngineGetSubSystemInfo(RwSubSystemInfo* info, RwInt32 index)
{
    if (!info)
        return nullptr;
    const RwInt32 count = RwEngineGetNumSubSystems();
    // The count is asked anew on each call. With one sub-system only index 0 passes, and a count
    // of 0 refuses every index.
    if (index < 0 || index >= count) {
        DebugLog("[Error]: RwEngineGetSubSystemInfo: sub-system %d of %d refused\n", index, count);
        return nullptr;
    }
    // A zero answer from the device becomes null, so callers should test the returned pointer and
    // not the record's contents.
    return DeviceRequest(rw::DEVICEGETSUBSYSTEMINFO, info, index) ? info : nullptr;
}

RwInt32 RwEngineGetCurrentSubSystem() { return DeviceRequest(rw::DEVICEGETCURRENTSUBSYSTEM, nullptr, 0); }

RwBool RwEngineSetSubSystem(RwInt32 index) { return DeviceRequest(rw::DEVICESETSUBSYSTEM, nullptr, index); }

RwInt32 RwEngineGetNumVideoModes() { return DeviceRequest(rw::DEVICEGETNUMVIDEOMODES, nullptr, 0); }

// Here the index goes straight to the device, whose zero answer is turned into null.
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* info, RwInt32 index)
{
    return DeviceRequest(rw::DEVICEGETVIDEOMODEINFO, info, index) ? info : nullptr;
}

RwBool RwEngineSetVideoMode(RwInt32 index) { return DeviceRequest(rw::DEVICESETVIDEOMODE, nullptr, index); }
