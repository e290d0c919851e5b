// Chat bubbles: one text label per player id, over the player's head for a while.
#include "hud/ImGuiOverlay.h"
#include "hud/TextLabel.h"
#include "netgame/NetWorldPools.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"

namespace {

// Where a bubble waits while its player has no ped: out of every view.
const CVector kBubbleParked(10000.0f, 10000.0f, 10000.0f);

}  // namespace

CNetChatBubblePool::~CNetChatBubblePool()
{
    for (Entry& entry : entries)
        Clear(entry);
}

void CNetChatBubblePool::Clear(Entry& entry)
{
    delete entry.label;
    entry = Entry{};
}

void CNetChatBubblePool::Set(uint32_t playerId, uint32_t colour, uint32_t durationMs, const char* text,
                             float drawDistance)
{
    if (playerId >= kSlots)
        return;
    Entry& entry = entries[playerId];
    Clear(entry);
    auto* label = new CTextLabel(text ? text : "", colour, kBubbleParked, 0, CTextLabel::kNoAttachment,
                                 CTextLabel::kNoAttachment, drawDistance, ImGuiOverlay_GetFontSize());
    if (!label) {
        DebugLog("[Error]: net game: no label slot for the chat bubble of player %u\n", playerId);
        return;
    }
    entry.active = true;
    entry.durationMs = durationMs;
    entry.elapsedMs = 0;
    entry.label = label;
}

void CNetChatBubblePool::Process(uint32_t nowMs)
{
    if (!processedOnce) {
        lastProcessMs = nowMs;
        processedOnce = true;
    }
    const uint32_t step = nowMs - lastProcessMs;
    const CVector camera = gCamera.ActiveCam().source;
    for (uint32_t id = 0; id < kSlots; ++id) {
        Entry& entry = entries[id];
        if (!entry.active)
            continue;
        CVector bone;
        CVector where = kBubbleParked;
        if (TextLabel_World().PlayerBonePosition(static_cast<uint16_t>(id), &bone)) {
            // Higher the further the camera is, so that the head never covers it.
            const float distance = (bone - camera).Magnitude();
            where = CVector(bone.x, bone.y, bone.z + distance * 0.0475f + 0.5f);
        }
        entry.label->SetPosition(where);
        entry.elapsedMs += step;
        if (entry.elapsedMs >= entry.durationMs)
            Clear(entry);
    }
    lastProcessMs = nowMs;
}

void CNetChatBubblePool::Render()
{
    for (Entry& entry : entries)
        if (entry.active)
            entry.label->Draw();
}
