#include "platform/ui/NotificationCenter.h"

#include <mutex>
#include <vector>

namespace ui {

struct NotificationCenter::Impl {
    struct Entry {
        Token token;
        std::string name;
        const void* object;
        const void* owner;
        std::shared_ptr<Block> block;
    };
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    Token next = 1;
};

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: screens are torn down at exit (an exit from a lost display runs the
    // static destructors with the views still held) and take their observers off it then.
    static NotificationCenter* const c = new NotificationCenter;
    return *c;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, const void* object, Block block,
                                                          const void* owner)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Token t = impl_->next++;
    impl_->entries.push_back({t, name, object, owner, std::make_shared<Block>(std::move(block))});
    return t;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::erase_if(impl_->entries, [&](const Impl::Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObservers(const void* owner)
{
    if (!owner)
        return;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::erase_if(impl_->entries, [&](const Impl::Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeAll()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->entries.clear();
}

void NotificationCenter::post(const std::string& name, const void* object, UserInfo userInfo)
{
    // Observers run outside the lock: they may post or (un)register themselves.
    std::vector<std::pair<Token, std::shared_ptr<Block>>> targets;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (auto& e : impl_->entries)
            if (e.name == name && (!e.object || e.object == object))
                targets.push_back({e.token, e.block});
    }
    Notification n{name, object, std::move(userInfo)};
    for (auto& [token, block] : targets) {
        bool still = false;
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            for (auto& e : impl_->entries)
                if (e.token == token)
                    still = true;
        }
        // An observer removed by an earlier one in this post is not called.
        if (still && *block)
            (*block)(n);
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    size_t n = 0;
    for (auto& e : impl_->entries)
        if (e.name == name)
            ++n;
    return n;
}

}  // namespace ui
