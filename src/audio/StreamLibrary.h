#pragma once
// The streaming-audio library: file and network streams with 3D placement on an OpenAL
// device of their own (apart from the sample manager's), in the shape the server streams
// use. Handles are small numbers, 0 for none; every call on handle 0 or an unknown handle
// does nothing. Safe to call from any thread (one lock inside). A stream is decoded as it
// is read, by the library's service thread ("AudioStreams"), into a few buffers of its
// own: endless radio plays in bounded memory, and at most kMaxStreams play at once.
// Opening waits until the stream's first second is decoded (or the network time-out), so
// callers open streams off mainThread. docs/audio.md, "Server streams".

#include <cstdint>
#include <string>

struct StreamVector {
    float x = 0, y = 0, z = 0;
};

namespace StreamLibrary {

enum : uint32_t {
    kMono = 2,    // mixed down to one channel (3D streams)
    kLoop = 4,    // starts over at the end
    k3D = 8,      // placed in the world
};
enum ActiveState : uint32_t { kStopped = 0, kPlaying = 1, kStalled = 2, kPaused = 3 };
// Why the last open call of this thread gave 0.
enum ErrorCode : uint32_t { kOk = 0, kErrorOpen = 1, kErrorLimit = 2, kErrorDevice = 3 };

// Streams open (or opening) at once; one more is refused with one log line.
constexpr uint32_t kMaxStreams = 16;

// Makes the library ready; the device opens with the first stream. False when the output
// has no thread contexts.
bool Init();
// Closes every stream (an opening in progress gives 0), stops and joins the service thread
// and closes the device.
void Free();
bool IsUp();
// Distance, rolloff and Doppler factors.
bool Set3DFactors(float distance, float rolloff, float doppler);
// The listener: front is the direction it faces, top its up direction.
void Set3DPosition(const StreamVector& position, const StreamVector& velocity, const StreamVector& front,
                   const StreamVector& top);
void Apply3D();
// Network settings: the agent string sent with requests (never logged) and the time
// a connection or a stalled transfer may take.
void SetNetAgent(const std::string& agent);
void SetNetTimeoutMs(uint32_t ms);
// Extra trusted CA bundle for https (tests' local servers); empty: the system's.
void SetNetCaFile(const std::string& file);

// A WAVE (16-bit PCM or IMA ADPCM) or MP3 file from startOffset (bytes of the file) to its
// end; 0 on failure.
uint32_t StreamCreateFile(const char* path, uint32_t startOffset, uint32_t flags);
// The same from an http or https address, of any length; any other scheme is refused. An
// M3U or PLS playlist plays its first entry that opens (of its first four). 0 on failure.
uint32_t StreamCreateURL(const char* url, uint32_t startOffset, uint32_t flags);
ErrorCode ErrorGetCode();
void StreamFree(uint32_t handle);

// maxDistance: beyond it the level falls no further.
void ChannelSet3DAttributes(uint32_t handle, float minDistance, float maxDistance);
void ChannelPlay(uint32_t handle, bool restart);
void ChannelPause(uint32_t handle);
// Bytes of the decoded output (16-bit, the stream's channel count).
void ChannelSetPosition(uint32_t handle, uint64_t bytes);
uint64_t ChannelSeconds2Bytes(uint32_t handle, double seconds);
void ChannelSetVolume(uint32_t handle, float volume);
void ChannelSetLoop(uint32_t handle, bool loop);
void ChannelSet3DPosition(uint32_t handle, const StreamVector& position);
ActiveState ChannelIsActive(uint32_t handle);
// Where playback stands, as a byte offset of the source file.
uint64_t StreamGetFilePosition(uint32_t handle);

}  // namespace StreamLibrary

// ---- Recording (the voice chat's microphone) ----
namespace StreamLibrary {

// Called on the library's recording thread with 16-bit samples; returns true to go on.
using RecordProc = bool (*)(uint32_t handle, const int16_t* samples, uint32_t bytes, void* user);

// Opens the capture device (-1: the default). False when there is none.
bool RecordInit(int device);
// Starts delivering samples of the rate and channel count (1) to proc; 0 on failure.
uint32_t RecordStart(uint32_t rate, uint32_t channels, uint32_t flags, RecordProc proc, void* user);
// Stops the recording of that handle (the proc is not called after this returns).
void ChannelStopRecord(uint32_t handle);
void RecordFree();
// Where recording reads instead of a microphone: a 16-bit mono WAVE file at the recording
// rate, delivered at its real pace and followed by silence (machines without a microphone,
// tests). Empty: the capture device.
void SetRecordSourceFile(const std::string& path);

}  // namespace StreamLibrary
