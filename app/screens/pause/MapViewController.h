#pragma once
// The world map opened from the pause menu: only a back button over the native game's
// full-screen map, which the native overlay draws and which takes the game's touches.
// It switches that map on when it loads ({"b":1} on the pause-menu id) and off once
// whatever way it goes: the player going back, or its view leaving the screen with the
// pause menu (the server's close, every screen closed when the connection ends) ({"b":2}).
// Made by the pause menu as its child; it carries the pause menu's id and is never kept by
// the router.

#include <memory>

#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

class MapCloseDelegate {
public:
    virtual ~MapCloseDelegate() = default;
    // After the map has shown its parent's views again and left it.
    virtual void mapDidClose() = 0;
};

class MapViewController : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    MapViewController();
    const char* className() const override { return "MapViewController"; }

    std::shared_ptr<ui::View> backButton;
    std::weak_ptr<MapCloseDelegate> delegate;

    void receiveJSON(const std::string&) override {}
    void backAction();
    // {"b":2}, once for the {"b":1} sent: the pause menu calls it as it goes, before its
    // own end reaches the native game.
    void switchNativeMapOff();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Leaving the screen by any way ends the native map with it.
    void viewDidDisappear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

private:
    void finishBack();
    bool nativeMapOn_ = false;
};
