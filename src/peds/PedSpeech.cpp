// Ped speech: a ped keeps at most one comment waiting and plays it from its frame by
// queueing the comment as a sound event on its audio entity. A lower id replaces a
// waiting higher one, each id keeps the ped silent for a while after it played and
// cannot be asked again at once, and a fast camera lets only the important ones through.
// mainThread only.
//
// 1. The timing table
// 2. Asking
// 3. Playing
// 4. The frame's remarks

#include "src/peds/PedSpeech.h"

#include <initializer_list>

#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Vehicle.h"

// 1. The timing table -----------------------------------------------------------------

namespace {

// Rows for ids 104..159 in order.
const CPedCommentTiming kPedSpeechTimings[kPedCommentLast - kPedCommentFirst + 1] = {
    {500, 800, 500, 2},       {500, 800, 500, 2},       {500, 800, 500, 2},       {500, 800, 500, 2},
    {100, 2, 100, 2},         {500, 500, 2000, 1000},   {2000, 50, 2050, 1000},   {5000, 2000, 7000, 3000},
    {5000, 2000, 7000, 3000}, {300, 200, 500, 200},     {3000, 1000, 4000, 1000}, {6000, 6000, 6000, 6000},
    {4000, 1000, 5000, 1000}, {3000, 1000, 4000, 1000}, {1000, 1000, 2000, 2000}, {1000, 500, 2000, 1500},
    {1700, 1000, 3000, 1000}, {800, 200, 1000, 500},    {800, 200, 1000, 500},    {800, 400, 2000, 1000},
    {800, 400, 2000, 1000},   {2000, 2000, 4000, 4000}, {2000, 2000, 4000, 1000}, {4000, 1000, 5000, 1000},
    {800, 400, 1200, 500},    {5000, 1000, 6000, 2000}, {5000, 1000, 6000, 2000}, {5000, 1000, 6000, 2000},
    {5000, 1000, 6000, 2000}, {5000, 1000, 6000, 2000}, {5000, 1000, 6000, 2000}, {5000, 1000, 6000, 2000},
    {4000, 2000, 7000, 2000}, {1000, 300, 2000, 1000},  {1500, 1000, 2500, 1000}, {200, 200, 200, 200},
    {2000, 1000, 4000, 1000}, {2000, 1000, 4000, 1000}, {1000, 500, 3000, 1000},  {1000, 500, 1000, 1000},
    {3000, 2000, 5000, 1000}, {3000, 2000, 5000, 1000}, {3000, 2000, 3000, 2000}, {2000, 1000, 3000, 1000},
    {2500, 1000, 5000, 5000}, {2000, 1000, 3000, 2000}, {4000, 1000, 5000, 1000}, {1000, 500, 2000, 4000},
    {1000, 500, 2000, 5000},  {2000, 500, 2500, 500},   {1000, 500, 3000, 2000},  {1600, 1000, 2000, 2000},
    {2000, 1000, 4000, 2000}, {1500, 1000, 2500, 1000}, {1000, 1000, 5000, 5000}, {0, 0, 0, 0},
};

// Uniform in [0, range), truncated.
uint32_t PedSpeechRandomPart(int32_t range)
{
    const float fraction = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
    return static_cast<uint32_t>(fraction * static_cast<float>(range));
}

}  // namespace

const CPedCommentTiming* PedSpeech_GetTiming(int32_t comment)
{
    if (comment < kPedCommentFirst || comment > kPedCommentLast)
        return nullptr;
    return &kPedSpeechTimings[comment - kPedCommentFirst];
}

void PedSpeech_QueueOnAudioEntity(int32_t audioEntity, int32_t comment, float parameter)
{
    DMAudio::Instance().QueueEntitySound(audioEntity, comment, parameter);
}

PedCommentSink gPedCommentSink = PedSpeech_QueueOnAudioEntity;
GAME_HOOK("PedCommentSink", gPedCommentSink);

// 2. Asking ---------------------------------------------------------------------------

namespace {

// Above each camera speed (average movement per frame) only the listed ids get through.
bool PedSpeechPassesCameraFilter(uint16_t comment)
{
    const float speed = gCamera.averageSpeed;
    auto in = [comment](std::initializer_list<uint16_t> ids) {
        for (uint16_t id : ids)
            if (id == comment)
                return true;
        return false;
    };
    if (speed > 1.65f)
        return in({105, 106, 107});
    if (speed > 1.25f)
        return in({104, 105, 106, 107, 138, 143});
    if (speed > 0.9f)
        return in({104, 105, 106, 107, 109, 121, 138, 143, 145, 146, 147});
    return true;
}

}  // namespace

void CPed::Say(uint16_t comment)
{
    const CPedCommentTiming* timing = PedSpeech_GetTiming(comment);
    if (!timing) {
        DebugLog("[Error]: Unknown comment %u, Say, Ped\n", static_cast<unsigned>(comment));
        return;
    }
    if (GetPosition().z > gCamera.GetPosition().z + 3.0f)
        return;
    if (!PedSpeechPassesCameraFilter(comment))
        return;
    if (comment >= m_queuedComment)
        return;
    if (comment != kPedCommentDeath && comment == m_lastComment) {
        const uint32_t allowed = m_lastCommentTime + static_cast<uint32_t>(timing->repeat) +
                                 PedSpeechRandomPart(timing->repeatRandom);
        if (CTimer::GetTimeInMilliseconds() < allowed)
            return;
    }
    m_queuedComment = comment;
}

// 3. Playing --------------------------------------------------------------------------

void CPed::ProcessSpeech()
{
    enum : uint8_t { kRemovedHead = 2 };
    if (m_pedFlags.componentRemoved && m_removedComponent == kRemovedHead)
        return;
    if (!gGermanLanguageFlag && m_fire)
        m_queuedComment = kPedCommentBurning;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (m_queuedComment == kPedCommentDeath)
        m_commentAllowedTime = now - 1;  // at once, but never at game time 0
    else if (m_queuedComment == kPedCommentNone)
        return;
    if (now <= m_commentAllowedTime)
        return;
    const CPedCommentTiming* timing = PedSpeech_GetTiming(m_queuedComment);
    if (!timing) {
        m_queuedComment = kPedCommentNone;  // only Say fills it, which checks; kept as a guard
        return;
    }
    if (gPedCommentSink)
        gPedCommentSink(m_audioEntity, m_queuedComment, 1.0f);
    m_lastCommentTime = now;
    m_commentAllowedTime = now + static_cast<uint32_t>(timing->after) + PedSpeechRandomPart(timing->afterRandom);
    if (m_queuedComment == 129 && IsPlayer())
        m_commentAllowedTime += 2000;
    m_lastComment = m_queuedComment;
    m_queuedComment = kPedCommentNone;
}

// 4. The frame's remarks --------------------------------------------------------------

void CPed::ProcessPendingRemarks()
{
    if (m_pedFlags.remarkOnPlayerDriver && m_inVehicle && m_vehicle && m_vehicle->m_driver &&
        m_vehicle->m_driver->IsPlayer())
        Say(kPedCommentOnPlayerDriver);
    if (m_pendingSpeech >= 0 && CTimer::GetTimeInMilliseconds() > m_pendingSpeechTime) {
        const int32_t remark = m_pendingSpeech;
        m_pendingSpeech = -1;
        if (remark <= 0xFFFF)
            Say(static_cast<uint16_t>(remark));
        else
            DebugLog("[Error]: Unknown comment %d, ProcessPendingRemarks, Ped\n", remark);
    }
}
