#pragma once
// The sample world's other vehicles, in the car's model format (CarModel.h): a motorbike,
// a trailer with its hookup and two legs' room at the front corners of its box, and a
// tractor (the car's body with a "misc_a" tow bar behind its rear bumper) to tow it. Each
// faces +y with z up (docs/sample-world.md).

#include <string>
#include <vector>

#include "tools/worldgen/CarModel.h"

const std::vector<WorldgenCarFrame>& Worldgen_BikeFrames();
WorldgenColShape Worldgen_BikeCollision();
std::string Worldgen_BikeModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

const std::vector<WorldgenCarFrame>& Worldgen_TrailerFrames();
WorldgenColShape Worldgen_TrailerCollision();
std::string Worldgen_TrailerModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// The tow bar: the tractor's "misc_a" frame.
inline constexpr WorldgenVec kWorldgenTractorTowBar = {0.0f, -2.45f, -0.1f};
std::string Worldgen_TractorModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// An ice-cream van: the car with a ped use point of type 5 beside its right side, where a
// customer stands facing the van (in the car's space, on its chassis).
inline constexpr WorldgenVec kWorldgenIceCreamVanHatch = {1.4f, 0.0f, 0.0f};
std::string Worldgen_IceCreamVanModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// A quad bike: the car's four wheel frames close together under a seat, the front
// suspension arms ("wing_lf_dummy", "wing_rf_dummy") reaching out to the front wheels.
const std::vector<WorldgenCarFrame>& Worldgen_QuadFrames();
WorldgenColShape Worldgen_QuadCollision();
std::string Worldgen_QuadModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// A motor boat: a hull with its deck, windscreen and rudder ("boat_rudder_hi"); its box
// reaches 0.6 below its centre, where the water carries it.
std::string Worldgen_BoatModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
WorldgenColShape Worldgen_BoatCollision();
// A helicopter flown by the car code: the car's frames (its wheel frames are the skids'
// ends), a cabin, a tail boom and a rotor.
std::string Worldgen_HeliModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
// The gunship: the helicopter on tall landing gear (its wheel frames 0.9 lower), a cannon
// under its chin reaching 4.8 ahead of its centre and 1.3 below it, and stub wings with a
// rocket pod at each end (2.5 to either side, 1.0 ahead, 0.5 below).
std::string Worldgen_GunshipModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
// A light plane flown by the car code: the car's frames, a fuselage, wings and a tail.
std::string Worldgen_PlaneModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// A plain vehicle of the car's frames made to a size: a lower body, a cabin (or a van's or a
// bus's box) over it, a truck's cargo box behind its cab, the wheels at its corners and its
// far form, each part one atomic, and the collision that fits it (boxes, and spheres at its
// corners, doors and cabin for the world to meet). The doors, bonnet, boot and windscreen
// are frames without atomics; the rear plate is on the body. The many cars, vans, trucks
// and buses of the model ids a server may name are made so, small enough to ship.
struct WorldgenPlainVehicleSize {
    float halfWidth, halfLength;        // the lower body, z -0.35 to bodyTop
    float bodyTop;
    float cabinBack, cabinFront, cabinTop;  // the box over the body
    bool glassCabin;                    // its sides glass (a cabin) or paint (a van's box)
    float cargoFront = 0, cargoTop = 0;  // a truck's cargo box from the back to cargoFront (0: none)
    float wheelX = 0, wheelY = 0, wheelRadius = 0;
    bool towBar = false;                // a "misc_a" frame behind the rear
};
std::vector<WorldgenCarFrame> Worldgen_PlainVehicleFrames(const WorldgenPlainVehicleSize& size);
WorldgenColShape Worldgen_PlainVehicleCollision(const WorldgenPlainVehicleSize& size);
std::string Worldgen_PlainVehicleModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture,
                                           const WorldgenPlainVehicleSize& size);

// A train (a carriage or an engine): a long box on its frames as the train frame table names
// them (its two doors, front and rear lights and three boarding points).
std::string Worldgen_TrainModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
