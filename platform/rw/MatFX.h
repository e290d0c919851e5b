#pragma once
// Material effects (an environment map per material, an enable flag per atomic with
// a pipeline per platform) and texture anisotropy (a level per texture).

#include "platform/rw/Core.h"

namespace rw {

struct Material;
struct Atomic;
struct Texture;
struct Frame;
struct ObjPipeline;

enum : uint32 {
    PLUGIN_MATFX = 0x120,
    PLUGIN_ANISOT = 0x127,
};

struct MatFX {
    enum Type : int32 {
        NOTHING = 0,
        ENVMAP = 2,
    };
    int32 type;
    Texture* envTexture;  // one reference held
    Frame* envFrame;      // not owned
    float32 envCoefficient;
    int32 envFrameBufferAlpha;

    static MatFX* get(const Material* material);  // null when the material has none
    static int32 getEffects(const Material* material);
    // Creates the effect data when missing; a different kind releases the old textures.
    static void setEffects(Material* material, int32 type);
    static void setEnvTexture(Material* material, Texture* tex);
    static void setEnvFrame(Material* material, Frame* frame);
    static void setEnvCoefficient(Material* material, float32 coefficient);

    // Marks the atomic as using effects and gives it the platform's effects pipeline.
    static void enableEffects(Atomic* atomic);
    static bool getEffectsEnabled(const Atomic* atomic);
    static void setPipeline(int32 platform, ObjPipeline* pipe);
    static ObjPipeline* getPipeline(int32 platform);

    static bool pluginAttach();
};

namespace Anisotropy {
bool pluginAttach();
// The device's largest level (set by the platform; 1 by default).
int32 getMaxSupported();
void setMaxSupported(int32 level);
// Stores the level when the extension is registered; 1 is read otherwise.
void setMaxAnisotropy(Texture* texture, int32 level);
int32 getMaxAnisotropy(const Texture* texture);
}  // namespace Anisotropy

}  // namespace rw
