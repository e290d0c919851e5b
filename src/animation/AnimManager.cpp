/*
 * Loads animation packages from memory into two fixed tables, blocks and hierarchies, and starts
 * the results on clumps. A loader reads through a bounded reader, gets a block and a run of
 * hierarchy slots from AnimPackageBegin, fills them one by one, and lets AnimPackageEnd either
 * keep the run or undo it. Association groups are then built from loaded blocks by matching them
 * to the descriptor table, so a block has to be loaded before its groups can be. The blending
 * functions copy associations out of those groups and link them into a clump's list. Block indices
 * and slot runs stay fixed until Shutdown or Initialise resets the counters, which is why a block
 * can be unloaded and read again in place.
 */
#include "src/animation/AnimManager.h"

// 1. Tables and blocks  2. The bounded package reader  3. The packed layouts ("ANP3",
// "ANP2")  4. The chunked layout  5. Hierarchies and groups  6. Starting and blending
// animations on clumps. The group descriptor rows are in AnimGroupTable.cpp.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "src/animation/AnimBlendAssocGroup.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimGroupTable.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "streaming/FileMgr.h"
#include "streaming/Streaming.h"

namespace {

// 1. Tables and blocks

CAnimBlendHierarchy gAnimations[kNumAnimHierarchies];
CAnimBlock gAnimBlocks[kNumAnimBlocks];
// Entries are appended and not removed singly, so an index or pointer to a block stays good until
// the table is reset.
int32_t gNumAnimBlocks;
// Moves forward only when AnimPackageEnd accepts a package, so a refused one uses up no slots.
int32_t gNumAnimations;  // the next free hierarchy slot
// An owned array of kNumAnimAssocGroups entries, null until LoadAnimFilesAndGroups allocates it.
// Code that uses it has to allow for null.
CAnimBlendAssocGroup* gAnimAssocGroups;
// May be null, in which case a block whose references run out simply stays loaded.
CAnimManager::BlockRemover gAnimBlockRemover = CStreaming::RemoveModel;
GAME_HOOK("CAnimManager::BlockRemover", gAnimBlockRemover);

// The type is checked before the instance is made, because the cast below is meant only for models
// whose instance is a clump. The caller owns the clump; CreateAnimAssocGroups destroys it after
// use.
rw::Clump* AnimManagerDefaultGroupClump(int32_t modelIndex)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    if (!info || (info->m_type != MITYPE_CLUMP && info->m_type != MITYPE_PED && info->m_type != MITYPE_VEHICLE))
        return nullptr;
    return reinterpret_cast<rw::Clump*>(info->CreateInstance());
}

CAnimManager::GroupClumpSource gAnimGroupClumpSource = AnimManagerDefaultGroupClump;
GAME_HOOK("CAnimManager::GroupClumpSource", gAnimGroupClumpSource);

bool AnimBlockIndexOk(int32_t index) { return index >= 0 && index < gNumAnimBlocks; }

// 2. The bounded reader: the first short read logs one line and makes every later read
// fail, so the layouts below are plain lists of reads.

class AnimPackageReader
{
public:
    // The data is borrowed, not copied, so it must outlive the reader. Null data counts as an
    // empty package, whatever size is given.
    AnimPackageReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    bool Ok() const { return !m_failed; }
    // Gives 0 after a failure, so a size check made against it also fails from then on.
    size_t Left() const { return m_failed ? 0 : m_size - m_pos; }
    bool Bytes(void* out, size_t n)
    {
        // m_pos never passes m_size, so the subtraction cannot wrap, whereas m_pos + n could for a
        // huge n.
        if (m_failed || n > m_size - m_pos) {
            // The output is zeroed on failure, so callers may read several fields in a row and
            // test Ok() once at the end without touching uninitialised memory.
            Fail("truncated");
            if (out)
                memset(out, 0, n);
            return false;
        }
        if (out)
            memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    bool Skip(size_t n) { return Bytes(nullptr, n); }
    int32_t I32()
    {
        int32_t v = 0;
        Bytes(&v, 4);
        return v;
    }
    int16_t I16()
    {
        int16_t v = 0;
        Bytes(&v, 2);
        return v;
    }
    float F32()
    {
        float v = 0.0f;
        Bytes(&v, 4);
        return v;
    }
    // A chunk header: id and size rounded up to whole words.
    uint32_t ChunkHeader(char id[4] = nullptr)
    {
        char ignored[4];
        Bytes(id ? id : ignored, 4);
        uint32_t size = uint32_t(I32());
        // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. Sizes near the 32-bit limit
        // are clamped first, since adding 3 to 0xFFFFFFFF would wrap to a tiny size; the clamped
        // value then fails the callers' size checks.
        return size > 0xFFFFFFF0u ? 0xFFFFFFF0u : (size + 3) & ~3u;
    }
    // A count that promises at least `recordSize` bytes per item and fits `limit`.
    bool Count(int64_t n, size_t recordSize, int64_t limit, const char* what)
    {
        if (m_failed)
            return false;
        // Dividing what is left avoids overflow in n * recordSize. With 100 bytes left and 36-byte
        // records, 2 passes and 3 is refused. Callers do this before allocating, so a false count
        // cannot demand more memory than the package's own length justifies.
        if (n < 0 || n > limit || (recordSize && uint64_t(n) > Left() / recordSize)) {
            char why[64];
            snprintf(why, sizeof(why), "bad %s count %lld", what, static_cast<long long>(n));
            Fail(why);
            return false;
        }
        return true;
    }
    void Fail(const char* why)
    {
        // Only the first reason is logged, as later failures are just consequences of it.
        if (!m_failed)
            DebugLog("[Error]: animation package refused: %s at byte %zu\n", why, m_pos);
        m_failed = true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    // Stays where the first failed read began, which is the byte offset that Fail reports.
    size_t m_pos = 0;
    bool m_failed = false;
};

enum {
    kAnimMaxSequences = 0x7FFF,    // stored in 16 bits
    kAnimMaxKeyFrames = 1 << 20,   // far beyond any animation; bounds the allocation
    kAnimSeqRecordMin = 36,        // name, frame type, keyframe count, bone tag
};

// Keyframe times as loaded are absolute: finite and never going back.
bool AnimKeyTimesOk(CAnimBlendSequence& seq)
{
    // Starting from 0 also refuses a negative first time. Equal neighbours pass: 0, 0.5, 0.5 is
    // accepted, while 0.5, 0.4 is not.
    float last = 0.0f;
    for (int32_t i = 0; i < seq.m_numFrames; i++) {
        const float t = seq.GetAnyKeyFrame(i)->deltaTime;
        if (!std::isfinite(t) || t < last)
            return false;
        last = t;
    }
    return true;
}

// Where a package's animations go: its block and its run of hierarchy slots.
struct AnimPackageTarget {
    CAnimBlock* block;
    int32_t numAnims;
    bool claimedSlots;  // the block took its run now, so a refusal gives it back
};

// Refused before anything changes: a package for another block than the one it is read
// into, or for a block that is loaded (its sequences are playing; reading over them would
// free them under the clumps).
bool AnimPackageBegin(AnimPackageReader& r, const char* name, int32_t fileCount, size_t minRecord, int32_t intoBlock,
                      AnimPackageTarget& target)
{
    CAnimBlock* block = CAnimManager::GetAnimBlock(name);
    char why[64];
    // A negative intoBlock accepts a package for any block. Otherwise the name must resolve to
    // that very entry, so an unregistered name is refused here rather than added below.
    if (intoBlock >= 0 && (!block || block != CAnimManager::GetAnimBlock(intoBlock))) {
        snprintf(why, sizeof(why), "package %.24s is not block %d's", name, intoBlock);
        r.Fail(why);
        return false;
    }
    if (block && block->isLoaded) {
        snprintf(why, sizeof(why), "block %.20s is loaded already", block->name);
        r.Fail(why);
        return false;
    }
    // A block that already has a run keeps it, along with its old animation count; fileCount
    // matters only when a run is claimed. Reloading therefore fills the same hierarchy slots, and
    // pointers to those hierarchies remain valid.
    const bool needsSlots = !block || block->numAnims == 0;
    if (needsSlots && !r.Count(fileCount, minRecord, kNumAnimHierarchies - gNumAnimations, "animation"))
        return false;
    if (!block) {
        if (gNumAnimBlocks >= kNumAnimBlocks) {
            r.Fail("anim block table full");
            return false;
        }
        block = &gAnimBlocks[gNumAnimBlocks++];
        memset(block, 0, sizeof(*block));
        // A name as long as the field leaves no terminator, hence the bounded compares and the
        // precision in the log formats.
        memcpy(block->name, name, strnlen(name, sizeof(block->name)));
        block->refCount = 0;
        block->isLoaded = 0;
    }
    if (needsSlots) {
        block->numAnims = fileCount;
        // The run is provisional: gNumAnimations is not moved until AnimPackageEnd, so no other
        // package may begin in between.
        block->firstAnimIndex = gNumAnimations;
    }
    target = {block, block->numAnims, needsSlots};
    return true;
}

// Closes what AnimPackageBegin opened, and must be called on each path after it succeeds. numRead
// is the number of hierarchies to clear on refusal. One that failed among its sequences is already
// counted; one that broke off earlier was emptied before its header was read.
bool AnimPackageEnd(AnimPackageReader& r, AnimPackageTarget& target, int32_t numRead)
{
    CAnimBlock* block = target.block;
    if (!r.Ok()) {
        for (int32_t i = 0; i < numRead && i < block->numAnims; i++)
            gAnimations[block->firstAnimIndex + i].RemoveAnimSequences();
        block->isLoaded = 0;
        // With the count back at 0, the next attempt claims a new run. The block entry itself
        // stays registered.
        if (target.claimedSlots)
            block->numAnims = 0;
        return false;
    }
    // Rereading an earlier block ends below the current mark, which must then stay put, or the
    // slots of later blocks would be handed out again.
    if (block->firstAnimIndex + block->numAnims > gNumAnimations)
        gNumAnimations = block->firstAnimIndex + block->numAnims;
    return true;
}

// The times are checked before the hierarchy works on its keyframes, so bad times never reach the
// total length that playback compares against.
bool AnimFinishHierarchy(AnimPackageReader& r, CAnimBlendHierarchy& hier)
{
    for (int32_t i = 0; i < hier.m_numSequences; i++)
        if (!AnimKeyTimesOk(hier.m_sequences[i])) {
            r.Fail("keyframe times going back");
            return false;
        }
    hier.RemoveQuaternionFlips();
    hier.CalcTotalTime();
    return true;
}

// The package's name as a terminated string (names fill their field when long).
void AnimCopyName(char* out, size_t outSize, const char* in, size_t inSize)
{
    // Keeps at most outSize - 1 characters: with a 21-byte output, a full 24-byte field is cut to
    // 20 characters and a terminator.
    const size_t n = strnlen(in, inSize) < outSize - 1 ? strnlen(in, inSize) : outSize - 1;
    memcpy(out, in, n);
    out[n] = '\0';
}

// 3. Packed layouts

bool AnimReadPackedSequence(AnimPackageReader& r, CAnimBlendSequence& seq)
{
    char name[24];
    r.Bytes(name, sizeof(name));
    const int32_t type = r.I32();
    const int32_t numFrames = r.I32();
    const int32_t boneTag = r.I32();
    if (!r.Ok())
        return false;
    seq.SetName(name);
    seq.m_boneTag = int16_t(boneTag);
    // Bytes per keyframe, by frame type. Type 1 is four rotation floats and a time, 20 bytes; type
    // 2 adds three translation floats, 32. Types 3 and 4 hold the same values as 16-bit integers,
    // 10 and 16 bytes. Index 0 is unused.
    static const size_t kFileSize[5] = {0, 20, 32, 10, 16};
    if (type < 1 || type > 4)
        return true;  // no keyframes, nothing read
    if (!r.Count(numFrames, kFileSize[type], kAnimMaxKeyFrames, "keyframe"))
        return false;
    // Decides the keyframe layout SetNumFrames allocates, and must agree with the file type,
    // because the loop writes translations for types 2 and 4.
    const bool trans = type == 2 || type == 4;
    if (!seq.SetNumFrames(numFrames, trans)) {
        r.Fail("out of memory");
        return false;
    }
    for (int32_t i = 0; i < numFrames; i++) {
        KeyFrame* key = seq.GetAnyKeyFrame(i);
        if (type <= 2) {
            // The float records are copied straight over the keyframe, so its memory layout has to
            // match the file: rotation, time, then translation for type 2.
            r.Bytes(key, kFileSize[type]);
            continue;
        }
        int16_t v[8];
        r.Bytes(v, kFileSize[type]);
        // Fixed point: 4096 stands for 1.0 in a rotation and 1024 for 1.0 in a translation, and
        // times count sixtieths of a second, so 30 becomes 0.5.
        key->rotation = CQuaternion(v[0] / 4096.0f, v[1] / 4096.0f, v[2] / 4096.0f, v[3] / 4096.0f);
        key->deltaTime = v[4] / 60.0f;
        if (type == 4)
            seq.GetKeyFrameTrans(i)->translation = CVector(v[5] / 1024.0f, v[6] / 1024.0f, v[7] / 1024.0f);
    }
    return r.Ok();
}

// 4. Chunked layout

bool AnimReadChunkedSequence(AnimPackageReader& r, CAnimBlendSequence& seq, const char* animName)
{
    r.ChunkHeader();  // skipped
    const uint32_t bodySize = r.ChunkHeader();
    char name[28];
    r.Bytes(name, sizeof(name));
    const int32_t numFrames = r.I32();
    r.I32();
    r.I32();
    int32_t boneTag = -1;
    // The fixed part is 40 bytes: a 28-byte name and three integers. A body of 44 therefore has
    // one more integer, the bone tag; otherwise the tag stays -1.
    if (bodySize == 44)
        boneTag = r.I32();
    if (!r.Ok())
        return false;
    char shortName[24];
    memcpy(shortName, name, sizeof(shortName));
    seq.SetName(shortName);
    seq.m_boneTag = int16_t(boneTag);
    if (strstr(std::string(name, strnlen(name, sizeof(name))).c_str(), "L Toe"))
        DebugLog("[Debug]: anim %s has toe keyframes\n", animName);
    // Returns before reading a keyframe chunk header, so the next read starts at whatever follows
    // the sequence body.
    if (numFrames == 0)
        return true;
    char id[4];
    r.ChunkHeader(id);
    size_t fileSize;
    bool trans = true;
    // The chunk id fixes the record: KR00 is rotation and time (5 floats), KRT0 adds a translation
    // (8), and KRTS has three more floats (11) that are read but not kept.
    if (memcmp(id, "KR00", 4) == 0) {
        fileSize = 20;
        trans = false;
    } else if (memcmp(id, "KRT0", 4) == 0) {
        fileSize = 32;
    } else if (memcmp(id, "KRTS", 4) == 0) {
        fileSize = 44;
    } else {
        r.Fail("unknown keyframe chunk");
        return false;
    }
    if (!r.Count(numFrames, fileSize, kAnimMaxKeyFrames, "keyframe"))
        return false;
    if (!seq.SetNumFrames(numFrames, trans)) {
        r.Fail("out of memory");
        return false;
    }
    for (int32_t i = 0; i < numFrames; i++) {
        float v[11];
        r.Bytes(v, fileSize);
        KeyFrame* key = seq.GetAnyKeyFrame(i);
        // Stored conjugated.
        key->rotation = CQuaternion(-v[0], -v[1], -v[2], v[3]);
        if (!trans) {
            key->deltaTime = v[4];
            continue;
        }
        seq.GetKeyFrameTrans(i)->translation = CVector(v[4], v[5], v[6]);
        // The time is the last float of the record: index 7 of 8, or index 10 of 11.
        key->deltaTime = fileSize == 32 ? v[7] : v[10];
    }
    return r.Ok();
}

}  // namespace

void CAnimManager::Initialise()
{
    gNumAnimBlocks = 0;
    gNumAnimations = 0;
    AnimCache_Initialise();
}

// Groups go first because their associations point at hierarchies, whose sequences are freed next.
// The counters return to 0, so packages can be loaded afresh afterwards.
void CAnimManager::Shutdown()
{
    delete[] gAnimAssocGroups;
    gAnimAssocGroups = nullptr;
    for (CAnimBlendHierarchy& hier : gAnimations) {
        hier.RemoveAnimSequences();
        hier.SetName("undefined");
    }
    memset(gAnimBlocks, 0, sizeof(gAnimBlocks));
    gNumAnimBlocks = 0;
    gNumAnimations = 0;
    AnimCache_Initialise();
}

// Returns the existing index when the name is known, so repeated calls are harmless, and -1 when
// the table is full. A new entry has no animations and is not loaded; its slot run is claimed at
// its first load.
int32_t CAnimManager::RegisterAnimBlock(const char* name)
{
    const int32_t index = GetAnimBlockIndex(name);
    if (index >= 0)
        return index;
    if (gNumAnimBlocks >= kNumAnimBlocks) {
        DebugLog("[Error]: no room for anim block %s\n", name);
        return -1;
    }
    CAnimBlock& block = gAnimBlocks[gNumAnimBlocks];
    memset(&block, 0, sizeof(block));
    memcpy(block.name, name, strnlen(name, sizeof(block.name)));
    return gNumAnimBlocks++;
}

CAnimBlock* CAnimManager::GetAnimBlock(const char* name)
{
    const int32_t index = GetAnimBlockIndex(name);
    return index >= 0 ? &gAnimBlocks[index] : nullptr;
}

int32_t CAnimManager::GetAnimBlockIndex(const char* name)
{
    if (!name)
        return -1;
    // Ignores case and compares only as many characters as the field holds, so a longer name
    // matches on its leading part.
    for (int32_t i = 0; i < gNumAnimBlocks; i++)
        if (strncasecmp(gAnimBlocks[i].name, name, sizeof(gAnimBlocks[i].name)) == 0)
            return i;
    return -1;
}

CAnimBlock* CAnimManager::GetAnimBlock(int32_t index) { return AnimBlockIndexOk(index) ? &gAnimBlocks[index] : nullptr; }
int32_t CAnimManager::GetNumAnimBlocks() { return gNumAnimBlocks; }

int32_t CAnimManager::GetNumRefsToAnimBlock(int32_t index)
{
    return AnimBlockIndexOk(index) ? gAnimBlocks[index].refCount : 0;
}

void CAnimManager::AddAnimBlockRef(int32_t index)
{
    if (AnimBlockIndexOk(index))
        gAnimBlocks[index].refCount++;
}

// For callers that must drop a reference while the block stays loaded even at zero.
void CAnimManager::RemoveAnimBlockRefWithoutDelete(int32_t index)
{
    if (AnimBlockIndexOk(index))
        gAnimBlocks[index].refCount--;
}

void CAnimManager::RemoveAnimBlockRef(int32_t index)
{
    if (!AnimBlockIndexOk(index))
        return;
    // The remover runs only on the step to exactly zero. It takes a streaming id, not a block
    // index, hence the base added here.
    if (--gAnimBlocks[index].refCount == 0 && gAnimBlockRemover)
        gAnimBlockRemover(kAnimBlockStreamingIdBase + index);
}

void CAnimManager::SetBlockRemover(BlockRemover remover) { gAnimBlockRemover = remover; }

// Unloads the data but keeps the entry, its name and its slot run, so a later load refills the
// same hierarchies. Group associations are destroyed first, since they refer to the sequences
// freed below. The count is cleared directly, without calling the remover.
void CAnimManager::RemoveAnimBlock(int32_t index)
{
    if (!AnimBlockIndexOk(index))
        return;
    CAnimBlock& block = gAnimBlocks[index];
    DebugLog("[Debug]: Removing ANIMS %.20s\n", block.name);
    if (gAnimAssocGroups)
        for (int32_t g = 0; g < kNumAnimAssocGroups; g++)
            if (gAnimAssocGroups[g].animBlock == &block)
                gAnimAssocGroups[g].DestroyAssociations();
    for (int32_t i = 0; i < block.numAnims; i++)
        gAnimations[block.firstAnimIndex + i].RemoveAnimSequences();
    block.isLoaded = 0;
    block.refCount = 0;
}

// Picks the layout by the first four bytes. Anything other than the two packed ids is read as
// chunked, and that loader checks its own structure. Fewer than four bytes return early, so size -
// 4 cannot wrap.
bool CAnimManager::LoadAnimFileStream(const uint8_t* data, size_t size, int32_t intoBlock)
{
    AnimPackageReader r(data, size);
    char magic[4];
    if (!r.Bytes(magic, 4))
        return false;
    if (memcmp(magic, "ANP3", 4) == 0 || memcmp(magic, "ANP2", 4) == 0)
        return LoadAnimPackage(data + 4, size - 4, magic[3] == '3', intoBlock);
    return LoadAnimFile(data + 4, size - 4, nullptr, intoBlock);
}

bool CAnimManager::LoadAnimPackage(const uint8_t* data, size_t size, bool isAnp3, int32_t intoBlock)
{
    AnimPackageReader r(data, size);
    r.I32();  // size, not used
    char rawName[24];
    r.Bytes(rawName, sizeof(rawName));
    const int32_t fileCount = r.I32();
    if (!r.Ok())
        return false;
    char name[25];
    AnimCopyName(name, sizeof(name), rawName, sizeof(rawName));
    AnimPackageTarget target;
    // The smallest animation record: a 24-byte name and the sequence count make 28, and the two
    // extra integers of ANP3 make 36.
    const size_t animRecordMin = isAnp3 ? 36 : 28;
    if (!AnimPackageBegin(r, name, fileCount, animRecordMin, intoBlock, target))
        return false;
    CAnimBlock* block = target.block;
    // Set before the contents are read; AnimPackageEnd clears it again if the package is refused.
    block->isLoaded = 1;
    int32_t numRead = 0;
    // Runs over the block's own count, which is the file's count only when the slots were claimed
    // just now.
    for (; numRead < block->numAnims && r.Ok(); numRead++) {
        CAnimBlendHierarchy& hier = gAnimations[block->firstAnimIndex + numRead];
        hier.RemoveAnimSequences();  // a stale run, should the package be read twice
        char animName[24];
        r.Bytes(animName, sizeof(animName));
        const int32_t numSeq = r.I32();
        if (isAnp3) {
            r.I32();
            r.I32();
        }
        if (!r.Count(numSeq, kAnimSeqRecordMin, kAnimMaxSequences, "sequence"))
            break;
        hier.SetName(animName);
        hier.m_numSequences = int16_t(numSeq);
        hier.m_compressed = 0;
        hier.m_sequences = numSeq > 0 ? new CAnimBlendSequence[size_t(numSeq)] : nullptr;
        for (int32_t s = 0; s < numSeq && r.Ok(); s++)
            AnimReadPackedSequence(r, hier.m_sequences[s]);
        // A hierarchy cut short is not finished; AnimPackageEnd frees its sequences instead.
        if (r.Ok())
            AnimFinishHierarchy(r, hier);
    }
    return AnimPackageEnd(r, target, numRead);
}

bool CAnimManager::LoadAnimFile(const uint8_t* data, size_t size, const char (*names)[32], int32_t intoBlock)
{
    AnimPackageReader r(data, size);
    r.I32();  // package size, not used
    const uint32_t infoSize = r.ChunkHeader();
    const int32_t fileCount = r.I32();
    // The info chunk covers the count just read plus the name, so it is at least 4 bytes. Testing
    // that first keeps infoSize - 4 from wrapping, and the bound by Left() limits the allocation
    // below.
    if (!r.Ok() || infoSize < 4 || infoSize - 4 > r.Left()) {
        r.Fail("bad package info");
        return false;
    }
    std::unique_ptr<char[]> info(new char[infoSize - 4 + 1]);
    r.Bytes(info.get(), infoSize - 4);
    info[infoSize - 4] = '\0';
    char name[21];
    AnimCopyName(name, sizeof(name), info.get(), infoSize - 4);
    AnimPackageTarget target;
    // 24 bytes is the least an animation can take: its name, data and info headers at 8 bytes
    // each.
    if (!AnimPackageBegin(r, name, fileCount, 24, intoBlock, target))
        return false;
    CAnimBlock* block = target.block;
    DebugLog("[Debug]: Loading ANIMS %.20s\n", block->name);
    block->isLoaded = 1;
    int32_t numRead = 0;
    for (; numRead < block->numAnims && r.Ok(); numRead++) {
        CAnimBlendHierarchy& hier = gAnimations[block->firstAnimIndex + numRead];
        hier.RemoveAnimSequences();
        const uint32_t nameSize = r.ChunkHeader();
        if (!r.Count(nameSize, 1, 1 << 16, "name byte"))
            break;
        std::unique_ptr<char[]> animName(new char[nameSize + 1]);
        r.Bytes(animName.get(), nameSize);
        animName[nameSize] = '\0';
        hier.SetName(animName.get());
        // The list ends with an empty name. A match only writes a log line; m_compressed is set to
        // 0 below for each animation, listed or not.
        if (names)
            for (int32_t i = 0; names[i][0]; i++)
                if (strncasecmp(names[i], animName.get(), 32) == 0)
                    DebugLog("[Debug]: Loading %s uncompressed\n", animName.get());
        r.ChunkHeader();  // animation data
        const uint32_t animInfoSize = r.ChunkHeader();
        if (!r.Count(animInfoSize, 1, 1 << 16, "info byte") || animInfoSize < 2)
            break;
        const int32_t numSeq = r.I16();
        // The sequence count is the first two bytes of the info chunk. The rest is skipped so that
        // reading resumes at the first sequence.
        r.Skip(animInfoSize - 2);
        // Each sequence needs at least its two 8-byte chunk headers, the 16, and a body, taken
        // here as 36 bytes or more.
        if (!r.Count(numSeq, 16 + 36, kAnimMaxSequences, "sequence"))
            break;
        hier.m_compressed = 0;
        hier.m_numSequences = int16_t(numSeq);
        hier.m_sequences = numSeq > 0 ? new CAnimBlendSequence[size_t(numSeq)] : nullptr;
        for (int32_t s = 0; s < numSeq && r.Ok(); s++)
            AnimReadChunkedSequence(r, hier.m_sequences[s], animName.get());
        if (r.Ok())
            AnimFinishHierarchy(r, hier);
    }
    return AnimPackageEnd(r, target, numRead);
}

// Accepts only the packed layouts. A missing, short or differently marked file is passed over
// without a log line, leaving the tables as they were.
void CAnimManager::LoadAnimFiles()
{
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPedPackageBufferSize]);
    const int32_t size = CFileManager::LoadFile("ANIM\\PED.IFP", buffer.get(), kPedPackageBufferSize, "rb");
    if (size < 4)
        return;
    if (memcmp(buffer.get(), "ANP3", 4) != 0 && memcmp(buffer.get(), "ANP2", 4) != 0)
        return;
    LoadAnimPackage(buffer.get() + 4, size_t(size) - 4, buffer[3] == '3');
}

// 5. Hierarchies and groups

CAnimBlendHierarchy* CAnimManager::GetAnimation(int32_t index)
{
    // The bound is the table size, not the slots in use, so an unfilled slot is returned as an
    // empty hierarchy.
    return index >= 0 && index < kNumAnimHierarchies ? &gAnimations[index] : nullptr;
}

CAnimBlendHierarchy* CAnimManager::GetAnimation(const char* name, const CAnimBlock* block)
{
    if (!block)
        return nullptr;
    for (const char* wanted : {name, "walk_civi"}) {
        for (int32_t i = 0; i < block->numAnims; i++) {
            CAnimBlendHierarchy& hier = gAnimations[block->firstAnimIndex + i];
            if (strncasecmp(hier.m_name, wanted, sizeof(hier.m_name)) == 0)
                return &hier;
        }
    }
    return nullptr;
}

const char* CAnimManager::GetAnimGroupName(int32_t groupId)
{
    // The id indexes the descriptor table directly, so kNumAnimAssocGroups must not exceed
    // kNumAnimGroupDescs.
    return groupId >= 0 && groupId < kNumAnimAssocGroups ? kAnimAssocGroupDescs[groupId].name : nullptr;
}

const char* CAnimManager::GetAnimBlockName(int32_t groupId)
{
    return groupId >= 0 && groupId < kNumAnimAssocGroups ? kAnimAssocGroupDescs[groupId].blockName : nullptr;
}

CAnimBlendAssocGroup* CAnimManager::GetAnimAssocGroup(int32_t groupId)
{
    if (!gAnimAssocGroups || groupId < 0 || groupId >= kNumAnimAssocGroups) {
        DebugLog("[Error]: no animation group %d\n", groupId);
        return nullptr;
    }
    return &gAnimAssocGroups[groupId];
}

CAnimBlendAssociation* CAnimManager::GetAnimAssociationById(int32_t groupId, uint32_t animId)
{
    CAnimBlendAssocGroup* group = GetAnimAssocGroup(groupId);
    return group ? group->GetAnimation(animId) : nullptr;
}

CAnimBlendAssociation* CAnimManager::GetAnimAssociation(int32_t groupId, const char* name)
{
    CAnimBlendAssocGroup* group = GetAnimAssocGroup(groupId);
    return group ? group->GetAnimationByName(name) : nullptr;
}

void CAnimManager::LoadAnimFilesAndGroups()
{
    LoadAnimFiles();
    delete[] gAnimAssocGroups;
    gAnimAssocGroups = new CAnimBlendAssocGroup[kNumAnimAssocGroups];
    CreateAnimAssocGroups();
}

void CAnimManager::SetGroupClumpSource(GroupClumpSource source)
{
    // Null restores the default source, so CreateAnimAssocGroups can call the pointer unchecked.
    gAnimGroupClumpSource = source ? source : AnimManagerDefaultGroupClump;
}

// Can be called again whenever another block or model becomes available: groups that already have
// associations are skipped, and those still lacking a block or clump are tried again.
void CAnimManager::CreateAnimAssocGroups()
{
    if (!gAnimAssocGroups || gNumAnimBlocks == 0)
        return;
    // Groups without their model's clump wait for it; one line names the first and the count.
    int32_t waiting = 0;
    const AnimAssocGroupDesc* firstWaiting = nullptr;
    for (int32_t g = 0; g < kNumAnimAssocGroups; g++) {
        const AnimAssocGroupDesc& desc = kAnimAssocGroupDescs[g];
        CAnimBlock* block = GetAnimBlock(desc.blockName);
        CAnimBlendAssocGroup& group = gAnimAssocGroups[g];
        // Leaving out empty descriptors also protects the read of animDescs[0] below.
        if (!block || !block->isLoaded || group.associations || desc.numAnims == 0)
            continue;
        rw::Clump* clump = gAnimGroupClumpSource(desc.modelIndex);
        if (!clump) {
            if (waiting++ == 0)
                firstWaiting = &desc;
            continue;
        }
        if (!RpAnimBlendClumpIsInitialized(clump))
            RpAnimBlendClumpInit(clump);
        // The group's first id comes from its first descriptor, so the descriptor rows must start
        // with the id the group is to count from.
        group.firstAnimId = desc.animDescs[0].animId;
        group.groupId = g;
        group.CreateAssociations(desc.blockName, clump, desc.animNames, desc.numAnims);
        // Descriptor flags are added to the finished templates, so copies taken later by
        // AddAnimation and BlendAnimation start out with them.
        for (int32_t k = 0; k < desc.numAnims; k++)
            if (CAnimBlendAssociation* a = group.GetAnimation(uint32_t(desc.animDescs[k].animId)))
                a->flags |= uint16_t(desc.animDescs[k].flags);
        // The clump serves only to build the associations and belongs to this function, so it is
        // destroyed once the group is done.
        RpClumpDestroy(clump);
    }
    if (waiting > 0)
        DebugLog("[Error]: no clump of model %d for animation group %s (%d groups not built)\n",
                 firstWaiting->modelIndex, firstWaiting->name, waiting);
}

// 6. Starting and blending

namespace {

CAnimBlendClumpData* AnimManagerClumpData(rw::Clump* clump)
{
    CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump);
    if (!data)
        DebugLog("[Error]: clump has no animation data\n");
    return data;
}

}  // namespace

CAnimBlendAssociation* CAnimManager::AddAnimation(rw::Clump* clump, int32_t groupId, uint32_t animId)
{
    CAnimBlendClumpData* data = AnimManagerClumpData(clump);
    CAnimBlendAssocGroup* group = GetAnimAssocGroup(groupId);
    if (!data || !group)
        return nullptr;
    CAnimBlendAssociation* anim = group->CopyAnimation(animId);
    if (!anim)
        return nullptr;
    CAnimBlendAssociation* movement = nullptr;
    // Looked up before the new association is linked; afterwards the search could find the new one
    // itself.
    if (anim->flags & ASSOC_MOVEMENT)
        movement = RpAnimBlendClumpGetAssociationByFlag(clump, ASSOC_MOVEMENT);
    if (movement) {
        anim->SyncAnimation(movement);
        // This path does not go through Start, so the running flag is set by hand.
        anim->flags |= ASSOC_RUNNING;
    } else {
        anim->Start(0.0f);
    }
    data->link.Prepend(&anim->link);
    return anim;
}

// Fades the clump over to an animation. Others of the same kind, partial or not, are set to fade
// out. If the animation is already in the list it is reused and raised to full weight; otherwise a
// copy is added. The delta is a rate: 4 completes the change in a quarter of a time unit.
CAnimBlendAssociation* CAnimManager::BlendAnimation(rw::Clump* clump, int32_t groupId, uint32_t animId, float delta)
{
    CAnimBlendClumpData* data = AnimManagerClumpData(clump);
    CAnimBlendAssocGroup* group = GetAnimAssocGroup(groupId);
    if (!data || !group)
        return nullptr;
    // Reads the flags from the group's template, so no copy is made when the animation turns out
    // to be playing already.
    CAnimBlendAssociation* tmpl = group->GetAnimation(animId);
    if (!tmpl)
        return nullptr;
    const bool partial = (tmpl->flags & ASSOC_PARTIAL) != 0;
    const bool movement = (tmpl->flags & ASSOC_MOVEMENT) != 0;
    CAnimBlendAssociation* lastMovement = nullptr;
    CAnimBlendAssociation* found = nullptr;
    bool faded = false;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext()) {
        if (movement && (a->flags & ASSOC_MOVEMENT))
            lastMovement = a;
        if (a->animId == int32_t(animId)) {
            found = a;
            continue;
        }
        // Partial animations fade only partial ones, and full ones only full ones, so a partial
        // gesture does not stop the walk beneath it.
        if (((a->flags & ASSOC_PARTIAL) != 0) != partial)
            continue;
        a->flags |= ASSOC_DELETEFADEDOUT;
        // Scaling by the current amount makes each fade end together: with delta 4, an amount of
        // 0.5 falls at -2 and 1.0 at -4, both reaching zero after 0.25. At amount 0 the product
        // would be 0 and no fade at all, so -1 is used.
        const float fade = a->blendAmount > 0.0f ? -delta * a->blendAmount : -1.0f;
        // A partial animation that is already fading faster keeps its rate: the smaller of -8 and
        // -2 is -8.
        a->blendDelta = partial && a->blendAmount > 0.0f ? std::min(a->blendDelta, fade) : fade;
        faded = true;
    }
    if (found) {
        // Covers the remaining distance in the same time as the fades: from 0.25 with delta 4 the
        // rate is 3, reaching 1.0 after 0.25.
        found->blendDelta = (1.0f - found->blendAmount) * delta;
        // An animation that has stopped at its end would otherwise blend in as a frozen last pose,
        // so it restarts. One that is still running keeps its place.
        if (!(found->flags & ASSOC_RUNNING) && found->currentTime == found->hierarchy->m_totalLength)
            found->Start(0.0f);
        found->hierarchy->EnsureUncompressed();
        return found;
    }
    CAnimBlendAssociation* anim = group->CopyAnimation(animId);
    if (!anim)
        return nullptr;
    if (movement && lastMovement) {
        anim->SyncAnimation(lastMovement);
        anim->flags |= ASSOC_RUNNING;
    } else {
        anim->Start(0.0f);
    }
    data->link.Prepend(&anim->link);
    // Starts at zero weight when there is something to blend from or lie over. With nothing faded,
    // a full animation takes full weight at once.
    if (faded || partial) {
        anim->blendAmount = 0.0f;
        anim->blendDelta = delta;
        anim->hierarchy->EnsureUncompressed();
    } else {
        anim->blendAmount = 1.0f;
    }
    return anim;
}

// Plays a hierarchy directly, without a group or template, so the flags come from the caller, of
// which the low 16 bits are kept. Associations already on the clump are left as they are; nothing
// is faded out here.
CAnimBlendAssociation* CAnimManager::BlendAnimationByHierarchy(rw::Clump* clump, CAnimBlendHierarchy* hierarchy,
                                                              uint32_t flags, float delta)
{
    CAnimBlendClumpData* data = AnimManagerClumpData(clump);
    if (!data || !hierarchy)
        return nullptr;
    CAnimBlendAssociation* anim = new CAnimBlendAssociation(clump, hierarchy);
    anim->flags |= uint16_t(flags);
    hierarchy->EnsureUncompressed();
    data->link.Prepend(&anim->link);
    anim->Start(0.0f);
    if (!(flags & ASSOC_PARTIAL)) {
        anim->blendAmount = 0.0f;
        anim->blendDelta = delta;
        hierarchy->EnsureUncompressed();
    } else {
        anim->blendAmount = 1.0f;
    }
    return anim;
}
