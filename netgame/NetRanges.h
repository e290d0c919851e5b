#pragma once
// The sane range of every kind of number the server sends. Each decoder (the call
// table's layouts, the vehicle record, the sync records, the session start and the
// spawn info) names the kind of each number it reads; a float that is not a number, or
// a value outside its kind's range, refuses the whole call or record with one log line,
// before anything of it is applied. Where the protocol gives a range it is that one;
// else it is what the world can hold.
#include <cstdint>

#include "src/world/World.h"

struct NetRange {
    const char* name;
    float min, max;
    // A float that is not a number holds in no range.
    bool Holds(float value) const { return value >= min && value <= max; }
};

struct NetIntRange {
    const char* name;
    uint32_t max;  // from 0
    bool Holds(uint32_t value) const { return value <= max; }
};

// ---- Places, angles and motion ----

// A place: the sector grid's square, as far up and down (the sync records' bound too).
inline constexpr NetRange kNetPlace{"place", kWorldMin, -kWorldMin};
// An angle in degrees: ten turns either way (an object's kept axis is -1000).
inline constexpr NetRange kNetDegrees{"angle", -3600.0f, 3600.0f};
// A speed along one axis, in units per step of 1/50 s: 1000 m/s, past the fastest
// handling's top speed (2000 km/h).
inline constexpr NetRange kNetSpeed{"speed", -20.0f, 20.0f};
// A turn speed about one axis, radians per step.
inline constexpr NetRange kNetTurnSpeed{"turn speed", -1.0f, 1.0f};
// A component of a unit direction or rotation, with room for rounding.
inline constexpr NetRange kNetUnit{"direction", -1.5f, 1.5f};
// An offset from what a thing hangs on or stands on (a bone, a vehicle).
inline constexpr NetRange kNetOffset{"offset", -100.0f, 100.0f};
// An object's glide towards its target, units per second.
inline constexpr NetRange kNetGlideSpeed{"glide speed", 0.0f, 1000.0f};

// ---- Amounts and sizes ----

// Health or armour of a ped or vehicle (the HUD's bars and the damage rules compare it).
inline constexpr NetRange kNetHealth{"health", -100000.0f, 100000.0f};
// A draw distance: farther than any corner of the world from its middle.
inline constexpr NetRange kNetDistance{"distance", 0.0f, 10000.0f};
// A marker's size: positive.
inline constexpr NetRange kNetSize{"size", 0.01f, 1000.0f};
// An explosion's radius; -1 is the type's own.
inline constexpr NetRange kNetRadius{"radius", -1.0f, 100.0f};
// An attached object's scale.
inline constexpr NetRange kNetScale{"scale", 0.0f, 100.0f};
// A sound's volume (the stream player takes 0 to 1 of it).
inline constexpr NetRange kNetVolume{"volume", 0.0f, 100.0f};
// A position in a sound, in seconds: a day.
inline constexpr NetRange kNetSeconds{"seconds", 0.0f, 86400.0f};
// An animation's blend speed (the game's own lie within it).
inline constexpr NetRange kNetBlend{"blend", -1000.0f, 1000.0f};

// ---- Text draws (on the 640 x 448 canvas) ----

// A place or box size on the canvas, with room off it.
inline constexpr NetRange kNetScreenPlace{"screen place", -10000.0f, 10000.0f};
// A letter's scale.
inline constexpr NetRange kNetLetterSize{"letter size", -100.0f, 100.0f};

// ---- A vehicle's tuning (the handling file's bounds; below 0 the model's own) ----

inline constexpr NetRange kNetSuspensionForce{"suspension force", -1.0f, 10.0f};
inline constexpr NetRange kNetSuspensionBias{"suspension bias", -1.0f, 1.0f};
// Top speed in km/h; 0 or below keeps the model's.
inline constexpr NetRange kNetTopSpeed{"top speed", -1.0f, 2000.0f};
inline constexpr NetRange kNetAcceleration{"acceleration", -1.0f, 500.0f};
inline constexpr NetRange kNetBraking{"braking", -1.0f, 100.0f};
// Steering lock in degrees.
inline constexpr NetRange kNetSteering{"steering lock", -1.0f, 90.0f};
// Wheel size (0: the model's), width (0: 1), camber in radians and offset across.
inline constexpr NetRange kNetWheelSize{"wheel size", 0.0f, 5.0f};
inline constexpr NetRange kNetWheelWidth{"wheel width", 0.0f, 5.0f};
inline constexpr NetRange kNetWheelCamber{"wheel camber", -1.0f, 1.0f};
inline constexpr NetRange kNetWheelOffset{"wheel offset", -1.0f, 1.0f};
// The distance reading: what the speedometer shows.
inline constexpr NetRange kNetMileage{"distance reading", 0.0f, 2e9f};

// ---- Whole numbers with a range of their own ----

// The time cycle's weathers.
inline constexpr NetIntRange kNetWeather{"weather", 21};
inline constexpr NetIntRange kNetHour{"hour", 23};
inline constexpr NetIntRange kNetMinute{"minute", 59};
// The radar's sprites (0 the plain trace).
inline constexpr NetIntRange kNetMapIcon{"map icon", 63};
// The explosion table's types.
inline constexpr NetIntRange kNetExplosionType{"explosion type", 11};
// Fuel: three digits on the speedometer.
inline constexpr NetIntRange kNetFuel{"fuel", 999};

// One log line for a refused value: "[Error]: net game: what: speed of 1e+30 outside
// -20 to 20; refused".
void NetRange_LogRefusal(const char* what, const NetRange& range, float value);
void NetRange_LogRefusal(const char* what, const NetIntRange& range, uint32_t value);
// Holds, else the line above.
bool NetRange_Check(const char* what, const NetRange& range, float value);
bool NetRange_Check(const char* what, const NetIntRange& range, uint32_t value);
