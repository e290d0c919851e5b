/*
 * Each clump carries one pointer in a plugin slot, which the init calls fill with a list head for
 * running associations and an array of records, one per animated frame or bone. A record's index
 * is also its index in each association's node array, so both must keep the same order. The
 * per-frame update fades the associations, sets their time steps, walks records and nodes
 * together, writes each mix through the record's target and then advances time.
 * RpAnimBlendPluginAttach has to succeed first, as without a live slot the data lookup returns
 * null.
 */
#include "src/animation/RpAnimBlend.h"

// 1. The clump extension and its data  2. Initialisation  3. Frame and association
// queries  4. The per-frame update: blending, mixing and root movement

#include <cstring>
#include <new>
#include <vector>
#include <strings.h>

#include "platform/rw/HAnim.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/Bones.h"
#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "src/fakerw/fake.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/RwHelper.h"

namespace {

int32_t gAnimBlendClumpOffset = -1;

// 1. The clump extension

CAnimBlendClumpData*& AnimBlendDataOf(void* clump)
{
    return *static_cast<CAnimBlendClumpData**>(rw::pluginData(clump, gAnimBlendClumpOffset));
}

void* AnimBlendConstruct(void* clump, int32_t, int32_t)
{
    AnimBlendDataOf(clump) = nullptr;
    return clump;
}

void* AnimBlendDestruct(void* clump, int32_t, int32_t)
{
    CAnimBlendClumpData*& data = AnimBlendDataOf(clump);
    if (data) {
        // The head is read again on each pass, so the loop ends only because deleting an
        // association takes it out of the list.
        while (data->link.next)
            delete CAnimBlendAssociation::FromLink(data->link.next);
        delete data;
        data = nullptr;
    }
    return clump;
}

void* AnimBlendCopy(void* dst, const void*, int32_t, int32_t) { return dst; }  // clones start without data

bool AnimBlendExtensionLive()
{
    // The engine forgets registrations when it terminates.
    return gAnimBlendClumpOffset >= 0 &&
           rw::getPluginOffset(rw::PLUGINKIND_CLUMP, kAnimBlendClumpPluginId) == gAnimBlendClumpOffset;
}

}  // namespace

CAnimBlendClumpData::~CAnimBlendClumpData()
{
    link.Remove();
    SetNumberOfFrames(0);
}

void CAnimBlendClumpData::SetNumberOfFrames(int32_t n)
{
    // Records are raw storage aligned to 64 bytes, as their type demands, so the release must name
    // the same alignment. New ones hold garbage until an init function fills them; a negative n
    // leaves an empty array.
    if (frames)
        ::operator delete[](frames, std::align_val_t(64));
    frames = nullptr;
    numFrames = n > 0 ? n : 0;
    if (numFrames)
        frames = static_cast<AnimBlendFrameData*>(
            ::operator new[](sizeof(AnimBlendFrameData) * size_t(numFrames), std::align_val_t(64)));
}

void CAnimBlendClumpData::ForAllFrames(void (*fn)(AnimBlendFrameData* frame, void* data), void* data)
{
    for (int32_t i = 0; i < numFrames; i++)
        fn(&frames[i], data);
}

bool RpAnimBlendPluginAttach()
{
    const int32_t offset = RpClumpRegisterPlugin(int32_t(sizeof(CAnimBlendClumpData*)), kAnimBlendClumpPluginId,
                                                 AnimBlendConstruct, AnimBlendDestruct, AnimBlendCopy);
    if (offset < 0)
        return false;
    gAnimBlendClumpOffset = offset;
    return true;
}

CAnimBlendClumpData* RpAnimBlendClumpGetData(rw::Clump* clump)
{
    if (!clump || !AnimBlendExtensionLive())
        return nullptr;
    return AnimBlendDataOf(clump);
}

bool RpAnimBlendClumpIsInitialized(rw::Clump* clump) { return RpAnimBlendClumpGetData(clump) != nullptr; }

// 2. Initialisation

namespace {

CAnimBlendClumpData* AnimBlendCreateData(rw::Clump* clump)
{
    if (!AnimBlendExtensionLive()) {
        DebugLog("[Error]: clump animation extension is not registered\n");
        return nullptr;
    }
    CAnimBlendClumpData*& data = AnimBlendDataOf(clump);
    if (data)
        AnimBlendDestruct(clump, 0, 0);
    data = new CAnimBlendClumpData;
    return data;
}

RwFrame* AnimBlendCountFrames(RwFrame* frame, void* data)
{
    ++*static_cast<int32_t*>(data);
    RwFrameForAllChildren(frame, AnimBlendCountFrames, data);
    return frame;
}

RwFrame* AnimBlendAssignFrames(RwFrame* frame, void* data)
{
    // data points at the caller's cursor, which all levels of the recursion advance. The walk is
    // the same as in AnimBlendCountFrames, so it fills exactly the counted records: children A
    // (with child A1) and B give A, A1, B.
    AnimBlendFrameData*& next = *static_cast<AnimBlendFrameData**>(data);
    next->target = frame;
    next->flags = 0;
    next->nodeId = 0;
    const RwV3d* pos = RwMatrixGetPos(RwFrameGetMatrix(frame));
    next->resetPos = CVector(pos->x, pos->y, pos->z);
    ++next;
    RwFrameForAllChildren(frame, AnimBlendAssignFrames, data);
    return frame;
}

}  // namespace

void RpAnimBlendClumpInitNotSkinned(rw::Clump* clump)
{
    CAnimBlendClumpData* data = AnimBlendCreateData(clump);
    if (!data)
        return;
    int32_t count = 0;
    RwFrame* root = RpClumpGetFrame(clump);
    if (root)
        RwFrameForAllChildren(root, AnimBlendCountFrames, &count);
    data->SetNumberOfFrames(count);
    AnimBlendFrameData* next = data->frames;
    if (root && count)
        RwFrameForAllChildren(root, AnimBlendAssignFrames, &next);
    // The root record is the first frame below the clump's own frame, which itself has no record.
    if (count)
        data->frames[0].flags |= kAnimFrameRoot;
}

void RpAnimBlendClumpInitSkinned(rw::Clump* clump)
{
    CAnimBlendClumpData* data = AnimBlendCreateData(clump);
    if (!data)
        return;
    // Set before the checks, so after a failed one the clump still counts as initialised, with no
    // records for queries or updates to visit.
    data->skinned = true;
    RpAtomic* atomic = FindFirstAtomic(clump);
    if (!atomic) {
        AssertFailed("atomic", "src/animation/RpAnimBlend", 157, "RpAnimBlendClumpInitSkinned");
        return;
    }
    RpSkin* skin = RpSkinGetSkinData(RpAtomicGetGeometry(atomic));
    if (!skin) {
        AssertFailed("skin", "src/animation/RpAnimBlend", 159, "RpAnimBlendClumpInitSkinned");
        return;
    }
    const int32_t numBones = int32_t(RpSkinGetNumBones(skin));
    RpHAnimHierarchy* hier = RwHelper_GetAnimHierarchyFromClump(clump);
    if (!hier) {
        AssertFailed("hier", "src/animation/RpAnimBlend", 163, "RpAnimBlendClumpInitSkinned");
        return;
    }
    // Records only for bones the hierarchy has a keyframe slot for.
    data->SetNumberOfFrames(numBones < hier->numNodes ? numBones : hier->numNodes);
    // The callee is handed no size, so the table holds at least 64 entries and grows with the bone
    // count; entries it does not fill stay at the origin.
    std::vector<RwV3d> positions(size_t(numBones > 64 ? numBones : 64), RwV3d{0.0f, 0.0f, 0.0f});
    SkinGetBonePositionsToTable(clump, positions.data());
    for (int32_t i = 0; i < data->numFrames; i++) {
        AnimBlendFrameData& frame = data->frames[i];
        frame.flags = 0;
        frame.nodeId = hier->nodeInfo[i].id;
        frame.resetPos = CVector(positions[size_t(i)].x, positions[size_t(i)].y, positions[size_t(i)].z);
        frame.target = &hier->interpolated[i];
    }
    if (data->numFrames)
        data->frames[0].flags |= kAnimFrameRoot;
}

void RpAnimBlendClumpInit(rw::Clump* clump)
{
    if (RwHelper_IsClumpSkinned(clump))
        RpAnimBlendClumpInitSkinned(clump);
    else
        RpAnimBlendClumpInitNotSkinned(clump);
}

// 3. Queries

AnimBlendFrameData* RpAnimBlendClumpFindFrame(rw::Clump* clump, const char* name)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data || !name)
        return nullptr;
    AnimBlendFrameData* found = nullptr;
    for (int32_t i = 0; i < data->numFrames; i++) {
        AnimBlendFrameData& frame = data->frames[i];
        const char* frameName = data->skinned ? ConvertBoneTag2BoneName(frame.nodeId) : NodeName_GetName(frame.GetFrame());
        // Sequence names may fill all 24 bytes without a terminator.
        if (frameName && strncasecmp(frameName, name, 24) == 0)
            found = &frame;
    }
    return found;
}

AnimBlendFrameData* RpAnimBlendClumpFindFrameById(rw::Clump* clump, int32_t id)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        return nullptr;
    // As in the search by name, the last match wins. RpAnimBlendClumpInitNotSkinned gives its
    // records id 0, so ids tell bones apart on skinned clumps only.
    AnimBlendFrameData* found = nullptr;
    for (int32_t i = 0; i < data->numFrames; i++)
        if (data->frames[i].nodeId == id)
            found = &data->frames[i];
    return found;
}

void RpAnimBlendClumpFillFrameArray(rw::Clump* clump, AnimBlendFrameData** frames)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        return;
    if (data->skinned) {
        RpHAnimHierarchy* hier = RwHelper_GetAnimHierarchyFromClump(clump);
        // Entries 1 to 18 are written and entry 0 is left alone, so the array needs 19 places.
        // Node 1 maps to tag 3, whose hierarchy index picks the record; a tag without a record
        // gives null.
        for (int32_t node = 1; node <= 18 && hier; node++) {
            const int32_t index = RpHAnimIDGetIndex(hier, ConvertPedNode2BoneTag(node));
            frames[node] = index >= 0 && index < data->numFrames ? &data->frames[index] : nullptr;
        }
        return;
    }
    // A plain clump fills just the entries its frames' hierarchy ids name and leaves the others as
    // the caller had them; of two frames with one id the later stays.
    for (int32_t i = 0; i < data->numFrames; i++)
        frames[EntityVisibility_GetFrameHierarchyId(data->frames[i].GetFrame())] = &data->frames[i];
}

CAnimBlendAssociation* RpAnimBlendClumpGetAssociation(rw::Clump* clump, uint32_t animId)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        return nullptr;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
        if (uint32_t(a->animId) == animId)
            return a;
    return nullptr;
}

CAnimBlendAssociation* RpAnimBlendGetNextAssociationByFlag(CAnimBlendAssociation* association, uint32_t mask)
{
    // Starts behind the given association, so that a caller can take the first hit from
    // RpAnimBlendClumpGetAssociationByFlag and step through the rest. A mask of 0 matches nothing
    // here, whereas the bulk calls below take 0 as all.
    for (CAnimBlendAssociation* a = association->GetNext(); a; a = a->GetNext())
        if (a->flags & mask)
            return a;
    return nullptr;
}

CAnimBlendAssociation* RpAnimBlendClumpGetAssociationByFlag(rw::Clump* clump, uint32_t mask)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        return nullptr;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
        if (a->flags & mask)
            return a;
    return nullptr;
}

CAnimBlendAssociation* RpAnimBlendClumpGetFirstAssociation(rw::Clump* clump)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data || data->numFrames == 0)
        return nullptr;
    return CAnimBlendAssociation::FromLink(data->link.next);
}

void RpAnimBlendClumpSetBlendDeltas(rw::Clump* clump, uint32_t mask, float delta)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        return;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
        if (mask == 0 || (a->flags & mask))
            a->blendDelta = delta;
}

void RpAnimBlendClumpRemoveAssociations(rw::Clump* clump, uint32_t mask)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        return;
    CAnimBlendAssociation* next;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = next) {
        next = a->GetNext();
        if (mask == 0 || (a->flags & mask))
            delete a;
    }
}

void RpAnimBlendClumpRemoveAllAssociations(rw::Clump* clump) { RpAnimBlendClumpRemoveAssociations(clump, 0); }

// 4. The per-frame update

namespace {

enum { kAnimBlendMaxMixed = 11 };

// The mixed associations' node arrays, advanced in lockstep with the frame records.
struct AnimBlendUpdateData {
    bool foundNonMovement;
    // One place more than the mix limit, for the null that ends each walk over the cursors.
    CAnimBlendNode* nodes[kAnimBlendMaxMixed + 1];
};

// Set at the start of each update and read by the record functions below to reach rootOffsetOut. A
// nested update would redirect the outer one.
CAnimBlendClumpData* gAnimBlendCurrentData;

// Has to run once per record, even one whose nodes are all without a sequence; a skipped call
// would feed the next record the wrong bone's nodes.
void AnimBlendAdvanceCursors(AnimBlendUpdateData& u)
{
    for (int32_t k = 0; u.nodes[k]; k++)
        u.nodes[k]++;
}

float AnimBlendWeight(const AnimBlendUpdateData& u)
{
    if (!u.foundNonMovement)
        return 1.0f;
    // Partial associations that drive this record take their share first: blend amounts of 0.2 and
    // 0.1 leave 0.7. One without a sequence here takes nothing.
    float partialSum = 0.0f;
    for (int32_t k = 0; u.nodes[k]; k++)
        if (u.nodes[k]->sequence && (u.nodes[k]->association->flags & ASSOC_PARTIAL))
            partialSum += u.nodes[k]->association->blendAmount;
    return 1.0f - partialSum;
}

void AnimBlendMixRotation(CQuaternion& sum, const CQuaternion& q)
{
    // q and -q stand for the same rotation, so a quaternion pointing away from the sum is
    // subtracted; adding it would let the two cancel out. The zero sum at the start gives a dot
    // product of 0 and so a plain add.
    if (sum.x * q.x + sum.y * q.y + sum.z * q.z + sum.w * q.w < 0.0f)
        sum = CQuaternion(sum.x - q.x, sum.y - q.y, sum.z - q.z, sum.w - q.w);
    else
        sum = CQuaternion(sum.x + q.x, sum.y + q.y, sum.z + q.z, sum.w + q.w);
}

void AnimBlendNormaliseIfLong(CQuaternion& q)
{
    // Any length but zero is normalised. A record no node drove still has the zero sum, and
    // dividing by its length must not happen.
    if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w != 0.0f)
        q.Normalise();
}

// Writes the mixed rotation (unless the record keeps its own) and, when given, the
// translation into the record's target.
void AnimBlendWrite(AnimBlendFrameData& frame, bool skinned, CQuaternion rot, const CVector* trans)
{
    if (skinned) {
        rw::HAnimKeyFrame* key = static_cast<rw::HAnimKeyFrame*>(frame.target);
        if (!(frame.flags & kAnimFrameIgnoreRotation)) {
            AnimBlendNormaliseIfLong(rot);
            key->q = rw::Quat{rot.x, rot.y, rot.z, rot.w};
        }
        if (trans && !(frame.flags & kAnimFrameIgnoreTranslation))
            key->t = rw::V3d{trans->x, trans->y, trans->z};
        return;
    }
    RwMatrix* m = RwFrameGetMatrix(frame.GetFrame());
    if (!(frame.flags & kAnimFrameIgnoreRotation)) {
        AnimBlendNormaliseIfLong(rot);
        // The identity also clears the position, so the translation has to be written after this
        // block.
        RwMatrixSetIdentity(m);
        CMatrix rows;
        rot.ToMatrix(rows);
        m->right = rw::V3d{rows.right.x, rows.right.y, rows.right.z};
        m->up = rw::V3d{rows.up.x, rows.up.y, rows.up.z};
        m->at = rw::V3d{rows.at.x, rows.at.y, rows.at.z};
    }
    if (trans && !(frame.flags & kAnimFrameIgnoreTranslation))
        m->pos = rw::V3d{trans->x, trans->y, trans->z};
    RwMatrixMarkChanged(m);
}

// The root: movement of root-moving associations goes to the clump's root output, the
// bone keeps its rest position plus the other associations' translation.
void AnimBlendUpdateRoot(AnimBlendFrameData& frame, AnimBlendUpdateData& u, bool skinned, bool planarOnly = false)
{
    const bool threeD = !planarOnly && (frame.flags & kAnimFrameRoot3d) != 0;
    const float weight = AnimBlendWeight(u);
    // Planar roots take x only from associations that ask for it.
    auto mask = [threeD](const CAnimBlendAssociation* a, CVector v) {
        if (!threeD) {
            v.z = 0.0f;
            if (!(a->flags & ASSOC_HAS_X_TRANSLATION))
                v.x = 0.0f;
        }
        return v;
    };
    CVector start(0.0f, 0.0f, 0.0f), current(0.0f, 0.0f, 0.0f), end(0.0f, 0.0f, 0.0f), total(0.0f, 0.0f, 0.0f);
    CQuaternion rot(0.0f, 0.0f, 0.0f, 0.0f);
    bool anyWrapped = false;
    // start sums the translations before the nodes are stepped, so this loop must be finished
    // before the first Update. The movement of the step is current - start, plus end for loops
    // that wrapped: from 0.9 to 0.1 with an end of 1.0 gives 0.1 - 0.9 + 1.0 = 0.2.
    for (int32_t k = 0; u.nodes[k]; k++) {
        CAnimBlendNode* node = u.nodes[k];
        if (node->sequence && node->sequence->HasTranslation() && (node->association->flags & ASSOC_HAS_TRANSLATION)) {
            CVector p;
            node->GetCurrentTranslation(p, weight);
            start += mask(node->association, p);
        }
    }
    for (int32_t k = 0; u.nodes[k]; k++) {
        CAnimBlendNode* node = u.nodes[k];
        if (!node->sequence)
            continue;
        CVector t;
        CQuaternion q;
        const bool wrapped = node->Update(t, q, weight);
        AnimBlendMixRotation(rot, q);
        if (!node->sequence->HasTranslation())
            continue;
        total += t;
        if (node->association->flags & ASSOC_HAS_TRANSLATION) {
            current += mask(node->association, t);
            if (wrapped) {
                CVector e;
                node->GetEndTranslation(e, weight);
                end += mask(node->association, e);
                anyWrapped = true;
            }
        }
    }
    AnimBlendAdvanceCursors(u);
    // What goes to the root output is taken out of the bone, or the movement would show twice.
    // Parts that the mask zeroed, such as z on a planar root, stay in the bone.
    CVector bone = total - current + frame.resetPos;
    if (!(frame.flags & kAnimFrameIgnoreTranslation)) {
        CVector out = current - start;
        if (anyWrapped)
            out += end;
        CVector* root = gAnimBlendCurrentData->rootOffsetOut;
        if (threeD) {
            *root = out;
        } else {
            root->x = out.x;
            root->y = out.y;
            // The rest height fades out as the root goes down.
            const float z = total.z;
            // Between -0.8 and -0.4 the factor 2.5z + 2 runs from 0 to 1, so the three cases join
            // without a jump: z = -0.6 with a rest height of 1.0 gives -0.6 + 0.5 = -0.1.
            if (z < -0.8f)
                bone.z = z;
            else if (z < -0.4f)
                bone.z = z + (2.5f * z + 2.0f) * frame.resetPos.z;
            else
                bone.z = z + frame.resetPos.z;
        }
    }
    AnimBlendWrite(frame, skinned, rot, &bone);
}

void AnimBlendUpdateFrame(AnimBlendFrameData& frame, AnimBlendUpdateData& u, bool skinned)
{
    // Without a place to put the movement, the root is blended like any other record and the
    // movement stays in the bone.
    if ((frame.flags & kAnimFrameRoot) && gAnimBlendCurrentData->rootOffsetOut) {
        AnimBlendUpdateRoot(frame, u, skinned);
        return;
    }
    const float weight = AnimBlendWeight(u);
    CVector total(0.0f, 0.0f, 0.0f);
    CQuaternion rot(0.0f, 0.0f, 0.0f, 0.0f);
    float boneBlend = 0.0f;
    for (int32_t k = 0; u.nodes[k]; k++) {
        CAnimBlendNode* node = u.nodes[k];
        if (!node->sequence)
            continue;
        CVector t;
        CQuaternion q;
        node->Update(t, q, weight);
        AnimBlendMixRotation(rot, q);
        if (node->sequence->HasTranslation()) {
            total += t;
            boneBlend += node->association->blendAmount;
        }
    }
    AnimBlendAdvanceCursors(u);
    // On a skinned clump the translation replaces the rest position by its blend share: boneBlend
    // 0.25 takes a quarter of total and three quarters of rest, and a record without translation
    // keys stays at rest. On a plain clump it is an offset from the rest position.
    const CVector trans = skinned ? total * boneBlend + frame.resetPos * (1.0f - boneBlend) : total + frame.resetPos;
    AnimBlendWrite(frame, skinned, rot, &trans);
}

}  // namespace

void RpAnimBlendClumpUpdateAnimations(rw::Clump* clump, bool onScreen, float dt)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        return;
    gAnimBlendCurrentData = data;
    if (!data->link.next)
        return;

    AnimBlendUpdateData u;
    u.foundNonMovement = false;
    int32_t numMixed = 0;
    float cycleSum = 0.0f, weightSum = 0.0f;
    CAnimBlendAssociation* next;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = next) {
        // The successor is read first and the association is not touched after a false result,
        // which leaves UpdateBlend free to end it.
        next = a->GetNext();
        if (!a->UpdateBlend(dt))
            continue;
        if (!a->hierarchy->m_sequences) {
            DebugLog("[Debug]: anim %.24s is not loaded\n", a->hierarchy->m_name);
            continue;
        }
        a->hierarchy->EnsureUncompressed();
        // Associations past the limit are left out of the mix, yet they still count for the sync
        // sums and their time runs on.
        if (numMixed < kAnimBlendMaxMixed)
            u.nodes[numMixed++] = a->nodes;
        if (a->flags & ASSOC_MOVEMENT) {
            if (a->speed != 0.0f)
                cycleSum += a->hierarchy->m_totalLength / a->speed * a->blendAmount;
            weightSum += a->blendAmount;
        } else {
            u.foundNonMovement = true;
        }
    }
    // The blended cycle rate, handed to every association. A 1.0 s walk and a 0.5 s run at blend
    // 0.5 each give cycleSum 0.75 and weightSum 1.0, so 1.33 cycles per second.
    const float syncFactor = cycleSum == 0.0f ? 1.0f : weightSum / cycleSum;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
        a->UpdateTimeStep(dt, syncFactor);
    u.nodes[numMixed] = nullptr;

    if (data->numFrames > 0) {
        if (!onScreen) {
            // Only the root moves; every other node is re-placed when seen again.
            if ((data->frames[0].flags & kAnimFrameRoot) && data->rootOffsetOut)
                AnimBlendUpdateRoot(data->frames[0], u, data->skinned, true);
            data->frames[0].flags |= kAnimFrameUpdatedOffscreen;
        } else {
            // Kept in record 0 but true for the whole clump. While it was offscreen no node but
            // the root's was stepped, so the others have to search their key frame anew; this
            // indexes from record 0 and must therefore run before the cursors advance.
            if (data->frames[0].flags & kAnimFrameUpdatedOffscreen) {
                for (int32_t k = 0; k < numMixed; k++)
                    for (int32_t i = 0; i < data->numFrames; i++) {
                        if ((data->frames[i].flags & kAnimFrameRoot) && data->rootOffsetOut)
                            continue;
                        CAnimBlendNode& node = u.nodes[k][i];
                        if (node.sequence)
                            node.FindKeyFrame(node.association->currentTime - node.association->timeStep);
                    }
            }
            for (int32_t i = 0; i < data->numFrames; i++)
                AnimBlendUpdateFrame(data->frames[i], u, data->skinned);
            data->frames[0].flags &= ~kAnimFrameUpdatedOffscreen;
        }
    }

    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = next) {
        next = a->GetNext();
        // Time moves on after the mix, because the cursors point into the associations' node
        // arrays and must not outlive them.
        a->UpdateTime();
    }
    // Frame matrices were changed in place, so the hierarchy is marked for its world matrices to
    // be recomputed.
    if (RwFrame* root = RpClumpGetFrame(clump))
        RwFrameUpdateObjects(root);
}
