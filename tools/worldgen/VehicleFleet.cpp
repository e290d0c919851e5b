// The vehicles of every model id a server may create (see VehicleFleet.h).

#include "tools/worldgen/VehicleFleet.h"

#include <algorithm>

#include "tools/worldgen/CarModel.h"
#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/VehicleKinds.h"

namespace {

using Kind = SampleWorldVehicleKind;

// The ids of each kind but the cars; every other id from 400 to 611 is a car.
struct KindIds {
    Kind kind;
    std::vector<int32_t> ids;
};
const std::vector<KindIds>& IdsByKind()
{
    static const std::vector<KindIds> kinds = {
        {Kind::Van, {413, 416, 418, 423, 427, 428, 440, 459, 482, 483, 498, 508, 528, 552, 582, 588, 609}},
        {Kind::Truck, {403, 406, 407, 408, 414, 432, 433, 443, 455, 456, 486, 499, 514, 515, 524, 532, 544, 573, 578, 601}},
        {Kind::Bus, {431, 437}},
        {Kind::MonsterTruck, {444, 556, 557}},
        {Kind::Bike, {448, 461, 462, 463, 468, 481, 509, 510, 521, 522, 523, 581, 586}},
        {Kind::Quad, {471}},
        // 460 floats (the boat code names it) with a plane's wings.
        {Kind::Boat, {430, 446, 452, 453, 454, 460, 472, 473, 484, 493, 595}},
        {Kind::Heli, {417, 425, 447, 465, 469, 487, 488, 497, 501, 548, 563}},
        {Kind::Plane, {464, 476, 511, 512, 513, 519, 520, 553, 577, 592, 593}},
        {Kind::Trailer, {435, 450, 584, 591, 606, 607, 608, 610, 611}},
        {Kind::Train, {449, 537, 538, 569, 570, 590}},
    };
    return kinds;
}

// The cars and trucks that tow by a "misc_a" frame behind them.
bool TowsByBar(int32_t id)
{
    for (int32_t towing : {485, 514, 515, 525, 531, 552, 583})
        if (id == towing)
            return true;
    return false;
}

// The ids the world's other rows already give: the town's own vehicles and the catalogue's.
bool HasOtherRow(int32_t id)
{
    for (int32_t own : {kSampleWorldCarId, kSampleWorldBikeId, kSampleWorldTrailerId, kSampleWorldTractorId,
                        kSampleWorldQuadId, kSampleWorldBoatId, kSampleWorldGunBoatId, kSampleWorldHeliId,
                        kSampleWorldGunHeliId, kSampleWorldGunshipId, kSampleWorldPlaneId, kSampleWorldCoachId,
                        kSampleWorldIceCreamVanId, kSampleWorldWhipCarId})
        if (id == own)
            return true;
    const auto& catalogue = SampleWorld_CatalogueVehicles();
    return std::any_of(catalogue.begin(), catalogue.end(),
                       [id](const SampleWorldCatalogueVehicle& v) { return v.id == id; });
}

// The sizes of the plain kinds, each id a little different (so that a street of them is no
// row of one car).
WorldgenPlainVehicleSize PlainSize(int32_t id, Kind kind)
{
    const float a = float(id % 5), b = float(id % 3);
    WorldgenPlainVehicleSize s{};
    switch (kind) {
    case Kind::Van:
        s = {0.95f, 2.4f + 0.1f * a, 0.15f, -2.3f - 0.1f * a, 1.1f, 1.3f + 0.1f * b, false};
        s.wheelX = 0.85f, s.wheelY = 1.55f + 0.05f * a, s.wheelRadius = 0.38f;
        break;
    case Kind::Truck:
        s = {1.2f, 3.4f + 0.2f * a, 0.3f, 1.6f + 0.2f * a, 3.2f + 0.2f * a, 1.7f, true};
        s.cargoFront = 1.5f + 0.2f * a, s.cargoTop = 1.8f + 0.2f * b;
        s.wheelX = 1.0f, s.wheelY = 2.3f + 0.2f * a, s.wheelRadius = 0.5f;
        break;
    case Kind::Bus:
        s = {1.25f, 5.0f, 0.2f, -4.9f, 4.9f, 2.0f, true};
        s.wheelX = 1.05f, s.wheelY = 3.4f, s.wheelRadius = 0.5f;
        break;
    default:
        // A car as the sedan is, longer or shorter, wider or narrower, its cabin higher or lower.
        s = {0.84f + 0.02f * b, 1.95f + 0.1f * a, 0.15f, -0.95f - 0.05f * a, 0.75f + 0.05f * a, 0.62f + 0.06f * b, true};
        s.wheelX = 0.78f + 0.02f * b, s.wheelY = 1.25f + 0.06f * a, s.wheelRadius = 0.35f;
        break;
    }
    s.towBar = TowsByBar(id);
    return s;
}

std::string WheelScale(float radius)
{
    const float d = 2.0f * radius;
    return Worldgen_Number(d, 2) + ", " + Worldgen_Number(d, 2);
}

const char* NamePrefix(Kind kind)
{
    switch (kind) {
    case Kind::Car: return "car";
    case Kind::Van: return "van";
    case Kind::Truck: return "truck";
    case Kind::Bus: return "bus";
    case Kind::MonsterTruck: return "mtruck";
    case Kind::Bike: return "bike";
    case Kind::Quad: return "quad";
    case Kind::Boat: return "boat";
    case Kind::Heli: return "heli";
    case Kind::Plane: return "plane";
    case Kind::Trailer: return "trailer";
    case Kind::Train: return "train";
    }
    return "";
}

}  // namespace

const char* SampleWorld_VehicleKindName(SampleWorldVehicleKind kind) { return NamePrefix(kind); }

const std::vector<SampleWorldVehicleKindRow>& SampleWorld_VehicleKinds()
{
    static const std::vector<SampleWorldVehicleKindRow> rows = [] {
        std::vector<SampleWorldVehicleKindRow> all;
        for (int32_t id = 400; id <= 611; ++id) {
            Kind kind = Kind::Car;
            for (const KindIds& k : IdsByKind())
                if (std::find(k.ids.begin(), k.ids.end(), id) != k.ids.end())
                    kind = k.kind;
            all.push_back({id, kind});
        }
        return all;
    }();
    return rows;
}

const std::vector<SampleWorldFleetVehicle>& SampleWorld_FleetVehicles()
{
    static const std::vector<SampleWorldFleetVehicle> fleet = [] {
        std::vector<SampleWorldFleetVehicle> all;
        for (const SampleWorldVehicleKindRow& row : SampleWorld_VehicleKinds())
            if (!HasOtherRow(row.id))
                all.push_back({row.id, std::string("vx_") + NamePrefix(row.kind) + std::to_string(row.id), row.kind});
        return all;
    }();
    return fleet;
}

std::string SampleWorld_FleetVehicleLine(const SampleWorldFleetVehicle& v)
{
    // What a kind's line holds besides the id and names: its type and handling, the
    // animation block and class, the three numbers after the frequency (10), and the front and
    // rear wheels' scale.
    struct Fields {
        const char* type;
        const char* handling;
        const char* anims;
        const char* vehicleClass;
        const char* numbers;
        std::string wheels;
    };
    const auto sized = [&v] { return WheelScale(PlainSize(v.id, v.kind).wheelRadius); };
    const Fields f = [&]() -> Fields {
        switch (v.kind) {
        case Kind::Bike:
            return {"bike", kSampleWorldBikeHandling, kSampleWorldBikeBlock, "motorbike", "0, 0, 25", "0.6, 0.6"};
        case Kind::Quad: return {"quad", kSampleWorldQuadHandling, "null", "normal", "7, 0, -1", "0.6, 0.6"};
        case Kind::Boat: return {"boat", kSampleWorldBoatHandling, "null", "normal", "0, 0, -1", "1.0, 1.0"};
        case Kind::Heli: return {"heli", kSampleWorldHeliHandling, "null", "normal", "0, 0, -1", "1.0, 1.0"};
        case Kind::Plane:
            // A car line, as the town's plane's: the net game makes no vehicle of a plane line.
            return {"car", kSampleWorldPlaneHandling, "null", "normal", "0, 0, -1", "0.7, 0.7"};
        case Kind::Trailer: return {"trailer", kSampleWorldTrailerHandling, "null", "normal", "7, 0, -1", "0.8, 0.8"};
        case Kind::Train: return {"train", kSampleWorldTruckHandling, "null", "normal", "0, 0, -1", "1.0, 1.0"};
        case Kind::MonsterTruck: return {"mtruck", kSampleWorldCarHandling, "null", "normal", "7, 0, -1", "1.05, 1.05"};
        case Kind::Bus: return {"car", kSampleWorldCoachHandling, "null", "big", "7, 0, -1", sized()};
        case Kind::Van:
        case Kind::Truck: return {"car", kSampleWorldTruckHandling, "null", "big", "7, 0, -1", sized()};
        case Kind::Car: break;
        }
        return {"car", kSampleWorldCarHandling, "null", "normal", "7, 0, -1", sized()};
    }();
    // The game name (at most nine characters): "VX" and the id.
    return std::to_string(v.id) + ", " + v.name + ", " + kSampleWorldTxd + ", " + f.type + ", " + f.handling +
           ", VX" + std::to_string(v.id) + ", " + f.anims + ", " + f.vehicleClass + ", 10, " + f.numbers + ", " +
           f.wheels + ", 0\n";
}

std::string SampleWorld_FleetVehicleFile(const SampleWorldFleetVehicle& v)
{
    const uint16_t id = uint16_t(v.id);
    const char* paint = kSampleWorldCarTexture;
    switch (v.kind) {
    case Kind::Bike: return Worldgen_BikeModelFile(v.name, id, paint);
    case Kind::Quad: return Worldgen_QuadModelFile(v.name, id, paint);
    case Kind::Boat: return Worldgen_BoatModelFile(v.name, id, paint);
    case Kind::Heli: return Worldgen_HeliModelFile(v.name, id, paint);
    case Kind::Plane: return Worldgen_PlaneModelFile(v.name, id, paint);
    case Kind::Trailer: return Worldgen_TrailerModelFile(v.name, id, paint);
    case Kind::Train: return Worldgen_TrainModelFile(v.name, id, paint);
    case Kind::MonsterTruck:
    case Kind::Car:
    case Kind::Van:
    case Kind::Truck:
    case Kind::Bus: break;
    }
    return Worldgen_PlainVehicleModelFile(v.name, id, paint, PlainSize(v.id, v.kind));
}
