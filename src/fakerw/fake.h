#pragma once
// The RW-style C interface the game is written against: Rw, Rp and Rt functions over
// the engine library's objects (platform/rw). The game holds plain pointers to engine
// objects and frees them only through the destroy functions here.
//
// Conventions: a setter or operation returns its object so calls chain; a getter
// returns what it reads; destroy, close, end and immediate-mode render calls return 1;
// combine ops are the engine's (0 replace, 1 pre-, 2 post-concatenate); the ForAll
// iterators fetch the next item before calling back (the callback may unlink the
// current one), stop at the first null result and return the container.
// mainThread only, like the engine library.

#include "platform/rw/Core.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"

namespace rw {
struct Object;
struct Frame;
struct FrameList;
struct Camera;
struct Raster;
struct Image;
struct Texture;
struct TexDictionary;
class Stream;
struct Atomic;
struct Clump;
struct Light;
struct World;
struct HAnimHierarchy;
struct HAnimAnimation;
struct Skin;
}  // namespace rw

// ---- Plain types ---------------------------------------------------------------------

typedef int8_t RwInt8;
typedef uint8_t RwUInt8;
typedef int16_t RwInt16;
typedef uint16_t RwUInt16;
typedef int32_t RwInt32;
typedef uint32_t RwUInt32;
typedef float RwReal;
typedef int32_t RwBool;
typedef char RwChar;
typedef RwUInt16 RwImVertexIndex;

typedef rw::V2d RwV2d;
typedef rw::V3d RwV3d;
typedef rw::Matrix RwMatrix;
typedef rw::Quat RtQuat;
typedef rw::Quat RwQuaternion;
typedef rw::RGBA RwRGBA;
typedef rw::RGBAf RwRGBAReal;
typedef rw::Sphere RwSphere;
typedef rw::Rect RwRect;
typedef rw::SurfaceProperties RwSurfaceProperties;
typedef rw::Im2DVertex RwIm2DVertex;
typedef rw::Im3DVertex RwIm3DVertex;
typedef rw::VideoMode RwVideoMode;

typedef rw::Object RwObject;
typedef rw::Frame RwFrame;
typedef rw::FrameList rwFrameList;
typedef rw::Camera RwCamera;
typedef rw::Raster RwRaster;
typedef rw::Image RwImage;
typedef rw::Texture RwTexture;
typedef rw::TexDictionary RwTexDictionary;
typedef rw::Stream RwStream;
typedef rw::Material RpMaterial;
typedef rw::Geometry RpGeometry;
typedef rw::Atomic RpAtomic;
typedef rw::Clump RpClump;
typedef rw::Light RpLight;
typedef rw::World RpWorld;
typedef rw::HAnimHierarchy RpHAnimHierarchy;
typedef rw::HAnimAnimation RpHAnimAnimation;
typedef rw::Skin RpSkin;
// The debug character set; nothing in the game creates one.
struct RtCharset;

// A memory stream's source: the caller's bytes (kept by the caller).
struct RwMemory {
    RwUInt8* start;
    RwUInt32 length;
};

// The game's allocator: allocate(size), free(pointer), reallocate(pointer, size).
struct RwMemoryFunctions {
    void* (*rwmalloc)(size_t size);
    void (*rwfree)(void* block);
    void* (*rwrealloc)(void* block, size_t size);
};

// displayID points to the 24-byte display description the engine opens with
// (rw::EngineOpenParams: a pointer, width, height, one more word).
struct RwEngineOpenParams {
    void* displayID;
};

struct RwSubSystemInfo {
    RwChar name[80];
};

// Four bone weights of one skinned vertex.
struct RwMatrixWeights {
    RwReal w0, w1, w2, w3;
};

// ---- Constants callers pass --------------------------------------------------------

enum { rpATOMIC = 1, rpCLUMP = 2 };

enum RwCombineOp { rwCOMBINEREPLACE = 0, rwCOMBINEPRECONCAT = 1, rwCOMBINEPOSTCONCAT = 2 };

// Stream kinds, accesses and render states arrive as the game's ints and are range-checked
// here: a fixed underlying type keeps any int a valid value of the type.
enum RwStreamType : int { rwNASTREAM = 0, rwSTREAMFILE = 1, rwSTREAMFILENAME = 2, rwSTREAMMEMORY = 3 };
enum RwStreamAccessType : int { rwNASTREAMACCESS = 0, rwSTREAMREAD = 1, rwSTREAMWRITE = 2, rwSTREAMAPPEND = 3 };

enum RwChunkId {
    rwID_STRUCT = 1,
    rwID_GEOMETRY = 15,
    rwID_CLUMP = 16,
    rwID_ATOMIC = 20,
    rwID_TEXTURENATIVE = 21,
    rwID_TEXDICTIONARY = 22,
};

// The game's render-state ids (each maps to one engine state).
enum RwRenderState : int {
    rwRENDERSTATENARENDERSTATE = 0,
    rwRENDERSTATETEXTURERASTER = 1,  // value: a raster pointer
    rwRENDERSTATETEXTUREADDRESS = 2,
    rwRENDERSTATETEXTUREADDRESSU = 3,
    rwRENDERSTATETEXTUREADDRESSV = 4,
    rwRENDERSTATEZTESTENABLE = 5,
    rwRENDERSTATEZWRITEENABLE = 6,
    rwRENDERSTATETEXTUREFILTER = 7,
    rwRENDERSTATESRCBLEND = 8,
    rwRENDERSTATEDESTBLEND = 9,
    rwRENDERSTATEVERTEXALPHAENABLE = 10,
    rwRENDERSTATEFOGENABLE = 11,
    rwRENDERSTATEFOGCOLOR = 12,  // 0xAARRGGBB
    rwRENDERSTATECULLMODE = 13,
};

enum RwBlendFunction {
    rwBLENDZERO = 1,
    rwBLENDONE = 2,
    rwBLENDSRCCOLOR = 3,
    rwBLENDINVSRCCOLOR = 4,
    rwBLENDSRCALPHA = 5,
    rwBLENDINVSRCALPHA = 6,
    rwBLENDDESTALPHA = 7,
    rwBLENDINVDESTALPHA = 8,
    rwBLENDDESTCOLOR = 9,
    rwBLENDINVDESTCOLOR = 10,
    rwBLENDSRCALPHASAT = 11,
};

enum RwCullMode { rwCULLMODECULLNONE = 1, rwCULLMODECULLBACK = 2, rwCULLMODECULLFRONT = 3 };

enum RwTextureFilterMode {
    rwFILTERNEAREST = 1,
    rwFILTERLINEAR = 2,
    rwFILTERMIPNEAREST = 3,
    rwFILTERMIPLINEAR = 4,
    rwFILTERLINEARMIPNEAREST = 5,
    rwFILTERLINEARMIPLINEAR = 6,
};

enum RwTextureAddressMode {
    rwTEXTUREADDRESSWRAP = 1,
    rwTEXTUREADDRESSMIRROR = 2,
    rwTEXTUREADDRESSCLAMP = 3,
    rwTEXTUREADDRESSBORDER = 4,
};

enum RwPrimitiveType {
    rwPRIMTYPENAPRIMTYPE = 0,
    rwPRIMTYPELINELIST = 1,
    rwPRIMTYPEPOLYLINE = 2,
    rwPRIMTYPETRILIST = 3,
    rwPRIMTYPETRISTRIP = 4,
    rwPRIMTYPETRIFAN = 5,
};

enum RwCameraClearMode { rwCAMERACLEARIMAGE = 1, rwCAMERACLEARZ = 2, rwCAMERACLEARSTENCIL = 4 };
enum RwFrustumTestResult { rwSPHEREOUTSIDE = 0, rwSPHEREBOUNDARY = 1, rwSPHEREINSIDE = 2 };

// Raster type, flags and format OR-ed together for RwRasterCreate.
enum RwRasterFlags {
    rwRASTERTYPENORMAL = 0,
    rwRASTERTYPEZBUFFER = 1,
    rwRASTERTYPECAMERA = 2,
    rwRASTERTYPETEXTURE = 4,
    rwRASTERTYPECAMERATEXTURE = 5,
    rwRASTERDONTALLOCATE = 0x80,
    rwRASTERFORMAT1555 = 0x100,
    rwRASTERFORMAT565 = 0x200,
    rwRASTERFORMAT4444 = 0x300,
    rwRASTERFORMAT8888 = 0x500,
    rwRASTERFORMAT888 = 0x600,
    rwRASTERFORMATAUTOMIPMAP = 0x1000,
    rwRASTERFORMATMIPMAP = 0x8000,
};
enum RwRasterLockMode { rwRASTERLOCKWRITE = 1, rwRASTERLOCKREAD = 2, rwRASTERLOCKNOFETCH = 4 };

enum RpLightType { rpLIGHTDIRECTIONAL = 1, rpLIGHTAMBIENT = 2 };
enum RpLightFlag { rpLIGHTLIGHTATOMICS = 1, rpLIGHTLIGHTWORLD = 2 };
enum RpAtomicFlag { rpATOMICCOLLISIONTEST = 1, rpATOMICRENDER = 4 };
enum RpAtomicSetGeomFlag { rpATOMICSAMEBOUNDINGSPHERE = 1 };
enum RpGeometryFlag {
    rpGEOMETRYTRISTRIP = 0x01,
    rpGEOMETRYPOSITIONS = 0x02,
    rpGEOMETRYTEXTURED = 0x04,
    rpGEOMETRYPRELIT = 0x08,
    rpGEOMETRYNORMALS = 0x10,
    rpGEOMETRYLIGHT = 0x20,
    rpGEOMETRYMODULATEMATERIALCOLOR = 0x40,
};
enum RpMatFXMaterialFlags { rpMATFXEFFECTNULL = 0, rpMATFXEFFECTENVMAP = 2 };
enum RpHAnimHierarchyFlag {
    rpHANIMHIERARCHYUPDATEMODELLINGMATRICES = 0x1000,
    rpHANIMHIERARCHYUPDATELTMS = 0x2000,
    rpHANIMHIERARCHYLOCALSPACEMATRICES = 0x4000,
};
enum { rpHANIMSTDKEYFRAMETYPEID = 1 };

// ---- Callbacks ---------------------------------------------------------------------

typedef RwFrame* (*RwFrameCallBack)(RwFrame* frame, void* data);
typedef RwObject* (*RwObjectCallBack)(RwObject* object, void* data);
typedef RwTexture* (*RwTextureCallBack)(RwTexture* texture, void* data);
typedef RpAtomic* (*RpAtomicCallBack)(RpAtomic* atomic, void* data);
typedef RpMaterial* (*RpMaterialCallBack)(RpMaterial* material, void* data);
typedef RpAtomic* (*RpAtomicCallBackRender)(RpAtomic* atomic);

typedef rw::PluginConstructor RwPluginObjectConstructor;
typedef rw::PluginDestructor RwPluginObjectDestructor;
typedef rw::PluginCopy RwPluginObjectCopy;
typedef rw::PluginStreamRead RwPluginDataChunkReadCallBack;
typedef rw::PluginStreamWrite RwPluginDataChunkWriteCallBack;
typedef rw::PluginStreamGetSize RwPluginDataChunkGetSizeCallBack;

// ---- Objects, memory and math ------------------------------------------------------------

RwUInt8 RwObjectGetType(const void* object);
void* RwObjectGetParent(const void* object);
void* RwMalloc(size_t size);
void RwFree(void* block);

RwV3d* VectorSub(RwV3d* out, const RwV3d* a, const RwV3d* b);
RwReal DotProduct(const RwV3d* a, const RwV3d* b);
RwV3d* RwV3dTransformPoints(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* matrix);

RwMatrix* RwMatrixCreate();
RwBool RwMatrixDestroy(RwMatrix* matrix);
RwMatrix* RwMatrixCopy(RwMatrix* dst, const RwMatrix* src);
RwMatrix* RwMatrixSetIdentity(RwMatrix* matrix);
RwMatrix* RwMatrixTransform(RwMatrix* matrix, const RwMatrix* transform, RwCombineOp op);
RwMatrix* RwMatrixInvert(RwMatrix* dst, const RwMatrix* src);
RwMatrix* RwMatrixScale(RwMatrix* matrix, const RwV3d* scale, RwCombineOp op);
RwMatrix* RwMatrixTranslate(RwMatrix* matrix, const RwV3d* translation, RwCombineOp op);
RwMatrix* RwMatrixRotate(RwMatrix* matrix, const RwV3d* axis, RwReal angleDegrees, RwCombineOp op);
RwV3d* RwMatrixGetRight(RwMatrix* matrix);
RwV3d* RwMatrixGetUp(RwMatrix* matrix);
RwV3d* RwMatrixGetAt(RwMatrix* matrix);
RwV3d* RwMatrixGetPos(RwMatrix* matrix);
// After writing rows directly: the matrix is no longer known to be identity or orthonormal.
RwMatrix* RwMatrixMarkChanged(RwMatrix* matrix);
RtQuat* RwQuaternionRotate(RtQuat* quat, const RwV3d* axis, RwReal angleDegrees, RwCombineOp op);
RwBool RwMatrixToQuaternion(RtQuat* quat, const RwMatrix* matrix);

// ---- Frames ------------------------------------------------------------------------------

RwFrame* RwFrameCreate();
RwBool RwFrameDestroy(RwFrame* frame);
RwFrame* RwFrameTranslate(RwFrame* frame, const RwV3d* translation, RwCombineOp op);
RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, RwReal angleDegrees, RwCombineOp op);
RwFrame* RwFrameTransform(RwFrame* frame, const RwMatrix* matrix, RwCombineOp op);
RwFrame* RwFrameSetIdentity(RwFrame* frame);
RwFrame* RwFrameOrthoNormalize(RwFrame* frame);
RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child);
RwFrame* RwFrameRemoveChild(RwFrame* child);
RwFrame* RwFrameGetParent(const RwFrame* frame);
RwMatrix* RwFrameGetMatrix(RwFrame* frame);
RwMatrix* RwFrameGetLTM(RwFrame* frame);
RwFrame* RwFrameUpdateObjects(RwFrame* frame);
RwFrame* RwFrameForAllChildren(RwFrame* frame, RwFrameCallBack callback, void* data);
RwFrame* RwFrameForAllObjects(RwFrame* frame, RwObjectCallBack callback, void* data);
RwInt32 RwFrameRegisterPlugin(RwInt32 size, RwUInt32 pluginId, RwPluginObjectConstructor constructor,
                              RwPluginObjectDestructor destructor, RwPluginObjectCopy copy);
RwInt32 RwFrameRegisterPluginStream(RwUInt32 pluginId, RwPluginDataChunkReadCallBack read,
                                    RwPluginDataChunkWriteCallBack write,
                                    RwPluginDataChunkGetSizeCallBack getSize);
rwFrameList* rwFrameListDeinitialize(rwFrameList* frameList);

// ---- Cameras -----------------------------------------------------------------------------

RwCamera* RwCameraCreate();
RwBool RwCameraDestroy(RwCamera* camera);
RwCamera* RwCameraSetFrame(RwCamera* camera, RwFrame* frame);
RwFrame* RwCameraGetFrame(const RwCamera* camera);
RwCamera* RwCameraSetRaster(RwCamera* camera, RwRaster* raster);
RwRaster* RwCameraGetRaster(const RwCamera* camera);
RwCamera* RwCameraSetZRaster(RwCamera* camera, RwRaster* raster);
RwRaster* RwCameraGetZRaster(const RwCamera* camera);
RwCamera* RwCameraBeginUpdate(RwCamera* camera);
RwCamera* RwCameraEndUpdate(RwCamera* camera);
RwCamera* RwCameraClear(RwCamera* camera, RwRGBA* colour, RwInt32 clearMode);
RwCamera* RwCameraShowRaster(RwCamera* camera, void* device, RwUInt32 flags);
RwCamera* RwCameraSetNearClipPlane(RwCamera* camera, RwReal distance);
RwCamera* RwCameraSetFarClipPlane(RwCamera* camera, RwReal distance);
RwReal RwCameraGetNearClipPlane(const RwCamera* camera);
RwReal RwCameraGetFarClipPlane(const RwCamera* camera);
// A distance not above 0 is stored as 1.
RwCamera* RwCameraSetFogDistance(RwCamera* camera, RwReal distance);
RwCamera* RwCameraSetViewWindow(RwCamera* camera, const RwV2d* viewWindow);
const RwV2d* RwCameraGetViewWindow(const RwCamera* camera);
RwMatrix* RwCameraGetViewMatrix(RwCamera* camera);
// rwSPHEREOUTSIDE (0), or non-zero when the sphere is (partly) inside.
RwFrustumTestResult RwCameraFrustumTestSphere(RwCamera* camera, const RwSphere* sphere);

// ---- Images, rasters, textures and texture dictionaries ------------------------------------

const RwChar* RwImageSetPath(const RwChar* path);
RwRaster* RwRasterCreate(RwInt32 width, RwInt32 height, RwInt32 depth, RwInt32 flags);
RwBool RwRasterDestroy(RwRaster* raster);
RwInt32 RwRasterGetWidth(const RwRaster* raster);
RwInt32 RwRasterGetHeight(const RwRaster* raster);
RwRaster* RwRasterGetParent(const RwRaster* raster);
RwUInt8* RwRasterLock(RwRaster* raster, RwUInt8 level, RwInt32 lockMode);
// Unlocks the level that is locked.
RwRaster* RwRasterUnlock(RwRaster* raster);

RwTexture* RwTextureCreate(RwRaster* raster);
RwBool RwTextureDestroy(RwTexture* texture);  // drops one reference
RwChar* RwTextureGetName(RwTexture* texture);
RwRaster* RwTextureGetRaster(const RwTexture* texture);
RwTexture* RwTextureSetFilterMode(RwTexture* texture, RwTextureFilterMode mode);
RwBool RwTextureSetMipmapping(RwBool enable);      // accepted and ignored
RwBool RwTextureSetAutoMipmapping(RwBool enable);  // accepted and ignored
// From the texture databases, falling back to "replaceme"; the mask name is ignored.
// The texture comes with a reference for the caller.
RwTexture* RwTextureRead(const RwChar* name, const RwChar* maskName);
// One native texture chunk body (after its header) as a texture of the running platform.
RwBool RwTextureStreamReadNative(RwStream* stream, RwTexture** texture);

RwTexDictionary* RwTexDictionaryCreate();
RwBool RwTexDictionaryDestroy(RwTexDictionary* dictionary);  // drops its textures too
RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dictionary, RwTexture* texture);
RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* dictionary, const RwChar* name);
RwTexDictionary* RwTexDictionaryGetCurrent();
RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dictionary);
RwTexDictionary* RwTexDictionaryForAllTextures(RwTexDictionary* dictionary, RwTextureCallBack callback,
                                               void* data);

RwBool RpAnisotPluginAttach();
RwInt8 RpAnisotGetMaxSupportedMaxAnisotropy();
RwTexture* RpAnisotTextureSetMaxAnisotropy(RwTexture* texture, RwInt8 level);

// Where RwTextureRead looks: the texture databases' lookup, which returns a texture with
// one reference added, or null. The texture database installs it when it starts; with
// none installed every read finds nothing.
typedef RwTexture* (*RwTextureDatabaseLookup)(const RwChar* name);
void FakeRw_SetTextureDatabaseLookup(RwTextureDatabaseLookup lookup);

// ---- Streams -------------------------------------------------------------------------------

// rwSTREAMFILENAME: data is the path, resolved case-insensitively under the data folder.
// rwSTREAMMEMORY: data is an RwMemory. Null when the type, access or source is refused.
RwStream* RwStreamOpen(RwStreamType type, RwStreamAccessType access, const void* data);
RwBool RwStreamClose(RwStream* stream, void* data);
RwUInt32 RwStreamRead(RwStream* stream, void* buffer, RwUInt32 length);
// Null when not every byte could be written.
RwStream* RwStreamWrite(RwStream* stream, const void* buffer, RwUInt32 length);
// Null when the stream cannot move that far.
RwStream* RwStreamSkip(RwStream* stream, RwUInt32 count);
// Skips chunks up to one of the type; false at the end, at a header of type 0 or at a
// chunk that runs past the stream. The reader functions here keep their reads inside
// the chunk it found.
RwBool RwStreamFindChunk(RwStream* stream, RwUInt32 type, RwUInt32* length, RwUInt32* version);

// ---- Immediate mode ----------------------------------------------------------------------

void RwIm2DVertexSetScreenX(RwIm2DVertex* vertex, RwReal x);
void RwIm2DVertexSetScreenY(RwIm2DVertex* vertex, RwReal y);
void RwIm2DVertexSetScreenZ(RwIm2DVertex* vertex, RwReal z);
void RwIm2DVertexSetCameraZ(RwIm2DVertex* vertex, RwReal z);
// Stores 1 / recipZ, so the vertex holds the camera-space z either way.
void RwIm2DVertexSetRecipCameraZ(RwIm2DVertex* vertex, RwReal recipZ);
void RwIm2DVertexSetU(RwIm2DVertex* vertex, RwReal u, RwReal recipZ);
void RwIm2DVertexSetV(RwIm2DVertex* vertex, RwReal v, RwReal recipZ);
void RwIm2DVertexSetIntRGBA(RwIm2DVertex* vertex, RwUInt8 r, RwUInt8 g, RwUInt8 b, RwUInt8 a);
RwReal RwIm2DGetNearScreenZ();
RwReal RwIm2DGetFarScreenZ();
RwBool RwIm2DRenderLine(RwIm2DVertex* vertices, RwInt32 count, RwInt32 vert1, RwInt32 vert2);
RwBool RwIm2DRenderPrimitive(RwPrimitiveType kind, RwIm2DVertex* vertices, RwInt32 count);
RwBool RwIm2DRenderIndexedPrimitive(RwPrimitiveType kind, RwIm2DVertex* vertices, RwInt32 count,
                                    RwImVertexIndex* indices, RwInt32 numIndices);

void RwIm3DVertexSetPos(RwIm3DVertex* vertex, RwReal x, RwReal y, RwReal z);
void RwIm3DVertexSetRGBA(RwIm3DVertex* vertex, RwUInt8 r, RwUInt8 g, RwUInt8 b, RwUInt8 a);
void RwIm3DVertexSetU(RwIm3DVertex* vertex, RwReal u);
void RwIm3DVertexSetV(RwIm3DVertex* vertex, RwReal v);
// Opens a batch; returns the vertices (draw only when non-null). Flag bit 0: the
// vertices carry texture coordinates.
void* RwIm3DTransform(RwIm3DVertex* vertices, RwInt32 count, RwMatrix* matrix, RwUInt32 flags);
RwBool RwIm3DRenderIndexedPrimitive(RwPrimitiveType kind, RwImVertexIndex* indices, RwInt32 numIndices);
RwBool RwIm3DRenderLine(RwInt32 vert1, RwInt32 vert2);
RwBool RwIm3DEnd();

// ---- Render states -----------------------------------------------------------------------

// Ids other than 1-13 are ignored. Always 1.
RwBool RwRenderStateSet(RwRenderState state, void* value);
// Writes the state into *value (a raster pointer for id 1, else 32 bits); 0 and *value
// untouched for an unknown id.
RwBool RwRenderStateGet(RwRenderState state, void* value);

// ---- Engine life cycle and device ---------------------------------------------------------

// memoryFunctions may be null (the engine keeps its allocator). 0 when the engine
// refuses the step.
RwBool RwEngineInit(const RwMemoryFunctions* memoryFunctions, RwUInt32 flags);
RwBool RwEngineOpen(const RwEngineOpenParams* params);
RwBool RwEngineStart();  // palettised images are expanded to 32 bits from here on
RwBool RwEngineStop();
RwBool RwEngineClose();
RwBool RwEngineTerm();
RwInt32 RwEngineGetNumSubSystems();
RwSubSystemInfo* RwEngineGetSubSystemInfo(RwSubSystemInfo* info, RwInt32 index);
RwInt32 RwEngineGetCurrentSubSystem();
RwBool RwEngineSetSubSystem(RwInt32 index);
RwInt32 RwEngineGetNumVideoModes();
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* info, RwInt32 index);
RwBool RwEngineSetVideoMode(RwInt32 index);

// ---- Materials, lights, geometry -----------------------------------------------------------

RwTexture* RpMaterialGetTexture(const RpMaterial* material);
RpMaterial* RpMaterialSetTexture(RpMaterial* material, RwTexture* texture);
const RwRGBA* RpMaterialGetColor(const RpMaterial* material);
RpMaterial* RpMaterialSetColor(RpMaterial* material, const RwRGBA* colour);
RpMaterial* RpMaterialSetSurfaceProperties(RpMaterial* material, const RwSurfaceProperties* properties);

RpLight* RpLightCreate(RwInt32 kind);
RwBool RpLightDestroy(RpLight* light);
RpLight* RpLightSetFrame(RpLight* light, RwFrame* frame);
RwFrame* RpLightGetFrame(const RpLight* light);
RpLight* RpLightSetFlags(RpLight* light, RwUInt32 flags);
RpLight* RpLightSetRadius(RpLight* light, RwReal radius);
RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* colour);

RwBool RpGeometryDestroy(RpGeometry* geometry);  // drops one reference
RwUInt32 RpGeometryGetFlags(const RpGeometry* geometry);
RpGeometry* RpGeometrySetFlags(RpGeometry* geometry, RwUInt32 flags);
RwInt32 RpGeometryGetNumVertices(const RpGeometry* geometry);
RwInt32 RpGeometryGetNumTriangles(const RpGeometry* geometry);
RpMaterial* RpGeometryGetMaterial(const RpGeometry* geometry, RwInt32 index);  // null out of range
RpGeometry* RpGeometryForAllMaterials(RpGeometry* geometry, RpMaterialCallBack callback, void* data);
// The geometry chunk body after its header (RwStreamFindChunk first).
RpGeometry* RpGeometryStreamRead(RwStream* stream);

// ---- Clumps, atomics and worlds ---------------------------------------------------------------

RpClump* RpClumpCreate();
RwBool RpClumpDestroy(RpClump* clump);  // with its atomics and frames
RpClump* RpClumpClone(RpClump* clump);
RwFrame* RpClumpGetFrame(const RpClump* clump);
RpClump* RpClumpSetFrame(RpClump* clump, RwFrame* frame);
RpClump* RpClumpAddAtomic(RpClump* clump, RpAtomic* atomic);
RpClump* RpClumpRemoveAtomic(RpClump* clump, RpAtomic* atomic);
RpClump* RpClumpForAllAtomics(RpClump* clump, RpAtomicCallBack callback, void* data);
RpClump* RpClumpRender(RpClump* clump);  // the atomics flagged rpATOMICRENDER
// The clump chunk body after its header (RwStreamFindChunk first).
RpClump* RpClumpStreamRead(RwStream* stream);
RwInt32 RpClumpRegisterPlugin(RwInt32 size, RwUInt32 pluginId, RwPluginObjectConstructor constructor,
                              RwPluginObjectDestructor destructor, RwPluginObjectCopy copy);
RwInt32 RpClumpRegisterPluginStream(RwUInt32 pluginId, RwPluginDataChunkReadCallBack read,
                                    RwPluginDataChunkWriteCallBack write,
                                    RwPluginDataChunkGetSizeCallBack getSize);

RpAtomic* RpAtomicCreate();
RwBool RpAtomicDestroy(RpAtomic* atomic);
RpAtomic* RpAtomicClone(RpAtomic* atomic);  // shares the geometry
RpAtomic* RpAtomicSetFrame(RpAtomic* atomic, RwFrame* frame);
RwFrame* RpAtomicGetFrame(const RpAtomic* atomic);
RpClump* RpAtomicGetClump(const RpAtomic* atomic);
// flags: rpATOMICSAMEBOUNDINGSPHERE keeps the bounding sphere.
RpAtomic* RpAtomicSetGeometry(RpAtomic* atomic, RpGeometry* geometry, RwUInt32 flags);
RpGeometry* RpAtomicGetGeometry(const RpAtomic* atomic);
RpAtomic* RpAtomicSetFlags(RpAtomic* atomic, RwUInt32 flags);
RwUInt32 RpAtomicGetFlags(const RpAtomic* atomic);
// Null installs the engine's default.
RpAtomic* RpAtomicSetRenderCallBack(RpAtomic* atomic, RpAtomicCallBackRender callback);
RpAtomicCallBackRender RpAtomicGetRenderCallBack(const RpAtomic* atomic);
RpAtomic* RpAtomicRender(RpAtomic* atomic);
RpAtomic* AtomicDefaultRenderCallBack(RpAtomic* atomic);
RwInt32 RpAtomicRegisterPlugin(RwInt32 size, RwUInt32 pluginId, RwPluginObjectConstructor constructor,
                               RwPluginObjectDestructor destructor, RwPluginObjectCopy copy);

RpWorld* RpWorldCreate();
RwBool RpWorldDestroy(RpWorld* world);
RwBool RpWorldPluginAttach();
RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldAddLight(RpWorld* world, RpLight* light);
RpWorld* RpWorldRemoveLight(RpWorld* world, RpLight* light);

// ---- Material effects, animation hierarchies, skinning, debug text ----------------------------

RwBool RpMatFXPluginAttach();
RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* atomic);
RwInt32 RpMatFXMaterialGetEffects(const RpMaterial* material);
RpMaterial* RpMatFXMaterialSetEffects(RpMaterial* material, RwInt32 kind);
RpMaterial* RpMatFXMaterialSetEnvMapTexture(RpMaterial* material, RwTexture* texture);

RwBool RpHAnimPluginAttach();
RwInt32 RpHAnimIDGetIndex(RpHAnimHierarchy* hierarchy, RwInt32 id);  // -1 when absent
RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* frame);
RpHAnimHierarchy* RpHAnimHierarchySetFlags(RpHAnimHierarchy* hierarchy, RwInt32 flags);
RwMatrix* RpHAnimHierarchyGetMatrixArray(RpHAnimHierarchy* hierarchy);
RwBool RpHAnimHierarchySetCurrentAnim(RpHAnimHierarchy* hierarchy, RpHAnimAnimation* animation);
RwBool RpHAnimHierarchyUpdateMatrices(RpHAnimHierarchy* hierarchy);
RpHAnimAnimation* RpHAnimAnimationCreate(RwInt32 interpolatorKind, RwInt32 numFrames, RwInt32 flags,
                                         RwReal duration);
// Returns the (now freed) pointer it was given, as callers test it for null only.
RpHAnimAnimation* RpHAnimAnimationDestroy(RpHAnimAnimation* animation);

RwBool RpSkinPluginAttach();
RpSkin* RpSkinGetSkinData(const RpGeometry* geometry);
RwUInt32 RpSkinGetNumBones(const RpSkin* skin);
const RwMatrix* RpSkinGetSkinToBoneMatrices(const RpSkin* skin);
const RwMatrixWeights* RpSkinGetVertexBoneWeights(const RpSkin* skin);
RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* atomic);

RtCharset* RtCharsetPrint(RtCharset* charset, const RwChar* text, RwInt32 x, RwInt32 y, RwBool hideSpaces);
RwBool RtCharsetBufferFlush();
RwBool RtCharsetDestroy(RtCharset* charset);
RwBool RtCharsetClose();
