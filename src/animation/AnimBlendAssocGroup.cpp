/*
 * Builds and serves a group's array of association templates, which CopyAnimation duplicates for
 * playing. CreateAssociations fills the array from an anim block, and the id lookups then index it
 * by subtracting firstAnimId, so firstAnimId and groupId must be set before the templates are
 * made. Creating again first destroys the previous templates.
 */
#include "src/animation/AnimBlendAssocGroup.h"

#include <new>
#include <strings.h>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/core/DebugLog.h"

namespace {

// Bound where a package has neither the name nor "walk_civi": it has no sequences, so it
// plays nothing and the update reports it as not loaded.
CAnimBlendHierarchy gAssocGroupMissingAnim;

}  // namespace

void CAnimBlendAssocGroup::DestroyAssociations()
{
    // The array is raw storage filled by placement new, so each destructor is called by hand
    // before the memory is released.
    for (int32_t i = 0; i < numAssociations; i++)
        associations[i].~CAnimBlendAssociation();
    ::operator delete(associations);
    associations = nullptr;
    numAssociations = 0;
    names = nullptr;
}

CAnimBlendAssociation* CAnimBlendAssocGroup::GetAnimation(uint32_t animId)
{
    if (!associations) {
        DebugLog("[Debug]: no assoc list for %d %d\n", groupId, int32_t(animId));
        AssertFailed("0", "src/animation/AnimBlendAssocGroup", 52, "GetAnimation");
    }
    // Widened to 64 bits so that an id below firstAnimId turns negative instead of wrapping: with
    // firstAnimId 10, id 12 gives 2 and id 9 gives -1.
    const int64_t index = int64_t(animId) - firstAnimId;
    if (index < 0 || index >= numAssociations) {
        DebugLog("[Debug]: id - firstAnimId %d %d %d\n", groupId, int32_t(animId), firstAnimId);
        AssertFailed("0", "src/animation/AnimBlendAssocGroup", 57, "GetAnimation");
        return nullptr;
    }
    return &associations[index];
}

CAnimBlendAssociation* CAnimBlendAssocGroup::GetAnimationByName(const char* name)
{
    for (int32_t i = 0; i < numAssociations; i++)
        if (strncasecmp(associations[i].hierarchy->m_name, name, sizeof(associations[i].hierarchy->m_name)) == 0)
            return &associations[i];
    return nullptr;
}

CAnimBlendAssociation* CAnimBlendAssocGroup::FindOwnAnimation(uint32_t animId)
{
    const int64_t index = int64_t(animId) - firstAnimId;
    if (!associations || !names || index < 0 || index >= numAssociations)
        return nullptr;
    CAnimBlendAssociation* a = &associations[index];
    // A template can be bound to an animation of another name, so the bound name is compared,
    // ignoring case, with the one the table asked for.
    if (!a->hierarchy || strncasecmp(a->hierarchy->m_name, names[index], sizeof(a->hierarchy->m_name)) != 0)
        return nullptr;
    return a;
}

CAnimBlendAssociation* CAnimBlendAssocGroup::CopyAnimation(uint32_t animId)
{
    CAnimBlendAssociation* tmpl = GetAnimation(animId);
    if (!tmpl)
        return nullptr;
    // The copy shares the template's hierarchy, so uncompressing it here serves both.
    tmpl->hierarchy->EnsureUncompressed();
    return new CAnimBlendAssociation(*tmpl);
}

void CAnimBlendAssocGroup::CreateAssociations(const char* blockName, rw::Clump* clump, const char* const* names,
                                              int32_t count)
{
    DestroyAssociations();
    animBlock = CAnimManager::GetAnimBlock(blockName);
    if (!animBlock || count <= 0)
        return;
    associations = static_cast<CAnimBlendAssociation*>(::operator new(sizeof(CAnimBlendAssociation) * size_t(count)));
    for (int32_t k = 0; k < count; k++) {
        CAnimBlendAssociation* a = new (&associations[k]) CAnimBlendAssociation;
        CAnimBlendHierarchy* hier = CAnimManager::GetAnimation(names[k], animBlock);
        a->Init(clump, hier ? hier : &gAssocGroupMissingAnim);
        a->animId = int16_t(firstAnimId + k);
        a->groupId = int16_t(groupId);
    }
    numAssociations = count;
    // Only the pointer is kept, so the table must outlive the templates.
    this->names = names;
}
