#pragma once
// The vehicles of every model id a server may create (400 to 611) beyond the town's own
// rows and the catalogue's: each a model of its kind, made by its kind's maker
// (VehicleKinds.h), with its kind's handling line, so that whatever model a server names
// shows in the game. The cars, vans, trucks and buses are plain boxes made to a size a
// little different for each id; the bikes, boats, helicopters, planes and trailers the
// town's own shapes.

#include <cstdint>
#include <string>
#include <vector>

enum class SampleWorldVehicleKind { Car, Van, Truck, Bus, MonsterTruck, Bike, Quad, Boat, Heli, Plane, Trailer, Train };

// The kind of every vehicle model id 400 to 611, in id order (the town's own rows too).
struct SampleWorldVehicleKindRow {
    int32_t id;
    SampleWorldVehicleKind kind;
};
const std::vector<SampleWorldVehicleKindRow>& SampleWorld_VehicleKinds();
const char* SampleWorld_VehicleKindName(SampleWorldVehicleKind kind);

// The heavy vehicles' handling line: the vans and the trucks.
inline constexpr const char* kSampleWorldTruckHandling = "VX_TRUCK";

// A vehicle of the fleet: an id of the table that no other row of the world has, its
// model's name ("vx_<kind><id>") and its kind.
struct SampleWorldFleetVehicle {
    int32_t id;
    std::string name;
    SampleWorldVehicleKind kind;
};
const std::vector<SampleWorldFleetVehicle>& SampleWorld_FleetVehicles();
// Its line of the object-type file's cars section.
std::string SampleWorld_FleetVehicleLine(const SampleWorldFleetVehicle& vehicle);
// Its model file (empty on failure).
std::string SampleWorld_FleetVehicleFile(const SampleWorldFleetVehicle& vehicle);
