#pragma once
// The streaming store's calls that other subsystems make. Only the release of texture
// dictionaries exists yet; the model streaming fills in the rest. mainThread only.

#include <cstdint>

class CStreaming
{
public:
    // Releases a loaded resource by streaming id. Ids 20000-23999 are texture
    // dictionaries: the dictionary of slot id - 20000 is destroyed. Other ids are
    // logged as not handled yet.
    static void RemoveModel(int32_t id);
};
