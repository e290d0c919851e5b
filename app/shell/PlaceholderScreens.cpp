/*
 * Builds three simple screens in code. The launcher waits for its first appearance, then queues
 * the step that hands its start values to the game view controller and makes that the window's
 * root. The loading and server choice screens set their router id and touch flag in the
 * constructor and build their views in viewDidLoad, from a few shared helpers and layout
 * constraints.
 */
#include "app/shell/PlaceholderScreens.h"

#include "app/shell/UIApplication.h"
#include "app/shell/ViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

namespace {

// A full-size view under the screen's content (the router clears the root's colour).
std::shared_ptr<ui::View> AddBackdrop(ui::View& root, ui::Color colour)
{
    auto backdrop = ui::make<ui::View>(root.bounds());
    backdrop->setName("backdrop");
    backdrop->setBackgroundColor(colour);
    // Sized by mask, not constraints, so it follows the root when that is resized.
    backdrop->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(backdrop);
    return backdrop;
}

// The caller must add constraints for the position, since the label is made without a frame and
// its autoresizing mask is turned off.
std::shared_ptr<ui::Label> AddCaption(ui::View& parent, const std::string& text, double size)
{
    auto label = ui::make<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::named("Montserrat-Bold", size));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(label);
    return label;
}

}  // namespace

// ---- LauncherPlaceholder ----

LauncherPlaceholder::LauncherPlaceholder(std::optional<std::string> nickname, std::optional<std::string> settingsJson)
    : nickname_(std::move(nickname)), settingsJson_(std::move(settingsJson))
{
}

void LauncherPlaceholder::viewDidLoad() { view().setBackgroundColor(ui::Color::black()); }

void LauncherPlaceholder::viewDidAppear(bool)
{
    // Not from inside the appearance call: the window is still finishing it.
    std::weak_ptr<ui::ViewController> self = shared_from_this();
    // The weak reference lets the screen go away before the queued call runs; play is then
    // skipped.
    ui::MainQueue::async([self] {
        if (auto launcher = std::static_pointer_cast<LauncherPlaceholder>(self.lock()))
            launcher->play();
    });
}

void LauncherPlaceholder::play()
{
    // Each appearance queues a call, so the flag keeps a second one from starting another game
    // view.
    if (played_)
        return;
    // The nickname and settings must be stored before the new controller becomes root, because its
    // viewDidLoad reads them to start the native side.
    played_ = true;
    ::ViewController::nickName = nickname_;
    ::ViewController::settingsJSON = settingsJson_;
    ui::Window* window = UIApplication::shared().firstWindow();
    if (!window) {
        DebugLog("[Error]: launcher: no window to start the game in\n");
        return;
    }
    // Replacing the root may release the window's reference to this screen, and the lines after it
    // still use the object. This local reference keeps it alive until the method returns.
    auto keep = shared_from_this();
    window->setRootViewController(std::make_shared<::ViewController>());
    // Checking first avoids loading a view just to remove it, as view() would.
    if (isViewLoaded())
        view().removeFromSuperview();
}

// ---- LoadingScreenPlaceholder ----

LoadingScreenPlaceholder::LoadingScreenPlaceholder(int type) : type_(type)
{
    guiId = GUIID::DIALOG_LOADING_SCREEN;
    dismissTouches = true;
}

void LoadingScreenPlaceholder::viewDidLoad()
{
    ui::View& root = view();
    AddBackdrop(root, ui::Color{0, 0, 0, 0.6});
    bar_ = ui::make<ui::ProgressView>(ui::ProgressViewStyle::Bar);
    bar_->setName("loadingBar");
    bar_->setTintColors(ui::Color::rgb(0xE0, 0x30, 0x3A), ui::Color::white(1.0, 0.25));
    bar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(bar_);
    caption_ = AddCaption(root, "", 15);
    caption_->setName("loadingCaption");
    // The bar leaves 80 points free on each side, so on a root 844 points wide it is 684 wide. The
    // caption ends 40 + 6 + 10 = 56 points above the root's bottom edge and grows upwards from
    // there.
    ui::LayoutConstraint::activate({
        bar_->leftAnchor().equalTo(root.leftAnchor(), 80),
        bar_->rightAnchor().equalTo(root.rightAnchor(), -80),
        bar_->bottomAnchor().equalTo(root.bottomAnchor(), -40),
        bar_->heightAnchor().equalToConstant(6),
        caption_->centerXAnchor().equalTo(root.centerXAnchor()),
        caption_->bottomAnchor().equalTo(bar_->topAnchor(), -10),
    });
}

void LoadingScreenPlaceholder::setProgress(float progress)
{
    // Called for its effect: it loads the view if needed, so viewDidLoad has made bar_ and
    // caption_ before they are used. Progress may therefore arrive before the screen is shown.
    view();
    bar_->setProgress(progress, false);
    caption_->setText("Загрузка игры...");
    DebugLog("[Debug]: progress %g\n", static_cast<double>(progress));
}

// Reads 0 until the view has loaded, and does not load it.
double LoadingScreenPlaceholder::shownProgress() const { return bar_ ? bar_->progress() : 0; }

// ---- ChooseServerPlaceholder ----

ChooseServerPlaceholder::ChooseServerPlaceholder(std::string json) : opening(std::move(json))
{
    guiId = GUIID::DIALOG_CHOOSE_SERVER;
    dismissTouches = true;
}

void ChooseServerPlaceholder::viewDidLoad()
{
    ui::View& root = view();
    auto panel = ui::make<ui::View>();
    panel->setName("serverChoicePanel");
    panel->setBackgroundColor(ui::Color{28 / 255.0, 30 / 255.0, 42 / 255.0, 0.9});
    panel->layer().setCornerRadius(12);
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(panel);
    auto title = AddCaption(*panel, "Выбор сервера", 18);
    title->setName("serverChoiceTitle");
    // The title is a child of the panel and is tied to it alone, so it moves with the panel, which
    // stays centred at a fixed 360 by 160 points.
    ui::LayoutConstraint::activate({
        panel->centerXAnchor().equalTo(root.centerXAnchor()),
        panel->centerYAnchor().equalTo(root.centerYAnchor()),
        panel->widthAnchor().equalToConstant(360),
        panel->heightAnchor().equalToConstant(160),
        title->centerXAnchor().equalTo(panel->centerXAnchor()),
        title->topAnchor().equalTo(panel->topAnchor(), 24),
    });
}
