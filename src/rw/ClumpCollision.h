#pragma once
// Collision embedded in clump files (extension 0x253F2FA): a collision record in the
// clump's extension chunk fills a pooled collision model for the model info the
// loader names before it reads the clump.

#include <cstdint>

class CBaseModelInfo;

enum : uint32_t { kClumpCollisionPluginId = 0x253F2FA, kClumpCollisionBufferSize = 32768 };

bool ClumpCollision_PluginAttach();
// The model info the next collision chunk belongs to; null after each chunk.
void ClumpCollision_SetModelInfo(CBaseModelInfo* modelInfo);
