/*
 * Checks how a level is loaded from its configuration file: which keyword leads to which kind of
 * file, in what order the results build on each other, and what missing, damaged or half-written
 * input leaves behind. Each test writes small text and binary files into a temporary data
 * directory, calls one of the loader's entry points and then looks at the model table, the current
 * texture dictionary, the instance grid, the dummies or the log. The fixture replaces some of the
 * loader's outward calls with recorders that write to file-scope variables, and its tear-down
 * releases engine objects before the base class's own tear-down runs.
 */
#include "streaming/FileLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rw/Frame.h"
#include "src/core/GameSteps.h"
#include "src/core/Pools.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "src/rw/NodeName.h"
#include "src/world/Dummy.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/rw/RwFixture.h"
#include "tests/rw/RwSamples.h"

namespace {

// The recording callbacks capture nothing, so they write to variables at this scope. These outlive
// a single test, which is why SetUp empties them.
std::vector<std::string> gLoadingDetails;
std::vector<std::string> gDatabases;
int gObjectDataReads = 0;

class LevelFile : public rwtest::EngineTest
{
protected:
    // Atomics and clumps are matched to models by the names of their frames, so the name plugin
    // has to be attached before the first frame is created.
    void attachPlugins() override
    {
        rwtest::attachAllPlugins();
        ASSERT_TRUE(NodeName_PluginAttach());
    }
    void SetUp() override
    {
        rwtest::EngineTest::SetUp();
        data = std::make_unique<TempDataDir>();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CSpecialModels::Reset();
        CModelInfo::Initialise();
        InstanceGrid::Clear();
        gLoadingDetails.clear();
        gDatabases.clear();
        gObjectDataReads = 0;
        GameSteps_SetObserver(
            [](GameStep step, const char* detail, void*) {
                if (step == GameStep::LoadingScreen_Show && detail)
                    gLoadingDetails.emplace_back(detail);
            },
            nullptr);
        // Only two links are set here. A test that needs others installs its own set, and TearDown
        // resets whichever is in place.
        FileLoaderLinks links{};
        links.openTextureDatabase = [](const char* name) { gDatabases.emplace_back(name); };
        links.initialiseObjectData = [](const char*) { ++gObjectDataReads; };
        FileLoader_SetLinks(links);
    }
    // The order matters: model infos give up their engine objects before the table is initialised
    // again, since afterwards nothing would lead to those objects, and the base class comes last
    // so that they are destroyed while the engine still exists.
    void TearDown() override
    {
        CStreaming::Shutdown();
        GameSteps_SetObserver(nullptr, nullptr);
        FileLoader_ResetLinks();
        InstanceGrid::Clear();
        for (int32_t id = 0; id < kNumModelInfos; ++id)
            if (CBaseModelInfo* info = CModelInfo::GetModelInfo(id))
                info->DeleteRwObject();
        CModelInfo::Initialise();
        if (RwTexDictionary* current = RwTexDictionaryGetCurrent()) {
            // The dictionary stops being current before it is destroyed, so the engine is not left
            // pointing at freed memory.
            RwTexDictionarySetCurrent(nullptr);
            RwTexDictionaryDestroy(current);
        }
        data.reset();
        rwtest::EngineTest::TearDown();
    }

    // A clump file whose atomics hang on frames of the given names.
    static std::vector<uint8_t> ModelFile(const std::vector<std::string>& names)
    {
        rw::Clump* clump = rw::Clump::create();
        rw::Frame* root = rw::Frame::create();
        NodeName_SetName(root, "root");
        clump->setFrame(root);
        for (const std::string& name : names) {
            rw::Frame* frame = rw::Frame::create();
            NodeName_SetName(frame, name.c_str());
            root->addChild(frame);
            rw::Atomic* atomic = rw::Atomic::create();
            rw::Geometry* geometry = rwtest::makeGeometry(4, false, nullptr);
            atomic->setGeometry(geometry, 0);
            // The atomic took its own reference in setGeometry, so this only drops the one from
            // creation; the geometry then goes when the clump is destroyed.
            geometry->destroy();
            atomic->setFrame(frame);
            clump->addAtomic(atomic);
        }
        // Only the serialised bytes leave this function. The loader therefore has to rebuild names
        // and atomics from the stream, as it would for a file on disk.
        std::vector<uint8_t> bytes = rwtest::clumpBytes(clump);
        clump->destroy();
        return bytes;
    }
    static std::vector<uint8_t> DictionaryFile(const std::vector<std::string>& names)
    {
        rw::TexDictionary* d = rw::TexDictionary::create();
        for (const std::string& name : names)
            d->add(rwtest::makeTexture(name.c_str(), rw::Raster::C8888, 2, 2, 1));
        std::vector<uint8_t> bytes = rwtest::dictBytes(d);
        d->destroy();
        return bytes;
    }
    // A version-1 collision file of one model with one sphere.
    static std::string CollisionFile(const std::string& model)
    {
        std::string body;
        // Both helpers append the raw four bytes of the value in the host's byte order.
        auto f32 = [&body](float v) { body.append(reinterpret_cast<const char*>(&v), 4); };
        auto u32 = [&body](uint32_t v) { body.append(reinterpret_cast<const char*>(&v), 4); };
        f32(2.0f);                                              // bounding sphere radius
        f32(0.0f), f32(0.0f), f32(1.0f);                        // and centre
        f32(-1.0f), f32(-1.0f), f32(-1.0f), f32(1.0f), f32(1.0f), f32(3.0f);  // box
        u32(1);
        f32(1.0f), f32(0.0f), f32(0.0f), f32(1.0f), body.append(4, '\0');     // sphere
        u32(0), u32(0), u32(0), u32(0);                         // lines, boxes, vertices, triangles
        std::string name = model;
        // The name field is exactly 24 bytes: shorter names are padded with zeros, longer ones
        // cut.
        name.resize(24, '\0');
        std::string chunk = "COLL";
        // The size counts what follows the tag and the size field itself. Here that is 24 bytes of
        // name and 80 of body, so 104, in a file of 112 bytes.
        const uint32_t size = static_cast<uint32_t>(name.size() + body.size());
        chunk.append(reinterpret_cast<const char*>(&size), 4);
        return chunk + name + body;
    }
    // Counts exact matches of the whole line, so a test can tell one announcement from a repeated
    // one.
    static int Count(const std::vector<std::string>& lines, const std::string& value)
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line == value;
        return n;
    }
    // Sums the counts of all grid cells, so the result does not depend on which cell an instance
    // fell into.
    static uint64_t StoredInstances()
    {
        uint64_t total = 0;
        for (int32_t x = 0; x < kInstanceGridSize; ++x)
            for (int32_t y = 0; y < kInstanceGridSize; ++y)
                total += InstanceGrid::GetCell(x, y)->count;
        return total;
    }

    // Held by pointer so that SetUp and TearDown decide when the directory appears and vanishes,
    // within the base class's own set-up and tear-down.
    std::unique_ptr<TempDataDir> data;
};

TEST_F(LevelFile, TheLevelFileLoadsWhatItNamesInOrderAndStopsAtExit)
{
    // The three sections give three kinds of model: 1000 has one draw distance, 1001 has two (50
    // and 100), and 1003 is a weapon, which gets a built-in collision and so needs no entry in the
    // collision file.
    data->Write("DATA/MAPS/level.ide", "objs\n1000 lvlbox generic 100 0\nend\ntobj\n1001 lvltwo generic 2 50 100 0 6 20\nend\n"
                "weap\n1003 lvlgun generic null 1 50\nend\n");
    data->Write("DATA/MAPS/after.ide", "objs\n1002 late generic 100 0\nend\n");
    data->Write("DATA/MAPS/a.ipl", "inst\n1003 lvlgun 0 10 10 0 0 0 0 1 -1\n1000 lvlbox 0 10 10 0 0 0 0 1 -1\nend\n");
    data->Write("DATA/MAPS/b.ipl", "inst\n1003 lvlgun 0 500 500 0 0 0 0 1 -1\n1001 lvltwo 0 0 0 0 0 0 0 1 -1\nend\n");
    // A suffix _L1 or _l1 selects the second atomic and a bare name the first. The levels of
    // lvltwo come in reverse order, so the slot has to follow from the name and not from the
    // position.
    data->Write("MODELS/level.dff", ModelFile({"lvlbox", "lvlbox_L1", "lvltwo_l1", "lvltwo", "stray"}));
    data->Write("MODELS/generic.txd", DictionaryFile({"brick", "roof"}));
    data->Write("MODELS/level.col", CollisionFile("lvlbox"));
    // Order counts here: the object types stand before the collision and model files, whose
    // contents are attached to models by name, and before the placements, which refer to model
    // ids.
    data->Write("DATA/CONFIG.DAT",
                "# the sample level\n"
                "SPLASH loadsc0\n"
                "TEXDICTION MODELS\\GENERIC.TXD\n"
                "IDE DATA\\MAPS\\LEVEL.IDE\n"
                "COLFILE 0 MODELS\\LEVEL.COL\n"
                "MODELFILE MODELS\\LEVEL.DFF\n"
                "TEXDB texdb/base\n"
                "UNKNOWN line\n"
                "IPL DATA\\MAPS\\A.IPL\n"
                "IPL DATA\\MAPS\\B.IPL\n"
                "IPL\n"
                "EXIT\n"
                "IDE DATA\\MAPS\\AFTER.IDE\n");
    CFileLoader::LoadLevel("DATA\\CONFIG.DAT");

    // Textures merged into the level dictionary, which is current again.
    RwTexDictionary* level = RwTexDictionaryGetCurrent();
    ASSERT_NE(level, nullptr);
    EXPECT_NE(RwTexDictionaryFindNamedTexture(level, "brick"), nullptr);
    EXPECT_NE(RwTexDictionaryFindNamedTexture(level, "roof"), nullptr);

    // Atomics went to the models their names give; levels a model lacks stay behind.
    auto* box = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1000));
    auto* two = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1001));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(two, nullptr);
    // lvlbox was declared with one distance, so its lvlbox_L1 atomic finds no slot.
    EXPECT_NE(box->m_atomics[0], nullptr);
    EXPECT_EQ(box->m_atomics[1], nullptr);
    EXPECT_NE(two->m_atomics[0], nullptr);
    EXPECT_NE(two->m_atomics[1], nullptr);
    EXPECT_TRUE(rwtest::logContains("[Debug]: Can't find Atomic stray\n"));
    EXPECT_TRUE(rwtest::logContains("[Debug]: Loading model file MODELS\\LEVEL.DFF\n"));
    EXPECT_TRUE(rwtest::logContains("[Debug]: Loading texture dictionary file MODELS\\GENERIC.TXD\n"));

    // Both instance files stored (lvlbox has its collision from the level's collision
    // file, in the generic slot; lvltwo has none and is not stored); the preparation ran
    // once, before the first.
    ASSERT_NE(box->m_colModel, nullptr);
    EXPECT_EQ(box->m_colModel->numSpheres, 1);
    EXPECT_EQ(box->m_colModel->colStoreSlot, 0);
    // Four placements are listed: both lines of A.IPL and lvlgun in B.IPL are kept, lvltwo is
    // refused for want of a collision model, which leaves 3.
    EXPECT_EQ(StoredInstances(), 3u);
    EXPECT_TRUE(rwtest::logContains("[Debug]: no col 1001\n"));
    EXPECT_EQ(gObjectDataReads, 1);
    EXPECT_EQ(Count(gLoadingDetails, "Loading Collision"), 1);
    // The announced detail is the file name without its directory, while the log lines above carry
    // the full path.
    EXPECT_EQ(Count(gLoadingDetails, "Loading GENERIC.TXD"), 1);
    EXPECT_EQ(Count(gLoadingDetails, "Loading A.IPL"), 1);
    EXPECT_EQ(Count(gLoadingDetails, "Loading LEVEL.IDE"), 1);
    // Comparing the whole list also proves that the database was opened just once.
    EXPECT_EQ(gDatabases, std::vector<std::string>({"texdb/base"}));

    // Nothing after EXIT.
    EXPECT_EQ(CModelInfo::GetModelInfo(1002), nullptr);
    EXPECT_FALSE(rwtest::logContains("AFTER.IDE"));
}

TEST_F(LevelFile, ArgumentsComeFromTheirColumnsAndShortLinesGiveEmptyOnes)
{
    // Arguments are taken from fixed columns. In "COLFILE 0 DATA..." the keyword fills offsets 0
    // to 6, the digit is at 8 and the path starts at 10; with "12" offset 10 holds the blank,
    // which then becomes part of the path. The named collision files are never written, so the log
    // lines do not depend on their existence.
    data->Write("DATA/CONFIG.DAT",
                "COLFILE 0 DATA\\MAPS\\ONE.COL\n"
                "COLFILE 12 DATA\\MAPS\\TWO.COL\n"
                "COLFILE\n"
                "IDE\n"
                "MODELFILE\n"
                "HIERFILE\n"
                "TEXDICTION\n"
                "TEXDICTION " + std::string(80, 'x') + "\n"
                "CDIMAGE\n");
    CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
    EXPECT_TRUE(rwtest::logContains("[Debug]: Loading collision file DATA\\MAPS\\ONE.COL\n"));
    // A two-digit level leaves a blank in front of the path.
    EXPECT_TRUE(rwtest::logContains("[Debug]: Loading collision file  DATA\\MAPS\\TWO.COL\n"));
    // The bare COLFILE line would show up as a message with an empty path.
    EXPECT_FALSE(rwtest::logContains("[Debug]: Loading collision file \n"));
    // Keyword lines without an argument name no file and are passed over.
    EXPECT_FALSE(rwtest::logContains("Loading object types"));
    EXPECT_FALSE(rwtest::logContains("Loading model file"));
    EXPECT_FALSE(rwtest::logContains("Loading texture dictionary file"));
    EXPECT_FALSE(rwtest::logContains("No CD image"));
    // The line with 80 characters is refused before the usual loading message, as the check above
    // for that message shows.
    EXPECT_TRUE(rwtest::logContains("texture dictionary path too long"));
    EXPECT_NE(RwTexDictionaryGetCurrent(), nullptr);
}

TEST_F(LevelFile, AMissingLevelFileLoadsNothingButLeavesALevelDictionary)
{
    CFileLoader::LoadLevel("DATA\\NONE.DAT");
    EXPECT_NE(RwTexDictionaryGetCurrent(), nullptr);
    // Object data is read on account of a placement file, not at the start or end of every load,
    // so without a level file the count stays 0.
    EXPECT_EQ(gObjectDataReads, 0);
    EXPECT_EQ(StoredInstances(), 0u);
}

// Runs the steps that follow the last line of a level file. The models are added by hand because
// the file itself names none.
TEST_F(LevelFile, AtTheEndTheStreetFurnitureStandsOnTheGround)
{
    // A parking meter 50 units up with nothing under it lands as if on z 0; a dummy of
    // a model that is not street furniture stays where it is.
    CColBox box{};
    // The bottom of the box lies 0.5 below the model's origin, so standing on z 0 means an origin
    // at 0 - (-0.5) = 0.5, the height expected below.
    box.Set(CVector(-0.2f, -0.2f, -0.5f), CVector(0.2f, 0.2f, 1.5f), 0, 0);
    CColModel col;
    // The box is a local variable, so the collision model must not free it.
    col.ownsArrays = false;
    col.numBoxes = 1;
    col.boxes = &box;
    col.boundingBox.min = box.min;
    col.boundingBox.max = box.max;
    std::vector<CDummy*> dummies;
    for (const auto& [id, name] : {std::pair<int32_t, const char*>{903, "parkingmeter"}, {904, "crate"}}) {
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
        info->SetModelName(name);
        info->m_colModel = &col;
        // Both models point at the same local collision model, so neither may delete it.
        info->m_bOwnsColModel = false;
        // Puts the id on record if the name is one of the special models; this is what sets the
        // parking meter apart from the crate.
        CSpecialModels::MatchName(name, static_cast<int16_t>(id));
        auto* dummy = new CDummy;
        dummy->SetModelIndexNoCreate(id);
        dummy->SetPosition(CVector(10.0f, 10.0f, 50.0f));
        dummies.push_back(dummy);
    }
    data->Write("DATA/STREET.DAT", "# nothing but the end\nEXIT\n");
    CFileLoader::LoadLevel("DATA\\STREET.DAT");
    EXPECT_FLOAT_EQ(dummies[0]->GetPosition().z, 0.5f);
    EXPECT_FLOAT_EQ(dummies[1]->GetPosition().z, 50.0f);
    for (CDummy* dummy : dummies) {
        // The collision model dies with this function while the model infos last until TearDown,
        // so the pointers are cleared first. The model index is read before the dummy that holds
        // it is deleted.
        CModelInfo::GetModelInfo(dummy->m_modelIndex)->m_colModel = nullptr;
        delete dummy;
    }
    CSpecialModels::Reset();
}

TEST_F(LevelFile, LevelOfDetailPairsGoToExistingAtomicModelsOnly)
{
    data->Write("DATA/MAPS/lods.ide", "objs\n1000 house generic 100 0\n1001 house_lod generic 900 0\nend\n");
    CFileLoader::LoadObjectTypes("DATA\\MAPS\\LODS.IDE");
    // Only the first pair is usable. The others are a word, a lone id, an id too large, a negative
    // id and an id with no model, and none of them may stop the load or create a model.
    data->Write("DATA/LODS.INFO", "# model lod\n1000 1001\nnonsense\n1001\n99999 5\n-1 3\n1234 1000\n");
    CFileLoader::LoadLods();
    EXPECT_EQ(static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1000))->m_lodModelId, 1001);
    // The lone "1001" must not count as a pair, so that model keeps 0.
    EXPECT_EQ(static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1001))->m_lodModelId, 0);
    EXPECT_EQ(CModelInfo::GetModelInfo(1234), nullptr);
}

// Cleared by the test that uses it, since the fixture does not know about it.
std::vector<std::string> gClumpsGiven;

TEST_F(LevelFile, AHierarchyFileHandsEachClumpToTheModelItsRootNames)
{
    // Clump models come from their own store; a simple model info stands in for one.
    FileLoaderLinks links{};
    links.addModel = [](uint8_t, int32_t id) -> CBaseModelInfo* { return CModelInfo::AddSimpleModel(id); };
    FileLoader_SetLinks(links);
    StreamingLinks streaming{};
    // The receiver takes over the clump. Nothing else here would free it, so the recorder destroys
    // it after noting the model's name.
    streaming.setClump = [](CBaseModelInfo* info, rw::Clump* clump) {
        gClumpsGiven.emplace_back(info->GetModelName());
        clump->destroy();
        return true;
    };
    Streaming_SetLinks(streaming);
    gClumpsGiven.clear();
    data->Write("DATA/MAPS/doors.ide", "hier\n1500 gate generic\n1501 hatch generic\nend\n");
    CFileLoader::LoadObjectTypes("DATA\\MAPS\\DOORS.IDE");

    // One file holds three clumps back to back. The middle one has no model, so "hatch" arrives
    // only if reading goes on after a miss; "gate_L0" also shows that the level suffix is removed
    // before the lookup.
    std::vector<uint8_t> file;
    for (const char* root : {"gate_L0", "nobody", "hatch"}) {
        rw::Clump* clump = rw::Clump::create();
        rw::Frame* frame = rw::Frame::create();
        NodeName_SetName(frame, root);
        clump->setFrame(frame);
        const std::vector<uint8_t> bytes = rwtest::clumpBytes(clump);
        clump->destroy();
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    data->Write("MODELS/doors.dff", file);
    CFileLoader::LoadHierFile("MODELS\\DOORS.DFF");
    // The fixture resets only the file loader's links, so the streaming links are put back here.
    Streaming_ResetLinks();
    EXPECT_EQ(gClumpsGiven, std::vector<std::string>({"gate", "hatch"}));
}

TEST_F(LevelFile, ADamagedModelOrDictionaryFileContributesNothing)
{
    // Each string is a 12-byte chunk header followed by too little data: the first claims
    // 0x7FFFFFFF bytes and has 4, the second claims 64 and has 5. The explicit lengths are needed
    // because a plain C string would end at the first zero byte.
    data->Write("MODELS/broken.dff", std::string("\x10\0\0\0\xff\xff\xff\x7f\0\0\0\0junk", 16));
    data->Write("MODELS/broken.txd", std::string("\x16\0\0\0\x40\0\0\0\0\0\0\0short", 17));
    CFileLoader::LoadModelFile("MODELS\\BROKEN.DFF");
    CFileLoader::LoadModelFile("MODELS\\NONE.DFF");
    CFileLoader::LoadHierFile("MODELS\\BROKEN.DFF");
    // Even a broken file yields a dictionary, an empty one, which the caller has to destroy.
    RwTexDictionary* d = CFileLoader::LoadTexDictionaryFile("MODELS\\BROKEN.TXD");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count(), 0);
    RwTexDictionaryDestroy(d);
}

}  // namespace
