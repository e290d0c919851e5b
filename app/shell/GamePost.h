#pragma once
// How screens send their outgoing JSON to the native game: the UTF-8 text is converted
// to Windows-1251 and posted with Skel_PostJson under the screen's raw id.

#include <functional>
#include <string>

#include "app/shell/GUIManager.h"

// Returns false, logs and sends nothing when the text has no Windows-1251 form.
bool PostJsonToGame(GUIManager::GUIID id, const std::string& utf8Json);

// Tests: posts go to the sink (screen id, Windows-1251 text) instead of the native
// game. An empty sink restores the native path.
using GamePostSink = std::function<void(int guiId, const std::string& cp1251)>;
void SetGamePostSink(GamePostSink sink);
