// Post effects.
//   1. The programs and the quad
//   2. Construction and release
//   3. Passes
//   4. The engine's one renderer

#include "gl3/PostFX.h"

#include "gl3/CMTBuffer.h"
#include "gl3/Device.h"
#include "gl3/Immediate.h"
#include "gl3/Pipeline.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>

#include <cstdint>

namespace rw::gl3 {

namespace {

// ---- 1. The programs and the quad ------------------------------------------------------

// Both programs share the vertex stage: the quad is already in clip space.
const char kVertexText[] =
    "#define ATTRIB_POS    0\n"
    "#define ATTRIB_COLOR    2\n"
    "#define ATTRIB_TEXCOORDS0    5\n"
    "VSIN(ATTRIB_COLOR)    vec3 in_color;\n"
    "VSIN(ATTRIB_TEXCOORDS0)    vec2 in_tex0;\n"
    "VSIN(ATTRIB_POS)    vec4 in_pos;\n"
    "VSOUT mediump vec2 v_tex0;\n"
    "void main(void)\n"
    "{\n"
    "    gl_Position = vec4(in_pos.x, in_pos.y, 0.0, 1.0);\n"
    "    v_tex0 = in_tex0;\n"
    "}\n";

const char kContrastText[] =
    "uniform sampler2D tex0;\n"
    "uniform mediump vec3 contrastMult;\n"
    "uniform mediump vec3 contrastAdd;\n"
    "FSIN mediump vec2 v_tex0;\n"
    "out highp vec4 fragColor;\n"
    "void main(void)\n"
    "{\n"
    "    mediump vec4 rast = texture(tex0, v_tex0);\n"
    "    rast.a = 1.0;\n"
    "    rast.rgb = rast.rgb * contrastMult + contrastAdd;\n"
    "    fragColor = rast;\n"
    "}\n";

// 5 x 5 taps one texel apart, weighted by a Gaussian of sigma 7 in x and in y; the
// weights are divided by their sum squared, so a uniform image stays as it is.
const char kBlurText[] =
    "precision highp float;\n"
    "uniform sampler2D tex0;\n"
    "FSIN vec2 v_tex0;\n"
    "out vec4 fragColor;\n"
    "float normpdf(in float x, in float sigma)\n"
    "{\n"
    "    return 0.39894 * exp(-0.5 * x * x / (sigma * sigma)) / sigma;\n"
    "}\n"
    "void main(void)\n"
    "{\n"
    "    vec2 texel = 1.0 / vec2(textureSize(tex0, 0));\n"
    "    float kernel[5];\n"
    "    for (int j = 0; j <= 2; ++j) {\n"
    "        kernel[2 + j] = normpdf(float(j), 7.0);\n"
    "        kernel[2 - j] = kernel[2 + j];\n"
    "    }\n"
    "    float Z = 0.0;\n"
    "    for (int j = 0; j < 5; ++j)\n"
    "        Z += kernel[j];\n"
    "    vec3 colour = vec3(0.0);\n"
    "    for (int i = -2; i <= 2; ++i)\n"
    "        for (int j = -2; j <= 2; ++j)\n"
    "            colour += kernel[2 + j] * kernel[2 + i] *\n"
    "                      texture(tex0, v_tex0 + vec2(float(i), float(j)) * texel).rgb;\n"
    "    fragColor = vec4(colour / (Z * Z), 1.0);\n"
    "}\n";

// Each stage is the common header, then its own text. The lists are read by the UI
// thread during the synchronous build, so they may live anywhere; static is simplest.
const char* const kVertexSources[] = {kShaderHeader, "\n", kVertexText, nullptr};
const char* const kContrastSources[] = {kShaderHeader, "\n", kContrastText, nullptr};
const char* const kBlurSources[] = {kShaderHeader, "\n", kBlurText, nullptr};

// Position (x, y, 0, 0), a colour no program reads, texture coordinates.
struct QuadVertex {
    float32 x, y, z, w;
    uint8 color[4];
    float32 u, v;
};
static_assert(sizeof(QuadVertex) == 28, "quad vertex layout");

// Two triangles covering the target; v runs up, as GL keeps the source's rows.
const QuadVertex kQuad[6] = {
    {1, -1, 0, 0, {255, 255, 255, 255}, 1, 0},  {-1, -1, 0, 0, {255, 255, 255, 255}, 0, 0},
    {-1, 1, 0, 0, {255, 255, 255, 255}, 0, 1},  {1, 1, 0, 0, {255, 255, 255, 255}, 1, 1},
    {1, -1, 0, 0, {255, 255, 255, 255}, 1, 0},  {-1, 1, 0, 0, {255, 255, 255, 255}, 0, 1},
};
static_assert(sizeof(kQuad) == 168, "quad size");

const AttribDesc kQuadAttribs[3] = {
    {0, GL_FLOAT, 0, 4, sizeof(QuadVertex), 0},
    {2, GL_UNSIGNED_BYTE, 1, 4, sizeof(QuadVertex), 16},
    {5, GL_FLOAT, 0, 2, sizeof(QuadVertex), 20},
};

// Nearest filtering, clamped in U and V.
constexpr uint32 kTextureFilterAddressing = 0x3301;

void* StateValue(uint32 value) { return reinterpret_cast<void*>(uintptr_t(value)); }

// The record of a program the variant table does not hold. Its GL program stays with
// the context: GL objects are deleted only on the UI thread, and no command does it.
void FreeProgramRecord(Shader* shader)
{
    if (!shader)
        return;
    if (currentShader == shader)
        useProgram(nullptr);
    delete[] shader->uniformLocations;
    delete[] shader->sentCounters;
    delete shader;
}

}  // namespace

// ---- 2. Construction and release ------------------------------------------------------

CGl3PostFXRenderer::CGl3PostFXRenderer()
{
    contrastMultHandle = registerUniform("contrastMult", kUniformVec3, 1);
    contrastAddHandle = registerUniform("contrastAdd", kUniformVec3, 1);

    buildProgram(kVertexSources, kContrastSources, &contrastProgram);
    buildProgram(kVertexSources, kBlurSources, &blurProgram);
    if (!contrastProgram)
        DebugLog("[Error]: post effects: the contrast program could not be built\n");
    if (!blurProgram)
        DebugLog("[Error]: post effects: the blur program could not be built\n");

    vertexArray = createVertexArray();
    vertexBuffer = CMTVertexBuffer::Create();
    bindVertexArray(vertexArray);
    bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr);
    RenderQueue_AddCommand(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    enableVertexAttribs(kQuadAttribs, 3);
    bindVertexArray(nullptr);
    bindBuffer(GL_ARRAY_BUFFER, nullptr);

    texture = Texture::create(nullptr);
    if (texture)
        texture->filterAddressing = kTextureFilterAddressing;
}

CGl3PostFXRenderer::~CGl3PostFXRenderer()
{
    FreeProgramRecord(contrastProgram);
    FreeProgramRecord(blurProgram);
    // No cache may keep a wrapper that is about to go.
    bindVertexArray(nullptr);
    bindBuffer(GL_ARRAY_BUFFER, nullptr);
    if (vertexBuffer)
        vertexBuffer->Release();
    if (vertexArray)
        deleteVertexArray(vertexArray);
    if (texture) {
        texture->raster = nullptr;  // the last source's raster is not ours
        texture->destroy();
    }
}

// ---- 3. Passes --------------------------------------------------------------------------

bool CGl3PostFXRenderer::CanRender(Camera* source, Camera* target, Shader* program) const
{
    if (!source || !source->frameBuffer || !target) {
        DebugLog("[Error]: post effects: a pass needs a source camera with a frame buffer and a target camera\n");
        return false;
    }
    // A program that failed to build was logged when it was built.
    return program && texture && vertexArray && vertexBuffer;
}

void CGl3PostFXRenderer::BeginPass(Camera* target)
{
    flushFogAndUniforms();
    target->beginUpdateCB(target);
    // The quad writes every pixel's colour (opaque, nothing blended): only depth and
    // stencil are cleared.
    RGBA white = {255, 255, 255, 255};
    target->clear(&white, Camera::CLEARZ | Camera::CLEARSTENCIL);
}

void CGl3PostFXRenderer::DrawPass(Camera* source, Camera* target, Shader* program)
{
    bindVertexArray(vertexArray);
    bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    useProgram(program);

    texture->raster = source->frameBuffer;
    setRasterStage(0, texture);

    setRenderState(ZTESTENABLE, StateValue(0));
    setRenderState(ZWRITEENABLE, StateValue(0));
    setRenderState(VERTEXALPHA, StateValue(0));
    setRenderState(CULLMODE, StateValue(1));

    // Both programs write alpha one: the quad replaces the target, whatever blend states
    // a source with alpha or a caller left (blended, it would only read the target).
    setBlendingOff(true);
    flushFogAndUniforms();
    drawArrays(GL_TRIANGLES, 0, 6);
    setBlendingOff(false);

    texture->raster = nullptr;
    bindVertexArray(nullptr);
    bindBuffer(GL_ARRAY_BUFFER, nullptr);
    // The post programs are not variants: the next variant draw switches programs.
    shaderFlags = 0;
    target->endUpdateCB(target);
}

void CGl3PostFXRenderer::RenderContrast(Camera* source, Camera* target, float32 multiplyRed,
                                        float32 multiplyGreen, float32 multiplyBlue, float32 addRed,
                                        float32 addGreen, float32 addBlue)
{
    if (!CanRender(source, target, contrastProgram))
        return;
    BeginPass(target);
    const float32 multiply[3] = {multiplyRed, multiplyGreen, multiplyBlue};
    const float32 add[3] = {addRed, addGreen, addBlue};
    setUniform(contrastMultHandle, multiply);
    setUniform(contrastAddHandle, add);
    DrawPass(source, target, contrastProgram);
}

void CGl3PostFXRenderer::RenderBlur(Camera* source, Camera* target)
{
    if (!CanRender(source, target, blurProgram))
        return;
    BeginPass(target);
    DrawPass(source, target, blurProgram);
}

// ---- 4. The engine's one renderer ----------------------------------------------------------

namespace {

IPostFXRenderer* gPostFX = nullptr;

}  // namespace

IPostFXRenderer* getPostFXRenderer() { return gPostFX; }

void startPostFX()
{
    if (gPostFX)
        return;
    // Without a context the capability query read no version, and the programs
    // could not be built.
    if (gl3Caps.glversion <= 0) {
        DebugLog("[Error]: post effects: no GL context, so no post-effect renderer\n");
        return;
    }
    gPostFX = IPostFXRenderer::Create();
}

void stopPostFX()
{
    delete gPostFX;
    gPostFX = nullptr;
}

}  // namespace rw::gl3

rw::IPostFXRenderer* rw::IPostFXRenderer::Create() { return new gl3::CGl3PostFXRenderer(); }
