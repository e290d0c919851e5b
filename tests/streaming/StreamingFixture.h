#pragma once
// A small streamed world for the streaming tests: a data folder with a game archive
// written by our zip tool, model files written by our engine library, collision files
// built chunk by chunk, simple model infos, and the streaming store started over it.
// Every test leaves the stores, the reader thread and the engine as it found them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Stream.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/core/StreamScramble.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/CollisionStore.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"
#include "tests/streaming/StreamingTestSupport.h"

namespace streamtest {

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void Capture(const char* line) { Log().emplace_back(line); }

inline int CountLog(const std::string& part)
{
    int count = 0;
    for (const std::string& line : Log())
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// A model file: one clump whose atomics hang on frames of the given names.
inline std::string AtomicFile(const std::vector<std::string>& names)
{
    rw::Clump* clump = rw::Clump::create();
    rw::Frame* root = rw::Frame::create();
    clump->setFrame(root);
    for (const std::string& name : names) {
        rw::Frame* frame = rw::Frame::create();
        NodeName_SetName(frame, name.c_str());
        root->addChild(frame);
        rw::Atomic* atomic = rw::Atomic::create();
        rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
        geometry->triangles[0] = {{0, 1, 2}, 0};
        rw::Material* material = rw::Material::create();
        geometry->addMaterial(material);
        material->destroy();
        atomic->setGeometry(geometry, 0);
        geometry->destroy();
        atomic->setFrame(frame);
        clump->addAtomic(atomic);
    }
    rw::StreamMemory stream;
    stream.open(nullptr, 0, rw::STREAMWRITE);
    clump->streamWrite(&stream);
    std::string bytes(reinterpret_cast<const char*>(stream.data()), stream.dataLength());
    clump->destroy();
    return bytes;
}

// Little-endian writer of collision chunks.
struct Bytes {
    std::string data;
    Bytes& U8(uint8_t v)
    {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Bytes& F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return U32(u);
    }
    Bytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    Bytes& Raw(const std::string& s)
    {
        data += s;
        return *this;
    }
};

// A whole chunk: tag, size, 24-byte name, body.
inline std::string ColChunk(const char* tag, const std::string& name, const std::string& body)
{
    Bytes b;
    b.Raw(std::string(tag, 4)).U32(uint32_t(24 + body.size()));
    std::string field(24, '\0');
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 23));
    b.Raw(field).Raw(body);
    return b.data;
}

// A version 1 body: bounds, one sphere, numLines lines, one box, a triangle.
inline std::string ColBodyV1(int numLines, uint8_t surface = 4)
{
    Bytes b;
    b.F32(5.0f).Vec(0, 0, 1);                  // bounding sphere
    b.Vec(-2, -2, 0).Vec(2, 2, 3);             // bounding box
    b.U32(1).F32(1.5f).Vec(0, 0, 1).U8(surface).U8(2).U16(0);
    b.U32(uint32_t(numLines));
    for (int i = 0; i < numLines; ++i)
        b.Vec(0, 0, 0).Vec(1, 1, 1);
    b.U32(1).Vec(-1, -1, 0).Vec(1, 1, 2).U8(surface).U8(3).U16(0);
    b.U32(3).Vec(0, 0, 0).Vec(1, 0, 0).Vec(0, 1, 0);
    b.U32(1).U32(0).U32(1).U32(2).U8(surface).U8(0).U16(0);
    return b.data;
}

// A version 3 body: one sphere, one box, one triangle over three vertices; with a
// group, one triangle group stands before the triangles.
inline std::string ColBodyV3(uint8_t surface = 12, uint8_t piece = 7, bool withGroup = false,
                             uint16_t corner = 2)
{
    // Arrays follow the 72-byte header; offsets count from the chunk's size field,
    // 28 bytes before the body.
    const uint32_t spheres = 72, boxes = spheres + 20, vertices = boxes + 28;
    const uint32_t triangles = vertices + 18 + (withGroup ? 28 + 4 : 0);
    Bytes b;
    b.Vec(-2, -2, 0).Vec(2, 2, 3).Vec(0, 0, 1).F32(5.0f);
    b.U16(1).U16(1).U16(1).U16(0).U32(withGroup ? 8 : 0);
    b.U32(spheres + 28).U32(boxes + 28).U32(0).U32(vertices + 28).U32(triangles + 28);
    b.Vec(0, 0, 1).F32(1.5f).U8(surface).U8(piece).U16(0);
    b.Vec(-1, -1, 0).Vec(1, 1, 2).U8(surface).U8(piece).U16(0);
    b.U16(0).U16(0).U16(0).U16(128).U16(0).U16(0).U16(0).U16(256).U16(0);  // (0,0,0) (1,0,0) (0,2,0)
    if (withGroup)
        b.Vec(-1, -1, -1).Vec(1, 2, 1).U16(0).U16(0).U16(1).U16(0);  // one group of triangle 0; count 1
    b.U16(0).U16(corner == 2 ? 1 : 0).U16(corner).U8(surface).U8(0);
    return b.data;
}

class StreamingWorld : public ::testing::Test
{
protected:
    StreamingWorld()
    {
        Log().clear();
        DebugLog_SetSink(Capture);
        rw::Engine::init(nullptr, 0);
        NodeName_PluginAttach();
        EntityVisibility_PluginAttach();
        RpHAnimPluginAttach();
        RpSkinPluginAttach();
        RpAnimBlendPluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CModelInfo::Initialise();
        CTxdStore::Initialise();
        CTxdStore::AddSlot("generic");
        CCollisionStore::Initialise();
        CAnimManager::Initialise();
        Streaming_ResetLinks();
        // Buffers are told scrambled or plain only under loaded settings.
        data.Write("config/stream_scramble.ini", "[StreamScramble]\nMarker = 0x31524353\nKeyTable0 = 1\n"
                                                 "KeyTable1 = 2\nKeyTable2 = 3\nKeyTable3 = 4\nKeyMask = 5\n"
                                                 "KeyRotate = 6\nDelta = 0x9E3779B9\nRounds = 32\n");
        StreamScramble_LoadSettings("config/stream_scramble.ini");
    }
    ~StreamingWorld() override
    {
        CStreaming::CancelAllRequests();
        for (int32_t id = 0; id < NUM_STREAMING_IDS; ++id)
            if (CStreaming::IsLoaded(id))
                CStreaming::RemoveModel(id);
        CStreaming::Shutdown();
        CdStreamStop();
        Streaming_ResetLinks();
        CAnimManager::Shutdown();
        CAnimManager::SetGroupClumpSource(nullptr);
        CModelInfo::Initialise();
        CCollisionStore::Shutdown();
        CTxdStore::Shutdown();
        rw::Engine::term();
        StreamScramble_LoadSettings("config/absent.ini");
        CTimer::SetUserPause(false);
        CTimer::SetCodePause(false);
        DebugLog_SetSink(nullptr);
    }

    CSimpleModelInfo* AddModel(int32_t id, const char* name, uint8_t numAtomics = 1)
    {
        CSimpleModelInfo* mi = CModelInfo::AddSimpleModel(id);
        mi->SetModelName(name);
        mi->SetTexDictionary("generic");
        mi->m_numAtomics = numAtomics;
        return mi;
    }

    // Writes the game archive and starts the reader and the store over it.
    void Start(const std::vector<DataZipEntry>& entries)
    {
        ASSERT_TRUE(WriteZipInto(data, "models/vornix.img", entries));
        CdStream_OpenImage(2);
        ASSERT_TRUE(CdStreamAddImage("models/vornix.img"));
        CStreaming::Initialise();
    }

    static std::vector<int32_t> LoadedListFromTail()
    {
        std::vector<int32_t> ids;
        for (CStreamRecord* r = CStreaming::ms_loadedEnd.prev; r != &CStreaming::ms_loadedStart; r = r->prev)
            ids.push_back(CStreaming::IdOf(r));
        return ids;
    }

    TempDataDir data;
};

}  // namespace streamtest
