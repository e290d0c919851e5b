#pragma once
// A small typed publish-subscribe mechanism: one process-wide dispatcher maps an event
// type to the delegate holding that type's subscribers. Subscribing returns a token (a
// shared pointer to the callback); dropping the token unsubscribes, also from inside a
// subscriber while its delegate dispatches (the node goes after the dispatch).
// Reference counts are atomic; the lists and flags are not locked: subscribe, raise and
// unsubscribe on one thread (mainThread).

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <typeindex>

namespace util {

// One subscription of any signature; destroying it runs its detach function first.
class CallbackHolder {
public:
    using DetachFunction = void (*)(void* target, CallbackHolder* callback);
    virtual ~CallbackHolder()
    {
        if (detach)
            detach(target, this);
    }
    // The delegate's destruction makes later detaches no-ops.
    void DisarmDetach()
    {
        detach = nullptr;
        target = nullptr;
    }

protected:
    DetachFunction detach = nullptr;
    void* target = nullptr;  // the delegate that holds this callback's node
};

template <class Signature>
class Callback;

template <class... Args>
class Callback<void(Args...)> : public CallbackHolder {
public:
    Callback(std::function<void(Args...)> function, DetachFunction detachFunction, void* detachTarget)
        : fn(std::move(function))
    {
        detach = detachFunction;
        target = detachTarget;
    }
    void operator()(Args... args) const
    {
        if (fn)
            fn(args...);
    }

private:
    std::function<void(Args...)> fn;
};

class DelegateHolder {
public:
    virtual ~DelegateHolder() = default;
};

template <class Signature>
class Delegate;

// The subscriber list of one event type, in subscription order.
template <class... Args>
class Delegate<void(Args...)> : public DelegateHolder {
public:
    using CallbackType = Callback<void(Args...)>;

    Delegate() = default;
    Delegate(const Delegate&) = delete;
    Delegate& operator=(const Delegate&) = delete;

    ~Delegate() override
    {
        // Tokens may outlive the delegate (process exit): their release must not reach it.
        for (Node& node : nodes) {
            if (std::shared_ptr<CallbackType> live = node.weak.lock())
                live->DisarmDetach();
        }
    }

    std::shared_ptr<CallbackType> add(std::function<void(Args...)> function)
    {
        auto callback = std::make_shared<CallbackType>(std::move(function), &Delegate::Detach, this);
        nodes.push_back(Node{callback, callback.get()});
        ++count;
        return callback;
    }

    // Every live subscriber that was there when the call began, in list order.
    void operator()(Args... args)
    {
        ++dispatching;
        int32_t remaining = count;
        for (auto it = nodes.begin(); it != nodes.end() && remaining > 0; ++it, --remaining) {
            // Held for the call: a subscriber dropping its own token is destroyed after it returns.
            if (std::shared_ptr<CallbackType> live = it->weak.lock())
                (*live)(args...);
        }
        if (--dispatching == 0 && pendingCleanup) {
            pendingCleanup = false;
            RemoveNodes(nullptr);
        }
    }

    int32_t Count() const { return count; }
    bool IsDispatching() const { return dispatching != 0; }

private:
    struct Node {
        std::weak_ptr<CallbackType> weak;
        const CallbackHolder* callback;
    };

    static void Detach(void* target, CallbackHolder* callback)
    {
        auto* self = static_cast<Delegate*>(target);
        if (self->dispatching != 0) {
            self->pendingCleanup = true;
            return;
        }
        self->RemoveNodes(callback);
    }

    // Removes the node of callback (if any) and every node whose callback is gone.
    void RemoveNodes(const CallbackHolder* callback)
    {
        for (auto it = nodes.begin(); it != nodes.end();) {
            if (it->callback == callback || it->weak.expired()) {
                it = nodes.erase(it);
                --count;
            } else {
                ++it;
            }
        }
    }

    std::list<Node> nodes;
    int32_t count = 0;
    int32_t dispatching = 0;  // nesting depth of raises in progress
    bool pendingCleanup = false;
};

namespace evt {

// Base of all events.
class Event {
public:
    virtual ~Event() = default;
};

// Raised by a touch control when it takes a finger.
class TouchEvent : public Event {
public:
    enum : int16_t { kTouchTaken = 0 };
    TouchEvent(int16_t eventKind, int32_t index) : kind(eventKind), touchIndex(index) {}
    int16_t kind;
    int32_t touchIndex;  // touch slot 0 to 2
};

class Dispatcher {
public:
    template <class E>
    using Token = std::shared_ptr<Callback<void(const E&)>>;

    // The process's dispatcher, made by the first caller and released at exit.
    static const std::shared_ptr<Dispatcher>& Instance();

    template <class E>
    Token<E> Subscribe(std::function<void(const E&)> function)
    {
        std::shared_ptr<DelegateHolder>& entry = delegates[std::type_index(typeid(E))];
        if (!entry)
            entry = std::make_shared<Delegate<void(const E&)>>();
        return static_cast<Delegate<void(const E&)>*>(entry.get())->add(std::move(function));
    }

    // Calls every live subscriber of E's type in subscription order.
    template <class E>
    void Raise(const E& event)
    {
        const auto it = delegates.find(std::type_index(typeid(E)));
        if (it == delegates.end() || !it->second)
            return;
        // Kept alive for the dispatch, whatever the subscribers do.
        std::shared_ptr<DelegateHolder> keep = it->second;
        (*static_cast<Delegate<void(const E&)>*>(keep.get()))(event);
    }

    // Number of event types with an entry, and the subscriber count of one type.
    size_t TypeCount() const { return delegates.size(); }
    template <class E>
    int32_t SubscriberCount() const
    {
        const auto it = delegates.find(std::type_index(typeid(E)));
        return it == delegates.end() || !it->second
                   ? 0
                   : static_cast<const Delegate<void(const E&)>*>(it->second.get())->Count();
    }
    // The delegate of E's type (null when none); shared so that two subscriptions can be
    // seen to share one.
    template <class E>
    const DelegateHolder* DelegateOf() const
    {
        const auto it = delegates.find(std::type_index(typeid(E)));
        return it == delegates.end() ? nullptr : it->second.get();
    }

private:
    std::map<std::type_index, std::shared_ptr<DelegateHolder>> delegates;
};

// Base of objects that react to events: keeps its subscription tokens, so that they end
// with the object.
class Listener {
public:
    virtual ~Listener() = default;

protected:
    void KeepSubscription(std::shared_ptr<CallbackHolder> token) { subscriptions.push_back(std::move(token)); }
    void DropSubscriptions() { subscriptions.clear(); }

private:
    std::list<std::shared_ptr<CallbackHolder>> subscriptions;
};

}  // namespace evt
}  // namespace util
