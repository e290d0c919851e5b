// Every flag word the renderer uses builds on Mesa, and the generator's text is
// pinned by golden files for a few of them.

#include "gl3/RenderCommands.h"
#include "gl3/Shader.h"
#include "src/core/DebugLog.h"
#include "tests/gl3/Gl3TestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace rw::gl3;

struct Source {
    std::string vertex;
    std::string fragment;
    bool operator<(const Source& o) const
    {
        return vertex != o.vertex ? vertex < o.vertex : fragment < o.fragment;
    }
};

Source Generate(uint32_t flags, bool borderClamp)
{
    static char vertex[kShaderTextSize];
    static char fragment[kShaderTextSize];
    EXPECT_TRUE(generateShaderSource(flags, borderClamp, vertex, fragment, kShaderTextSize))
        << std::hex << flags;
    return {vertex, fragment};
}

// The flag words the draw paths set: each pipeline's own bits, and for the paths
// that add the render state's bits, those in the combinations the frame makes.
std::vector<uint32_t> UsedFlagWords()
{
    std::vector<uint32_t> words;
    // Pipelines that add the render state's bits (default callback, buildings,
    // vehicles, sky dome).
    const uint32_t stateBased[] = {0x0, 0x2, 0x40000, 0x40002, 0x80, 0x82,
                                   0x90000, 0x90040, 0x100000, 0x300000};
    // Render-state bits per phase: none, the scene (shadow lookup and sun), clip-plane
    // water drawing, shadow-map rendering (depth only), environment-map rendering.
    const uint32_t phases[] = {0x0, 0x11000, 0x13000, 0x800, 0x100, 0x10000, 0x1000};
    for (uint32_t base : stateBased)
        for (uint32_t phase : phases)
            for (uint32_t fog : {0x0u, 0x400u})
                words.push_back(base | phase | fog);
    // Skinned: 0x4 with alpha test, normal as colour, depth only, clip plane, sun; the
    // meshes' colours where a colour is read (neither normal as colour nor depth only).
    for (uint32_t bits = 0; bits < 64; ++bits) {
        if ((bits & 32) && (bits & 6))
            continue;
        uint32_t word = 0x4;
        if (bits & 1) word |= 0x2;
        if (bits & 2) word |= 0x8;
        if (bits & 4) word |= 0x800;
        if (bits & 8) word |= 0x2000;
        if (bits & 16) word |= 0x10000;
        if (bits & 32) word |= 0x400000;
        words.push_back(word);
    }
    // Immediate geometry, 2D and 3D immediate mode, the debug windows, water.
    for (uint32_t word : {0x20u, 0x10u, 0x22u, 0x200u, 0x4200u, 0xC200u})
        words.push_back(word);
    return words;
}

std::vector<std::string> gShaderLog;
void CaptureShaderLog(const char* text) { gShaderLog.push_back(text); }

TEST(ShaderVariants, EveryUsedFlagWordCompilesAndLinksOnThisDriver)
{
    ASSERT_NE(gl3test::Host(), nullptr);
    std::set<Source> built;
    for (bool borderClamp : {true, false}) {
        for (uint32_t flags : UsedFlagWords()) {
            Source source = Generate(flags, borderClamp);
            if (!built.insert(source).second)
                continue;
            const char* vs[] = {source.vertex.c_str(), nullptr};
            const char* fs[] = {source.fragment.c_str(), nullptr};
            Shader* shader = linkShaderProgram(vs, fs);
            ASSERT_NE(shader, nullptr) << "flags 0x" << std::hex << flags << " border clamp "
                                       << borderClamp;
            deleteShader(shader);
        }
    }
    EXPECT_GT(built.size(), 50u);
}

TEST(ShaderVariants, TheLongestTextFitsTheGeneratorsBuffer)
{
    // Everything set at once (not a real word, but a bound on every real one).
    char vertex[kShaderTextSize];
    char fragment[kShaderTextSize];
    EXPECT_TRUE(generateShaderSource(0x5FFFFE, false, vertex, fragment, kShaderTextSize));
    // A buffer too small is reported, not overrun.
    char small[64];
    char smallFragment[64];
    EXPECT_FALSE(generateShaderSource(0, false, small, smallFragment, sizeof small));
}

TEST(ShaderVariants, AnUnreadBitMakesTheSameTextAsFlagWordZero)
{
    Source zero = Generate(0x0, true);
    Source one = Generate(0x1, true);
    EXPECT_EQ(zero.vertex, one.vertex);
    EXPECT_EQ(zero.fragment, one.fragment);
}

TEST(ShaderVariants, ScreenSpaceFogHasAFogVaryingButNoFogInTheFragmentShader)
{
    Source s = Generate(0x410, true);
    EXPECT_NE(s.vertex.find("VSOUT mediump float v_fog;"), std::string::npos);
    EXPECT_NE(s.vertex.find("v_fog = clamp("), std::string::npos);
    EXPECT_EQ(s.fragment.find("u_fogColor.rgb, v_fog"), std::string::npos);
    EXPECT_NE(Generate(0x400, true).fragment.find("u_fogColor.rgb, v_fog"), std::string::npos);
}

TEST(ShaderVariants, DepthOnlyWithoutAlphaTestHasAnEmptyFragmentBody)
{
    Source s = Generate(0x800, true);
    EXPECT_NE(s.fragment.find("void main(void) {\n}\n"), std::string::npos) << s.fragment;
    Source alpha = Generate(0x802, true);
    EXPECT_NE(alpha.fragment.find("DoAlphaTest(color.a);"), std::string::npos);
}

TEST(ShaderVariants, TheShadowLookupIsGuardedExactlyWithoutBorderClamp)
{
    const std::string guard = "if (v_shadowProj.x >= 0.0";
    EXPECT_NE(Generate(0x1000, false).fragment.find(guard), std::string::npos);
    EXPECT_EQ(Generate(0x1000, true).fragment.find(guard), std::string::npos);
    EXPECT_EQ(Generate(0x0, false).fragment.find(guard), std::string::npos);
}

TEST(ShaderVariants, AFailedCompileLogsItsNumberedSourceAndInfoLog)
{
    ASSERT_NE(gl3test::Host(), nullptr);
    gShaderLog.clear();
    DebugLog_SetSink(CaptureShaderLog);
    const char* vs[] = {"#version 300 es\n", "void main(void) {\n  broken;\n}\n", nullptr};
    uint32_t shader = compileShader(GL_VERTEX_SHADER, vs);
    DebugLog_SetSink(nullptr);
    EXPECT_EQ(shader, 0u);
    std::string all;
    for (const auto& line : gShaderLog)
        all += line;
    EXPECT_NE(all.find("0001/0:0001: #version 300 es\n"), std::string::npos) << all;
    EXPECT_NE(all.find("0003/1:0002:   broken;\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Error in vertex shader\n"), std::string::npos) << all;
}

// ---- Pixels ---------------------------------------------------------------------

// The sun's shade of a white surface, drawn by the sun-diffuse variant: the face's
// turn from the sun darkens it by 0.3 x (1 - diffuse)^24, as std::pow gives it.
TEST(ShaderVariants, TheSunsShadeFollowsTheTwentyFourthPowerOfTheTurnFromTheSun)
{
    ASSERT_NE(gl3test::Host(), nullptr);
    Source source = Generate(kShaderSunDiffuse, true);
    const char* vs[] = {source.vertex.c_str(), nullptr};
    const char* fs[] = {source.fragment.c_str(), nullptr};
    Shader* shader = linkShaderProgram(vs, fs);
    ASSERT_NE(shader, nullptr);

    GLint previousFramebuffer = 0, previousViewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    const int size = 8;
    GLuint target = 0, framebuffer = 0, white = 0, buffer = 0, vertexArray = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const uint8_t texel[4] = {255, 255, 255, 255};
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Two triangles over the whole target, facing +z; colour white, no material tint.
    const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0};
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib2f(5, 0.0f, 0.0f);
    glUseProgram(shader->program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const char* name : {"u_proj", "u_view", "u_world"})
        glUniformMatrix4fv(glGetUniformLocation(shader->program, name), 1, GL_FALSE, identity);
    glUniform4f(glGetUniformLocation(shader->program, "u_materialAmbient"), 0, 0, 0, 1);
    glViewport(0, 0, size, size);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_ALWAYS);

    // diffuse = the cosine between the face's normal (+z) and the way to the sun.
    for (float diffuse : {0.0f, 0.005f, 0.01f, 0.02f, 0.04f, 0.07f, 0.15f, 1.0f}) {
        const float side = std::sqrt(1.0f - diffuse * diffuse);
        glUniform3f(glGetUniformLocation(shader->program, "u_sunDir"), -side, 0.0f, -diffuse);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        uint8_t pixel[4] = {};
        glReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        const double expected = 255.0 * (1.0 - 0.3 * std::pow(1.0 - double(diffuse), 24.0));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], expected, 1.0) << "diffuse " << diffuse << " channel " << c;
        EXPECT_EQ(pixel[3], 255) << "diffuse " << diffuse;
    }

    glDepthFunc(GL_LEQUAL);
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &white);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    deleteShader(shader);
}

// ---- Golden text --------------------------------------------------------------

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// GL3_UPDATE_GOLDEN=1 rewrites the files from the generator (then review the diff).
TEST(ShaderVariants, GeneratedTextMatchesTheGoldenFiles)
{
    struct Case {
        uint32_t flags;
        bool borderClamp;
    };
    const Case cases[] = {
        {0x0, true},       // plain
        {0x11402, false},  // scene: alpha test, fog, shadow lookup (guarded), sun
        {0x90440, true},   // vehicle with reflections and fog
        {0x4806, true},    // skinned, depth only, alpha test
        {0x400004, true},  // skinned, the meshes' colours
        {0xC200, true},    // water with reflection and refraction
        {0x100000, true},  // sky dome
        {0x300000, true},  // sky dome without clouds
        {0x10, true},      // 2D immediate mode
        {0x80, true},      // instanced buildings
    };
    const bool update = std::getenv("GL3_UPDATE_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/%06x%s", GL3_GOLDEN_DIR, c.flags,
                      c.borderClamp ? "" : "-noclamp");
        Source s = Generate(c.flags, c.borderClamp);
        if (update) {
            std::ofstream(std::string(name) + ".vert", std::ios::binary) << s.vertex;
            std::ofstream(std::string(name) + ".frag", std::ios::binary) << s.fragment;
            continue;
        }
        EXPECT_EQ(s.vertex, ReadFile(std::string(name) + ".vert")) << name;
        EXPECT_EQ(s.fragment, ReadFile(std::string(name) + ".frag")) << name;
    }
}

}  // namespace
