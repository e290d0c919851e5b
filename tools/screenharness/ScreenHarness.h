#pragma once
// Harness for app screens: a game view controller in the harness window and the real
// screen router over it, so that messages are routed exactly as in the app (tab and
// newline escaping, the open/close envelope, data to receiveJSON, touch gate), with
// the screens' posts to the native game and the game view's touch posts captured.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/UIScreen.h"
#include "app/shell/ViewController.h"
#include "tools/uiharness/UiHarness.h"

namespace uiharness {

class ScreenHarness : public UiHarness {
public:
    using Factory = GUIManager::Factory;
    // The main screen (UIScreen) follows the harness window while the harness lives.
    explicit ScreenHarness(double widthPoints = 844, double heightPoints = 390, double scale = 1.0);
    explicit ScreenHarness(WindowPixels pixels);
    ~ScreenHarness() override;

    // How screens are made for an open (replaces the screen table while the harness lives).
    void setFactory(Factory f);
    // One message for a screen id, handed to the router, then the main queue is run.
    // Returns false when the text could not be decoded as the envelope (the router drops it).
    bool route(GUIManager::GUIID id, const std::string& text);
    ui::ViewController* screen(GUIManager::GUIID id) const;
    template <class T>
    T* screenAs(GUIManager::GUIID id) const
    {
        return dynamic_cast<T*>(screen(id));
    }
    // The game view controller the router shows screens on.
    ViewController& game() { return *game_; }

    struct Post {
        int guiId;
        std::string json;  // UTF-8
    };
    const std::vector<Post>& posts() const { return posts_; }
    void clearPosts() { posts_.clear(); }
    // What the game view posted to the native game's touch entry.
    const std::vector<TouchPost>& touchPosts() const { return touchPosts_; }
    void clearTouchPosts() { touchPosts_.clear(); }

protected:
    void windowDidResize() override;

private:
    void start();
    UIScreen savedScreen_;
    std::shared_ptr<ViewController> game_;
    std::vector<Post> posts_;
    std::vector<TouchPost> touchPosts_;
};

}  // namespace uiharness
