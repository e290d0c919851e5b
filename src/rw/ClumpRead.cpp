/*
 * Rebuilds clumps from a stream, either one atomic at a time or as a whole clump in two steps. The
 * first step reads the frame list and the counts into gPending, together with the stream position;
 * the second seeks back there, reads the geometries, then creates the atomics that refer to frames
 * and geometries by index. Until the clump is given its root frame, gPending owns the frames, and
 * afterwards the clump does; each cleanup path depends on which side of that point it lies.
 */
#include "src/rw/ClumpRead.h"

#include <cstring>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"

namespace {

// Four 32-bit words, the size of the record array that the atomic's struct is read into.
enum { kAtomicRecordSize = 16 };

// The two-step read's state.
struct PendingClump {
    // Set last in the first step. The frame list can therefore be held while this is still false,
    // which is why ClumpRead_Cancel tests both.
    bool started = false;
    int32_t firstGeometry = 0;  // index of the first geometry still to read
    uint64_t position = 0;      // where the geometries continue
    int32_t numAtomics = 0;
    ClumpFrameList frames = {nullptr, 0};
    ClumpGeometryList geometries = {nullptr, 0};
};
PendingClump gPending;

// Reads one geometry chunk body, bounded to its chunk; null when missing or bad.
rw::Geometry* ReadGeometry(rw::Stream* stream)
{
    uint32_t length = 0;
    if (!rw::findChunk(stream, rw::ID_GEOMETRY, &length, nullptr))
        return nullptr;
    // The scope confines the read to this chunk's length, so a damaged geometry cannot run on into
    // the chunks after it.
    rw::ChunkScope scope(stream, length);
    return scope.fits() ? rw::Geometry::streamRead(stream) : nullptr;
}

// Frees the lists; the frames too unless a clump took them.
void Drop(bool framesTaken)
{
    // The array is allocated zeroed, so after a read that stopped early the slots not yet reached
    // are null and are skipped.
    for (int32_t i = 0; i < gPending.geometries.numGeometries; ++i)
        if (gPending.geometries.geometries[i])
            gPending.geometries.geometries[i]->destroy();
    rw::engineFree(gPending.geometries.geometries);
    // Frame 0 is taken as the root: destroying its hierarchy frees the other frames, and only the
    // pointer array remains to be freed.
    if (!framesTaken && gPending.frames.numFrames > 0)
        gPending.frames.frames[0]->destroyHierarchy();
    rw::engineFree(gPending.frames.frames);
    // Resetting everything makes a later ClumpRead_Cancel do nothing instead of freeing the lists
    // twice.
    gPending = PendingClump{};
}

}  // namespace

rw::Atomic* ClumpAtomicStreamRead(rw::Stream* stream, const ClumpFrameList* frames,
                                  const ClumpGeometryList* geometries)
{
    uint32_t length = 0;
    if (!stream || !rw::findChunk(stream, rw::ID_STRUCT, &length, nullptr))
        return nullptr;
    // Zeroed because a struct shorter than 16 bytes is accepted: with 8 bytes, both indices are
    // read and the flags stay 0.
    uint32_t record[4] = {};
    if (length > kAtomicRecordSize) {
        AssertFailed("size <= sizeof(rpAtomicBinary)", "src/rw/ClumpRead", 60, "ClumpAtomicStreamRead");
        // Only the record is read; the rest of the struct is skipped.
        if (!stream->readExact(record, kAtomicRecordSize) || !stream->seek(int64_t(length) - kAtomicRecordSize))
            return nullptr;
    } else if (!stream->readExact(record, length)) {
        return nullptr;
    }
    const bool haveFrames = frames && frames->numFrames > 0;
    const bool haveGeometries = geometries && geometries->numGeometries > 0;
    // The unsigned comparison also refuses indices that would be negative as signed numbers. With
    // 3 frames, 0 to 2 pass and 0xFFFFFFFF fails. Both checks run before the atomic is created, so
    // these returns have nothing to free.
    if (haveFrames && record[0] >= uint32_t(frames->numFrames)) {
        AssertFailed("a.frameIndex < frmList->numFrames", "src/rw/ClumpRead", 74, "ClumpAtomicStreamRead");
        return nullptr;
    }
    if (haveGeometries && record[1] >= uint32_t(geometries->numGeometries)) {
        AssertFailed("a.geomIndex < geomList->numGeoms", "src/rw/ClumpRead", 84, "ClumpAtomicStreamRead");
        return nullptr;
    }
    rw::Atomic* atomic = rw::Atomic::create();
    if (!atomic)
        return nullptr;
    atomic->setFlags(uint8_t(record[2]));
    // Without a frame list the index is ignored and the atomic is returned with no frame;
    // attaching one is left to the caller.
    if (haveFrames)
        atomic->setFrame(frames->frames[record[0]]);
    if (haveGeometries) {
        atomic->setGeometry(geometries->geometries[record[1]], 0);
        return atomic;
    }
    rw::Geometry* geometry = ReadGeometry(stream);
    if (!geometry) {
        atomic->destroy();
        return nullptr;
    }
    atomic->setGeometry(geometry, 0);
    geometry->destroy();  // the atomic holds its own reference
    return atomic;
}

bool ClumpRead_Start(rw::Stream* stream)
{
    // Frees what an earlier first step left behind if its second step never came, since gPending
    // has room for one read.
    ClumpRead_Cancel();
    uint32_t length = 0, numAtomics = 0, count = 0;
    if (!stream || !rw::findChunk(stream, rw::ID_STRUCT, &length, nullptr) || length != 4 ||
        !stream->readU32(&numAtomics)) {
        DebugLog("[Error]: clump read: no atomic count\n");
        return false;
    }
    rw::FrameList frames;
    if (!frames.streamRead(stream) || frames.numFrames < 1) {
        DebugLog("[Error]: clump read: no frame list\n");
        return false;
    }
    // Ownership of the frames passes to gPending here, so each failure below must go through
    // Drop(false) to free them.
    gPending.frames = {frames.frames, frames.numFrames};
    // A chunk header is 12 bytes, hence the 24: with 2400 bytes remaining, at most 100 geometries
    // and 100 atomics are believed. This bounds the allocation below before a damaged count can
    // inflate it.
    if (!rw::findChunk(stream, rw::ID_GEOMETRYLIST, &length, nullptr) ||
        !rw::findChunk(stream, rw::ID_STRUCT, &length, nullptr) || length != 4 || !stream->readU32(&count) ||
        // Each geometry and atomic takes at least two chunk headers.
        count > stream->remaining() / 24 || numAtomics > stream->remaining() / 24) {
        DebugLog("[Error]: clump read: bad geometry list or atomic count\n");
        Drop(false);
        return false;
    }
    if (count) {
        gPending.geometries.geometries =
            static_cast<rw::Geometry**>(rw::engineCalloc(count, sizeof(rw::Geometry*), rw::MEMHINT_EVENT));
        if (!gPending.geometries.geometries) {
            Drop(false);
            return false;
        }
    }
    gPending.geometries.numGeometries = int32_t(count);
    gPending.numAtomics = int32_t(numAtomics);
    // Only the position is kept, not the stream, so the second step must get a stream in which the
    // same offset leads to the geometries.
    gPending.position = stream->position();
    gPending.firstGeometry = 0;
    gPending.started = true;
    return true;
}

rw::Clump* ClumpRead_Finish(rw::Stream* stream)
{
    if (!gPending.started || !stream) {
        DebugLog("[Error]: clump read: second step without a first\n");
        return nullptr;
    }
    rw::Clump* clump = rw::Clump::create();
    // seek is relative, so the distance from the current position is passed; it is negative when
    // the stream already stands past the kept position.
    if (!clump || !stream->seek(int64_t(gPending.position) - int64_t(stream->position()))) {
        if (clump)
            clump->destroy();
        ClumpRead_Cancel();
        return nullptr;
    }
    for (int32_t i = gPending.firstGeometry; i < gPending.geometries.numGeometries; ++i) {
        gPending.geometries.geometries[i] = ReadGeometry(stream);
        if (!gPending.geometries.geometries[i]) {
            DebugLog("[Error]: clump read: geometry %d could not be read\n", i);
            // The clump has no frame yet, so destroying it leaves the frames alone and
            // ClumpRead_Cancel frees them with the geometries read so far.
            clump->destroy();
            ClumpRead_Cancel();
            return nullptr;
        }
    }
    // From here the clump owns the frame hierarchy, so the exits below use Drop(true); Drop(false)
    // would free the frames a second time.
    clump->setFrame(gPending.frames.frames[0]);
    for (int32_t i = 0; i < gPending.numAtomics; ++i) {
        uint32_t length = 0;
        rw::Atomic* atomic = nullptr;
        if (rw::findChunk(stream, rw::ID_ATOMIC, &length, nullptr)) {
            rw::ChunkScope scope(stream, length);
            // If the geometry list was empty, haveGeometries is false in the callee and each
            // atomic must bring its own embedded geometry.
            atomic = scope.fits() ? ClumpAtomicStreamRead(stream, &gPending.frames, &gPending.geometries) : nullptr;
        }
        if (!atomic) {
            DebugLog("[Error]: clump read: atomic %d could not be read\n", i);
            Drop(true);
            clump->destroy();
            return nullptr;
        }
        clump->addAtomic(atomic);
    }
    // The atomics hold their own geometry references.
    Drop(true);
    return clump;
}

void ClumpRead_Cancel()
{
    if (gPending.started || gPending.frames.frames)
        Drop(false);
}
