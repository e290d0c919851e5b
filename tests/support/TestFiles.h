#pragma once
// Whole files written and read by tests: a file with its parent folders, and a
// file's bytes (empty when it cannot be read).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testfiles {

inline void WriteFile(const std::filesystem::path& p, const std::string& data)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testfiles
