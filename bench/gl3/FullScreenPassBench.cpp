// The yardstick of the frame's cost: one plain textured pass over a whole view (a quad
// sampling a texture of the view's size, nothing blended), drawn and finished on this
// thread with raw GL on a headless view. With one llvmpipe thread (LP_NUM_THREADS=0) its
// CPU time is the rasteriser's for one full-screen pass; a frame of the client is so many
// of them (bench/renderer/frame_ratios.sh). Arguments: width, height, filter (0: nearest
// texels, the cheapest textured pass; 1: bilinear, as a texture is sampled by default).

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <vector>

#include "platform/glview/GLViewHost.h"

namespace {

const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 p;
out vec2 uv;
void main()
{
    uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 uv;
uniform sampler2D image;
out vec4 colour;
void main()
{
    colour = texture(image, uv);
}
)";

GLuint Program()
{
    auto compile = [](GLenum kind, const char* source) {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? program : 0;
}

void BM_FullScreenTexturedPass(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const GLint filter = state.range(2) ? GL_LINEAR : GL_NEAREST;
    auto host = glview::ViewHost::CreateHeadless(width, height);
    const GLuint program = host ? Program() : 0;
    if (!program) {
        state.SkipWithError("no GL context");
        return;
    }
    // A picture as large as the view, every texel its own colour.
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i * 7 + i / 4093);
    GLuint texture = 0, buffer = 0, array = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const float quad[12] = {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1};
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, host->DrawableFramebuffer());
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    glFinish();
    for (auto _ : state) {
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glFinish();
    }
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &array);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
}
BENCHMARK(BM_FullScreenTexturedPass)
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({320, 180, 0})
    ->Args({320, 180, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
