#pragma once
// Shader registry and variants. Draw paths state what they need as a flag word,
// shaderFlags, and call useShaderForFlags; the first use of a word generates its
// GLSL ES 3.00 program (a variant), builds it on the UI thread through the
// synchronous build command, and keeps it for the process. Uniform values live in
// one registry shared by all programs: setting one marks it changed, and
// flushUniforms sends the current program what it has not seen yet.
// Everything runs on mainThread except linkShaderProgram and compileShader, which run
// on the UI thread inside the build command while mainThread waits.

#include <cstddef>
#include <cstdint>

namespace rw::gl3 {

// Flag word bits the generator reads. Any other bit still keys its own variant.
enum ShaderFlag : uint32_t {
    kShaderAlphaTest = 0x2,
    kShaderSkinned = 0x4,
    kShaderNormalAsColor = 0x8,
    kShaderScreenSpace = 0x10,
    kShaderNoMaterialColor = 0x20,
    kShaderEnvMap = 0x40,
    kShaderInstanced = 0x80,
    kShaderSphereProjection = 0x100,
    kShaderWaterSurface = 0x200,
    kShaderFog = 0x400,
    kShaderDepthOnly = 0x800,
    kShaderShadowMap = 0x1000,
    kShaderClipPlane = 0x2000,
    kShaderWaterReflection = 0x4000,
    kShaderWaterRefraction = 0x8000,
    kShaderSunDiffuse = 0x10000,
    kShaderColorInterp = 0x40000,
    kShaderSunLitVertexColor = 0x80000,
    kShaderSky = 0x100000,
    // With kShaderSky: no clouds texture on the dome (stage 0 empty, its density 1
    // everywhere), so the program reads no texture.
    kShaderSkyClear = 0x200000,
    // With kShaderSkinned: the meshes of one draw lie in runs of vertices, and a
    // vertex's material colour under the ambient light is its run's in u_meshAmbient
    // (the runs end before the vertex numbers in u_meshEnds) instead of
    // u_materialAmbient. Not with kShaderNormalAsColor or kShaderDepthOnly, which
    // read no material colour.
    kShaderMeshColors = 0x400000,
};

// A linked program. Never freed.
struct Shader {
    int32_t flags;               // variant key; -1 for programs built outside the table
    uint32_t program;            // GL program name
    int32_t* uniformLocations;   // per registry entry known at link time; -1 unused
    int32_t* sentCounters;       // change counter last sent, per entry; -1 at link
    int32_t uniformCount;        // registry size at link time
};

// The flag word of the next draw; draw paths set it and reset it to 0 after drawing.
extern uint32_t shaderFlags;
// The program made current on the producer side (null before the first use).
extern Shader* currentShader;

// ---- Uniform registry (at most 39 entries, 8,192 value words) ------------------

// A registered uniform, for reading.
struct UniformEntry {
    const char* name;
    uint32_t kind;            // UniformKind
    uint32_t changeCounter;   // bumped by every setUniform that changes the value
    int32_t count;            // array length; 0 for kind 0
    uint32_t* value;          // count x components words; null for kind 0
};

// The existing handle when the name is known (its kind and count stay), else a new
// entry; -1 when the registry is full or a bad kind, count or name is given.
int32_t registerUniform(const char* name, uint32_t kind, int32_t count);
// Copies the value when it differs from the stored one. `value` holds count x
// components 32-bit words.
void setUniform(int32_t handle, const void* value);
// Records the current program's changed uniforms (before every draw).
void flushUniforms();
int32_t getUniformCount();
const UniformEntry* getUniformEntry(int32_t handle);

// ---- Programs ------------------------------------------------------------------

// Records glUseProgram unless the program is already current; makes it current.
// Null makes no program current (GL program 0).
void useProgram(Shader* shader);
// Builds a program from two null-terminated lists of source strings (each stage's
// text is their concatenation). Synchronous: on return the cell holds the program
// or null.
void buildProgram(const char* const* vertexSources, const char* const* fragmentSources,
                  Shader** result);
// Makes current the variant for shaderFlags, generating and building it on first
// use. A variant that fails to build is remembered and answered with the plain
// variant (flag word 0), or no program when even that fails.
void useShaderForFlags();
// Generates and builds the variant for a flag word; null when it failed.
Shader* buildShaderSource(uint32_t flags);

// UI thread, inside the build command.
Shader* linkShaderProgram(const char* const* vertexSources, const char* const* fragmentSources);
// Returns the compiled shader's name, 0 on failure (the numbered source and the
// info log are logged).
uint32_t compileShader(uint32_t stage, const char* const* sources);

// ---- Source generator ------------------------------------------------------------

inline constexpr size_t kShaderTextSize = 8192;

// The first lines of every program of the system, generated or not; the last line
// has no newline.
extern const char kShaderHeader[];

// Writes the two stages' text for a flag word; the shadow lookup's range guard is
// written when the device lacks border clamping. False when a text did not fit.
bool generateShaderSource(uint32_t flags, bool borderClamp, char* vertexText,
                          char* fragmentText, size_t capacity);

// Frees a program record that no variant table holds, and its GL program. UI
// thread. For tools and tests; the game never frees programs.
void deleteShader(Shader* shader);

// The device's close: the variants' programs belong to the context the engine drew
// with, which a later start may not have. Their records are freed (the GL programs are
// left to the context) and the next start builds what it draws with; the uniform
// registry stays.
void forgetShaderVariants();

// Forgets every uniform, variant and the current program, as at process start, and
// frees the variants' records (their GL programs are left to the context). For tests.
void resetShaders();

}  // namespace rw::gl3
