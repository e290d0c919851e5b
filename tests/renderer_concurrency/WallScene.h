#pragma once
// A wall building in an otherwise empty world, for drawing tests on the headless GL3
// device: the renderer scans from the test's engine camera and counts everything as on
// screen; the wall is a prelit quad of one colour. Each step says whether it runs inside
// the device's frame (GL thread) or outside it. Its atomic and model makers serve other
// drawing tests and the model-snapshot benchmark too.

#include <cmath>
#include <cstdint>

#include "platform/rw/Geometry.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/RendererServices.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/support/AtomicAndFrame.h"

namespace wallscene {

// The scan's camera is the test's engine camera; everything is on screen.
class EngineCameraServices : public RendererServices {
public:
    rw::Camera* camera = nullptr;
    bool CameraView(RendererView& view) override
    {
        const rw::Matrix* m = camera->getFrame()->getLTM();
        view.right = CVector(m->right.x, m->right.y, m->right.z);
        view.up = CVector(m->up.x, m->up.y, m->up.z);
        view.at = CVector(m->at.x, m->at.y, m->at.z);
        view.position = view.cameraPosition = CVector(m->pos.x, m->pos.y, m->pos.z);
        view.farClip = camera->farPlane;
        view.viewWindowX = camera->viewWindow.x;
        view.viewWindowY = camera->viewWindow.y;
        view.lodMultiplier = 1.0f;
        view.activeMode = 4;
        return true;
    }
    bool IsEntityOnScreen(CEntity*) override { return true; }
    int32_t CurrentArea() override { return 0; }
};

// A filled geometry (its vertices and triangles, material 0) finished as the model
// loader gives it: one untextured material, its meshes and bounds, an atomic of it on a
// frame of its own with the building pipeline. The atomic takes the geometry.
inline rw::Atomic* AtomicOfGeometry(rw::Geometry* g)
{
    rw::Material* material = rw::Material::create();
    g->addMaterial(material);
    material->destroy();
    g->buildMeshes();
    g->calculateBoundingSphere();
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setFrame(rw::Frame::create());
    atomic->setGeometry(g, 0);
    g->destroy();
    SetupAtomicPipeline(atomic);
    return atomic;
}

using ::DestroyAtomicAndFrame;

// A simple model of one atomic, seen up to drawDistance, with the collision model for
// its bounds (not owned).
inline CSimpleModelInfo* AddOneAtomicModel(int32_t id, const char* name, CColModel& col, rw::Atomic* atomic,
                                           float drawDistance = 200.0f)
{
    CSimpleModelInfo* model = CModelInfo::AddSimpleModel(id);
    model->SetModelName(name);
    model->m_colModel = &col;
    model->m_bOwnsColModel = false;
    const float distances[3] = {drawDistance, 0.0f, 0.0f};
    model->SetLodDistances(distances);
    model->m_numAtomics = 1;
    model->m_alpha = 255;
    model->m_atomics[0] = atomic;
    return model;
}

// The model's atomic destroyed and its collision let go.
inline void RemoveOneAtomicModel(CSimpleModelInfo* model)
{
    DestroyAtomicAndFrame(model->m_atomics[0]);
    model->m_atomics[0] = nullptr;
    model->m_colModel = nullptr;
}

// A wall from x = -halfWidth to halfWidth and z = 0 to height in the plane y = 0, facing -y.
inline rw::Atomic* MakeWallAtomic(float halfWidth, float height, rw::RGBA colour)
{
    rw::Geometry* g = rw::Geometry::create(4, 2, rw::Geometry::POSITIONS | rw::Geometry::PRELIT, 1);
    const rw::V3d corners[4] = {{-halfWidth, 0, 0}, {halfWidth, 0, 0}, {-halfWidth, 0, height}, {halfWidth, 0, height}};
    for (int i = 0; i < 4; ++i) {
        g->morphTargets[0].vertices[i] = corners[i];
        g->colors[i] = colour;
    }
    g->triangles[0] = {{0, 1, 2}, 0};
    g->triangles[1] = {{2, 1, 3}, 0};
    return AtomicOfGeometry(g);
}

class WallScene {
public:
    // Outside the frame: the world's stores, empty.
    static void InitialiseWorld()
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        WorldLists_Initialise();
        CWorld::Initialise();
        CWorld::ResetScanCounters();
    }
    // Inside the frame: the wall's model, seen up to 200 units away.
    void MakeModel(int32_t id, const char* name, float halfWidth, float height, rw::RGBA colour)
    {
        modelId_ = id;
        col_.boundingBox.min = CVector(-halfWidth, -1, 0);
        col_.boundingBox.max = CVector(halfWidth, 1, height);
        col_.boundingSphere.center = CVector(0, 0, height / 2);
        col_.boundingSphere.radius = std::sqrt(halfWidth * halfWidth + height * height / 4);
        model_ = AddOneAtomicModel(id, name, col_, MakeWallAtomic(halfWidth, height, colour));
    }
    // Outside the frame: the renderer on the camera, and the wall at the origin.
    void Start(rw::Camera* camera)
    {
        services_.camera = camera;
        RendererServices_Set(&services_);
        CRenderer::Init();
        wall_ = new CBuilding;
        wall_->SetModelIndexNoCreate(modelId_);
        wall_->SetPosition(CVector(0, 0, 0));
        CWorld::Add(wall_);
    }
    // Inside the frame: the wall out of the world, its atomic destroyed.
    void RemoveWall()
    {
        CWorld::Remove(wall_);
        wall_->DeleteRwObject();
        delete wall_;
        wall_ = nullptr;
        RemoveOneAtomicModel(model_);
    }
    // Outside the frame: the renderer and the world shut down.
    static void Shutdown()
    {
        CRenderer::Shutdown();
        RendererServices_Set(nullptr);
        CWorld::ShutDown();
        CModelInfo::Initialise();
    }

private:
    EngineCameraServices services_;
    CColModel col_;
    CSimpleModelInfo* model_ = nullptr;
    CBuilding* wall_ = nullptr;
    int32_t modelId_ = 0;
};

}  // namespace wallscene
