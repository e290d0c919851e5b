#pragma once
// Test tooling: runs a reliability layer at a fixed send rate in place of its
// loss-driven pacing, so that a benchmark can time the rest of the machinery
// (numbering, acknowledgements, resends, ordering) on its own. The client never
// links this; its layers always pace.

class ReliabilityLayer;

class PacingOverride {
public:
    // Bits per second (UDP and IP header bits included, as the token bucket
    // counts them); the bucket refills at this rate and the pacing is not
    // stepped. 0 hands the layer back to its pacing, which resumes from the
    // state it had.
    static void FixSendRate(ReliabilityLayer& layer, double bitsPerSecond);
};
