// Render command executor: what each opcode does on the UI thread.
//   1. Capability record and white texture
//   2. The capability query (48)
//   3. Dispatch
// No command asks GL for errors.

#include "gl3/RenderCommands.h"

#include "gl3/CMTBuffer.h"
#include "gl3/CommandReader.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/glview/GLViewHost.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/AppBridge.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

namespace rw::gl3 {

// ---- 1. Capability record and white texture --------------------------------------

Gl3Caps gl3Caps = {};
// Made by QueryCapabilities on the UI thread and set back to null by the delete command below, so
// a non-null value means the 1 x 1 texture still exists.
CMTTexture* whiteTexture = nullptr;

namespace {

// The upload is clamped to the device's limit; before the capability query there is
// no known limit and nothing is clamped.
GLsizei ClampToMaxTextureSize(uint32_t size)
{
    // The test for a positive limit comes first, so the unsigned cast is made only on a real
    // limit. With a limit of 4096, a size of 8192 becomes 4096 and 512 stays 512.
    if (gl3Caps.maxTextureSize > 0 && size > uint32_t(gl3Caps.maxTextureSize))
        return gl3Caps.maxTextureSize;
    return static_cast<GLsizei>(size);
}

// Used for compressed uploads, which are left out rather than clamped: GL checks the byte count of
// compressed data against the width and height, so a reduced size would no longer match its block.
bool FitsMaxTextureSize(uint32_t width, uint32_t height)
{
    if (gl3Caps.maxTextureSize <= 0)
        return true;
    return width <= uint32_t(gl3Caps.maxTextureSize) && height <= uint32_t(gl3Caps.maxTextureSize);
}

// ---- 2. Capability query ------------------------------------------------------

void QueryCapabilities()
{
    // Zero beforehand because glGetIntegerv leaves its output untouched when it fails; the
    // extension loop then simply does not run.
    GLint extensionCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensionCount);
    // The flags are cleared before the scan, which only ever sets them, so a repeated query cannot
    // keep a flag from an earlier context.
    gl3Caps.dxtSupported = 0;
    gl3Caps.astcSupported = 0;
    gl3Caps.pvrtcSupported = 0;
    gl3Caps.etc2Supported = 0;
    gl3Caps.maxAnisotropy = 2.0f;
    gl3Caps.anisotropicFiltering = 0;
    gl3Caps.borderClamp = 0;
    gl3Caps.bufferStorage = 0;
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    gl3Caps.maxTextureSize = maxTextureSize;

    struct Flag {
        const char* extension;
        uint8_t* flag;
    };
    // Two names may share one flag: border clamping counts as present when either the EXT or the
    // OES extension is listed.
    const Flag flags[] = {
        {"GL_EXT_texture_compression_s3tc", &gl3Caps.dxtSupported},
        {"GL_KHR_texture_compression_astc_ldr", &gl3Caps.astcSupported},
        {"GL_IMG_texture_compression_pvrtc", &gl3Caps.pvrtcSupported},
        {"OES_compressed_ETC2_RGBA8_texture", &gl3Caps.etc2Supported},
        {"GL_EXT_texture_filter_anisotropic", &gl3Caps.anisotropicFiltering},
        {"GL_EXT_texture_border_clamp", &gl3Caps.borderClamp},
        {"GL_OES_texture_border_clamp", &gl3Caps.borderClamp},
        {"GL_EXT_buffer_storage", &gl3Caps.bufferStorage},
    };
    for (GLint i = 0; i < extensionCount; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        // glGetStringi returns null on an error, and strcmp must not be given that.
        if (!name)
            continue;
        for (const Flag& f : flags)
            if (std::strcmp(name, f.extension) == 0)
                *f.flag = 1;
    }

    gl3Caps.gles = 1;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // ES 3.0 gives 300 and ES 3.2 gives 320. Without a context both numbers keep their initial 0,
    // and the resulting 0 is what startPostFX takes as "no GL context".
    gl3Caps.glversion = major * 100 + minor * 10;
    gl3Caps.maxAnisotropy = 2.0f;

    // A second query keeps the white texture the first one made (the device's close
    // deletes it).
    if (!whiteTexture) {
        whiteTexture = new CMTTexture();
        glGenTextures(1, &whiteTexture->name);
        glBindTexture(GL_TEXTURE_2D, whiteTexture->name);
        // GL's default minifying filter expects mipmaps. Only level 0 is supplied here, so without
        // a filter such as GL_NEAREST the texture would be incomplete and would not sample as
        // white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        const uint8_t white[4] = {255, 255, 255, 255};
        // The texture stays bound to GL_TEXTURE_2D on the active unit when the query ends; the
        // earlier binding is not restored.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }

    // Persistently mapped buffers are not used, whatever the driver offers.
    gl3Caps.bufferStorage = 0;
}

// Sends a uniform to whichever program is current, so the program has to be made current by an
// earlier command. The element count is the smaller of what was asked for and what the carried
// bytes can fill.
void UploadUniform(uint32_t kind, GLint location, uint32_t count, const void* data,
                   uint32_t length)
{
    // Four-byte components per element, indexed by kind. The first entry is 0, so the early return
    // has to stay ahead of the division below; a new kind needs an entry here, a case in the
    // switch and a wider range check.
    static const uint32_t kComponents[] = {0, 4, 4, 16, 3, 1, 2};
    if (kind == kUniformNone || kind > kUniformVec2)
        return;
    // Never let GL read past the block the command carried.
    uint32_t fits = length / (kComponents[kind] * 4);
    // For example, three mat4 values asked for with 128 bytes carried: 128 / (16 * 4) = 2, so two
    // matrices are sent. A partly filled element is dropped.
    GLsizei n = static_cast<GLsizei>(std::min(count, fits));
    const auto* f = static_cast<const GLfloat*>(data);
    switch (kind) {
    case kUniformVec4: glUniform4fv(location, n, f); break;
    case kUniformIVec4: glUniform4iv(location, n, static_cast<const GLint*>(data)); break;
    case kUniformMat4: glUniformMatrix4fv(location, n, GL_FALSE, f); break;
    case kUniformVec3: glUniform3fv(location, n, f); break;
    case kUniformFloat: glUniform1fv(location, n, f); break;
    case kUniformVec2: glUniform2fv(location, n, f); break;
    default: break;
    }
}

// Our depth buffers are depth-only. A framebuffer whose depth and stencil come from
// one packed buffer (the view's drawable) is incomplete in ES 3 once only its depth
// is replaced, so the stencil is let go first; nothing in the game uses stencil.
void DropStencilOfPackedDepth(GLenum target)
{
    glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
}

// An unchecked cast: the type named at the call has to match what the recording side put in the
// command.
template <typename T>
T* As(void* pointer)
{
    return static_cast<T*>(pointer);
}

}  // namespace

// ---- 3. Dispatch --------------------------------------------------------------

bool executeRenderCommand(uint32_t opcode, RenderQueue::CommandReader& r)
{
    // Each case reads its fields in the order they were recorded, including fields it ends up not
    // using, because the next record starts where the reader stops. Fields go into locals first,
    // and at most one read stays inside a GL call: C++ does not fix the order in which arguments
    // are evaluated, so two reads there could swap values.
    switch (opcode) {
    case kCmdGenVertexBuffer:
    case kCmdGenIndexBuffer: {
        // The GL name is written into the wrapper only when this runs. Commands therefore carry
        // the wrapper's address, and the later cases look the name up at execution, which lets a
        // buffer be used in commands recorded before its name exists.
        auto* buffer = As<CMTBuffer>(r.Ptr());
        if (buffer)
            glGenBuffers(1, &buffer->name);
        break;
    }
    case kCmdGenVertexArray: {
        auto* cell = As<GLuint>(r.Ptr());
        if (cell)
            glGenVertexArrays(1, cell);
        break;
    }
    case kCmdBindVertexBuffer: {
        auto* buffer = As<CMTBuffer>(r.Ptr());
        glBindBuffer(GL_ARRAY_BUFFER, buffer ? buffer->name : 0);
        break;
    }
    case kCmdBindIndexBuffer: {
        auto* buffer = As<CMTBuffer>(r.Ptr());
        // GL stores this binding in the bound vertex array, unlike the GL_ARRAY_BUFFER binding.
        // The vertex array has to be bound first, or the index buffer is attached to a different
        // one.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? buffer->name : 0);
        break;
    }
    case kCmdBindVertexArray: {
        auto* cell = As<GLuint>(r.Ptr());
        glBindVertexArray(cell ? *cell : 0);
        break;
    }
    case kCmdDeleteVertexBuffer:
    case kCmdDeleteIndexBuffer: {
        auto* buffer = As<CMTBuffer>(r.Ptr());
        if (buffer) {
            // The wrapper is freed here, not when the command is recorded, because commands queued
            // earlier may still point to it. Nothing recorded after this one may use the pointer.
            glDeleteBuffers(1, &buffer->name);
            delete buffer;
        }
        break;
    }
    case kCmdDeleteVertexArray: {
        auto* cell = As<GLuint>(r.Ptr());
        if (cell) {
            glDeleteVertexArrays(1, cell);
            // The cell must come from a plain new of a single GLuint; this command takes ownership
            // of it.
            delete cell;
        }
        break;
    }
    case kCmdDrawElements: {
        GLenum mode = r.U32();
        GLsizei count = GLsizei(r.U32());
        GLenum type = r.U32();
        // With an index buffer bound, GL reads this pointer as a byte offset into it: 12 starts at
        // the seventh 16-bit index.
        glDrawElements(mode, count, type, r.Ptr());
        break;
    }
    case kCmdDrawArrays: {
        GLenum mode = r.U32();
        GLint first = GLint(r.U32());
        glDrawArrays(mode, first, GLsizei(r.U32()));
        break;
    }
    case kCmdDepthFunc: glDepthFunc(r.U32()); break;
    case kCmdDepthMask: glDepthMask(r.Bool() ? GL_TRUE : GL_FALSE); break;
    case kCmdBlendFuncSeparate: {
        GLenum source = r.U32();
        // Only the colour factors come from the command. The fixed alpha factors accumulate
        // coverage in the target: source alpha 0.5 over 0.5 gives 0.5 + 0.5 * (1 - 0.5) = 0.75.
        glBlendFuncSeparate(source, r.U32(), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    case kCmdBlitToDrawable: {
        GLuint name = r.U32();
        GLint width = GLint(r.U32());
        GLint height = GLint(r.U32());
        GLint viewWidth = GLint(r.U32());
        GLint viewHeight = GLint(r.U32());
        // The blit is clipped by the scissor box; the game's state is put back after.
        const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
        if (scissored)
            glDisable(GL_SCISSOR_TEST);
        // The drawable is bound first so that it is the draw target; the next call then replaces
        // only the read side with the source framebuffer. The drawable is bound again after the
        // blit, and whatever framebuffer was bound before this command is not restored.
        BindGameDrawable();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
        // Source and view may differ in size, and the linear filter smooths the stretch. GL
        // permits linear filtering only for colour, so depth could not be added to this mask.
        glBlitFramebuffer(0, 0, width, height, 0, 0, viewWidth, viewHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        BindGameDrawable();
        if (scissored)
            glEnable(GL_SCISSOR_TEST);
        break;
    }
    case kCmdDepthRange: {
        // True squeezes the range to 1..1, which puts everything drawn at the far plane whatever
        // its own depth; false gives the usual 0..1.
        const GLfloat near = r.Bool() ? 1.0f : 0.0f;
        glDepthRangef(near, 1.0f);
        break;
    }
    case kCmdBlendFunc: {
        GLenum source = r.U32();
        glBlendFunc(source, r.U32());
        break;
    }
    case kCmdCullFace: glCullFace(r.U32()); break;
    case kCmdEnable: glEnable(r.U32()); break;
    case kCmdDisable: {
        // Depth testing stays on: "off" is expressed as GL_ALWAYS by the device.
        GLenum capability = r.U32();
        if (capability != GL_DEPTH_TEST)
            glDisable(capability);
        break;
    }
    case kCmdActiveTexture: glActiveTexture(r.U32()); break;
    case kCmdBindTexture: {
        GLenum target = r.U32();
        auto* texture = As<CMTRaster>(r.Ptr());
        glBindTexture(target, texture ? texture->name : 0);
        break;
    }
    case kCmdFramebufferTexture2D: {
        GLenum target = r.U32();
        GLenum attachment = r.U32();
        GLenum textureTarget = r.U32();
        auto* texture = As<CMTRaster>(r.Ptr());
        GLint level = GLint(r.U32());
        // Only attaching a depth texture drops the stencil. A null texture detaches, and the
        // stencil attachment is then left as it is.
        if (texture && attachment == GL_DEPTH_ATTACHMENT)
            DropStencilOfPackedDepth(target);
        glFramebufferTexture2D(target, attachment, textureTarget, texture ? texture->name : 0,
                               level);
        break;
    }
    case kCmdBindFramebuffer: {
        // Read even though it has no effect for name 0, since the record has to be consumed in
        // full.
        GLenum target = r.U32();
        GLuint name = r.U32();
        // The game never binds framebuffer 0 itself: 0 means the game view's drawable,
        // which the app binds.
        if (name == 0)
            BindGameDrawable();
        else
            glBindFramebuffer(target, name);
        break;
    }
    case kCmdFramebufferRenderbuffer: {
        GLenum target = r.U32();
        GLenum attachment = r.U32();
        GLenum renderbufferTarget = r.U32();
        auto* buffer = As<CMTRaster>(r.Ptr());
        if (buffer && attachment == GL_DEPTH_ATTACHMENT)
            DropStencilOfPackedDepth(target);
        glFramebufferRenderbuffer(target, attachment, renderbufferTarget,
                                  buffer ? buffer->name : 0);
        break;
    }
    case kCmdTexParameteri: {
        GLenum target = r.U32();
        GLenum parameter = r.U32();
        glTexParameteri(target, parameter, GLint(r.U32()));
        break;
    }
    case kCmdTexParameterf: {
        GLenum target = r.U32();
        GLenum parameter = r.U32();
        glTexParameterf(target, parameter, r.F32());
        break;
    }
    case kCmdViewport: {
        GLint x = GLint(r.U32());
        GLint y = GLint(r.U32());
        GLsizei width = GLsizei(r.U32());
        glViewport(x, y, width, GLsizei(r.U32()));
        break;
    }
    case kCmdScissor: {
        // Sent to GL so that a scissored clear (a camera on a sub-raster) stays
        // inside its box instead of clearing the whole target.
        GLint x = GLint(r.U32());
        GLint y = GLint(r.U32());
        GLsizei width = GLsizei(r.U32());
        glScissor(x, y, width, GLsizei(r.U32()));
        break;
    }
    case kCmdClearColor: {
        GLfloat red = r.F32();
        GLfloat green = r.F32();
        GLfloat blue = r.F32();
        glClearColor(red, green, blue, r.F32());
        break;
    }
    // GL applies the scissor box and the colour and depth masks to clears too: with depth writes
    // off, a depth clear changes nothing.
    case kCmdClear: glClear(r.U32()); break;
    case kCmdGenTexture: {
        auto* texture = As<CMTRaster>(r.Ptr());
        if (texture)
            glGenTextures(1, &texture->name);
        break;
    }
    case kCmdDeleteTexture:
    case kCmdDeleteRenderbuffer: {
        auto* raster = As<CMTRaster>(r.Ptr());
        if (raster) {
            // Texture and renderbuffer names are separate number spaces in GL, so the opcode has
            // to choose the call; the wrong one could delete an unrelated object with the same
            // number.
            if (opcode == kCmdDeleteTexture)
                glDeleteTextures(1, &raster->name);
            else
                glDeleteRenderbuffers(1, &raster->name);
            // Cleared before the wrapper goes, so no dangling pointer is left and the next
            // capability query makes a new white texture.
            if (raster == whiteTexture)
                whiteTexture = nullptr;
            delete raster;
        }
        break;
    }
    case kCmdBufferData: {
        GLenum target = r.U32();
        GLsizeiptr size = GLsizeiptr(r.U32());
        GLenum usage = r.U32();
        // GL copies the data before the call returns, so the source memory has to last only until
        // this command has run. A null pointer reserves the size without filling it.
        glBufferData(target, size, r.Ptr(), usage);
        break;
    }
    case kCmdTexImage2D: {
        GLenum target = r.U32();
        GLint level = GLint(r.U32());
        GLint internalFormat = GLint(r.U32());
        GLsizei width = ClampToMaxTextureSize(r.U32());
        GLsizei height = ClampToMaxTextureSize(r.U32());
        GLint border = GLint(r.U32());
        GLenum format = r.U32();
        GLenum type = r.U32();
        glTexImage2D(target, level, internalFormat, width, height, border, format, type,
                     r.Ptr());
        break;
    }
    case kCmdCompressedTexImage2D: {
        GLenum target = r.U32();
        GLint level = GLint(r.U32());
        GLenum internalFormat = r.U32();
        uint32_t width = r.U32();
        uint32_t height = r.U32();
        GLint border = GLint(r.U32());
        GLsizei imageSize = GLsizei(r.U32());
        // The command owns this block, which must come from new uint8_t[]. It is freed below
        // whether or not the upload took place.
        auto* block = As<uint8_t>(r.Ptr());
        if (FitsMaxTextureSize(width, height))
            glCompressedTexImage2D(target, level, internalFormat, GLsizei(width),
                                   GLsizei(height), border, imageSize, block);
        delete[] block;
        break;
    }
    case kCmdGenFramebuffer: {
        auto* cell = As<GLuint>(r.Ptr());
        if (cell)
            glGenFramebuffers(1, cell);
        break;
    }
    case kCmdGenRenderbuffer: {
        auto* buffer = As<CMTRaster>(r.Ptr());
        GLsizei width = GLsizei(r.U32());
        GLsizei height = GLsizei(r.U32());
        // Storage is allocated together with the name, so the renderbuffer can be attached by the
        // next command. The format holds depth without stencil, and the renderbuffer remains bound
        // afterwards.
        if (buffer) {
            glGenRenderbuffers(1, &buffer->name);
            glBindRenderbuffer(GL_RENDERBUFFER, buffer->name);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, width, height);
        }
        break;
    }
    case kCmdReadPixels: {
        GLint x = GLint(r.U32());
        GLint y = GLint(r.U32());
        GLsizei width = GLsizei(r.U32());
        GLsizei height = GLsizei(r.U32());
        GLenum format = r.U32();
        GLenum type = r.U32();
        void* destination = r.Ptr();
        // The pixels arrive when this runs, not when it is recorded. The destination has to stay
        // valid until then and be large enough for rows padded to the current pack alignment.
        if (destination)
            glReadPixels(x, y, width, height, format, type, destination);
        break;
    }
    case kCmdDeleteFramebuffer: {
        auto* cell = As<GLuint>(r.Ptr());
        // Only the GL name is deleted; the cell's memory is not freed here, unlike a vertex
        // array's.
        if (cell)
            glDeleteFramebuffers(1, cell);
        break;
    }
    case kCmdEnableVertexAttrib: glEnableVertexAttribArray(r.U32()); break;
    case kCmdVertexAttribPointer: {
        GLuint index = r.U32();
        GLint size = GLint(r.U32());
        GLenum type = r.U32();
        // Normalized integers are scaled to the unit range, so an unsigned byte of 255 reaches the
        // shader as 1.0 instead of 255.0.
        GLboolean normalized = r.Bool() ? GL_TRUE : GL_FALSE;
        GLsizei stride = GLsizei(r.U32());
        // GL ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment and keeps
        // that in the bound vertex array. Both have to be bound by earlier commands; binding
        // another buffer later does not redirect the attribute.
        glVertexAttribPointer(index, size, type, normalized, stride, r.Ptr());
        break;
    }
    case kCmdDisableVertexAttrib: glDisableVertexAttribArray(r.U32()); break;
    case kCmdUniform: {
        uint32_t kind = r.U32();
        // The cast brings a recorded -1 back, and GL silently ignores uniform uploads to location
        // -1.
        GLint location = GLint(r.U32());
        uint32_t count = r.U32();
        uint32_t length = 0;
        const void* values = r.Data(length);
        UploadUniform(kind, location, count, values, length);
        break;
    }
    case kCmdUseProgram: glUseProgram(r.U32()); break;
    case kCmdBuildProgram: {
        // Both are null-terminated lists of strings read through their original addresses, so the
        // lists and strings have to outlive the execution of this command.
        auto* vertexSources = As<const char* const>(r.Ptr());
        auto* fragmentSources = As<const char* const>(r.Ptr());
        auto* cell = As<Shader*>(r.Ptr());
        Shader* shader = nullptr;
        if (vertexSources && fragmentSources)
            shader = linkShaderProgram(vertexSources, fragmentSources);
        if (!shader) {
            DebugLog("vs: %s\n", vertexSources && vertexSources[0] ? vertexSources[0] : "");
            DebugLog("fs: %s\n", fragmentSources && fragmentSources[0] ? fragmentSources[0] : "");
            DebugLog("error creating shader\n");
        }
        // Written on failure too, so the requester finds null instead of an old value.
        if (cell)
            *cell = shader;
        break;
    }
    case kCmdQueryCaps: QueryCapabilities(); break;
    case kCmdPixelStorei: {
        GLenum parameter = r.U32();
        // Affects the transfers that follow. A row of three RGB byte pixels takes 12 bytes at
        // alignment 4 but 9 at alignment 1, so the setting has to match how the data is laid out.
        glPixelStorei(parameter, GLint(r.U32()));
        break;
    }
    case kCmdColorMask: {
        bool red = r.Bool();
        bool green = r.Bool();
        bool blue = r.Bool();
        bool alpha = r.Bool();
        glColorMask(red, green, blue, alpha);
        break;
    }
    // No GL work is tied to this marker; its one value is read only to reach the next record.
    case kCmdEndCameraUpdate: r.U32(); break;
    // Has to be recorded after the last command that reads the block, since commands run in queue
    // order.
    case kCmdFreeBlock: delete[] As<uint8_t>(r.Ptr()); break;
    case kCmdEndFrame: RenderQueue::RequestStop(); break;
    case kCmdDrawElementsInstanced: {
        GLenum mode = r.U32();
        GLsizei count = GLsizei(r.U32());
        GLenum type = r.U32();
        GLsizei instances = GLsizei(r.U32());
        glDrawElementsInstanced(mode, count, type, r.Ptr(), instances);
        break;
    }
    case kCmdCreateBufferStorage:
        // No action: persistently mapped buffers are never made. The wrapper pointer
        // and trailer are still consumed so the next record is read from its start.
        r.Ptr();
        break;
    case kCmdDeleteBufferStorage: {
        auto* buffer = As<CMTBufferStorage>(r.Ptr());
        if (buffer) {
            if (buffer->name != 0) {
                // glUnmapBuffer works on the buffer bound to the target, so the bind has to come
                // first. A wrapper whose name is still 0 has no GL buffer and is simply freed.
                glBindBuffer(buffer->target, buffer->name);
                glUnmapBuffer(buffer->target);
                glDeleteBuffers(1, &buffer->name);
                glBindBuffer(buffer->target, 0);
            }
            delete buffer;
        }
        break;
    }
    case kCmdWriteBufferStorage: {
        auto* buffer = As<CMTBufferStorage>(r.Ptr());
        uint32_t length = r.U32();
        const void* block = r.Ptr();
        // An oversized block is dropped whole rather than cut to fit, and without a mapping
        // nothing is copied. The block is not freed here.
        if (buffer && buffer->mapping && block && length <= buffer->size)
            std::memcpy(buffer->mapping, block, length);
        break;
    }
    default:
        // 0, the unused numbers and anything above 63: the opcode alone is consumed.
        return false;
    }
    return true;
}

}  // namespace rw::gl3
