#pragma once
// The local web API's folder as the run command serves it: the sample configuration
// files (tools/webapi/sample) at its top, and under cdn/ the game files, which are the
// sample world (docs/sample-world.md), with their list api.json. A file's date in the
// list is a checksum of its bytes, so a file made again with the same bytes is not
// fetched again. Tests serve the same folder.

#include <string>

struct StreamScrambleSettings;

// Makes root afresh (what was there is removed). False with the reason in *error.
bool SampleWebRoot_Write(const std::string& root, const std::string& sampleConfigFolder,
                         const StreamScrambleSettings& scramble, std::string* error);

// The list of the game files under root/cdn/files (every plain file, in name order), as
// api.json holds it: [{"name", "path" ("files/..."), "size", "date"}, ...].
std::string SampleWebRoot_FileList(const std::string& root);
