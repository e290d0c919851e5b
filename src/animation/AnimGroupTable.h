#pragma once
// The fixed descriptor table of the animation groups.

#include <cstdint>

struct AnimDesc {
    int32_t animId;
    int32_t flags;  // association flags
};

struct AnimAssocGroupDesc {
    const char* name;
    const char* blockName;
    int32_t modelIndex;
    int32_t numAnims;
    const char* const* animNames;  // in anim-id order
    const AnimDesc* animDescs;
};

enum { kNumAnimGroupDescs = 111 };
extern const AnimAssocGroupDesc kAnimAssocGroupDescs[kNumAnimGroupDescs];
