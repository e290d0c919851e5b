#pragma once
// The launcher's console log. Any thread (downloads and fetches log from the web
// workers). Lines go to standard output as "[Debug]: <line>" unless a sink is set;
// control bytes in a line (a zero, a line break) are written as \xNN.

#include <functional>
#include <string>

namespace launcher {

void LauncherLog(const std::string& line);

// A fault the player has to see to mend it (a broken settings file, a failed download):
// to the error sink when one is set, else as the log's lines go ("[Error]: <line>"
// without a sink).
void LauncherError(const std::string& line);

// Tests read the log through a sink; an empty one restores standard output.
void SetLauncherLogSink(std::function<void(const std::string&)> sink);
// Where LauncherError's lines go instead (the client prints them as errors); empty: to
// the log's sink.
void SetLauncherErrorSink(std::function<void(const std::string&)> sink);

}  // namespace launcher
