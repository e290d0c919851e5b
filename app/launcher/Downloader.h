#pragma once
// The game-data downloader: keeps the game files under the data folder's "files/" in
// step with the remote list "api.json". It resolves the list, picks what is missing or
// out of date, downloads one file at a time on its own thread, records each file's date
// in the user defaults and removes files that the list does not name. docs/launcher.md.
//
// Safety rules kept whatever the list says: entries must stay inside "files/" (no
// absolute paths, no "..", no empty or dot-only names, never "files/config/"); names no
// file system holds (a component over 255 bytes, a path over 4,095) and later duplicates
// (also by case), or a later name that one entry makes a file and another a folder, are
// dropped when the list arrives; files are written to a temporary name, never past their
// listed size, and renamed into place only when complete and of the listed size; the
// date is recorded only after the rename; removal stays inside "files/" and spares
// "files/config/".

#include "app/launcher/WebConfigFiles.h"
#include "platform/foundation/WebClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace launcher {

// What a run needs of the loading screen. Called on the main queue only.
class DownloadScreen {
public:
    virtual ~DownloadScreen() = default;
    virtual void setDownloadProgress(float fraction, bool animated) = 0;
    virtual void setDownloadProgressText(const std::string& text) = 0;
    virtual void offerRedownload() = 0;  // the run failed at a file (error code 3)
    virtual void showStartScreen() = 0;  // the run finished
};

class Downloader {
public:
    // `root` is the app's support folder (entries' paths start with "files/");
    // `downloadBase` ends in '/'.
    Downloader(std::string root, std::string downloadBase);
    ~Downloader();  // stops a run

    static std::shared_ptr<Downloader> shared();
    static void setShared(std::shared_ptr<Downloader> downloader);

    // Stores and resolves the list; completion(false) when there is none or it is refused
    // (its sizes overflow). Unsafe entries and later duplicates are dropped with a log line.
    void receiveFileList(std::optional<std::vector<MyFile>> list, const std::function<void(bool)>& completion);
    std::vector<MyFile> files() const;

    // The entries of files() that are missing, of another size or of another date.
    std::vector<MyFile> filesToDownload() const;

    // Starts a run on the downloader's thread; the screen is told through the main queue.
    // A run already going is waited for first.
    void start(std::shared_ptr<DownloadScreen> vc);
    void waitForRun();  // tests
    // Quitting: the file in transfer is given up (nothing of it stays, its date is not
    // recorded), the files done before it keep theirs, and the run ends without telling
    // the screen. Returns once the run's thread has ended.
    void stop();

    // Deletes what the list does not name inside "files/" (not "files/config/").
    void removeUnknownFiles() const;

    // "<c> из <t> МБ" for byte counts (megabytes of 10^6 bytes, rounded down).
    static std::string progressText(uint64_t current, uint64_t total);

    // The date record's key of an entry: path + name.
    static std::string dateKey(const MyFile& f) { return f.path + f.name; }

private:
    void downloadLoop(std::shared_ptr<DownloadScreen> vc);
    bool downloadFile(const MyFile& f, uint64_t doneBefore, uint64_t totalSize,
                      const std::shared_ptr<DownloadScreen>& vc);

    const std::string root_;
    const std::string gameData_;  // root_ + "/files"
    const std::string downloadBase_;
    mutable std::mutex mutex_;
    std::vector<MyFile> files_;
    foundation::WebStop stop_;  // thrown by stop(): the run's transfers end at once
    std::thread run_;
};

// Free bytes of the file system holding the app's data folder; 0 when unknown.
class DiskStatus {
public:
    static int64_t freeSpace();
    // Tests and the screen harness fake the figure; nothing restores the real one.
    static void setFreeSpaceOverride(std::optional<int64_t> bytes);
};

}  // namespace launcher
