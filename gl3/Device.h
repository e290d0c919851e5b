#pragma once
// The GL3 render device: the engine's render states kept in caches and mirrored as
// GL state, cameras turned into view and projection uniforms, texture stages,
// buffer, texture and framebuffer bindings, and the engine's device requests.
// It never calls GL: every effect is a command in the render queue. Everything
// here runs on mainThread (the queue's producer); the caches are that thread's.
//
// Render-state values travel as the engine passes them: a raster pointer for state
// 0, otherwise a 32-bit number in the pointer.

#include "platform/rw/Engine.h"

namespace rw {
struct Camera;
struct Raster;
struct Texture;
}  // namespace rw

namespace rw::gl3 {

class CMTBuffer;
class CMTRaster;

enum RenderState : int32 {
    TEXTURERASTER = 0,    // raster of stage 0
    TEXTUREADDRESS = 1,   // U and V addressing of stage 0
    TEXTUREADDRESSU = 2,
    TEXTUREADDRESSV = 3,
    TEXTUREFILTER = 4,
    VERTEXALPHA = 5,
    SRCBLEND = 6,         // engine blend values 1-11
    DESTBLEND = 7,
    ZTESTENABLE = 8,
    ZWRITEENABLE = 9,
    FOGENABLE = 10,
    FOGCOLOR = 11,        // RGBA8, red in the low byte
    CULLMODE = 12,        // 1 none, 2 back, 3 front
    DEPTHFUNCTION = 14,   // a GL comparison value
    // Program flags: they pick shader variants.
    SPHEREPROJECTION = 15,
    NORMALASCOLOR = 16,
    DEPTHONLY = 17,
    SHADOWMAPLOOKUP = 18,
    CLIPPLANE = 19,
    SUNDIFFUSE = 20,
};

inline constexpr int32 kNumTextureStages = 9;

// The device record the engine copies when it initialises (rw::Engine::selectPlatform).
extern const Device renderDevice;

// ---- Device slots --------------------------------------------------------------

void beginUpdate(Camera* camera);
void endUpdate(Camera* camera);
void clearCamera(Camera* camera, RGBA* color, uint32 mode);
// Begin-update for one face (0-5) of a cube camera texture.
void beginCubeFaceUpdate(Camera* camera, int32 face);
// Ends the frame: the UI thread's draw call returns once it has run this far.
void showRaster(Raster* raster, uint32 flags);
// Copies the picture of a raster with a framebuffer of its own (a camera texture) onto
// the view's drawable of viewWidth x viewHeight, scaled to fill it. A raster drawn straight
// into the view (no framebuffer of its own, or the view's raster) needs nothing.
void presentRaster(Raster* raster, int32 viewWidth, int32 viewHeight);
// The main camera's own frame buffer, a camera texture: while it is viewWidth x viewHeight it
// is the view's drawable itself. A camera drawing into it draws straight into the view (its
// depth raster attached there), presentRaster has nothing to copy, and its own texture keeps
// no storage. Another size (the render scale), or null, leaves it off screen, copied. Called
// after every resize, also when the buffers were kept: a changed decision moves the depth.
void setViewRaster(Raster* raster, int32 viewWidth, int32 viewHeight);
bool isViewRaster(const Raster* raster);
// A raster being destroyed stops being the view's.
void forgetViewRaster(const Raster* raster);
bool32 rasterRenderFast(Raster* raster, int32 x, int32 y);
void setRenderState(int32 state, void* value);
void* getRenderState(int32 state);
// What restoreRenderStates puts back: blending, depth and vertex alpha.
struct RenderStateBlock {
    uint8 blendEnable;
    uint32 destBlend;
    uint32 srcBlend;
    uint8 depthTest;
    uint8 depthWrite;
    uint8 vertexAlpha;
};
void restoreRenderStates(void* block);  // a RenderStateBlock
int32 deviceSystem(int32 request, void* argument, int32 number);

// ---- Texture stages ------------------------------------------------------------

// Binds the texture's raster on a stage with the texture's filter and addressing;
// null (or a texture without raster) binds the white texture.
void setRasterStage(uint32 stage, Texture* texture);
void setFilterMode(uint32 stage, int32 filter, int32 maxAnisotropy);
void setAddressU(uint32 stage, int32 addressing);
void setAddressV(uint32 stage, int32 addressing);
// A raster that is going away leaves every stage that holds it.
void evictRaster(Raster* raster);

// ---- State flush and plain commands --------------------------------------------

// Sends the GL states that differ from what was last sent.
void flushGlRenderState();
// Before every draw, after the shader variant was chosen: GL states, fog uniforms,
// then the current program's changed uniforms.
void flushFogAndUniforms();
void setSunDirection(float32 x, float32 y, float32 z);
void setViewport(int32 x, int32 y, int32 width, int32 height);
void setScissor(int32 x, int32 y, int32 width, int32 height);
void setColorMask(bool red, bool green, bool blue, bool alpha);
// Every fragment of the next draws at the far plane (depth 1, the cleared depth), while
// clipping stays the geometry's own: with the depth test on, a draw then shades only
// where nothing nearer was drawn. Sent with the other GL states.
void setDepthAtFarPlane(bool on);
// Blending into a target that is to hold premultiplied colour and coverage (a picture
// drawn once and laid over the view later): colour by the blend factors, alpha one and
// one minus source alpha. Sent with the other GL states.
void setPremultipliedTarget(bool on);
// The next draws replace the target's colour whatever the blend states say (every
// fragment opaque: blending would change no pixel and cost a read of the target). The
// blend states stay as they are for the draws after. Sent with the other GL states.
void setBlendingOff(bool on);
// Appends 32-bit values to the command being built.
void AddUint32List(const uint32* values, uint32 count);
// The UI thread frees the block (allocated with new[]) once earlier commands used it.
void freeQueuedBlock(void* block);

// ---- Binding caches: each records only a change ----------------------------------

void bindVertexArray(uint32* cell);
// target: GL_ARRAY_BUFFER (34962) or GL_ELEMENT_ARRAY_BUFFER (34963).
void bindBuffer(uint32 target, CMTBuffer* buffer);
void setActiveTexture(int32 unit);
// Bind on the active unit; binding one target clears the unit's entry for the other.
void bindTexture2D(CMTRaster* texture);
void bindTextureCube(CMTRaster* texture);
// Records the bind without looking at the caches.
void recordBindTexture(uint32 target, CMTRaster* texture);
// 0 is the view's drawable.
void bindFramebuffer(uint32 name);
// Binds the colour raster's framebuffer and attaches or detaches the depth raster.
void setFrameBuffer(Raster* color, Raster* depth);
// The caches let go of an object whose delete is being recorded.
void forgetTexture(CMTRaster* texture);
void forgetFramebuffer(uint32 name);
// What the caches hold: the 2D texture of the active unit; the bound framebuffer
// (0, the drawable, when it is not known); the viewport's size.
CMTRaster* currentTexture2D();
uint32 currentFramebuffer();
void currentViewportSize(int32* width, int32* height);

// The pixel space 2D is laid out in when drawing into a camera: its colour raster's size,
// unless the camera was given another (the main camera at another render scale takes the
// screen's, and its 2D is scaled to fill the raster). 0 x 0 without a raster.
void setScreenSpace(const Camera* camera, int32 width, int32 height);
void screenSpaceSize(const Camera* camera, int32* width, int32* height);

// ---- States others read ----------------------------------------------------------

bool getAlphaTest();
bool getFogEnable();
bool getSphereProjection();
bool getNormalAsColor();
bool getDepthOnly();
bool getShadowMapLookup();
bool getClipPlane();
bool getSunDiffuse();

// ---- Uniform handles, registered at start ------------------------------------------

extern int32 u_fogData, u_fogColor, u_proj, u_view, u_world, u_worldInstancing;
extern int32 u_projLight, u_viewLight, u_sunDir, u_skySunDir, u_materialAmbient, u_surfProps;
extern int32 u_envMapCoef, u_eye, u_sunPos, u_moveFactor, u_clipPlane;
extern int32 u_skyColor, u_skyTopColor, u_sunColor, u_cloudsColor, u_cloudsTopColor, u_xform;
int32 registerXformUniform();

// ---- Shadow set-up a camera carries (camera extension) --------------------------------

// The camera whose view and projection the shadow-map lookup uses; null for none.
void setLightCamera(Camera* camera, Camera* lightCamera);
Camera* getLightCamera(Camera* camera);
// The shadow map bound on unit 5 while the camera draws; null for none.
void setShadowMapTexture(Camera* camera, Texture* texture);
Texture* getShadowMapTexture(Camera* camera);
// Registers the camera extension; part of the platform's registration.
bool registerCameraExtension();

}  // namespace rw::gl3
