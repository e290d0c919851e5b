/*
 * Keeps the app's picture in a texture and blends it over a copy of a game frame, drawing
 * rectangles only where the picture has non-zero pixels. Upload makes the program and texture on
 * first use, sends changed pixels and has ScanTiles refresh the tile map and triangle list;
 * Compose draws from those results, so a frame without an upload needs no rescan. Both wrap their
 * GL work in a SavedState, whose destructor puts the game's state back on return. Compose hands
 * back the drawable itself until an Upload has left at least one tile covered.
 */
#include "platform/glview/OverlayCompositor.h"

#include <GLES3/gl3.h>

#include <cstring>

#include "src/core/DebugLog.h"

namespace glview::detail {

namespace {

// The covered tiles' rectangles in clip space; each point samples the picture where a
// full-screen quad would.
const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 p;
out vec2 uv;
void main()
{
    uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);  // the overlay's rows run top down
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The texel goes out as stored: its colour is already multiplied by its alpha, which the blend
// factors set in Compose count on.
const char* kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 uv;
uniform sampler2D overlay;
out vec4 colour;
void main()
{
    colour = texture(overlay, uv);
}
)";

// Returns 0 on failure, with the log written and the shader object already deleted, so the caller
// has only a non-zero result to free.
GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        DebugLog("[Error]: glview: overlay shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The GL state the compositor changes, as the game left it.
struct SavedState {
    GLint readFramebuffer = 0, drawFramebuffer = 0, viewport[4] = {};
    GLint program = 0, vertexArray = 0, arrayBuffer = 0, activeTexture = 0, texture = 0, sampler = 0,
          unpackBuffer = 0;
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0, blendEqRgb = 0, blendEqAlpha = 0;
    GLint unpackAlignment = 4, unpackRowLength = 0, unpackSkipRows = 0, unpackSkipPixels = 0;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean blend = 0, depthTest = 0, stencilTest = 0, cullFace = 0, scissorTest = 0, discard = 0,
              polygonOffset = 0, alphaToCoverage = 0;

    // Reads the state in and, as a side effect, leaves texture unit 0 active; Upload relies on
    // that when it binds its texture without choosing a unit.
    SavedState()
    {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // The unit the game had active is read first, then unit 0 is selected, because the texture
        // and sampler queries below answer for the active unit only.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpackSkipRows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpackSkipPixels);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        blend = glIsEnabled(GL_BLEND);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        stencilTest = glIsEnabled(GL_STENCIL_TEST);
        cullFace = glIsEnabled(GL_CULL_FACE);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        discard = glIsEnabled(GL_RASTERIZER_DISCARD);
        polygonOffset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
        alphaToCoverage = glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }

    static void Set(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }

    // Runs when the enclosing Upload or Compose returns, early returns included, so no path there
    // needs its own clean-up.
    ~SavedState()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        // The texture must go back while unit 0 is active; only then is the game's own active unit
        // selected again.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb), static_cast<GLenum>(blendEqAlpha));
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, unpackSkipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpackSkipPixels);
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        Set(GL_BLEND, blend);
        Set(GL_DEPTH_TEST, depthTest);
        Set(GL_STENCIL_TEST, stencilTest);
        Set(GL_CULL_FACE, cullFace);
        Set(GL_SCISSOR_TEST, scissorTest);
        Set(GL_RASTERIZER_DISCARD, discard);
        Set(GL_POLYGON_OFFSET_FILL, polygonOffset);
        Set(GL_SAMPLE_ALPHA_TO_COVERAGE, alphaToCoverage);
    }
};

}  // namespace

// Leaves program_ at 0 on failure, so the next Upload tries again. It runs before Upload builds
// its SavedState and therefore puts back the two bindings it changes by itself.
bool OverlayCompositor::MakeProgram()
{
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        // One of the two may be 0 here; glDeleteShader ignores 0.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Attached shaders are only marked for deletion, and go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        DebugLog("[Error]: glview: overlay program did not link\n");
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    samplerLocation_ = glGetUniformLocation(program_, "overlay");
    GLint previousArray = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // The vertex array records the buffer bound at this moment along with the layout: two floats a
    // vertex, 8 bytes apart. Compose can then refill the buffer without describing it again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray(static_cast<GLuint>(previousArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    return true;
}

// Needs a non-empty rectangle inside the picture, x1 and y1 exclusive, and pixels pointing at the
// whole picture. It updates the touched tiles, then rebuilds quads_ for the full picture.
void OverlayCompositor::ScanTiles(const uint8_t* pixels, int x0, int y0, int x1, int y1)
{
    const int width = textureWidth_, height = textureHeight_;
    // The last tile is found from y1 - 1 because y1 is exclusive: rows 30 to 33 touch tile rows 0
    // and 1, while rows 0 to 32 touch row 0 alone.
    for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty) {
        const int top = ty * kTile, bottom = top + kTile < height ? top + kTile : height;
        for (int tx = x0 / kTile; tx <= (x1 - 1) / kTile; ++tx) {
            const int left = tx * kTile, right = left + kTile < width ? left + kTile : width;
            bool any = false;
            // The whole tile is read, not just its damaged part: clearing one corner must not
            // uncover a tile that still has pixels elsewhere. The search ends at the first
            // non-zero pixel.
            for (int y = top; y < bottom && !any; ++y) {
                const uint8_t* row = pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + left) * 4;
                for (int x = 0; x < right - left; ++x) {
                    uint32_t word;
                    // Copying the four bytes out avoids any demand on the alignment of pixels.
                    std::memcpy(&word, row + static_cast<size_t>(x) * 4, 4);
                    // All four bytes count, not alpha alone: with premultiplied blending, colour
                    // at zero alpha still adds to the frame.
                    if (word != 0) {
                        any = true;
                        break;
                    }
                }
            }
            uint8_t& tile = covered_[static_cast<size_t>(ty) * static_cast<size_t>(tilesX_) + tx];
            // Adjusts the total by +1, 0 or -1 as the tile changes, so coveredCount_ stays equal
            // to the number of set entries in covered_ without a recount.
            coveredCount_ += int(any) - int(tile);
            tile = any;
        }
    }
    // Each tile row's runs of covered tiles, two triangles a run; the picture's rows run
    // top down, clip space's y up.
    quads_.clear();
    const float sx = 2.0f / float(width), sy = 2.0f / float(height);
    // With nothing covered the walk is skipped and quads_ stays empty.
    for (int ty = 0; ty < tilesY_ && coveredCount_ > 0; ++ty) {
        const float top = 1.0f - sy * float(ty * kTile);
        // The last row may be short, so its edge stops at the picture's height instead of the full
        // tile.
        const float bottom = 1.0f - sy * float((ty + 1) * kTile < height ? (ty + 1) * kTile : height);
        for (int tx = 0; tx < tilesX_;) {
            if (!covered_[static_cast<size_t>(ty) * static_cast<size_t>(tilesX_) + tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            // Leaves tx one past the run. In a picture 100 wide, covered tiles 1 and 2 give start
            // 1 and tx 3, pixels 32 to 96, so left is -0.36 and right 0.92; were tile 3 covered
            // too, 128 would be cut to 100 and right would be 1.
            while (tx < tilesX_ && covered_[static_cast<size_t>(ty) * static_cast<size_t>(tilesX_) + tx])
                ++tx;
            const float left = -1.0f + sx * float(start * kTile);
            const float right = -1.0f + sx * float(tx * kTile < width ? tx * kTile : width);
            // Six vertices of two floats each; Compose's divisions by 2 and 12 depend on this
            // layout.
            const float run[12] = {left, bottom, right, bottom, left, top, left, top, right, bottom, right, top};
            quads_.insert(quads_.end(), run, run + 12);
        }
    }
}

bool OverlayCompositor::MakeShownFramebuffer(int width, int height)
{
    // Storage is kept from frame to frame and remade only when the size changes.
    if (shownFramebuffer_ && shownWidth_ == width && shownHeight_ == height)
        return true;
    if (shownFramebuffer_) {
        glDeleteFramebuffers(1, &shownFramebuffer_);
        glDeleteRenderbuffers(1, &shownColour_);
        shownFramebuffer_ = shownColour_ = 0;
    }
    // Compose calls this before it builds its SavedState, so the draw framebuffer is put back
    // here; the renderbuffer binding is not part of SavedState at all.
    GLint previousRenderbuffer = 0, previousDraw = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGenRenderbuffers(1, &shownColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, shownColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &shownFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shownFramebuffer_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, shownColour_);
    bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    if (!complete) {
        DebugLog("[Error]: glview: overlay framebuffer incomplete\n");
        return false;
    }
    shownWidth_ = width;
    shownHeight_ = height;
    return true;
}

bool OverlayCompositor::Upload(const uint8_t* pixels, int width, int height, int x, int y, int w, int h)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // The program comes before the texture, so a non-zero texture_ tells Compose that there is a
    // program to draw with.
    if (!program_ && !MakeProgram())
        return false;
    SavedState saved;
    // With an unpack buffer bound, GL would take pixels as an offset into that buffer and not as a
    // memory address.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Source rows are stepped at the full picture width even when a narrower rectangle is
    // uploaded.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    // A first picture or a new size ignores the damage rectangle: the storage is respecified and
    // every tile scanned.
    if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
        if (!texture_)
            glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // The default minifying filter wants mipmaps; with only level 0 supplied, the texture
        // would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        textureWidth_ = width;
        textureHeight_ = height;
        // Rounded up so a partial tile counts: a width of 100 gives (100 + 31) / 32 = 4 tiles, the
        // last 4 pixels wide.
        tilesX_ = (width + kTile - 1) / kTile;
        tilesY_ = (height + kTile - 1) / kTile;
        covered_.assign(static_cast<size_t>(tilesX_) * static_cast<size_t>(tilesY_), 0);
        coveredCount_ = 0;
        ScanTiles(pixels, 0, 0, width, height);
        return true;
    }
    // Only the damaged rectangle, held inside the picture.
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    // A damage of x -5 and w 20 becomes x0 0 and x1 15: the part off the left edge is dropped, not
    // shifted.
    int x1 = x + w > width ? width : x + w, y1 = y + h > height ? height : y + h;
    // Nothing of the damage lies in the picture, which counts as success; ScanTiles must not be
    // given an empty rectangle.
    if (x1 <= x0 || y1 <= y0)
        return true;
    glBindTexture(GL_TEXTURE_2D, texture_);
    // pixels points at the picture's first pixel, so the skips move the read to (x0, y0).
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, y0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    ScanTiles(pixels, x0, y0, x1, y1);
    return true;
}

unsigned OverlayCompositor::Compose(unsigned drawable, int width, int height)
{
    // Cleared before the early return, so the accessors never report an earlier frame's result
    // when the drawable is shown.
    lastShown_ = 0;
    composedRectangles_ = 0;
    if (!texture_ || coveredCount_ == 0 || !MakeShownFramebuffer(width, height))
        return drawable;
    SavedState saved;
    // The scissor test also limits blits, so it must be off before the copy or parts of the frame
    // would be missing.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawable);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shownFramebuffer_);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);

    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_RASTERIZER_DISCARD);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
    glUseProgram(program_);
    glUniform1i(samplerLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // A sampler object on the unit would override the texture's own nearest filter and edge
    // clamping.
    glBindSampler(0, 0);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Respecified at each Compose, since quads_ may have changed in length since the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(float)), quads_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads_.size() / 2));
    composedRectangles_ = static_cast<int>(quads_.size() / 12);
    lastShown_ = shownFramebuffer_;
    return shownFramebuffer_;
}

void OverlayCompositor::Release()
{
    if (texture_)
        glDeleteTextures(1, &texture_);
    if (program_)
        glDeleteProgram(program_);
    if (vertexArray_)
        glDeleteVertexArrays(1, &vertexArray_);
    if (vertexBuffer_)
        glDeleteBuffers(1, &vertexBuffer_);
    if (shownFramebuffer_)
        glDeleteFramebuffers(1, &shownFramebuffer_);
    if (shownColour_)
        glDeleteRenderbuffers(1, &shownColour_);
    // Zeroed names and sizes make a later Upload build everything afresh, while Compose returns
    // the drawable until then.
    texture_ = program_ = vertexArray_ = vertexBuffer_ = shownFramebuffer_ = shownColour_ = lastShown_ = 0;
    textureWidth_ = textureHeight_ = shownWidth_ = shownHeight_ = 0;
    tilesX_ = tilesY_ = coveredCount_ = composedRectangles_ = 0;
    covered_.clear();
    quads_.clear();
}

}  // namespace glview::detail
