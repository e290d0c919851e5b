// Package reading: the three layouts, the block table and its slots, and refusal of
// packages that do not hold what they promise.

#include <algorithm>
#include <cstring>

#include "tests/animation/AnimTestSupport.h"

namespace {

using AnimPackages = AnimFixture;

// Builds the smallest package a load test needs: one animation, "pose", holding one sequence,
// "Spine", with the single key. The package name becomes the block name that tests look up
// afterwards.
AnimGenPackage OneSequence(const char* package, int32_t frameType, const AnimGenKey& key)
{
    AnimGenSequence seq;
    seq.name = "Spine";
    seq.frameType = frameType;
    seq.keys = {key};
    AnimGenAnimation anim;
    anim.name = "pose";
    anim.sequences = {seq};
    return AnimGenPackage{package, {anim}};
}

// Goes from the block to its first hierarchy slot and takes sequence 0 there. Neither pointer is
// checked, so call it only after the load was asserted. The reference goes stale once the block is
// removed, because removal clears the hierarchy's m_sequences.
CAnimBlendSequence& FirstSequence(const char* package)
{
    const CAnimBlock* block = CAnimManager::GetAnimBlock(package);
    return CAnimManager::GetAnimation(block->firstAnimIndex)->m_sequences[0];
}

TEST_F(AnimPackages, KeyframeFormsAreConvertedOnLoad)
{
    AnimGenKey key;
    key.rot[0] = 1.0f;
    key.rot[3] = 0.0f;
    key.time = 1.0f;
    key.trans[1] = 2.0f;
    struct Case {
        const char* name;
        int32_t type;
        bool chunked;
        CQuaternion rot;
        bool trans;
    } cases[] = {
        {"fixed", 3, false, CQuaternion(1, 0, 0, 0), false},
        {"fixedt", 4, false, CQuaternion(1, 0, 0, 0), true},
        {"floatt", 2, false, CQuaternion(1, 0, 0, 0), true},
        {"chunky", 1, true, CQuaternion(1, 0, 0, 0), false},
        {"chunkyt", 5, true, CQuaternion(1, 0, 0, 0), true},
    };
    // Each case loads under its own package name, so FirstSequence finds the block of this case
    // and not an earlier one.
    for (const Case& c : cases) {
        const AnimGenPackage package = OneSequence(c.name, c.type, key);
        const std::vector<uint8_t> bytes = c.chunked ? AnimGen_WriteChunked(package, false) : AnimGen_WritePacked(package, true);
        ASSERT_TRUE(CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size())) << c.name;
        CAnimBlendSequence& seq = FirstSequence(c.name);
        ASSERT_EQ(seq.m_numFrames, 1) << c.name;
        EXPECT_EQ(seq.HasTranslation(), c.trans) << c.name;
        // The chunked cases expect +1 as well: the writer negates x to -1 and the loader negates
        // it back.
        EXPECT_FLOAT_EQ(seq.GetAnyKeyFrame(0)->rotation.x, c.rot.x) << c.name;
        EXPECT_FLOAT_EQ(seq.GetAnyKeyFrame(0)->deltaTime, 1.0f) << c.name;
        // The key has a translation in every case, but types 3 and 1 do not store it, so the
        // translated form is read only where HasTranslation was expected.
        if (c.trans) {
            EXPECT_FLOAT_EQ(seq.GetKeyFrameTrans(0)->translation.y, 2.0f) << c.name;
        }
    }
}

TEST_F(AnimPackages, ChunkedQuaternionsAreConjugatedAndBoneTagsNeedTheLongBody)
{
    AnimGenKey key;
    key.rot[0] = 0.1f;
    key.rot[1] = 0.2f;
    key.rot[2] = 0.3f;
    key.rot[3] = 0.9f;
    key.time = 0.5f;
    AnimGenPackage package = OneSequence("conj", 1, key);
    package.animations[0].sequences[0].boneTag = 5;
    // The file holds (0.1, 0.2, 0.3, 0.9): the writer conjugates, so undo that in the bytes.
    std::vector<uint8_t> bytes = AnimGen_WriteChunked(package, false);
    const float written[3] = {-0.1f, -0.2f, -0.3f};
    // Looks for the twelve bytes of x, y and z as one run. The w component is left out because
    // conjugation does not change it.
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(written),
                                reinterpret_cast<const uint8_t*>(written) + 12);
    // Must stop the test here, since the memcpy below writes through the iterator.
    ASSERT_NE(at, bytes.end());
    const float inFile[3] = {0.1f, 0.2f, 0.3f};
    memcpy(&*at, inFile, 12);
    ASSERT_TRUE(CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size()));
    CAnimBlendSequence& seq = FirstSequence("conj");
    EXPECT_FLOAT_EQ(seq.GetKeyFrame(0)->rotation.x, -0.1f);
    EXPECT_FLOAT_EQ(seq.GetKeyFrame(0)->rotation.y, -0.2f);
    EXPECT_FLOAT_EQ(seq.GetKeyFrame(0)->rotation.z, -0.3f);
    EXPECT_FLOAT_EQ(seq.GetKeyFrame(0)->rotation.w, 0.9f);
    EXPECT_FLOAT_EQ(seq.GetKeyFrame(0)->deltaTime, 0.5f);
    // The package was written with the second argument false, so tag 5 never reached the bytes and
    // the sequence reports -1 for no tag.
    EXPECT_EQ(seq.m_boneTag, -1);

    package.name = "tagged";
    bytes = AnimGen_WriteChunked(package, true);
    ASSERT_TRUE(CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size()));
    EXPECT_EQ(FirstSequence("tagged").m_boneTag, 5);
}

TEST_F(AnimPackages, AReadAgainPackageReusesItsSlotsAndARegisteredOneTakesTheNextFree)
{
    // Registering takes a block entry but no hierarchy slots. The ped package therefore still gets
    // slots 0 to 6, and "later" starts at 7 when it is loaded.
    const int32_t registered = CAnimManager::RegisterAnimBlock("later");
    ASSERT_TRUE(Load(AnimGen_SamplePedPackage()));
    const CAnimBlock* ped = CAnimManager::GetAnimBlock("PED");
    ASSERT_NE(ped, nullptr);
    EXPECT_EQ(ped->firstAnimIndex, 0);
    EXPECT_EQ(ped->numAnims, 7);
    EXPECT_EQ(CAnimManager::GetAnimBlock(registered)->numAnims, 0);

    ASSERT_TRUE(Load(OneSequence("later", 1, AnimGenKey())));
    EXPECT_EQ(CAnimManager::GetAnimBlock(registered)->firstAnimIndex, 7);

    const int32_t pedIndex = CAnimManager::GetAnimBlockIndex("ped");
    CAnimManager::RemoveAnimBlock(pedIndex);
    // The pointer taken before the removal is still used: the block entry stays in the table, and
    // only its loaded flag and its animations' sequences are cleared.
    EXPECT_EQ(ped->isLoaded, 0);
    EXPECT_EQ(CAnimManager::GetAnimation(0)->m_sequences, nullptr);
    ASSERT_TRUE(Load(AnimGen_SamplePedPackage()));
    EXPECT_EQ(ped->firstAnimIndex, 0);
    EXPECT_EQ(ped->isLoaded, 1);
    EXPECT_STREQ(CAnimManager::GetAnimation(0)->m_name, "walk_civi");
}

TEST_F(AnimPackages, ATwentyCharacterNameFillsTheBlockName)
{
    ASSERT_TRUE(Load(OneSequence("abcdefghijklmnopqrst", 1, AnimGenKey())));
    const CAnimBlock* block = CAnimManager::GetAnimBlock("ABCDEFGHIJKLMNOPQRST");
    ASSERT_NE(block, nullptr);
    // Compares exactly 20 bytes, so the check does not depend on a terminating zero after the
    // name.
    EXPECT_EQ(memcmp(block->name, "abcdefghijklmnopqrst", 20), 0);
}

TEST_F(AnimPackages, TheLastReferenceAsksStreamingToRemoveTheBlock)
{
    // Static so that the lambda can use it without a capture. It outlives the test body, hence the
    // clear before use.
    static std::vector<int32_t> removed;
    removed.clear();
    CAnimManager::SetBlockRemover([](int32_t id) { removed.push_back(id); });
    // Takes entry 0, so that "b" sits at entry 1 and the expected streaming id shows that the
    // block index is added to the base.
    CAnimManager::RegisterAnimBlock("a");
    const int32_t b = CAnimManager::RegisterAnimBlock("b");
    CAnimManager::AddAnimBlockRef(b);
    CAnimManager::AddAnimBlockRef(b);
    CAnimManager::RemoveAnimBlockRef(b);
    // Two references were added, so the first release leaves one and must not call the remover.
    // The second reaches zero and calls it exactly once.
    EXPECT_TRUE(removed.empty());
    CAnimManager::RemoveAnimBlockRef(b);
    EXPECT_EQ(removed, std::vector<int32_t>{kAnimBlockStreamingIdBase + 1});
}

// Every cut of a good package is refused with one line and leaves nothing loaded.
TEST_F(AnimPackages, TruncatedPackagesAreRefusedWithOneLine)
{
    const AnimGenPackage package = AnimGen_SamplePedPackage();
    for (bool chunked : {false, true}) {
        const std::vector<uint8_t> bytes = chunked ? AnimGen_WriteChunked(package, true) : AnimGen_WritePacked(package, true);
        // Steps of 5 and 7 bytes are odd, so the cuts fall at every alignment within a four-byte
        // word: 4, 9, 14 and 19 leave remainders 0, 1, 2 and 3.
        for (size_t cut = 4; cut < bytes.size(); cut += chunked ? 7 : 5) {
            Logs().clear();
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
            EXPECT_FALSE(CAnimManager::LoadAnimFileStream(part.data(), part.size())) << cut;
            EXPECT_EQ(CountLogs("[Error]"), 1) << cut;
            const CAnimBlock* block = CAnimManager::GetAnimBlock("ped");
            // A refused load may or may not leave the name registered. If it does, the entry must
            // be empty.
            if (block) {
                EXPECT_EQ(block->isLoaded, 0) << cut;
                EXPECT_EQ(block->numAnims, 0) << cut;
            }
        }
    }
    // Refusals claimed no hierarchy slots: the whole package still starts at slot 0.
    ASSERT_TRUE(Load(package));
    EXPECT_EQ(CAnimManager::GetAnimBlock("ped")->firstAnimIndex, 0);
}

// Counts beyond what the bytes hold or what the tables take, and times going back.
TEST_F(AnimPackages, BadCountsAndTimesAreRefused)
{
    // Takes the bytes by value, so each call patches its own copy and the good package stays
    // intact for the last check.
    auto patch = [](std::vector<uint8_t> bytes, size_t at, int32_t value) {
        memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // The offsets add up as 4 + 4 + 24 = 32 for the animation count, 32 + 4 + 24 = 60 for the
    // sequence count, and 60 + 4 + 8 + 24 + 4 = 100 for the keyframe count.
    const std::vector<uint8_t> good = AnimGen_WritePacked(OneSequence("bad", 2, AnimGenKey()), true);
    // Offsets: magic 4, size 4, name 24, count at 32; animation name 24, sequences at 60,
    // two words; sequence name 24, frame type 4, keyframe count at 100.
    AnimGenPackage twoKeys = OneSequence("bad", 1, AnimGenKey());
    AnimGenKey late;
    late.time = 1.0f;
    twoKeys.animations[0].sequences[0].keys = {late, AnimGenKey()};
    // The keyframe count 0x10000000 also probes overflow: multiplied by 16 it is 2^32, which wraps
    // to 0 in 32 bits and would look like a size that fits.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"animation count beyond the table", patch(good, 32, kNumAnimHierarchies + 1)},
        {"negative animation count", patch(good, 32, -1)},
        {"animation count beyond the bytes", patch(good, 32, 1000)},
        {"negative sequence count", patch(good, 60, -3)},
        {"sequence count beyond the bytes", patch(good, 60, 30000)},
        {"keyframe count beyond the bytes", patch(good, 100, 0x10000000)},
        {"negative keyframe count", patch(good, 100, -2)},
        {"keyframe times going back", AnimGen_WritePacked(twoKeys, true)},
    };
    for (const Case& c : cases) {
        Logs().clear();
        EXPECT_FALSE(CAnimManager::LoadAnimFileStream(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(CountLogs("[Error]"), 1) << c.what;
    }
    // The unpatched bytes still load, so the refusals above came from the patched values and left
    // nothing behind that blocks the name.
    EXPECT_TRUE(CAnimManager::LoadAnimFileStream(good.data(), good.size()));
}

TEST_F(AnimPackages, TheBlockTableRefusesAPackageBeyondItsLastEntry)
{
    // Fills the table with distinct names, since a repeated name might not take a new entry.
    for (int i = 0; i < kNumAnimBlocks; i++)
        ASSERT_GE(CAnimManager::RegisterAnimBlock(("b" + std::to_string(i)).c_str()), 0);
    Logs().clear();
    EXPECT_FALSE(Load(OneSequence("one_more", 1, AnimGenKey())));
    EXPECT_EQ(CountLogs("[Error]"), 1);
    EXPECT_EQ(CAnimManager::GetNumAnimBlocks(), kNumAnimBlocks);
}

}  // namespace
