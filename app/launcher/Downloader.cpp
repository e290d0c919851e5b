// The game-data downloader (see Downloader.h).
//  1. entry checks
//  2. list resolution and selection
//  3. the download run and one file
//  4. removal of unlisted files
//  5. free space

#include "app/launcher/Downloader.h"

#include "app/launcher/API.h"
#include "app/launcher/LauncherLog.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/WebClient.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

namespace fs = std::filesystem;

namespace launcher {

namespace {

// Where a file is written before it is complete; never a listed name (see SafeEntry).
constexpr const char* kPartialName = ".partial-download";

std::mutex gDownloaderMutex;
std::shared_ptr<Downloader> gSharedDownloader;

// ---- 1. Entry checks ------------------------------------------------------------------------

bool DotsOnly(const std::string& s) { return s.find_first_not_of('.') == std::string::npos; }

// What the file system takes for one name and for a whole path: an entry beyond either
// could never be written, and would fail every update at the same file.
constexpr std::size_t kMaxComponentBytes = 255;
constexpr std::size_t kMaxPathBytes = 4095;

bool PlainComponent(const std::string& s)
{
    if (s.empty() || DotsOnly(s) || s.size() > kMaxComponentBytes)
        return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7f)
            return false;
    return true;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An entry may only name a file inside "files/", outside "files/config/".
bool SafeEntry(const MyFile& f, std::string* why)
{
    if (!PlainComponent(f.name) || f.name == kPartialName) {
        *why = "bad name";
        return false;
    }
    if (f.path.empty() || f.path.back() != '/') {
        *why = "path outside the game-data folder";
        return false;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < f.path.size()) {
        const std::size_t slash = f.path.find('/', start);
        parts.push_back(f.path.substr(start, slash - start));
        start = slash + 1;
    }
    for (const std::string& p : parts)
        if (!PlainComponent(p)) {
            *why = "bad path";
            return false;
        }
    if (parts[0] != "files") {
        *why = "path outside the game-data folder";
        return false;
    }
    if (parts.size() > 1 && Lower(parts[1]) == "config") {
        *why = "path in the settings folder";
        return false;
    }
    return true;
}

bool HasSymlinkBetween(const fs::path& base, const fs::path& target)
{
    std::error_code ec;
    fs::path at = base;
    for (const auto& part : target.lexically_relative(base)) {
        at /= part;
        if (fs::is_symlink(fs::symlink_status(at, ec)))
            return true;
    }
    return false;
}

}  // namespace

Downloader::Downloader(std::string root, std::string downloadBase)
    : root_(std::move(root)), gameData_(root_ + "/files"), downloadBase_(std::move(downloadBase))
{
}

Downloader::~Downloader() { stop(); }

std::shared_ptr<Downloader> Downloader::shared()
{
    std::lock_guard lock(gDownloaderMutex);
    return gSharedDownloader;
}

void Downloader::setShared(std::shared_ptr<Downloader> downloader)
{
    std::lock_guard lock(gDownloaderMutex);
    gSharedDownloader = std::move(downloader);
}

// ---- 2. List resolution and selection -------------------------------------------------------------

void Downloader::receiveFileList(std::optional<std::vector<MyFile>> list, const std::function<void(bool)>& completion)
{
    if (!list) {
        completion(false);
        return;
    }
    uint64_t sum = 0;
    for (const MyFile& f : *list) {
        if (f.size > std::numeric_limits<uint64_t>::max() - sum) {
            LauncherError("file list refused: its sizes overflow");
            completion(false);
            return;
        }
        sum += f.size;
    }
    std::vector<MyFile> files;
    // Taken files and the folders on their paths, without case: a name that one entry
    // makes a file and another a folder could never hold both.
    std::set<std::string> seenFiles, seenFolders;
    for (const MyFile& f : *list) {
        std::string why;
        if (!SafeEntry(f, &why)) {
            LauncherLog("file list: entry \"" + f.path + f.name + "\" dropped: " + why);
            continue;
        }
        if (root_.size() + 1 + f.path.size() + f.name.size() > kMaxPathBytes) {
            LauncherLog("file list: entry \"" + f.path + f.name + "\" dropped: path too long");
            continue;
        }
        const std::string key = Lower(f.path + f.name);
        if (seenFiles.count(key)) {
            LauncherLog("file list: entry \"" + f.path + f.name + "\" dropped: named twice");
            continue;
        }
        std::vector<std::string> folders;
        for (std::size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
            folders.push_back(key.substr(0, slash));
        const bool fileAsFolder =
            std::any_of(folders.begin(), folders.end(), [&](const std::string& d) { return seenFiles.count(d) > 0; });
        if (seenFolders.count(key) || fileAsFolder) {
            LauncherLog("file list: entry \"" + f.path + f.name + "\" dropped: a name listed as a file and a folder");
            continue;
        }
        seenFiles.insert(key);
        seenFolders.insert(folders.begin(), folders.end());
        files.push_back(f);
    }
    auto eraseFirst = [&files](const MyFile& f) {
        const auto it = std::find(files.begin(), files.end(), f);
        if (it != files.end())
            files.erase(it);
    };
    // Texture sets of other GPUs and the launcher's own files are never fetched.
    for (const MyFile& f : std::vector<MyFile>(files))
        if (f.name.find("etc2") != std::string::npos || f.name.find("launcher") != std::string::npos)
            eraseFirst(f);
    for (MyFile& f : files)
        f.nologo = false;
    // A "_nologo" variant replaces the entry whose name it extends.
    for (const MyFile& f : std::vector<MyFile>(files)) {
        if (f.name.find("nologo") == std::string::npos)
            continue;
        std::string base = f.name;
        for (std::size_t at; (at = base.find("_nologo")) != std::string::npos;)
            base.erase(at, 7);
        const auto it = std::find_if(files.begin(), files.end(), [&](const MyFile& e) { return e.name == base; });
        if (it != files.end())
            it->nologo = true;
    }
    for (const MyFile& f : std::vector<MyFile>(files))
        if (f.nologo == true)
            eraseFirst(f);
    // The date records of files the list no longer names go, in one write: the user
    // defaults do not grow with every file renamed on the server.
    std::set<std::string> dated;
    for (const MyFile& f : files)
        dated.insert(dateKey(f));
    ui::UserDefaults::standard().removeObjects(
        [&dated](const std::string& key) { return key.rfind("files/", 0) == 0 && !dated.count(key); });
    {
        std::lock_guard lock(mutex_);
        files_ = std::move(files);
    }
    completion(true);
}

std::vector<MyFile> Downloader::files() const
{
    std::lock_guard lock(mutex_);
    return files_;
}

std::vector<MyFile> Downloader::filesToDownload() const
{
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    std::vector<MyFile> out;
    for (const MyFile& f : files()) {
        const std::optional<std::string> stored = defaults.string(dateKey(f));
        std::error_code ec;
        const fs::path local = fs::path(root_) / f.path / f.name;
        const bool upToDate = stored && *stored == std::to_string(f.date) &&
                              fs::is_regular_file(fs::symlink_status(local, ec)) && fs::file_size(local, ec) == f.size &&
                              !ec;
        if (!upToDate)
            out.push_back(f);
    }
    return out;
}

// ---- 3. The download run -------------------------------------------------------------------------------

std::string Downloader::progressText(uint64_t current, uint64_t total)
{
    auto mb = [](uint64_t bytes) {
        return std::to_string(static_cast<int32_t>(std::min(std::trunc(bytes * 0.000001), 2147483647.0)));
    };
    return mb(current) + " из " + mb(total) + " МБ";
}

void Downloader::start(std::shared_ptr<DownloadScreen> vc)
{
    waitForRun();
    stop_.reset();
    run_ = std::thread([this, vc = std::move(vc)] {
        foundation::WebStop::ThreadScope scope(stop_);
        downloadLoop(vc);
    });
}

void Downloader::waitForRun()
{
    if (run_.joinable())
        run_.join();
}

void Downloader::stop()
{
    stop_.stop();
    waitForRun();
}

namespace {

void ShowProgress(const std::shared_ptr<DownloadScreen>& vc, uint64_t current, uint64_t total)
{
    ui::MainQueue::async([vc, current, total] {
        if (!vc)
            return;
        vc->setDownloadProgress(total ? static_cast<float>(current) / static_cast<float>(total) : 0.f, true);
        vc->setDownloadProgressText(Downloader::progressText(current, total));
    });
}

}  // namespace

void Downloader::downloadLoop(std::shared_ptr<DownloadScreen> vc)
{
    const std::vector<MyFile> selection = filesToDownload();
    uint64_t totalSize = 0;
    for (const MyFile& f : selection)
        totalSize += f.size;  // cannot overflow: the list's whole sum was checked
    uint64_t done = 0;
    for (const MyFile& f : selection) {
        if (stop_.stopped())
            return;
        if (!downloadFile(f, done, totalSize, vc)) {
            if (stop_.stopped())
                return;  // quitting: nobody to offer anything to
            ui::MainQueue::async([vc] {
                if (vc)
                    vc->offerRedownload();
            });
            return;
        }
        done += f.size;
    }
    if (stop_.stopped())
        return;
    removeUnknownFiles();
    ui::MainQueue::async([vc] {
        if (vc)
            vc->showStartScreen();
    });
}

// One file: fetched whole to a temporary name, checked, renamed into place, dated.
// Progress is counted here, on the run's thread, so a late report cannot count
// against the next file.
bool Downloader::downloadFile(const MyFile& f, uint64_t doneBefore, uint64_t totalSize,
                              const std::shared_ptr<DownloadScreen>& vc)
{
    const std::string label = f.path + f.name;
    auto failed = [&](const std::string& why) {
        LauncherError("download of " + label + " failed: " + why);
        return false;
    };
    std::error_code ec;
    fs::create_directories(gameData_, ec);
    const fs::path destination = fs::path(root_) / f.path / f.name;
    const fs::path folder = destination.parent_path();
    if (HasSymlinkBetween(gameData_, destination))
        return failed("a link on the way");
    fs::create_directories(folder, ec);
    const fs::file_status st = fs::symlink_status(destination, ec);
    if (fs::exists(st) && !fs::is_regular_file(st))
        return failed("a folder or other item stands in its place");
    const fs::path partial = fs::path(gameData_) / kPartialName;
    const std::string url = downloadBase_ + foundation::PercentEncodePath(label);
    uint64_t lastShown = 0;
    // Nothing past the listed size is written: a server sending more is refused.
    const foundation::WebResponse r = NetworkUtil::session()->download(
        url, partial.string(),
        [&](uint64_t received, uint64_t) {
            const uint64_t counted = std::min<uint64_t>(received, f.size);
            if (counted != lastShown) {
                lastShown = counted;
                ShowProgress(vc, doneBefore + counted, totalSize);
            }
        },
        f.size);
    if (r.error == foundation::WebError::Cancelled) {
        LauncherLog("download of " + label + " stopped");
        return false;
    }
    if (r.error == foundation::WebError::TooLarge)
        return failed("the server sends more than the listed " + std::to_string(f.size) + " bytes");
    if (r.error != foundation::WebError::None)
        return failed(std::string(foundation::WebErrorName(r.error)) + ": " + r.errorText);
    if (r.status != 200)
        return failed("status " + std::to_string(r.status));
    const uint64_t got = fs::file_size(partial, ec);
    if (ec || got != f.size) {
        fs::remove(partial, ec);
        return failed("size " + std::to_string(got) + " where the list says " + std::to_string(f.size));
    }
    fs::rename(partial, destination, ec);
    if (ec) {
        fs::remove(partial, ec);
        return failed("cannot move into place");
    }
    // A date that cannot be stored leaves the file to be fetched again next time.
    if (!ui::UserDefaults::standard().set(dateKey(f), std::to_string(f.date)))
        LauncherLog("the date of " + label + " could not be stored");
    ShowProgress(vc, doneBefore + f.size, totalSize);
    return true;
}

// ---- 4. Removal of unlisted files -------------------------------------------------------------------------

namespace {

// Files the game writes for the player (its own settings, the customised control layout):
// no list names them, and removing them would lose the player's choices on every update.
bool IsPlayersOwnFile(const fs::path& path)
{
    const std::string name = path.filename().string();
    return name == "user-settings.set" || name == "touchscreen-custom.json";
}

bool HoldsPlayersOwnFile(const fs::path& folder)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (IsPlayersOwnFile(it->path()) && fs::is_regular_file(it->symlink_status(ec)))
            return true;
    return false;
}

}  // namespace

void Downloader::removeUnknownFiles() const
{
    const std::vector<MyFile> listed = files();
    auto contains = [](const std::string& text, const std::string& part) {
        return !part.empty() && text.find(part) != std::string::npos;
    };
    std::vector<fs::path> doomed;
    std::error_code ec;
    fs::recursive_directory_iterator it(gameData_, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path item = it->path();
        const std::string rel = item.lexically_relative(root_).generic_string();
        if (rel == "files/config" || rel.rfind("files/config/", 0) == 0) {
            it.disable_recursion_pending();
            continue;  // the project's settings files are not game data
        }
        const fs::file_status st = it->symlink_status(ec);
        bool spared = true;
        if (fs::is_regular_file(st)) {
            spared = IsPlayersOwnFile(item) || std::any_of(listed.begin(), listed.end(), [&](const MyFile& f) {
                         return contains(rel, f.path + f.name);
                     });
        } else if (fs::is_directory(st)) {
            spared = std::any_of(listed.begin(), listed.end(), [&](const MyFile& f) { return contains(rel + "/", f.path); });
            // A folder holding the player's own files is judged file by file.
            if (!spared && HoldsPlayersOwnFile(item))
                spared = true;
            else if (!spared)
                it.disable_recursion_pending();
        } else {
            LauncherLog("unk");  // links and special files are left alone
        }
        if (!spared)
            doomed.push_back(item);
    }
    for (const fs::path& p : doomed) {
        fs::remove_all(p, ec);  // does not follow links
        if (ec)
            LauncherLog("cannot remove " + p.string() + ": " + ec.message());
    }
}

// ---- 5. Free space ------------------------------------------------------------------------------------------

namespace {
std::mutex gFreeSpaceMutex;
std::optional<int64_t> gFreeSpaceOverride;
}  // namespace

int64_t DiskStatus::freeSpace()
{
    {
        std::lock_guard lock(gFreeSpaceMutex);
        if (gFreeSpaceOverride)
            return *gFreeSpaceOverride;
    }
    struct statvfs s{};
    if (::statvfs(foundation::ApplicationSupportDirectory().c_str(), &s) != 0)
        return 0;
    const unsigned long long bytes = static_cast<unsigned long long>(s.f_bavail) * s.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

void DiskStatus::setFreeSpaceOverride(std::optional<int64_t> bytes)
{
    std::lock_guard lock(gFreeSpaceMutex);
    gFreeSpaceOverride = bytes;
}

}  // namespace launcher
