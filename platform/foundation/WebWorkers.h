#pragma once
// The app's web workers: a few threads that run web requests and their completions (the
// platform's session queue). Jobs may run at the same time. The workers start with the
// first job and are stopped by their owner, the app's quit order, before anything they
// touch goes. docs/platform-foundation.md, "Web workers".

#include <functional>

namespace foundation::WebWorkers {

// Runs `job` on a worker thread. After shutDown() the workers start afresh.
void post(std::function<void()> job);
// Blocks until every posted job has finished (tests).
void waitUntilIdle();
// Ends every transfer the workers run (WebError::Cancelled), runs what is still queued
// (whose transfers then fail at once, so every job's own clean-up runs) and joins the
// threads.
void shutDown();

}  // namespace foundation::WebWorkers
