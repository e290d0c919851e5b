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
    const char* const* names = nullptr;  // the group's name table, one per association

    CAnimBlendAssocGroup() = default;
    CAnimBlendAssocGroup(const CAnimBlendAssocGroup&) = delete;
    CAnimBlendAssocGroup& operator=(const CAnimBlendAssocGroup&) = delete;
    ~CAnimBlendAssocGroup() { DestroyAssociations(); }

    void DestroyAssociations();
    // The template (not a copy); null, after the messages, without templates or for an
    // anim id outside the group.
    CAnimBlendAssociation* GetAnimation(uint32_t animId);
    CAnimBlendAssociation* GetAnimationByName(const char* name);
    // The template of an anim id the block really holds; null, quietly, for an id outside
    // the group or one whose name the block lacks (its template plays a stand-in).
    CAnimBlendAssociation* FindOwnAnimation(uint32_t animId);
    // A new association the caller owns; null where GetAnimation gives none.
    CAnimBlendAssociation* CopyAnimation(uint32_t animId);
    void CreateAssociations(const char* blockName, rw::Clump* clump, const char* const* names, int32_t count);
};
