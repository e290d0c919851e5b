#pragma once
// A model made of a clump: a frame tree with atomics, possibly skinned to a bone
// hierarchy, possibly playing the animation of its own name from its anim block.
// Hierarchy objects, animated props, peds and vehicles are clump models. mainThread only.

#include <cstdint>

#include "src/modelinfo/BaseModelInfo.h"

namespace rw {
struct Clump;
struct Frame;
}

// A row of a frame table: frames named `name` get hierarchy id `hierId`; rows with
// flags bit 0 are not named. A table ends with a null name.
struct CFrameInfo {
    const char* name;
    int32_t hierId;
    uint32_t flags;
};

class CClumpModelInfo : public CBaseModelInfo
{
public:
    CClumpModelInfo() : CBaseModelInfo(MITYPE_CLUMP) {}
    explicit CClumpModelInfo(uint8_t kind) : CBaseModelInfo(kind) {}
    ~CClumpModelInfo() override;

    void DeleteRwObject() override;
    rw::Object* CreateInstance() override;
    rw::Object* CreateInstanceAt(const rw::Matrix& matrix) override;
    rw::Object* GetRwObject() override;
    // Keeps the package name until ResolveAnimBlockName; "null" in any case means none.
    void SetAnimBlockName(const char* name) override;
    void ResolveAnimBlockName() override;
    int32_t GetAnimBlockIndex() override { return m_animBlockName ? -1 : m_animBlock; }
    virtual void SetClump(rw::Clump* clump);

    void SetFrameIds(const CFrameInfo* table);
    // Depth first below the root, each frame before its children; names ignore case.
    static rw::Frame* FindFrameByName(rw::Clump* clump, const char* name);
    static rw::Frame* FindFrameById(rw::Clump* clump, int32_t id);
    // frames[id] for every frame below the root with an id from 1 to count - 1; later
    // frames of an id win.
    static void FillFrameArray(rw::Clump* clump, rw::Frame** frames, int32_t count);

    rw::Clump* m_clump = nullptr;
    int32_t m_animBlock = -1;
    char* m_animBlockName = nullptr;  // while loading
};

// Every vertex's four bone weights divided by their sum.
void ClumpModelInfo_NormaliseBoneWeights(float* weights, int32_t numVertices);
