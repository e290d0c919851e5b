#pragma once
// The sample world: a small original town of box buildings, street lamps and ground tiles
// around the origin, and a hamlet far away at (1600, 1600) so that moving the camera
// between them streams models in and out. Its files are laid out as the game reads them
// from its data folder (docs/sample-world.md).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/animgen/AnimPackageWriter.h"
#include "tools/soundbank/SoundBankWriter.h"
#include "tools/texdb/TexDbWriter.h"
#include "tools/worldgen/PedFigure.h"
#include "tools/worldgen/WorldgenWriter.h"

struct SampleWorldModel {
    int32_t id;
    const char* name;
    int32_t drawDistance;
    const char* colFile;  // archive collision file ("" : the level file's collision file)
    bool scrambled;       // the model file is scrambled in the archive
    int32_t flags = 0;    // the object-type line's flags (0x200: breakable glass)
};

// The models in the order of the object-type file.
const std::vector<SampleWorldModel>& SampleWorld_Models();

// The pedestrian models (the object-type file's peds section), each the skinned figure.
struct SampleWorldPedModel {
    int32_t id;
    const char* name;
    const char* pedType;
    const char* pedStats;
    const char* animGroup;
    PedFigureColours colours = kWorldgenPedFigureColours;
};
const std::vector<SampleWorldPedModel>& SampleWorld_PedModels();

// One placed instance: model, position and heading about z (degrees).
struct SampleWorldInstance {
    int32_t modelId;
    float x, y, z;
    float headingDegrees;
};

// The instances of one instance file ("town" or "hamlet").
std::vector<SampleWorldInstance> SampleWorld_Instances(const std::string& place);

// The texture dictionary's name (slot and file), the archive's path and the texture
// database's path (archives "<path>.<format>.zip.tmb" and "<path>.<format>.zip").
inline constexpr const char* kSampleWorldTxd = "vx_town";
inline constexpr const char* kSampleWorldArchive = "models/vornix.img";
inline constexpr const char* kSampleWorldTexDb = "texdb/vx_town";
// The bitmap fonts' textures ("font1", "font2", tools/fontatlas), a second database;
// left out (and not listed) when the free fonts are not installed.
inline constexpr const char* kSampleWorldFontTexDb = "texdb/fonts";
// The archive's collision file that is scrambled (besides the models marked scrambled).
inline constexpr const char* kSampleWorldScrambledColFile = "vx_street";
// The database is written in every format the client may choose: its records are
// uncompressed, which every format's archive may hold.
inline constexpr const char* kSampleWorldTexDbFormats[] = {"astc", "dxt", "etc2", "pvrtc"};
// The LOD pair of LODS.INFO: the tall block and its distant stand-in.
inline constexpr int32_t kSampleWorldGlassBlockId = 2003;
inline constexpr int32_t kSampleWorldTallBlockId = 2004;
inline constexpr int32_t kSampleWorldTallLodId = 2010;
// The sky's model (not placed; the sky draws it around the camera).
inline constexpr int32_t kSampleWorldSkyDomeId = 14389;
// A pickup's model: a small magenta box centred on its point, not placed in the map.
inline constexpr int32_t kSampleWorldPickupId = 1240;
// The thrown grenade and the launched rocket: small dark boxes the weapons make as
// projectiles, not placed in the map.
inline constexpr int32_t kSampleWorldGrenadeId = 342;
inline constexpr int32_t kSampleWorldMissileId = 345;
// The licence-plate board the app's plate previews are drawn on: 0.52 x 0.13, facing +y,
// its one texture spanning the face; not placed.
inline constexpr int32_t kSampleWorldPlateModelId = 1754;
// A small orange parcel (0.3 on each side, centred on its point) for the server to attach
// to a player's bone or to a vehicle; not placed, collides with nothing.
inline constexpr int32_t kSampleWorldParcelId = 2011;
// A low garden wall, 8 long along x, 0.3 thick and 1.2 high, centred at (x, y) on the ground.
inline constexpr int32_t kSampleWorldLowWallId = 2006;
inline constexpr float kSampleWorldLowWallX = -28.0f;
inline constexpr float kSampleWorldLowWallY = -31.0f;
inline constexpr float kSampleWorldLowWallHeight = 1.2f;
inline constexpr float kSampleWorldLowWallThickness = 0.3f;
// A pane of breakable glass in the hamlet, 3 wide along x and 2 high, standing on the
// ground at (x, y): a dynamic object whose collision is its two triangles.
inline constexpr int32_t kSampleWorldGlassPaneId = 2007;
inline constexpr float kSampleWorldGlassPaneX = 1600.0f;
inline constexpr float kSampleWorldGlassPaneY = 1548.0f;
// The object-type line's bit 9, which the loader makes model flag 0x2000.
inline constexpr int32_t kSampleWorldGlassFlag = 0x200;
// A cash machine on the pavement east of the east street, its face to the street.
inline constexpr int32_t kSampleWorldCashMachineId = 2008;
inline constexpr float kSampleWorldCashMachineX = 63.5f;
inline constexpr float kSampleWorldCashMachineY = 5.0f;

// An orange buoy in the sea east of the town, 1 x 1 and 1.5 high, its centre placed at the
// water's level: a dynamic object that floats.
inline constexpr int32_t kSampleWorldBuoyId = 2012;
inline constexpr float kSampleWorldBuoyX = 220.0f;
inline constexpr float kSampleWorldBuoyY = 0.0f;

// The car: one line of the object-type file's cars section, its model file in the archive
// (tools/worldgen/CarModel.h) and its body panels' texture in the dictionary.
inline constexpr int32_t kSampleWorldCarId = 400;
inline constexpr const char* kSampleWorldCarName = "vx_sedan";
inline constexpr const char* kSampleWorldCarHandling = "VX_SEDAN";
inline constexpr const char* kSampleWorldCarTexture = "vx_carbody";

// The other vehicles (tools/worldgen/VehicleKinds.h), painted with the car's texture: a
// motorbike on the bike handling line, a trailer and a tractor with a tow bar to tow it.
inline constexpr int32_t kSampleWorldBikeId = 461;
inline constexpr const char* kSampleWorldBikeName = "vx_bike";
inline constexpr const char* kSampleWorldBikeHandling = "VX_BIKE";
inline constexpr int32_t kSampleWorldTrailerId = 435;
inline constexpr const char* kSampleWorldTrailerName = "vx_trailer";
inline constexpr const char* kSampleWorldTrailerHandling = "VX_TRAILER";
inline constexpr int32_t kSampleWorldTractorId = 403;
inline constexpr const char* kSampleWorldTractorName = "vx_tractor";
// A quad bike: a small four-wheeled car on its own handling line and bike line, with its
// front suspension arms.
inline constexpr int32_t kSampleWorldQuadId = 471;
inline constexpr const char* kSampleWorldQuadName = "vx_quad";
inline constexpr const char* kSampleWorldQuadHandling = "VX_QUAD";
// A motor boat for the water east of the town, a helicopter and a light plane, each
// flown by the car code on its flying handling line (the plane's model is the one the car
// code flies as a fixed wing).
inline constexpr int32_t kSampleWorldBoatId = 453;
inline constexpr const char* kSampleWorldBoatName = "vx_boat";
inline constexpr const char* kSampleWorldBoatHandling = "VX_BOAT";
inline constexpr int32_t kSampleWorldHeliId = 487;
inline constexpr const char* kSampleWorldHeliName = "vx_heli";
inline constexpr const char* kSampleWorldHeliHandling = "VX_HELI";
// The two helicopters whose models the car code gives fixed guns (447 a machine gun, 425 a
// gun and rockets): the helicopter's body on its line.
inline constexpr int32_t kSampleWorldGunHeliId = 447;
inline constexpr const char* kSampleWorldGunHeliName = "vx_gunheli";
inline constexpr int32_t kSampleWorldGunshipId = 425;
inline constexpr const char* kSampleWorldGunshipName = "vx_gunship";
// The boat whose model the boat code gives a pair of fixed guns: the motor boat's hull
// on its line.
inline constexpr int32_t kSampleWorldGunBoatId = 430;
inline constexpr const char* kSampleWorldGunBoatName = "vx_gunboat";
inline constexpr int32_t kSampleWorldPlaneId = 464;
inline constexpr const char* kSampleWorldPlaneName = "vx_plane";
inline constexpr const char* kSampleWorldPlaneHandling = "VX_PLANE";
// A coach: the car's body on the coach handling line, whose bus bit seats passengers in any
// free seat past the driver and folds the front doors, which shut by themselves once the
// passengers are aboard; its passengers' group streams in with it.
inline constexpr int32_t kSampleWorldCoachId = 437;
inline constexpr const char* kSampleWorldCoachName = "vx_coach";
inline constexpr const char* kSampleWorldCoachHandling = "VX_COACH";
inline constexpr const char* kSampleWorldCoachBlock = "coach";
// The ice-cream van: the sedan's body and line under the model number whose siren is its
// chimes; civilians queue at its right side while it serves.
inline constexpr int32_t kSampleWorldIceCreamVanId = 423;
inline constexpr const char* kSampleWorldIceCreamVanName = "vx_icecream";
// The whip car: the sedan's body and line under the model number whose pre-render
// raises a flexible antenna behind its left rear side.
inline constexpr int32_t kSampleWorldWhipCarId = 441;
inline constexpr const char* kSampleWorldWhipCarName = "vx_whipcar";
// The town's car generator (the scene file's "cars" section): a sedan parked on the west
// street south of the square, made whenever the player is near (forced).
inline constexpr float kSampleWorldCarGeneratorX = -50.0f;
inline constexpr float kSampleWorldCarGeneratorY = -60.0f;
inline constexpr float kSampleWorldCarGeneratorHeading = 0.0f;

// A monster truck (a car of the "mtruck" kind): the sedan's body on big wheels.
inline constexpr int32_t kSampleWorldMonsterTruckId = 444;
inline constexpr const char* kSampleWorldMonsterTruckName = "vx_monster";
// The vehicles the web catalogues sell or award beyond the rows above, each made by the
// maker of its kind (the car's, the bike's, the boat's) and driven on that kind's handling.
struct SampleWorldCatalogueVehicle {
    enum class Kind { Car, Bike, Boat, MonsterTruck };
    int32_t id;
    const char* name;
    Kind kind;
};
const std::vector<SampleWorldCatalogueVehicle>& SampleWorld_CatalogueVehicles();

// The car's paint (DATA/CARCOLS.DAT): the colour table, and the sedan's colour pairs. The
// body and doors carry the primary key colour, bonnet and boot the secondary one.
struct SampleWorldColour {
    uint8_t r, g, b;
};
const std::vector<SampleWorldColour>& SampleWorld_CarColours();

// A tuning part (DATA/CARMODS.DAT): the spoiler, car modification and model 1000, a
// yellow wing on the boot's frame (a colour nothing else in the town has), not placed.
inline constexpr int32_t kSampleWorldSpoilerId = 1000;
inline constexpr const char* kSampleWorldSpoilerName = "vx_spoiler";
inline constexpr const char* kSampleWorldSpoilerFrame = "boot_dummy";
inline constexpr int32_t kSampleWorldSpoilerSlot = 0;

// Everything generated, before it is written: plain files by path relative to the data
// folder ("/" separators), and the entries of data.zip and of the archive.
struct SampleWorldFile {
    std::string path;
    std::string bytes;
};

struct SampleWorld {
    std::vector<SampleWorldFile> plainFiles;   // dictionary, level collision file, touch layout
    std::vector<SampleWorldFile> dataZip;      // DATA/... entries of data.zip
    std::vector<SampleWorldFile> archive;      // entries of models/vornix.img, in order
    std::vector<TexDbWriterTexture> textureDatabase;  // the dictionary's textures again
    std::vector<TexDbWriterTexture> fontDatabase;     // the font textures; empty: no fonts
    // Touch controls: the widgets' textures (TouchTextures.h).
    std::vector<TexDbWriterTexture> touchDatabase;
    // The HUD and the dashboard: their sprites' textures (HudTextures.h).
    std::vector<TexDbWriterTexture> hudDatabase;
    // The sound banks (SampleSounds.h), written under audio/.
    std::vector<SoundBankPak> soundBanks;
};

// Builds the world's files (the engine must be open with node names: WorldgenEngine).
// False (message on standard error) when a writer fails.
// The pedestrian animation package of the world (ANIM/PED.IFP): the generator's sample
// package, the player group's moves and a generated move for every other name of the
// groups whose block is "ped" (SampleMoves.h).
AnimGenPackage SampleWorld_PedAnimations();
// The swim strokes (the streamed archive's swim.ifp, the swim group's block).
inline constexpr const char* kSampleWorldSwimBlock = "swim";
AnimGenPackage SampleWorld_SwimAnimations();
// The motorbike riders' group (the streamed archive's bikes.ifp), streamed with the bike.
inline constexpr const char* kSampleWorldBikeBlock = "bikes";
AnimGenPackage SampleWorld_BikeAnimations();
// The weapons' groups (the streamed archive's colt45.ifp, shotgun.ifp, baseball.ifp,
// knife.ifp and the others of SampleWorld_WeaponGroups), each streamed before the weapon
// models whose lines name it.
std::vector<AnimGenPackage> SampleWorld_WeaponAnimations();
// The coach's passengers' group (coach.ifp): opening a front door, climbing in, getting out.
AnimGenPackage SampleWorld_CoachAnimations();

bool SampleWorld_Build(const StreamScrambleSettings& scramble, SampleWorld* out);
// The shipped touch-control layout (data/touchscreen.json): 640 x 480 reference units
// from the anchored screen edges; controls shown in different situations may overlap.
std::string SampleWorld_TouchLayoutFile();
// Writes the files into the data folder (folders made): the plain files, data.zip,
// models/vornix.img and the texture database's archives. False (message on standard error) on failure.
bool SampleWorld_Write(const SampleWorld& world, const std::string& dataFolder);

// A model's outline on the ground in its own space and its height (0: flat ground), for
// the radar's map tiles; false for a model the world does not have.
struct SampleWorldFootprint {
    float x0, y0, x1, y1, height;
};
bool SampleWorld_ModelFootprint(int32_t id, SampleWorldFootprint* out);

// The light of the town's street lamps ("vx_lamp"), as their model file carries it.
WorldgenLight SampleWorld_StreetLight();
// The other effects the models carry: the tall block's smoke from its roof hut, the sun
// glints at two opposite top corners of the glass block, the cash machine's use point where its
// user stands (in front of the machine, facing it), and the ped effect on the low wall's north
// side where a passer-by may stop and look over it.
WorldgenEffect SampleWorld_RoofSmoke();
std::vector<WorldgenEffect> SampleWorld_GlassGlints();
WorldgenEffect SampleWorld_CashMachineUsePoint();
WorldgenEffect SampleWorld_LowWallPedEffect();
