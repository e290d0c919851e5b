// The game's model extensions: node names and night colours written by the engine
// library's stream writer and read back; a collision record in a clump file filling
// the pending model info's pooled collision model; 2D-effect chunks read through the
// geometry's extension hooks; the model infos reading the 2D effects; and the lights
// they carry lit by the clock.

#include "src/rw/ClumpCollision.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/rw/Model2dEffect.h"
#include "src/rw/NodeName.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/ModelLights.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/world/Building.h"
#include "streaming/ColModel.h"
#include "tests/rw/RwFixture.h"
#include "tests/rw/RwSamples.h"
#include "tools/worldgen/WorldgenWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value's bytes as they lie in memory, so numbers come out little-endian, as the
// stream expects, on a little-endian host.
void Put(Bytes& out, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}
void PutU32(Bytes& out, uint32_t v) { Put(out, &v, 4); }
void PutF32(Bytes& out, float v) { Put(out, &v, 4); }

// Wraps a body in a 12-byte header written by the engine library. The header's size covers the
// body alone, so an extension chunk is built by passing a finished plugin chunk as the body.
Bytes Chunk(uint32_t type, const Bytes& body)
{
    rw::StreamMemory s;
    s.open(nullptr, 0, rw::STREAMWRITE);
    rw::writeChunkHeader(&s, type, uint32_t(body.size()));
    Bytes out(s.data(), s.data() + s.dataLength());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class RenderPlugins : public rwtest::EngineTest {
protected:
    void attachPlugins() override
    {
        // The engine library's own plugins go in first, then the four game extensions the tests
        // exercise. Each of the four must register here, which is why attaching one again in a
        // test is a second registration.
        rwtest::attachAllPlugins();
        ASSERT_TRUE(NodeName_PluginAttach());
        ASSERT_TRUE(ClumpCollision_PluginAttach());
        ASSERT_TRUE(Model2dEffect_PluginAttach());
        ASSERT_TRUE(ExtraVertColour_PluginAttach());
    }

    static rw::Atomic* FirstAtomic(rw::Clump* clump) { return clump->atomicHead; }
};

TEST_F(RenderPlugins, ASecondRegistrationIsRefusedAndTheFirstStaysInUse)
{
    // The fixture has already attached both plugins, so these calls must fail. Storing and reading
    // a name afterwards shows that the refusal did not disturb the registration in use.
    EXPECT_FALSE(NodeName_PluginAttach());
    EXPECT_FALSE(ExtraVertColour_PluginAttach());
    rw::Frame* frame = rw::Frame::create();
    NodeName_SetName(frame, "kept");
    EXPECT_STREQ(NodeName_GetName(frame), "kept");
    frame->destroy();
}

TEST_F(RenderPlugins, NodeNamesAndNightColoursSurviveTheEngineWriter)
{
    rw::Clump* clump = rwtest::makeClump(nullptr);
    // 39 characters are the longest name kept whole; the message for overlong names starts at
    // length 40.
    const std::string longest(39, 'n');
    NodeName_SetName(clump->getFrame(), "root");
    NodeName_SetName(clump->getFrame()->child, longest.c_str());
    rw::Geometry* lit = FirstAtomic(clump)->geometry;
    ExtraVertColourData* colours = ExtraVertColour_Get(lit);
    ASSERT_NE(colours, nullptr);
    const size_t bytes = size_t(lit->numVertices) * 4;
    // Taken from the engine's allocator because the geometry holds the array from here on; the
    // test does not free it itself.
    colours->nightColours = static_cast<rw::RGBA*>(rw::engineMalloc(bytes, rw::MEMHINT_EVENT));
    // The pattern runs 1, 4, 7, 10 and so on, so neighbouring bytes differ and a shifted or
    // swapped channel would show in the comparison.
    for (size_t i = 0; i < bytes; ++i)
        reinterpret_cast<uint8_t*>(colours->nightColours)[i] = uint8_t(i * 3 + 1);
    // The other geometry carries none: its chunk is not written.
    EXPECT_EQ(ExtraVertColour_Get(clump->atomicHead->inClumpNext->geometry)->nightColours, nullptr);

    Bytes file = rwtest::clumpBytes(clump);
    rw::Clump* read = rwtest::readClump(file);
    ASSERT_NE(read, nullptr) << rw::lastError()->message;
    EXPECT_STREQ(NodeName_GetName(read->getFrame()), "root");
    EXPECT_STREQ(NodeName_GetName(read->getFrame()->child), longest.c_str());
    // The 39-character name has to pass without the length message, which marks the exact limit
    // from below.
    EXPECT_FALSE(rwtest::logContains("NodeName length"));
    rw::Geometry* readLit = FirstAtomic(read)->geometry;
    const ExtraVertColourData* readColours = ExtraVertColour_Get(readLit);
    ASSERT_NE(readColours->nightColours, nullptr);
    EXPECT_EQ(0, std::memcmp(readColours->nightColours, colours->nightColours, bytes));
    ASSERT_NE(readColours->dayColours, nullptr);
    ASSERT_NE(readLit->colors, nullptr);
    // The file stores no separate day colours in this test. After reading, they hold the same
    // bytes as the geometry's own vertex colours.
    EXPECT_EQ(0, std::memcmp(readColours->dayColours, readLit->colors, bytes));
    EXPECT_EQ(readColours->balance, 1.0f);
    const ExtraVertColourData* none = ExtraVertColour_Get(read->atomicHead->inClumpNext->geometry);
    EXPECT_EQ(none->nightColours, nullptr);
    // Day colours are filled in only along with night colours: a geometry without the chunk keeps
    // both pointers null.
    EXPECT_EQ(none->dayColours, nullptr);
    // Both clumps live until here because the comparisons above read arrays belonging to each.
    read->destroy();
    clump->destroy();
}

TEST_F(RenderPlugins, OverlongNodeNamesAreCutWithAMessage)
{
    rw::Frame* frame = rw::Frame::create();
    // The inner chunk holds 45 letters and no terminator, so the reader has only the chunk's
    // length to go by.
    const Bytes extension = Chunk(rw::ID_EXTENSION, Chunk(kNodeNamePluginId, Bytes(45, 'x')));
    rw::StreamMemory s;
    s.open(extension.data(), uint32_t(extension.size()), rw::STREAMREAD);
    EXPECT_TRUE(rw::plugins::streamRead(rw::PLUGINKIND_FRAME, &s, frame));
    EXPECT_TRUE(rwtest::logContains("[Debug]: NodeName length >= 40"));
    // The name is cut to 39 characters plus its terminator, and the read still succeeds: an
    // overlong name is reported and does not fail the load.
    EXPECT_EQ(std::string(NodeName_GetName(frame)), std::string(39, 'x'));
    frame->destroy();
}

// The 2D-effect chunk body: count, then per effect position, kind, size and data.
struct Effect {
    uint32_t kind;
    // Written into the effect's header as given and kept apart from the data's real length, so a
    // case can state a wrong size.
    uint32_t statedSize;
    Bytes data;
};

// Length of the full light record built below; a light of 80 is the same record with four zero
// bytes after it.
constexpr size_t kLightRecord = 76;

// Builds a count followed by the effects, each a 20-byte header (three position floats, kind,
// stated size) and then its data. Nothing is checked here, so malformed chunks can be built the
// same way.
Bytes EffectChunkBody(const std::vector<Effect>& effects)
{
    Bytes body;
    PutU32(body, uint32_t(effects.size()));
    float z = 0;
    for (const Effect& e : effects) {
        PutF32(body, 1.0f);
        PutF32(body, 2.0f);
        // z grows by one for each effect, giving (1, 2, 1), (1, 2, 2) and so on, so a kept record
        // shows which entry it was read from.
        PutF32(body, z += 1.0f);
        PutU32(body, e.kind);
        PutU32(body, e.statedSize);
        body.insert(body.end(), e.data.begin(), e.data.end());
    }
    return body;
}

// The light's data, cut or padded to size bytes.
Bytes Light(size_t size)
{
    Bytes d(kLightRecord, 0);
    const uint8_t colour[4] = {255, 128, 64, 200};
    std::memcpy(d.data(), colour, 4);
    // In order: the corona's far distance, the point light's range, the corona's size and the
    // shadow's size, at bytes 4 to 19.
    const float floats[4] = {100.0f, 12.0f, 1.5f, 3.0f};
    std::memcpy(d.data() + 4, floats, 16);
    d[20] = 1;
    d[21] = 1;
    d[22] = 2;
    d[23] = 40;
    d[24] = 0x5;
    // Only the letters are copied; the terminator comes from the zero fill. The second name starts
    // at byte 49, 24 bytes after this one.
    std::memcpy(d.data() + 25, "coronastar", 10);
    std::memcpy(d.data() + 49, "shad_exp", 8);
    // Applied last, so a shorter size truncates a properly filled record: 40 ends inside the first
    // name.
    d.resize(size);
    return d;
}

// A particle record: emitter type, direction, strength, four unused bytes.
Bytes EffectParticleData(uint32_t type, float dx, float dy, float dz, float strength)
{
    // The record comes to 24 bytes: 4 for the type, 16 for the four floats and 4 unused.
    Bytes d;
    PutU32(d, type);
    for (float f : {dx, dy, dz, strength})
        PutF32(d, f);
    PutU32(d, 0);
    return d;
}

// A use-point record: type, the direction its user faces, 40 unused bytes.
Bytes EffectUsePointData(uint32_t type, float dx, float dy, float dz)
{
    Bytes d;
    PutU32(d, type);
    for (float f : {dx, dy, dz})
        PutF32(d, f);
    // Type and direction take 16 bytes; the zero padding brings the record to its fixed 56.
    d.resize(56, 0);
    return d;
}

// A ped-effect record: the direction a ped there faces, behaviour, probability, 2 unused.
Bytes EffectPedData(float dx, float dy, float dz, uint8_t behaviour, uint8_t probability)
{
    Bytes d;
    for (float f : {dx, dy, dz})
        PutF32(d, f);
    d.push_back(behaviour);
    d.push_back(probability);
    // Twelve bytes of direction and two single bytes make 14, padded to 16.
    d.resize(16, 0);
    return d;
}

// Lights, particle effects, ped effects, use points and sun glints are kept; the other kinds are
// skipped by their fixed length whatever size their header states.
TEST_F(RenderPlugins, LightsAreKeptAndOtherEffectKindsSkippedByTheirFixedLength)
{
    struct Case {
        const char* name;
        std::vector<Effect> effects;
        int lights;
        int records;
    };
    // The last number in each case counts all kept records, the one before it the lights alone.
    // Kinds 6, 8, 9 and 10 leave no record, so that case keeps kind 3 and the light, 2 in all. The
    // kind 1 record states 999 bytes but is followed by 24: trusting the header would lose the
    // light behind it. Its bytes of 7 read as a tiny positive strength, so the particle itself is
    // kept.
    const Case cases[] = {
        {"light of 76 and kind 4", {{0, 76, Light(76)}, {4, 0, {}}}, 1, 2},
        {"light of 80", {{0, 80, Light(80)}}, 1, 1},
        {"kind 1 then a light", {{1, 999, Bytes(24, 7)}, {0, 76, Light(76)}}, 1, 2},
        {"kind 2 of any stated size then a light", {{2, 0, Bytes(16)}, {0, 76, Light(76)}}, 1, 2},
        {"kinds 3, 6, 8, 9, 10", {{3, 0, Bytes(56)}, {6, 0, Bytes(48)}, {8, 0, Bytes(4)}, {9, 0, Bytes(12)},
                                  {10, 0, Bytes(40)}, {0, 76, Light(76)}}, 1, 2},
        {"no effects", {}, 0, 0},
    };
    for (const Case& c : cases) {
        // A bare geometry of three vertices and one triangle; it only has to exist to receive the
        // extension data.
        rw::Geometry* g = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
        const Bytes ext = Chunk(rw::ID_EXTENSION, Chunk(kModel2dEffectPluginId, EffectChunkBody(c.effects)));
        rw::StreamMemory s;
        s.open(ext.data(), uint32_t(ext.size()), rw::STREAMREAD);
        ASSERT_TRUE(rw::plugins::streamRead(rw::PLUGINKIND_GEOMETRY, &s, g)) << c.name;
        EXPECT_EQ(s.position(), ext.size()) << c.name;  // the chunk is used up exactly
        const Model2dEffectList* list = RpGeometryGet2dFx(g);
        // The list may be null when nothing was kept, so a null counts as zero records here and
        // ends the loop below at once.
        EXPECT_EQ(list ? list->Count() : 0, c.records) << c.name;
        EXPECT_EQ(ModelInfoServices_Get2dEffectCount(g), c.records) << c.name;
        const Model2dEffect* light = nullptr;
        int32_t lightIndex = -1, lights = 0;
        // Lights are looked up by kind because other kept records can come before them in the
        // list, as the particle does in the kind 1 case.
        for (int32_t i = 0; list && i < list->Count(); ++i)
            if (list->begin[i]->kind == kModel2dEffectLight) {
                light = list->begin[i];
                lightIndex = i;
                ++lights;
            }
        EXPECT_EQ(lights, c.lights) << c.name;
        if (light) {
            EXPECT_EQ(light->colour[1], 128) << c.name;
            EXPECT_EQ(light->coronaFarDistance, 100.0f) << c.name;
            EXPECT_EQ(light->pointLightRange, 12.0f) << c.name;
            EXPECT_EQ(light->coronaSize, 1.5f) << c.name;
            EXPECT_EQ(light->shadowSize, 3.0f) << c.name;
            EXPECT_EQ(light->shadowColourMultiplier, 40) << c.name;
            EXPECT_EQ(light->flags, 0x5) << c.name;
            EXPECT_EQ(light->position[1], 2.0f) << c.name;
            // The index counts all kept records, not just lights, and the service must return the
            // very record in the list. The two sides have different pointer types, hence the
            // comparison as plain addresses.
            EXPECT_EQ(reinterpret_cast<const void*>(ModelInfoServices_Get2dEffect(g, lightIndex)),
                      reinterpret_cast<const void*>(light))
                << c.name;
        }
        g->destroy();
    }
}

// What the particle, use-point, sun-glint and ped-effect records carry, in the model's space.
TEST_F(RenderPlugins, ParticleUsePointGlintAndPedEffectRecordsKeepTheirValues)
{
    rw::Geometry* g = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
    const Bytes ext = Chunk(rw::ID_EXTENSION,
                            Chunk(kModel2dEffectPluginId, EffectChunkBody({{1, 24, EffectParticleData(5, 0.0f, 0.5f, 0.1f, 0.75f)},
                                                                           {3, 56, EffectUsePointData(1, 1.0f, 0.0f, 0.0f)},
                                                                           {4, 0, {}},
                                                                           {2, 16, EffectPedData(0.0f, -1.0f, 0.0f, 1, 200)}})));
    rw::StreamMemory s;
    s.open(ext.data(), uint32_t(ext.size()), rw::STREAMREAD);
    ASSERT_TRUE(rw::plugins::streamRead(rw::PLUGINKIND_GEOMETRY, &s, g));
    EXPECT_EQ(s.position(), ext.size());
    const Model2dEffectList* list = RpGeometryGet2dFx(g);
    ASSERT_NE(list, nullptr);
    // All four kinds are kept in chunk order, so each position's z (1, 2, 3, 4) matches its place
    // in the list.
    ASSERT_EQ(list->Count(), 4);
    const Model2dEffect& particle = *list->begin[0];
    EXPECT_EQ(particle.kind, kModel2dEffectParticle);
    EXPECT_EQ(particle.particleType, 5u);
    EXPECT_EQ(particle.direction[1], 0.5f);
    EXPECT_EQ(particle.direction[2], 0.1f);
    EXPECT_EQ(particle.strength, 0.75f);
    EXPECT_EQ(particle.position[2], 1.0f);
    const Model2dEffect& use = *list->begin[1];
    EXPECT_EQ(use.kind, kModel2dEffectUsePoint);
    EXPECT_EQ(use.usePointType, 1);
    EXPECT_EQ(use.direction[0], 1.0f);
    EXPECT_EQ(use.position[2], 2.0f);
    const Model2dEffect& glint = *list->begin[2];
    // A sun glint has no data after its header; its position is all it carries.
    EXPECT_EQ(glint.kind, kModel2dEffectSunGlint);
    EXPECT_EQ(glint.position[0], 1.0f);
    EXPECT_EQ(glint.position[2], 3.0f);
    const Model2dEffect& ped = *list->begin[3];
    EXPECT_EQ(ped.kind, kModel2dEffectPed);
    EXPECT_EQ(ped.direction[0], 0.0f);
    EXPECT_EQ(ped.direction[1], -1.0f);
    EXPECT_EQ(ped.pedBehaviour, 1);
    // The probability is kept as the raw byte from the record, without scaling.
    EXPECT_EQ(ped.pedProbability, 200);
    EXPECT_EQ(ped.position[2], 4.0f);
    g->destroy();
}

TEST_F(RenderPlugins, MalformedEffectChunksAreRefusedOrReportedWithoutOverrun)
{
    struct Case {
        const char* name;
        Bytes body;
        bool reads;
        // Text the log must contain; an empty string means no message is asked for.
        const char* log;
    };
    Bytes countBeyond;
    // This body is only the 4-byte count: it promises a million effects with no bytes behind it.
    PutU32(countBeyond, 1000000);
    // Two outcomes are told apart. A record with a bad size, kind or value is reported and
    // dropped, yet the read succeeds and uses up the chunk. A chunk whose bytes run out before the
    // promised data makes the read itself fail. Neither may leave an effect on the geometry.
    const Case cases[] = {
        {"light of 50 bytes", EffectChunkBody({{0, 50, {}}}), true, "Model2dEffect"},
        {"unknown kind", EffectChunkBody({{5, 0, {}}}), true, "Model2dEffect"},
        {"count beyond the chunk", countBeyond, false, ""},
        {"light cut short", EffectChunkBody({{0, 76, Light(40)}}), false, ""},
        {"particle of no strength", EffectChunkBody({{1, 24, EffectParticleData(0, 0, 0, 1, std::nanf(""))}}), true,
         "Model2dEffect"},
        {"particle of negative strength", EffectChunkBody({{1, 24, EffectParticleData(0, 0, 0, 1, -1.0f)}}), true,
         "Model2dEffect"},
        {"particle's direction beyond bounds", EffectChunkBody({{1, 24, EffectParticleData(0, 0, 0, 1e30f, 1.0f)}}), true,
         "Model2dEffect"},
        {"use point of type 6", EffectChunkBody({{3, 56, EffectUsePointData(6, 0, 1, 0)}}), true, "Model2dEffect"},
        {"use point facing nowhere", EffectChunkBody({{3, 56, EffectUsePointData(0, std::nanf(""), 1, 0)}}), true,
         "Model2dEffect"},
        {"particle cut short", EffectChunkBody({{1, 24, Bytes(10)}}), false, ""},
        {"ped effect of behaviour 2", EffectChunkBody({{2, 16, EffectPedData(0, 1, 0, 2, 255)}}), true, "Model2dEffect"},
        {"ped effect facing nowhere", EffectChunkBody({{2, 16, EffectPedData(std::nanf(""), 1, 0, 0, 255)}}), true,
         "Model2dEffect"},
        {"ped effect cut short", EffectChunkBody({{2, 16, Bytes(8)}}), false, ""},
    };
    for (const Case& c : cases) {
        // Without clearing, a message from an earlier case would satisfy the log check of this
        // one.
        rwtest::capturedLog().clear();
        rw::Geometry* g = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
        const Bytes ext = Chunk(rw::ID_EXTENSION, Chunk(kModel2dEffectPluginId, c.body));
        rw::StreamMemory s;
        s.open(ext.data(), uint32_t(ext.size()), rw::STREAMREAD);
        EXPECT_EQ(rw::plugins::streamRead(rw::PLUGINKIND_GEOMETRY, &s, g), c.reads) << c.name;
        if (*c.log) {
            EXPECT_TRUE(rwtest::logContains(c.log)) << c.name;
        }
        // The stream's position is checked only after a successful read, where whatever follows
        // the chunk depends on it.
        if (c.reads) {
            EXPECT_EQ(s.position(), ext.size()) << c.name;
        }
        EXPECT_EQ(ModelInfoServices_Get2dEffectCount(g), 0) << c.name;
        g->destroy();
    }
}

// A clump file from the engine writer with a collision record spliced into the clump's
// own (empty) extension chunk.
Bytes ClumpWithCollision(const Bytes& record)
{
    rw::Clump* clump = rwtest::makeClump(nullptr);
    Bytes file = rwtest::clumpBytes(clump);
    clump->destroy();
    // The clump's extension chunk is its last 12 bytes, with length 0.
    uint32_t type = 0, length = 1;
    // A chunk header is type, length and version, four bytes each, so counted from the end of the
    // file the type is at 12 and the length at 8.
    std::memcpy(&type, file.data() + file.size() - 12, 4);
    std::memcpy(&length, file.data() + file.size() - 8, 4);
    // The next two checks confirm that the last 12 bytes really are an empty extension chunk.
    // Otherwise cutting them off would remove real data.
    EXPECT_EQ(type, uint32_t(rw::ID_EXTENSION));
    EXPECT_EQ(length, 0u);
    file.resize(file.size() - 12);
    const Bytes extension = Chunk(rw::ID_EXTENSION, Chunk(kClumpCollisionPluginId, record));
    file.insert(file.end(), extension.begin(), extension.end());
    // The clump's own header, at the start of the file, holds the number of bytes after its 12. It
    // must be rewritten because the extension has grown, or the length would end before the
    // spliced record does.
    const uint32_t clumpLength = uint32_t(file.size() - 12);
    std::memcpy(file.data() + 4, &clumpLength, 4);
    return file;
}

// A version 1 collision record: one sphere, one box, three vertices, one triangle.
Bytes CollRecord(const char tag[4], uint32_t triangleVertex = 2)
{
    Bytes body;
    // The radius comes first here, then the centre and the corners of the bounding box. The
    // version 3 record has the corners first and the radius last.
    for (float f : {2.0f, 0.f, 0.f, 0.f, -1.f, -1.f, -1.f, 1.f, 1.f, 1.f})
        PutF32(body, f);
    PutU32(body, 1);
    for (float f : {0.5f, 0.f, 0.f, 1.f})
        PutF32(body, f);
    PutU32(body, 0x00000103);  // surface 3, piece 1
    PutU32(body, 0);           // lines
    PutU32(body, 1);
    for (float f : {-1.f, -1.f, -1.f, 1.f, 1.f, 1.f})
        PutF32(body, f);
    PutU32(body, 4);
    PutU32(body, 3);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        PutF32(body, f);
    PutU32(body, 1);
    PutU32(body, 0);
    PutU32(body, 1);
    // With three vertices the valid indices are 0 to 2, so a caller passing 7 gets a triangle that
    // points past them.
    PutU32(body, triangleVertex);
    // The triangle's surface, which the version 1 case expects to read back unchanged.
    PutU32(body, 9);
    Bytes record(tag, tag + 4);
    // The size counts what follows this field: 24 bytes (22 of name and two zeros) plus the body.
    // The body is 160 bytes, so 184 is written.
    PutU32(record, uint32_t(body.size() + 24));
    Bytes name(22, 0);
    std::memcpy(name.data(), "lamppost", 8);
    record.insert(record.end(), name.begin(), name.end());
    record.push_back(0);
    record.push_back(0);
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

// A version 3 collision record: one sphere (surface 12, piece 2), one box, three
// vertices in 1/128 units, two triangles and one triangle group before them. Arrays are
// found through offsets counted from the record's size field. sphereCount overrides
// the stored count; a body cut to `keep` bytes is truncated.
Bytes Col3Record(int16_t sphereCount = 1, size_t keep = SIZE_MAX)
{
    Bytes body;
    auto putU16 = [&body](uint16_t v) { Put(body, &v, 2); };
    for (float f : {-1.f, -1.f, -1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 2.f})
        PutF32(body, f);
    // Four 16-bit counts: spheres, boxes, triangles and a zero. The sphere count can be negative
    // or far too large while the arrays stay the same.
    for (int16_t count : {sphereCount, int16_t(1), int16_t(2), int16_t(0)})
        putU16(uint16_t(count));
    PutU32(body, 8);  // triangle groups present
    // Offsets of spheres, boxes, lines (not read), vertices, triangles: body position + 28.
    for (uint32_t at : {72u, 92u, 0u, 120u, 172u})
        PutU32(body, at ? at + 28 : 0);
    // The spheres start at body byte 72: 40 bytes of bounds, 8 of counts, 4 of flags and 20 of
    // offsets come first. The stored offset is 72 + 28 = 100, because counting starts at the size
    // field, whose 4 bytes and the 24-byte name come before the body.
    for (float f : {0.f, 0.f, 0.f, 0.5f})
        PutF32(body, f);
    PutU32(body, 0x0000020C);  // surface 12, piece 2
    for (float f : {-1.f, -1.f, -1.f, 1.f, 1.f, 1.f})
        PutF32(body, f);
    PutU32(body, 0x00000305);  // surface 5, piece 3
    // Vertices are 16-bit whole numbers in 1/128 units: 128 reads back as 1.0, 256 as 2.0 and -64
    // as -0.5. Nine of them fill bytes 120 to 137, hence the two bytes of padding that follow.
    for (int16_t v : {128, 0, 0, 0, 256, 0, 0, 0, -64})
        putU16(uint16_t(v));
    putU16(0);  // to 140
    for (float f : {-1.f, -1.f, -1.f, 1.f, 1.f, 1.f})
        PutF32(body, f);
    // First and last triangle of the group, both inclusive: 0 and 1 cover the two triangles.
    putU16(0);
    putU16(1);
    // The count sits at byte 168, directly before the triangles at 172. It has no offset of its
    // own in the list above, so it is located from the start of the triangles.
    PutU32(body, 1);  // the group count (16 bits) and 2 bytes
    // Four 16-bit values for each triangle: three vertex indices and a last word of 0x0007. The
    // second triangle runs 2, 1, 0, so a mix-up of the two would show.
    for (uint16_t v : {0, 1, 2, 0x0007, 2, 1, 0, 0x0007})
        putU16(v);
    // The offsets above are written by hand, and this check catches a changed field that would
    // shift the arrays away from them. It has to come before the cut below.
    EXPECT_EQ(body.size(), 188u);
    // A keep of 180 ends after the first of the two 8-byte triangles, so the count still says two
    // while only one is there.
    body.resize(std::min(body.size(), keep));
    Bytes record = {'C', 'O', 'L', '3'};
    // The size is taken after the cut, so the record agrees with its own length and only the
    // arrays inside fall short.
    PutU32(record, uint32_t(body.size() + 24));
    Bytes name(24, 0);
    std::memcpy(name.data(), "car", 3);
    record.insert(record.end(), name.begin(), name.end());
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

class ClumpCollisionRead : public RenderPlugins {
protected:
    void SetUp() override
    {
        RenderPlugins::SetUp();
        // The pools are set up before the model infos because the collision model is taken from a
        // pool.
        CPools::Initialise();
        CModelInfo::Initialise();
        model = CModelInfo::AddSimpleModel(701);
    }
    void TearDown() override
    {
        // The pending model info is a global pointer, so it is cleared before the model it refers
        // to is shut down.
        ClumpCollision_SetModelInfo(nullptr);
        model->Shutdown();
        RenderPlugins::TearDown();
    }
    CSimpleModelInfo* model = nullptr;
};

TEST_F(ClumpCollisionRead, FillsThePendingModelInfosPooledCollisionModel)
{
    struct Case {
        const char* name;
        Bytes record;
        int spheres, boxes, triangles;
        const char* log;
    };
    // Version 1 has one triangle and version 3 has two, which the checks below use to tell the
    // good cases apart. The rejected records expect counts of zero together with a message.
    const Case cases[] = {
        {"version 1", CollRecord("COLL"), 1, 1, 1, nullptr},
        {"unknown tag", CollRecord("COL2"), 0, 0, 0, "colVersion != 0"},
        {"triangle past the vertices", CollRecord("COLL", 7), 0, 0, 0, "malformed"},
        {"version 3", Col3Record(), 1, 1, 2, nullptr},
        {"version 3 cut inside its triangles", Col3Record(1, 180), 0, 0, 0,
         "version 3 body of veh (180 bytes) is malformed"},
        {"version 3 with more spheres than bytes", Col3Record(1000), 0, 0, 0, "malformed"},
        {"version 3 with a negative count", Col3Record(-2), 0, 0, 0, "malformed"},
        {"version 1 bytes under a version 3 tag", CollRecord("COL3"), 0, 0, 0, "malformed"},
    };
    for (const Case& c : cases) {
        rwtest::capturedLog().clear();
        // Set again for each case, since a record read with no model info pending is dropped.
        ClumpCollision_SetModelInfo(model);
        rw::Clump* clump = rwtest::readClump(ClumpWithCollision(c.record));
        ASSERT_NE(clump, nullptr) << c.name << ": " << rw::lastError()->message;
        // The clump goes before the checks: the collision model belongs to the model info and must
        // outlive the clump it was read with.
        clump->destroy();
        // Even a rejected record leaves a collision model, an empty one, so a non-null pointer
        // does not mean the record was accepted.
        ASSERT_NE(model->m_colModel, nullptr) << c.name;
        EXPECT_TRUE(model->m_bOwnsColModel) << c.name;
        EXPECT_TRUE(CPools::GetColModelPool()->Contains(model->m_colModel)) << c.name;
        EXPECT_EQ(model->m_colModel->numSpheres, c.spheres) << c.name;
        EXPECT_EQ(model->m_colModel->numBoxes, c.boxes) << c.name;
        EXPECT_EQ(model->m_colModel->numTriangles, c.triangles) << c.name;
        if (c.log) {
            EXPECT_TRUE(rwtest::logContains(c.log)) << c.name;
        }
        // Only the version 1 case has one triangle. Its surface of 9 is kept, unlike the version 3
        // surfaces, which read back as 0.
        if (c.triangles == 1) {
            EXPECT_EQ(model->m_colModel->triangles[0].surface, 9) << c.name;
        }
        if (c.triangles == 2) {
            // Surfaces read back as 0, pieces stay; vertices in 1/128 units; the group.
            const CColModel& m = *model->m_colModel;
            ASSERT_TRUE(m.spheres && m.boxes && m.triangles) << c.name;
            EXPECT_EQ(m.spheres[0].surface, 0);
            // The stored word was 0x0000020C: the piece in its second byte survives while the
            // surface in its low byte is dropped.
            EXPECT_EQ(m.spheres[0].piece, 2);
            EXPECT_FLOAT_EQ(m.spheres[0].radius, 0.5f);
            EXPECT_EQ(m.boxes[0].surface, 0);
            EXPECT_EQ(m.boxes[0].piece, 3);
            EXPECT_EQ(m.triangles[1].a, 2);
            EXPECT_EQ(m.triangles[1].c, 0);
            EXPECT_EQ(m.triangles[1].surface, 0);
            ASSERT_NE(m.vertices, nullptr);
            EXPECT_FLOAT_EQ(m.vertices[0].x, 1.0f);
            EXPECT_FLOAT_EQ(m.vertices[1].y, 2.0f);
            EXPECT_FLOAT_EQ(m.vertices[2].z, -0.5f);
            ASSERT_EQ(m.numTriangleGroups, 1);
            EXPECT_EQ(m.triangleGroups[0].first, 0);
            EXPECT_EQ(m.triangleGroups[0].last, 1);
            EXPECT_FLOAT_EQ(m.boundingSphere.radius, 2.0f);
            EXPECT_FLOAT_EQ(m.boundingBox.max.z, 1.0f);
        }
    }
    // The previous model went back to the pool each time: only one is taken.
    EXPECT_EQ(CPools::GetColModelPool()->GetUsedCount(), 1);
}

TEST_F(ClumpCollisionRead, ARecordWithNoModelInfoPendingIsDropped)
{
    // The fixture's model exists but has not been set as pending here, so the record has no owner.
    // The clump must still load, and the model must stay without a collision model.
    rw::Clump* clump = rwtest::readClump(ClumpWithCollision(CollRecord("COLL")));
    ASSERT_NE(clump, nullptr);
    clump->destroy();
    EXPECT_EQ(model->m_colModel, nullptr);
    EXPECT_TRUE(rwtest::logContains("no model info"));
}

}  // namespace

namespace {

// A model file written with a street light carries it through the engine reader, and the
// entity's pre-render step lights it by the clock: its corona and light pool at night,
// nothing by day, nothing when the entity leans or is damaged.
TEST_F(RenderPlugins, AModelsLightLightsItsEntityAtNight)
{
    WorldgenModel model;
    model.name = "lamp";
    model.materials = {{"", {200, 200, 200, 255}}};
    WorldgenBox pole;
    pole.min = {-0.1f, -0.1f, 0.0f};
    pole.max = {0.1f, 0.1f, 5.0f};
    model.boxes = {pole};
    WorldgenLight light;
    // The position is in the model's own space. With the lamp placed at (10, 20, 0) the corona is
    // expected at (10, 21.5, 5).
    light.position = {0.0f, 1.5f, 5.0f};
    light.colour = {250, 210, 150, 255};
    light.coronaFarDistance = 60.0f;
    light.coronaSize = 3.0f;
    light.shadowSize = 4.0f;
    // Type 1 is lit at hour 22 and dark at hour 12, the two hours tried below.
    light.flashType = 1;
    light.shadowIntensity = 255;
    const std::string file = Worldgen_ModelFileWithLights(model, {light});
    ASSERT_FALSE(file.empty());
    rw::Clump* clump = rwtest::readClump(Bytes(file.begin(), file.end()));
    ASSERT_NE(clump, nullptr) << rw::lastError()->message;
    rw::Atomic* atomic = FirstAtomic(clump);
    ASSERT_EQ(ModelInfoServices_Get2dEffectCount(atomic->geometry), 1);

    CPools::Initialise();
    CModelInfo::Initialise();
    CSimpleModelInfo* info = CModelInfo::AddSimpleModel(950);
    info->SetModelName("lamp");
    // Giving the model info its atomic is what makes it pick up the geometry's effects, so the
    // count can be checked only after this.
    info->SetAtomic(0, atomic);
    ASSERT_EQ(info->m_num2dEffects, 1);
    const CMatrix cameraBefore = gCamera.matrix;
    // An identity matrix puts the camera at the origin, about 24 units from the light and well
    // inside its corona's 60-unit range.
    gCamera.matrix.SetIdentity();
    CBuilding* lamp = new CBuilding;
    lamp->SetModelIndexNoCreate(950);
    lamp->SetPosition(CVector(10.0f, 20.0f, 0.0f));
    lamp->m_flags.isVisible = true;
    // Coronas and shadows are identified by the low 32 bits of the entity's address, so the wider
    // pointer is cut down in the same way here.
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lamp));
    // Pre-renders the lamp at the given hour and returns its corona, or null. Coronas and static
    // shadows are reset first, so a find must come from this call. The result points into the
    // corona slots, which the next call resets, so it has to be examined before that.
    const auto lit = [&](uint8_t hour) {
        CCoronas::Initialise();
        for (CStaticShadow& s : CShadows::ms_static)
            s = CStaticShadow{};
        CClock::SetTime(hour, 0);
        lamp->PreRender();
        const CRegisteredCorona* corona = nullptr;
        for (const CRegisteredCorona& c : CCoronas::ms_slots)
            if (c.id == id)
                corona = &c;
        bool pool = false;
        // A shadow counts as the light pool only if its intensity is above zero; a matching id
        // alone is not enough.
        for (const CStaticShadow& s : CShadows::ms_static)
            pool |= s.id == id && s.intensity > 0;
        // The corona and the light pool must appear together or not at all, at each hour tried.
        EXPECT_EQ(corona != nullptr, pool) << int(hour);
        return corona;
    };
    const CRegisteredCorona* night = lit(22);
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->red, 250);
    EXPECT_EQ(night->green, 210);
    EXPECT_EQ(night->blue, 150);
    // Half the light's corona size: 3.0 * 0.5 = 1.5.
    EXPECT_FLOAT_EQ(night->size, 1.5f);
    EXPECT_FLOAT_EQ(night->drawDistance, 60.0f);
    EXPECT_NEAR(night->position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(night->position.y, 21.5f, 1e-4f);
    EXPECT_NEAR(night->position.z, 5.0f, 1e-4f);
    EXPECT_EQ(lit(12), nullptr) << "by day";
    // Tips the lamp's up axis by about 30 degrees, as cos 30 is 0.866.
    lamp->m_matrix.at = CVector(0.0f, 0.5f, 0.866f);
    EXPECT_EQ(lit(22), nullptr) << "leaning";
    // Stands the lamp upright again, so that damage is the only reason left for it to stay dark.
    lamp->m_matrix.at = CVector(0.0f, 0.0f, 1.0f);
    lamp->m_flags.hasBeenDamaged = true;
    EXPECT_EQ(lit(22), nullptr) << "damaged";

    delete lamp;
    CCoronas::Shutdown();
    gCamera.matrix = cameraBefore;
    // The atomic belongs to the clump, which is destroyed below. The model info lets go of it
    // first, so that resetting the model infos does not touch it.
    info->m_atomics[0] = nullptr;
    CModelInfo::Initialise();
    clump->destroy();
}

// A glass model's sun glint, seen from below: by day a "coronastar" corona 2 units toward
// the camera, as bright and as large as the weather's glint amount makes it; none with the
// sun below the horizon, none while the amount is negative (or 0).
TEST_F(RenderPlugins, ASunGlintCatchesTheSunByDayAndNotWhenTheAmountIsNegative)
{
    WorldgenModel model;
    model.name = "glassy";
    model.materials = {{"", {120, 160, 200, 255}}};
    WorldgenBox box;
    box.min = {-5.0f, -5.0f, 0.0f};
    box.max = {5.0f, 5.0f, 20.0f};
    model.boxes = {box};
    WorldgenEffect glint;
    glint.kind = WorldgenEffect::SunGlint;
    // Set at the top edge of the box. The offset from the model's origin also serves as the
    // outward direction in the brightness worked out below.
    glint.position = {5.0f, 0.0f, 20.0f};
    const std::string file = Worldgen_ModelFileWithEffects(model, {}, {glint});
    ASSERT_FALSE(file.empty());
    rw::Clump* clump = rwtest::readClump(Bytes(file.begin(), file.end()));
    ASSERT_NE(clump, nullptr) << rw::lastError()->message;
    rw::Atomic* atomic = FirstAtomic(clump);

    CPools::Initialise();
    CModelInfo::Initialise();
    CSimpleModelInfo* info = CModelInfo::AddSimpleModel(951);
    info->SetModelName("glassy");
    info->SetAtomic(0, atomic);
    ASSERT_EQ(info->m_num2dEffects, 1);
    const CMatrix cameraBefore = gCamera.matrix;
    // The time cycle, the glare and the camera are global, so they are saved here and put back at
    // the end for later tests.
    const TimeCycleCurrent timeCycleBefore = CTimeCycle::ms_current;
    const float glareBefore = CWeather::SunGlare;
    gCamera.matrix.SetIdentity();
    gCamera.matrix.position = CVector(105.0f, -30.0f, 2.0f);
    CBuilding* tower = new CBuilding;
    tower->SetModelIndexNoCreate(951);
    tower->SetPosition(CVector(100.0f, 0.0f, 0.0f));
    tower->m_flags.isVisible = true;
    // A glint's corona is looked up under the entity's id plus 33, which keeps it apart from the
    // plain id under which a lamp's corona is found.
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tower)) + 33;
    CTimeCycle::ms_current.sunCore[0] = 255;
    CTimeCycle::ms_current.sunCore[1] = 200;
    CTimeCycle::ms_current.sunCore[2] = 90;
    // Selects entry 0 of the sun directions, the one the lambda below writes.
    CTimeCycle::ms_current.sunSlot = 0;
    // Pre-renders the tower under the given sun and glare and returns its glint, or null. The
    // slots are reset on each call, so a returned corona must be checked before the next call.
    const auto glintUnder = [&](const CVector& sun, float amount) {
        CCoronas::Initialise();
        CTimeCycle::ms_current.sunDirection[0] = sun;
        CWeather::SunGlare = amount;
        tower->PreRender();
        const CRegisteredCorona* corona = nullptr;
        for (const CRegisteredCorona& c : CCoronas::ms_slots)
            if (c.id == id)
                corona = &c;
        return corona;
    };

    const CRegisteredCorona* day = glintUnder(CVector(0.0f, 0.0f, 1.0f), 0.8f);
    ASSERT_NE(day, nullptr);
    // Worked by hand: the effect at (105, 0, 20), the camera 30 south and 18 below it.
    const CVector at(105.0f, 0.0f, 20.0f);
    // The offset to the camera is (0, -30, -18), about 34.99 long, so the unit vector is roughly
    // (0, -0.857, -0.514).
    const CVector toCamera = (gCamera.matrix.position - at) * (1.0f / (gCamera.matrix.position - at).Magnitude());
    // Adds twice the direction to the camera to the unit direction from the model's origin to the
    // effect. The z part is 0.970 - 1.029 = -0.059, and about -0.034 once normalised.
    CVector n = CVector(5.0f, 0.0f, 20.0f) * (1.0f / std::sqrt(425.0f)) + toCamera * 2.0f;
    n = n * (1.0f / n.Magnitude());
    // With the sun straight up, only a negative z gives a glint, and the square root below needs
    // it. The camera was placed low enough for this to hold.
    ASSERT_LT(n.z, 0.0f);
    // The root of 0.034 is about 0.184, and a glare of 0.8 brings it to about 0.147.
    const float bright = std::sqrt(-n.z) * 0.8f;
    // The colour is one part sun core to two parts white, times the brightness: red is 255 *
    // 0.147, about 38. The tolerance of 1 allows for the result being stored as a whole number.
    EXPECT_NEAR(day->red, bright * (255 + 510) / 3.0f, 1.0f);
    EXPECT_NEAR(day->green, bright * (200 + 510) / 3.0f, 1.0f);
    EXPECT_NEAR(day->blue, bright * (90 + 510) / 3.0f, 1.0f);
    EXPECT_GT(day->red, 0);
    EXPECT_EQ(day->targetIntensity, 255);
    EXPECT_NEAR(day->position.y, at.y + toCamera.y * 2.0f, 1e-3f);
    EXPECT_NEAR(day->position.z, at.z + toCamera.z * 2.0f, 1e-3f);
    // The size grows with the root of the distance: the root of 34.99 is about 5.92, and times 0.8
    // and 0.5 it gives about 2.37.
    EXPECT_NEAR(day->size, std::sqrt((gCamera.matrix.position - at).Magnitude()) * 0.8f * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(day->drawDistance, 120.0f);
    EXPECT_EQ(day->texture, CCoronas::GetTexture(0));
    // The same view and glare as the first call, so the sun's direction alone removes the glint.
    EXPECT_EQ(glintUnder(CVector(0.0f, 0.0f, -1.0f), 0.8f), nullptr) << "the sun is down";
    EXPECT_EQ(glintUnder(CVector(0.0f, 0.0f, 1.0f), -1.0f), nullptr) << "a negative amount";
    EXPECT_EQ(glintUnder(CVector(0.0f, 0.0f, 1.0f), 0.0f), nullptr) << "no glare (0): no dark corona takes a slot";

    delete tower;
    CCoronas::Shutdown();
    gCamera.matrix = cameraBefore;
    CTimeCycle::ms_current = timeCycleBefore;
    CWeather::SunGlare = glareBefore;
    // The model info drops the clump's atomic before the reset, because the clump destroys it
    // afterwards.
    info->m_atomics[0] = nullptr;
    CModelInfo::Initialise();
    clump->destroy();
}

// When each flash type is lit: by the hour, the game time, the entity's seed and the
// weather, and whether an unlit light is only flickering.
TEST(ModelLights, EachFlashTypeIsLitByItsOwnRule)
{
    struct Case {
        uint8_t type;
        // The light's index shifts the phase of some types: type 6 with index 1 is lit at 0x300,
        // as index 0 is at 0x400.
        int32_t index;
        uint8_t hour;
        uint32_t now;
        uint16_t seed;
        float wet;
        bool lit, flicker;
    };
    // Several types come in pairs, the second following the same pattern but staying dark at
    // midday: 4 and 5, 6 and 7, 10 and 11. Type 1 is tried at 19 and at 6 as well as at 22, and
    // all three are lit. Type 8 is tried on both sides of its switch, dark at 0x7FF and lit at
    // 0x800.
    const Case cases[] = {
        {0, 0, 12, 0, 0, 0, true, false},
        {1, 0, 22, 0, 0, 0, true, false},        {1, 0, 12, 0, 0, 0, false, false},
        {1, 0, 6, 0, 0, 0, true, false},         {1, 0, 19, 0, 0, 0, true, false},
        {2, 0, 12, 0x801, 1, 0, false, true},    // in its window at its quarter: off
        {2, 0, 12, 0x821, 1, 0, true, false},    // out of the window
        {2, 0, 12, 0x1001, 1, 0, true, true},    // the window, another quarter: lit
        {3, 0, 12, 0x821, 1, 0, false, false},   // dry daytime: off
        {3, 0, 12, 0x821, 1, 0.6f, true, false}, // wet
        {3, 0, 23, 0x821, 1, 0, true, false},
        {4, 0, 12, 0x200, 0, 0, true, false},    {4, 0, 12, 0x000, 0, 0, false, false},
        {4, 4, 12, 0x000, 0, 0, true, false},    // phased by its index
        {5, 0, 12, 0x200, 0, 0, false, false},   {5, 0, 2, 0x200, 0, 0, true, false},
        {6, 0, 12, 0x400, 0, 0, true, false},    {6, 1, 12, 0x300, 0, 0, true, false},
        {7, 0, 12, 0x400, 0, 0, false, false},
        {8, 0, 12, 0x800, 0, 0, true, false},    {8, 0, 12, 0x7FF, 0, 0, false, false},
        {9, 0, 21, 0x800, 0, 0, true, false},
        {10, 0, 12, 0x28, 5, 0, false, true},    // a low seed in its window
        {10, 0, 12, 0x08, 5, 0, true, false},
        {10, 0, 12, 0x28, 20, 0, true, true},    // a high seed is always lit
        {11, 0, 12, 0x08, 5, 0, false, false},   {11, 0, 1, 0x08, 5, 0, true, false},
        {12, 0, 12, 0, 0, 0, false, false},      // unknown types stay dark
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves the flag unset
        // fails the check.
        bool flicker = !c.flicker;
        EXPECT_EQ(ModelLight_IsLit(c.type, c.index, c.hour, c.now, c.seed, c.wet, &flicker), c.lit)
            << "type " << int(c.type) << " hour " << int(c.hour) << " now " << c.now;
        EXPECT_EQ(flicker, c.flicker) << "type " << int(c.type) << " now " << c.now;
    }
}

}  // namespace
