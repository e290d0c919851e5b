#pragma once
// The shell's own stand-ins for the launcher, the in-game loading and the server choice,
// so that a program that makes only the shell (the shell's tests, the client with --nick)
// starts and the game's loading and server choice can be seen. The real screens live in
// app/launcher and app/account, which the shell cannot depend on; the client's main
// registers them (GUIManager::registerScreen, AppDelegate::setLauncherMaker) and they
// replace these.

#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "app/shell/ScreenSeams.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
class ProgressView;
}  // namespace ui

// The launcher when none is set (--nick, tests): it starts the game at once with the
// nickname and settings it was given, as the start screen's play does.
class LauncherPlaceholder : public ui::ViewController {
public:
    LauncherPlaceholder(std::optional<std::string> nickname, std::optional<std::string> settingsJson);
    const char* className() const override { return "LauncherPlaceholder"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Stores the nickname and settings for the game view, makes the game view
    // controller the first window's root and removes this screen's view.
    void play();

private:
    std::optional<std::string> nickname_;
    std::optional<std::string> settingsJson_;
    bool played_ = false;
};

// The in-game loading screen when the launcher's is not registered: a bar and its caption.
class LoadingScreenPlaceholder : public ui::ViewController, public GUIInterface, public LoadingProgressReceiver {
public:
    explicit LoadingScreenPlaceholder(int type);
    const char* className() const override { return "LoadingScreenPlaceholder"; }
    void viewDidLoad() override;
    void receiveJSON(const std::string&) override {}
    // The bar at the value without animation, the caption "Загрузка игры...", a log line.
    void setProgress(float progress) override;
    int type() const { return type_; }
    double shownProgress() const;

private:
    int type_;
    std::shared_ptr<ui::ProgressView> bar_;
    std::shared_ptr<ui::Label> caption_;
};

// The server choice when the account screens are not registered: a titled panel, nothing
// to pick.
class ChooseServerPlaceholder : public ui::ViewController, public GUIInterface {
public:
    explicit ChooseServerPlaceholder(std::string json);
    const char* className() const override { return "ChooseServerPlaceholder"; }
    void viewDidLoad() override;
    void receiveJSON(const std::string& json) override { received.push_back(json); }
    std::string opening;
    std::vector<std::string> received;
};
