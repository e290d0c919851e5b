#pragma once
// What the client prints of the native log. By default a user sees what needs them:
// errors, failed assertions and chat; --verbose shows every line. Every line still
// goes into the log's recent-lines ring.

// Whether a native log text is printed without --verbose.
bool ClientLogShowsByDefault(const char* text);

// Sends the native log to standard output through that filter (all of it when
// verbose). Call before other threads log.
void InstallClientLog(bool verbose);
