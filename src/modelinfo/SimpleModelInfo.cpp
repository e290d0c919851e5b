/*
 * Holds up to three atomics of a model, picks one by camera distance and clones the first for each
 * new instance. SetAtomic stores a level and takes its texture-dictionary and anim-block
 * references; DeleteRwObject destroys the levels and gives the references back. Distances are
 * stored unscaled and multiplied by the camera's LOD multiplier on each query, so a change of
 * multiplier acts at once.
 */
#include "src/modelinfo/SimpleModelInfo.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfoServices.h"

namespace {

rw::Object* AsObject(rw::Atomic* atomic) { return atomic ? &atomic->owf.object : nullptr; }

}  // namespace

CSimpleModelInfo::CSimpleModelInfo(uint8_t kind)
    : CBaseModelInfo(kind),
      m_atomics{},
      m_lodDistances{},
      m_numAtomics(0),
      m_alpha(0),
      m_flags(0),
      m_lodModelId(0)
{
}

// Drops the atomic pointers without destroying them or releasing references, so live atomics must
// go through DeleteRwObject first. The LOD distances and alpha keep their values.
void CSimpleModelInfo::Init()
{
    for (rw::Atomic*& atomic : m_atomics)
        atomic = nullptr;
    m_numAtomics = 0;
    m_flags = 0;
    m_lodModelId = 0;
}

void CSimpleModelInfo::SetLodDistances(const float distances[3])
{
    for (int i = 0; i < kMaxSimpleAtomics; ++i)
        m_lodDistances[i] = distances[i];
}

void CSimpleModelInfo::SetAtomic(int32_t n, rw::Atomic* atomic)
{
    if (n < 0 || n >= kMaxSimpleAtomics) {
        DebugLog("[Error]: %s: atomic %d does not exist, refused\n", m_name, n);
        return;
    }
    Init2dEffects();
    AddTexDictionaryRef();
    m_atomics[n] = atomic;
    if (GetAnimBlockIndex() != -1)
        ModelInfoServices_AddAnimBlockRef(GetAnimBlockIndex());
    rw::Geometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry)
        return;
    const int32_t effects = m_num2dEffects + ModelInfoServices_Get2dEffectCount(geometry);
    // The count is a byte, so it stops at 255: 250 effects plus 10 would otherwise wrap round to
    // 4.
    m_num2dEffects = static_cast<uint8_t>(effects > 255 ? 255 : effects);
    // The bit is cleared on the geometry, which clones share, so every instance loses lighting
    // too.
    if (m_flags & SIMPLE_NO_LIGHTING)
        geometry->flags &= ~static_cast<uint32_t>(rw::Geometry::LIGHT);
    if ((geometry->flags & rw::Geometry::NORMALS) && geometry->numTriangles > 200)
        DebugLog("[Debug]: %s has %d polys\n", m_name, geometry->numTriangles);
    ModelInfoServices_SetupAtomicPipeline(atomic);
}

void CSimpleModelInfo::DeleteRwObject()
{
    // Only slots below m_numAtomics are visited, so the count must cover the filled ones and stay
    // set until this has run.
    for (int32_t n = 0; n < m_numAtomics && n < kMaxSimpleAtomics; ++n) {
        rw::Atomic* atomic = m_atomics[n];
        if (!atomic)
            continue;
        // The frame has to be read before the atomic is destroyed, since destroying the atomic
        // does not free it.
        rw::Frame* frame = atomic->getFrame();
        atomic->destroy();
        if (frame)
            frame->destroy();
        m_atomics[n] = nullptr;
        RemoveTexDictionaryRef();
        if (GetAnimBlockIndex() != -1)
            ModelInfoServices_RemoveAnimBlockRef(GetAnimBlockIndex());
    }
}

rw::Object* CSimpleModelInfo::CreateInstance()
{
    if (!m_atomics[0])
        return nullptr;
    rw::Atomic* atomic = m_atomics[0]->clone();
    rw::Frame* frame = atomic ? rw::Frame::create() : nullptr;
    // Also true when the clone failed, as no frame is made then; a clone without a frame is
    // destroyed so that nothing leaks.
    if (!frame) {
        if (atomic)
            atomic->destroy();
        return nullptr;
    }
    atomic->setFrame(frame);
    if (m_flags & SIMPLE_INSTANCE_FLAG8)
        ModelInfoServices_SetAtomicFlag(atomic, 8);
    return AsObject(atomic);
}

rw::Object* CSimpleModelInfo::CreateInstanceAt(const rw::Matrix& matrix)
{
    rw::Object* object = CreateInstance();
    if (!object)
        return nullptr;
    rw::Frame* frame = reinterpret_cast<rw::Atomic*>(object)->getFrame();
    *frame->getMatrix() = matrix;
    // Writing through the matrix pointer does not tell the engine of the change; this call marks
    // the frame for an update.
    frame->updateObjects();
    return object;
}

rw::Object* CSimpleModelInfo::GetRwObject() { return AsObject(m_atomics[0]); }

C2dEffect* CSimpleModelInfo::Get2dEffect(int32_t n)
{
    if (m_num2dEffects == 0)
        return nullptr;
    const rw::Geometry* geometry = m_atomics[0] ? m_atomics[0]->geometry : nullptr;
    // Only the first atomic's effects can be reached here, while SetAtomic adds up those of each
    // level, so m_num2dEffects is not the limit for n.
    if (n < 0 || n >= ModelInfoServices_Get2dEffectCount(geometry)) {
        AssertFailed("0", "src/modelinfo/SimpleModelInfo", 91, "Get2dEffect");
        return nullptr;
    }
    return ModelInfoServices_Get2dEffect(geometry, n);
}

float CSimpleModelInfo::GetLodDistance(int32_t n) const
{
    if (n < 0 || n >= kMaxSimpleAtomics)
        return 0.0f;
    return m_lodDistances[n] * ModelInfoServices_GetLodMultiplier();
}

// An undamaged object with damaged levels stops at the last level before them: with three atomics
// and first damaged index 2 it uses level 1, and a damaged one uses level 2.
float CSimpleModelInfo::GetLargestLodDistance() const
{
    const int32_t firstDamaged = GetFirstDamaged();
    int32_t i;
    if (firstDamaged != 0 && !(m_flags & SIMPLE_DAMAGED)) {
        i = firstDamaged - 1;
    } else {
        if (m_numAtomics == 0) {
            AssertFailed("0", "src/modelinfo/SimpleModelInfo", 157, "GetLargestLodDistance");
            return 0.0f;
        }
        i = m_numAtomics - 1;
    }
    return GetLodDistance(i);
}

// Takes the first level whose scaled distance is beyond the given one, so the distances should
// rise with the index. With 50 and 100 at multiplier 1, a distance of 70 gives level 1, and
// exactly 100 is already out of level 1's range.
rw::Atomic* CSimpleModelInfo::GetAtomicForDistance(float distance) const
{
    const int32_t start = (m_flags & SIMPLE_DAMAGED) ? GetFirstDamaged() : 0;
    for (int32_t i = start; i < m_numAtomics && i < kMaxSimpleAtomics; ++i)
        if (GetLodDistance(i) > distance)
            return m_atomics[i];
    return nullptr;
}

rw::Atomic* CSimpleModelInfo::GetFirstAtomicIfNear(float distance) const
{
    return GetLodDistance(0) > distance ? m_atomics[0] : nullptr;
}

void CSimpleModelInfo::IncreaseAlpha()
{
    // Steps of 16 that end at 255: 224 goes to 240 and then to 255, where a plain addition would
    // wrap to 0.
    m_alpha = m_alpha > 238 ? 255 : static_cast<uint8_t>(m_alpha + 16);
}
