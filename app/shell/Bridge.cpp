// The native-to-app bridge. Sections:
//   text helpers
//   the C functions (native threads)
//   ViewController's class methods behind them (hop to the main queue)

#include "src/skel/apple/AppBridge.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/GameRender.h"
#include "app/shell/ImageHelper.h"
#include "app/shell/ScreenSeams.h"
#include "app/shell/UIPasteboard.h"
#include "app/shell/ViewController.h"
#include "platform/foundation/Folders.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Image.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

namespace {

// Players on one server at most; a larger count from the native side is refused.
constexpr uint32_t kMaxTabEntries = 4096;

// Copies text into buffer, cut so that the NUL fits and no UTF-8 sequence is split.
// Returns true when the whole text fitted.
bool CopyUtf8(char (&buffer)[kBridgeTextBufferSize], const std::string& text)
{
    size_t length = text.size();
    bool whole = length < kBridgeTextBufferSize;
    if (!whole) {
        length = kBridgeTextBufferSize - 1;
        // Back up over continuation bytes to the start of the cut character.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            length--;
    }
    memcpy(buffer, text.data(), length);
    memset(buffer + length, 0, kBridgeTextBufferSize - length);
    return whole;
}

// Windows-1251 text from the native side as UTF-8; empty when it cannot be decoded.
std::string Decode(const char* text)
{
    if (!text)
        return {};
    return ui::cp1251::toUtf8(text).value_or(std::string());
}

GUIID CaseOf(int32_t raw) { return GUIManager::caseForRawValue(raw).value_or(GUIID::DIALOG_INVALID); }

}  // namespace

// ---- The C functions ----

const char* GetGameFilePath(const char* name)
{
    // Per thread: the streaming reader, the audio streams and mainThread all ask for
    // paths, and one shared buffer would let one overwrite another's result.
    static thread_local char buffer[kBridgeTextBufferSize];
    std::string path = foundation::ApplicationSupportDirectory() + "/files/" + (name ? name : "");
    if (!CopyUtf8(buffer, path))
        DebugLog("[Error]: GetGameFilePath: path of %zu bytes cut to %zu\n", path.size(), strlen(buffer));
    return buffer;
}

const char* GetClipboardText()
{
    static thread_local char buffer[kBridgeTextBufferSize];
    CopyUtf8(buffer, ViewController::getClipboardString());
    return buffer;
}

void BindGameDrawable() { ViewController::bindDrawable(); }

void OnJsonDataIncoming(int guiId, const char* json)
{
    if (!json) {
        DebugLog("[Error]: OnJsonDataIncoming: no text for screen %d\n", guiId);
        return;
    }
    ViewController::onJsonDataIncoming(guiId, Decode(json));
}

void OnPlayerSpawn() { ViewController::onSpawn(); }

void OnNativeRenderedSquare(int requestId, const uint8_t* rgba)
{
    ViewController::onNativeRendered(requestId, ImageHelper::convertBitmapRGBA8ToUIImage(rgba, 512, 512));
}

void OnNativeRendered(int requestId, const uint8_t* rgba, int, int width, int height)
{
    // No pixels: the native side cannot make this picture; the request completes empty.
    ViewController::onNativeRendered(requestId,
                                     rgba ? ImageHelper::convertBitmapRGBA8ToUIImage(rgba, width, height) : nullptr);
}

void CloseAllGui() { ViewController::closeAllGui(); }

void OnDialogIncoming(int dialogId, int style, const char* header, const char* content, const char* button1,
                      const char* button2)
{
    ViewController::onDialogIncoming(dialogId, style, Decode(header), Decode(content), Decode(button1),
                                     Decode(button2));
}

void OnLoadingProgress(const char* text, float progress) { ViewController::loadingProgress(Decode(text), progress); }

void OnTabEvent(uint32_t count, const int* ids, const char* nicks, const int* levels, const int* pings, int event)
{
    if (count > kMaxTabEntries || (count > 0 && (!ids || !levels || !pings))) {
        DebugLog("[Error]: OnTabEvent: %u players refused\n", count);
        return;
    }
    std::vector<int64_t> idList(ids, ids + count), levelList(levels, levels + count), pingList(pings, pings + count);
    ViewController::onTabEvent(std::move(idList), Decode(nicks), std::move(levelList), std::move(pingList), event);
}

// ---- ViewController's class methods ----

void ViewController::onJsonDataIncoming(int32_t guiid, std::string data)
{
    // An id without a case reaches the router as DIALOG_INVALID, which drops it.
    if (!GUIManager::caseForRawValue(guiid))
        DebugLog("[Debug]: GUIManager: screen id %d unknown; message of %zu bytes dropped\n", guiid, data.size());
    GUIManager::shared().postJsonData(CaseOf(guiid), std::move(data));
}

void ViewController::onSpawn()
{
    ui::MainQueue::async([] { GUIManager::shared().onSpawn(); });
}

void ViewController::onNativeRendered(int64_t id, std::shared_ptr<ui::Image> image)
{
    ui::MainQueue::async([id, image = std::move(image)] { GameRender::shared().completeRender(id, image); });
}

void ViewController::closeAllGui() { GUIManager::shared().closeAllInterfaces(); }

std::string ViewController::dialogJSON(int32_t dialogid, int32_t style, const std::string& header,
                                       const std::string& content, const std::string& btn1, const std::string& btn2)
{
    // Written by the JSON library: quotes, backslashes and control characters in server
    // text are escaped, so no text can end a string early or add keys.
    nlohmann::ordered_json j;
    j["o"] = 1;
    j["i"] = style;
    j["d"] = dialogid;
    j["h"] = header;
    j["s"] = content;
    j["l"] = btn1;
    j["r"] = btn2;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ViewController::onDialogIncoming(int32_t dialogid, int32_t style, std::string header, std::string content,
                                      std::string btn1, std::string btn2)
{
    std::string json = dialogJSON(dialogid, style, header, content, btn1, btn2);
    GUIManager::shared().postJsonData(GUIID::DIALOG_WINDOW_VEXA, std::move(json));
}

void ViewController::loadingProgress(std::string, float progress)
{
    ui::MainQueue::async([progress] {
        GUIManager& router = GUIManager::shared();
        if (progress == 2.0f) {
            // Loading is over: the player picks a server next.
            router.closeInterface(GUIID::DIALOG_LOADING_SCREEN);
            router.openInterface(GUIID::DIALOG_CHOOSE_SERVER, "");
            return;
        }
        if (auto* loading = dynamic_cast<LoadingProgressReceiver*>(router.screen(GUIID::DIALOG_LOADING_SCREEN)))
            loading->setProgress(progress);
    });
}

void ViewController::onTabEvent(std::vector<int64_t> ids, std::string nicks, std::vector<int64_t> levels,
                                std::vector<int64_t> pings, int64_t event)
{
    ui::MainQueue::async([ids = std::move(ids), nicks = std::move(nicks), levels = std::move(levels),
                          pings = std::move(pings), event] {
        GUIManager& router = GUIManager::shared();
        if (event == 0)
            router.openInterface(GUIID::DIALOG_PLAYER_LIST, "");
        else if (event == 1)
            DebugLog("[Debug]: 1\n");
        else
            return;
        auto keep = router.interfaces[static_cast<size_t>(GUIManager::rawValue(GUIID::DIALOG_PLAYER_LIST))];
        if (auto* list = dynamic_cast<PlayerListReceiver*>(keep.get())) {
            list->setPlayers(ids, nicks, levels, pings);
            list->requestUpdate();
        }
    });
}

void ViewController::show() { GUIManager::shared().onJsonData(GUIID::DIALOG_WINDOW_VEXA, "{ \"o\" : 1 }"); }

void ViewController::bindDrawable()
{
    if (auto game = current())
        if (GLKView* view = game->glkView())
            view->bindDrawable();
}

std::string ViewController::getClipboardString() { return UIPasteboard::general().string().value_or("null"); }

void ViewController::toggle2DRenderStuff(int64_t) { DebugLog("[Debug]: Is hidden\n"); }
