#pragma once
// The render command set: opcodes and their arguments in recording order, the
// capability record filled by the capability query, and the executor's dispatch.
// Argument slots: u32, f32, bool (4 bytes, low byte read), ptr (8 bytes), data
// (u32 length, then the bytes). Opcodes marked S are synchronous: the producer waits
// until the UI thread has run them. Wrapper pointers travel as their base class
// (CMTBuffer*, CMTRaster*); buffer-storage commands carry CMTBufferStorage*.

#include <cstdint>

namespace RenderQueue {
struct CommandReader;
}

namespace rw::gl3 {

class CMTTexture;

enum RenderCommand : uint32_t {
    kCmdGenVertexBuffer = 1,           // ptr CMTVertexBuffer
    kCmdGenIndexBuffer = 2,            // ptr CMTIndexBuffer
    kCmdGenVertexArray = 3,            // ptr cell
    kCmdBindVertexBuffer = 4,          // ptr CMTVertexBuffer or null
    kCmdBindIndexBuffer = 5,           // ptr CMTIndexBuffer or null
    kCmdBindVertexArray = 6,           // ptr cell or null
    kCmdDeleteVertexBuffer = 7,        // ptr CMTVertexBuffer (deleted with it)
    kCmdDeleteIndexBuffer = 8,         // ptr CMTIndexBuffer (deleted with it)
    kCmdDeleteVertexArray = 9,         // ptr cell (deleted with it)
    kCmdDrawElements = 10,             // u32 mode, u32 count, u32 type, ptr offset
    kCmdDrawArrays = 11,               // u32 mode, u32 first, u32 count
    kCmdDepthFunc = 12,                // u32 function
    kCmdDepthMask = 13,                // bool flag
    kCmdBlendFunc = 17,                // u32 source, u32 destination
    kCmdCullFace = 18,                 // u32 face
    kCmdEnable = 19,                   // u32 capability
    kCmdDisable = 20,                  // u32 capability (never GL_DEPTH_TEST)
    kCmdActiveTexture = 21,            // u32 unit (GL_TEXTURE0 + n)
    kCmdBindTexture = 22,              // u32 target, ptr CMTTexture or null
    kCmdFramebufferTexture2D = 23,     // u32 target, u32 attachment, u32 textarget, ptr CMTTexture or null, u32 level
    kCmdBindFramebuffer = 24,          // u32 target, u32 name (0: the view's drawable)
    kCmdFramebufferRenderbuffer = 25,  // u32 target, u32 attachment, u32 rbtarget, ptr CMTRenderBuffer
    kCmdTexParameteri = 26,            // u32 target, u32 parameter, u32 value
    kCmdTexParameterf = 27,            // u32 target, u32 parameter, f32 value
    kCmdViewport = 28,                 // u32 x, y, width, height
    kCmdScissor = 29,                  // u32 x, y, width, height
    kCmdClearColor = 30,               // f32 red, green, blue, alpha
    kCmdClear = 31,                    // u32 mask
    kCmdGenTexture = 32,               // ptr CMTTexture
    kCmdDeleteTexture = 33,            // ptr CMTTexture (deleted with it)
    kCmdBufferData = 34,               // u32 target, u32 size, u32 usage, ptr data or null
    kCmdTexImage2D = 35,               // S: u32 target, level, internal format, width, height, border, format, type, ptr pixels
    kCmdCompressedTexImage2D = 36,     // u32 target, level, internal format, width, height, border, image size, ptr heap block (freed)
    kCmdGenFramebuffer = 37,           // S: ptr cell
    kCmdGenRenderbuffer = 38,          // ptr CMTRenderBuffer, u32 width, u32 height
    kCmdReadPixels = 39,               // S: u32 x, y, width, height, format, type, ptr destination
    kCmdDeleteFramebuffer = 40,        // S: ptr cell
    kCmdDeleteRenderbuffer = 41,       // ptr CMTRenderBuffer (deleted with it)
    kCmdEnableVertexAttrib = 42,       // u32 index
    kCmdVertexAttribPointer = 43,      // u32 index, u32 size, u32 type, bool normalized, u32 stride, ptr offset
    kCmdDisableVertexAttrib = 44,      // u32 index
    kCmdUniform = 45,                  // u32 kind, u32 location, u32 count, data values
    kCmdUseProgram = 46,               // u32 program name
    kCmdBuildProgram = 47,             // S: ptr vertex source list, ptr fragment source list, ptr Shader* cell
    kCmdQueryCaps = 48,                // S: none
    kCmdPixelStorei = 50,              // u32 parameter, u32 value
    kCmdColorMask = 52,                // bool red, green, blue, alpha
    kCmdEndCameraUpdate = 54,          // u32 value (no GL call)
    kCmdFreeBlock = 55,                // ptr heap block (array) or null
    kCmdEndFrame = 56,                 // none: ends the draw call
    kCmdDrawElementsInstanced = 57,    // u32 mode, u32 count, u32 type, u32 instances, ptr offset
    kCmdCreateBufferStorage = 59,      // S: ptr CMTBufferStorage (no action)
    kCmdDeleteBufferStorage = 60,      // ptr CMTBufferStorage (deleted with it)
    kCmdWriteBufferStorage = 61,       // ptr CMTBufferStorage, u32 length, ptr heap block
    kCmdDepthRange = 62,               // bool at the far plane (depth range 1..1; else 0..1)
    kCmdBlendFuncSeparate = 63,        // u32 source, u32 destination (colour); alpha one, one minus source alpha
    kCmdBlitToDrawable = 64,           // u32 framebuffer name, u32 its width, height, u32 drawable width, height
};

// Uniform upload kinds of kCmdUniform (also the registry's kinds).
enum UniformKind : uint32_t {
    kUniformNone = 0,
    kUniformVec4 = 1,
    kUniformIVec4 = 2,
    kUniformMat4 = 3,
    kUniformVec3 = 4,
    kUniformFloat = 5,
    kUniformVec2 = 6,
};

// GL capabilities, filled once by the capability query on the UI thread and read
// on mainThread after that synchronous command returned.
struct Gl3Caps {
    uint32_t gles;               // 1: the context is OpenGL ES
    int32_t glversion;           // major * 100 + minor * 10
    uint8_t dxtSupported;        // GL_EXT_texture_compression_s3tc
    uint8_t astcSupported;       // GL_KHR_texture_compression_astc_ldr
    uint8_t pvrtcSupported;      // GL_IMG_texture_compression_pvrtc
    uint8_t etc2Supported;       // OES_compressed_ETC2_RGBA8_texture
    float maxAnisotropy;         // 2.0, not queried
    uint8_t anisotropicFiltering;  // GL_EXT_texture_filter_anisotropic
    int32_t maxTextureSize;      // GL_MAX_TEXTURE_SIZE
    uint8_t borderClamp;         // GL_EXT/OES_texture_border_clamp
    uint8_t bufferStorage;       // always 0
};
extern Gl3Caps gl3Caps;

// 1x1 opaque white, made by the capability query; bound where a stage has no texture.
extern CMTTexture* whiteTexture;

// Carries out one command on the UI thread, reading its arguments. Returns false for
// opcodes that have no record body (0, unused numbers, above 63): only their opcode
// was consumed, and no trailer follows.
bool executeRenderCommand(uint32_t opcode, RenderQueue::CommandReader& reader);

}  // namespace rw::gl3
