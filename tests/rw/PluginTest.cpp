/*
 * Registers a small extension on the frame kind and follows it through construction, cloning,
 * streaming and destruction. attachPlugins runs between engine init and open, installs the hooks
 * and stores the extension's offset in gOffset, which the tests then use to reach the data. The
 * hooks leave values the tests can tell apart: 42 from construction, one more from a copy, the
 * streamed number from a read. extensionBytes produces the written chunk, and the stream tests
 * edit those bytes before reading them back.
 */
#include "RwFixture.h"

#include "platform/rw/Frame.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"

#include <vector>

using namespace rw;

namespace {

constexpr uint32 kTestPlugin = 0x7E57;
int32 gOffset = -1;
int gConstructed = 0;
int gDestroyed = 0;

struct Ext {
    int32 value;
    int32 alwaysRan;
};

Ext* ext(void* f) { return static_cast<Ext*>(pluginData(f, gOffset)); }

void* ctor(void* o, int32 off, int32)
{
    gConstructed++;
    static_cast<Ext*>(pluginData(o, off))->value = 42;
    return o;
}
void* dtor(void* o, int32, int32)
{
    gDestroyed++;
    return o;
}
void* copyExt(void* dst, const void* src, int32 off, int32)
{
    // The copy adds one so that a cloned value differs from a constructed one: 42 in the source
    // gives 43 in the clone.
    static_cast<Ext*>(pluginData(dst, off))->value = static_cast<const Ext*>(pluginData(src, off))->value + 1;
    return dst;
}
Stream* readExt(Stream* s, int32 length, void* o, int32 off, int32)
{
    // A null return makes the whole extension read fail, which the test with a chunk length of 2
    // relies on.
    if (length != 4)
        return nullptr;
    int32 v;
    if (!s->readI32(&v))
        return nullptr;
    static_cast<Ext*>(pluginData(o, off))->value = v;
    return s;
}
Stream* writeExt(Stream* s, int32, const void* o, int32 off, int32)
{
    s->writeI32(static_cast<const Ext*>(pluginData(o, off))->value);
    return s;
}
int32 sizeExt(const void* o, int32 off, int32)
{
    // Size 0 makes the writer leave out the plugin's chunk header too, so only the 12-byte
    // extension header remains.
    return static_cast<const Ext*>(pluginData(o, off))->value == 0 ? 0 : 4;
}
void always(void* o, int32 off, int32) { static_cast<Ext*>(pluginData(o, off))->alwaysRan = 1; }

class PluginTest : public rwtest::EngineTest {
protected:
    void attachPlugins() override
    {
        // The counters are globals that outlive one test's engine, so they restart before this
        // engine opens.
        gConstructed = gDestroyed = 0;
        gOffset = registerPlugin(PLUGINKIND_FRAME, sizeof(Ext), kTestPlugin, ctor, dtor, copyExt);
        ASSERT_GE(gOffset, 0);
        ASSERT_EQ(registerPluginStream(PLUGINKIND_FRAME, kTestPlugin, readExt, writeExt, sizeExt), gOffset);
        ASSERT_EQ(setPluginAlwaysCallback(PLUGINKIND_FRAME, kTestPlugin, always), gOffset);
    }
};

std::vector<uint8> extensionBytes(Frame* f)
{
    StreamMemory w;
    w.open(nullptr, 0, STREAMWRITE);
    EXPECT_TRUE(plugins::streamWrite(PLUGINKIND_FRAME, &w, f));
    EXPECT_EQ(w.dataLength(), plugins::streamGetSize(PLUGINKIND_FRAME, f));
    return {w.data(), w.data() + w.dataLength()};
}

}  // namespace

TEST_F(PluginTest, ExtensionLivesInsideEveryObjectWithItsHooks)
{
    Frame* f = Frame::create();
    EXPECT_GE(gOffset, int32(sizeof(Frame)));
    EXPECT_EQ(getPluginOffset(PLUGINKIND_FRAME, kTestPlugin), gOffset);
    EXPECT_EQ(ext(f)->value, 42);
    Frame* clone = f->cloneHierarchy();
    EXPECT_EQ(ext(clone)->value, 43);
    f->destroy();
    clone->destroy();
    // One construction is the original's and one the clone's: cloning runs the constructor first,
    // then the copy hook replaces its 42.
    EXPECT_EQ(gConstructed, 2);
    EXPECT_EQ(gDestroyed, 2);
}

TEST_F(PluginTest, RegistrationIsRefusedOnceTheEngineIsOpen)
{
    EXPECT_EQ(registerPlugin(PLUGINKIND_FRAME, 4, 0x1234, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(lastError()->code, ERR_ENGINESTATE);
    EXPECT_TRUE(rwtest::logContains("[Error]: rw: Plugin 0x1234 registered outside"));
}

TEST_F(PluginTest, ExtensionChunkRoundTripsAndSkipsUnknownPlugins)
{
    Frame* f = Frame::create();
    ext(f)->value = 7;
    std::vector<uint8> bytes = extensionBytes(f);
    // Extension header, plugin chunk header, and the single int32 that writeExt emits.
    ASSERT_EQ(bytes.size(), 12u + 12u + 4u);
    // Put an unknown plugin's chunk in front of ours.
    std::vector<uint8> withUnknown(bytes.begin(), bytes.begin() + 12);
    // Little-endian words: plugin id 0x9999, length 4, library id 0, then four payload bytes the
    // reader has to step over.
    uint8 unknown[16] = {0x99, 0x99, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    withUnknown.insert(withUnknown.end(), unknown, unknown + 16);
    withUnknown.insert(withUnknown.end(), bytes.begin() + 12, bytes.end());
    // The outer length must cover the inserted chunk: 44 bytes in total less the 12-byte header
    // gives 32, which fits in the low byte.
    withUnknown[4] = uint8(withUnknown.size() - 12);

    Frame* g = Frame::create();
    StreamMemory r;
    r.open(withUnknown.data(), uint32(withUnknown.size()), STREAMREAD);
    ASSERT_TRUE(plugins::streamRead(PLUGINKIND_FRAME, &r, g));
    EXPECT_EQ(ext(g)->value, 7);
    EXPECT_EQ(ext(g)->alwaysRan, 1);
    EXPECT_TRUE(r.eof());
    f->destroy();
    g->destroy();
}

TEST_F(PluginTest, PluginChunkLongerThanItsContainerIsRefused)
{
    Frame* f = Frame::create();
    ext(f)->value = 7;
    std::vector<uint8> bytes = extensionBytes(f);
    // The plugin's header starts at byte 12, and its length word follows the 4-byte id.
    bytes[12 + 4] = 200;  // the plugin chunk claims 200 bytes
    StreamMemory r;
    r.open(bytes.data(), uint32(bytes.size()), STREAMREAD);
    EXPECT_FALSE(plugins::streamRead(PLUGINKIND_FRAME, &r, f));
    EXPECT_EQ(lastError()->code, ERR_CHUNK);
    bytes = extensionBytes(f);
    bytes[12 + 4] = 2;  // too short for the plugin: it refuses
    r.open(bytes.data(), uint32(bytes.size()), STREAMREAD);
    EXPECT_FALSE(plugins::streamRead(PLUGINKIND_FRAME, &r, f));
    EXPECT_TRUE(rwtest::logContains("could not read its chunk"));
    f->destroy();
}

TEST_F(PluginTest, NothingIsWrittenForAPluginWithoutData)
{
    Frame* f = Frame::create();
    ext(f)->value = 0;
    EXPECT_EQ(extensionBytes(f).size(), 12u);
    f->destroy();
}
