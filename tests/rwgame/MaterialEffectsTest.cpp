// The reflection and specular material extensions: read from a material's extension
// chunk into their pools, written back in their units, copied with the material (the
// specular texture shared) and freed with it.

#include "src/rw/MaterialEffects.h"

#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"
#include "tests/rw/RwFixture.h"

#include <cstring>
#include <vector>

namespace materialeffects {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the float's four bytes in host order, which matches the stream's little-endian layout on
// a little-endian host.
void PutF32(Bytes& out, float v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}

// The engine library writes the 12-byte header and the body is appended by hand. The size in the
// header counts the body alone, so chunks can be nested by passing one as the body of another.
Bytes Chunk(uint32_t type, const Bytes& body)
{
    rw::StreamMemory s;
    s.open(nullptr, 0, rw::STREAMWRITE);
    rw::writeChunkHeader(&s, type, uint32_t(body.size()));
    Bytes out(s.data(), s.data() + s.dataLength());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// An extension chunk holding a reflection (scales, offsets, intensity) and a specular
// record (level, texture name).
Bytes EffectsExtension(const float reflection[5], float level, const char* texture)
{
    Bytes r;
    for (int i = 0; i < 5; ++i)
        PutF32(r, reflection[i]);
    // The sixth float, at body offset 20, completes the 24-byte reflection body; the round trip
    // expects it written back as 0.
    PutF32(r, 0.0f);
    Bytes s;
    PutF32(s, level);
    // The name field has a fixed 24 bytes. Zeroing it first pads a shorter name and leaves it
    // terminated.
    char name[24] = {};
    std::strncpy(name, texture, sizeof name);
    s.insert(s.end(), name, name + sizeof name);
    Bytes body = Chunk(kReflectionMaterialPluginId, r);
    const Bytes specular = Chunk(kSpecularMaterialPluginId, s);
    body.insert(body.end(), specular.begin(), specular.end());
    return Chunk(rw::ID_EXTENSION, body);
}

class MaterialEffects : public rwtest::EngineTest {
protected:
    // A plugin's data is part of each material's allocation, so registration has to come before
    // the first material is created.
    void attachPlugins() override { ASSERT_TRUE(RegisterMaterialEffectPlugins()); }

    // The stream must stand at the extension chunk's own header. A failed ASSERT only leaves this
    // helper, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void Read(rw::Material* material, const Bytes& bytes)
    {
        rw::StreamMemory s;
        s.open(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), rw::STREAMREAD);
        ASSERT_TRUE(rw::plugins::streamRead(rw::PLUGINKIND_MATERIAL, &s, material));
    }
    static Bytes Write(const rw::Material* material)
    {
        rw::StreamMemory s;
        s.open(nullptr, 0, rw::STREAMWRITE);
        EXPECT_TRUE(rw::plugins::streamWrite(rw::PLUGINKIND_MATERIAL, &s, material));
        return Bytes(s.data(), s.data() + s.dataLength());
    }
    // The float at a byte offset of the plugin's body within a written extension chunk.
    static float BodyFloat(const Bytes& written, uint32_t pluginId, size_t at)
    {
        // Starts past the outer 12-byte header and steps from chunk to chunk: type at i, size at i
        // + 4, body at i + 12. A 24-byte reflection body at the front puts the next chunk at 12 +
        // 12 + 24 = 48. The loop condition makes sure a whole header is there before it is read.
        for (size_t i = 12; i + 12 <= written.size();) {
            uint32_t type = 0, size = 0;
            std::memcpy(&type, &written[i], 4);
            std::memcpy(&size, &written[i + 4], 4);
            if (type == pluginId) {
                float v = 0.0f;
                std::memcpy(&v, &written[i + 12 + at], 4);
                return v;
            }
            i += 12 + size;
        }
        ADD_FAILURE() << "no chunk " << pluginId;
        return 0.0f;
    }
};

TEST_F(MaterialEffects, RecordsReadInTheirUnitsAndWriteBack)
{
    rw::Material* material = rw::Material::create();
    // Scales and offsets are stored in eighths, so -2.0 becomes -16 and 15.875 becomes 127, the
    // top of a signed byte. Intensity is stored in 255ths: 0.5 is 127.5, truncated to 127.
    const float reflection[5] = {1.3f, -2.0f, 0.5f, 15.875f, 0.5f};
    ASSERT_NO_FATAL_FAILURE(Read(material, EffectsExtension(reflection, 0.75f, "vehiclespecdot64")));
    const CReflectionMaterialRecord* r = GetReflectionRecord(material);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->scaleX, 10);  // 1.3 in eighths, truncated
    EXPECT_EQ(r->scaleY, -16);
    EXPECT_EQ(r->offsetX, 4);
    EXPECT_EQ(r->offsetY, 127);
    EXPECT_EQ(r->intensity, 127);
    EXPECT_EQ(r->texture, nullptr);
    const CSpecularMaterialRecord* s = GetSpecularRecord(material);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->level, 0.75f);
    ASSERT_NE(s->texture, nullptr);
    EXPECT_STREQ(s->texture->name, "vehiclespecdot64");
    // The texture exists with its name but without a raster, so a non-null texture does not mean
    // there are pixels.
    EXPECT_EQ(s->texture->raster, nullptr);

    const Bytes written = Write(material);
    // What truncation lost on reading stays lost: 1.3 was stored as 10 eighths and is written as
    // 1.25.
    EXPECT_FLOAT_EQ(BodyFloat(written, kReflectionMaterialPluginId, 0), 1.25f);
    // Offset 16 is the fifth float, the intensity, written as 127/255 and not as the original 0.5.
    EXPECT_FLOAT_EQ(BodyFloat(written, kReflectionMaterialPluginId, 16), 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(BodyFloat(written, kReflectionMaterialPluginId, 20), 0.0f);
    EXPECT_FLOAT_EQ(BodyFloat(written, kSpecularMaterialPluginId, 0), 0.75f);
    material->destroy();
}

TEST_F(MaterialEffects, AMaterialWithoutThemWritesNoExtensionData)
{
    rw::Material* material = rw::Material::create();
    // A new material takes no record from either pool, so users of these getters have to allow for
    // null.
    EXPECT_EQ(GetReflectionRecord(material), nullptr);
    EXPECT_EQ(GetSpecularRecord(material), nullptr);
    // An empty extension chunk: its header alone.
    EXPECT_EQ(rw::plugins::streamGetSize(rw::PLUGINKIND_MATERIAL, material), 12u);
    material->destroy();
}

// Copies take records of their own (the specular texture shared by reference); every
// record goes back to its pool with its material, the texture with its last reference.
TEST_F(MaterialEffects, RecordsCopyWithTheMaterialAndGoWithIt)
{
    // The counts are compared with these starting values, so the test does not depend on the pools
    // being empty.
    const int32_t reflections = MaterialEffects_ReflectionRecordsInUse();
    const int32_t speculars = MaterialEffects_SpecularRecordsInUse();
    rw::Material* material = rw::Material::create();
    const float reflection[5] = {1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_NO_FATAL_FAILURE(Read(material, EffectsExtension(reflection, 0.5f, "spec")));
    // A second extension chunk replaces the first records.
    ASSERT_NO_FATAL_FAILURE(Read(material, EffectsExtension(reflection, 0.25f, "spec2")));
    // Two reads leave only one record more in use: the first went back to its pool when the second
    // replaced it.
    EXPECT_EQ(MaterialEffects_ReflectionRecordsInUse(), reflections + 1);
    rw::Material* copy = material->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(GetReflectionRecord(copy), nullptr);
    EXPECT_NE(GetReflectionRecord(copy), GetReflectionRecord(material));
    EXPECT_EQ(GetReflectionRecord(copy)->scaleX, 8);
    ASSERT_NE(GetSpecularRecord(copy), nullptr);
    EXPECT_EQ(GetSpecularRecord(copy)->texture, GetSpecularRecord(material)->texture);
    // One reference for each material. Destroying the original drops it to 1, and the copy can
    // still use the texture.
    EXPECT_EQ(GetSpecularRecord(copy)->texture->refCount, 2);
    // The level is that of the second chunk read, so the copy was made from the records that
    // replaced the first ones.
    EXPECT_FLOAT_EQ(GetSpecularRecord(copy)->level, 0.25f);
    EXPECT_EQ(MaterialEffects_ReflectionRecordsInUse(), reflections + 2);
    EXPECT_EQ(MaterialEffects_SpecularRecordsInUse(), speculars + 2);
    material->destroy();
    EXPECT_EQ(GetSpecularRecord(copy)->texture->refCount, 1);
    copy->destroy();
    EXPECT_EQ(MaterialEffects_ReflectionRecordsInUse(), reflections);
    EXPECT_EQ(MaterialEffects_SpecularRecordsInUse(), speculars);
}

}  // namespace
}  // namespace materialeffects
