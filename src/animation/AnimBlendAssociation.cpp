/*
 * Plays key-framed animations by moving one node per clump frame along its sequence and weighting
 * the result by the association's blend amount. Init binds nodes to sequences, and SetCurrentTime
 * or Start must then place them on key frames before they can be updated. UpdateTimeStep sets the
 * step that both the nodes' Update and the association's UpdateTime consume, so nodes and
 * association keep separate clocks fed by the same step. UpdateBlend moves the blend amount and
 * may end the association's life.
 */
#include "src/animation/AnimBlendAssociation.h"

// 1. Nodes: key-frame placement and interpolation  2. Associations

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/RpAnimBlend.h"

static_assert(offsetof(CAnimBlendAssociation, link) == 0, "the list casts links to associations");

// 1. Nodes

void CAnimBlendNode::Init()
{
    theta = 0.0f;
    invSin = 0.0f;
    frameA = frameB = -1;
    remainingTime = 0.0f;
    sequence = nullptr;
    association = nullptr;
}

// Caches the angle between the two current key rotations and the inverse of its sine, so Update
// can slerp without recomputing them. It has to run again whenever frameA or frameB moves to
// another pair.
void CAnimBlendNode::CalcDeltas()
{
    if (!(sequence->m_flags & kAnimSeqHasRotation))
        return;
    const CQuaternion& a = sequence->GetAnyKeyFrame(frameA)->rotation;
    const CQuaternion& b = sequence->GetAnyKeyFrame(frameB)->rotation;
    const float cos = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Rounding can push the dot product of two equal unit quaternions just above 1, where acos
    // gives NaN.
    theta = std::acos(std::min(cos, 1.0f));
    invSin = theta == 0.0f ? 0.0f : 1.0f / std::sin(theta);
}

// Places the node at time t, with frameA the key being approached and frameB the one left behind.
// A key's deltaTime is the time from its predecessor to it: with deltas 0, 0.5, 0.5 and t 0.7, the
// walk ends at frameB 1, frameA 2 and remainingTime 0.3. False means there are no keys or t lies
// past the end of a sequence that does not loop.
bool CAnimBlendNode::FindKeyFrame(float t)
{
    const int32_t n = sequence->m_numFrames;
    if (n < 1)
        return false;
    frameA = frameB = 0;
    if (n == 1) {
        remainingTime = 0.0f;
        CalcDeltas();
        return true;
    }
    frameA = 1;
    // One full pass of the loop's key-frame times; a loop of no length cannot advance t.
    float cycle = 0.0f;
    for (int32_t i = 1; i < n; i++)
        cycle += sequence->GetAnyKeyFrame(i)->deltaTime;
    const bool loops = (association->flags & ASSOC_REPEAT) && cycle > 0.0f;
    if (loops && t > cycle)
        t = std::fmod(t, cycle);
    while (t > sequence->GetAnyKeyFrame(frameA)->deltaTime) {
        t -= sequence->GetAnyKeyFrame(frameA)->deltaTime;
        if (frameA + 1 < n) {
            frameB = frameA;
            frameA++;
        } else if (loops) {
            // The fmod has already cut t to at most one cycle, so only rounding leads here. The
            // lap restarts at key 1 because cycle leaves out key 0's time.
            frameB = 0;
            frameA = 1;
        } else {
            // Past the end, the node rests on the last pair with no time remaining, which holds
            // the last key's pose.
            frameA = n - 1;
            frameB = n - 2;
            remainingTime = 0.0f;
            CalcDeltas();
            return false;
        }
    }
    remainingTime = sequence->GetAnyKeyFrame(frameA)->deltaTime - t;
    CalcDeltas();
    return true;
}

// Moves on until some time remains and returns true if it passed from the last key to key 0. The
// overshoot carries over: with remainingTime -0.1 and a next delta of 0.5, 0.4 remains.
bool CAnimBlendNode::NextKeyFrame()
{
    const int32_t n = sequence->m_numFrames;
    if (n < 2)
        return false;
    frameB = frameA;
    bool wrapped = false;
    // A looping sequence whose times are all zero would never use its time up: after
    // one whole lap without progress it stays where it is.
    int32_t steps = 0;
    while (remainingTime <= 0.0f) {
        int32_t next = frameA + 1;
        if (next >= n) {
            if (!(association->flags & ASSOC_REPEAT)) {
                remainingTime = 0.0f;
                return false;
            }
            next = 0;
            wrapped = true;
        }
        if (++steps > n) {
            remainingTime = 0.0f;
            break;
        }
        remainingTime += sequence->GetAnyKeyFrame(next)->deltaTime;
        frameA = next;
    }
    // Several short keys may have been passed in one step, so frameB is derived again from frameA;
    // the predecessor of key 0 is the last key.
    frameB = frameA == 0 ? n - 1 : frameA - 1;
    CalcDeltas();
    return wrapped;
}

// A partial association ignores the caller's weight: with blendAmount 0.5 and weight 0.4 it gives
// 0.5, any other gives 0.2.
float CAnimBlendNode::Blend(float weight) const
{
    return association->blendAmount * ((association->flags & ASSOC_PARTIAL) ? 1.0f : weight);
}

bool CAnimBlendNode::Update(CVector& trans, CQuaternion& rot, float weight)
{
    trans = CVector(0.0f, 0.0f, 0.0f);
    rot = CQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
    bool wrapped = false;
    if (association->flags & ASSOC_RUNNING) {
        // Time advances before the blend test, so a node with zero blend still keeps pace with its
        // association.
        remainingTime -= association->timeStep;
        if (remainingTime <= 0.0f)
            wrapped = NextKeyFrame();
    }
    const float blend = Blend(weight);
    if (blend <= 0.0f)
        return wrapped;
    KeyFrame* a = sequence->GetAnyKeyFrame(frameA);
    KeyFrame* b = sequence->GetAnyKeyFrame(frameB);
    // Runs from 0 at frameB to 1 at frameA: deltaTime 0.5 with 0.3 remaining gives 0.4. A key
    // without duration gives 0, which avoids the division.
    const float f = a->deltaTime == 0.0f ? 0.0f : (a->deltaTime - remainingTime) / a->deltaTime;
    if (sequence->HasTranslation()) {
        const CVector& ta = reinterpret_cast<KeyFrameTrans*>(a)->translation;
        const CVector& tb = reinterpret_cast<KeyFrameTrans*>(b)->translation;
        trans = (tb + (ta - tb) * f) * blend;
    }
    if (sequence->m_flags & kAnimSeqHasRotation) {
        SlerpQuaternionsWithAngle(rot, b->rotation, a->rotation, theta, invSin, f);
        // Scaling by the blend leaves a quaternion that is no longer of unit length.
        rot = CQuaternion(rot.x * blend, rot.y * blend, rot.z * blend, rot.w * blend);
    }
    return wrapped;
}

// Interpolates the translation as Update does, but without advancing the node.
void CAnimBlendNode::GetCurrentTranslation(CVector& trans, float weight)
{
    trans = CVector(0.0f, 0.0f, 0.0f);
    const float blend = Blend(weight);
    if (blend <= 0.0f || !sequence->HasTranslation())
        return;
    KeyFrameTrans* a = sequence->GetKeyFrameTrans(frameA);
    KeyFrameTrans* b = sequence->GetKeyFrameTrans(frameB);
    const float f = a->deltaTime == 0.0f ? 0.0f : (a->deltaTime - remainingTime) / a->deltaTime;
    trans = (b->translation + (a->translation - b->translation) * f) * blend;
}

void CAnimBlendNode::GetEndTranslation(CVector& trans, float weight)
{
    trans = CVector(0.0f, 0.0f, 0.0f);
    const float blend = Blend(weight);
    if (blend <= 0.0f || !sequence->HasTranslation())
        return;
    trans = sequence->GetKeyFrameTrans(sequence->m_numFrames - 1)->translation * blend;
}

// 2. Associations

void CAnimBlendAssociation::AllocateNodes(int32_t n)
{
    // The storage is raw, so the caller must fill each node, and the destructor must free it with
    // the same 64-byte alignment.
    numNodes = int16_t(n);
    nodes = n > 0 ? static_cast<CAnimBlendNode*>(::operator new[](sizeof(CAnimBlendNode) * size_t(n),
                                                                   std::align_val_t(64)))
                  : nullptr;
}

CAnimBlendAssociation::CAnimBlendAssociation(rw::Clump* clump, CAnimBlendHierarchy* hier) { Init(clump, hier); }

// Copies the bindings, ids and flags, while blend, time, speed, callback and list link start at
// their defaults.
CAnimBlendAssociation::CAnimBlendAssociation(const CAnimBlendAssociation& other)
    : hierarchy(other.hierarchy), animId(other.animId), flags(other.flags)
{
    groupId = other.groupId;
    AllocateNodes(other.numNodes);
    for (int32_t i = 0; i < numNodes; i++) {
        nodes[i] = other.nodes[i];
        // Nodes read flags, time step and blend through this pointer, so it must name the copy and
        // not the source.
        nodes[i].association = this;
    }
}

CAnimBlendAssociation::~CAnimBlendAssociation()
{
    // Runs first, while the nodes and the list link are still intact for the callback.
    if ((flags & ASSOC_CALLBACK_IN_DESTRUCTOR) &&
        (callbackType == kAssocCallbackFinish || callbackType == kAssocCallbackDelete) && callback)
        callback(this, callbackData);
    if (nodes)
        ::operator delete[](nodes, std::align_val_t(64));
    link.Remove();
}

void CAnimBlendAssociation::Init(rw::Clump* clump, CAnimBlendHierarchy* hier)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    AllocateNodes(data ? data->numFrames : 0);
    for (int32_t i = 0; i < numNodes; i++) {
        nodes[i].Init();
        nodes[i].association = this;
    }
    hierarchy = hier;
    if (!data)
        return;
    for (int32_t i = 0; i < hier->m_numSequences; i++) {
        CAnimBlendSequence* seq = &hier->m_sequences[i];
        AnimBlendFrameData* frame = seq->m_boneTag != -1 ? RpAnimBlendClumpFindFrameById(clump, seq->m_boneTag)
                                                          : RpAnimBlendClumpFindFrame(clump, seq->m_name);
        // A node's index equals its frame's index in the clump data. Nodes that get no sequence
        // keep null, and SetCurrentTime skips them.
        if (frame && seq->m_numFrames > 0)
            nodes[frame - data->frames].sequence = seq;
    }
}

void CAnimBlendAssociation::SetFinishCallback(AnimBlendCallback cb, void* data)
{
    // Finish and delete callbacks share one slot, so setting either replaces the other.
    callbackType = kAssocCallbackFinish;
    callback = cb;
    callbackData = data;
}

void CAnimBlendAssociation::SetDeleteCallback(AnimBlendCallback cb, void* data)
{
    callbackType = kAssocCallbackDelete;
    callback = cb;
    callbackData = data;
}

void CAnimBlendAssociation::SetCurrentTime(float t)
{
    const float length = hierarchy->m_totalLength;
    // With length 2, time 5 becomes 1 when repeating and 2 otherwise.
    if (t >= length) {
        // A loop of no length stays at its start instead of subtracting nothing forever.
        if ((flags & ASSOC_REPEAT) && length > 0.0f)
            t = std::fmod(t, length);
        else
            t = (flags & ASSOC_REPEAT) ? 0.0f : length;
    }
    currentTime = t;
    // Must come before the nodes are placed, since FindKeyFrame reads the key frames.
    hierarchy->EnsureUncompressed();
    for (int32_t i = 0; i < numNodes; i++)
        if (nodes[i].sequence)
            nodes[i].FindKeyFrame(currentTime);
}

void CAnimBlendAssociation::Start(float t)
{
    flags |= ASSOC_RUNNING;
    SetCurrentTime(t);
}

void CAnimBlendAssociation::SyncAnimation(CAnimBlendAssociation* other)
{
    const float otherLength = other->hierarchy->m_totalLength;
    // Takes over the same fraction of the play time: 0.5 of 2.0 in the other becomes 0.25 in an
    // animation of length 1.0.
    const float t = otherLength > 0.0f ? other->currentTime / otherLength * hierarchy->m_totalLength : 0.0f;
    SetCurrentTime(t);
}

void CAnimBlendAssociation::UpdateTimeStep(float dt, float syncFactor)
{
    // Movement animations advance by a share of their own length, which keeps different lengths in
    // step: with syncFactor 0.5 and dt 0.1, lengths 1 and 2 step 0.05 and 0.1, both 5 percent.
    if (flags & ASSOC_RUNNING)
        timeStep = ((flags & ASSOC_MOVEMENT) ? hierarchy->m_totalLength * syncFactor : speed) * dt;
}

void CAnimBlendAssociation::UpdateTime()
{
    if (!(flags & ASSOC_RUNNING))
        return;
    const float length = hierarchy->m_totalLength;
    // An animation that reached its end in an earlier call loses its running flag only here, one
    // call later.
    if (currentTime >= length) {
        flags &= ~ASSOC_RUNNING;
        return;
    }
    currentTime += timeStep;
    if (currentTime < length)
        return;
    if (flags & ASSOC_REPEAT) {
        currentTime -= length;
        return;
    }
    currentTime = length;
    if (flags & ASSOC_FADEOUTWHENDONE) {
        flags |= ASSOC_DELETEFADEDOUT;
        // At this rate a full blend fades out in 0.25 time units, and UpdateBlend then deletes the
        // association.
        blendDelta = -4.0f;
    }
    if (callbackType == kAssocCallbackFinish) {
        // Cleared before the call so that the callback fires once and may install a new one
        // without it being wiped.
        callbackType = kAssocCallbackNone;
        if (callback)
            callback(this, callbackData);
    }
}

bool CAnimBlendAssociation::UpdateBlend(float dt)
{
    blendAmount += blendDelta * dt;
    // The rate must be negative too, so an association waiting at zero or fading in from it is not
    // taken for a finished fade.
    if (blendAmount <= 0.0f && blendDelta < 0.0f) {
        blendAmount = 0.0f;
        blendDelta = 0.0f;
        if (flags & ASSOC_DELETEFADEDOUT) {
            if ((callbackType == kAssocCallbackFinish || callbackType == kAssocCallbackDelete) && callback)
                callback(this, callbackData);
            // No member may be touched after this, and a caller walking the list must fetch the
            // next association beforehand.
            delete this;
            return false;
        }
    } else if (blendAmount > 1.0f) {
        blendAmount = 1.0f;
        // Stops a fade-in at full blend but keeps a fade-out that is already under way.
        blendDelta = std::min(blendDelta, 0.0f);
    }
    return true;
}
