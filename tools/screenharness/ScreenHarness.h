#pragma once
// Harness for app screens: routes JSON messages to screens the way the screen router
// does (tab and newline escaping, the open/close envelope, data to receiveJSON), and
// captures what the screens post to the native game.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "tools/uiharness/UiHarness.h"

namespace uiharness {

class ScreenHarness : public UiHarness {
public:
    using Factory = std::function<std::shared_ptr<ui::ViewController>(GUIManager::GUIID, const std::string& json)>;
    explicit ScreenHarness(double widthPoints = 844, double heightPoints = 390, double scale = 1.0);
    ~ScreenHarness();

    // How screens are made for an open (the router's factory for the screens under test).
    void setFactory(Factory f) { factory_ = std::move(f); }
    // One message for a screen id, handled as the router handles it. Returns false when
    // the text could not be decoded as the envelope (the message is dropped).
    bool route(GUIManager::GUIID id, const std::string& text);
    ui::ViewController* screen(GUIManager::GUIID id) const;
    template <class T>
    T* screenAs(GUIManager::GUIID id) const
    {
        return dynamic_cast<T*>(screen(id));
    }

    struct Post {
        int guiId;
        std::string json;  // UTF-8
    };
    const std::vector<Post>& posts() const { return posts_; }
    void clearPosts() { posts_.clear(); }

private:
    void open(GUIManager::GUIID id, const std::string& bytes);
    void close(GUIManager::GUIID id);
    Factory factory_;
    std::map<int, std::shared_ptr<ui::ViewController>> screens_;
    std::vector<Post> posts_;
};

}  // namespace uiharness
