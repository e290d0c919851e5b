#pragma once
// Writes animation packages for tests, fuzz seeds and sample data: the packed layouts
// ("ANP3", "ANP2") and the chunked one, from a plain description. The writer trusts its
// input; it is for making fixtures, not for reading anything.

#include <cstdint>
#include <string>
#include <vector>

struct AnimGenKey {
    float rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
    float time = 0.0f;                         // seconds from the start
    float trans[3] = {0.0f, 0.0f, 0.0f};
};

struct AnimGenSequence {
    std::string name;
    int32_t boneTag = -1;
    // Packed layouts: 1 rotation, 2 rotation and translation, 3 and 4 the same in
    // 16-bit fixed point. The chunked layout writes 1 as "KR00", 2 as "KRT0", 5 as "KRTS".
    int32_t frameType = 1;
    std::vector<AnimGenKey> keys;
};

struct AnimGenAnimation {
    std::string name;
    std::vector<AnimGenSequence> sequences;
};

struct AnimGenPackage {
    std::string name;
    std::vector<AnimGenAnimation> animations;
};

std::vector<uint8_t> AnimGen_WritePacked(const AnimGenPackage& package, bool anp3);
// withBoneTags writes 44-byte sequence bodies (with the bone tag), else 40-byte ones.
std::vector<uint8_t> AnimGen_WriteChunked(const AnimGenPackage& package, bool withBoneTags);

// A walk cycle over named frames: "Pelvis" moves `stride` along y in `cycle` seconds
// (and sways 0.1 along x) at `height` above its parent, "Spine" turns a quarter turn
// about z and back.
AnimGenAnimation AnimGen_WalkCycle(const char* name, float cycle, float stride, float height = 1.0f);
// A still pose: every named frame held at the rotation about z by `angle` radians.
AnimGenAnimation AnimGen_Pose(const char* name, const std::vector<std::string>& frames, float angle, float length);
// The sample package "ped": walk_civi and run_civi cycles, idle_stance and the unarmed
// fight moves as poses.
AnimGenPackage AnimGen_SamplePedPackage();
