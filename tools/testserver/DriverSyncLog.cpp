#include "tools/testserver/DriverSyncLog.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr unsigned char kDriverSyncId = 200;
constexpr size_t kDriverSyncBytes = 1 + 63;
constexpr size_t kDriverSyncRotation = 1 + 8;   // w, x, y, z after the id, vehicle, axes and keys
constexpr size_t kDriverSyncPosition = 1 + 24;  // after the id, vehicle, axes, keys and rotation
constexpr size_t kDriverSyncHealth = kDriverSyncPosition + 28;  // after the place, speed and car's health
constexpr unsigned char kFootSyncId = 207;
constexpr size_t kFootSyncBytes = 1 + 68;
constexpr size_t kFootSyncUpDown = 1 + 2;    // the forward-back axis, after the left-right one
constexpr size_t kFootSyncPosition = 1 + 6;  // after the id, axes and keys
constexpr size_t kFootSyncHealth = kFootSyncPosition + 12 + 16;  // after the position and rotation
constexpr size_t kFootSyncSpecialAction = kFootSyncHealth + 3;      // 1 while the player ducks
constexpr unsigned char kShotSyncId = 206;
constexpr size_t kShotSyncBytes = 1 + 40;
constexpr size_t kShotSyncOrigin = 1 + 3;  // after the id, the kind hit and its id
constexpr size_t kShotSyncHitPoint = kShotSyncOrigin + 12;
constexpr size_t kShotSyncWeapon = kShotSyncHitPoint + 24;  // after the point and its local form
constexpr unsigned char kUnoccupiedSyncId = 209;
constexpr size_t kUnoccupiedSyncBytes = 1 + 67;
constexpr size_t kUnoccupiedSyncRight = 1 + 3;  // after the id, the vehicle and the seat
constexpr size_t kUnoccupiedSyncForward = kUnoccupiedSyncRight + 12;
constexpr size_t kUnoccupiedSyncPosition = kUnoccupiedSyncForward + 12;
constexpr size_t kUnoccupiedSyncMoveSpeed = kUnoccupiedSyncPosition + 12;
constexpr unsigned char kTrailerSyncId = 210;
constexpr size_t kTrailerSyncBytes = 1 + 54;
constexpr size_t kTrailerSyncPosition = 1 + 2;  // after the id and the trailer

// Three little-endian floats at the offset; false when one is not a number.
bool ReadPosition(const std::vector<unsigned char>& data, size_t offset, float p[3])
{
    for (int i = 0; i < 3; ++i) {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= uint32_t{data[offset + 4 * i + b]} << (8 * b);
        std::memcpy(&p[i], &bits, sizeof bits);
        if (!std::isfinite(p[i]))
            return false;
    }
    return true;
}

// "WHAT N at X,Y,Z" for a whole record of a vehicle (its id after the message id).
std::string DescribeVehicleRecord(const std::vector<unsigned char>& data, unsigned char id, size_t bytes,
                                  size_t position, const char* what)
{
    float p[3];
    if (data.size() != bytes || data[0] != id || !ReadPosition(data, position, p))
        return {};
    const unsigned vehicle = data[1] | data[2] << 8;
    char line[96];
    std::snprintf(line, sizeof line, "%s %u at %.2f,%.2f,%.2f", what, vehicle, p[0], p[1], p[2]);
    return line;
}
}  // namespace

std::string TestServer_DescribeDriverSync(const std::vector<unsigned char>& data)
{
    std::string line = DescribeVehicleRecord(data, kDriverSyncId, kDriverSyncBytes, kDriverSyncPosition,
                                             "driver of vehicle");
    float q[3];  // x, y, z of the rotation
    if (line.empty() || !ReadPosition(data, kDriverSyncRotation + 4, q))
        return {};
    // The vehicle's up axis, how far it points up: 1 level, 0 on its side, below 0 upside down.
    char tail[48];
    std::snprintf(tail, sizeof tail, " health %u up %.2f", unsigned{data[kDriverSyncHealth]},
                  1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1]));
    return line + tail;
}

std::string TestServer_DescribeFootSync(const std::vector<unsigned char>& data, float pos[3])
{
    float p[3];
    if (data.size() != kFootSyncBytes || data[0] != kFootSyncId || !ReadPosition(data, kFootSyncPosition, p))
        return {};
    if (pos)
        std::memcpy(pos, p, sizeof p);
    const bool upDownHeld = data[kFootSyncUpDown] != 0 || data[kFootSyncUpDown + 1] != 0;
    char line[112];
    std::snprintf(line, sizeof line, "on foot at %.2f,%.2f,%.2f health %u%s%s", p[0], p[1], p[2],
                  unsigned{data[kFootSyncHealth]}, data[kFootSyncSpecialAction] == 1 ? " ducking" : "",
                  upDownHeld ? " up-down held" : "");
    return line;
}

std::string TestServer_DescribeTrailerSync(const std::vector<unsigned char>& data)
{
    return DescribeVehicleRecord(data, kTrailerSyncId, kTrailerSyncBytes, kTrailerSyncPosition, "trailer");
}

std::string TestServer_DescribeShotSync(const std::vector<unsigned char>& data)
{
    float from[3], hit[3];
    if (data.size() != kShotSyncBytes || data[0] != kShotSyncId || !ReadPosition(data, kShotSyncOrigin, from) ||
        !ReadPosition(data, kShotSyncHitPoint, hit))
        return {};
    char line[160];
    std::snprintf(line, sizeof line, "shot of weapon %u from %.2f,%.2f,%.2f hit %u at %.2f,%.2f,%.2f",
                  unsigned{data[kShotSyncWeapon]}, from[0], from[1], from[2], unsigned{data[1]}, hit[0], hit[1],
                  hit[2]);
    return line;
}

std::string TestServer_DescribeUnoccupiedSync(const std::vector<unsigned char>& data, unsigned* id, float pos[3],
                                              float speed[3])
{
    float right[3], forward[3], p[3], move[3];
    if (data.size() != kUnoccupiedSyncBytes || data[0] != kUnoccupiedSyncId ||
        !ReadPosition(data, kUnoccupiedSyncRight, right) || !ReadPosition(data, kUnoccupiedSyncForward, forward) ||
        !ReadPosition(data, kUnoccupiedSyncPosition, p) || !ReadPosition(data, kUnoccupiedSyncMoveSpeed, move))
        return {};
    const float up[3] = {right[1] * forward[2] - right[2] * forward[1], right[2] * forward[0] - right[0] * forward[2],
                         right[0] * forward[1] - right[1] * forward[0]};
    const unsigned vehicle = data[1] | data[2] << 8;
    if (id)
        *id = vehicle;
    for (int i = 0; i < 3; ++i) {
        if (pos)
            pos[i] = p[i];
        if (speed)
            speed[i] = move[i];
    }
    char line[160];
    std::snprintf(line, sizeof line, "unoccupied vehicle %u at %.2f,%.2f,%.2f up %.3f,%.3f,%.3f", vehicle, p[0], p[1],
                  p[2], up[0], up[1], up[2]);
    return line;
}
