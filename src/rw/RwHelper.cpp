// Render helpers.
//  1. Render states and debug markers
//  2. Frame, clump and hierarchy lookups
//  3. Bone positions and the identity animation
//  4. Cameras
//  5. Foreign-platform atomics
//  6. Debug text

#include "src/rw/RwHelper.h"

#include <cstdint>
#include <vector>

#include "platform/glview/GLViewHost.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Skin.h"
#include "src/core/DebugLog.h"
#include "src/core/FrontEndSettings.h"
#include "src/rw/RenderServices.h"

namespace {

bool gRwHelperForceFrontCulling = false;
RtCharset* gRwHelperDebugCharset = nullptr;  // never created; see RwHelper_PrintDebugText

// Render state values travel as pointers; this widens a 32-bit value to pointer size first, so the
// cast is well formed on 64-bit targets.
void* RwHelperWord(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace

// ---- 1. Render states and debug markers ----

void RwHelper_SetDefaultRenderStates()
{
    RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, RwHelperWord(rwTEXTUREADDRESSWRAP));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwHelperWord(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwHelperWord(1));
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwHelperWord(rwFILTERLINEAR));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwHelperWord(0));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwHelperWord(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwHelperWord(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, RwHelperWord(0));
    int r = 0, g = 0, b = 0;
    RenderServices_Get().TimeCycleFogColour(r, g, b);
    // Packs the colour with opaque alpha in the top byte, then red, green and blue: 255, 128, 0
    // becomes 0xFFFF8000. The masks keep a component outside 0 to 255 from spilling into its
    // neighbour.
    const uint32_t fog = 0xFF000000u | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
    RwRenderStateSet(rwRENDERSTATEFOGCOLOR, RwHelperWord(fog));
    RwRenderStateSet(rwRENDERSTATECULLMODE, RwHelperWord(rwCULLMODECULLNONE));
}

void RwHelper_SetCullMode(RwCullMode mode)
{
    // The forced mode wins over everything, including the caller's mode and the setting. Otherwise
    // the requested mode counts only while gBackfaceCulling is on; with it off nothing is culled.
    RwCullMode applied = rwCULLMODECULLNONE;
    if (gRwHelperForceFrontCulling)
        applied = rwCULLMODECULLFRONT;
    else if (gBackfaceCulling)
        applied = mode;
    RwRenderStateSet(rwRENDERSTATECULLMODE, RwHelperWord(applied));
}

// Only stores the flag: the render state changes at the next RwHelper_SetCullMode call.
void RwHelper_SetForceFrontCulling(bool force) { gRwHelperForceFrontCulling = force; }

void RwHelper_DebugGroupMarker(const char* label) { glview::PushGroupMarker(label); }

// ---- 2. Frame, clump and hierarchy lookups ----

RwFrame* RwHelper_GetFirstChild(RwFrame* frame)
{
    // The callback stores the child it is given and returns null, which ends the iteration, so the
    // first child is kept. Without children the null set here is returned.
    RwFrame* first = nullptr;
    RwFrameForAllChildren(
        frame,
        [](RwFrame* child, void* data) -> RwFrame* {
            *static_cast<RwFrame**>(data) = child;
            return nullptr;
        },
        &first);
    return first;
}

RwObject* RwHelper_GetFirstObject(RwFrame* frame)
{
    // Stops after one object in the same way as RwHelper_GetFirstChild; null when nothing is
    // attached to the frame.
    RwObject* first = nullptr;
    RwFrameForAllObjects(
        frame,
        [](RwObject* object, void* data) -> RwObject* {
            *static_cast<RwObject**>(data) = object;
            return nullptr;
        },
        &first);
    return first;
}

// Null for a clump without atomics, which callers have to check. The skin and bone helpers below
// judge the whole clump by this one atomic.
RpAtomic* FindFirstAtomic(RpClump* clump)
{
    RpAtomic* first = nullptr;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) -> RpAtomic* {
            *static_cast<RpAtomic**>(data) = atomic;
            return nullptr;
        },
        &first);
    return first;
}

bool RwHelper_IsClumpSkinned(RpClump* clump)
{
    RpAtomic* atomic = FindFirstAtomic(clump);
    return atomic && RpAtomicGetGeometry(atomic) && RpSkinGetSkinData(RpAtomicGetGeometry(atomic));
}

// Takes the hierarchy bound to the first atomic's skin. GetClumpAnimHierarchy searches the frames
// instead and needs no skinned atomic.
RpHAnimHierarchy* RwHelper_GetAnimHierarchyFromClump(RpClump* clump)
{
    RpAtomic* atomic = FindFirstAtomic(clump);
    return atomic ? RpSkinAtomicGetHAnimHierarchy(atomic) : nullptr;
}

namespace {

// Depth-first search step: a frame's own hierarchy is tested before its children. Returning null
// stops the iteration over siblings, and the test of *found after the recursion carries that stop
// up through every level, so the first match is not overwritten.
RwFrame* RwHelperFindHierarchy(RwFrame* frame, void* data)
{
    auto* found = static_cast<RpHAnimHierarchy**>(data);
    if (RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(frame)) {
        *found = hierarchy;
        return nullptr;
    }
    RwFrameForAllChildren(frame, RwHelperFindHierarchy, data);
    return *found ? nullptr : frame;
}

}  // namespace

RpHAnimHierarchy* GetClumpAnimHierarchy(RpClump* clump)
{
    RpHAnimHierarchy* found = nullptr;
    // The search begins with the children of the clump's frame; the root frame itself is not
    // tested.
    if (RwFrame* root = RpClumpGetFrame(clump))
        RwFrameForAllChildren(root, RwHelperFindHierarchy, &found);
    return found;
}

// ---- 3. Bone positions and the identity animation ----

void SkinGetBonePositionsToTable(RpClump* clump, RwV3d* table)
{
    // The table must have room for one entry per bone. Each missing piece, atomic, skin or
    // hierarchy, is reported and leaves the table untouched.
    if (!table)
        return;
    RpAtomic* atomic = FindFirstAtomic(clump);
    if (!atomic) {
        AssertFailed("atomic", __FILE__, __LINE__, __func__);
        return;
    }
    const RpSkin* skin = RpSkinGetSkinData(RpAtomicGetGeometry(atomic));
    if (!skin) {
        AssertFailed("skin", __FILE__, __LINE__, __func__);
        return;
    }
    RpHAnimHierarchy* hier = RpSkinAtomicGetHAnimHierarchy(atomic);
    if (!hier) {
        AssertFailed("hier", __FILE__, __LINE__, __func__);
        return;
    }
    const int32_t bones = static_cast<int32_t>(RpSkinGetNumBones(skin));
    const RwMatrix* inverse = RpSkinGetSkinToBoneMatrices(skin);
    // Bone 0 has no parent to be measured from, so it is placed at the origin and the loop starts
    // at 1.
    table[0] = {0.0f, 0.0f, 0.0f};
    std::vector<int32_t> stack;
    int32_t parent = 0;
    // Bounded by both counts, since the matrices are indexed by bone and the flags by hierarchy
    // node.
    for (int32_t i = 1; i < bones && i < hier->numNodes; i++) {
        RwMatrix bind;
        // Inverting the skin-to-bone matrix gives the bone's bind position in skin space; the
        // parent's skin-to-bone matrix then turns it into an offset from the parent.
        RwMatrixInvert(&bind, &inverse[i]);
        RwV3dTransformPoints(&table[i], &bind.pos, 1, &inverse[parent]);
        const int32_t flags = hier->nodeInfo[i].flags;
        // PUSH saves the current parent for a later sibling, and POP brings it back after a branch
        // ends. With node 1 PUSH and node 2 POP, node 2 is measured from 1, then 0 is restored and
        // node 3 is measured from 0. A node with both flags leaves the parent as it was, so the
        // save has to come before the assignment and the restore after it.
        if (flags & rw::HAnimHierarchy::PUSH)
            stack.push_back(parent);
        parent = i;
        if ((flags & rw::HAnimHierarchy::POP) && !stack.empty()) {
            parent = stack.back();
            stack.pop_back();
        }
    }
}

RpHAnimAnimation* RwHelper_CreateIdentityAnimation(RpHAnimHierarchy* hierarchy)
{
    const int32_t nodes = hierarchy->numNodes;
    // Two keyframes per node, stored as one full set of nodes followed by another.
    RpHAnimAnimation* animation = RpHAnimAnimationCreate(rpHANIMSTDKEYFRAMETYPEID, 2 * nodes, 0, 0.0f);
    if (!animation || nodes <= 0)
        return animation;
    for (int32_t i = 0; i < 2 * nodes; i++) {
        rw::HAnimKeyFrame& frame = animation->keyframes[i];
        frame.q = {0.0f, 0.0f, 0.0f, 1.0f};
        frame.t = {0.0f, 0.0f, 0.0f};
        frame.prev = nullptr;
        // The integer division is intended: with 3 nodes, keyframes 0 to 2 get time 0 and 3 to 5
        // get time 1.
        frame.time = static_cast<float>(i / nodes);
    }
    return animation;
}

// ---- 4. Cameras ----

RwCamera* RwHelper_CreateCamera(RwInt32, RwInt32, RwBool zBuffer, RwInt32 rasterFlags)
{
    // The two size arguments are ignored and the rasters are requested as 0 by 0; CameraSize can
    // give the camera buffers of a definite size later.
    RwCamera* camera = RwCameraCreate();
    if (!camera)
        return nullptr;
    RwFrame* frame = RwFrameCreate();
    if (frame)
        RwCameraSetFrame(camera, frame);
    RwRaster* raster = RwRasterCreate(0, 0, 0, rasterFlags | rwRASTERTYPECAMERATEXTURE);
    if (raster)
        RwCameraSetRaster(camera, raster);
    if (zBuffer) {
        if (RwRaster* depth = RwRasterCreate(0, 0, 0, rwRASTERTYPEZBUFFER))
            RwCameraSetZRaster(camera, depth);
    }
    // The parts are checked together at the end, so one call cleans up whatever was attached.
    // DestroyCameraWithBuffers copes with a camera that lacks a frame or either raster.
    if (!frame || !raster || !RwRasterGetParent(raster) || (zBuffer && !RwCameraGetZRaster(camera))) {
        DestroyCameraWithBuffers(camera);
        return nullptr;
    }
    return camera;
}

void CameraSize(RwCamera* camera, const RwRect* rect, RwReal viewWindow)
{
    // With a rect the buffers are rebuilt if their size differs; without one they stay, and only
    // the view window is recomputed from the present size.
    if (!camera)
        return;
    RwRaster* frameBuffer = RwCameraGetRaster(camera);
    int32_t width = frameBuffer ? RwRasterGetWidth(frameBuffer) : 0;
    int32_t height = frameBuffer ? RwRasterGetHeight(frameBuffer) : 0;
    if (rect && frameBuffer && (rect->w != width || rect->h != height)) {
        // Saved now because the old raster is destroyed before its replacement is created with the
        // same format.
        const int32_t format = frameBuffer->format;
        width = rect->w;
        height = rect->h;
        if (RwRaster* depth = RwCameraGetZRaster(camera)) {
            // Detached before it is destroyed, so the camera does not hold a pointer to a freed
            // raster at any point.
            RwCameraSetZRaster(camera, nullptr);
            RwRasterDestroy(depth);
        }
        RwCameraSetRaster(camera, nullptr);
        RwRasterDestroy(frameBuffer);
        RwRaster* newBuffer = RwRasterCreate(width, height, 0, format | rwRASTERTYPECAMERATEXTURE);
        RwRaster* newDepth = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
        // Both or neither: if one raster could not be created, the other is released and the
        // camera is left without buffers. The view window below is still set from the requested
        // size.
        if (newBuffer && newDepth) {
            RwCameraSetRaster(camera, newBuffer);
            RwCameraSetZRaster(camera, newDepth);
        } else {
            if (newBuffer)
                RwRasterDestroy(newBuffer);
            if (newDepth)
                RwRasterDestroy(newDepth);
            AssertFailed("0", __FILE__, __LINE__, __func__);
        }
    } else if (rect) {
        width = rect->w;
        height = rect->h;
    }
    // Keeps a camera without a size from dividing by zero below.
    if (width <= 0 || height <= 0)
        return;
    // The longer side gets the whole viewWindow and the shorter one its share: 640 by 480 with 0.7
    // gives 0.7 and 0.525. Equal sides both get viewWindow.
    RwV2d window;
    if (height < width)
        window = {viewWindow, static_cast<float>(height) * viewWindow / static_cast<float>(width)};
    else
        window = {static_cast<float>(width) * viewWindow / static_cast<float>(height), viewWindow};
    RwCameraSetViewWindow(camera, &window);
}

RwBool DestroyCameraWithBuffers(RwCamera* camera)
{
    if (!camera)
        return 0;
    // The frame and both rasters are detached before they are destroyed, and the camera goes last
    // because they are reached through it. This ends their life too, so they must not be shared
    // with another camera.
    if (RwFrame* frame = RwCameraGetFrame(camera)) {
        RwCameraSetFrame(camera, nullptr);
        RwFrameDestroy(frame);
    }
    if (RwRaster* raster = RwCameraGetRaster(camera)) {
        RwCameraSetRaster(camera, nullptr);
        RwRasterDestroy(raster);
    }
    if (RwRaster* depth = RwCameraGetZRaster(camera)) {
        RwCameraSetZRaster(camera, nullptr);
        RwRasterDestroy(depth);
    }
    RwCameraDestroy(camera);
    return 1;
}

// ---- 5. Foreign-platform atomics ----

RpAtomic* ConvertNativeAtomicCB(RpAtomic* atomic, void*)
{
    rw::Geometry* geometry = atomic->geometry;
    // Only geometry instanced for a platform other than the running one needs work. The atomic is
    // returned on this path too, so an iteration using this callback goes on.
    if (!geometry || !geometry->instData || geometry->instData->platform == rw::Engine::platform())
        return atomic;
    const int32_t running = rw::Engine::platform();
    const int32_t foreign = geometry->instData->platform;
    // The atomic's pipeline is changed below only to find out which kind it needs; the original is
    // put back before returning.
    rw::ObjPipeline* remembered = atomic->pipeline;
    // A skin takes precedence over material effects. Without one, a single material with an effect
    // is enough to enable them for the atomic.
    if (rw::Skin::get(geometry)) {
        atomic->pipeline = rw::Skin::getPipeline(running);
    } else {
        for (int32_t i = 0; i < geometry->numMaterials; i++) {
            if (rw::MatFX::getEffects(geometry->materials[i]) != rw::MatFX::NOTHING) {
                rw::MatFX::enableEffects(atomic);
                break;
            }
        }
    }
    // The foreign platform is current only around the uninstance call; every path from here must
    // reach the line that restores the running one, as the setting is global to the engine.
    rw::Engine::setPlatform(foreign);
    rw::ObjPipeline* kind = atomic->pipeline;
    rw::ObjPipeline* pipeline = nullptr;
    // The plugin id names the kind of pipeline, and the foreign platform's counterpart is looked
    // up by it. Anything that is neither skin nor material effects uses that driver's default
    // pipeline, if it has a driver.
    if (kind && kind->pluginId == rw::PLUGIN_MATFX)
        pipeline = rw::MatFX::getPipeline(foreign);
    else if (kind && kind->pluginId == rw::PLUGIN_SKIN)
        pipeline = rw::Skin::getPipeline(foreign);
    else if (rw::Driver* driver = rw::getDriver(foreign))
        pipeline = driver->defaultPipeline;
    // Uninstancing turns the platform's own data back into plain geometry, so it is done only
    // where the geometry is flagged native and the pipeline offers the step.
    if ((geometry->flags & rw::Geometry::NATIVE) && pipeline && pipeline->uninstance)
        pipeline->uninstance(pipeline, atomic);
    rw::Engine::setPlatform(running);
    atomic->pipeline = remembered;
    return atomic;
}

// ---- 6. Debug text ----

void RwHelper_PrintDebugText(const char* text, RwInt32 column, RwInt32 row)
{
    // Nothing creates the debug character set: without one there is nothing to print with.
    if (gRwHelperDebugCharset && text)
        RtCharsetPrint(gRwHelperDebugCharset, text, column * 8, row * 16, 1);
}

void RwHelper_FlushDebugText()
{
    // Does nothing while there is no character set, the same condition under which
    // RwHelper_PrintDebugText queues nothing.
    if (gRwHelperDebugCharset)
        RtCharsetBufferFlush();
}

void RwHelper_DestroyDebugCharset()
{
    if (gRwHelperDebugCharset) {
        RtCharsetDestroy(gRwHelperDebugCharset);
        // Cleared so that a second call does not destroy the set again and later print and flush
        // calls do nothing.
        gRwHelperDebugCharset = nullptr;
    }
    // Runs whether or not a character set existed.
    RtCharsetClose();
}
