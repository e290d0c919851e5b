// The loading screen and the update confirmation (see LoadingViewController.h).
//  1. the loading screen: layout, launcher flow, alerts, in-game progress
//  2. the update confirmation: text, buttons, accept and decline

#include "app/launcher/LoadingViewController.h"

#include "app/launcher/API.h"
#include "app/launcher/LauncherLog.h"
#include "app/launcher/LauncherLook.h"
#include "app/launcher/LauncherSettings.h"
#include "app/shell/UIApplication.h"
#include "platform/foundation/Folders.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using launcher::API;
using launcher::Downloader;
using launcher::LauncherLog;
using launcher::NetworkUtil;

namespace {

// One maker shared by all loading screens, created on first use so that it can be set during
// static initialisation too. It is empty until setStartScreenMaker is called, and showStartScreen
// tests for that.
LoadingViewController::StartScreenMaker& StartMaker()
{
    static LoadingViewController::StartScreenMaker maker;
    return maker;
}

using launcher::kAccent;

// Adds the label to its parent at once, so constraints between the two can be activated straight
// away. Autoresizing is off, so the caller must place it with constraints.
std::shared_ptr<ui::Label> MakeLabel(ui::View& parent, const char* name, double size)
{
    auto label = ui::make<ui::Label>();
    label->setName(name);
    label->setFont(ui::Font::named("Montserrat-Bold", size));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(label);
    return label;
}

// Shared by the failures of the launcher flow; `code` is shown to the player and tells them apart:
// 800 for settings or base addresses, 1 for the file list.
void PresentConnectionAlert(LoadingViewController& vc, int code, std::function<void()> retry)
{
    auto alert = std::make_shared<ui::AlertController>(
        "Ошибка соединения",
        "Не удалось установить соединение с нашими серверами.\n\nКод ошибки: " + std::to_string(code));
    alert->addAction({"Попробовать еще раз", ui::AlertActionStyle::Default,
                      [retry = std::move(retry)](const ui::AlertAction&) { retry(); }});
    // The alert is held by the screen that presents it, so its closures keep a weak reference to
    // avoid a cycle. The cast is sound because `vc` is a LoadingViewController.
    std::weak_ptr<ui::ViewController> weak = vc.shared_from_this();
    alert->addAction({"Закрыть", ui::AlertActionStyle::Default, [weak](const ui::AlertAction&) {
                          if (auto self = std::static_pointer_cast<LoadingViewController>(weak.lock()))
                              self->suspendApp();
                      }});
    vc.present(alert, true);
}

uint64_t SumOfSizes(const std::vector<launcher::MyFile>& files)
{
    uint64_t sum = 0;
    for (const auto& f : files)
        sum += f.size;  // the list's whole sum was checked against overflow
    return sum;
}

}  // namespace

// ---- 1. The loading screen ------------------------------------------------------------------

LoadingViewController::LoadingViewController() : type_(0)
{
    guiId = GUIManager::GUIID::DIALOG_LOADING_SCREEN;
    dismissTouches = true;
}

// A nonzero type gives the in-game variant, which shows progress and never starts the launcher
// flow from viewDidAppear. Zero belongs to the default constructor, so passing it here stops the
// program.
LoadingViewController::LoadingViewController(int type) : type_(type)
{
    if (type == 0) {
        std::fprintf(stderr, "Type 0 cannot be specified\n");
        std::abort();
    }
    guiId = GUIManager::GUIID::DIALOG_LOADING_SCREEN;
    dismissTouches = true;
}

// Has to be called before the file check ends, as showStartScreen reads the maker only at that
// point. A later call replaces the earlier maker.
void LoadingViewController::setStartScreenMaker(StartScreenMaker maker) { StartMaker() = std::move(maker); }

void LoadingViewController::viewDidLoad()
{
    setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    UIApplication::shared().setIdleTimerDisabled(true);
    // Written only when the key is absent, so a stored choice survives the next start.
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    if (!defaults.hasKey("IsToShowConnectSocialNetworks"))
        defaults.set("IsToShowConnectSocialNetworks", "1");

    ui::View& root = view();
    // The launcher has an opaque background; the in-game variant dims what lies behind it by 60%.
    root.setBackgroundColor(type_ == 0 ? ui::Color::rgb(20, 21, 30) : ui::Color{0, 0, 0, 0.6});
    viewWithProgress_ = ui::make<ui::View>();
    viewWithProgress_->setName("viewWithProgress");
    viewWithProgress_->setBackgroundColor(ui::Color::white(1.0, 0.1));
    viewWithProgress_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(viewWithProgress_);
    progressView_ = ui::make<ui::ProgressView>(ui::ProgressViewStyle::Bar);
    progressView_->setName("progressView");
    progressView_->progressTintColor = kAccent;
    progressView_->trackTintColor = ui::Color::white(1.0, 0.25);
    progressView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    viewWithProgress_->addSubview(progressView_);
    loadingText_ = MakeLabel(root, "loadingText", 15);
    loadingProgress_ = MakeLabel(root, "loadingProgress", 12);
    // All views are already in the tree here, which constraints between them require. The
    // container keeps 80 points from each side and the bar 4 points inside that; the two labels
    // hang above and below the container.
    ui::LayoutConstraint::activate({
        viewWithProgress_->leftAnchor().equalTo(root.leftAnchor(), 80),
        viewWithProgress_->rightAnchor().equalTo(root.rightAnchor(), -80),
        viewWithProgress_->bottomAnchor().equalTo(root.bottomAnchor(), -40),
        viewWithProgress_->heightAnchor().equalToConstant(16),
        progressView_->leftAnchor().equalTo(viewWithProgress_->leftAnchor(), 4),
        progressView_->rightAnchor().equalTo(viewWithProgress_->rightAnchor(), -4),
        progressView_->centerYAnchor().equalTo(viewWithProgress_->centerYAnchor()),
        loadingText_->centerXAnchor().equalTo(root.centerXAnchor()),
        loadingText_->bottomAnchor().equalTo(viewWithProgress_->topAnchor(), -10),
        loadingProgress_->centerXAnchor().equalTo(root.centerXAnchor()),
        loadingProgress_->topAnchor().equalTo(viewWithProgress_->bottomAnchor(), 6),
    });
}

// Runs on every layout pass. The transform is set, not multiplied onto the old one, so repeated
// passes do not make the bar grow. The radius follows the laid-out height: 16 gives 8.
void LoadingViewController::viewDidLayoutSubviews()
{
    // The bar five times its normal thickness, in a pill-shaped container.
    progressView_->setTransform(ui::AffineTransform::scale(1, 5));
    viewWithProgress_->layer().setCornerRadius(viewWithProgress_->bounds().size.height / 2);
}

// With type 0 each appearance queues fetchGameFiles again, so that method has to cope with
// repeated calls.
void LoadingViewController::viewDidAppear(bool)
{
    if (type_ == 0) {
        // Not from inside the appearance call: the window is still finishing it.
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        ui::MainQueue::async([weak] {
            if (auto self = std::static_pointer_cast<LoadingViewController>(weak.lock()))
                self->fetchGameFiles();
        });
        return;
    }
    setStatusText("Игра загружается...");
    loadingProgress_->setText("");
    setBar(0, false);
}

// Start of the launcher flow and also the target of every retry. The path is settings, web
// session, check of the base addresses, file list, then either the start screen or the update
// confirmation. Settings are read afresh on each call, so a file repaired in the meantime is
// picked up by a retry.
void LoadingViewController::fetchGameFiles()
{
    // Asking for the view makes it load, so the labels used below exist.
    view();
    const std::optional<launcher::LauncherSettings> settings = launcher::LoadLauncherSettings();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto retry = [weak] {
        if (auto self = std::static_pointer_cast<LoadingViewController>(weak.lock()))
            self->fetchGameFiles();
    };
    if (!settings) {
        PresentConnectionAlert(*this, 800, retry);  // no web client can be made without them
        return;
    }
    NetworkUtil::makeSession(*settings);
    setStatusText("Получение информации об игровых файлах...");
    loadingProgress_->setText("");
    // A shared API means an earlier pass has already found a working base address; only the file
    // list has to be fetched again.
    if (API::shared()) {
        requestFileList(settings->downloadBaseAddress);
        return;
    }
    // A second call during the check, for instance from another appearance, must not start a
    // second worker job.
    if (checking_)
        return;  // the check already running goes on
    // Configured once: after that, changed primary or backup addresses in the file are not taken
    // over by a retry.
    if (API::baseAddress().empty())
        API::configure(settings->primaryBaseAddress, settings->backupBaseAddress);
    // The check of the base addresses may wait twice the stall limit: it runs on a web
    // worker, and the screen keeps drawing meanwhile. Its result comes back to the main
    // queue, where the steps go on in their order.
    checking_ = true;
    // A copy for the closures, since `settings` is gone by the time the worker runs.
    const std::string downloadBase = settings->downloadBaseAddress;
    // The worker does not touch the screen; it only carries the weak reference through to the
    // main-queue block, which locks it there. The screen may therefore be closed during the check.
    NetworkUtil::post([weak, retry, downloadBase] {
        std::shared_ptr<API> api = API::init();
        ui::MainQueue::async([weak, retry, downloadBase, api] {
            auto self = std::static_pointer_cast<LoadingViewController>(weak.lock());
            if (!self)
                return;
            // Cleared before the result is looked at, so that a retry after a failure can start a
            // new check.
            self->checking_ = false;
            if (!api) {
                PresentConnectionAlert(*self, 800, retry);
                return;
            }
            // Stored only after success, which is what the test near the top of this method relies
            // on.
            API::setShared(api);
            api->loadAll();
            self->requestFileList(downloadBase);
        });
    });
}

// Runs in two steps: the API fetches api.json, then the shared Downloader takes the list and
// answers with a bool that goes to onFileList.
void LoadingViewController::requestFileList(const std::string& downloadBase)
{
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The Downloader is created once and kept across retries, along with the base address it was
    // given first.
    if (!Downloader::shared())
        Downloader::setShared(std::make_shared<Downloader>(foundation::ApplicationSupportDirectory(), downloadBase));
    downloadBase_ = downloadBase;
    // A list that could not be fetched is passed on as an empty optional, so the failure takes the
    // same route to onFileList as a list that the Downloader rejects.
    API::fetchMyFiles(downloadBase_ + "api.json", [weak](std::optional<std::vector<launcher::MyFile>> list) {
        if (auto downloader = Downloader::shared())
            downloader->receiveFileList(std::move(list), [weak](bool ok) {
                if (auto self = std::static_pointer_cast<LoadingViewController>(weak.lock()))
                    self->onFileList(ok);
            });
    });
}

// Moves to the main queue, whichever thread the answer came on, because both outcomes change the
// interface.
void LoadingViewController::onFileList(bool ok)
{
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::MainQueue::async([weak, ok] {
        auto self = std::static_pointer_cast<LoadingViewController>(weak.lock());
        if (!self)
            return;
        if (ok)
            self->afterFileList();
        else
            self->showConnectionError();
    });
}

// Reached only after the Downloader has accepted a list, so the shared instance is used without a
// test. Nothing to download leads directly to the start screen; otherwise the player is asked
// first, and the download starts from AcceptViewController::goToLoading.
void LoadingViewController::afterFileList()
{
    setStatusText("Проверка игровых файлов...");
    loadingProgress_->setText("");
    setBar(0.5, true);
    files_ = Downloader::shared()->filesToDownload();
    if (files_.empty()) {
        showStartScreen();
        return;
    }
    setBar(1.0, true);
    auto self = std::static_pointer_cast<LoadingViewController>(shared_from_this());
    present(std::make_shared<AcceptViewController>(SumOfSizes(files_), self, false), true);
}

// The retry goes through the whole of fetchGameFiles, not just the failed request.
void LoadingViewController::showConnectionError()
{
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    PresentConnectionAlert(*this, 1, [weak] {
        if (auto self = std::static_pointer_cast<LoadingViewController>(weak.lock()))
            self->fetchGameFiles();
    });
}

void LoadingViewController::suspendApp()
{
    // The window is minimised; the screen stays as it is for the player's return.
    LauncherLog("launcher: the player sent the app to the background");
    UIApplication::shared().suspend();
}

// Asks the Downloader again, so the size in the prompt reflects what it lists now and not the
// first count. Without a Downloader the list is empty and the size 0. The last argument selects
// the error wording of promptText.
void LoadingViewController::offerRedownload()
{
    setStatusText("Ошибка...");
    files_ = Downloader::shared() ? Downloader::shared()->filesToDownload() : std::vector<launcher::MyFile>{};
    auto self = std::static_pointer_cast<LoadingViewController>(shared_from_this());
    present(std::make_shared<AcceptViewController>(SumOfSizes(files_), self, true), true);
}

// Embeds the start screen as a child that covers this one; this controller stays in place as the
// parent. Without a maker it only logs, and the loading view remains visible.
void LoadingViewController::showStartScreen()
{
    if (!StartMaker()) {
        LauncherLog("launcher: game files ready; no start screen to show");
        return;
    }
    std::shared_ptr<ui::ViewController> start = StartMaker()();
    addChild(start);
    start->view().setFrame(view().bounds());
    // Must come before the start screen's view is added, or that view would be hidden as well.
    for (const auto& sub : view().subviews())
        sub->setHidden(true);
    view().addSubview(start->view().shared_from_this());
    // Last step of taking in a child controller: it is told about its parent once its view is in
    // the tree.
    start->didMoveToParent(this);
}

// Goes through setBar, so it works even before the view has loaded.
void LoadingViewController::setDownloadProgress(float fraction, bool animated) { setBar(fraction, animated); }

void LoadingViewController::setDownloadProgressText(const std::string& text)
{
    view();
    loadingProgress_->setText(text);
}

// Moves the bar without animation and passes the value on unchanged, so the caller is responsible
// for its range.
void LoadingViewController::setProgress(float progress)
{
    setBar(progress, false);
    setStatusText("Загрузка игры...");
    LauncherLog("progress " + std::to_string(progress));
}

// The three readers do not load the view, unlike the setters: before loading they return an empty
// text or 0.
std::string LoadingViewController::statusText() const { return loadingText_ ? loadingText_->text() : ""; }
std::string LoadingViewController::progressText() const { return loadingProgress_ ? loadingProgress_->text() : ""; }
double LoadingViewController::barProgress() const { return progressView_ ? progressView_->progress() : 0; }

// Loads the view first if needed, because the label is created in viewDidLoad.
void LoadingViewController::setStatusText(const std::string& text)
{
    view();
    loadingText_->setText(text);
}

void LoadingViewController::setBar(double value, bool animated)
{
    view();
    progressView_->setProgress(value, animated);
}

// ---- 2. The update confirmation ---------------------------------------------------------------

AcceptViewController::AcceptViewController(uint64_t size, std::shared_ptr<LoadingViewController> vc, bool reDownload)
    : size_(size), vc_(std::move(vc)), reDownload_(reDownload)
{
    setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
}

std::string AcceptViewController::promptText(uint64_t size, bool reDownload)
{
    // Single precision throughout, so the unit switches where the figure says 1.1 GB.
    const float s = static_cast<float>(size);
    const bool megabytes = s * 0.000000001f < 1.1f;
    const float amount = std::floor(megabytes ? s * 0.000001f : s * 0.000000001f);
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, amount).ptr;
    std::string text(buf, end);
    // to_chars writes a whole number without a fraction, such as 350, so the ".0" is added here.
    // Text that already has a point or an exponent is left as it is.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    text += megabytes ? " МБ" : " ГБ";
    if (reDownload)
        return "Произошла ошибка при загрузке файлов игры\nЖелаете попробовать закачать еще раз " + text +
               "\n\nКод ошибки: 3";
    return "Размер обновления составляет " + text + "\nЖелаете загрузить сейчас?";
}

namespace {

// The result is a plain view with a gradient, not a control: the tap handlers are added later, in
// viewDidLayoutSubviews. The view has no size yet when the gradient is made, so the gradient must
// be refitted there too.
std::shared_ptr<ui::View> MakeButton(ui::View& parent, const char* name, const char* title, ui::Color colour,
                                     ui::Color border)
{
    auto button = ui::make<ui::View>();
    button->setName(name);
    launcher::AddButtonLook(*button, colour, border);
    button->layer().setCornerRadius(6);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto label = MakeLabel(*button, "title", 14);
    label->setText(title);
    ui::LayoutConstraint::activate({label->centerXAnchor().equalTo(button->centerXAnchor()),
                                    label->centerYAnchor().equalTo(button->centerYAnchor())});
    parent.addSubview(button);
    return button;
}

}  // namespace

// Only builds and places the views; the prompt text follows at the first layout pass. The label
// has a fixed width of 420 and any number of lines, and both buttons hang from its bottom edge, so
// they move down as the text grows. They stand 10 points either side of the centre.
void AcceptViewController::viewDidLoad()
{
    setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    ui::View& root = view();
    root.setBackgroundColor(ui::Color{0, 0, 0, 0.6});
    info_ = MakeLabel(root, "info", 15);
    info_->setNumberOfLines(0);
    cancelView_ = MakeButton(root, "cancelView", "Позже", ui::Color::rgb(37, 34, 54), ui::Color{0.714, 0.749, 0.851, 1});
    acceptView_ = MakeButton(root, "acceptView", "Загрузить", kAccent, launcher::kLightBorder);
    ui::LayoutConstraint::activate({
        info_->centerXAnchor().equalTo(root.centerXAnchor()),
        info_->centerYAnchor().equalTo(root.centerYAnchor(), -40),
        info_->widthAnchor().equalToConstant(420),
        cancelView_->topAnchor().equalTo(info_->bottomAnchor(), 24),
        cancelView_->rightAnchor().equalTo(root.centerXAnchor(), -10),
        cancelView_->widthAnchor().equalToConstant(160),
        cancelView_->heightAnchor().equalToConstant(44),
        acceptView_->topAnchor().equalTo(info_->bottomAnchor(), 24),
        acceptView_->leftAnchor().equalTo(root.centerXAnchor(), 10),
        acceptView_->widthAnchor().equalToConstant(160),
        acceptView_->heightAnchor().equalToConstant(44),
    });
}

void AcceptViewController::viewDidLayoutSubviews()
{
    // The buttons keep no pointer to their gradient, so it is found by type among the sublayers;
    // other layers, such as the title's, are left alone.
    for (const auto& button : {cancelView_, acceptView_})
        for (const auto& layer : button->layer().sublayers())
            if (dynamic_cast<ui::GradientLayer*>(layer.get()))
                launcher::FitToBounds(*layer, *button);
    if (laidOut_)
        return;  // one recognizer per button, however many layout passes
    laidOut_ = true;
    // The controller owns the buttons, which own the recognizers; a strong reference in the
    // closures would keep all of them alive for good.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    cancelView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<AcceptViewController>(weak.lock()))
            self->goToCancel();
    }));
    acceptView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<AcceptViewController>(weak.lock()))
            self->goToLoading();
    }));
    info_->setText(promptText(size_, reDownload_));
}

// Starts the download if the disk has room for the whole size, and otherwise shows an alert on top
// of this screen, which stays open.
void AcceptViewController::goToLoading()
{
    const int64_t free = launcher::DiskStatus::freeSpace();
    // The sign is tested before the cast, since a negative result would turn into a huge unsigned
    // number and pass. Free space exactly equal to the size is enough.
    if (free >= 0 && static_cast<uint64_t>(free) >= size_) {
        // Locked before dismissing, so the loading screen stays alive through the steps below. If
        // it is already gone, the confirmation just closes and no download starts.
        std::shared_ptr<LoadingViewController> vc = vc_.lock();
        dismiss(true);
        if (!vc)
            return;
        vc->setStatusText("Загрузка игровых файлов...");
        vc->setBar(0, false);
        if (!Downloader::shared())
            Downloader::setShared(std::make_shared<Downloader>(foundation::ApplicationSupportDirectory(), ""));
        Downloader::shared()->start(vc);
        return;
    }
    auto alert = std::make_shared<ui::AlertController>("Ошибка", "На вашем устройстве недостаточно памяти\n\nКод ошибки: 2");
    alert->addAction({"Закрыть", ui::AlertActionStyle::Default, [](const ui::AlertAction&) {
                          LauncherLog("launcher: the player sent the app to the background");
                          UIApplication::shared().suspend();
                      }});
    present(alert, true);
}

// Declining does not dismiss the confirmation, so the same question is still there when the player
// comes back.
void AcceptViewController::goToCancel()
{
    LauncherLog("launcher: the player sent the app to the background");
    UIApplication::shared().suspend();
}
