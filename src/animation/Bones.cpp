/*
 * Two constant tables answer two lookups that chain together, from a pedestrian node number to a
 * bone tag and from a tag to its bone name; no state is kept, so calls may come in any order.
 */
#include "src/animation/Bones.h"

#include "src/core/DebugLog.h"

namespace {

struct BoneTagName {
    int32_t tag;
    const char* name;
};

const BoneTagName kBoneNames[] = {
    {0, "Root"},         {1, "Pelvis"},     {2, "Spine"},           {3, "Spine1"},     {4, "Neck"},
    {5, "Head"},         {6, "L Brow"},     {7, "R Brow"},          {8, "Jaw"},        {21, "Bip01 R Clavicle"},
    {22, "R UpperArm"},  {23, "R Forearm"}, {24, "R Hand"},         {25, "R Fingers"}, {26, "R Finger01"},
    {31, "Bip01 L Clavicle"}, {32, "L UpperArm"}, {33, "L Forearm"}, {34, "L Hand"},   {35, "L Fingers"},
    {36, "L Finger01"},  {41, "L Thigh"},   {42, "L Calf"},         {43, "L Foot"},    {44, "L Toe"},
    {51, "R Thigh"},     {52, "R Calf"},    {53, "R Foot"},         {54, "R Toe"},     {201, "Belly"},
    {301, "R Breast"},   {302, "L Breast"},
};

// Index = pedestrian node - 1.
const int32_t kPedNodeBoneTags[18] = {3, 5, 32, 22, 34, 24, 41, 51, 43, 53, 52, 42, 33, 23, 31, 21, 4, 8};

}  // namespace

int32_t ConvertPedNode2BoneTag(int32_t node)
{
    // Node 1 reads entry 0, so node 3 gives tag 32, which the other lookup names L UpperArm.
    if (node >= 1 && node <= 18)
        return kPedNodeBoneTags[node - 1];
    AssertFailed("0 && \"this node has no bone\"", "src/animation/Bones", 28, "ConvertPedNode2BoneTag");
    return -1;
}

const char* ConvertBoneTag2BoneName(int32_t tag)
{
    // Tags have gaps, 8 being followed by 21, so the table is searched instead of indexed.
    for (const BoneTagName& entry : kBoneNames)
        if (entry.tag == tag)
            return entry.name;
    return nullptr;
}
