/*
 * Keeps one loaded clump per model as a template and clones it for each instance. SetClump takes a
 * reference on the texture dictionary and on the anim block, and DeleteRwObject gives both back.
 * The block's name is held as text until ResolveAnimBlockName turns it into an index; until then
 * GetAnimBlockIndex gives -1, so resolving has to come before SetClump for the block to be
 * counted. The frame functions share one tree search and differ only in their match test.
 */
#include "src/modelinfo/ClumpModelInfo.h"

// 1. Loading and releasing the clump  2. Instances  3. Anim block names  4. Frames

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/rw/Frame.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/AnimManager.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/RwHelper.h"

namespace {

// Callback for RpClumpForAllAtomics: the hierarchy travels in the untyped argument, and returning
// the atomic lets the iteration go on.
RpAtomic* ClumpInfoSetSkinHierarchy(RpAtomic* atomic, void* hier)
{
    RpSkinAtomicSetHAnimHierarchy(atomic, static_cast<RpHAnimHierarchy*>(hier));
    return atomic;
}

// Depth first below the root, each frame before its children; stops at the first match.
template <typename Match>
rw::Frame* ClumpInfoSearch(rw::Frame* first, Match& match)
{
    // Siblings are walked in the loop and children by recursion. The match object is passed by
    // reference, so one object sees the whole search.
    for (rw::Frame* f = first; f; f = f->next) {
        if (match(f))
            return f;
        if (rw::Frame* found = ClumpInfoSearch(f->child, match))
            return found;
    }
    return nullptr;
}

// A null on either side is never equal, so a frame without a name cannot match.
bool ClumpInfoNamesEqual(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace

void ClumpModelInfo_NormaliseBoneWeights(float* weights, int32_t numVertices)
{
    for (int32_t v = 0; v < numVertices; v++) {
        // Weights are packed four to a vertex. The sum is taken before any of them changes: 0.5,
        // 0.25, 0.25, 0.25 sum to 1.25 and become 0.4, 0.2, 0.2, 0.2.
        float* w = weights + 4 * v;
        const float sum = w[0] + w[1] + w[2] + w[3];
        if (sum == 0.0f)
            continue;  // an unweighted vertex stays as it is
        for (int i = 0; i < 4; i++)
            w[i] /= sum;
    }
}

CClumpModelInfo::~CClumpModelInfo() { free(m_animBlockName); }

// 1. Loading and releasing

void CClumpModelInfo::SetClump(rw::Clump* clump)
{
    m_clump = clump;
    EntityVisibility_SetClumpModelInfo(clump, this);
    // Both references are taken ahead of the skin test, because an unskinned clump returns there
    // and still has to be balanced by DeleteRwObject.
    AddTexDictionaryRef();
    if (GetAnimBlockIndex() != -1)
        ModelInfoServices_AddAnimBlockRef(GetAnimBlockIndex());
    if (!RwHelper_IsClumpSkinned(clump))
        return;
    // A missing hierarchy is reported but does not end the function; the weights are still
    // normalised below.
    RpHAnimHierarchy* hier = GetClumpAnimHierarchy(clump);
    if (!hier)
        AssertFailed("hier", "src/modelinfo/ClumpModelInfo", 104, "SetClump");
    else
        RpClumpForAllAtomics(clump, ClumpInfoSetSkinHierarchy, hier);
    RpAtomic* skinAtomic = FindFirstAtomic(clump);
    if (!skinAtomic) {
        AssertFailed("skinAtomic", "src/modelinfo/ClumpModelInfo", 108, "SetClump");
        return;
    }
    if (rw::Skin* skin = RpSkinGetSkinData(RpAtomicGetGeometry(skinAtomic)))
        ClumpModelInfo_NormaliseBoneWeights(skin->weights, skin->numVertices);
    if (hier)
        RpHAnimHierarchySetFlags(hier, rw::HAnimHierarchy::UPDATEMODELLINGMATRICES | rw::HAnimHierarchy::UPDATELTMS);
}

void CClumpModelInfo::DeleteRwObject()
{
    // With no clump there are no references to give back, so a repeated call does not drop them
    // twice.
    if (!m_clump)
        return;
    RpClumpDestroy(m_clump);
    m_clump = nullptr;
    RemoveTexDictionaryRef();
    // The index must be the one SetClump saw. Setting a new block name while the clump is loaded
    // would make it -1 here and leave the block's reference standing.
    if (GetAnimBlockIndex() != -1)
        ModelInfoServices_RemoveAnimBlockRef(GetAnimBlockIndex());
}

// 2. Instances

rw::Object* CClumpModelInfo::CreateInstance()
{
    if (!m_clump)
        return nullptr;
    RpClump* clone = RpClumpClone(m_clump);
    if (!clone)
        return nullptr;
    if (RwHelper_IsClumpSkinned(clone)) {
        // The atomics are pointed at the clone's own hierarchy, so each instance is posed
        // separately from the template.
        RpHAnimHierarchy* hier = GetClumpAnimHierarchy(clone);
        if (!hier) {
            AssertFailed("hier", "src/modelinfo/ClumpModelInfo", 43, "CreateInstance");
        } else {
            RpClumpForAllAtomics(clone, ClumpInfoSetSkinHierarchy, hier);
            // The hierarchy copies the keyframes and never reads the animation again.
            if (RpHAnimAnimation* identity = RwHelper_CreateIdentityAnimation(hier)) {
                RpHAnimHierarchySetCurrentAnim(hier, identity);
                // Cleared before the animation is destroyed, so the hierarchy is not left pointing
                // at freed memory.
                hier->currentAnim = nullptr;
                RpHAnimAnimationDestroy(identity);
            }
            RpHAnimHierarchySetFlags(hier, rw::HAnimHierarchy::UPDATEMODELLINGMATRICES | rw::HAnimHierarchy::UPDATELTMS);
        }
    }
    if (m_hasAnimation) {
        RpAnimBlendClumpInit(clone);
        // The animation is looked up under the model's own name in its anim block. If there is
        // none, the clone is still set up for blending but starts with nothing playing.
        CAnimBlendHierarchy* anim = CAnimManager::GetAnimation(m_name, CAnimManager::GetAnimBlock(GetAnimBlockIndex()));
        if (anim)
            CAnimManager::BlendAnimationByHierarchy(clone, anim, ASSOC_REPEAT, 1.0f);
    }
    // Kinds derived from clumps, such as peds and vehicles, carry another type and skip this.
    if (m_type == MITYPE_CLUMP)
        ModelInfoServices_SetupClumpPipelines(clone);
    return reinterpret_cast<rw::Object*>(clone);
}

rw::Object* CClumpModelInfo::CreateInstanceAt(const rw::Matrix& matrix)
{
    if (!m_clump)
        return nullptr;
    // A virtual call, so a derived class that overrides CreateInstance has its own version used
    // here too.
    RpClump* clone = reinterpret_cast<RpClump*>(CreateInstance());
    if (!clone)
        return nullptr;
    RwMatrix* root = RwFrameGetMatrix(RpClumpGetFrame(clone));
    *root = matrix;
    // Writing through the matrix pointer tells the engine nothing; without this mark the frame's
    // world matrix could stay out of date.
    RwMatrixMarkChanged(root);
    if (m_type == MITYPE_CLUMP)
        ModelInfoServices_SetupClumpPipelines(clone);
    return reinterpret_cast<rw::Object*>(clone);
}

rw::Object* CClumpModelInfo::GetRwObject() { return reinterpret_cast<rw::Object*>(m_clump); }

// 3. Anim block names

void CClumpModelInfo::SetAnimBlockName(const char* name)
{
    // A null or "null" name leaves any name set earlier in place.
    if (!name || strcasecmp(name, "null") == 0)
        return;
    free(m_animBlockName);
    m_animBlockName = strdup(name);
}

void CClumpModelInfo::ResolveAnimBlockName()
{
    if (!m_animBlockName)
        return;
    m_animBlock = ModelInfoServices_GetAnimBlockIndex(m_animBlockName);
    free(m_animBlockName);
    // Clearing the name is what makes GetAnimBlockIndex start returning the resolved index.
    m_animBlockName = nullptr;
}

// 4. Frames

void CClumpModelInfo::SetFrameIds(const CFrameInfo* table)
{
    if (!m_clump)
        return;
    for (const CFrameInfo* row = table; row->name; row++) {
        if (row->flags & 1)
            continue;
        // Id 0 means not yet tagged. Skipping tagged frames lets rows repeat a name: with two
        // frames called "wheel" and two rows giving ids 3 and 4, the first row tags the first
        // frame and the second row passes over it to the other.
        auto unnamed = [row](rw::Frame* f) {
            return EntityVisibility_GetFrameHierarchyId(f) == 0 && ClumpInfoNamesEqual(NodeName_GetName(f), row->name);
        };
        // The search starts at the root's child, so the root itself is never tagged. A row that
        // finds no frame is passed over silently.
        if (rw::Frame* frame = ClumpInfoSearch(RpClumpGetFrame(m_clump)->child, unnamed))
            EntityVisibility_SetFrameHierarchyId(frame, row->hierId);
    }
}

rw::Frame* CClumpModelInfo::FindFrameByName(rw::Clump* clump, const char* name)
{
    auto named = [name](rw::Frame* f) { return ClumpInfoNamesEqual(NodeName_GetName(f), name); };
    return clump && RpClumpGetFrame(clump) ? ClumpInfoSearch(RpClumpGetFrame(clump)->child, named) : nullptr;
}

rw::Frame* CClumpModelInfo::FindFrameById(rw::Clump* clump, int32_t id)
{
    // Asking for id 0 finds the first untagged frame below the root.
    auto withId = [id](rw::Frame* f) { return EntityVisibility_GetFrameHierarchyId(f) == id; };
    return clump && RpClumpGetFrame(clump) ? ClumpInfoSearch(RpClumpGetFrame(clump)->child, withId) : nullptr;
}

// A frame whose id lies past the count slots is left out.
void CClumpModelInfo::FillFrameArray(rw::Clump* clump, rw::Frame** frames, int32_t count)
{
    // The match always answers false, so the search visits the whole tree instead of stopping at a
    // hit. With count 5, ids 1 to 4 are stored; slots for which no frame is found keep what the
    // caller put there.
    auto fill = [frames, count](rw::Frame* f) {
        const int32_t id = EntityVisibility_GetFrameHierarchyId(f);
        if (id > 0 && id < count)
            frames[id] = f;
        return false;
    };
    if (clump && RpClumpGetFrame(clump))
        ClumpInfoSearch(RpClumpGetFrame(clump)->child, fill);
}
