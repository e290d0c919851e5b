#pragma once
// Collects the native log's lines while alive, for the app tests' "one log line" checks.

#include <string>
#include <vector>

#include "src/core/DebugLog.h"

class ScreenLogCapture {
public:
    ScreenLogCapture()
    {
        Lines().clear();
        DebugLog_SetSink([](const char* text) { Lines().emplace_back(text); });
    }
    ~ScreenLogCapture() { DebugLog_SetSink(nullptr); }
    ScreenLogCapture(const ScreenLogCapture&) = delete;
    ScreenLogCapture& operator=(const ScreenLogCapture&) = delete;

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    // Lines holding the text.
    size_t count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }
    void clear() { Lines().clear(); }
};
