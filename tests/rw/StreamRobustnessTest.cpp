// Readers facing truncated, oversized and lying chunks: a clear error, no object,
// and (under the address sanitizer) no read outside the bytes given.

#include "RwFixture.h"
#include "RwSamples.h"

#include <functional>
#include <memory>

using namespace rw;
using namespace rwtest;

namespace {

// Holds the bytes of one valid clump and one valid texture dictionary, made anew for each test.
// The tests cut or overwrite a copy and pass it through readBody straight to the engine's reader,
// so the outer chunk header is not checked here. Offsets into the bytes therefore still count that
// header, although the reader does not see it.
class StreamRobustnessTest : public EngineTest {
protected:
    void attachPlugins() override { attachAllPlugins(); }
    void SetUp() override
    {
        // The engine has to be running and the plugins attached before any sample object can be
        // made.
        EngineTest::SetUp();
        tex = makeTexture("body", Raster::C8888, 4, 4, 3);
        Clump* c = makeClump(tex);
        clump = clumpBytes(c);
        c->destroy();
        TexDictionary* d = TexDictionary::create();
        // The dictionary takes over the texture's first reference, and destroying it below
        // releases both textures. The clump is therefore built and written before this point.
        d->add(tex);
        d->add(makeTexture("mips", Raster::C565 | Raster::MIPMAP, 8, 4, 9));
        dict = dictBytes(d);
        d->destroy();
        // Building the samples may leave an error or log lines behind, and the tests should see
        // only what their own reads cause.
        clearError();
        capturedLog().clear();
    }

    // Reads the body (after the 12-byte header) from an exact-size heap copy.
    template <typename T>
    T* readBody(const std::vector<uint8_t>& bytes, size_t keep, T* (*reader)(Stream*))
    {
        // The count includes the 12-byte header, so a value up to 12 gives an empty body: keep 20
        // leaves 8 bytes for the reader.
        size_t n = keep > 12 ? keep - 12 : 0;
        // The copy has no spare bytes, so under the address sanitizer a read even one byte past
        // the end is reported. One byte is allocated for an empty body to keep the pointer valid.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
        if (n)
            std::memcpy(exact.get(), bytes.data() + 12, n);
        StreamMemory s;
        s.open(exact.get(), uint32_t(n), STREAMREAD);
        return reader(&s);
    }

    // Returns the offset of the first matching chunk header at or after from. It tries every byte
    // position instead of walking the chunk tree, so nesting does not matter. The library id in
    // the third word must match too, because a type number alone could easily turn up inside the
    // payload. A miss fails the test and gives 0, which keeps the offsets of later writes small.
    static size_t findChunkOffset(const std::vector<uint8_t>& bytes, uint32_t type, size_t from = 0)
    {
        for (size_t i = from; i + 12 <= bytes.size(); i++) {
            uint32_t t;
            std::memcpy(&t, bytes.data() + i, 4);
            uint32_t id;
            std::memcpy(&id, bytes.data() + i + 8, 4);
            if (t == type && id == versionToLibraryId(kLibraryVersion, kLibraryBuild))
                return i;
        }
        ADD_FAILURE() << "chunk " << type << " not found";
        return 0;
    }

    // Overwrites four bytes in place and checks no bounds, so at + 4 must not exceed the size.
    static void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

    Texture* tex = nullptr;
    std::vector<uint8_t> clump;
    std::vector<uint8_t> dict;
};

}  // namespace

TEST_F(StreamRobustnessTest, EveryTruncationOfAClumpFailsCleanly)
{
    for (size_t keep = 0; keep < clump.size(); keep++) {
        // Without this an error left by the previous cut would satisfy the check below.
        clearError();
        Clump* c = readBody(clump, keep, Clump::streamRead);
        ASSERT_EQ(c, nullptr) << "kept " << keep;
        ASSERT_NE(lastError()->code, ERR_NONE) << "kept " << keep;
    }
    // The uncut bytes must still read, which shows that the failures above came from the cuts.
    Clump* whole = readBody(clump, clump.size(), Clump::streamRead);
    ASSERT_NE(whole, nullptr);
    whole->destroy();
}

TEST_F(StreamRobustnessTest, EveryTruncationOfATextureDictionaryFailsCleanly)
{
    for (size_t keep = 0; keep < dict.size(); keep++) {
        clearError();
        TexDictionary* d = readBody(dict, keep, TexDictionary::streamRead);
        ASSERT_EQ(d, nullptr) << "kept " << keep;
        ASSERT_NE(lastError()->code, ERR_NONE) << "kept " << keep;
    }
}

TEST_F(StreamRobustnessTest, LyingWordsAnywhereNeverBreakTheReader)
{
    const uint32_t lies[] = {0, 1, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    for (const std::vector<uint8_t>* source : {&clump, &dict}) {
        // Starts behind the outer header, which readBody drops, and moves on one word at a time.
        for (size_t at = 12; at + 4 <= source->size(); at += 4) {
            for (uint32_t lie : lies) {
                std::vector<uint8_t> bytes = *source;
                putU32(bytes, at, lie);
                if (source == &clump) {
                    // Neither outcome is checked, since a changed colour or coordinate can still
                    // give a valid clump. Whatever is returned has to be destroyed, or the leak
                    // checker would report it.
                    if (Clump* c = readBody(bytes, bytes.size(), Clump::streamRead))
                        c->destroy();
                } else if (TexDictionary* d = readBody(bytes, bytes.size(), TexDictionary::streamRead)) {
                    d->destroy();
                }
            }
        }
    }
}

TEST_F(StreamRobustnessTest, LyingFieldsAreRefusedWithAClearMessage)
{
    // A case pairs one edit of the valid clump with a part of the error message it must cause.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> lie;
        const char* message;
    };
    // These helpers step over the named chunk's header to the header of the struct inside it.
    // Another 12 bytes reach the payload, so for an atomic + 12 is the frame index and + 16 the
    // geometry index.
    auto frameStruct = [](std::vector<uint8_t>& b) { return findChunkOffset(b, ID_FRAMELIST) + 12; };
    auto geometryStruct = [](std::vector<uint8_t>& b) { return findChunkOffset(b, ID_GEOMETRY) + 12; };
    auto atomicStruct = [](std::vector<uint8_t>& b) { return findChunkOffset(b, ID_ATOMIC) + 12; };
    const Case cases[] = {
        {"frame parent beyond the list", [&](auto& b) { putU32(b, frameStruct(b) + 16 + 52 + 48, 5); },
         "Frame 1 names parent 5"},
        {"frame parent after the frame", [&](auto& b) { putU32(b, frameStruct(b) + 16 + 52 + 48, 1); },
         "Frame 1 names parent 1"},
        {"frame count larger than the struct", [&](auto& b) { putU32(b, frameStruct(b) + 12, 1000); },
         "Frame list struct"},
        {"geometry count larger than the list",
         [&](auto& b) { putU32(b, findChunkOffset(b, ID_GEOMETRYLIST) + 24, 100000); }, "claims 100000 geometries"},
        {"vertex count beyond the struct", [&](auto& b) { putU32(b, geometryStruct(b) + 12 + 12, 60000); },
         "Geometry struct needs"},
        {"triangle vertex out of range",
         [&](auto& b) {
             // First triangle after the header, prelight (6 x 4) and two texture sets (2 x 6 x 8).
             size_t tri = geometryStruct(b) + 12 + 20 + 24 + 96;
             // This is the low byte of a 16-bit vertex index whose high byte is 0, so the index
             // becomes 200 in a geometry of 6 vertices.
             b[tri] = 200;
         },
         "Triangle 0 uses a vertex beyond 6"},
        {"material index out of range",
         [&](auto& b) {
             size_t tri = geometryStruct(b) + 12 + 20 + 24 + 96;
             // The material index follows three 16-bit vertex indices, hence byte 6.
             b[tri + 6] = 9;
         },
         "Triangle 0 uses material 9 of 2"},
        {"atomic frame index out of range", [&](auto& b) { putU32(b, atomicStruct(b) + 12, 4); },
         "Atomic frame index 4 of 4 frames"},
        {"atomic geometry index out of range", [&](auto& b) { putU32(b, atomicStruct(b) + 16, 2); },
         "Atomic geometry index 2 of 2 geometries"},
        {"atomic count larger than the clump", [&](auto& b) { putU32(b, 24, 100000); },
         "claims 100000 atomics"},
        {"chunk longer than its container",
         [&](auto& b) { putU32(b, findChunkOffset(b, ID_MATLIST) + 4, 0x7FFFFFF0); },
         "runs past its"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the valid bytes, so one edit cannot hide the effect of the next.
        std::vector<uint8_t> bytes = clump;
        c.lie(bytes);
        clearError();
        capturedLog().clear();
        EXPECT_EQ(readBody(bytes, bytes.size(), Clump::streamRead), nullptr);
        EXPECT_EQ(lastError()->code, ERR_CHUNK);
        // Matching the text proves that the intended check refused the clump, not some other check
        // along the way.
        EXPECT_NE(std::string(lastError()->message).find(c.message), std::string::npos) << lastError()->message;
        EXPECT_TRUE(logContains("[Error]: rw: "));
    }
}

TEST_F(StreamRobustnessTest, LyingSkinAndTextureDataAreRefused)
{
    // A skin naming a bone it does not have.
    Clump* c = makeClump(nullptr);
    // With four slots per vertex, index 5 is the second slot of vertex 1. Bones run from 0 to 2,
    // so 3 is the first invalid one. The skinned atomic was added to the clump first, which makes
    // it the head.
    Skin::get(c->atomicHead->geometry)->indices[5] = 3;
    std::vector<uint8_t> bytes = clumpBytes(c);
    c->destroy();
    EXPECT_EQ(readBody(bytes, bytes.size(), Clump::streamRead), nullptr);
    EXPECT_NE(std::string(lastError()->message).find("names bone 3 of 3"), std::string::npos);

    // A texture level that claims another size than its raster needs.
    std::vector<uint8_t> d = dict;
    // Steps over the texture chunk's header, the struct header and 104 bytes of fields to the size
    // word of level 0.
    size_t level0 = findChunkOffset(d, ID_TEXTURENATIVE) + 12 + 12 + 104;
    uint32_t was;
    std::memcpy(&was, d.data() + level0, 4);
    // Confirms the offset above: 4 x 4 pixels of 4 bytes take 64 bytes. If the layout changes, the
    // test stops here and does not damage some other field.
    ASSERT_EQ(was, 64u);
    putU32(d, level0, 60);
    EXPECT_EQ(readBody(d, d.size(), TexDictionary::streamRead), nullptr);
    EXPECT_NE(std::string(lastError()->message).find("holds 60 bytes, expected 64"), std::string::npos)
        << lastError()->message;

    // A texture dictionary that claims more textures than its bytes can hold.
    d = dict;
    // The count is the first word after the dictionary header and the struct header, 12 bytes
    // each.
    putU32(d, 24, 5000);
    EXPECT_EQ(readBody(d, d.size(), TexDictionary::streamRead), nullptr);
    EXPECT_NE(std::string(lastError()->message).find("claims 5000 textures"), std::string::npos);
}
