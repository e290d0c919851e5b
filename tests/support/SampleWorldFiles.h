#pragma once
// The build's sample world: the tools' generator writes it once a build with the run
// command's scramble settings (tools/worldgen), and the tests copy it into their data
// folders. Programs using it are given SAMPLE_WORLD_FILES_DIR by game_test_sample_world.

#include <filesystem>
#include <system_error>

// The world's files copied into folder (made when missing); false when the build has no
// sample world or the copy failed.
inline bool CopySampleWorldFiles(const std::filesystem::path& folder)
{
    const std::filesystem::path files = SAMPLE_WORLD_FILES_DIR;
    std::error_code error;
    if (!std::filesystem::is_regular_file(files / "data.zip", error))
        return false;
    std::filesystem::create_directories(folder, error);
    std::filesystem::copy(files, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}
