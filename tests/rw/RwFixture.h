#pragma once
// A started engine for each test, torn down after it; log lines captured.

#include "platform/rw/Engine.h"
#include "src/core/DebugLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rwtest {

inline std::vector<std::string>& capturedLog()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void captureLine(const char* text) { capturedLog().emplace_back(text); }

inline bool logContains(const std::string& part)
{
    for (const auto& l : capturedLog())
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

// Registers plugins between init and open; override to attach what a test needs.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capturedLog().clear();
        DebugLog_SetSink(captureLine);
        ASSERT_TRUE(rw::Engine::init(nullptr, 0));
        attachPlugins();
        ASSERT_TRUE(rw::Engine::open(nullptr));
        ASSERT_TRUE(rw::Engine::start());
        rw::clearError();
    }
    void TearDown() override
    {
        rw::Engine::term();
        DebugLog_SetSink(nullptr);
    }
    virtual void attachPlugins() {}
};

}  // namespace rwtest
