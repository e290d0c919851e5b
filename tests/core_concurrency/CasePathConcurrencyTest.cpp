/*
 * Checks that data paths can be resolved and opened on several threads at once. Four threads each
 * ask 300 times for their own file, spelt in the wrong case with backslashes, and compare the
 * result with the real path and content. The data directory is shared by the process, so it is set
 * before the threads start and put back after they are joined.
 */
#include "src/skel/apple/CasePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The streaming reader, the audio loaders and mainThread resolve data paths at the same
// time: each must get its own answer.
TEST(CasePathConcurrency, ThreadsResolvingAtOnceEachGetTheirOwnPath)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/casepath-threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string previous = Skel_GetDataDirectory();
    constexpr int kThreads = 4;
    for (int t = 0; t < kThreads; ++t) {
        fs::create_directories(root + "/Folder" + std::to_string(t) + "/Deeper");
        std::ofstream(root + "/Folder" + std::to_string(t) + "/Deeper/File" + std::to_string(t) + ".Dat") << t;
    }
    Skel_SetDataDirectory(root.c_str());

    // Each thread writes only its own element and the totals are read after the joins, so no lock
    // is needed.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &root, &wrong] {
            const std::string given = "FOLDER" + std::to_string(t) + "\\deeper\\file" + std::to_string(t) + ".dat";
            const std::string expected =
                root + "/Folder" + std::to_string(t) + "/Deeper/File" + std::to_string(t) + ".Dat";
            for (int i = 0; i < 300; ++i) {
                char* resolved = CasePath_Resolve(given.c_str(), false);
                // A null result counts as wrong and is never compared.
                wrong[t] += !resolved || expected != resolved;
                free(resolved);
                if (FILE* file = CasePath_Open(given.c_str(), "rb")) {
                    const int c = fgetc(file);
                    // The file holds its thread number as text, one digit while kThreads is at
                    // most 10.
                    wrong[t] += c != '0' + t;
                    fclose(file);
                } else {
                    ++wrong[t];
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    Skel_SetDataDirectory(previous.c_str());
    fs::remove_all(root);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
