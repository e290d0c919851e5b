#pragma once
// The pause menu (DIALOG_PAUSEMENU, raw 47), opened by the native pause control: how long
// it has been open, the player's nickname and the chosen server, and three ways on: the
// map (a child that switches the native full-screen map), the settings (the settings
// screen as a child) and the return to the game, which hands the settings record to the
// native game ({"b":3,"s":...}) and closes the menu. Every message on this id is handled
// by the native game and never reaches the server. The menu hides the native overlay
// itself (the id is not among the router's hide-on-open ids) and shows it under the map.
// Closed any other way than by its return (the server's close, every screen closed when the
// connection ends), it gives the game back as the return does: the overlay shown, the
// tutorial shown again and the native pause ended ({"b":3}, no settings record: the player
// did not return them). Layout from the interface file "PauseScreenViewController". UI thread.

#include <memory>
#include <optional>
#include <string>

#include "app/screens/pause/MapViewController.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class Label;
class Timer;
}  // namespace ui

// The saved server's display name from the user default "MyServer" (the server choice's
// record: JSON text of ten text fields): "- " + firstname in upper case + " server".
// None without the default; none and *error set when it does not decode.
std::optional<std::string> PauseServerCaption(std::string* error = nullptr);
// The elapsed-time text: minutes (a leading "0" up to 599 seconds, never cut), ":",
// seconds with a leading "0" up to 9.
std::string PauseElapsedText(int64_t seconds);

class PauseScreenViewController : public ui::ViewController,
                                  public GUIInterface,
                                  public MapCloseDelegate,
                                  public ui::OutletTarget {
public:
    PauseScreenViewController();
    ~PauseScreenViewController() override;
    const char* className() const override { return "PauseScreenViewController"; }

    std::shared_ptr<MapViewController> mapVC;
    std::shared_ptr<ui::Label> timeLabel;
    std::shared_ptr<ui::View> viewForGradient;
    std::shared_ptr<ui::Button> returnToGame;
    std::shared_ptr<ui::View> mapButton;
    std::shared_ptr<ui::View> settingsButton;
    std::shared_ptr<ui::Label> nickName;
    std::shared_ptr<ui::Label> serverName;
    int64_t seconds = 0;
    std::shared_ptr<ui::Timer> timer;

    // Later messages for this id change nothing here.
    void receiveJSON(const std::string&) override {}
    void mapAction();
    void settingsAction();
    void returnToTheGame();
    void updateTime();
    void mapDidClose() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    // The router takes the menu away (its removal, whatever asked for the close).
    void willMoveToParent(ui::ViewController* parent) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

private:
    bool styled_ = false;
    bool returned_ = false;  // the game is given back (the overlay stays shown while the close is queued)
};
