#pragma once
// The render-command queue: the one channel between the game and OpenGL ES.
// mainThread records every GL effect as a command (opcode, packed arguments, length
// trailer) into one preallocated buffer and publishes it with an atomic add to the
// write offset; the UI thread executes the commands inside its draw call. The
// command set is in RenderCommands.h. One queue per process; all state is
// module-level.
//
// A flush is a handshake: the producer raises the request and waits on an unnamed
// in-process semaphore; the consumer drains, resets both offsets and posts once.

#include <cstdint>

namespace RenderQueue {

inline constexpr uint64_t kCapacity = 5000000;  // bytes: one frame's commands

// ---- Producer side: mainThread only, never re-entrant -------------------------

// Allocates and zero-fills the buffer; then the queue is ready. Later calls do nothing.
void Init();
bool IsReady();

void BeginCommand(uint32_t opcode);
void AddUint32(uint32_t value);
void AddFloat(float value);
void AddPointer(const void* pointer);
// A 32-bit byte length, then the bytes (none for a null block). Lengths are kept
// multiples of 4 by every recorder.
void AddData(const void* data, uint32_t length);
// Appends the trailer and publishes the record. A synchronous opcode then waits
// until the UI thread has executed it. When the buffer cannot take the record, what
// is already published is flushed first and the record moves to the buffer's start;
// a record larger than the whole buffer is dropped (logged) and false is returned:
// nothing of it runs, so a caller must have its result cell pre-filled.
bool EndCommand();

// Blocks until the UI thread has executed everything published and reset the buffer.
void WaitForFlush();
// Records published since the process started (producer side). Lets tests and tools
// see how many commands a piece of code recorded.
uint64_t PublishedCount();
// As WaitForFlush, then ends the UI thread's current draw call.
void FlushAndStop();

// ---- Consumer side: the UI thread only ---------------------------------------

// The draw call's loop: executes records until the stop flag is seen, serving
// flush requests. Finding nothing to do it sleeps 30 microseconds, and after a few such
// turns waits until the producer publishes, asks for a flush or a stop. Returns at once
// before Init.
void ProcessLoop();
// Executes every published record; true when there was at least one.
bool Execute();
// Makes ProcessLoop return after the current pass (the end-of-frame command).
void RequestStop();

}  // namespace RenderQueue

namespace rw::gl3 {
// The device's one entry on the UI thread: the draw call's run of the queue
// (RenderQueue::ProcessLoop) until the end of a frame or a loading step.
void runRenderQueue();
}  // namespace rw::gl3

// Buffer upload through the queue: glBufferData (target, size, a heap copy of data
// or null, usage), then a command that frees the copy on the UI thread.
void RenderQueue_AddCommand(uint32_t target, uint32_t size, const void* data, uint32_t usage);
