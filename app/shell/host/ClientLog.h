#pragma once
// What the client prints of the native log. By default a user sees what needs them:
// errors, failed assertions and chat; --verbose shows every line. Every line still
// goes into the log's recent-lines ring. The sound libraries' own complaints (ALSA's
// and OpenAL's, when there is no sound device) go into the log too, not the terminal:
// the game says in one line of its own that it runs silent.

#include <string>

// Whether a native log text is printed without --verbose.
bool ClientLogShowsByDefault(const char* text);

// The text as the client prints it: whole lines, each ending in a newline (a text
// without one would run into the next), and a failed assertion without the empty
// "[Debug]: " line it starts with. Empty when it is not printed (see above).
std::string ClientLogPrintable(const char* text, bool verbose);

// Sends the native log to standard output through that filter (all of it when
// verbose), and the sound libraries' complaints into the native log (OpenAL's only
// with verbose). Call before other threads log and before the audio starts.
void InstallClientLog(bool verbose);
