#pragma once
// The engine with the frame-name and clump-animation extensions, a fresh animation
// manager, and small plain clumps whose frames carry names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rw/Engine.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/rw/NodeName.h"
#include "tools/animgen/AnimPackageWriter.h"

class AnimFixture : public ::testing::Test
{
protected:
    AnimFixture()
    {
        rw::Engine::init(nullptr, 0);
        RpHAnimPluginAttach();
        RpSkinPluginAttach();
        NodeName_PluginAttach();
        RpAnimBlendPluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CAnimManager::Shutdown();
        CAnimManager::Initialise();
        DebugLog_SetSink(&AnimFixture::Collect);
        Logs().clear();
    }
    ~AnimFixture() override
    {
        for (RpClump* clump : m_clumps)
            RpClumpDestroy(clump);
        CAnimManager::Shutdown();
        CAnimManager::SetBlockRemover(nullptr);
        CAnimManager::SetGroupClumpSource(nullptr);
        DebugLog_SetSink(nullptr);
        rw::Engine::term();
    }

    static std::vector<std::string>& Logs()
    {
        static std::vector<std::string> logs;
        return logs;
    }
    static void Collect(const char* line) { Logs().push_back(line); }
    static int CountLogs(const char* part)
    {
        int n = 0;
        for (const std::string& line : Logs())
            n += line.find(part) != std::string::npos;
        return n;
    }

    // A clump whose root frame carries a chain of named frames: names[0] is the
    // child of the root, each next name the child of the one before. Destroyed with
    // the fixture.
    RpClump* MakeChainClump(const std::vector<std::string>& names, bool init = true)
    {
        RpClump* clump = RpClumpCreate();
        RwFrame* parent = RwFrameCreate();
        RpClumpSetFrame(clump, parent);
        for (const std::string& name : names) {
            RwFrame* frame = RwFrameCreate();
            NodeName_SetName(frame, name.c_str());
            RwFrameAddChild(parent, frame);
            parent = frame;
        }
        if (init)
            RpAnimBlendClumpInit(clump);
        m_clumps.push_back(clump);
        return clump;
    }

    static bool Load(const AnimGenPackage& package)
    {
        const std::vector<uint8_t> bytes = AnimGen_WritePacked(package, true);
        return CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size());
    }

    std::vector<RpClump*> m_clumps;
};
