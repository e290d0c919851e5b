#pragma once
// Where the app keeps its files on this machine.

#include <string>

namespace foundation {

// The app's support folder (the phone's Application Support): $RPCLIENT_DATA_HOME when
// set, else $XDG_DATA_HOME/rpclient, else ~/.local/share/rpclient. No trailing '/'.
// Created on first use.
std::string ApplicationSupportDirectory();

}  // namespace foundation
