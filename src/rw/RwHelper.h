#pragma once
// Render helpers: the default render-state block, the cull-mode switch, debug group
// markers, camera creation and resizing, frame and clump lookups, bone positions of
// skinned clumps, an identity animation, the clump-load callback that undoes
// foreign-platform instancing, and the debug character set. mainThread only.

#include "src/fakerw/fake.h"

void RwHelper_SetDefaultRenderStates();
// Cull mode 13: front culling while forced, else mode when BackfaceCulling is on, else none.
void RwHelper_SetCullMode(RwCullMode mode);
// A world render pass forces front culling around one draw.
void RwHelper_SetForceFrontCulling(bool force);

// Opens a GL debug group (only where a context is current and the driver has markers);
// Debug_PassThrough closes the phase in the source and does nothing else.
void RwHelper_DebugGroupMarker(const char* label);
inline const char* Debug_PassThrough(const char* label) { return label; }

RwFrame* RwHelper_GetFirstChild(RwFrame* frame);
RwObject* RwHelper_GetFirstObject(RwFrame* frame);
RpAtomic* FindFirstAtomic(RpClump* clump);
bool RwHelper_IsClumpSkinned(RpClump* clump);
RpHAnimHierarchy* RwHelper_GetAnimHierarchyFromClump(RpClump* clump);
// Depth first from the root frame's children: the first frame carrying a hierarchy.
RpHAnimHierarchy* GetClumpAnimHierarchy(RpClump* clump);
// Bone positions relative to their parents, one entry per bone; bone 0 at the origin.
void SkinGetBonePositionsToTable(RpClump* clump, RwV3d* table);
RpHAnimAnimation* RwHelper_CreateIdentityAnimation(RpHAnimHierarchy* hierarchy);

// A camera on a new frame with a 0 x 0 frame buffer (rasterFlags | 5) and, when asked,
// a 0 x 0 depth raster; CameraSize gives them their size. Null when a part is missing.
RwCamera* RwHelper_CreateCamera(RwInt32 width, RwInt32 height, RwBool zBuffer, RwInt32 rasterFlags);
// Resizes the camera's rasters to the rectangle (or keeps their size for null) and sets
// the view window from viewWindow along the longer side.
void CameraSize(RwCamera* camera, const RwRect* rect, RwReal viewWindow);
RwBool DestroyCameraWithBuffers(RwCamera* camera);

// Clump-load callback: geometry instanced for another platform is uninstanced there.
RpAtomic* ConvertNativeAtomicCB(RpAtomic* atomic, void* data);

void RwHelper_PrintDebugText(const char* text, RwInt32 column, RwInt32 row);
void RwHelper_FlushDebugText();
void RwHelper_DestroyDebugCharset();
