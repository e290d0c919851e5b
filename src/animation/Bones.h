#pragma once
// The bone vocabulary: bone tag -> bone name, and pedestrian node (1..18) -> bone tag.

#include <cstdint>

int32_t ConvertPedNode2BoneTag(int32_t node);  // -1 (reported) outside 1..18
const char* ConvertBoneTag2BoneName(int32_t tag);  // null for a tag without a name
