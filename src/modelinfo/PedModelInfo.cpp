/*
 * Sets up a ped's clump and keeps a collision model of ten spheres that can be moved onto its
 * bones for hit tests. SetClump tags the frames, makes the hit model if there is none and gives
 * each atomic its render callback. The two update methods then place the spheres from the bone
 * matrices of the clump they are given. The hit model belongs to the model info, so all peds of
 * one model share it and a result holds only until the next update.
 */
#include "src/modelinfo/PedModelInfo.h"

#include <cstring>

#include "platform/rw/Core.h"
#include "platform/rw/HAnim.h"
#include "src/animation/Bones.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/RwHelper.h"
#include "streaming/ColModel.h"

// SetFrameIds gets no length, so the entry with the null name has to stay last.
const CFrameInfo kPedFrameTable[] = {
    {"Smid", 1, 0},        {"Shead", 2, 0},       {"Supperarml", 3, 0}, {"Supperarmr", 4, 0},
    {"SLhand", 5, 0},      {"SRhand", 6, 0},      {"Supperlegl", 7, 0}, {"Supperlegr", 8, 0},
    {"Sfootl", 9, 0},      {"Sfootr", 10, 0},     {"Slowerlegr", 11, 0}, {nullptr, 0, 0},
};

namespace {

// One hit sphere: the ped node it follows, the body piece it reports, and its offset from the bone
// along x and z; y takes no offset. Several spheres may report one piece, as nodes 12 and 9 both
// give piece 4.
struct PedHitSphere {
    int32_t pedNode;
    uint8_t piece;
    float x, z, radius;
};

const PedHitSphere kPedHitSpheres[kNumPedHitSpheres] = {
    {2, 6, 0.0f, 0.05f, 0.15f},  {1, 0, 0.0f, 0.15f, 0.2f},  {1, 0, 0.0f, -0.05f, 0.25f},
    {1, 1, 0.0f, -0.25f, 0.25f}, {3, 2, 0.03f, -0.05f, 0.16f}, {4, 3, -0.03f, -0.05f, 0.16f},
    {12, 4, 0.0f, 0.15f, 0.2f},  {11, 5, 0.0f, 0.15f, 0.2f},  {9, 4, 0.0f, 0.15f, 0.15f},
    {10, 5, 0.0f, 0.15f, 0.15f},
};

enum { kPedHitSurface = 17 };

// The bone matrix of a ped node, or null when the clump has no hierarchy or no such bone.
RwMatrix* PedBoneMatrix(RpClump* clump, int32_t pedNode)
{
    RpHAnimHierarchy* hier = GetClumpAnimHierarchy(clump);
    if (!hier)
        return nullptr;
    // A ped node is not a bone id: it is turned into a bone tag first, and the tag is then looked
    // up in the hierarchy, which gives -1 when it is absent.
    const int32_t index = RpHAnimIDGetIndex(hier, ConvertPedNode2BoneTag(pedNode));
    return index >= 0 ? &RpHAnimHierarchyGetMatrixArray(hier)[index] : nullptr;
}

}  // namespace

CPedModelInfo::CPedModelInfo() : CClumpModelInfo(MITYPE_PED)
{
    m_colModel = &CBuiltinColModels::ped;
    // The collision model is the shared built-in one, so this model info must not count as its
    // owner.
    m_bOwnsColModel = false;
}

CPedModelInfo::~CPedModelInfo() { delete m_hitColModel; }

void CPedModelInfo::DeleteRwObject()
{
    CClumpModelInfo::DeleteRwObject();
    delete m_hitColModel;
    // Null lets the next SetClump build a new hit model and keeps the destructor from deleting
    // this one twice.
    m_hitColModel = nullptr;
}

void CPedModelInfo::SetClump(rw::Clump* clump)
{
    CClumpModelInfo::SetClump(clump);
    SetFrameIds(kPedFrameTable);
    if (!m_hitColModel)
        CreateHitColModel();
    // Peds draw within their distance with their fade; the player's model wears the skin.
    RpAtomicCallBackRender render =
        std::strcmp(m_name, "player") == 0 ? EntityVisibility_PlayerTextureCB : EntityVisibility_PedCB;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* callback) {
            // The lambda captures nothing so that it can serve as a plain callback; the render
            // function therefore travels through the data pointer. Returning the atomic keeps the
            // iteration going.
            EntityVisibility_SetAtomicRenderCallback(atomic, reinterpret_cast<RpAtomicCallBackRender>(callback));
            return atomic;
        },
        reinterpret_cast<void*>(render));
}

// Overwrites m_hitColModel without deleting it, so call it only while that is null. All spheres
// start at the origin, and the bounds are fixed and do not follow them later.
void CPedModelInfo::CreateHitColModel()
{
    CColModel* model = new CColModel;
    if (!model) {
        DebugLog("[Error]: no collision model for the hit spheres of %s\n", m_name);
        return;
    }
    model->boundingSphere.center = CVector(0.0f, 0.0f, 0.0f);
    model->boundingSphere.radius = 2.0f;
    model->boundingBox.min = CVector(-0.5f, -0.5f, -1.2f);
    model->boundingBox.max = CVector(0.5f, 0.5f, 1.2f);
    model->spheres = static_cast<CColSphere*>(rw::engineMalloc(sizeof(CColSphere) * kNumPedHitSpheres, 0));
    // If the allocation fails the count is 0, so the loops over the spheres do nothing.
    model->numSpheres = model->spheres ? kNumPedHitSpheres : 0;
    for (int32_t i = 0; i < model->numSpheres; i++)
        model->spheres[i].Set(kPedHitSpheres[i].radius, CVector(0.0f, 0.0f, 0.0f), kPedHitSurface,
                              kPedHitSpheres[i].piece);
    model->colStoreSlot = 0;
    m_hitColModel = model;
}

CColModel* CPedModelInfo::UpdateHitSpheres(rw::Clump* clump)
{
    if (!m_hitColModel) {
        CreateHitColModel();
        return m_hitColModel;
    }
    RwMatrix invRoot;
    RwMatrixInvert(&invRoot, RwFrameGetMatrix(RpClumpGetFrame(clump)));
    for (int32_t i = 0; i < m_hitColModel->numSpheres; i++) {
        RwMatrix* bone = PedBoneMatrix(clump, kPedHitSpheres[i].pedNode);
        if (!bone)
            continue;
        RwMatrix inClump;
        RwMatrixCopy(&inClump, bone);
        // Applies the inverse root after the bone matrix, which takes the bone from world to clump
        // space. With an unrotated root at z 3.0 and the node 1 bone at z 3.7, the bone lands at
        // 0.7, and the second sphere's offset of 0.15 puts its centre at 0.85.
        RwMatrixTransform(&inClump, &invRoot, rwCOMBINEPOSTCONCAT);
        const RwV3d origin = {0.0f, 0.0f, 0.0f};
        RwV3d at;
        RwV3dTransformPoints(&at, &origin, 1, &inClump);
        m_hitColModel->spheres[i].center = CVector(at.x + kPedHitSpheres[i].x, at.y, at.z + kPedHitSpheres[i].z);
    }
    return m_hitColModel;
}

CColModel* CPedModelInfo::UpdateHitSpheresForClump(rw::Clump* clump)
{
    if (!m_hitColModel)
        CreateHitColModel();
    if (!m_hitColModel)
        return nullptr;
    for (int32_t i = 0; i < m_hitColModel->numSpheres; i++) {
        RwMatrix* bone = PedBoneMatrix(clump, kPedHitSpheres[i].pedNode);
        // A sphere whose bone is missing keeps the centre it had.
        if (!bone)
            continue;
        m_hitColModel->spheres[i].center =
            CVector(bone->pos.x + kPedHitSpheres[i].x, bone->pos.y, bone->pos.z + kPedHitSpheres[i].z);
    }
    return m_hitColModel;
}
