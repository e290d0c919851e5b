// The loading screen's splash: its texture comes from the splash's dictionary file when
// there is one, else from the texture databases; a name nothing has leaves the sprite
// empty; the shown name is not loaded again; unloading frees the texture and the slot.
// Dictionary files are written by the engine library's stream writer.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hud/Sprite2d.h"
#include "src/core/GameSteps.h"
#include "src/core/LoadingScreen.h"
#include "src/fakerw/fake.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/CasePath.h"
#include "tests/rw/RwFixture.h"
#include "tests/rw/RwSamples.h"

namespace fs = std::filesystem;

namespace {

// What the databases hold in these tests: one texture, "fromdb"; every lookup hands out
// one reference, as the databases do.
rw::Texture* gDatabaseTexture = nullptr;
int gLookups = 0;
RwTexture* TestDatabaseLookup(const RwChar* name)
{
    ++gLookups;
    if (!gDatabaseTexture || std::string(name) != "fromdb")
        return nullptr;
    gDatabaseTexture->addRef();
    return gDatabaseTexture;
}

class LoadingSplash : public rwtest::EngineTest
{
protected:
    void attachPlugins() override { rwtest::attachAllPlugins(); }
    void SetUp() override
    {
        rwtest::EngineTest::SetUp();
        char pattern[] = "/tmp/splash-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir_ = pattern;
        previousDataDir_ = Skel_GetDataDirectory();
        Skel_SetDataDirectory(dataDir_.c_str());
        CTxdStore::Initialise();
        gDatabaseTexture = rwtest::makeTexture("fromdb", rw::Raster::C8888, 2, 2, 1);
        gLookups = 0;
        FakeRw_SetTextureDatabaseLookup(TestDatabaseLookup);
    }
    void TearDown() override
    {
        LoadingScreen_UnloadSplash();
        FakeRw_SetTextureDatabaseLookup(nullptr);
        if (gDatabaseTexture)
            gDatabaseTexture->destroy();
        gDatabaseTexture = nullptr;
        CTxdStore::Shutdown();
        RwTexDictionarySetCurrent(nullptr);
        Skel_SetDataDirectory(previousDataDir_.c_str());
        std::error_code ignored;
        fs::remove_all(dataDir_, ignored);
        rwtest::EngineTest::TearDown();
    }

    // TXD/<name>.txd with one 2x2 texture of that name (or the bytes given).
    void WriteDictionary(const std::string& name, std::vector<uint8_t> bytes = {})
    {
        if (bytes.empty()) {
            rw::TexDictionary* d = rw::TexDictionary::create();
            d->add(rwtest::makeTexture(name.c_str(), rw::Raster::C8888, 2, 2, 9));
            bytes = rwtest::dictBytes(d);
            d->destroy();
        }
        fs::create_directories(fs::path(dataDir_) / "TXD");
        std::ofstream(fs::path(dataDir_) / "TXD" / (name + ".txd"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static const char* ShownName(const Sprite2d* sprite)
    {
        return sprite && sprite->texture ? sprite->texture->name : "";
    }

private:
    std::string dataDir_;
    std::string previousDataDir_;
};

TEST_F(LoadingSplash, TheDictionaryFileComesFirstThenTheDatabasesAndAMissingNameLeavesNoTexture)
{
    WriteDictionary("loadsc2");
    WriteDictionary("broken", {1, 2, 3});
    rw::TexDictionary* before = RwTexDictionaryCreate();
    RwTexDictionarySetCurrent(before);
    struct Case {
        const char* name;
        const char* shown;
        bool inSlot;  // the splash slot holds a dictionary
    } cases[] = {{"loadsc2", "loadsc2", true}, {"fromdb", "fromdb", false}, {"nowhere", "", false},
                 {"broken", "", false},       {"loadsc2", "loadsc2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite2d* sprite = LoadingScreen_LoadSplash(c.name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_STREQ(ShownName(sprite), c.shown);
        const int32_t slot = LoadingScreen_GetSplashSlot();
        ASSERT_GE(slot, 0);
        EXPECT_EQ(CTxdStore::FindSlotByName("splash"), slot);
        EXPECT_EQ(CTxdStore::GetSlot(slot)->texDict != nullptr, c.inSlot);
        EXPECT_EQ(CTxdStore::GetRefCount(slot), 1);
        // The dictionary that was current before is current again.
        EXPECT_EQ(RwTexDictionaryGetCurrent(), before);
    }
    EXPECT_TRUE(rwtest::logContains("TXD/broken.txd is not a texture dictionary"));
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(before);
}

TEST_F(LoadingSplash, TheShownNameIsNotLoadedAgainAndUnloadingFreesTheTextureAndTheSlot)
{
    Sprite2d* sprite = LoadingScreen_LoadSplash("fromdb");
    ASSERT_STREQ(ShownName(sprite), "fromdb");
    EXPECT_EQ(gDatabaseTexture->refCount, 2);  // ours and the sprite's
    const int lookups = gLookups;
    EXPECT_EQ(LoadingScreen_LoadSplash("fromdb"), sprite);
    EXPECT_EQ(LoadingScreen_LoadSplash(nullptr), sprite);
    EXPECT_EQ(gLookups, lookups);
    EXPECT_EQ(gDatabaseTexture->refCount, 2);

    LoadingScreen_UnloadSplash();
    EXPECT_EQ(sprite->texture, nullptr);
    EXPECT_EQ(gDatabaseTexture->refCount, 1);
    EXPECT_EQ(LoadingScreen_GetSplashSlot(), -1);
    EXPECT_EQ(CTxdStore::FindSlotByName("splash"), -1);
    EXPECT_EQ(CTxdStore::ms_pTxdPool->GetUsedCount(), 0);
}

// Without the dictionary store (start-up before the renderer) the splash still comes
// from the databases, and nothing is written to a slot.
TEST_F(LoadingSplash, WithoutTheStoreTheSplashStillComesFromTheDatabases)
{
    CTxdStore::Shutdown();
    Sprite2d* sprite = LoadingScreen_LoadSplash("fromdb");
    EXPECT_STREQ(ShownName(sprite), "fromdb");
    EXPECT_EQ(LoadingScreen_GetSplashSlot(), -1);
    CTxdStore::Initialise();
}

}  // namespace
