#pragma once
// A model made of up to three atomics, one per level of detail, chosen by camera
// distance; damaged objects choose among their damaged atomics only.

#include "src/modelinfo/BaseModelInfo.h"

namespace rw {
struct Atomic;
}

enum { kMaxSimpleAtomics = 3 };

// Bits of CSimpleModelInfo::m_flags the model infos read themselves; the others come
// from the object-type files for other subsystems.
enum : uint16_t {
    SIMPLE_FIRST_DAMAGED_MASK = 0x0003,  // index of the first damaged atomic, 0 for none
    SIMPLE_DAMAGED = 0x0008,
    SIMPLE_BIG_BUILDING = 0x0010,
    SIMPLE_NO_LIGHTING = 0x0200,
    SIMPLE_INSTANCE_FLAG8 = 0x8000,  // instances get visibility flag 8
};

class CSimpleModelInfo : public CBaseModelInfo
{
public:
    CSimpleModelInfo() : CSimpleModelInfo(MITYPE_SIMPLE) {}

    void DeleteRwObject() override;
    rw::Object* CreateInstance() override;
    rw::Object* CreateInstanceAt(const rw::Matrix& matrix) override;
    rw::Object* GetRwObject() override;
    C2dEffect* Get2dEffect(int32_t n) override;
    // Streaming hands the converted atomic for level n (0..2) over; the model takes a
    // texture-dictionary reference (and an anim-block one) per atomic.
    virtual void SetAtomic(int32_t n, rw::Atomic* atomic);

    void Init();
    void SetLodDistances(const float distances[3]);
    float GetLodDistance(int32_t n) const;
    float GetLodDistance2() const { return GetLodDistance(2); }
    float GetLargestLodDistance() const;
    rw::Atomic* GetAtomicForDistance(float distance) const;
    rw::Atomic* GetFirstAtomicIfNear(float distance) const;
    void IncreaseAlpha();
    int32_t GetFirstDamaged() const { return m_flags & SIMPLE_FIRST_DAMAGED_MASK; }

    rw::Atomic* m_atomics[kMaxSimpleAtomics];
    float m_lodDistances[kMaxSimpleAtomics];
    uint8_t m_numAtomics;  // 0..3
    uint8_t m_alpha;       // fade-in level
    uint16_t m_flags;
    int32_t m_lodModelId;  // the model's level-of-detail model, 0 for none

protected:
    explicit CSimpleModelInfo(uint8_t kind);
};
