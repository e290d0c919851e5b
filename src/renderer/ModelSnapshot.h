#pragma once
// Previews of models for the app's screens: a temporary entity of the model is placed in
// front of a camera of its own far above the world (at (0, 0, 50), looking along -y),
// drawn under a white ambient light into a 512 x 512 target and taken away again.
// mainThread only, between frames' world passes (the preview queue calls it there).

#include <cstdint>

struct ModelSnapshotRequest;
struct ModelSnapshotPicture;

namespace rw {
struct Texture;
}

enum : int32_t { kModelSnapshotSide = 512 };

// Renderer start: the light and the camera.
void ModelSnapshot_Initialise();
void ModelSnapshot_Shutdown();

// Each renderer draws into `target` (a new 512 x 512 target when null) and returns it,
// or null when the model does not exist, cannot load or no entity can be made (a target
// it made is then released). Angles are degrees about x, then y, then z.
rw::Texture* ModelSnapshot_RenderPed(int32_t model, const uint8_t clear[4], const float angles[3],
                                     rw::Texture* target, float zoom);
rw::Texture* ModelSnapshot_RenderVehicle(int32_t model, const uint8_t clear[4], const float angles[3],
                                         int32_t colour1, int32_t colour2, rw::Texture* target, float zoom);
rw::Texture* ModelSnapshot_RenderObject(int32_t model, const uint8_t clear[4], const float angles[3],
                                        rw::Texture* target, float zoom);
rw::Texture* ModelSnapshot_RenderObjectCentred(int32_t model, const uint8_t clear[4], const float angles[3],
                                               rw::Texture* target, float zoom, const float centre[3]);
// The plate model (1754) wearing the plate texture.
rw::Texture* ModelSnapshot_RenderPlateModel(rw::Texture* plate, const float angles[3], rw::Texture* target,
                                            float zoom);
// A named texture copied at its own size, halved while a side exceeds 512; null when
// the name is not found.
rw::Texture* ModelSnapshot_RenderTexture(const char* name);
// The size a texture of width x height is copied at.
void ModelSnapshot_TextureTargetSize(int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight);
// A 512 x 512 target, or null.
rw::Texture* ModelSnapshot_CreateTarget();
// The vehicle models shown as others (569 as 537, 570 as 538).
int32_t ModelSnapshot_ShownVehicleModel(int32_t model);

// The preview queue's renderer: draws the request and reads its pixels back (a texture's
// rows from the top, a model's in GL's order, from the bottom); false when it cannot be drawn.
bool ModelSnapshot_DrawRequest(const ModelSnapshotRequest& request, ModelSnapshotPicture& picture);
