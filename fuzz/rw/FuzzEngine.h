#pragma once
// An engine with every plugin attached, for the fuzzer and its seed writer.

namespace rwfuzz {
// Starts the engine once per process; the log is silenced.
void startEngine();
}  // namespace rwfuzz
