#pragma once
// Where a ped's footstep sounds go: the ped's audio entity unless a test listens.
// mainThread only.

#include <cstdint>

class CPed;

using PedFootstepSink = void (*)(CPed* ped, int32_t sound, float parameter);
extern PedFootstepSink gPedFootstepSink;
void PedFootsteps_QueueOnAudioEntity(CPed* ped, int32_t sound, float parameter);
// A bloody print under the foot (the counter is the caller's to drain).
void PedFootsteps_AddBloodPrint(CPed* ped, bool leftFoot);
