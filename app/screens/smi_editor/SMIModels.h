#pragma once
// The advert editor's own records: the finished advert it hands to the server, the rows
// of its second and last tables, and the captions under which catalogue entries are
// listed. The catalogue files themselves are read by the launcher (WebConfigFiles.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"

namespace smieditor {

// The finished advert: `t` 1 publishes the text in `s`. Both keys are always written.
struct ModelForOutputSMI {
    int64_t t = 1;
    std::string s;
    std::string encode() const;
    // One log line and none when either key is missing or of the wrong kind.
    static std::optional<ModelForOutputSMI> decode(const std::string& json);
};

// A later message of the server for an editor: the action `t` is required; "d" (a text)
// and "a" (a count) are each taken only when present with their own type.
struct EditorMessage {
    int64_t t = 0;
    std::optional<std::string> d;
    std::optional<int64_t> a;
    // One log line and none when the text is not JSON or has no integer `t`.
    static std::optional<EditorMessage> decode(const std::string& json);
};

// The rows of the second and last tables; the screen empties and refills them whenever
// the player's choice changes. A row's caption is the string at its index.
class SMITypes {
public:
    std::vector<std::string> array;
    std::vector<std::string> arrayLastTable;
};

// The caption of an entry in the second or last table: the listed form when the file
// gives one. The first table shows `title` as it stands.
const std::string& ListedCaption(const launcher::FirstBodySMI& entry);
const std::string& ListedCaption(const launcher::Accessory& item);

}  // namespace smieditor
