/*
 * A message is converted before either route is chosen, so text with no Windows-1251 form reaches
 * neither the sink nor Skel_PostJson. An installed sink replaces the native call, and using it
 * counts as success.
 */
#include "app/shell/GamePost.h"

#include "platform/ui/Cp1251.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

namespace {
GamePostSink& sink()
{
    static GamePostSink s;
    return s;
}
}  // namespace

void SetGamePostSink(GamePostSink s) { sink() = std::move(s); }

bool PostJsonToGame(GUIManager::GUIID id, const std::string& utf8Json)
{
    auto text = ui::cp1251::fromUtf8(utf8Json);
    if (!text) {
        DebugLog("[Error]: screen %d: message has no Windows-1251 form, not sent\n", GUIManager::rawValue(id));
        return false;
    }
    if (sink()) {
        sink()(GUIManager::rawValue(id), *text);
        return true;
    }
    return Skel_PostJson(GUIManager::rawValue(id), text->c_str()) == 1;
}
