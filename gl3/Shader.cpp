// Shader registry and variants.
//   1. Uniform registry
//   2. Program records and the variant table (mainThread)
//   3. Compile and link (UI thread, inside the build command)

#include "gl3/Shader.h"

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace rw::gl3 {

// Keeps a table of named uniforms and a table of shader programs, one for each flag word, and
// makes GL match them through the render queue. A draw first calls useShaderForFlags, which finds
// or builds the program for shaderFlags and binds it, then flushUniforms, which records the values
// that program has not yet received. Building crosses threads: the text is generated on
// mainThread, compiled and linked inside a synchronous command on the UI thread, and handed back
// through a result cell. A uniform's handle is its table index and also indexes each program's
// location and counter arrays.
uint32_t shaderFlags = 0;
// The program bound as of the last recorded command, which the UI thread may not have reached yet.
Shader* currentShader = nullptr;

// ---- 1. Uniform registry --------------------------------------------------------

namespace {

constexpr int32_t kMaxUniforms = 39;   // the table has room for 40; the 40th is refused
constexpr int32_t kValuePoolWords = 8192;
constexpr int32_t kNamePoolSize = 2048;
// 32-bit words per element, indexed by UniformKind, so the order must follow that enum: a mat4
// takes 16, a vec3 takes 3.
constexpr uint32_t kComponents[] = {0, 4, 4, 16, 3, 1, 2};

UniformEntry gUniforms[kMaxUniforms + 1];
int32_t gUniformCount = 0;
uint32_t gValuePool[kValuePoolWords];
int32_t gValueUsed = 0;
char gNamePool[kNamePoolSize];
int32_t gNameUsed = 0;

// Size of the whole array in bytes: two mat4 elements give 2 * 16 * 4 = 128.
size_t ValueBytes(const UniformEntry& entry)
{
    return size_t(entry.count) * kComponents[entry.kind] * 4;
}

}  // namespace

// Returns the handle for a name, or -1 when it is refused. A name already present returns its
// first handle, and the kind and count passed this time are ignored. Register before building
// programs, because a program looks up locations only for the uniforms known when it is linked.
int32_t registerUniform(const char* name, uint32_t kind, int32_t count)
{
    if (!name)
        return -1;
    // Searched before the capacity check, so known names still resolve when the table is full.
    for (int32_t i = 0; i < gUniformCount; ++i)
        if (std::strcmp(gUniforms[i].name, name) == 0)
            return i;
    if (gUniformCount >= kMaxUniforms)
        return -1;
    // Must precede the size calculation, which indexes kComponents by kind.
    if (kind > kUniformVec2 || (kind != kUniformNone && count <= 0)) {
        DebugLog("[Error]: uniform %s: bad kind %u or count %d\n", name, kind, count);
        return -1;
    }
    size_t nameLength = std::strlen(name) + 1;
    // Computed in 64 bits so a huge count cannot wrap and pass the check below.
    int64_t words = kind == kUniformNone ? 0 : int64_t(count) * kComponents[kind];
    // Both pools are checked before either is written, so a refusal leaves them unchanged. In an
    // empty pool 512 mat4 elements take exactly 8192 words and fit; 513 need 8208 and are refused.
    if (gNameUsed + int64_t(nameLength) > kNamePoolSize || gValueUsed + words > kValuePoolWords) {
        DebugLog("[Error]: uniform %s: registry pools are full\n", name);
        return -1;
    }
    UniformEntry& entry = gUniforms[gUniformCount];
    std::memcpy(gNamePool + gNameUsed, name, nameLength);
    entry.name = gNamePool + gNameUsed;
    gNameUsed += int32_t(nameLength);
    entry.kind = kind;
    entry.changeCounter = 0;
    if (kind == kUniformNone) {
        entry.count = 0;
        entry.value = nullptr;
    } else {
        entry.count = count;
        entry.value = gValuePool + gValueUsed;
        // Zeroed: the pool keeps the values of a registry before resetShaders.
        std::memset(entry.value, 0, size_t(words) * sizeof(uint32_t));
        gValueUsed += int32_t(words);
    }
    return gUniformCount++;
}

// Changes only the stored copy; nothing reaches GL until flushUniforms. The caller must supply the
// full registered size, since count times components words are read from value.
void setUniform(int32_t handle, const void* value)
{
    if (handle < 0 || handle >= gUniformCount || !value)
        return;
    UniformEntry& entry = gUniforms[handle];
    if (!entry.value)
        return;
    size_t bytes = ValueBytes(entry);
    // An equal value leaves the counter alone, which spares each program a needless upload.
    if (std::memcmp(entry.value, value, bytes) == 0)
        return;
    std::memcpy(entry.value, value, bytes);
    ++entry.changeCounter;
}

// Sends the current program every uniform whose change counter differs from the one it last
// received. GL keeps uniform values per program, so the counters are per program too: after a
// switch, the new program catches up on whatever changed while another was bound.
void flushUniforms()
{
    Shader* shader = currentShader;
    if (!shader || gUniformCount == 0)
        return;
    for (int32_t i = 0; i < gUniformCount; ++i) {
        const UniformEntry& entry = gUniforms[i];
        // Registered after this program was linked, so its arrays have no slot for it. With 5
        // uniforms at link time, handle 5 is the first to be skipped here.
        if (i >= shader->uniformCount) {
            DebugLog("trying to set uniform %d %s that doesn't exist!\n", i, entry.name);
            continue;
        }
        // The linked program has no active uniform of this name.
        if (shader->uniformLocations[i] == -1)
            continue;
        if (shader->sentCounters[i] != int32_t(entry.changeCounter)) {
            RenderQueue::BeginCommand(kCmdUniform);
            RenderQueue::AddUint32(entry.kind);
            RenderQueue::AddUint32(uint32_t(shader->uniformLocations[i]));
            RenderQueue::AddUint32(uint32_t(entry.count));
            // The bytes are copied into the command buffer, so setUniform may overwrite the value
            // before the UI thread runs the upload.
            RenderQueue::AddData(entry.value, uint32_t(ValueBytes(entry)));
            RenderQueue::EndCommand();
        }
        shader->sentCounters[i] = int32_t(entry.changeCounter);
    }
}

int32_t getUniformCount() { return gUniformCount; }

const UniformEntry* getUniformEntry(int32_t handle)
{
    if (handle < 0 || handle >= gUniformCount)
        return nullptr;
    return &gUniforms[handle];
}

// ---- 2. Programs and variants -----------------------------------------------------

namespace {

constexpr int kMaxVariants = 128;
constexpr int kMaxFailedVariants = 32;

Shader* gVariants[kMaxVariants];
int gVariantCount = 0;
// Flag words whose build failed: answered with the fallback, never rebuilt.
int32_t gFailedVariants[kMaxFailedVariants];
int gFailedCount = 0;
bool gVariantTableFullLogged = false;
bool gFailedTableFullLogged = false;

// The generator's text buffers; the UI thread reads them during the build command.
char gVertexText[kShaderTextSize];
char gFragmentText[kShaderTextSize];

Shader* FindVariant(int32_t flags)
{
    for (int i = 0; i < gVariantCount; ++i)
        if (gVariants[i]->flags == flags)
            return gVariants[i];
    return nullptr;
}

bool HasFailed(int32_t flags)
{
    for (int i = 0; i < gFailedCount; ++i)
        if (gFailedVariants[i] == flags)
            return true;
    return false;
}

// AddVariant refuses to build once this list is full, so no failure goes unrecorded.
void RememberFailure(int32_t flags)
{
    if (gFailedCount < kMaxFailedVariants)
        gFailedVariants[gFailedCount++] = flags;
}

// Builds the variant for `flags` and adds it to the table; null when it fails or
// the table is full.
Shader* AddVariant(int32_t flags)
{
    if (gVariantCount >= kMaxVariants) {
        if (!gVariantTableFullLogged)
            DebugLog("[Error]: shader variant table full (%d)\n", kMaxVariants);
        gVariantTableFullLogged = true;
        return nullptr;
    }
    // A failure that could not be remembered would be built again at every draw (a
    // synchronous build on the UI thread): past that many failures nothing new is built.
    if (gFailedCount >= kMaxFailedVariants) {
        if (!gFailedTableFullLogged)
            DebugLog("[Error]: %d shader variants failed to build; no new variant is built, the plain one stands in\n",
                     kMaxFailedVariants);
        gFailedTableFullLogged = true;
        return nullptr;
    }
    Shader* shader = buildShaderSource(uint32_t(flags));
    if (!shader) {
        DebugLog("[Error]: shader variant 0x%x could not be built; the plain variant stands in\n",
                 uint32_t(flags));
        RememberFailure(flags);
        return nullptr;
    }
    // Replaces the -1 set at link time; from here FindVariant can match it.
    shader->flags = flags;
    gVariants[gVariantCount++] = shader;
    return shader;
}

// The plain variant (flag word 0) stands in for one that cannot be built.
Shader* FallbackVariant()
{
    if (Shader* plain = FindVariant(0))
        return plain;
    // Without this check a failed plain variant would be rebuilt on each fallback.
    if (HasFailed(0))
        return nullptr;
    return AddVariant(0);
}

}  // namespace

void useProgram(Shader* shader)
{
    // Compares pointers, so binding the same program again records nothing.
    if (shader == currentShader)
        return;
    RenderQueue::BeginCommand(kCmdUseProgram);
    RenderQueue::AddUint32(shader ? shader->program : 0);
    RenderQueue::EndCommand();
    currentShader = shader;
}

// EndCommand waits for this opcode, so the source lists and the result cell may live on the
// caller's stack.
void buildProgram(const char* const* vertexSources, const char* const* fragmentSources,
                  Shader** result)
{
    if (!result)
        return;
    // Filled before recording: a command that never runs leaves a clean failure.
    *result = nullptr;
    RenderQueue::BeginCommand(kCmdBuildProgram);
    RenderQueue::AddPointer(vertexSources);
    RenderQueue::AddPointer(fragmentSources);
    RenderQueue::AddPointer(result);
    RenderQueue::EndCommand();
}

// Returns null when the text does not fit, or when compiling or linking fails. The capability
// query must have run first, since borderClamp shapes the text.
Shader* buildShaderSource(uint32_t flags)
{
    if (!generateShaderSource(flags, gl3Caps.borderClamp != 0, gVertexText, gFragmentText,
                              kShaderTextSize)) {
        DebugLog("[Error]: shader text for flags 0x%x does not fit\n", flags);
        return nullptr;
    }
    const char* vertexSources[] = {gVertexText, nullptr};
    const char* fragmentSources[] = {gFragmentText, nullptr};
    Shader* result = nullptr;
    buildProgram(vertexSources, fragmentSources, &result);
    RenderQueue::WaitForFlush();
    return result;
}

void useShaderForFlags()
{
    const int32_t flags = int32_t(shaderFlags);
    // The usual path when the flags have not changed. While the plain variant stands in for a
    // failed word, its flags are 0, so each call takes the lookups below and useProgram then finds
    // nothing to change.
    if (currentShader && currentShader->flags == flags)
        return;
    Shader* shader = FindVariant(flags);
    if (!shader && !HasFailed(flags))
        shader = AddVariant(flags);
    // A variant that cannot be built draws with the plain one (or with nothing).
    if (!shader && flags != 0)
        shader = FallbackVariant();
    useProgram(shader);
}

// ---- 3. Compile and link ----------------------------------------------------------

namespace {

// Prefixes each line with a running total, the string's index and the line within that string, so
// compiler messages can be matched even when the source is split over several strings.
void LogNumberedSource(const char* const* sources)
{
    int total = 1;
    for (int s = 0; sources[s]; ++s) {
        const char* line = sources[s];
        int lineInString = 1;
        while (*line) {
            const char* end = std::strchr(line, '\n');
            size_t length = end ? size_t(end - line) : std::strlen(line);
            DebugLog("%.4d/%d:%.4d: %.*s\n", total, s, lineInString, int(length), line);
            ++total;
            ++lineInString;
            // Steps over the newline if there was one; otherwise it lands on the terminator and
            // ends the loop.
            line += length + (end ? 1 : 0);
        }
        DebugLog("\n");
    }
}

void LogInfo(const std::vector<char>& log) { DebugLog("%s\n", log.data()); }

std::vector<char> ShaderInfoLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The extra zero byte keeps the log a valid C string even when GL reports no text.
    std::vector<char> log(size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

std::vector<char> ProgramInfoLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, log.data());
    return log;
}

}  // namespace

// Takes a null-terminated list of strings and returns the shader name, or 0 after logging the
// numbered source and GL's message. Needs the GL context, so it runs on the UI thread.
uint32_t compileShader(uint32_t stage, const char* const* sources)
{
    GLsizei count = 0;
    while (sources[count])
        ++count;
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, count, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    LogNumberedSource(sources);
    DebugLog("Error in %s shader\n", stage == GL_VERTEX_SHADER ? "vertex" : "fragment");
    LogInfo(ShaderInfoLog(shader));
    glDeleteShader(shader);
    return 0;
}

Shader* linkShaderProgram(const char* const* vertexSources, const char* const* fragmentSources)
{
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSources);
    if (!vertex)
        return nullptr;
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSources);
    if (!fragment) {
        glDeleteShader(vertex);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        DebugLog("Error in program\n");
        LogInfo(ProgramInfoLog(program));
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        glDeleteProgram(program);
        return nullptr;
    }
    // GL only marks attached shaders for deletion; they go when the program is deleted, so
    // deleteShader needs just the program name.
    glDeleteShader(vertex);
    glDeleteShader(fragment);

    // mainThread is blocked in its flush wait: the registry cannot change meanwhile.
    auto* shader = new Shader();
    shader->flags = -1;
    shader->program = program;
    shader->uniformCount = gUniformCount;
    shader->uniformLocations = new int32_t[size_t(gUniformCount) + 1];
    shader->sentCounters = new int32_t[size_t(gUniformCount) + 1];
    for (int32_t i = 0; i < gUniformCount; ++i) {
        shader->uniformLocations[i] = glGetUniformLocation(program, gUniforms[i].name);
        // Counters start at 0, so -1 differs from them and the first flush sends even untouched
        // zero values.
        shader->sentCounters[i] = -1;
    }
    // glUniform1i acts on the bound program, so the new one is bound while its samplers are set:
    // tex3 reads unit 3. GL ignores location -1, so absent samplers do no harm.
    glUseProgram(program);
    for (int unit = 0; unit < 10; ++unit) {
        char name[8];
        std::snprintf(name, sizeof name, "tex%d", unit);
        glUniform1i(glGetUniformLocation(program, name), unit);
    }
    // Leave GL with the program the producer believes current.
    glUseProgram(currentShader ? currentShader->program : 0);
    return shader;
}

// Calls GL directly, so it belongs on the UI thread. It leaves the variant table and currentShader
// untouched.
void deleteShader(Shader* shader)
{
    if (!shader)
        return;
    glDeleteProgram(shader->program);
    delete[] shader->uniformLocations;
    delete[] shader->sentCounters;
    delete shader;
}

// Frees the records without any GL call or command; the GL programs themselves are not deleted.
// Shader pointers held elsewhere dangle afterwards. Clearing the failure list lets failed flag
// words be built again.
void forgetShaderVariants()
{
    for (int i = 0; i < gVariantCount; ++i) {
        delete[] gVariants[i]->uniformLocations;
        delete[] gVariants[i]->sentCounters;
        delete gVariants[i];
        gVariants[i] = nullptr;
    }
    gVariantCount = 0;
    gFailedCount = 0;
    gVariantTableFullLogged = false;
    gFailedTableFullLogged = false;
    currentShader = nullptr;
    shaderFlags = 0;
}

void resetShaders()
{
    // Variants go first because their arrays are indexed by handles, which start again from 0.
    // Handles obtained earlier must be registered anew.
    forgetShaderVariants();
    gUniformCount = 0;
    gValueUsed = 0;
    gNameUsed = 0;
}

}  // namespace rw::gl3
