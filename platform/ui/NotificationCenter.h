#pragma once
// Named notifications: observers register for a name (and optionally a sender) and are
// called synchronously, on the posting thread, in registration order.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ui {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    const void* object = nullptr;
    UserInfo userInfo;
    // The user-info value of the key as T, or none when absent or of another type.
    template <class T>
    const T* get(const std::string& key) const
    {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter {
public:
    using Token = uint64_t;
    using Block = std::function<void(const Notification&)>;
    static NotificationCenter& defaultCenter();

    // object null: any sender. owner (optional) groups observers for removeObservers.
    Token addObserver(const std::string& name, const void* object, Block block, const void* owner = nullptr);
    void removeObserver(Token token);
    void removeObservers(const void* owner);
    void post(const std::string& name, const void* object = nullptr, UserInfo userInfo = {});
    size_t observerCount(const std::string& name) const;
    void removeAll();

    struct Impl;
    NotificationCenter();
    ~NotificationCenter();

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
