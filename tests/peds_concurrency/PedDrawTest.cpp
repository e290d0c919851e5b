// A skinned ped drawn on the headless GL3 device: posed by its animation, with an object
// on a bone of its right hand, both read back as pixels.

#include <filesystem>

#include "gl3/Shader.h"
#include "gl3/Skin.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tools/animgen/AnimPackageWriter.h"
#include "tools/worldgen/PedFigure.h"

namespace {

using namespace devicetest;

constexpr int32_t kFigureModel = 20;
constexpr Pixel kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255},
                kYellow = {255, 255, 0, 255}, kBlack = {0, 0, 0, 255};

// The stance the ped takes on creation raises its right upper arm straight up (a
// quarter turn about the bone's y axis).
AnimGenPackage ArmUpPackage()
{
    AnimGenPackage package;
    package.name = "ped";
    AnimGenAnimation stance;
    stance.name = "idle_stance";
    AnimGenSequence arm;
    arm.name = "R UpperArm";
    const float s = -0.70710678f, c = 0.70710678f;
    AnimGenKey start, end;
    start.rot[1] = end.rot[1] = s;
    start.rot[3] = end.rot[3] = c;
    end.time = 1.0f;
    arm.keys = {start, end};
    stance.sequences.push_back(arm);
    package.animations.push_back(stance);
    package.animations.push_back(AnimGen_WalkCycle("walk_civi", 1.0f, 1.0f));
    return package;
}

class PedDraw : public Gl3DeviceTest
{
protected:
    void AttachPlugins() override
    {
        rw::Skin::pluginAttach();
        rw::HAnimHierarchy::pluginAttach();
        NodeName_PluginAttach();
        EntityVisibility_PluginAttach();
        RpAnimBlendPluginAttach();
    }

    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        data.Write("ANIM/PED.IFP", AnimGen_WritePacked(ArmUpPackage(), true));
        Frame([&] {
            rw::Light* light = rw::Light::create(rw::Light::AMBIENT);
            light->setColor(1, 1, 1);
            world->addLight(light);
            ambient = light;
            CPools::Initialise();
            CBuiltinColModels::Initialise();
            CTxdStore::Initialise();
            CTxdStore::AddSlot("models");
            CModelInfo::Initialise();
            WorldLists_Initialise();
            CWorld::Initialise();
            CWorld::ResetScanCounters();
            CAnimManager::Initialise();
            CAnimManager::SetGroupClumpSource([](int32_t) { return Worldgen_PedFigureClump("group"); });
            CAnimManager::LoadAnimFilesAndGroups();
            model = CModelInfo::AddPedModel(kFigureModel);
            model->SetTexDictionary("models");
            model->SetClump(Worldgen_PedFigureClump("vx_walker"));
            model->m_animGroup = 0;
        });
    }

    void TearDown() override
    {
        Frame([&] {
            if (object) {
                CWorld::Remove(object);
                delete object;
            }
            delete ped;
            CWorld::ShutDown();
            if (model)
                model->DeleteRwObject();
            CModelInfo::Initialise();
            CAnimManager::Shutdown();
            CAnimManager::SetGroupClumpSource(nullptr);
            CTxdStore::Shutdown();
            if (ambient) {
                world->removeLight(ambient);
                ambient->destroy();
            }
        });
        Gl3DeviceTest::TearDown();
    }

    // The ped faces the camera, its feet 1.1 below the view's centre, at depth 1.5; its
    // figure's x runs along world x and its z up the screen.
    void MakePed()
    {
        Frame([&] {
            ped = new CCivilianPed(PEDTYPE_CIVMALE, kFigureModel);
            ASSERT_NE(ped, nullptr);
            CMatrix& m = ped->GetMatrix();
            m.right = CVector(1, 0, 0);
            m.up = CVector(0, 0, -1);
            m.at = CVector(0, 1, 0);
            m.position = CVector(0.0f, -1.1f, 1.5f);
            m.UpdateRW();
            ped->UpdateRwFrame();
            rw::Clump* clump = reinterpret_cast<rw::Clump*>(ped->m_rwObject);
            // A fresh instance holds zero offsets; the animation update keeps the bones'
            // rest offsets where no sequence moves them.
            CAnimBlendClumpData* anim = RpAnimBlendClumpGetData(clump);
            for (int32_t i = 0; anim && i < anim->numFrames; ++i) {
                const CVector& t = anim->frames[i].resetPos;
                static_cast<rw::HAnimKeyFrame*>(anim->frames[i].target)->t = {t.x, t.y, t.z};
            }
            RpAnimBlendClumpUpdateAnimations(clump, true, 0.02f);
        });
    }

    // A yellow 0.2 square in its x-z plane, held 0.2 along the right hand's x axis.
    void AttachSquare()
    {
        Frame([&] {
            rw::Geometry* g = rw::Geometry::create(4, 2, rw::Geometry::POSITIONS | rw::Geometry::LIGHT |
                                                            rw::Geometry::MODULATE, 0);
            const rw::V3d corners[4] = {{-0.1f, 0, -0.1f}, {0.1f, 0, -0.1f}, {0.1f, 0, 0.1f}, {-0.1f, 0, 0.1f}};
            for (int v = 0; v < 4; ++v)
                g->morphTargets[0].vertices[v] = corners[v];
            g->triangles[0] = {{0, 1, 2}, 0};
            g->triangles[1] = {{0, 2, 3}, 0};
            rw::Material* material = rw::Material::create();
            material->color = {255, 255, 0, 255};
            g->addMaterial(material);
            material->destroy();
            g->buildMeshes();
            g->calculateBoundingSphere();
            rw::Atomic* atomic = rw::Atomic::create();
            atomic->setFrame(rw::Frame::create());
            atomic->setGeometry(g, 0);
            atomic->setFlags(rw::Atomic::RENDER);
            g->destroy();
            object = new CObject();
            ASSERT_NE(object, nullptr);
            object->SetRwObject(reinterpret_cast<rw::Object*>(atomic));
            CWorld::Add(object);
            CPedAttachedObject& slot = ped->m_attachedObjects[0];
            slot.boneId = 6;
            slot.offset = CVector(0.2f, 0.0f, 0.0f);
            slot.scale = CVector(1.0f, 1.0f, 1.0f);
            slot.object = object;
        });
    }

    std::vector<uint8_t> Draw()
    {
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            EntityVisibility_SetCamera(camera);  // as the frame does: the peds' draw distance
            ped->PreRender();
            ped->UpdateAttachedObjects();
            ped->Render();
            if (object)
                object->Render();
            camera->endUpdate();
        });
        return Pixels();
    }

    TempDataDir data;
    CPedModelInfo* model = nullptr;
    CCivilianPed* ped = nullptr;
    CObject* object = nullptr;
    rw::Light* ambient = nullptr;
};

// Screen places (x from the left, y from the top) of points of the figure at depth 1.5:
// x = 32 - 21.3 world x, y = 32 - 21.3 (figure z - 1.1).
struct Spot {
    const char* what;
    int x, y;
    Pixel colour;
};

TEST_F(PedDraw, TheAnimationRaisesTheArmAndTheAttachedObjectFollowsTheHand)
{
    MakePed();
    AttachSquare();
    const std::vector<uint8_t> pixels = Draw();
    const Spot spots[] = {
        {"torso", 32, 28, kGreen},
        {"head", 32, 17, kBlue},
        {"raised right arm", 27, 15, kRed},
        {"where the arm rests unposed", 19, 21, kBlack},
        {"square above the raised hand", 27, 5, kYellow},
        {"where the unposed hand would hold it", 11, 21, kBlack},
    };
    for (const Spot& s : spots)
        EXPECT_TRUE(Near(PixelAt(pixels, s.x, s.y), s.colour)) << s.what;
    EXPECT_FALSE(object->m_flags.usesCollision);
}

// A removed head is scaled away before drawing; the rest of the ped stays.
TEST_F(PedDraw, APedWhoseHeadWasRemovedIsDrawnWithoutIt)
{
    MakePed();
    Frame([&] {
        ped->m_pedFlags.componentRemoved = true;
        ped->m_removedComponent = 2;
    });
    const std::vector<uint8_t> pixels = Draw();
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 17), kBlack)) << "head";
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 28), kGreen)) << "torso";
    EXPECT_TRUE(Near(PixelAt(pixels, 27, 15), kRed)) << "raised right arm";
}

// The figure's six meshes (torso, arms, head, legs) differ only in colour: they go in
// one draw, which shows the pixels of the six drawn one by one.
TEST_F(PedDraw, AWalkersMeshesInOneDrawShowThePixelsOfTheMeshesDrawnOneByOne)
{
    MakePed();
    uint32_t flags[2] = {};
    std::vector<uint8_t> pixels[2];
    for (int alone = 0; alone < 2; ++alone) {
        rw::gl3::setSkinMeshesDrawnTogether(alone == 0);
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            EntityVisibility_SetCamera(camera);
            ped->PreRender();
            ped->Render();
            flags[alone] = uint32_t(rw::gl3::currentShader ? rw::gl3::currentShader->flags : 0);
            camera->endUpdate();
        });
        rw::gl3::setSkinMeshesDrawnTogether(true);
        pixels[alone] = Pixels();
    }
    EXPECT_NE(flags[0] & rw::gl3::kShaderMeshColors, 0u);
    EXPECT_EQ(flags[1] & rw::gl3::kShaderMeshColors, 0u);
    EXPECT_TRUE(pixels[0] == pixels[1]);
    EXPECT_TRUE(Near(PixelAt(pixels[0], 32, 28), kGreen)) << "torso";
    EXPECT_TRUE(Near(PixelAt(pixels[0], 32, 17), kBlue)) << "head";
    EXPECT_TRUE(Near(PixelAt(pixels[0], 27, 15), kRed)) << "raised right arm";
}

}  // namespace
