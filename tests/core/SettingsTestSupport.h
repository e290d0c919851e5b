#pragma once
// Test helpers: a temporary data folder, files written into it, a temporary app
// folder (KESTREL_DATA_HOME), and captured log lines.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/FileMgr.h"
#include "tools/worldgen/SampleTimeCycle.h"

// A fresh data folder for one test; the previous data folder comes back afterwards.
class TempDataDir
{
public:
    TempDataDir()
    {
        m_previous = Skel_GetDataDirectory();
        std::string pattern = (std::filesystem::temp_directory_path() / "settings-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
        Skel_SetDataDirectory(m_path.c_str());
        CFileManager::Initialise();
    }
    ~TempDataDir()
    {
        Skel_SetDataDirectory(m_previous.c_str());
        CFileManager::SetDir("");
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes bytes to a path relative to the folder, creating its parent folders.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path full = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }

private:
    std::string m_path;
    std::string m_previous;
};

// An empty app folder (KESTREL_DATA_HOME) while alive, so that a test never depends
// on what this machine's holds; the previous setting comes back afterwards.
class TempAppHome
{
public:
    explicit TempAppHome(const char* prefix)
    {
        const char* home = getenv("KESTREL_DATA_HOME");
        m_hadHome = home != nullptr;
        m_previous = home ? home : "";
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        if (!m_path.empty())
            setenv("KESTREL_DATA_HOME", m_path.c_str(), 1);
        // Start-up stops without the time cycle (the sample colour cycle comes with it); every game folder has them, and the
        // game's data folder is this one's files/ folder.
        if (!m_path.empty())
            SampleTimeCycle_Write(m_path + "/files");
        m_previousDataDir = Skel_GetDataDirectory();
        Skel_InitDataDirectory();
    }
    ~TempAppHome()
    {
        if (m_hadHome)
            setenv("KESTREL_DATA_HOME", m_previous.c_str(), 1);
        else
            unsetenv("KESTREL_DATA_HOME");
        Skel_SetDataDirectory(m_previousDataDir.c_str());
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempAppHome(const TempAppHome&) = delete;
    TempAppHome& operator=(const TempAppHome&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return m_path; }

private:
    bool m_hadHome = false;
    std::string m_previous;
    std::string m_previousDataDir;
    std::string m_path;
};

// Collects every log line while alive.
class LogCapture
{
public:
    LogCapture()
    {
        Lines().clear();
        DebugLog_SetSink([](const char* text) { Lines().emplace_back(text); });
    }
    ~LogCapture() { DebugLog_SetSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    bool Contains(const std::string& part) const
    {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line;
        return all;
    }
};
