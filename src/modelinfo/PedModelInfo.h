#pragma once
// A ped's clump model: its animation group, ped type and stats, and a hit model of ten
// spheres that follow the ped's bones. mainThread only.

#include <cstdint>

#include "src/modelinfo/ClumpModelInfo.h"

class CColModel;

enum { kNumPedHitSpheres = 10, kNoAnimGroup = 111 };

class CPedModelInfo : public CClumpModelInfo
{
public:
    CPedModelInfo();
    ~CPedModelInfo() override;

    void DeleteRwObject() override;
    void SetClump(rw::Clump* clump) override;
    void CreateHitColModel();
    // The hit model with each sphere at its bone (in the clump's space) plus the
    // sphere's offset; a missing hit model is made and returned as made.
    CColModel* UpdateHitSpheres(rw::Clump* clump);
    // The same with the bones' positions taken as the hierarchy holds them.
    CColModel* UpdateHitSpheresForClump(rw::Clump* clump);

    uint32_t m_animGroup = kNoAnimGroup;
    uint32_t m_pedType = 0;
    uint32_t m_pedStats = 0;
    uint32_t m_carFlags = 0;
    CColModel* m_hitColModel = nullptr;
    uint8_t m_lineBytes[2] = {};
};

// The ped frame table (Smid .. Slowerlegr).
extern const CFrameInfo kPedFrameTable[];
