// The client as the run command starts it (headless, the sample world, the test server's
// spawn with the player seated in the sample car): the hook entries its start-up logs as
// left at their default (--verbose) are exactly the ones listed here, each with why. A
// change that connects a hook takes its entry out of the list; one that adds a hook the
// game leaves at its default lists it with its reason. docs/hook-registry.md.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// Each reason is printed when its listed entry turns out to be installed, so it should read as a
// plain claim about the game. When the claim stops holding, the hook needs connecting and its row
// has to go.
constexpr const char* kGamesOwn = "a seam for tests: its default is the game's own";
constexpr const char* kGoreAlwaysOn = "gore is always on, which is the default";
// The two literals join into one string, so the space that ends the first one keeps the words
// apart; the other split reasons rely on the same thing.
constexpr const char* kNoAttachedRecord = "the peds keep no attached record that could hand the first-person view "
                                          "to the head bone";
constexpr const char* kNoCraneRecords = "the game keeps no crane records (CraneList.h): nothing is ever tracked";
constexpr const char* kNoTrackedVehicle = "the game logic tracks no vehicle: its only state is the player record's "
                                          "play state (0 to 3), never 4";
constexpr const char* kNoDebugFocus = "the debug focus point is a debug switch that nothing in this game turns on";
// This reason covers the rotor's own table, while kPedsAttachedToNothing covers the camera's
// PedIsAttached. A change that attaches peds to entities touches both rows, and kNoAttachedRecord
// is worth rereading with them.
constexpr const char* kPedsHangOnNothing = "no ped hangs on another entity in this game: a rotor pushes every ped it "
                                           "strikes";
constexpr const char* kNoPedCounterByte = "the peds keep no counter byte: the orbit views' pitch pull that waits for "
                                          "it stays off";
constexpr const char* kPedsAttachedToNothing = "no ped is attached to another entity in this game";
constexpr const char* kCameraWaterAtZero = "the camera's water height is 0 in this game";
constexpr const char* kNoAreaFlags = "nothing sets the world's current-area flags: the boat's side view keeps its height";
// One reason stands for two entries, LevelListFlag and LevelMode, so it has to stay true of both.
constexpr const char* kEveryLevelZero = "nothing sets the world's level mode or level-list flag; every entity is of level 0, "
                                        "so the big-building lists of levels 1 and 2 stay empty";
constexpr const char* kNoDrawDistanceModels = "no model kind draws its clumps by a draw distance in this game";
constexpr const char* kNoFastReload = "the player record keeps no fast-reload flag: every reload takes its full "
                                      "time";
constexpr const char* kPartsSparedAlways = "the controls' setting that spares vehicle parts from the player's shots "
                                           "is on by default and no settings key of this game turns it off";
constexpr const char* kNoLooseTextures = "textures come from the dictionaries and the texture databases, never from "
                                         "loose files";
constexpr const char* kNoRemoteControlledCar = "no player is given a remote-controlled car in this game";
constexpr const char* kNoPedPassThrough = "the peds keep no pass-through entity: a ped passes through nothing it "
                                          "touches";

// A table's entries left at their default ({} for a table of one hook, {"*"} for every
// entry of the table).
struct LeftAtDefault {
    // Spelled exactly as the log prints it before the colon and space, class qualifier included. A
    // misspelt name fails twice: the logged hook counts as unlisted and the listed one as
    // installed.
    const char* table;
    // Each name must match the log's letter for letter, case included (both CeilingZ and blowUp
    // styles occur), and be a single word, since the log's entries are split at white space.
    std::vector<const char*> entries;
    // Shared by all the entries of the row. For a {"*"} row it is there for the reader only: the
    // test drops it and its failure message does not print it.
    const char* reason;
};

// A table may have several rows when its entries have different reasons, as CameraServices does.
// The order of the rows does not matter, but an entry listed twice would keep only the later row's
// reason.
const std::vector<LeftAtDefault> kLeftAtDefault = {
    // ---- Seams whose default is the game's own: tests give their own ----
    {"CameraServices", {"CeilingZ", "EntityOnScreen", "GroundZ", "LineOfSightClear", "ObjectsAndDummiesInRange",
     "SphereTouchesWorld", "WorldCeilingTest", "WorldLineTest"}, kGamesOwn},
    {"CAnimManager::BlockRemover", {}, kGamesOwn},
    {"CAnimManager::GroupClumpSource", {}, kGamesOwn},
    {"CAutomobile::ms_services", {"blowUp"}, kGamesOwn},
    {"CObject::ms_services", {"playScriptSound"}, kGamesOwn},
    {"CPed::ms_aimServices", {"weaponFlags"}, kGamesOwn},
    {"CPedDamageServices", {"reactToAttack"}, kGamesOwn},
    {"CPhysical::ms_staticObjectResponse", {}, kGamesOwn},
    {"CRubbishWorld", {"*"}, kGamesOwn},
    {"CVehiclePedServices", {"setObjective"}, kGamesOwn},
    {"CWeapon::ms_services", {"cameraMode", "cameraView", "playerControlledCamera"}, kGamesOwn},
    {"DebugDrawServices", {"DrawLine3D", "PrintDebugText", "SetRenderState"}, kGamesOwn},
    {"FileLoaderLinks", {"*"}, kGamesOwn},
    {"HudWorld", {"Camera", "Money", "ShowHudSetting", "WantedLevel"}, kGamesOwn},
    {"NetGameServices", {"*"}, kGamesOwn},
    {"PedCommentSink", {}, kGamesOwn},
    {"PedFootstepSink", {}, kGamesOwn},
    {"PlayerServices", {"HoldWidgetStillMs", "SwipeModeFlags", "SwipeWidget", "TouchLayoutControlMode",
     "TouchLayoutSize", "WidgetGetInput", "WidgetGetRect", "WidgetGetTouchCount", "WidgetGetTouchFlag",
     "WidgetGetValue", "WidgetIsDoubleTapped", "WidgetWasPressed"}, kGamesOwn},
    {"RendererServices", {"CameraView", "CurrentArea", "CurrentLevel", "FrameCounter", "Hour", "IsEntityOccluded",
     "IsEntityOnScreen", "IsEntityOnScreenComplex", "IsModelLoaded", "PendingRequests", "RequestModel",
     "StreamingDisabled"}, kGamesOwn},
    {"SpeedometerWorld", {"*"}, kGamesOwn},
    {"StreamingLinks", {"deleteFarAwayObjects", "getCamera", "handleLevelChange", "loadSplash",
     "requestModelsAround", "setClump"}, kGamesOwn},
    {"TextLabelWorld", {"*"}, kGamesOwn},
    {"TouchWorld", {"ActiveCameraMode", "CameraFollowsPlayer", "CannonFlag", "CannonValue", "CarZoomLevel",
     "FirstCameraMode", "HoldGameForEditor", "MenuOverlay", "NetGamePlaying", "ServerMenuFlag", "VoiceChat",
     "WeaponOverride", "WeaponsBlocked"}, kGamesOwn},
    {"VisibilityServices", {"CameraActiveMode", "CameraLodMultiplier"}, kGamesOwn},
    {"WeaponSoundAtSink", {}, kGamesOwn},
    {"WeatherServices", {"Random", "ScreenSize"}, kGamesOwn},

    // ---- Left at their default by what the game does ----
    {"CAutomobile::ms_services", {"playerRemoteVehicle"}, kNoRemoteControlledCar},
    {"CameraServices", {"PedAttachedHeadView"}, kNoAttachedRecord},
    {"CPhysical::ms_collisionHooks", {"pedIgnoredSlot"}, kNoPedPassThrough},
    {"CameraServices", {"PedCounterByte"}, kNoPedCounterByte},
    {"CameraServices", {"PedIsAttached"}, kPedsAttachedToNothing},
    {"CameraServices", {"WaterHeightForCamera"}, kCameraWaterAtZero},
    {"CameraServices", {"WorldCurrentAreaFlags"}, kNoAreaFlags},
    {"CPedDamageServices", {"goreOn"}, kGoreAlwaysOn},
    {"CRotorServices", {"pedIsAttached"}, kPedsHangOnNothing},
    {"CWeapon::ms_services", {"fastReload"}, kNoFastReload},
    {"CVehicleAIServices", {"isEntityInRecordList"}, kNoCraneRecords},
    {"FireServices", {"IsGameLogicHoldingVehicle"}, kNoTrackedVehicle},
    {"PlayerServices", {"DebugFocusPoint"}, kNoDebugFocus},
    {"RendererServices", {"LevelListFlag", "LevelMode"}, kEveryLevelZero},
    {"CVehiclePedServices", {"playerShotsSpareParts"}, kPartsSparedAlways},
    {"rw::Texture::setReadCallback", {}, kNoLooseTextures},
    {"VisibilityServices", {"VisibilityDistance"}, kNoDrawDistanceModels},
};

// "table.entry" (or "table") of every line the start-up logs.
std::set<std::string> LoggedDefaults(const std::string& log, bool* counted)
{
    // A set, so an entry logged twice counts once and the checks do not depend on the order of the
    // log.
    std::set<std::string> names;
    const std::string prefix = "[Debug]: hooks at their default: ";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // The count line is told apart by the colon right after "hooks"; the lines that name
        // defaults go on with " at their default" and do not match. The flag is only ever raised
        // here, so the caller must start it at false.
        if (line.rfind("[Debug]: hooks: ", 0) == 0)
            *counted = true;
        // rfind with position 0 tests only the start of the line, so the same words further along
        // in another message are not taken for an entry.
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = line.substr(prefix.size());
        // Looks for a colon followed by a space, so the double colon inside a name such as
        // CAutomobile::ms_services does not cut the table's name short.
        const size_t colon = rest.find(": ");
        // No entries follow: the line names a table of one hook, which is kept under its bare
        // name, as a row with {} is.
        if (colon == std::string::npos) {
            names.insert(rest);
            continue;
        }
        // Skips the colon and the space, then splits at white space. For "HudWorld: Camera Money"
        // the colon is at 8, the entries start at 10, and the names become "HudWorld.Camera" and
        // "HudWorld.Money".
        std::istringstream entries(rest.substr(colon + 2));
        for (std::string entry; entries >> entry;)
            names.insert(rest.substr(0, colon) + "." + entry);
    }
    return names;
}

// Compares the two lists both ways: what is logged must be listed, and what is listed must be
// logged. The checks are EXPECTs, so one run names every difference.
TEST(Client, LeavesNoHookAtItsDefaultButTheListedOnes)
{
    // The server has to be up before the client's arguments are built, because run.port is read
    // from it; a failed start ends the test here. The sixth field of the vehicle flag seats the
    // player, where runs that leave a car empty give five.
    ClientRun run{"client-wiring-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--spawn", "20,0,-20,1,0", "--vehicle", "400,3,-20,1,0,0"}));
    // The null sound device, as the test runs have it: the audio's own hooks go in only
    // when a device opens.
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string output = run.File("client.log");
    const std::string serverArg = "127.0.0.1:" + std::to_string(run.port);
    RunClientProgram({CLIENT_PATH, "--headless", "--size", "320x180", "--frames", "60", "--nick", "Wiring_Tester",
                      "--data-home", run.home.c_str(), "--server", serverArg.c_str(), "--verbose", nullptr},
                     output);
    std::ifstream file(output);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration. A log that cannot be opened gives an empty string, which the check on counted
    // then stops.
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bool counted = false;
    const std::set<std::string> logged = LoggedDefaults(log, &counted);
    // Without this, a client that failed early would log no defaults: the first loop would pass
    // with nothing to check and the second would blame every listed entry.
    ASSERT_TRUE(counted) << "the start-up logs no count of the hook entries:\n" << log;

    std::map<std::string, const char*> listed;  // "table.entry" or "table" -> reason
    std::set<std::string> wholeTables;
    for (const LeftAtDefault& left : kLeftAtDefault) {
        // A row with {} stands for the table itself, keyed by its bare name; the loop below then
        // has nothing to do for it.
        if (left.entries.empty())
            listed[left.table] = left.reason;
        for (const char* entry : left.entries) {
            // Made a std::string because comparing two const char pointers would compare
            // addresses, not text.
            if (std::string(entry) == "*")
                wholeTables.insert(left.table);
            else
                listed[std::string(left.table) + "." + entry] = left.reason;
        }
    }
    for (const std::string& name : logged) {
        // A bare name has no dot, so find gives npos and substr keeps the whole name.
        const std::string table = name.substr(0, name.find('.'));
        EXPECT_TRUE(listed.count(name) || wholeTables.count(table))
            << name << " is left at its default: install it in the game's wiring, or list it here with why";
    }
    // Catches rows gone stale: once the game installs a hook, its name leaves the log and its row
    // must leave the table.
    for (const auto& [name, reason] : listed)
        EXPECT_TRUE(logged.count(name)) << name << " (" << reason
                                        << ") is listed, but the running game installs it: take it out of the list";
    for (const std::string& table : wholeTables) {
        // One logged entry is enough to keep a {"*"} row. The dot added to the table's name stops
        // a longer table name that merely begins the same way from counting.
        const bool any = std::any_of(logged.begin(), logged.end(),
                                     [&](const std::string& name) { return name.rfind(table + ".", 0) == 0; });
        EXPECT_TRUE(any) << table << " is listed whole, but the running game installs all of it";
    }
}

}  // namespace
