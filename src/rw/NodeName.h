#pragma once
// Frame node names (extension 0x253F2FE): up to 39 characters per frame, read from and
// written to the frame's extension chunk.

#include <cstdint>

namespace rw {
struct Frame;
}

enum : uint32_t { kNodeNamePluginId = 0x253F2FE, kNodeNameSize = 40 };

// Registers the extension; false when the engine refuses it.
bool NodeName_PluginAttach();
// The frame's name, or null while the extension is not registered.
const char* NodeName_GetName(const rw::Frame* frame);
// Sets the name (cut to 39 characters); nothing while not registered.
void NodeName_SetName(rw::Frame* frame, const char* name);
