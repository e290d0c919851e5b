#include "tools/screenharness/ScreenHarness.h"

#include "app/shell/GamePost.h"
#include "app/shell/ui/ShellInterfaceClasses.h"
#include "platform/ui/Cp1251.h"
#include "src/core/DebugLog.h"

namespace uiharness {

ScreenHarness::ScreenHarness(double w, double h, double scale) : UiHarness(w, h, scale)
{
    RegisterShellInterfaceClasses();
    SetGamePostSink([this](int id, const std::string& cp1251) {
        posts_.push_back({id, ui::cp1251::toUtf8(cp1251).value_or(cp1251)});
    });
}

ScreenHarness::~ScreenHarness()
{
    SetGamePostSink(nullptr);
    for (auto& [id, vc] : screens_)
        if (vc->isViewLoaded())
            vc->view().removeFromSuperview();
}

ui::ViewController* ScreenHarness::screen(GUIManager::GUIID id) const
{
    auto it = screens_.find(GUIManager::rawValue(id));
    return it == screens_.end() ? nullptr : it->second.get();
}

bool ScreenHarness::route(GUIManager::GUIID id, const std::string& text)
{
    if (id == GUIManager::GUIID::DIALOG_INVALID)
        return true;
    std::string bytes;
    for (char c : text) {
        if (c == '\t')
            bytes += "\\t";
        else if (c == '\n')
            bytes += "\\n";
        else
            bytes += c;
    }
    std::string error;
    auto env = GUIManager::InternalData::decode(bytes, &error);
    if (!env) {
        DebugLog("[Debug]: %s\n", error.c_str());
        return false;
    }
    if (env->o)
        open(id, bytes);
    else if (env->c)
        close(id);
    else if (auto* s = dynamic_cast<GUIInterface*>(screen(id)))
        s->receiveJSON(bytes);
    settle();
    return true;
}

void ScreenHarness::open(GUIManager::GUIID id, const std::string& bytes)
{
    if (screen(id) || !factory_)
        return;
    auto vc = factory_(id, bytes);
    if (!vc)
        return;
    screens_[GUIManager::rawValue(id)] = vc;
    vc->viewRef()->setBackgroundColor(ui::Color::clear());
    vc->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    show(vc);
}

void ScreenHarness::close(GUIManager::GUIID id)
{
    int raw = GUIManager::rawValue(id);
    ui::MainQueue::async([this, raw] {
        auto it = screens_.find(raw);
        if (it == screens_.end())
            return;
        auto vc = it->second;
        vc->willMoveToParent(nullptr);
        if (vc->isViewLoaded())
            vc->view().removeFromSuperview();
        vc->removeFromParent();
        screens_.erase(it);
    });
}

}  // namespace uiharness
