// The material effects' GL3 side. No GL3 effects pipeline is built: the program's
// own pipelines and shader variants draw the environment-mapped look. What remains
// is the effect uniforms and a driver plugin with hooks that do nothing.

#include "gl3/Platform.h"

#include "gl3/RenderCommands.h"
#include "gl3/Shader.h"
#include "platform/rw/Engine.h"
#include "platform/rw/MatFX.h"

namespace rw::gl3 {

int32 u_texMatrix = -1, u_fxparams = -1, u_colorClamp = -1, u_envColor = -1;

namespace {

void* MatFXOpen(void* object, int32, int32) { return object; }
void* MatFXClose(void* object, int32, int32) { return object; }

}  // namespace

void initMatFX()
{
    u_texMatrix = registerUniform("u_texMatrix", kUniformMat4, 1);
    u_fxparams = registerUniform("u_fxparams", kUniformVec4, 1);
    u_colorClamp = registerUniform("u_colorClamp", kUniformVec4, 1);
    u_envColor = registerUniform("u_envColor", kUniformVec4, 1);
    registerDriverPlugin(PLATFORM_GL3, 0, PLUGIN_MATFX, MatFXOpen, MatFXClose);
}

}  // namespace rw::gl3
