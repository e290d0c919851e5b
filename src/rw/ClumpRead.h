#pragma once
// The game's own clump reading: one atomic inside a clump stream, and a clump read in
// two steps (the frame list and geometry count first, the geometries and atomics when
// the rest of the file is there). One two-step read at a time. mainThread only.

#include <cstdint>

namespace rw {
class Stream;
struct Atomic;
struct Clump;
struct Frame;
struct Geometry;
}  // namespace rw

struct ClumpFrameList {
    rw::Frame** frames;
    int32_t numFrames;
};

struct ClumpGeometryList {
    rw::Geometry** geometries;
    int32_t numGeometries;
};

// One atomic from its chunk body (after the atomic chunk header): a struct of frame
// index, geometry index, flags and a reserved word; with no geometries listed, an
// embedded geometry follows. Null (reported) for an index outside the lists or a
// missing or bad geometry. The atomic's extension chunk is left for the next search
// to skip.
rw::Atomic* ClumpAtomicStreamRead(rw::Stream* stream, const ClumpFrameList* frames,
                                  const ClumpGeometryList* geometries);

// First step, with the stream at the clump chunk's body: the atomic count, the frame
// list and the geometry list's count; the stream position is kept. False (logged,
// nothing kept) when any of it is malformed.
bool ClumpRead_Start(rw::Stream* stream);
// Second step: back to the kept position, the geometries, then the atomics. The clump,
// or null (everything read so far freed). Null without a first step.
rw::Clump* ClumpRead_Finish(rw::Stream* stream);
// Drops what the first step kept.
void ClumpRead_Cancel();
