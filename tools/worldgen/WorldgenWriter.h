#pragma once
// Writers of the game's world data formats, for the sample world and for tests: collision
// chunks, scrambled archive buffers, box models and texture dictionaries in the engine
// library's stream format, and the plain-text data lines. Every writer is deterministic:
// the same arguments give the same bytes.
//
// The model and dictionary writers use the engine library: the engine must be open, with
// the frame node-name extension attached (WorldgenEngine does both).

#include <cstdint>
#include <string>
#include <vector>

#include "src/core/StreamScramble.h"

namespace rw {
struct Geometry;
}

// ---- Engine for the writers ---------------------------------------------------------

// Starts the engine with the frame node-name extension for the lifetime of the object
// (when no engine runs yet) and stops it at the end. Ok() is false when it could not.
class WorldgenEngine
{
public:
    WorldgenEngine();
    ~WorldgenEngine();
    WorldgenEngine(const WorldgenEngine&) = delete;
    WorldgenEngine& operator=(const WorldgenEngine&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_owned = false;
};

// ---- Collision chunks ---------------------------------------------------------------

struct WorldgenVec {
    float x = 0, y = 0, z = 0;
};

struct WorldgenColSphere {
    WorldgenVec center;
    float radius = 0;
    uint8_t surface = 0, piece = 0;
};

struct WorldgenColBox {
    WorldgenVec min, max;
    uint8_t surface = 0, piece = 0;
};

struct WorldgenColTriangle {
    uint32_t a = 0, b = 0, c = 0;
    uint8_t surface = 0;
};

struct WorldgenColShape {
    WorldgenVec sphereCenter;
    float sphereRadius = 0;
    WorldgenVec boxMin, boxMax;
    std::vector<WorldgenColSphere> spheres;
    std::vector<WorldgenColBox> boxes;
    std::vector<WorldgenVec> vertices;
    std::vector<WorldgenColTriangle> triangles;
};

enum { kWorldgenColNameMax = 21 };  // characters of a chunk's model name

// One version 1 ("COLL") chunk: tag, size, 24-byte name field (the name, NUL, zeros and
// the model id as u16 in its last two bytes), then the body. Empty for a name longer than
// kWorldgenColNameMax.
std::string Worldgen_CollisionChunkV1(const std::string& name, uint16_t modelId, const WorldgenColShape& shape);

// ---- Scrambled archive buffers ------------------------------------------------------

// Reads the [StreamScramble] section of an INI file at a plain path. False (message on
// standard error) when a key is missing or out of range.
bool Worldgen_ReadScrambleSettings(const std::string& path, StreamScrambleSettings* out);
// The payload in the scrambled form the stream descrambler restores: a 28-byte header
// (marker, payload length, block count, 16 zero bytes), then the payload padded with
// zeros to whole 2048-byte blocks, each enciphered.
std::string Worldgen_ScrambleBuffer(const std::string& payload, const StreamScrambleSettings& settings);

// ---- Models and texture dictionaries ------------------------------------------------

struct WorldgenRgba {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// An axis-aligned box of a model: its four sides and its top (no bottom unless asked for),
// the sides with material `sideMaterial` and the top (and bottom) with `topMaterial`. Texture coordinates repeat
// every `texelUnits` world units.
struct WorldgenBox {
    WorldgenVec min, max;
    int sideMaterial = 0, topMaterial = 0;
    float texelUnits = 8;
    float texelUnitsV = 0;  // up the sides (along y on the top); 0: as texelUnits
    // Where the texture's left and top edges lie (x or y along a side, z up it).
    float texelOriginU = 0, texelOriginV = 0;
    bool sides = true;  // false: only the top (a ground tile)
    bool bottom = false;  // its bottom too (a thin thing seen from below)
    // Its own prelit colour instead of the model's (a model of several colours).
    bool ownPrelit = false;
    WorldgenRgba prelit;
};

struct WorldgenMaterial {
    std::string texture;  // empty: untextured
    WorldgenRgba color;
    // The environment reflection's intensity and level (the material's reflection and
    // specular extensions); 0: neither.
    float reflection = 0.0f;
};

// A model file: one clump whose root frame is named `name` and carries one atomic of the
// boxes (a flat quad is a box of no height). Prelit colour `prelit` on every vertex.
struct WorldgenModel {
    std::string name;
    std::vector<WorldgenMaterial> materials;
    std::vector<WorldgenBox> boxes;
    WorldgenRgba prelit;
    // With `night`, every vertex's night colour (the geometry's night-colour extension):
    // the game blends from the prelit colour to it as night falls.
    bool night = false;
    WorldgenRgba nightPrelit;
};

// The clump chunk of the model; empty (logged by the engine) on failure.
std::string Worldgen_ModelFile(const WorldgenModel& model);
// A light that the model file places on its geometry (the geometry's 2D-effect extension):
// its corona and the light pool it casts on the ground. Flash type 1 lights it at night.
struct WorldgenLight {
    WorldgenVec position;
    WorldgenRgba colour;
    float coronaFarDistance = 100, pointLightRange = 10, coronaSize = 2, shadowSize = 0;
    uint8_t flashType = 1, reflection = 0, flare = 0, shadowIntensity = 200, flags = 0;
    std::string coronaTexture = "coronastar", shadowTexture;
};

// The model file with the lights added to its geometry's extension chunk (the first
// geometry of the clump); empty when the model is empty or its chunks are not as written.
std::string Worldgen_ModelFileWithLights(const WorldgenModel& model, const std::vector<WorldgenLight>& lights);
// The other effects a model file may carry (docs/game-model-extensions.md): a particle
// emitter (its type, direction and strength), a ped use point (its type and the way its
// user faces) or a sun glint (only its place).
struct WorldgenEffect {
    enum Kind : uint32_t { Particle = 1, PedEffect = 2, UsePoint = 3, SunGlint = 4 };
    Kind kind = SunGlint;
    WorldgenVec position;
    uint32_t type = 0;
    WorldgenVec direction;
    float strength = 0;
    // Ped effect: 0 stand and look, 1 look a while longer; the chance it is noticed (0 to 255).
    uint8_t behaviour = 0;
    uint8_t probability = 0;
};
// As Worldgen_ModelFileWithLights, the lights first, then the effects.
std::string Worldgen_ModelFileWithEffects(const WorldgenModel& model, const std::vector<WorldgenLight>& lights,
                                          const std::vector<WorldgenEffect>& effects);
// Adds the lights and effects to the extension of geometry `geometryIndex` (in the order of
// the clump's geometry list) of a clump file; false when the file has no such geometry.
bool Worldgen_AddEffects(std::string& file, size_t geometryIndex, const std::vector<WorldgenLight>& lights,
                         const std::vector<WorldgenEffect>& effects);
// The geometry of the model's boxes with its materials, for writers that build clumps of
// several atomics (the caller destroys it); null on failure.
rw::Geometry* Worldgen_BoxGeometry(const WorldgenModel& model);

// A texture of 32-bit pixels (row by row, RGBA bytes), one level.
struct WorldgenTexture {
    std::string name;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Whether every texel of the texture has alpha 255.
bool Worldgen_TextureIsOpaque(const WorldgenTexture& texture);

// The texture dictionary chunk of the textures, for the engine's running platform; empty
// on failure. An opaque texture is written without alpha (24-bit pixels), so that the
// renderer draws its surfaces with the opaque ones; the others keep 32-bit pixels.
std::string Worldgen_TexDictionaryFile(const std::vector<WorldgenTexture>& textures);

// ---- Plain data lines ---------------------------------------------------------------

// A number as the data files write it: fixed form with up to `decimals` decimals, trailing
// zeros dropped.
std::string Worldgen_Number(double value, int decimals = 4);
