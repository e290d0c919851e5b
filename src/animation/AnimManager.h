#pragma once
// The animation manager: the anim block table (one entry per package), the hierarchy
// table the packages fill, the package reader, the animation groups and the calls that
// start animations on clumps. Packages are untrusted: a package that does not hold what
// its counts promise is refused with one log line and leaves nothing loaded.
// mainThread only.

#include <cstddef>
#include <cstdint>

class CAnimBlendAssociation;
class CAnimBlendAssocGroup;
class CAnimBlendHierarchy;
namespace rw {
struct Clump;
}

struct CAnimBlock {
    char name[20];  // not terminated when 20 long
    uint8_t isLoaded;
    int16_t refCount;
    int32_t firstAnimIndex;
    int32_t numAnims;
};

enum {
    kNumAnimBlocks = 120,
    kNumAnimAssocGroups = 111,
    kAnimBlockStreamingIdBase = 24256,
    kPedPackageBufferSize = 1800000,
};

class CAnimManager
{
public:
    static void Initialise();
    // Ends the run's animation state: groups, hierarchies and blocks.
    static void Shutdown();

    // 1. Blocks
    static int32_t RegisterAnimBlock(const char* name);
    static CAnimBlock* GetAnimBlock(const char* name);
    static int32_t GetAnimBlockIndex(const char* name);
    static CAnimBlock* GetAnimBlock(int32_t index);  // null outside the table
    static int32_t GetNumAnimBlocks();
    static int32_t GetNumRefsToAnimBlock(int32_t index);
    static void AddAnimBlockRef(int32_t index);
    static void RemoveAnimBlockRefWithoutDelete(int32_t index);
    static void RemoveAnimBlockRef(int32_t index);
    static void RemoveAnimBlock(int32_t index);
    // Who releases a streamed package whose last holder let go (streaming id in); by
    // default the streaming store.
    using BlockRemover = void (*)(int32_t streamingId);
    static void SetBlockRemover(BlockRemover remover);

    // 2. Packages. False (with one log line) for a package that was refused. A package
    // whose block is loaded is refused, and so, with intoBlock given, is one naming
    // another block; both before anything changes.
    static bool LoadAnimFileStream(const uint8_t* data, size_t size, int32_t intoBlock = -1);
    static bool LoadAnimPackage(const uint8_t* data, size_t size, bool isAnp3,
                                int32_t intoBlock = -1);  // after the magic
    static bool LoadAnimFile(const uint8_t* data, size_t size, const char (*names)[32],
                             int32_t intoBlock = -1);  // after the magic
    static void LoadAnimFiles();  // "ANIM\PED.IFP"

    // 3. Hierarchies and groups
    static CAnimBlendHierarchy* GetAnimation(int32_t index);  // slot of the table, null outside
    static CAnimBlendHierarchy* GetAnimation(const char* name, const CAnimBlock* block);
    static const char* GetAnimGroupName(int32_t groupId);
    static const char* GetAnimBlockName(int32_t groupId);
    static CAnimBlendAssocGroup* GetAnimAssocGroup(int32_t groupId);  // null before the groups exist
    static CAnimBlendAssociation* GetAnimAssociationById(int32_t groupId, uint32_t animId);
    static CAnimBlendAssociation* GetAnimAssociation(int32_t groupId, const char* name);
    static void LoadAnimFilesAndGroups();
    static void CreateAnimAssocGroups();
    // The standard clump a group's templates are bound to (the row's model); by default
    // an instance of that model info's clump. The clump is destroyed after binding.
    using GroupClumpSource = rw::Clump* (*)(int32_t modelIndex);
    static void SetGroupClumpSource(GroupClumpSource source);

    // 4. Playing
    static CAnimBlendAssociation* AddAnimation(rw::Clump* clump, int32_t groupId, uint32_t animId);
    static CAnimBlendAssociation* BlendAnimation(rw::Clump* clump, int32_t groupId, uint32_t animId, float delta);
    static CAnimBlendAssociation* BlendAnimationByHierarchy(rw::Clump* clump, CAnimBlendHierarchy* hierarchy,
                                                            uint32_t flags, float delta);
};
