#pragma once
// The engine library's base: plain types, the matrix with its flag word, vectors and
// quaternions, the engine allocator with memory hints, and the error report.
// Everything in namespace rw runs on the game thread unless a comment says otherwise.

#include <cstddef>
#include <cstdint>

namespace rw {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using float32 = float;
using bool32 = int32_t;

struct V2d {
    float32 x, y;
};

struct V3d {
    float32 x, y, z;
};

inline V3d add(V3d a, V3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3d sub(V3d a, V3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3d scale(V3d a, float32 s) { return {a.x * s, a.y * s, a.z * s}; }
inline float32 dot(V3d a, V3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3d cross(V3d a, V3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float32 length(V3d a);
V3d normalize(V3d a);  // a zero vector stays zero

struct Quat {
    float32 x, y, z, w;
};

struct RGBA {
    uint8 red, green, blue, alpha;
};

struct RGBAf {
    float32 red, green, blue, alpha;
};

struct Sphere {
    V3d center;
    float32 radius;
};

struct Rect {
    int32 x, y, w, h;
};

// How a transformation joins the matrix it is applied to. Points are row vectors
// (p' = p * M): pre-concatenation applies the new transformation first, in the
// matrix's local space; post-concatenation applies it after, in the parent's space.
enum CombineOp : int32 {
    COMBINEREPLACE = 0,
    COMBINEPRECONCAT = 1,
    COMBINEPOSTCONCAT = 2,
};

// 64 bytes: four rows of three floats, the flag word in the first row's fourth slot.
// A point maps to right * x + up * y + at * z + pos.
struct Matrix {
    enum : uint32 {
        TYPENORMAL = 1,
        TYPEORTHOGONAL = 2,
        TYPEORTHONORMAL = 3,
        TYPEMASK = 3,
        IDENTITY = 0x20000,
        // What a direct write invalidates.
        CHANGEDMASK = IDENTITY | TYPEMASK,
    };

    V3d right;
    uint32 flags;
    V3d up;
    uint32 pad1;
    V3d at;
    uint32 pad2;
    V3d pos;
    uint32 pad3;

    static Matrix* create();  // identity, from the engine allocator
    void destroy();

    void setIdentity();
    bool isIdentity() const;  // by value, within a small tolerance
    void markChanged() { flags &= ~uint32(CHANGEDMASK); }
    // Recomputes the type bits from the rows (orthonormal when the rows are unit and
    // perpendicular within a tolerance) and the identity bit.
    void optimize();

    Matrix* rotate(V3d axis, float32 angleDegrees, CombineOp op);
    Matrix* rotate(const Quat& q, CombineOp op);
    Matrix* translate(V3d v, CombineOp op);
    Matrix* scale(V3d s, CombineOp op);
    Matrix* transform(const Matrix& m, CombineOp op);
    Matrix* orthoNormalize();

    // Builds the matrix of a rotation and a translation (the keyframe form).
    static Matrix fromQuatTranslation(const Quat& q, V3d t);
    static Matrix identity();
};
static_assert(sizeof(Matrix) == 64, "the engine matrix is 64 bytes");

// out = a * b: b applied after a.
void mult(Matrix* out, const Matrix& a, const Matrix& b);
// General inverse; a singular matrix gives the identity and returns false.
bool invert(Matrix* out, const Matrix& m);
V3d transformPoint(V3d p, const Matrix& m);
V3d transformVector(V3d v, const Matrix& m);
void transformPoints(V3d* out, const V3d* in, int32 count, const Matrix& m);
void transformVectors(V3d* out, const V3d* in, int32 count, const Matrix& m);

Quat quatFromAxisAngle(V3d axis, float32 angleRadians);
Quat quatMult(const Quat& a, const Quat& b);
Quat quatNormalize(const Quat& q);  // zero quaternion gives (0, 0, 0, 1)
Quat slerp(const Quat& a, const Quat& b, float32 t);
// Rotates the quaternion about the axis: replace, or combine before or after.
Quat* quatRotate(Quat* q, V3d axis, float32 angleDegrees, CombineOp op);

// ---------------------------------------------------------------------------------
// Memory. Every engine allocation goes through these hooks; the hint tells the
// allocator how long the block lives (high 16 bits) and what holds it (low 16 bits).
enum MemHint : uint32 {
    MEMHINT_NONE = 0,
    MEMHINT_FUNCTION = 0x10000,  // freed before the call returns
    MEMHINT_FRAME = 0x20000,     // lives for one frame
    MEMHINT_EVENT = 0x30000,     // lives until an event (a level change, a model unload)
    MEMHINT_GLOBAL = 0x40000,    // lives until the engine closes
    MEMHINT_DURATIONMASK = 0xFFFF0000,
};

struct MemoryFunctions {
    void* (*malloc)(size_t size, uint32 hint);
    void* (*realloc)(void* block, size_t size, uint32 hint);
    void (*free)(void* block);
};

void* engineMalloc(size_t size, uint32 hint);
void* engineRealloc(void* block, size_t size, uint32 hint);
void engineFree(void* block);  // null is accepted
// Zero-filled; count * size is checked for overflow (null then).
void* engineCalloc(size_t count, size_t size, uint32 hint);

// ---------------------------------------------------------------------------------
// Errors. A failing operation records the last error and writes one log line
// ("[Error]: rw: <message> (<file>:<line>)\n"), then returns null or 0.
enum ErrorCode : int32 {
    ERR_NONE = 0,
    ERR_ALLOC,          // an allocation failed
    ERR_ENGINESTATE,    // the call is not allowed in the engine's current state
    ERR_PLUGIN,         // a plugin registration was refused
    ERR_STREAM,         // a stream could not be opened, read or written
    ERR_CHUNK,          // a chunk is missing, truncated, oversized or lies about its contents
    ERR_FORMAT,         // a raster or image format is invalid for the operation
    ERR_PLATFORM,       // data made for another platform
    ERR_INVALIDARG,     // an argument out of range
};

struct Error {
    int32 code;
    char message[200];
};

void reportError(const char* file, int line, int32 code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
const Error* lastError();  // code ERR_NONE when nothing failed since clearError
void clearError();

#define RWERROR(code, ...) ::rw::reportError(__FILE__, __LINE__, (code), __VA_ARGS__)

}  // namespace rw
