// The bridge's C functions for programs of the native side alone (its tests, benchmarks and
// tools), which link no app: game files are where the app finds them, the clipboard is
// empty, and what would reach a screen is dropped, there being none.

#include <string>

#include "platform/foundation/Folders.h"
#include "platform/glview/GLViewHost.h"
#include "src/skel/apple/AppBridge.h"

const char* GetGameFilePath(const char* name)
{
    // Per thread, as the app's; never cut, there being no fixed buffer here.
    static thread_local std::string path;
    path = foundation::ApplicationSupportDirectory() + "/files/" + (name ? name : "");
    return path.c_str();
}

const char* GetClipboardText() { return "null"; }

// The drawable of the view host current on this thread, there being no game view.
void BindGameDrawable() { glview::BindDrawable(); }
void OnJsonDataIncoming(int, const char*) {}
void OnPlayerSpawn() {}
void OnNativeRenderedSquare(int, const uint8_t*) {}
void OnNativeRendered(int, const uint8_t*, int, int, int) {}
void CloseAllGui() {}
void OnDialogIncoming(int, int, const char*, const char*, const char*, const char*) {}
void OnLoadingProgress(const char*, float) {}
void OnTabEvent(uint32_t, const int*, const char*, const int*, const int*, int) {}
