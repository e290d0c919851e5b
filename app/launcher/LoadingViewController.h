#pragma once
// The first screen of the app and the in-game loading screen. As the launcher (type 0)
// it makes the web client, requests the game-file list, asks before an update, follows
// the download and shows the start screen inside itself. As the in-game screen (type 1,
// "LoadingViewController" of the screen router) it shows the native loading progress.

#include "app/launcher/Downloader.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ScreenSeams.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Label;
class ProgressView;
class View;
}  // namespace ui

class LoadingViewController : public ui::ViewController,
                              public GUIInterface,
                              public LoadingProgressReceiver,
                              public launcher::DownloadScreen {
public:
    LoadingViewController();               // the launcher (type 0)
    explicit LoadingViewController(int type);  // the in-game screen; 0 is a programming error
    const char* className() const override { return "LoadingViewController"; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string&) override {}

    // Launcher flow, main queue only. The check of the base addresses runs on a web
    // worker; the steps after it go on on the main queue.
    void fetchGameFiles();
    void requestFileList(const std::string& downloadBase);
    void onFileList(bool ok);  // any thread: hops to the main queue
    void afterFileList();
    void showConnectionError();
    void suspendApp();
    void offerRedownload() override;
    void showStartScreen() override;

    // What a download run draws.
    void setDownloadProgress(float fraction, bool animated) override;
    void setDownloadProgressText(const std::string& text) override;

    // In-game progress: the bar at the value, "Загрузка игры...".
    void setProgress(float progress) override;

    // The start screen shown when the files are ready; until one is set, the screen
    // only logs that it would be shown.
    using StartScreenMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    static void setStartScreenMaker(StartScreenMaker maker);

    int type() const { return type_; }
    const std::vector<launcher::MyFile>& files() const { return files_; }
    std::string statusText() const;
    std::string progressText() const;
    double barProgress() const;
    void setStatusText(const std::string& text);
    void setBar(double value, bool animated);

private:
    int type_;
    std::vector<launcher::MyFile> files_;
    std::shared_ptr<ui::View> viewWithProgress_;
    std::shared_ptr<ui::ProgressView> progressView_;
    std::shared_ptr<ui::Label> loadingText_;
    std::shared_ptr<ui::Label> loadingProgress_;
    std::string downloadBase_;
    bool checking_ = false;  // the base addresses' check is running
};

// The prompt before an update, and after a failed run (re-download, error code 3).
class AcceptViewController : public ui::ViewController {
public:
    AcceptViewController(uint64_t size, std::shared_ptr<LoadingViewController> vc, bool reDownload);
    const char* className() const override { return "AcceptViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void goToLoading();  // accept: free space, then the download run
    void goToCancel();   // decline: the app goes to the background

    // The prompt's text for a size (megabytes below 1.1 GB, else gigabytes, rounded down).
    static std::string promptText(uint64_t size, bool reDownload);

private:
    uint64_t size_;
    // Weak: the loading screen owns this prompt by presenting it.
    std::weak_ptr<LoadingViewController> vc_;
    bool reDownload_;
    bool laidOut_ = false;
    std::shared_ptr<ui::View> cancelView_, acceptView_;
    std::shared_ptr<ui::Label> info_;
};
