// The GL3 render device.
//   1. State: engine cache, wanted and sent GL state, bindings, uniforms
//   2. Conversion tables
//   3. Binding caches and plain commands
//   4. Alpha and depth rules, render states
//   5. Texture stages
//   6. Flush
//   7. Cameras: framebuffers, begin and end update, clear, show
//   8. Device requests and start
//   9. Camera extension (light camera, shadow map)
//  10. The device record

#include "gl3/Device.h"

#include "gl3/CMTBuffer.h"
#include "gl3/Immediate.h"
#include "gl3/NativeRaster.h"
#include "gl3/PostFX.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/glview/GLViewHost.h"
#include "platform/rw/Camera.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace rw::gl3 {

// ---- 1. State ---------------------------------------------------------------------

int32 u_fogData = -1, u_fogColor = -1, u_proj = -1, u_view = -1, u_world = -1,
      u_worldInstancing = -1;
// The ids stay at -1 until RegisterUniforms fills them in during device start, so uniforms can be
// set from then on.
int32 u_projLight = -1, u_viewLight = -1, u_sunDir = -1, u_skySunDir = -1,
      u_materialAmbient = -1, u_surfProps = -1;
int32 u_envMapCoef = -1, u_eye = -1, u_sunPos = -1, u_moveFactor = -1, u_clipPlane = -1;
int32 u_skyColor = -1, u_skyTopColor = -1, u_sunColor = -1, u_cloudsColor = -1,
      u_cloudsTopColor = -1, u_xform = -1;

namespace {

// Size of the two texture tables in Bindings. setActiveTexture refuses units outside 0 to 15,
// which keeps the indexing by activeUnit within them.
constexpr int32 kMaxUnits = 16;
// Marks gBind.framebuffer as not known. It has to differ from 0, since 0 names the view's drawable
// and a bind of 0 must still be recorded after the binding was lost.
constexpr uint32 kUnknownFramebuffer = 0xFFFFFFFFu;
constexpr uint32 kAnisotropyParameter = 34046;  // GL_TEXTURE_MAX_ANISOTROPY_EXT

// What the engine wants on one texture unit. The sampling values last sent to GL live in the
// raster's NativeRaster instead, because in GL they belong to the texture and follow it from unit
// to unit. A filter or address of 0 means that nothing was chosen yet.
struct Stage {
    Raster* raster;
    int32 addressU;
    int32 addressV;
    int32 filter;
};

// The GL state the draws want, and what was last sent. Compared field by field.
struct GlState {
    uint8 blendEnable;
    uint32 srcFactor;
    uint32 dstFactor;
    uint8 depthTest;
    uint32 depthFunc;
    uint8 depthMask;
    uint8 cullEnable;
    uint32 cullFace;
    uint8 depthAtFar;
    uint8 alphaOver;  // alpha blended one / one minus source alpha (a premultiplied target)
};

// The render states in the engine's own numbering, as getRenderState hands them back. gWanted
// holds the same choices translated to GL: after SRCBLEND 5 this keeps 5, while gWanted keeps
// GL_SRC_ALPHA. Code that changes one has to change the other.
struct EngineCache {
    Stage stages[kNumTextureStages];
    // The first two are inputs, the last two follow from them: SetTextureAlpha and SetVertexAlpha
    // switch alphaTest and blendEnable together.
    bool vertexAlpha, textureAlpha, alphaTest, blendEnable;
    int32 srcBlend, dstBlend;
    bool depthTest, depthWrite;
    int32 cullMode;
    bool fogEnable;
    float32 fogColor[4];
    uint32 depthFunction;       // state 14
    uint32 programFlags[6];     // states 15-20
};

// The fog range as last taken from a camera. The dirty flags collect changes until
// flushFogAndUniforms turns them into uniforms, so several changes between two draws cost one
// update.
struct FogMirror {
    float32 start, end, factor;
    bool enableDirty, startDirty, endDirty, colorDirty;
};

// What will be bound once the commands recorded so far have run, which is not what GL has bound at
// this moment. A bind recorded past these caches must be mirrored here, or a later bind may be
// skipped wrongly.
struct Bindings {
    uint32* vertexArray;
    CMTBuffer* arrayBuffer;
    CMTBuffer* elementBuffer;
    // -1 while no unit has been selected. The texture binds then select unit 0 first.
    int32 activeUnit;
    CMTRaster* texture2D[kMaxUnits];
    CMTRaster* textureCube[kMaxUnits];
    uint32 framebuffer;
    // The size comes first here, whereas setViewport and RasterBox put the position first.
    int32 viewport[4];  // width, height, x, y
};

EngineCache gCache;
GlState gWanted;
GlState gSent;
// Kept apart from gWanted so that the wanted blend flag survives and takes effect again when the
// override ends.
bool gBlendingOff = false;  // setBlendingOff: GL blending stays off whatever is wanted
FogMirror gFog;
Bindings gBind;
// The white texture as this thread knows it: read once after the capability
// query returned, never from the UI thread's variable afterwards.
CMTRaster* gWhite = nullptr;

// Answers the engine's device requests. These numbers do not change what is drawn here.
struct DeviceRecord {
    int32 openWidth, openHeight, openExtra;
    int32 numVideoModes;
    int32 currentVideoMode;
    int32 multisampling;
} gDevice = {0, 0, 0, 1, 0, 1};

// Makes the next flush record every state. Each byte becomes 0xFE, so a flag reads 254 and a
// 32-bit field 0xFEFEFEFE, values that no wanted flag (0 or 1) and none of the GL constants used
// here can equal.
void InvalidateSent() { std::memset(&gSent, 0xFE, sizeof gSent); }

// ---- 2. Conversion tables --------------------------------------------------------

const uint32 kBlendTable[12] = {
    0,
    GL_ZERO,
    GL_ONE,
    GL_SRC_COLOR,
    GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA_SATURATE,
};
const uint32 kFilterMipmapped[7] = {
    0, GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
    GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR,
};
// The same filters without their mipmap half: 6 gives GL_LINEAR_MIPMAP_LINEAR in the table above
// and GL_LINEAR here. GL accepts just these two for magnification, and a texture without mip
// levels would be incomplete under a mipmap minification filter.
const uint32 kFilterPlain[7] = {0, GL_NEAREST, GL_LINEAR, GL_NEAREST, GL_LINEAR, GL_NEAREST, GL_LINEAR};
// Border is sent as clamp to edge.
const uint32 kAddressing[5] = {0, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};

// Filters and addressing modes outside the table give 0, the same as entry 0, instead of reading
// past the end.
uint32 FilterMipmapped(int32 f) { return f >= 0 && f < 7 ? kFilterMipmapped[f] : 0; }
uint32 FilterPlain(int32 f) { return f >= 0 && f < 7 ? kFilterPlain[f] : 0; }
uint32 Addressing(int32 a) { return a >= 0 && a < 5 ? kAddressing[a] : 0; }

// Decides the bind target: both cube types go to GL_TEXTURE_CUBE_MAP, everything else to
// GL_TEXTURE_2D.
bool IsCube(const Raster* raster)
{
    return raster->type == Raster::CUBETEXTURE || raster->type == Raster::CUBECAMERATEXTURE;
}

// Serves the commands whose arguments are all 32-bit integers. Pointers and floats have their own
// Add calls, so commands with those are written out by hand. An empty list records the bare
// opcode, as showRaster does.
void Record(uint32 opcode, std::initializer_list<uint32> arguments)
{
    RenderQueue::BeginCommand(opcode);
    for (uint32 a : arguments)
        RenderQueue::AddUint32(a);
    RenderQueue::EndCommand();
}

void RecordTexParameter(uint32 target, uint32 parameter, uint32 value)
{
    Record(kCmdTexParameteri, {target, parameter, value});
}

// Acts on the framebuffer bound at that point of the queue, so the caller binds first. The texture
// goes in as its wrapper, because its GL name is known to the UI thread alone; null detaches. The
// closing 0 is the mip level.
void RecordFramebufferTexture(uint32 attachment, uint32 textureTarget, CMTRaster* texture)
{
    RenderQueue::BeginCommand(kCmdFramebufferTexture2D);
    RenderQueue::AddUint32(GL_FRAMEBUFFER);
    RenderQueue::AddUint32(attachment);
    RenderQueue::AddUint32(textureTarget);
    RenderQueue::AddPointer(texture);
    RenderQueue::AddUint32(0);
    RenderQueue::EndCommand();
}

// Attaches to the depth point alone, unlike the detaching calls that use the combined depth and
// stencil point.
void RecordFramebufferRenderbuffer(CMTRaster* buffer)
{
    RenderQueue::BeginCommand(kCmdFramebufferRenderbuffer);
    RenderQueue::AddUint32(GL_FRAMEBUFFER);
    RenderQueue::AddUint32(GL_DEPTH_ATTACHMENT);
    RenderQueue::AddUint32(GL_RENDERBUFFER);
    RenderQueue::AddPointer(buffer);
    RenderQueue::EndCommand();
}

}  // namespace

// ---- 3. Binding caches and plain commands ------------------------------------------

void bindVertexArray(uint32* cell)
{
    // Cells are compared by address: the GL name inside may not have been filled in yet when this
    // runs.
    if (gBind.vertexArray == cell)
        return;
    RenderQueue::BeginCommand(kCmdBindVertexArray);
    RenderQueue::AddPointer(cell);
    RenderQueue::EndCommand();
    gBind.vertexArray = cell;
}

void bindBuffer(uint32 target, CMTBuffer* buffer)
{
    // Picks the cache slot and the opcode, so that both targets share the code below. Other
    // targets are ignored.
    CMTBuffer** cached;
    uint32 opcode;
    if (target == GL_ARRAY_BUFFER) {
        cached = &gBind.arrayBuffer;
        opcode = kCmdBindVertexBuffer;
    } else if (target == GL_ELEMENT_ARRAY_BUFFER) {
        cached = &gBind.elementBuffer;
        opcode = kCmdBindIndexBuffer;
    } else {
        return;
    }
    if (*cached == buffer)
        return;
    RenderQueue::BeginCommand(opcode);
    RenderQueue::AddPointer(buffer);
    RenderQueue::EndCommand();
    *cached = buffer;
}

void setActiveTexture(int32 unit)
{
    // Besides skipping repeats, this keeps gBind.activeUnit a valid index for the texture tables.
    if (unit < 0 || unit >= kMaxUnits || gBind.activeUnit == unit)
        return;
    Record(kCmdActiveTexture, {uint32(GL_TEXTURE0 + unit)});
    gBind.activeUnit = unit;
}

// Neither reads nor updates gBind. bindTexture2D and bindTextureCube do that around it; a direct
// caller has to keep the cache right itself.
void recordBindTexture(uint32 target, CMTRaster* texture)
{
    RenderQueue::BeginCommand(kCmdBindTexture);
    RenderQueue::AddUint32(target);
    RenderQueue::AddPointer(texture);
    RenderQueue::EndCommand();
}

void bindTexture2D(CMTRaster* texture)
{
    // An activeUnit of -1 would index in front of the table, so unit 0 is selected first.
    if (gBind.activeUnit < 0)
        setActiveTexture(0);
    const int32 unit = gBind.activeUnit;
    if (gBind.texture2D[unit] == texture)
        return;
    recordBindTexture(GL_TEXTURE_2D, texture);
    gBind.texture2D[unit] = texture;
    // Forgetting the cube entry makes the next cube bind on this unit go out, even for the cube
    // map that was bound there last.
    gBind.textureCube[unit] = nullptr;
}

void bindTextureCube(CMTRaster* texture)
{
    // Same guard as in bindTexture2D: a unit must be selected before it can serve as an index.
    if (gBind.activeUnit < 0)
        setActiveTexture(0);
    const int32 unit = gBind.activeUnit;
    if (gBind.textureCube[unit] == texture)
        return;
    recordBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    gBind.textureCube[unit] = texture;
    gBind.texture2D[unit] = nullptr;
}

void bindFramebuffer(uint32 name)
{
    // Framebuffers are passed by GL name rather than by wrapper, and 0 stands for the view's
    // drawable.
    if (gBind.framebuffer == name)
        return;
    Record(kCmdBindFramebuffer, {GL_FRAMEBUFFER, name});
    gBind.framebuffer = name;
}

// GL unbinds a deleted texture from every unit; the cache follows.
void forgetTexture(CMTRaster* texture)
{
    if (!texture)
        return;
    // One texture may sit on several units, so the search does not stop at the first match. A
    // stale entry would do harm later: a new wrapper allocated at the same address would look
    // bound already and its bind would be skipped.
    for (int32 unit = 0; unit < kMaxUnits; ++unit) {
        if (gBind.texture2D[unit] == texture)
            gBind.texture2D[unit] = nullptr;
        if (gBind.textureCube[unit] == texture)
            gBind.textureCube[unit] = nullptr;
    }
}

// A deleted framebuffer that was bound leaves GL on the real framebuffer 0, not on
// the view's drawable, and its name may come back for a new framebuffer: the next
// bind must be recorded whatever it names.
void forgetFramebuffer(uint32 name)
{
    // Name 0 is left alone, since the drawable is not a framebuffer that gets deleted.
    if (name != 0 && gBind.framebuffer == name)
        gBind.framebuffer = kUnknownFramebuffer;
}

// Null also when the active unit holds a cube map, because binding one clears the 2D entry.
CMTRaster* currentTexture2D() { return gBind.activeUnit >= 0 ? gBind.texture2D[gBind.activeUnit] : nullptr; }

// A lost binding is reported as 0, so a caller cannot tell it from the drawable.
uint32 currentFramebuffer() { return gBind.framebuffer == kUnknownFramebuffer ? 0 : gBind.framebuffer; }

namespace {
// A size that replaces the framebuffer's own size for one camera.
struct ScreenSpace {
    const Camera* camera = nullptr;
    int32 width = 0, height = 0;
};
ScreenSpace gScreenSpace;
}  // namespace

// There is one override at a time: a call replaces the previous one, and a null camera or a size
// of 0 switches it off.
void setScreenSpace(const Camera* camera, int32 width, int32 height) { gScreenSpace = {camera, width, height}; }

void screenSpaceSize(const Camera* camera, int32* width, int32* height)
{
    *width = 0;
    *height = 0;
    // Checked before the override, so a camera without a framebuffer reports 0 by 0 even if a size
    // was set for it.
    if (!camera || !camera->frameBuffer)
        return;
    // The override counts only for the camera it was set for and with both sides above 0;
    // otherwise the framebuffer's size is used below.
    if (camera == gScreenSpace.camera && gScreenSpace.width > 0 && gScreenSpace.height > 0) {
        *width = gScreenSpace.width;
        *height = gScreenSpace.height;
        return;
    }
    *width = camera->frameBuffer->width;
    *height = camera->frameBuffer->height;
}

// The sizes are -1 between device start and the first viewport; callers get 0 then.
void currentViewportSize(int32* width, int32* height)
{
    *width = gBind.viewport[0] > 0 ? gBind.viewport[0] : 0;
    *height = gBind.viewport[1] > 0 ? gBind.viewport[1] : 0;
}

// Records without comparing; UpdateViewport does the comparison for cameras. The cache is written
// here so that a viewport set directly is noticed by the next camera update. A negative position
// travels as its 32-bit pattern.
void setViewport(int32 x, int32 y, int32 width, int32 height)
{
    Record(kCmdViewport, {uint32(x), uint32(y), uint32(width), uint32(height)});
    gBind.viewport[0] = width;
    gBind.viewport[1] = height;
    gBind.viewport[2] = x;
    gBind.viewport[3] = y;
}

// Sets the box alone. It has no effect until the scissor test is enabled, and it is not cached.
void setScissor(int32 x, int32 y, int32 width, int32 height)
{
    Record(kCmdScissor, {uint32(x), uint32(y), uint32(width), uint32(height)});
}

void setColorMask(bool red, bool green, bool blue, bool alpha)
{
    Record(kCmdColorMask, {red ? 1u : 0u, green ? 1u : 0u, blue ? 1u : 0u, alpha ? 1u : 0u});
}

void AddUint32List(const uint32* values, uint32 count)
{
    for (uint32 i = 0; i < count; ++i)
        RenderQueue::AddUint32(values[i]);
}

// Record this after the last command that reads the block: the queue runs in order, and the block
// is gone once this command has run.
void freeQueuedBlock(void* block)
{
    RenderQueue::BeginCommand(kCmdFreeBlock);
    RenderQueue::AddPointer(block);
    RenderQueue::EndCommand();
}

// ---- 4. Alpha and depth rules, render states --------------------------------------

namespace {

// Keeps three flags in step: the engine's view of blending, the wanted GL blending and the alpha
// test.
void SetBlendAndAlphaTest(bool on)
{
    gCache.blendEnable = on;
    gWanted.blendEnable = on;
    gCache.alphaTest = on;
}

// Texture alpha of stage 0 against vertex alpha: blending follows whichever is the
// one that changed, while the other is off.
void SetTextureAlpha(bool on)
{
    if (on == gCache.textureAlpha)
        return;
    // Remembered even while vertex alpha is on. Example: vertex alpha on, then a raster with
    // alpha, then vertex alpha off: blending stays on, because SetVertexAlpha finds this flag set.
    gCache.textureAlpha = on;
    if (!gCache.vertexAlpha)
        SetBlendAndAlphaTest(on);
}

void SetVertexAlpha(bool on)
{
    // Compares with the old flag, so the cache may be written only afterwards. Unlike in
    // SetTextureAlpha there is no early return; an unchanged value just falls through.
    if (on != gCache.vertexAlpha && !gCache.textureAlpha)
        SetBlendAndAlphaTest(on);
    gCache.vertexAlpha = on;
}

// Depth test "off" with writes on stays a test that always passes, so the writes
// still happen (GL skips depth writes while the test is disabled).
void SetDepthTest(bool on)
{
    if (on == gCache.depthTest)
        return;
    gCache.depthTest = on;
    // Test off and writes on becomes an enabled test with GL_ALWAYS. The other cases put the
    // comparison back to GL_LEQUAL, which also replaces a function chosen through DEPTHFUNCTION.
    if (gCache.depthWrite && !on) {
        gWanted.depthTest = 1;
        gWanted.depthFunc = GL_ALWAYS;
    } else {
        gWanted.depthTest = on;
        gWanted.depthFunc = GL_LEQUAL;
    }
}

void SetDepthWrite(bool on)
{
    if (on == gCache.depthWrite)
        return;
    gCache.depthWrite = on;
    // The counterpart to SetDepthTest when the test was switched off first. Switching writes off
    // again needs no undoing: a test that passes everything with the mask closed draws the same as
    // no test.
    if (on && !gCache.depthTest) {
        gWanted.depthTest = 1;
        gWanted.depthFunc = GL_ALWAYS;
    }
    gWanted.depthMask = on;
}

void SetFogColor(uint32 packed)
{
    float32 color[4];
    // Red is the lowest byte and alpha the highest: 0xFF0000FF becomes 1, 0, 0, 1.
    for (int i = 0; i < 4; ++i)
        color[i] = float32((packed >> (8 * i)) & 0xFF) / 255.0f;
    // An unchanged colour does not set the dirty flag, so the uniform is not set again.
    if (std::memcmp(color, gCache.fogColor, sizeof color) == 0)
        return;
    std::memcpy(gCache.fogColor, color, sizeof color);
    gFog.colorDirty = true;
}

uint32 GetFogColor()
{
    uint32 packed = 0;
    for (int i = 0; i < 4; ++i) {
        // The added half rounds to the nearest byte. Without it a byte whose division by 255 came
        // out slightly low would be cut to the next lower one and not survive a set and get.
        uint32 c = uint32(gCache.fogColor[i] * 255.0f + 0.5f);
        packed |= (c > 255 ? 255 : c) << (8 * i);
    }
    return packed;
}

// State 0: a raster on stage 0; the stage's filter and addressing go to the raster.
void SetStage0Raster(Raster* raster)
{
    Stage& stage = gCache.stages[0];
    if (!raster) {
        // The stage is already empty, so there is nothing to bind.
        if (!stage.raster)
            return;
        stage.raster = nullptr;
        setActiveTexture(0);
        // An emptied stage samples the white texture rather than nothing.
        bindTexture2D(gWhite);
        SetTextureAlpha(false);
        return;
    }
    if (raster == stage.raster)
        return;
    stage.raster = raster;
    NativeRaster* natras = getNativeRaster(raster);
    // The unit and the texture come first, because the parameter commands below apply to whatever
    // is bound on the active unit.
    setActiveTexture(0);
    if (IsCube(raster))
        bindTextureCube(natras ? natras->object : nullptr);
    else
        bindTexture2D(natras ? natras->object : nullptr);
    // Cube maps take no sampling state from the stage.
    if (natras && !IsCube(raster)) {
        // The stage's filter is sent if one was chosen and this texture does not have it yet.
        // filterMode then records what the texture has, so the next stage using it sends nothing.
        if (stage.filter != 0 && natras->filterMode != stage.filter) {
            // A mipmap filter is used only when the texture has levels to choose from, generated
            // or supplied.
            bool mipmapped = natras->autogenMipmap || natras->numLevels > 1;
            RecordTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                               mipmapped ? FilterMipmapped(stage.filter) : FilterPlain(stage.filter));
            RecordTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FilterPlain(stage.filter));
            natras->filterMode = uint8(stage.filter);
        }
        if (stage.addressU != 0 && natras->addressU != stage.addressU) {
            RecordTexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Addressing(stage.addressU));
            natras->addressU = uint8(stage.addressU);
        }
        if (stage.addressV != 0 && natras->addressV != stage.addressV) {
            RecordTexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Addressing(stage.addressV));
            natras->addressV = uint8(stage.addressV);
        }
    }
    // Comes after the binding because it depends on the new raster. A raster without native data
    // counts as having no alpha.
    SetTextureAlpha(natras && natras->hasAlpha);
}

// Render state values travel inside the pointer itself and are cut to 32 bits here. TEXTURERASTER
// is the exception: it carries a real pointer and has to use the original value.
uint32 Number(void* value) { return uint32(reinterpret_cast<uintptr_t>(value)); }
void* AsValue(uint32 number) { return reinterpret_cast<void*>(uintptr_t(number)); }

}  // namespace

// Blend, depth and cull states change just gCache and gWanted and reach the queue at the next
// flushGlRenderState. Raster, filter and addressing changes may record commands at once. Unknown
// states and values outside a state's range leave everything as it was.
void setRenderState(int32 state, void* value)
{
    const uint32 v = Number(value);
    switch (state) {
    case TEXTURERASTER: SetStage0Raster(static_cast<Raster*>(value)); break;
    case TEXTUREADDRESS:
        setAddressU(0, int32(v));
        setAddressV(0, int32(v));
        break;
    case TEXTUREADDRESSU: setAddressU(0, int32(v)); break;
    case TEXTUREADDRESSV: setAddressV(0, int32(v)); break;
    case TEXTUREFILTER: setFilterMode(0, int32(v), 1); break;
    case VERTEXALPHA: SetVertexAlpha(v != 0); break;
    case SRCBLEND:
        // The bounds protect kBlendTable, and leave out entry 0, which is no blend factor.
        // Example: 5 selects GL_SRC_ALPHA.
        if (v >= 1 && v <= 11) {
            gCache.srcBlend = int32(v);
            gWanted.srcFactor = kBlendTable[v];
        }
        break;
    case DESTBLEND:
        if (v >= 1 && v <= 11) {
            gCache.dstBlend = int32(v);
            gWanted.dstFactor = kBlendTable[v];
        }
        break;
    case ZTESTENABLE: SetDepthTest(v != 0); break;
    case ZWRITEENABLE: SetDepthWrite(v != 0); break;
    case FOGENABLE:
        // An unchanged flag does not mark the fog for resending.
        if (gCache.fogEnable != (v != 0)) {
            gCache.fogEnable = v != 0;
            gFog.enableDirty = true;
        }
        break;
    case FOGCOLOR: SetFogColor(v); break;
    case CULLMODE:
        // 1 draws both sides, 2 culls back faces and 3 culls front faces. Other values leave the
        // cache and the wanted state alone.
        if (v == 1) {
            gWanted.cullEnable = 0;
        } else if (v == 2 || v == 3) {
            gWanted.cullEnable = 1;
            gWanted.cullFace = v == 2 ? GL_BACK : GL_FRONT;
        } else {
            break;
        }
        gCache.cullMode = int32(v);
        break;
    case DEPTHFUNCTION:
        // The value is the GL constant itself; the eight comparison functions are consecutive from
        // GL_NEVER to GL_ALWAYS. The choice lasts until SetDepthTest or SetDepthWrite sets a
        // comparison of its own.
        if (v >= GL_NEVER && v <= GL_ALWAYS) {
            gCache.depthFunction = v;
            gWanted.depthFunc = v;
        }
        break;
    case SPHEREPROJECTION:
    case NORMALASCOLOR:
    case DEPTHONLY:
    case SHADOWMAPLOOKUP:
    case CLIPPLANE:
    // The index is the distance from SPHEREPROJECTION, so these six states must stay consecutive
    // and in this order. They change no GL state; the getters below read them by position.
    case SUNDIFFUSE: gCache.programFlags[state - SPHEREPROJECTION] = v; break;
    default: break;
    }
}

// Answers from the engine's cache, so a value set a moment ago is returned even though no flush
// has sent it.
void* getRenderState(int32 state)
{
    const Stage& stage0 = gCache.stages[0];
    switch (state) {
    case TEXTURERASTER: return stage0.raster;
    // One number cannot describe two different directions: the result is 0 when U and V disagree.
    case TEXTUREADDRESS: return AsValue(stage0.addressU == stage0.addressV ? uint32(stage0.addressU) : 0);
    case TEXTUREADDRESSU: return AsValue(uint32(stage0.addressU));
    case TEXTUREADDRESSV: return AsValue(uint32(stage0.addressV));
    case TEXTUREFILTER: return AsValue(uint32(stage0.filter));
    case VERTEXALPHA: return AsValue(gCache.vertexAlpha);
    case SRCBLEND: return AsValue(uint32(gCache.srcBlend));
    case DESTBLEND: return AsValue(uint32(gCache.dstBlend));
    case ZTESTENABLE: return AsValue(gCache.depthTest);
    case ZWRITEENABLE: return AsValue(gCache.depthWrite);
    case FOGENABLE: return AsValue(gCache.fogEnable);
    case FOGCOLOR: return AsValue(GetFogColor());
    case CULLMODE: return AsValue(uint32(gCache.cullMode));
    case DEPTHFUNCTION: return AsValue(gCache.depthFunction);
    case SPHEREPROJECTION:
    case NORMALASCOLOR:
    case DEPTHONLY:
    case SHADOWMAPLOOKUP:
    case CLIPPLANE:
    case SUNDIFFUSE: return AsValue(gCache.programFlags[state - SPHEREPROJECTION]);
    default: return nullptr;
    }
}

bool getAlphaTest() { return gCache.alphaTest; }
bool getFogEnable() { return gCache.fogEnable; }
// The numbers in these six getters are positions in programFlags and must follow the order of the
// states from SPHEREPROJECTION on.
bool getSphereProjection() { return gCache.programFlags[0] != 0; }
bool getNormalAsColor() { return gCache.programFlags[1] != 0; }
bool getDepthOnly() { return gCache.programFlags[2] != 0; }
bool getShadowMapLookup() { return gCache.programFlags[3] != 0; }
bool getClipPlane() { return gCache.programFlags[4] != 0; }
bool getSunDiffuse() { return gCache.programFlags[5] != 0; }

void restoreRenderStates(void* block)
{
    if (!block)
        return;
    // Copied out instead of cast, so the block needs no particular alignment.
    RenderStateBlock b;
    std::memcpy(&b, block, sizeof b);
    // Written directly rather than through SetVertexAlpha, which would work out blending again;
    // the block brings its own blend flag, taken over below.
    gCache.vertexAlpha = b.vertexAlpha != 0;
    gCache.textureAlpha = b.vertexAlpha != 0;
    gCache.alphaTest = false;
    // What was sent before no longer counts as known, so the next flush records every state again.
    InvalidateSent();
    gCache.blendEnable = b.blendEnable != 0;
    gWanted.blendEnable = b.blendEnable != 0;
    // A factor outside the table is skipped and the current one stays.
    if (b.srcBlend >= 1 && b.srcBlend <= 11) {
        gCache.srcBlend = int32(b.srcBlend);
        gWanted.srcFactor = kBlendTable[b.srcBlend];
    }
    if (b.destBlend >= 1 && b.destBlend <= 11) {
        gCache.dstBlend = int32(b.destBlend);
        gWanted.dstFactor = kBlendTable[b.destBlend];
    }
    gCache.depthWrite = b.depthWrite != 0;
    gWanted.depthMask = b.depthWrite != 0;
    gCache.depthTest = b.depthTest != 0;
    gWanted.depthTest = b.depthTest != 0;
    // From here on the values are fixed defaults rather than saved ones: GL_LEQUAL, no culling and
    // cleared program flags. Texture stages and fog are left as they are.
    gWanted.depthFunc = GL_LEQUAL;
    gCache.cullMode = 1;
    gWanted.cullEnable = 0;
    gWanted.cullFace = GL_BACK;
    gCache.depthFunction = 0;
    std::memset(gCache.programFlags, 0, sizeof gCache.programFlags);
}

// ---- 5. Texture stages ------------------------------------------------------------

void setFilterMode(uint32 stageIndex, int32 filter, int32 maxAnisotropy)
{
    // Stage numbers arrive from callers and index gCache.stages, so they are checked first.
    if (stageIndex >= uint32(kNumTextureStages))
        return;
    Stage& stage = gCache.stages[stageIndex];
    if (stage.filter == filter)
        return;
    stage.filter = filter;
    // On an empty stage the filter is merely remembered. For stage 0, SetStage0Raster applies it
    // to the next raster.
    if (!stage.raster)
        return;
    NativeRaster* natras = getNativeRaster(stage.raster);
    if (!natras)
        return;
    // The texture may have this filter already from its use on another stage; then no command is
    // needed.
    if (natras->filterMode != filter) {
        setActiveTexture(int32(stageIndex));
        bool mipmapped = natras->autogenMipmap || natras->numLevels > 1;
        RecordTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                           mipmapped ? FilterMipmapped(filter) : FilterPlain(filter));
        RecordTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FilterPlain(filter));
        natras->filterMode = uint8(filter);
    }
    if (natras->maxAnisotropy != maxAnisotropy) {
        // Without the capability no command goes out, but the value is still noted below, so the
        // two do not differ again next time.
        if (gl3Caps.anisotropicFiltering) {
            setActiveTexture(int32(stageIndex));
            RenderQueue::BeginCommand(kCmdTexParameterf);
            RenderQueue::AddUint32(GL_TEXTURE_2D);
            RenderQueue::AddUint32(kAnisotropyParameter);
            RenderQueue::AddFloat(float32(maxAnisotropy));
            RenderQueue::EndCommand();
        }
        natras->maxAnisotropy = maxAnisotropy;
    }
}

namespace {

// Works through two caches: the stage's wish, which is updated even when the stage is empty, and
// the texture's own last sent mode, which decides whether a command is needed.
void SetAddress(uint32 stageIndex, int32 addressing, bool u)
{
    if (stageIndex >= uint32(kNumTextureStages))
        return;
    Stage& stage = gCache.stages[stageIndex];
    int32& cached = u ? stage.addressU : stage.addressV;
    if (cached == addressing)
        return;
    cached = addressing;
    NativeRaster* natras = stage.raster ? getNativeRaster(stage.raster) : nullptr;
    if (!natras)
        return;
    // A reference, so the assignment at the end updates the NativeRaster itself.
    uint8& sent = u ? natras->addressU : natras->addressV;
    if (sent == addressing)
        return;
    setActiveTexture(int32(stageIndex));
    RecordTexParameter(GL_TEXTURE_2D, u ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T, Addressing(addressing));
    sent = uint8(addressing);
}

}  // namespace

void setAddressU(uint32 stage, int32 addressing) { SetAddress(stage, addressing, true); }
void setAddressV(uint32 stage, int32 addressing) { SetAddress(stage, addressing, false); }

// Unlike SetStage0Raster, where the stage's sampling is pushed onto the raster, here the texture's
// filter and addressing win and overwrite the stage's.
void setRasterStage(uint32 stageIndex, Texture* texture)
{
    if (stageIndex >= uint32(kNumTextureStages))
        return;
    Stage& stage = gCache.stages[stageIndex];
    Raster* raster = texture ? texture->raster : nullptr;
    // A null texture and a texture without a raster are handled alike: both empty the stage.
    if (!raster) {
        if (!stage.raster)
            return;
        stage.raster = nullptr;
        setActiveTexture(int32(stageIndex));
        bindTexture2D(gWhite);
        if (stageIndex == 0)
            SetTextureAlpha(false);
        return;
    }
    NativeRaster* natras = getNativeRaster(raster);
    if (raster != stage.raster) {
        stage.raster = raster;
        setActiveTexture(int32(stageIndex));
        if (IsCube(raster))
            bindTextureCube(natras ? natras->object : nullptr);
        else
            bindTexture2D(natras ? natras->object : nullptr);
        if (natras) {
            // The stage first takes over what the raster has in GL. The setters below then compare
            // against this raster; with values left from the previous one they could return early
            // and leave the new texture with the wrong sampling.
            stage.filter = natras->filterMode;
            stage.addressU = natras->addressU;
            stage.addressV = natras->addressV;
        }
        if (stageIndex == 0)
            SetTextureAlpha(natras && natras->hasAlpha);
    }
    // Cube maps take no filter or addressing from the texture, as the parameter commands name
    // GL_TEXTURE_2D.
    if (IsCube(raster))
        return;
    const int32 anisotropy = Anisotropy::getMaxAnisotropy(texture);
    // Runs even when the raster stayed the same, because another texture can share it with
    // different sampling.
    setFilterMode(stageIndex, texture->getFilter(), anisotropy > 0 ? anisotropy : 1);
    setAddressU(stageIndex, texture->getAddressU());
    setAddressV(stageIndex, texture->getAddressV());
}

// Clears the raster from the stages, so none keeps a pointer to it once it is gone. All stages are
// searched, since one raster can sit on several.
void evictRaster(Raster* raster)
{
    if (!raster)
        return;
    for (int32 i = 0; i < kNumTextureStages; ++i) {
        if (gCache.stages[i].raster != raster)
            continue;
        gCache.stages[i].raster = nullptr;
        setActiveTexture(i);
        bindTexture2D(gWhite);
        if (i == 0 && gCache.textureAlpha)
            SetTextureAlpha(false);
    }
}

// ---- 6. Flush ------------------------------------------------------------------------

void flushGlRenderState()
{
    // Compares gWanted with gSent and records the differences, which lets the engine switch a
    // state back and forth between draws at no cost. Each branch updates gSent before recording
    // from it.
    auto enable = [](uint32 capability, uint8 on) { Record(on ? kCmdEnable : kCmdDisable, {capability}); };
    // The override replaces just the value sent. gWanted keeps the engine's choice for the flush
    // after the override ends.
    const uint8 blend = gBlendingOff ? 0 : gWanted.blendEnable;
    if (blend != gSent.blendEnable) {
        gSent.blendEnable = blend;
        enable(GL_BLEND, gSent.blendEnable);
    }
    // One GL call sets both factors, so a change in either sends the pair. alphaOver belongs to
    // the same test because it selects which of the two commands sets them.
    if (gWanted.srcFactor != gSent.srcFactor || gWanted.dstFactor != gSent.dstFactor ||
        gWanted.alphaOver != gSent.alphaOver) {
        gSent.srcFactor = gWanted.srcFactor;
        gSent.dstFactor = gWanted.dstFactor;
        gSent.alphaOver = gWanted.alphaOver;
        Record(gSent.alphaOver ? kCmdBlendFuncSeparate : kCmdBlendFunc, {gSent.srcFactor, gSent.dstFactor});
    }
    if (gWanted.depthTest != gSent.depthTest) {
        gSent.depthTest = gWanted.depthTest;
        enable(GL_DEPTH_TEST, gSent.depthTest);
    }
    if (gWanted.depthFunc != gSent.depthFunc) {
        gSent.depthFunc = gWanted.depthFunc;
        Record(kCmdDepthFunc, {gSent.depthFunc});
    }
    if (gWanted.depthMask != gSent.depthMask) {
        gSent.depthMask = gWanted.depthMask;
        Record(kCmdDepthMask, {gSent.depthMask});
    }
    if (gWanted.cullEnable != gSent.cullEnable) {
        gSent.cullEnable = gWanted.cullEnable;
        enable(GL_CULL_FACE, gSent.cullEnable);
    }
    if (gWanted.cullFace != gSent.cullFace) {
        gSent.cullFace = gWanted.cullFace;
        Record(kCmdCullFace, {gSent.cullFace});
    }
    if (gWanted.depthAtFar != gSent.depthAtFar) {
        gSent.depthAtFar = gWanted.depthAtFar;
        Record(kCmdDepthRange, {gSent.depthAtFar});
    }
}

// These three setters record nothing; the next flushGlRenderState picks the change up.
void setDepthAtFarPlane(bool on) { gWanted.depthAtFar = on ? 1 : 0; }
void setPremultipliedTarget(bool on) { gWanted.alphaOver = on ? 1 : 0; }
void setBlendingOff(bool on) { gBlendingOff = on; }

void flushFogAndUniforms()
{
    // Run before a draw so that GL states, fog and uniforms all match what was set last.
    flushGlRenderState();
    // An empty fog range gives factor 0 rather than an infinity in the shader.
    gFog.factor = gFog.end != gFog.start ? 1.0f / (gFog.end - gFog.start) : 0.0f;
    // The shader gets the start and the factor instead of start and end. Example: a fog from 100
    // to 300 sends 100 and 1 / 200 = 0.005.
    if (gFog.enableDirty || gFog.startDirty || gFog.endDirty) {
        const float32 data[2] = {gFog.start, gFog.factor};
        setUniform(u_fogData, data);
        gFog.enableDirty = gFog.startDirty = gFog.endDirty = false;
    }
    if (gFog.colorDirty) {
        setUniform(u_fogColor, gCache.fogColor);
        gFog.colorDirty = false;
    }
    // Stays last, so that the fog values set just above are part of this flush.
    flushUniforms();
}

void setSunDirection(float32 x, float32 y, float32 z)
{
    // Lasts until beginUpdate runs for a camera with a light camera, which writes u_sunDir as
    // well.
    const float32 direction[3] = {x, y, z};
    setUniform(u_sunDir, direction);
}

// ---- 7. Cameras ----------------------------------------------------------------------

namespace {

NativeRaster* NativeOf(Raster* raster) { return raster ? getNativeRaster(raster) : nullptr; }

// Detaches the depth from the bound framebuffer: every cube face for a cube
// camera texture, else the one depth attachment.
void DetachDepth(Raster* colour, Raster* depth)
{
    // The colour raster's type is checked first. For a cube camera texture the six faces are
    // consecutive GL targets starting at positive X, so the loop adds the face number.
    if (colour && colour->type == Raster::CUBECAMERATEXTURE) {
        for (uint32 face = 0; face < 6; ++face)
            RecordFramebufferTexture(GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, nullptr);
    } else if (depth && depth->type == Raster::DEPTHTEXTURE) {
        RecordFramebufferTexture(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, nullptr);
    } else {
        RecordFramebufferTexture(GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, nullptr);
    }
}

// The viewport (and clear box) of a colour raster in its parent, GL's origin being
// the bottom left.
void RasterBox(const Raster* raster, int32 box[4])
{
    // A raster that is its own parent, or has none, covers the whole target. The engine measures
    // offsetY from the top: a raster 200 high at offsetY 100 in a parent 600 high starts at 600 -
    // 200 - 100 = 300 from the bottom.
    if (raster->parent && raster->parent != raster) {
        box[0] = raster->offsetX;
        box[1] = raster->parent->height - raster->height - raster->offsetY;
    } else {
        box[0] = 0;
        box[1] = 0;
    }
    box[2] = raster->width;
    box[3] = raster->height;
}

bool IsSubRaster(const Raster* raster) { return raster->parent && raster->parent != raster; }

void SetCameraFrameBuffer(Camera* camera)
{
    if (!camera->frameBuffer)
        return;
    // Framebuffers belong to the parents. A sub-raster draws into its parent's framebuffer and is
    // confined by the viewport from RasterBox.
    setFrameBuffer(camera->frameBuffer->parent, camera->zBuffer ? camera->zBuffer->parent : nullptr);
}

void StoreViewMatrix(Camera* camera, const Matrix& inverse, bool negateX)
{
    // Negating the first value of each row flips the x axis of view space and leaves y and z as
    // they are.
    const float32 s = negateX ? -1.0f : 1.0f;
    // All 16 floats are given, with 0, 0, 0, 1 in the last column, so the result is a complete 4
    // by 4 matrix for the shader.
    const float32 view[16] = {
        s * inverse.right.x, inverse.right.y, inverse.right.z, 0.0f,
        s * inverse.up.x,    inverse.up.y,    inverse.up.z,    0.0f,
        s * inverse.at.x,    inverse.at.y,    inverse.at.z,    0.0f,
        s * inverse.pos.x,   inverse.pos.y,   inverse.pos.z,   1.0f,
    };
    static_assert(sizeof view == sizeof(Matrix), "the view matrix fills the camera's matrix");
    // Stored as raw floats over the camera's matrix. beginUpdate relies on this when it passes a
    // light camera's viewMatrix straight to setUniform.
    std::memcpy(&camera->viewMatrix, view, sizeof view);
    setUniform(u_view, view);
}

// Builds the projection in devProj, where a later camera can read it as its light's projection.
// The view window's sides must not be 0 and the near and far planes must differ, as all of them
// end up in divisors.
void StoreProjection(Camera* camera)
{
    float32* p = camera->devProj;
    std::memset(p, 0, sizeof camera->devProj);
    const float32 w = camera->viewWindow.x;
    const float32 h = camera->viewWindow.y;
    const float32 ox = camera->viewOffset.x;
    const float32 oy = camera->viewOffset.y;
    const float32 n = camera->nearPlane;
    const float32 f = camera->farPlane;
    p[0] = 1.0f / w;
    p[5] = 1.0f / h;
    // Together with p[12] this adds (z - 1) * ox / w to x, so the offset slants the view around
    // the plane at depth 1, where it adds nothing. p[9] and p[13] do the same for y.
    p[8] = ox / w;
    p[9] = oy / h;
    p[12] = -ox / w;
    p[13] = -oy / h;
    if (camera->projection == Camera::PERSPECTIVE) {
        // Maps near to -1 and far to 1 after the division by w, which is z here. With near 1 and
        // far 3, p[10] is 2 and p[14] is -3: depth 1 gives -1 / 1 = -1 and depth 3 gives 3 / 3 =
        // 1.
        p[10] = (f + n) / (f - n);
        p[11] = 1.0f;
        p[14] = -2.0f * n * f / (f - n);
        p[15] = 0.0f;
    } else {
        p[10] = 2.0f / (f - n);
        // No division by depth here, so z is mapped linearly. With near 1 and far 3, p[10] is 1
        // and p[14] is -2: depth 1 gives -1 and depth 3 gives 1.
        p[11] = 0.0f;
        p[14] = -(f + n) / (f - n);
        p[15] = 1.0f;
    }
    setUniform(u_proj, p);
}

void UpdateFogRange(const Camera* camera)
{
    // Fog starts at the fog plane and is complete at the far plane. The values are merely marked
    // here; flushFogAndUniforms computes the factor and sets the uniform.
    if (camera->fogPlane != gFog.start) {
        gFog.start = camera->fogPlane;
        gFog.startDirty = true;
    }
    if (camera->farPlane != gFog.end) {
        gFog.end = camera->farPlane;
        gFog.endDirty = true;
    }
}

void UpdateViewport(const Camera* camera)
{
    if (!camera->frameBuffer)
        return;
    int32 box[4];
    RasterBox(camera->frameBuffer, box);
    // The indices look crossed because box holds position then size, while the cache holds size
    // then position.
    if (gBind.viewport[0] != box[2] || gBind.viewport[1] != box[3] || gBind.viewport[2] != box[0] ||
        gBind.viewport[3] != box[1])
        setViewport(box[0], box[1], box[2], box[3]);
}

Matrix CameraWorldMatrix(Camera* camera)
{
    Frame* frame = camera->getFrame();
    // A camera without a frame is treated as standing at the origin, unrotated.
    return frame ? *frame->getLTM() : Matrix::identity();
}

}  // namespace

// Binds the colour raster's framebuffer and sees that the right depth is attached. The two rasters
// are linked through fboMate in both directions, one partner each, and the links tell what is
// attached; changing one side alone would break the next call.
void setFrameBuffer(Raster* color, Raster* depth)
{
    NativeRaster* nc = NativeOf(color);
    // The view's raster draws into the drawable (0), which then takes its depth.
    const bool view = isViewRaster(color);
    const uint32 colorFbo = nc && !view ? nc->fbo : 0;
    bindFramebuffer(colorFbo);
    // Done on every call, even when the framebuffer was bound already, so a mask left by an
    // earlier pass does not carry over.
    setColorMask(true, true, true, true);
    if (!nc)
        return;
    NativeRaster* nd = NativeOf(depth);
    if (depth && nd) {
        // Linked already, so the attachment is in place and nothing more is recorded.
        if (nc->fboMate == depth)
            return;
        // The depth still belongs to another colour raster. It is detached there first, which
        // means binding that framebuffer for a moment.
        if (Raster* other = nd->fboMate) {
            NativeRaster* no = getNativeRaster(other);
            const bool otherView = isViewRaster(other);
            if (no && (no->fbo || otherView)) {
                bindFramebuffer(otherView ? 0 : no->fbo);
                DetachDepth(color, depth);
                // Back to the colour's own framebuffer, because the attachment below goes to
                // whichever is bound.
                bindFramebuffer(colorFbo);
            }
            if (no)
                no->fboMate = nullptr;
        }
        nc->fboMate = depth;
        nd->fboMate = color;
        // A colour raster with neither a framebuffer nor the view would have the drawable bound
        // here, so the link is noted but nothing is attached.
        if (colorFbo || view) {
            if (depth->type == Raster::DEPTHTEXTURE)
                RecordFramebufferTexture(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, nd->object);
            else
                RecordFramebufferRenderbuffer(nd->object);
        }
        return;
    }
    // No usable depth was given: a depth left from an earlier call is detached and both links are
    // cleared.
    if (nc->fboMate) {
        if (colorFbo || view)
            RecordFramebufferTexture(GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, nullptr);
        // The depth raster forgets this colour raster too, so no pointer dangles.
        if (NativeRaster* oldDepth = getNativeRaster(nc->fboMate))
            if (oldDepth->fboMate == color)
                oldDepth->fboMate = nullptr;
        nc->fboMate = nullptr;
    }
}

void beginUpdate(Camera* camera)
{
    if (!camera)
        return;
    // The view matrix is the inverse of the camera's place in the world.
    Matrix inverse;
    invert(&inverse, CameraWorldMatrix(camera));
    StoreViewMatrix(camera, inverse, true);
    StoreProjection(camera);
    // The light's matrices are the ones its own last update stored, so the light camera has to be
    // updated before the camera that uses it.
    if (Camera* light = getLightCamera(camera)) {
        setUniform(u_viewLight, &light->viewMatrix);
        setUniform(u_projLight, light->devProj);
        // The light's world position is what goes into u_sunDir here.
        const V3d position = CameraWorldMatrix(light).pos;
        setUniform(u_sunDir, &position);
    }
    UpdateFogRange(camera);
    if (Texture* shadowMap = getShadowMapTexture(camera)) {
        // The sampling is set on the texture before setRasterStage, which reads it from there.
        shadowMap->setFilter(Texture::LINEAR);
        shadowMap->setAddressU(Texture::BORDER);
        shadowMap->setAddressV(Texture::BORDER);
        setRasterStage(5, shadowMap);
    } else if (gCache.stages[5].raster) {
        // Otherwise a shadow map from an earlier camera would stay on stage 5 and be sampled by
        // this one.
        gCache.stages[5].raster = nullptr;
        setActiveTexture(5);
        bindTexture2D(gWhite);
    }
    SetCameraFrameBuffer(camera);
    UpdateViewport(camera);
}

void beginCubeFaceUpdate(Camera* camera, int32 face)
{
    // Viewing and up directions by face number: 0 looks along -x, 1 along +x, then -y, +y, -z and
    // +z. The two y faces need an up direction along z, as y would be parallel to the view.
    static const V3d kLook[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    static const V3d kUp[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    if (!camera || face < 0 || face > 5)
        return;
    Matrix world = CameraWorldMatrix(camera);
    if (Frame* frame = camera->getFrame()) {
        // The frame's world matrix is turned in place, so it keeps this face's orientation after
        // the call. The position is not touched.
        Matrix* ltm = frame->getLTM();
        ltm->at = normalize(kLook[face]);
        // Builds the axes from the tables. For face 0, up (0, 1, 0) crossed with at (-1, 0, 0)
        // gives right (0, 0, 1), and at crossed with right gives (0, 1, 0) again.
        ltm->right = normalize(cross(kUp[face], ltm->at));
        ltm->up = cross(ltm->at, ltm->right);
        ltm->markChanged();
        world = *ltm;
    }
    Matrix inverse;
    invert(&inverse, world);
    // No x flip for cube faces, in contrast to beginUpdate.
    StoreViewMatrix(camera, inverse, false);
    StoreProjection(camera);
    UpdateFogRange(camera);
    SetCameraFrameBuffer(camera);
    UpdateViewport(camera);
}

void endUpdate(Camera* camera)
{
    // A camera whose depth is a texture records no end command.
    if (camera && camera->zBuffer && camera->zBuffer->type == Raster::DEPTHTEXTURE)
        return;
    Record(kCmdEndCameraUpdate, {0});
}

// Clears the camera's target, limited to its sub-raster if it has one, then puts the depth mask
// and scissor test back, since these commands bypass gWanted and gSent.
void clearCamera(Camera* camera, RGBA* color, uint32 mode)
{
    if (!camera)
        return;
    // Binding also opens the colour mask, which a clear obeys.
    SetCameraFrameBuffer(camera);
    // A GL clear ignores the viewport. Without the scissor box, clearing a sub-raster would wipe
    // the whole parent.
    const bool scissored = camera->frameBuffer && IsSubRaster(camera->frameBuffer);
    if (scissored) {
        int32 box[4];
        RasterBox(camera->frameBuffer, box);
        setScissor(box[0], box[1], box[2], box[3]);
        Record(kCmdEnable, {GL_SCISSOR_TEST});
    }
    // Without a colour the clear uses transparent black.
    const RGBA c = color ? *color : RGBA{0, 0, 0, 0};
    RenderQueue::BeginCommand(kCmdClearColor);
    for (uint8 byte : {c.red, c.green, c.blue, c.alpha})
        RenderQueue::AddFloat(float32(byte) / 255.0f);
    RenderQueue::EndCommand();
    // A GL clear leaves the depth untouched while depth writes are off, so the mask is opened
    // whatever the engine has set.
    Record(kCmdDepthMask, {1});
    uint32 mask = 0;
    if (mode & Camera::CLEARIMAGE)
        mask |= GL_COLOR_BUFFER_BIT;
    if (mode & Camera::CLEARZ)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (mode & Camera::CLEARSTENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    Record(kCmdClear, {mask});
    // Closes the mask again if the engine has depth writes off.
    if (!gCache.depthWrite)
        Record(kCmdDepthMask, {0});
    if (scissored)
        Record(kCmdDisable, {GL_SCISSOR_TEST});
}

namespace {

// The camera texture that currently draws straight into the view's drawable, or null when there is
// none. It is not owned.
Raster* gViewRaster = nullptr;

// Detaches the depth raster linked to colour from where colour draws now (the view's drawable
// for the view's raster, else its own framebuffer) and unlinks them: the next bind attaches it
// where colour draws then. A depth left on the drawable would clip all drawing and the copy
// onto it to the depth's size.
void LetGoOfDepth(Raster* colour)
{
    // Without a link nothing is attached, so there is nothing to undo.
    NativeRaster* n = NativeOf(colour);
    if (!n || !n->fboMate)
        return;
    Raster* depth = n->fboMate;
    const bool view = isViewRaster(colour);
    if (view || n->fbo) {
        // Detaching needs the raster's framebuffer bound, so the caller's binding is put back
        // afterwards, unless it was unknown and there is no name to return to.
        const uint32 previous = gBind.framebuffer;
        bindFramebuffer(view ? 0 : n->fbo);
        DetachDepth(colour, depth);
        if (previous != kUnknownFramebuffer)
            bindFramebuffer(previous);
    }
    // The depth is unlinked only if it still points back, as it may have been linked to another
    // colour since.
    if (NativeRaster* d = getNativeRaster(depth); d && d->fboMate == colour)
        d->fboMate = nullptr;
    n->fboMate = nullptr;
}

}  // namespace

bool isViewRaster(const Raster* raster) { return raster && raster == gViewRaster; }

// Drops the pointer and nothing else: no depth is detached and no storage changes.
void forgetViewRaster(const Raster* raster)
{
    if (isViewRaster(raster))
        gViewRaster = nullptr;
}

void setViewRaster(Raster* raster, int32 viewWidth, int32 viewHeight)
{
    // Only a whole camera texture with a GL object and exactly the view's size can stand in for
    // the drawable. Anything else, null included, leaves the view without a raster.
    const bool fits = raster && raster->type == Raster::CAMERATEXTURE && !IsSubRaster(raster) && NativeOf(raster) &&
                      NativeOf(raster)->object && viewWidth > 0 && raster->width == viewWidth &&
                      raster->height == viewHeight;
    Raster* next = fits ? raster : nullptr;
    // Calling this again with the same raster costs nothing.
    if (next == gViewRaster)
        return;
    // Each depth is let go of while its colour still draws where the depth is attached.
    if (gViewRaster) {
        LetGoOfDepth(gViewRaster);
        // The raster leaving the view is passed true and the one entering it false, so the old one
        // has its storage to draw into again.
        setCameraTextureStorage(gViewRaster, true);
    }
    if (next) {
        LetGoOfDepth(next);
        setCameraTextureStorage(next, false);
    }
    // Assigned last, because LetGoOfDepth asks isViewRaster where a raster draws and needs the old
    // answer for both.
    gViewRaster = next;
}

void presentRaster(Raster* raster, int32 viewWidth, int32 viewHeight)
{
    const NativeRaster* native = NativeOf(raster);
    // The view's raster has drawn into the drawable already, and a raster without a framebuffer
    // has nothing to copy from.
    if (!native || isViewRaster(raster) || !native->fbo || viewWidth <= 0 || viewHeight <= 0)
        return;
    // The order is source framebuffer, source size, then view size. The sizes may differ.
    Record(kCmdBlitToDrawable, {native->fbo, uint32(raster->width), uint32(raster->height), uint32(viewWidth),
                                uint32(viewHeight)});
    // The view's drawable is bound after it.
    gBind.framebuffer = kUnknownFramebuffer;
}

void showRaster(Raster*, uint32)
{
    // Unbinds what the frame left behind, so the next frame starts with nothing bound here and in
    // GL.
    if (gBind.vertexArray)
        bindVertexArray(nullptr);
    if (gBind.arrayBuffer)
        bindBuffer(GL_ARRAY_BUFFER, nullptr);
    if (gBind.elementBuffer)
        bindBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr);
    gBind.vertexArray = nullptr;
    gBind.arrayBuffer = nullptr;
    gBind.elementBuffer = nullptr;
    // The view binds its drawable before every draw call, so the framebuffer bound
    // at the end of this frame is not the one bound at the start of the next.
    gBind.framebuffer = kUnknownFramebuffer;
    // Comes after the unbinding, so those commands still belong to the frame being closed.
    Record(kCmdEndFrame, {});
}

bool32 rasterRenderFast(Raster*, int32, int32) { return 0; }

// ---- 8. Device requests and start ---------------------------------------------------------

int32 registerXformUniform()
{
    u_xform = registerUniform("u_xform", kUniformVec4, 1);
    return u_xform;
}

namespace {

// Type and count fix how much data setUniform takes through its pointer: u_fogData needs 2 floats,
// and u_worldInstancing has room for 40 matrices. A change here has to be matched by the callers
// and the shaders.
void RegisterUniforms()
{
    u_fogData = registerUniform("u_fogData", kUniformVec2, 1);
    u_fogColor = registerUniform("u_fogColor", kUniformVec4, 1);
    u_proj = registerUniform("u_proj", kUniformMat4, 1);
    u_view = registerUniform("u_view", kUniformMat4, 1);
    u_world = registerUniform("u_world", kUniformMat4, 1);
    u_worldInstancing = registerUniform("u_worldInstancing", kUniformMat4, 40);
    u_projLight = registerUniform("u_projLight", kUniformMat4, 1);
    u_viewLight = registerUniform("u_viewLight", kUniformMat4, 1);
    u_sunDir = registerUniform("u_sunDir", kUniformVec3, 1);
    u_skySunDir = registerUniform("u_skySunDir", kUniformVec3, 1);
    u_materialAmbient = registerUniform("u_materialAmbient", kUniformVec4, 1);
    u_surfProps = registerUniform("u_surfProps", kUniformVec4, 1);
    u_envMapCoef = registerUniform("u_envMapCoef", kUniformFloat, 1);
    u_eye = registerUniform("u_eye", kUniformVec3, 1);
    u_sunPos = registerUniform("u_sunPos", kUniformVec3, 1);
    u_moveFactor = registerUniform("u_moveFactor", kUniformFloat, 1);
    u_clipPlane = registerUniform("u_clipPlane", kUniformVec4, 1);
    u_skyColor = registerUniform("u_skyColor", kUniformVec3, 1);
    u_skyTopColor = registerUniform("u_skyTopColor", kUniformVec3, 1);
    u_sunColor = registerUniform("u_sunColor", kUniformVec3, 1);
    u_cloudsColor = registerUniform("u_cloudsColor", kUniformVec4, 1);
    u_cloudsTopColor = registerUniform("u_cloudsTopColor", kUniformVec4, 1);
    u_xform = registerUniform("u_xform", kUniformVec4, 1);
}

// Brings cache, wanted state and bindings to one common start. The pairs must agree: blend 5 and 6
// in gCache are GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA in gWanted, and cull mode 1 is culling
// off.
void SetDefaults()
{
    gFog = FogMirror{};
    gFog.start = gFog.end = gFog.factor = 0.0f;
    for (float32& c : gCache.fogColor)
        c = 1.0f;
    // Forces the first flush to record every state, whatever GL starts with.
    InvalidateSent();
    gWanted.blendEnable = 0;
    gWanted.srcFactor = GL_SRC_ALPHA;
    gWanted.dstFactor = GL_ONE_MINUS_SRC_ALPHA;
    gWanted.depthTest = 1;
    gWanted.depthFunc = GL_LEQUAL;
    gWanted.depthMask = 1;
    gWanted.cullEnable = 0;
    gWanted.cullFace = GL_BACK;
    gWanted.depthAtFar = 0;
    gWanted.alphaOver = 0;
    gBlendingOff = false;
    gCache.vertexAlpha = false;
    gCache.textureAlpha = false;
    gCache.alphaTest = false;
    gCache.blendEnable = false;
    gCache.srcBlend = 5;
    gCache.dstBlend = 6;
    gCache.depthWrite = true;
    gCache.depthTest = true;
    gCache.cullMode = 1;
    gCache.fogEnable = false;
    gCache.depthFunction = 0;
    std::memset(gCache.programFlags, 0, sizeof gCache.programFlags);
    for (Stage& stage : gCache.stages)
        stage.raster = nullptr;
    gBind = Bindings{};
    // These impossible values make the first unit, framebuffer and camera viewport go out rather
    // than be taken for repeats.
    gBind.activeUnit = -1;
    gBind.framebuffer = kUnknownFramebuffer;
    gBind.viewport[0] = gBind.viewport[1] = -1;
}

// The order is fixed: the queue must exist before the first command, the capability query must
// return before the white texture is read, and SetDefaults must clear the binding cache before the
// binds below fill it.
void Start()
{
    RenderQueue::Init();
    RenderQueue::BeginCommand(kCmdQueryCaps);
    RenderQueue::EndCommand();
    // The query was synchronous: the UI thread has made the white texture.
    gWhite = whiteTexture;
    RegisterUniforms();
    SetDefaults();
    for (int32 unit = 0; unit < kNumTextureStages; ++unit) {
        setActiveTexture(unit);
        bindTexture2D(gWhite);
    }
    setActiveTexture(0);
    // Recorded directly: SetDefaults has just set these cache entries to null, so the bind
    // functions would take a null bind for a repeat and skip it.
    RenderQueue::BeginCommand(kCmdBindVertexArray);
    RenderQueue::AddPointer(nullptr);
    RenderQueue::EndCommand();
    RenderQueue::BeginCommand(kCmdBindIndexBuffer);
    RenderQueue::AddPointer(nullptr);
    RenderQueue::EndCommand();
    RenderQueue::BeginCommand(kCmdBindVertexBuffer);
    RenderQueue::AddPointer(nullptr);
    RenderQueue::EndCommand();
    gBind.vertexArray = nullptr;
    gBind.arrayBuffer = nullptr;
    gBind.elementBuffer = nullptr;
    registerXformUniform();
}

}  // namespace

namespace {
constexpr char kSubSystemName[] = "GL3";
static_assert(sizeof kSubSystemName <= sizeof(SubSystemInfo::name), "the name fits its record");
}  // namespace

// Answers the engine's requests by number. 1 stands for success and 0 for a refused or unknown
// request, except where the result is itself a count or an index, as for the current sub-system 0.
int32 deviceSystem(int32 request, void* argument, int32 number)
{
    switch (request) {
    case DEVICESTART: Start(); return 1;
    case DEVICECLOSE:
        stopPostFX();
        forgetShaderVariants();
        if (gWhite) {
            // The binding cache lets go of the texture before Release, after which the wrapper
            // belongs to the queue.
            forgetTexture(gWhite);
            gWhite->Release();
        }
        gWhite = nullptr;
        return 1;
    case DEVICEOPEN: {
        // Without parameters the sizes from before are kept.
        if (const auto* params = static_cast<const EngineOpenParams*>(argument)) {
            gDevice.openWidth = params->width;
            gDevice.openHeight = params->height;
            gDevice.openExtra = params->extra;
        }
        // One mode: the view the game runs in.
        gDevice.numVideoModes = 1;
        gDevice.currentVideoMode = 0;
        // Capabilities count as absent until the query in Start has filled them in.
        gl3Caps = Gl3Caps{};
        return 1;
    }
    case DEVICEFINALIZESTART:
        // The engine has started the device: the post-effect renderer can build.
        startPostFX();
        return 1;
    case DEVICESTOP: return 1;
    // One sub-system: this device.
    case DEVICEGETNUMSUBSYSTEMS: return 1;
    case DEVICEGETCURRENTSUBSYSTEM: return 0;
    case DEVICESETSUBSYSTEM: return number == 0 ? 1 : 0;
    case DEVICEGETSUBSYSTEMINFO: {
        auto* info = static_cast<SubSystemInfo*>(argument);
        if (!info || number != 0)
            return 0;
        std::memset(info->name, 0, sizeof info->name);
        // The size includes the closing zero, and the static assertion above keeps the copy within
        // the field.
        std::memcpy(info->name, kSubSystemName, sizeof kSubSystemName);
        return 1;
    }
    case DEVICEGETNUMVIDEOMODES: return gDevice.numVideoModes;
    case DEVICEGETCURRENTVIDEOMODE: return gDevice.currentVideoMode;
    case DEVICESETVIDEOMODE:
        // With one mode, 0 is the only number accepted.
        if (number < 0 || number >= gDevice.numVideoModes)
            return 0;
        gDevice.currentVideoMode = number;
        return 1;
    case DEVICEGETVIDEOMODEINFO:
        if (auto* mode = static_cast<VideoMode*>(argument))
            *mode = VideoMode{0, 0, 32, 0};
        return 1;
    case DEVICEGETMAXMULTISAMPLING: {
        // Reports at least 1, whatever the view answers.
        const int32 samples = glview::MaxSamples();
        return samples > 1 ? samples : 1;
    }
    case DEVICEGETMULTISAMPLING: return gDevice.multisampling > 1 ? gDevice.multisampling : 1;
    // Just stored. The request above reports values below 1 as 1.
    case DEVICESETMULTISAMPLING: gDevice.multisampling = number; return 1;
    default: return 0;
    }
}

// ---- 9. Camera extension -------------------------------------------------------------

namespace {

constexpr uint32 kCameraExtensionPlugin = 0x7F0102;
// -1 until registration succeeds. ExtensionOf then returns null, so the setters do nothing and the
// getters return null.
int32 gCameraExtOffset = -1;

// beginUpdate follows both pointers. Since they are not owned, whoever destroys the light camera
// or the shadow map has to set them to null here first.
struct CameraExtension {
    Camera* lightCamera;  // not owned
    Texture* shadowMap;   // not owned
};

CameraExtension* ExtensionOf(Camera* camera)
{
    if (!camera || gCameraExtOffset < 0)
        return nullptr;
    return static_cast<CameraExtension*>(pluginData(camera, gCameraExtOffset));
}

// Runs on the camera's plugin memory and sets both pointers to null, so a camera to which nothing
// was assigned draws without light or shadow map.
void* CameraExtensionConstruct(void* object, int32 offset, int32)
{
    *static_cast<CameraExtension*>(pluginData(object, offset)) = CameraExtension{};
    return object;
}

}  // namespace

bool registerCameraExtension()
{
    gCameraExtOffset = registerPlugin(PLUGINKIND_CAMERA, sizeof(CameraExtension), kCameraExtensionPlugin,
                                      CameraExtensionConstruct, nullptr, nullptr);
    // A negative offset means that the registration failed.
    return gCameraExtOffset >= 0;
}

void setLightCamera(Camera* camera, Camera* lightCamera)
{
    // Passing null removes the light camera again. A null camera is ignored.
    if (CameraExtension* ext = ExtensionOf(camera))
        ext->lightCamera = lightCamera;
}

Camera* getLightCamera(Camera* camera)
{
    CameraExtension* ext = ExtensionOf(camera);
    return ext ? ext->lightCamera : nullptr;
}

void setShadowMapTexture(Camera* camera, Texture* texture)
{
    if (CameraExtension* ext = ExtensionOf(camera))
        ext->shadowMap = texture;
}

Texture* getShadowMapTexture(Camera* camera)
{
    CameraExtension* ext = ExtensionOf(camera);
    return ext ? ext->shadowMap : nullptr;
}

// ---- 10. The device record --------------------------------------------------------------

const Device renderDevice = {
    -1.0f,
    1.0f,
    beginUpdate,
    endUpdate,
    clearCamera,
    beginCubeFaceUpdate,
    showRaster,
    rasterRenderFast,
    setRenderState,
    getRenderState,
    im2DRenderLine,
    im2DRenderTriangle,
    im2DRenderPrimitive,
    im2DRenderIndexedPrimitive,
    im3DTransform,
    im3DRenderPrimitive,
    im3DRenderIndexedPrimitive,
    im3DEnd,
    restoreRenderStates,
    [](void* argument) { return argument; },
    deviceSystem,
};

}  // namespace rw::gl3
