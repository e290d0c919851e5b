#pragma once
// Makers of screens that one screen area opens inside another and another module builds,
// by class name: the module registers its maker at start-up; making a name with no maker
// logs a line and gives none. Registration from any thread; making on the UI thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/ViewController.h"
#include "src/core/DebugLog.h"

template <class Context>
class ScreenMakers {
public:
    using Maker = std::function<std::shared_ptr<ui::ViewController>(const Context&)>;

    // An empty maker takes the registration back.
    void add(const std::string& className, Maker maker)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (maker)
            makers_[className] = std::move(maker);
        else
            makers_.erase(className);
    }

    // `area` heads the log line ("[Family]").
    std::shared_ptr<ui::ViewController> make(const std::string& className, const Context& context, const char* area)
    {
        Maker maker;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = makers_.find(className); it != makers_.end())
                maker = it->second;
        }
        if (!maker) {
            DebugLog("%s no %s on this build: not shown\n", area, className.c_str());
            return nullptr;
        }
        return maker(context);
    }

private:
    std::mutex mutex_;
    std::map<std::string, Maker> makers_;
};
