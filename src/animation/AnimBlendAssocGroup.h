#pragma once
// A named set of association templates taken from one anim block: template k plays anim
// id firstAnimId + k and is already bound to the frames of the group's standard clump.
// mainThread only.

#include <cstdint>

class CAnimBlendAssociation;
struct CAnimBlock;
namespace rw {
struct Clump;
}

class CAnimBlendAssocGroup
{
public:
    CAnimBlock* animBlock = nullptr;
    CAnimBlendAssociation* associations = nullptr;
    int32_t numAssociations = 0;
    int32_t firstAnimId = 0;
    int32_t groupId = -1;

    CAnimBlendAssocGroup() = default;
    CAnimBlendAssocGroup(const CAnimBlendAssocGroup&) = delete;
    CAnimBlendAssocGroup& operator=(const CAnimBlendAssocGroup&) = delete;
    ~CAnimBlendAssocGroup() { DestroyAssociations(); }

    void DestroyAssociations();
    // The template (not a copy); null, after the messages, without templates or for an
    // anim id outside the group.
    CAnimBlendAssociation* GetAnimation(uint32_t animId);
    CAnimBlendAssociation* GetAnimationByName(const char* name);
    // A new association the caller owns; null where GetAnimation gives none.
    CAnimBlendAssociation* CopyAnimation(uint32_t animId);
    void CreateAssociations(const char* blockName, rw::Clump* clump, const char* const* names, int32_t count);
};
