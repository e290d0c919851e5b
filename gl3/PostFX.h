#pragma once
// Post effects: one camera's rendered image drawn over another camera's frame buffer
// through a full-screen quad, either with a per-channel contrast (multiply, then add)
// or with a 5 x 5 Gaussian blur. The two programs are written out here, not generated
// as variants, but they are built and made current through the same shader layer.
//
// One renderer exists while the engine runs: the GL3 device makes it when the engine
// starts and lets it go when the engine closes; the world renderer reaches it through
// getPostFXRenderer. mainThread only.

#include "platform/rw/Core.h"

namespace rw {

struct Camera;
struct Texture;

class IPostFXRenderer {
public:
    virtual ~IPostFXRenderer() = default;
    // Draws the source camera's image over the whole target with rgb * multiply + add and
    // alpha 1 (the target's depth and stencil cleared; its colour, which every pixel of
    // the pass replaces, is not).
    virtual void RenderContrast(Camera* source, Camera* target, float32 multiplyRed, float32 multiplyGreen,
                                float32 multiplyBlue, float32 addRed, float32 addGreen, float32 addBlue) = 0;
    // The same with the source camera's image blurred.
    virtual void RenderBlur(Camera* source, Camera* target) = 0;

    // Builds the GL3 renderer: its programs (synchronously), quad and texture object.
    static IPostFXRenderer* Create();
};

}  // namespace rw

namespace rw::gl3 {

class CMTVertexBuffer;
struct Shader;

class CGl3PostFXRenderer : public IPostFXRenderer {
public:
    CGl3PostFXRenderer();
    // Releases the quad's buffer and vertex array and the texture object through the
    // queue. The programs' records go; their GL programs stay with the context.
    ~CGl3PostFXRenderer() override;

    void RenderContrast(Camera* source, Camera* target, float32 multiplyRed, float32 multiplyGreen,
                        float32 multiplyBlue, float32 addRed, float32 addGreen, float32 addBlue) override;
    void RenderBlur(Camera* source, Camera* target) override;

    // Null when its program failed to build: its passes then draw nothing.
    Shader* contrastProgram = nullptr;
    Shader* blurProgram = nullptr;
    int32 contrastMultHandle = -1;   // "contrastMult", vec3
    int32 contrastAddHandle = -1;    // "contrastAdd", vec3
    uint32* vertexArray = nullptr;   // vertex-array cell of the quad
    CMTVertexBuffer* vertexBuffer = nullptr;
    // No raster of its own: the source's frame buffer is attached for each pass.
    Texture* texture = nullptr;

private:
    bool CanRender(Camera* source, Camera* target, Shader* program) const;
    void BeginPass(Camera* target);
    void DrawPass(Camera* source, Camera* target, Shader* program);
};

// The renderer made at engine start; null before the engine started, after it
// closed, or when no GL context answered the device's capability query.
IPostFXRenderer* getPostFXRenderer();
// Called by the device: when the engine has started, and when it closes.
void startPostFX();
void stopPostFX();

}  // namespace rw::gl3
