#pragma once
// Ped speech: the comment timing table and the seam a played comment leaves through.
// CPed::Say, CPed::ProcessSpeech and their kin are declared in Ped.h. mainThread only.

#include <cstdint>

// Comment ids are also the audio manager's sound events; lower ids are more important.
enum : uint16_t {
    kPedCommentFirst = 104,
    kPedCommentDeath = 104,
    kPedCommentBurning = 109,
    kPedCommentOnPlayerDriver = 121,
    kPedCommentLast = 159,
    kPedCommentNone = 205,
};

// Milliseconds: the silence after the comment plays, and the wait before the same id may
// be queued again, each plus a random part below its second value.
struct CPedCommentTiming
{
    int32_t after;
    int32_t afterRandom;
    int32_t repeat;
    int32_t repeatRandom;
};

// The row of a comment id; null for an id outside 104..159.
const CPedCommentTiming* PedSpeech_GetTiming(int32_t comment);

// Where a played comment goes: the ped's audio entity, the comment as the sound event,
// parameter 1.0. The audio manager's entity queue unless a test puts its own.
using PedCommentSink = void (*)(int32_t audioEntity, int32_t comment, float parameter);
extern PedCommentSink gPedCommentSink;
void PedSpeech_QueueOnAudioEntity(int32_t audioEntity, int32_t comment, float parameter);
