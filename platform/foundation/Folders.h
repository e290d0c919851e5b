#pragma once
// Where the app keeps its files on this machine.

#include <string>

namespace foundation {

// The app's support folder (the phone's Application Support): $KESTREL_DATA_HOME when
// set, else $XDG_DATA_HOME/kestrel-vale, else ~/.local/share/kestrel-vale. No trailing '/'.
// Created on first use.
std::string ApplicationSupportDirectory();

}  // namespace foundation
