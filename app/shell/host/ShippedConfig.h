#pragma once
// The settings files shipped with the client (the source tree's config/*.ini and
// *.json) go into the data folder's files/config/, where the native game reads them.
// A file is copied when it is missing there, or when the shipped one is newer and the
// installed copy is still the one copied last time. A copy the user changed is never
// replaced: it is kept and a line says that the shipped one differs. What was copied
// last is recorded as a content hash per file in files/config/.shipped.

#include <string>
#include <vector>

// Installs what the rule allows from shippedFolder into configFolder (made when
// missing). Returns the lines to show the user, without prefix or newline.
std::vector<std::string> InstallShippedConfig(const std::string& shippedFolder, const std::string& configFolder);
