// testserver: our stand-in for the game server, on 127.0.0.1. Accepts clients,
// logs what they send and runs until interrupted.
//
//   testserver [flags]   (testserver --help lists them)
// It lets clients join (challenge, join, session start with the hour and weather, spawn with
// the skin at X,Y,Z facing HEADING degrees when given; then the camera placed at X,Y,Z looking
// at TX,TY,TZ when asked; then vehicle 1 of MODEL made at X,Y,Z facing HEADING degrees, with
// the player put into SEAT (0 drives) when given) and logs everything else (a driver's
// record with its vehicle, position and health, an on-foot record with its position). With
// --seat-after the player is put into the vehicle's driver seat once its on-foot records
// show it METRES from where it spawned, so a test can walk and then drive in one visit;
// with --seat-at-rest once the vehicle's unoccupied records show it come to rest.
// With --pickup a pickup is made once the player spawned; each take the client reports is
// logged, and with --health-after-pickup answered by setting the player's health. The voice
// port (the game port plus 2) relays each voice client's frames to the others, as the game
// port relays each client's sync records and vehicle calls to the others. The player list's
// request is answered with each client's and scripted player's level and ping. With
// --voice-port the relay takes that port instead; with --live-feed feed lines come on
// standard input while it runs.

#include <atomic>
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <poll.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/skel/apple/Thread.h"
#include "tools/testserver/Cp1251Text.h"
#include "tools/testserver/DialogCall.h"
#include "tools/testserver/FullServer.h"
#include "tools/testserver/DriverSyncLog.h"
#include "tools/testserver/GuiJsonFeed.h"
#include "tools/testserver/JoinScript.h"
#include "tools/testserver/RemotePlayers.h"
#include "tools/testserver/SyncRelay.h"
#include "tools/testserver/TestServer.h"
#include "tools/testserver/VehicleScript.h"
#include "tools/testserver/VoiceRelay.h"
#include "transport/RakPeer.h"

namespace {

// Set by a signal delivered on any thread: a lock-free atomic, not a sig_atomic_t.
std::atomic<bool> gStop{false};
// First byte of the packets that carry screen messages. The main loop prints their text from the
// join script's list, so the general message log passes over them.
constexpr uint8_t kGuiJsonPacket = 252;
// Runs in signal context, where very little is allowed, so it only stores a flag; the main loop
// sees it before its next pass and shuts down in ordinary code.
void OnSignal(int) { gStop.store(true); }
// SIGUSR1: what has arrived is logged, then a line saying so.
std::atomic<bool> gDrain{false};
// Only the flag is stored here and the loop does the draining. Several signals that come before
// the loop looks fold into one drain.
void OnDrainSignal(int) { gDrain.store(true); }

// How near its player the client reports an empty vehicle (its unoccupied records).
constexpr float kClientUnoccupiedRange = 90.0f;

// The sender's vehicle is at rest when a record of it is still and at the place of the one
// before (the first record, sent as it is made, is still too, but before its fall); then the
// sender is put into its driver seat, once.
void SeatOnceAtRest(TestServer& server, uint16_t vehicle, const PeerAddress& sender, const float place[3],
                    const float speed[3], std::vector<std::pair<PeerAddress, std::array<float, 3>>>& last,
                    std::vector<PeerAddress>& seated)
{
    // Both limits hold for each axis on its own: a vehicle 0.004 off its last place on x counts as
    // unmoved, one 0.006 off does not.
    constexpr float kStill = 0.001f, kSamePlace = 0.005f;
    auto before = std::find_if(last.begin(), last.end(), [&](const auto& entry) { return entry.first == sender; });
    const std::array<float, 3> here = {place[0], place[1], place[2]};
    // A sender's first record has nothing to be compared with, so its place is kept and the
    // decision waits for the next one.
    if (before == last.end()) {
        last.emplace_back(sender, here);
        return;
    }
    bool atRest = true;
    for (int i = 0; i < 3; ++i)
        atRest = atRest && std::fabs(speed[i]) < kStill && std::fabs(here[i] - before->second[i]) < kSamePlace;
    // Renewed whether or not the vehicle is at rest. Without this, a vehicle that fell from its
    // first place would go on being compared with that place and the sender would not be seated.
    before->second = here;
    if (!atRest)
        return;
    // The caller looks in this list before it calls, so adding the sender here is what makes the
    // seating happen once.
    seated.push_back(sender);
    BitStream putIn;
    TestVehicle_WritePutIn(putIn, vehicle, 0);
    server.SendCall(kTestCallPutInVehicle, putIn, sender, 8);
    DebugLog("[Debug]: testserver: player put into vehicle %u at rest at %.2f,%.2f,%.2f\n", unsigned(vehicle), here[0],
             here[1], here[2]);
}

// Usage prints this text alone to standard error; --help prints it with kFlags to standard output.
// A new flag has to be added in three places: here, in kFlags and in main's chain of comparisons.
const char kUsage[] =
    "usage: testserver [--port N] [--voice-port N] [--protocol-settings FILE] [--secure-key FILE]\n"
    "                  [--password TEXT]\n"
    "                  [--echo-gui-json] [--hour H] [--weather W] [--camera X,Y,Z,TX,TY,TZ]\n"
    "                  [--spawn SKIN,X,Y,Z,HEADING] [--vehicle MODEL,X,Y,Z,HEADING[,SEAT]]\n"
    "                  [--seat-after METRES] [--seat-at-rest] [--pickup MODEL,TYPE,X,Y,Z]\n"
    "                  [--health-after-pickup H]\n"
    "                  [--weapon TYPE,AMMO] [--vehicle-colours C1,C2] [--light-sequence N]\n"
    "                  [--component ID]\n"
    "                  [--remove-component ID] [--checkpoint X,Y,Z,SIZE]\n"
    "                  [--map-icon SLOT,X,Y,Z,ICON,COLOUR,TYPE] [--call ID:HEX[/BITS]]\n"
    "                  [--dialog ID|STYLE|TITLE|FIRST|SECOND|BODY]\n"
    "                  [--calls-after METRES] [--gui-json SCREEN:JSON] [--feed FILE] [--live-feed]\n"
    "                  [--remote-player NAME,SKIN,X,Y,Z[:STEP;...]] [--text-draws N]\n"
    "                  [--player-id N] [--players N]\n"
    "                  [--full-server] [--crowd N] [--crowd-kind both|foot|cars] [--parked-vehicles N]\n"
    "                  [--parked-models A-B]\n";

// The ranges and defaults told here are plain text, not taken from the checks in main or from the
// option structs, so a changed limit has to be changed in both places.
const char kFlags[] =
    "Our stand-in for the game server on 127.0.0.1: lets clients join, spawns them and logs\n"
    "what they send, until interrupted.\n"
    "  --port N                  UDP port, 0 to 65535 (0 or none: a free one, printed at start)\n"
    "  --voice-port N            the voice relay's UDP port, 0 to 65535 (0: a free one; default the\n"
    "                            game port plus 2, the port a client's voice chat talks to, so two\n"
    "                            servers on ports 2 apart collide unless one is given another)\n"
    "  --protocol-settings FILE  the protocol settings (default config/protocol.json)\n"
    "  --secure-key FILE         the key of secured connections (none: plain connections)\n"
    "  --password TEXT           the server password clients must send\n"
    "  --echo-gui-json           GUI-JSON packets go back to their sender unchanged (not those\n"
    "                            setting \"o\" or \"c\", which the client would take for an open\n"
    "                            or a close)\n"
    "  --hour H                  the session's clock hour, 0 to 23 (default 12)\n"
    "  --weather W               the session's weather type, 0 to 255 (default 1)\n"
    "  --spawn SKIN,X,Y,Z,HEADING\n"
    "                            the player's skin, place and heading in degrees (default skin 20,\n"
    "                            the sample world's walker); given again, for the clients that join\n"
    "                            later, in turn (the last for the rest)\n"
    "  --camera X,Y,Z,TX,TY,TZ   asks the client to place the camera at X,Y,Z looking at TX,TY,TZ;\n"
    "                            sent when the player has spawned, and the view stays there until\n"
    "                            the server puts the camera behind the player again\n"
    "  --vehicle MODEL,X,Y,Z,HEADING[,SEAT]\n"
    "                            makes a vehicle of MODEL there once the player spawned, and seats\n"
    "                            the player in SEAT (0 drives) when given; given again, another\n"
    "                            vehicle each time (ids 1, 2, ...)\n"
    "  --vehicle-colours C1,C2   the two colour numbers, 0 to 255 (default 1,1), of the --vehicle\n"
    "                            given last before it (the first one when none)\n"
    "  --light-sequence N        the light sequence index, 0 to 255, of the --vehicle given last\n"
    "                            before it: below 5 the car flashes its lights in that sequence\n"
    "                            from its create on (default 0, the first: one headlight, then the\n"
    "                            other, 100 ms each), 5 and above no sequence\n"
    "  --component ID            fits car modification ID (0 to 65535) with the vehicle's create;\n"
    "                            may be given more than once\n"
    "  --remove-component ID     takes car modification ID off the vehicle right after its create\n"
    "  --seat-after METRES       seats the player in the vehicle's driver seat once its on-foot\n"
    "                            records are METRES from where it spawned\n"
    "  --seat-at-rest            seats the player in the vehicle's driver seat once two of its\n"
    "                            unoccupied records in a row show it at rest where it landed, so\n"
    "                            that what follows the seat does not hang on the frame the seat\n"
    "                            reaches the client; the client reports only a vehicle within 90 m\n"
    "                            of its player, so a spawn farther from the vehicle is refused\n"
    "  --pickup MODEL,TYPE,X,Y,Z makes a pickup of MODEL and TYPE there (slot 0) once the player\n"
    "                            spawned\n"
    "  --health-after-pickup H   sets the player's health to H each time it reports a pickup taken\n"
    "  --weapon TYPE,AMMO        gives the player the weapon TYPE (0 to 46) with AMMO once it spawned\n"
    "  --checkpoint X,Y,Z,SIZE   sets the checkpoint there (size above 0, at most 100) once the player\n"
    "                            spawned\n"
    "  --map-icon SLOT,X,Y,Z,ICON,COLOUR,TYPE\n"
    "                            puts map icon SLOT (0 to 99) there once the player spawned: radar\n"
    "                            sprite ICON (0 to 63), COLOUR in hex (RRGGBBAA), TYPE 0 to 3\n"
    "  --call ID:HEX[/BITS]      sends server call ID (0 to 255) with the parameter bytes HEX\n"
    "                            (hexadecimal, two digits a byte, none for no parameters; up to the\n"
    "                            2 MiB or so the transport sends in one message) once the player\n"
    "                            spawned, after the flags above; BITS, when given, sends only that\n"
    "                            many of their bits (within the last byte); may be given more than\n"
    "                            once, the calls go in order (e.g. --call 18:f4010000 gives 500 money)\n"
    "  --dialog ID|STYLE|TITLE|FIRST|SECOND|BODY\n"
    "                            sends the server dialog (call 61) with the calls of --call, in\n"
    "                            the order given: dialog id 0 to 65535, style 0 to 255 (0 message,\n"
    "                            1 and 3 input, 2 list, 4 table, 5 table under a header row), the\n"
    "                            title, the buttons' texts (each at most 255 bytes in Windows-1251)\n"
    "                            and the body; in the texts \\n is a new line, \\t a tab, \\| a bar\n"
    "                            and \\\\ a backslash (docs/test-server.md)\n"
    "  --calls-after METRES      the --call calls wait until the player's on-foot records are\n"
    "                            METRES from where it spawned (once per player)\n"
    "  --gui-json SCREEN:JSON    sends the screen (0 to 255) this GUI-JSON text once the player\n"
    "                            spawned, its bytes as given (the game's texts are Windows-1251);\n"
    "                            may be given more than once, sent in order. E.g. the taxi order\n"
    "                            screen: --gui-json '17:{\"o\":1,\"pl\":\"Kestrel\",\"m\":900,\"ca\":0,\n"
    "                            \"p\":[37,52,80,33,48,75,30,45,70],\"x\":0,\"y\":0,\"f\":1,\"s\":0}'\n"
    "  --feed FILE               GUI-JSON (and server calls) sent at set times after each player\n"
    "                            spawned, or GUI-JSON in answer to a screen's message\n"
    "                            (docs/test-server.md); each\n"
    "                            message received is printed as text either way\n"
    "  --live-feed               reads feed lines from standard input while it runs: an `at\n"
    "                            SECONDS` line is sent SECONDS after it is read to each client that\n"
    "                            has spawned, an `on` line answers from then on; a line the feed\n"
    "                            would refuse is logged and skipped\n"
    "  --remote-player NAME,SKIN,X,Y,Z[:STEP;...]\n"
    "                            another player the server plays, from X,Y,Z through the steps\n"
    "                            walk X,Y,Z; car MODEL,X,Y,Z,HEADING; enter; drive X,Y,Z[,SPEED];\n"
    "                            exit; wait SECONDS; again; score LEVEL,PING (its level and ping\n"
    "                            in the player list) (docs/test-server.md); may be given more\n"
    "                            than once\n"
    "  --text-draws N            shows N text draws (0 to 4096) once the player spawned: boxed,\n"
    "                            outlined lines of about twenty letters over the whole canvas\n"
    "                            (a server's load of them, for measuring the client)\n"
    "  --player-id N             the first client's player id, 0 to 1003 (default 7); later ones\n"
    "                            take the next free ones\n"
    "  --players N               the session starts wait until N clients (1 to 100) have joined,\n"
    "                            then go to all of them together\n"
    "  --full-server             stages a full server for each client once it spawned: a crowd of\n"
    "                            150 remote players (--crowd) walking, running and driving about the\n"
    "                            town, 505 parked server vehicles (--parked-vehicles), and the\n"
    "                            players, objects, pickups, 3D labels, text draws and gang zones filled\n"
    "                            to the client's limits, with one id past each (docs/test-server.md)\n"
    "  --crowd N                 the remote players moving about the town, 0 to 504 (ids from 500\n"
    "                            on, after the --remote-player ones; their cars from 100 on)\n"
    "  --crowd-kind both|foot|cars  the crowd half on foot and half driving (the default), all on\n"
    "                            foot (half walking, half running) or all driving\n"
    "  --parked-vehicles N       server vehicles parked round the town, 0 to 1000 (ids 1000 on), then\n"
    "                            one with the id past the pool's (2000)\n"
    "  --parked-models A-B       the parked vehicles' models: A, A + 1 ... B, then A again (default\n"
    "                            400-400, the sample town's sedan)\n"
    "  -h, --help                this text\n";

// The live feed's lines that came on standard input, each added as it is whole.
void ReadLiveFeed(GuiJsonFeed& feed, std::string& pending, double now)
{
    // The poll below has a timeout of 0 and read is called only when poll reports input, so a
    // silent standard input does not hold up the server's loop.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (poll(&in, 1, 0) > 0 && (in.revents & POLLIN)) {
        char buffer[65536];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            break;  // the end: no more lines, the server runs on
        // The buffer belongs to the caller and outlives the call, because a line may arrive in
        // pieces over several passes.
        pending.append(buffer, static_cast<size_t>(n));
    }
    // Takes whole lines off the front, one at a time. The erase runs after a refused line too, so
    // a bad line does not block those behind it. With lines a and b and an unfinished c waiting, a
    // and b are handed over and c stays until its newline comes.
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        std::string problem;
        if (feed.AddLive(pending.substr(0, end), now, &problem))
            DebugLog("[Debug]: testserver: live feed line taken\n");
        else
            DebugLog("[Error]: testserver: live feed: %s\n", problem.c_str());
    }
}

// Gives main its exit status for a command line it refuses: 2, as against 1 when the server cannot
// be set up and 0 after a normal stop.
int Usage() {
    std::fprintf(stderr, "%s(testserver --help lists the flags)\n", kUsage);
    return 2;
}

}  // namespace

// Works in four stages: reads the flags into option structs, checks the ones that depend on one
// another, starts the server and registers its handlers, then loops until a signal. Checks that
// need more than one flag wait until the parsing is over, so those flags may come in any order;
// order does matter for repeated flags and for the ones that apply to the --vehicle before them.
int main(int argc, char** argv) {
    TestServerOptions options;
    // Relative to the working directory, so without --protocol-settings the program has to be run
    // from the directory that holds config.
    std::string settingsPath = "config/protocol.json";
    std::string secureKey;
    JoinScriptOptions joinOptions;
    float seatAfter = -1.0f;  // metres walked before the driver seat; below 0 never
    bool seatAtRest = false;
    bool liveFeed = false;
    int voicePort = -1;  // below 0: the game port plus 2
    float callsAfter = -1.0f;  // metres walked before the --call calls; below 0 right at the spawn
    float healthAfterPickup = -1.0f;  // below 0: the health is left alone
    // Empty means there is no feed at all. --feed fills it from a file, and --live-feed makes an
    // empty one later if no file was given.
    std::optional<GuiJsonFeed> feed;
    std::vector<RemotePlayerPlan> remotePlayers;
    bool spawnGiven = false;
    size_t colouredVehicle = 0;  // the --vehicle that --vehicle-colours paints: 0 the first
    FullServerOptions fullServer;
    // Below 0 means the flag was not given, which is how --full-server knows whether it may put in
    // its own number.
    int crowdGiven = -1, parkedGiven = -1;
    FullServer::CrowdKind crowdKind = FullServer::CrowdKind::Both;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s%s", kUsage, kFlags);
            return 0;
        }
        if (arg == "--echo-gui-json") {
            joinOptions.echoGuiJson = true;
            continue;
        }
        if (arg == "--seat-at-rest") {
            seatAtRest = true;
            continue;
        }
        if (arg == "--live-feed") {
            liveFeed = true;
            continue;
        }
        if (arg == "--full-server") {
            fullServer.fillPools = true;
            // The two flags work in either order. After --crowd 20 the 150 is not put in, as
            // crowdGiven is 20 by then; before it, the 150 is put in and then overwritten by the
            // 20.
            if (crowdGiven < 0) fullServer.crowd = 150;
            if (parkedGiven < 0) fullServer.parkedVehicles = 505;
            continue;
        }
        // Each flag compared below takes a value, so flags that stand alone have to be handled
        // above this line; placed below, one would swallow the argument after it. A flag that
        // comes last without its value ends in the usage text.
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value, &end, 10);
            if (!end || *end || port < 0 || port > 65535) return Usage();
            options.port = static_cast<uint16_t>(port);
        } else if (arg == "--voice-port") {
            char* end = nullptr;
            const long port = std::strtol(value, &end, 10);
            // Comparing end with value refuses an empty text, which strtol would turn into 0, and
            // 0 here asks for a free port.
            if (end == value || *end || port < 0 || port > 65535) return Usage();
            voicePort = static_cast<int>(port);
        } else if (arg == "--protocol-settings") {
            settingsPath = value;
        } else if (arg == "--secure-key") {
            secureKey = value;
        } else if (arg == "--password") {
            options.password = value;
        } else if (arg == "--camera") {
            float v[6];
            // Catches whatever follows the last number. Six numbers alone convert 6 items,
            // 1,2,3,4,5,6x converts 7 and five numbers convert 5, so the last two are refused. The
            // other sscanf lists below use a tail in the same way.
            char tail = 0;
            if (std::sscanf(value, "%f,%f,%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
                return Usage();
            // sscanf reads nan and inf as numbers, and a nan gets past both comparisons because
            // each of them comes out false, so isfinite is what keeps it out.
            for (int k = 0; k < 6; ++k)
                if (!std::isfinite(v[k]) || v[k] < -4000.0f || v[k] > 4000.0f) return Usage();
            joinOptions.placeCamera = true;
            std::copy(v, v + 3, joinOptions.cameraFrom);
            std::copy(v + 3, v + 6, joinOptions.cameraAt);
        } else if (arg == "--spawn") {
            int skin = 0;
            float v[4];
            char tail = 0;
            if (std::sscanf(value, "%d,%f,%f,%f,%f%c", &skin, &v[0], &v[1], &v[2], &v[3], &tail) != 5)
                return Usage();
            // The heading is the fourth number and goes through the same bounds as the
            // coordinates, so 360 or -90 pass and are kept as given.
            for (int k = 0; k < 4; ++k)
                if (!std::isfinite(v[k]) || v[k] < -4000.0f || v[k] > 4000.0f) return Usage();
            // The first --spawn overwrites the default place and the ones after it queue up for
            // later clients. A flag has to tell them apart, because the default values look like
            // any given spawn.
            if (spawnGiven) {
                joinOptions.laterSpawns.push_back({skin, v[0], v[1], v[2], v[3]});
                continue;
            }
            spawnGiven = true;
            joinOptions.spawnSkin = skin;
            joinOptions.spawnX = v[0];
            joinOptions.spawnY = v[1];
            joinOptions.spawnZ = v[2];
            joinOptions.spawnHeading = v[3];
        } else if (arg == "--vehicle") {
            int model = 0, seat = -1;
            float v[4];
            char tail = 0;
            // The form with a seat is tried first, and the text is read again without one if that
            // does not fit. 400,1,2,3,90,0 gives seat 0 and 400,1,2,3,90 leaves the seat at -1.
            // 400,1,2,3,90,x fits neither form, since its last comma lands in tail on the second
            // try.
            const bool seated =
                std::sscanf(value, "%d,%f,%f,%f,%f,%d%c", &model, &v[0], &v[1], &v[2], &v[3], &seat, &tail) == 6;
            if (!seated && std::sscanf(value, "%d,%f,%f,%f,%f%c", &model, &v[0], &v[1], &v[2], &v[3], &tail) != 5)
                return Usage();
            if (model < 0 || model > 19999 || (seated && (seat < 0 || seat > 8))) return Usage();
            for (int k = 0; k < 4; ++k)
                if (!std::isfinite(v[k]) || v[k] < -4000.0f || v[k] > 4000.0f) return Usage();
            // The first is the vehicle the other flags speak of; the others are made after it.
            TestVehicle* made = &joinOptions.vehicle;
            if (joinOptions.createVehicle) {
                // A seat is taken only on the first vehicle, so an extra one with a seat is
                // refused, and so is an extra one beyond a hundred.
                if (seated || joinOptions.moreVehicles.size() >= 100) return Usage();
                joinOptions.moreVehicles.emplace_back();
                made = &joinOptions.moreVehicles.back();
                // The size already counts the new entry, so the first extra vehicle gets id 2 and
                // the second id 3.
                made->id = static_cast<uint16_t>(joinOptions.moreVehicles.size() + 1);
            }
            // Set only after the test above, which uses it to tell the first vehicle from the
            // later ones.
            joinOptions.createVehicle = true;
            made->model = model;
            made->x = v[0];
            made->y = v[1];
            made->z = v[2];
            made->heading = v[3];
            made->seat = seated ? seat : -1;
            // Renewed for each vehicle, so that the colours and light sequence given next go to
            // this one. For the first vehicle the list is still empty, which gives 0.
            colouredVehicle = joinOptions.moreVehicles.size();
        } else if (arg == "--vehicle-colours") {
            int c1 = 0, c2 = 0;
            char tail = 0;
            if (std::sscanf(value, "%d,%d%c", &c1, &c2, &tail) != 2 || c1 < 0 || c1 > 255 || c2 < 0 || c2 > 255)
                return Usage();
            // Index 0 is the first vehicle, kept apart from the list, and n is moreVehicles[n -
            // 1]: after three --vehicle flags the index is 2 and the third one is painted. Before
            // any --vehicle the colours go to the first, and they stay there, since --vehicle does
            // not write colours.
            TestVehicle& coloured =
                colouredVehicle == 0 ? joinOptions.vehicle : joinOptions.moreVehicles[colouredVehicle - 1];
            coloured.colour1 = static_cast<uint8_t>(c1);
            coloured.colour2 = static_cast<uint8_t>(c2);
        } else if (arg == "--light-sequence") {
            char* end = nullptr;
            const long index = std::strtol(value, &end, 10);
            if (!end || *end || end == value || index < 0 || index > 255) return Usage();
            TestVehicle& lit = colouredVehicle == 0 ? joinOptions.vehicle : joinOptions.moreVehicles[colouredVehicle - 1];
            lit.lightSequence = static_cast<uint32_t>(index);
        } else if (arg == "--component" || arg == "--remove-component") {
            char* end = nullptr;
            const long id = std::strtol(value, &end, 10);
            if (!end || *end || id < 0 || id > 65535) return Usage();
            // Fitted components add up in a list, while the one to remove is a single number, so
            // the last --remove-component given counts.
            if (arg == "--component")
                joinOptions.vehicleTrailer.components.push_back(static_cast<uint16_t>(id));
            else
                joinOptions.removeComponent = static_cast<int32_t>(id);
        } else if (arg == "--call") {
            TestServerCall scripted;
            if (!JoinScript::ParseCall(value, &scripted)) return Usage();
            // --call and --dialog fill the same list, so they go out in the order they stand on
            // the command line.
            joinOptions.callsAfterSpawn.push_back(std::move(scripted));
        } else if (arg == "--dialog") {
            std::string problem;
            std::optional<TestServerCall> dialog = TestServer_ParseDialog(value, &problem);
            if (!dialog) {
                std::fprintf(stderr, "testserver: --dialog: %s\n", problem.c_str());
                return 2;
            }
            joinOptions.callsAfterSpawn.push_back(std::move(*dialog));
        } else if (arg == "--seat-after" || arg == "--calls-after") {
            char* end = nullptr;
            // A reference, so the number lands in the chosen variable before it is checked. The
            // range test is written negated because no comparison holds for a nan, which is
            // thereby refused as well.
            float& metres = arg == "--seat-after" ? seatAfter : callsAfter;
            metres = std::strtof(value, &end);
            if (!end || *end || !(metres >= 0.0f && metres <= 4000.0f)) return Usage();
        } else if (arg == "--pickup") {
            int model = 0, type = 0;
            float v[3];
            char tail = 0;
            if (std::sscanf(value, "%d,%d,%f,%f,%f%c", &model, &type, &v[0], &v[1], &v[2], &tail) != 5)
                return Usage();
            if (model < 0 || model > 19999 || type < 0 || type > 255) return Usage();
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(v[k]) || v[k] < -4000.0f || v[k] > 4000.0f) return Usage();
            joinOptions.createPickup = true;
            joinOptions.pickupModel = model;
            joinOptions.pickupType = type;
            joinOptions.pickupX = v[0];
            joinOptions.pickupY = v[1];
            joinOptions.pickupZ = v[2];
        } else if (arg == "--weapon") {
            unsigned type = 0, ammo = 0;
            char tail = 0;
            // %u accepts a minus sign and wraps the number, so -1 becomes 4294967295; the upper
            // limits are what refuse it.
            if (std::sscanf(value, "%u,%u%c", &type, &ammo, &tail) != 2 || type > 46 || ammo > 99999)
                return Usage();
            joinOptions.giveWeapon = true;
            joinOptions.weaponType = type;
            joinOptions.weaponAmmo = ammo;
        } else if (arg == "--checkpoint") {
            float v[4];
            char tail = 0;
            if (std::sscanf(value, "%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return Usage();
            // Stops at the three coordinates, because the size has tighter bounds of its own just
            // below.
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(v[k]) || v[k] < -4000.0f || v[k] > 4000.0f) return Usage();
            if (!(v[3] > 0.0f && v[3] <= 100.0f)) return Usage();
            joinOptions.setCheckpoint = true;
            std::copy(v, v + 4, joinOptions.checkpoint);
        } else if (arg == "--map-icon") {
            unsigned slot = 0, icon = 0, type = 0;
            // Wider than the 32 bits it ends up in, so that where long has 64 bits a colour of
            // more than eight hex digits is seen and refused instead of being cut down.
            unsigned long colour = 0;
            float v[3];
            char tail = 0;
            if (std::sscanf(value, "%u,%f,%f,%f,%u,%lx,%u%c", &slot, &v[0], &v[1], &v[2], &icon, &colour, &type,
                            &tail) != 7)
                return Usage();
            if (slot > 99 || icon > 63 || type > 3 || colour > 0xFFFFFFFFul) return Usage();
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(v[k]) || v[k] < -4000.0f || v[k] > 4000.0f) return Usage();
            joinOptions.setMapIcon = true;
            joinOptions.mapIconSlot = static_cast<uint8_t>(slot);
            joinOptions.mapIcon = static_cast<uint8_t>(icon);
            joinOptions.mapIconType = static_cast<uint8_t>(type);
            joinOptions.mapIconColour = static_cast<uint32_t>(colour);
            std::copy(v, v + 3, joinOptions.mapIconAt);
        } else if (arg == "--text-draws") {
            char* end = nullptr;
            const long count = std::strtol(value, &end, 10);
            if (end == value || *end || count < 0 || count > 4096) return Usage();
            joinOptions.textDraws = static_cast<int>(count);
        } else if (arg == "--gui-json") {
            char* end = nullptr;
            const long screen = std::strtol(value, &end, 10);
            // strtol stops at the first character that is not a digit, and that has to be the
            // colon. 17:{"o":1} gives screen 17, and all that follows the first colon is the text,
            // later colons included. An empty text is refused.
            if (end == value || *end != ':' || screen < 0 || screen > 255 || end[1] == '\0') return Usage();
            joinOptions.guiJsonAfterSpawn.emplace_back(static_cast<uint16_t>(screen), std::string(end + 1));
        } else if (arg == "--feed") {
            std::string problem;
            // A feed that cannot be loaded gives no value and leaves the reason in problem. A
            // second --feed replaces the first; the two are not joined.
            feed = GuiJsonFeed::Load(value, &problem);
            if (!feed) {
                std::fprintf(stderr, "testserver: --feed %s: %s\n", value, problem.c_str());
                return 2;
            }
        } else if (arg == "--remote-player") {
            std::string problem;
            std::optional<RemotePlayerPlan> plan = RemotePlayerPlan::Parse(value, &problem);
            if (!plan) {
                std::fprintf(stderr, "testserver: --remote-player %s: %s\n", value, problem.c_str());
                return 2;
            }
            // Kept in the order given. How many there are later decides where the crowd's player
            // ids begin and how large the crowd may be.
            remotePlayers.push_back(std::move(*plan));
        } else if (arg == "--parked-models") {
            int first = 0, last = 0;
            char tail = 0;
            // The format takes the dash as the separator, so 400-405 gives 400 and 405 and not a
            // negative second number. Equal ends are allowed and mean one model; a falling range
            // is refused.
            if (std::sscanf(value, "%d-%d%c", &first, &last, &tail) != 2 || first < 0 || last < first || last > 19999)
                return Usage();
            fullServer.firstParkedModel = first;
            fullServer.lastParkedModel = last;
        } else if (arg == "--crowd-kind") {
            const std::string kind = value;
            if (kind == "both") crowdKind = FullServer::CrowdKind::Both;
            else if (kind == "foot") crowdKind = FullServer::CrowdKind::OnFoot;
            else if (kind == "cars") crowdKind = FullServer::CrowdKind::Driving;
            else return Usage();
        } else if (arg == "--crowd" || arg == "--parked-vehicles") {
            char* end = nullptr;
            const long number = std::strtol(value, &end, 10);
            // One branch serves both flags: this picks the limit, the variable that remembers the
            // flag was given and the option that is set.
            const bool crowd = arg == "--crowd";
            if (end == value || *end || number < 0 || number > (crowd ? FullServer::kMaxCrowd : FullServer::kMaxParked))
                return Usage();
            (crowd ? crowdGiven : parkedGiven) = static_cast<int>(number);
            (crowd ? fullServer.crowd : fullServer.parkedVehicles) = static_cast<int>(number);
        } else if (arg == "--player-id" || arg == "--players") {
            char* end = nullptr;
            const long number = std::strtol(value, &end, 10);
            const bool id = arg == "--player-id";
            // Id 0 is a valid player, but a start has to wait for at least one client, hence the
            // two lower limits.
            if (!end || *end || number < (id ? 0 : 1) || number > (id ? 1003 : 100)) return Usage();
            if (id)
                joinOptions.playerId = static_cast<uint16_t>(number);
            else
                joinOptions.playersToStart = static_cast<size_t>(number);
        } else if (arg == "--health-after-pickup") {
            char* end = nullptr;
            healthAfterPickup = std::strtof(value, &end);
            if (!end || *end || !(healthAfterPickup >= 0.0f && healthAfterPickup <= 1000.0f)) return Usage();
        } else if (arg == "--hour" || arg == "--weather") {
            char* end = nullptr;
            const long number = std::strtol(value, &end, 10);
            // Both limits fit in a byte, so the cast below loses nothing.
            const long limit = arg == "--hour" ? 23 : 255;
            if (!end || *end || number < 0 || number > limit) return Usage();
            (arg == "--hour" ? joinOptions.hour : joinOptions.weather) = static_cast<uint8_t>(number);
        } else {
            return Usage();
        }
    }
    // Seating needs the vehicle, made without a seat of its own.
    if ((seatAfter >= 0.0f || seatAtRest) && (!joinOptions.createVehicle || joinOptions.vehicle.seat >= 0))
        return Usage();
    // Both ways of seating mark clients in the same list and whichever came first would shut the
    // other out, so only one may be asked for.
    if (seatAfter >= 0.0f && seatAtRest) return Usage();
    // The client reports an empty vehicle only within its unoccupied range of its player, so
    // a seat at rest for a player spawned farther off would wait for records that never come.
    if (seatAtRest) {
        // Later spawns are checked as well as the first, since a client at any of them would be
        // the one left waiting. Height is part of the distance: a vehicle 60 m along x and 80 m
        // along y from a spawn is 100 m away and is refused, while one at exactly 90 m is allowed.
        std::vector<std::array<float, 3>> spawns = {{joinOptions.spawnX, joinOptions.spawnY, joinOptions.spawnZ}};
        for (const JoinScriptOptions::Spawn& later : joinOptions.laterSpawns)
            spawns.push_back({later.x, later.y, later.z});
        for (const std::array<float, 3>& at : spawns) {
            const float dx = at[0] - joinOptions.vehicle.x, dy = at[1] - joinOptions.vehicle.y,
                        dz = at[2] - joinOptions.vehicle.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > kClientUnoccupiedRange) {
                std::fprintf(stderr,
                             "testserver: --seat-at-rest needs the vehicle within %.0f m of the spawn at "
                             "%.2f,%.2f,%.2f (the client reports no vehicle farther from its player)\n",
                             kClientUnoccupiedRange, at[0], at[1], at[2]);
                return 2;
            }
        }
    }
    // Calls held back for a walk are sent from the on-foot records, not at the spawn.
    std::vector<TestServerCall> callsAfterWalk;
    // The swap leaves the join script's list empty, so none of these go out at the spawn; dialogs
    // wait too, being in the same list. With nothing to hold back, the flag is refused.
    if (callsAfter >= 0.0f) {
        if (joinOptions.callsAfterSpawn.empty()) return Usage();
        callsAfterWalk.swap(joinOptions.callsAfterSpawn);
    }

    ProtocolSettings settings;
    if (!ProtocolSettings::Load(settingsPath.c_str(), &settings)) return 1;
    // The join challenge: any value serves; a fresh one per run.
    options.acceptanceValue = static_cast<uint32_t>(std::time(nullptr)) * 2654435761u;
    // The transport sends this value in its acceptance and the join script has to hold the same
    // one. The factor above is odd, so different seconds give different values even though the
    // product wraps at 32 bits.
    joinOptions.acceptanceValue = options.acceptanceValue;
    TestServer server(settings);
    // Has to come before Start, because a key is refused once the peer is active.
    if (!secureKey.empty() && !server.LoadSecureKey(secureKey.c_str())) return 1;
    if (!server.Start(options)) {
        DebugLog("[Error]: testserver: cannot listen on 127.0.0.1:%u\n", options.port);
        return 1;
    }
    DebugLog("[Debug]: testserver: listening on 127.0.0.1:%u%s\n", server.Port(),
             secureKey.empty() ? "" : " with secured connections");
    // The voice port beside the game port, where the clients' voice chat talks, unless
    // given: voice frames go from each client to the others.
    VoiceRelay voice;
    // Worked out as a long so that a game port near the top does not wrap: 65534 + 2 is 65536,
    // which the test below turns down, where 16 bits would have made it port 0.
    const long voiceAt = voicePort >= 0 ? voicePort : long{server.Port()} + 2;
    // A voice port that cannot be had is logged and the server runs on without voice, unlike the
    // game port, whose failure ends the program.
    if (voiceAt <= 65535 && voice.Start(static_cast<uint16_t>(voiceAt)))
        DebugLog("[Debug]: testserver: voice relay on 127.0.0.1:%u\n", voice.Port());
    else
        DebugLog("[Error]: testserver: no voice relay on port %ld\n", voiceAt);

    // Every call is logged; a few are answered.
    const auto logCall = [&server](const ReceivedCall& call) {
        DebugLog("[Debug]: testserver: %s:%u called %u with %u bits\n",
                 server.Peer().AddressToText(call.sender.binaryAddress), call.sender.port, call.id, call.bitCount);
    };
    // The plain log goes in for each id first and the special handlers below replace it for
    // theirs, so this loop has to stay ahead of them. The counter is an int because an 8-bit one
    // would not reach 256, and it starts at 1 because RegisterCall ignores id 0.
    for (int id = 1; id < 256; ++id)
        server.RegisterCall(static_cast<uint8_t>(id), logCall);
    // The action call: its sub-code, and a player's id after it when one follows.
    server.RegisterCall(kTestCallAction, [logCall](const ReceivedCall& call) {
        // This handler took the plain log's place for its id, so it calls the log itself to keep
        // the line with sender and size. The death, damage and player list handlers do the same.
        logCall(call);
        // Built from whole bytes, so padding bits after the last real one count as data. There are
        // at most seven, too few to pass for a 16-bit id.
        BitStream in(call.parameters.data(), static_cast<int>(call.parameters.size()), false);
        uint32_t subCode = 0;
        uint16_t player = 0;
        if (!BitStream_ReadU32(in, &subCode)) {
            DebugLog("[Debug]: testserver: an action call without its sub-code\n");
            return;
        }
        // The id is optional, so a failed read is no error here; it means that the action came
        // without a player.
        if (BitStream_ReadU16(in, &player))
            DebugLog("[Debug]: testserver: action %u with player %u\n", subCode, unsigned(player));
        else
            DebugLog("[Debug]: testserver: action %u\n", subCode);
    });
    // The death call: its reason (the weapon or cause) and the killer's id.
    server.RegisterCall(kTestCallDeath, [logCall](const ReceivedCall& call) {
        logCall(call);
        BitStream in(call.parameters.data(), static_cast<int>(call.parameters.size()), false);
        uint8_t reason = 0;
        uint16_t killer = 0;
        // The fields are read in the order they were sent, and && stops at the first one missing,
        // so both values are known to have been read when they are logged.
        if (BitStream_ReadU8(in, &reason) && BitStream_ReadU16(in, &killer))
            DebugLog("[Debug]: testserver: player died of %u, killer %u\n", unsigned(reason), unsigned(killer));
        else
            DebugLog("[Debug]: testserver: a death call without its reason and killer\n");
    });
    // The damage call: a hit between the sender and another player.
    server.RegisterCall(kTestCallDamage, [logCall](const ReceivedCall& call) {
        logCall(call);
        BitStream in(call.parameters.data(), static_cast<int>(call.parameters.size()), false);
        uint8_t taken = 0;
        uint16_t player = 0;
        uint32_t amountBits = 0, weapon = 0, part = 0;
        // The direction takes a single bit and the other fields follow it in exactly this order.
        // The first read that fails ends the chain, and the call is logged as cut short with none
        // of its values used.
        if (!in.ReadBits(&taken, 1, true) || !BitStream_ReadU16(in, &player) || !BitStream_ReadU32(in, &amountBits) ||
            !BitStream_ReadU32(in, &weapon) || !BitStream_ReadU32(in, &part)) {
            DebugLog("[Debug]: testserver: a damage call cut short\n");
            return;
        }
        float amount = 0.0f;
        // The amount travels as the raw bits of a float. Copying them keeps the value: 0x41200000
        // is 10.0, where converting the integer would give more than a thousand million.
        std::memcpy(&amount, &amountBits, sizeof amount);
        DebugLog("[Debug]: testserver: damage %s player %u: %.1f of weapon %u on part %u\n",
                 taken ? "from" : "to", unsigned(player), double(amount), unsigned(weapon), unsigned(part));
    });
    // Unlike the handlers before it, this one leaves out the plain log line and writes its own
    // with the slot.
    server.RegisterCall(kTestCallPickupTaken, [&server, healthAfterPickup](const ReceivedCall& call) {
        BitStream in(call.parameters.data(), static_cast<int>(call.parameters.size()), false);
        uint32_t slot = 0;
        if (!BitStream_ReadU32(in, &slot)) {
            DebugLog("[Debug]: testserver: a pickup-taken call without its slot\n");
            return;
        }
        DebugLog("[Debug]: testserver: pickup %u taken\n", slot);
        // Below 0 is the default and means that a take is only logged; 0 itself is a health that
        // can be set.
        if (healthAfterPickup < 0.0f) return;
        BitStream health;
        uint32_t bits = 0;
        // Sent as the float's raw bits, the reverse of how the damage amount is read above.
        std::memcpy(&bits, &healthAfterPickup, sizeof bits);
        BitStream_WriteU32(health, bits);
        server.SendCall(kTestCallSetHealth, health, call.sender, 8);
        DebugLog("[Debug]: testserver: health set to %.1f\n", healthAfterPickup);
    });
    // The crowd after the scripted remote players, within the player ids left.
    const uint16_t firstCrowdId = static_cast<uint16_t>(RemotePlayers::kFirstPlayerId + remotePlayers.size());
    // Scripted players and the crowd share one limit: with 4 scripted players, a crowd asked for
    // at the full limit is cut by 4. This and the first crowd id have to be worked out before the
    // loop below puts the crowd's plans into the same list, because its size changes then.
    fullServer.crowd = std::min(fullServer.crowd, FullServer::kMaxCrowd - static_cast<int>(remotePlayers.size()));
    // Negative only when the scripted players alone are over the limit, which no smaller crowd
    // could mend.
    if (fullServer.crowd < 0) return Usage();
    for (RemotePlayerPlan& plan : FullServer::CrowdPlans(fullServer.crowd, crowdKind))
        remotePlayers.push_back(std::move(plan));
    FullServer full(server, fullServer, firstCrowdId);
    JoinScript join(server, settings, joinOptions);
    // Takes over the whole list, so it has to come after the crowd's plans were added;
    // remotePlayers is not used again.
    RemotePlayers others(server, std::move(remotePlayers));
    // Built after the log handlers are in place, because the relay runs the handlers it finds for
    // the vehicle calls before its own. Built earlier, its handlers would be replaced by the plain
    // log and those calls would not be passed on.
    SyncRelay relay(server, join);
    // The player list's request is answered: each client at level 1 with the ping measured to
    // it, then the scripted players with their scores.
    server.RegisterCall(kTestCallPlayerList, [&server, &join, &others, logCall](const ReceivedCall& call) {
        logCall(call);
        BitStream list;
        size_t entries = 0;
        for (const JoinedClient& client : join.Clients())
            if (client.sessionStarted) {
                // An entry is the id, the level and the ping, in this order. A client gets one
                // only once its session has started.
                BitStream_WriteU16(list, client.playerId);
                // The ping is written unsigned, so a negative average has to be raised to 0: -1
                // would show as 4294967295.
                const int ping = std::max(0, server.Peer().GetAveragePing(client.address));
                BitStream_WriteU32(list, 1);
                BitStream_WriteU32(list, static_cast<uint32_t>(ping));
                ++entries;
            }
        others.WriteScores(list);
        // Used for the log line alone; the answer itself carries no number of entries.
        entries += others.Count();
        server.SendCall(kTestCallPlayerList, list, call.sender);
        DebugLog("[Debug]: testserver: player list of %zu players sent\n", entries);
    });
    // Clients already put into the vehicle, and clients already sent the held-back calls. Both are
    // looked up by address on each record, so that neither thing is done twice for one client.
    std::vector<PeerAddress> seated, called;
    std::vector<std::pair<PeerAddress, std::array<float, 3>>> lastUnoccupied;  // the vehicle's last place a sender gave
    // How far the join script's list of messages has been printed. The list is read by index and
    // not emptied here, so this is what keeps a message from being printed again on each pass.
    size_t guiJsonPrinted = 0;
    // The loop uses the feed whenever liveFeed is set, so there has to be one even when no file
    // was given.
    if (liveFeed && !feed)
        feed.emplace();
    std::string liveInput;  // what came on standard input and is not a whole line yet
    // The times given to the feed and to the remote players are seconds since this point, on a
    // clock that does not jump when the system time is set.
    const auto started = std::chrono::steady_clock::now();
    // Installed only once the server is set up; until here an interrupt ends the program at once
    // in the default way.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnDrainSignal);
    while (!gStop) {
        // Datagrams are read in their order of arrival and each pass logs all it takes, so a
        // pass that reads the socket after the signal logs everything sent before it.
        const bool draining = gDrain.exchange(false);
        // The exchange above reads and clears the flag in one step, so a signal that comes during
        // this pass is kept for the next one. The closing line is written after the packets below
        // are logged, so whoever waits for it finds the rest already there.
        if (draining)
            server.Drain();
        // Poll brings the lists of clients and packets up to date. Update has to come after it and
        // before the forwarding below, so that a newcomer is introduced to the others before its
        // records are passed on.
        join.Poll();
        relay.Update();
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Each screen message as text, so that a person or a test reads what the screens said.
        const std::vector<ReceivedGuiJson>& guiJson = join.GuiJsonReceived();
        for (; guiJsonPrinted < guiJson.size(); ++guiJsonPrinted) {
            const ReceivedGuiJson& message = guiJson[guiJsonPrinted];
            // Text that cannot be converted gives no value, and a note is printed in its place.
            const std::optional<std::string> text = TestServer_Utf8FromCp1251(message.text);
            DebugLog("[Debug]: testserver: GUI-JSON from port %u for screen %u: %s\n", message.sender.port,
                     message.screen, text ? text->c_str() : "(not Windows-1251 text)");
        }
        // Lines are read before the feed runs, so one that is due at once can go out in this same
        // pass.
        if (liveFeed)
            ReadLiveFeed(*feed, liveInput, now);
        if (feed)
            feed->Run(join, now);
        // Collected in full before the next loop starts, since each Meet call there is given the
        // whole list, clients that have not spawned included.
        std::vector<uint16_t> playerIds;
        for (const JoinedClient& client : join.Clients())
            playerIds.push_back(client.playerId);
        // A spawned client is passed to Meet again on each pass, so both Meet methods have to
        // accept one they already know. They come before the two Run calls so that a client met in
        // this pass is included in them.
        for (const JoinedClient& client : join.Clients())
            if (client.spawned) {
                others.Meet(client.address);
                full.Meet(client.address, playerIds);
            }
        others.Run(now);
        full.Run();
        // Each Describe function gives an empty text for a packet that is not of its kind, so the
        // tests can simply follow one another. Forward's result is not used, because a forwarded
        // record is logged like the others.
        for (const ReceivedPacket& packet : join.Others()) {
            relay.Forward(packet);
            if (const std::string driver = TestServer_DescribeDriverSync(packet.data); !driver.empty())
                DebugLog("[Debug]: testserver: %s\n", driver.c_str());
            if (const std::string trailer = TestServer_DescribeTrailerSync(packet.data); !trailer.empty())
                DebugLog("[Debug]: testserver: %s\n", trailer.c_str());
            // Filled in by the describing call and meaningful only when it returns a text, so they
            // are used only inside the if.
            unsigned vehicle = 0;
            float place[3], speed[3];
            if (const std::string unoccupied = TestServer_DescribeUnoccupiedSync(packet.data, &vehicle, place, speed);
                !unoccupied.empty()) {
                DebugLog("[Debug]: testserver: %s\n", unoccupied.c_str());
                // Only the first --vehicle counts here. A sender already seated is passed over;
                // otherwise later records of the vehicle standing still would have it put in
                // again.
                if (seatAtRest && vehicle == joinOptions.vehicle.id &&
                    std::find(seated.begin(), seated.end(), packet.sender) == seated.end())
                    SeatOnceAtRest(server, joinOptions.vehicle.id, packet.sender, place, speed, lastUnoccupied, seated);
            }
            if (const std::string shot = TestServer_DescribeShotSync(packet.data); !shot.empty())
                DebugLog("[Debug]: testserver: %s\n", shot.c_str());
            float at[3];
            if (const std::string foot = TestServer_DescribeFootSync(packet.data, at); !foot.empty()) {
                DebugLog("[Debug]: testserver: %s\n", foot.c_str());
                // Distance is taken in a straight line over x and y with height left out, so a
                // fall does not count as walking: 3 m along x and 4 m along y make 5 m.
                const float dx = at[0] - joinOptions.spawnX, dy = at[1] - joinOptions.spawnY;
                if (callsAfter >= 0.0f && std::sqrt(dx * dx + dy * dy) >= callsAfter &&
                    std::find(called.begin(), called.end(), packet.sender) == called.end()) {
                    // Later records will also be past the distance, and this entry is what keeps
                    // them from sending the calls again.
                    called.push_back(packet.sender);
                    DebugLog("[Debug]: testserver: calls sent after %.1f metres on foot\n", std::sqrt(dx * dx + dy * dy));
                    join.SendCalls(callsAfterWalk, packet.sender);
                }
                // Kept apart from the calls above, with its own distance and list, so both flags
                // can be used together. When both fall due on one record, the calls go out before
                // the seat.
                if (seatAfter >= 0.0f && std::sqrt(dx * dx + dy * dy) >= seatAfter &&
                    std::find(seated.begin(), seated.end(), packet.sender) == seated.end()) {
                    seated.push_back(packet.sender);
                    BitStream putIn;
                    TestVehicle_WritePutIn(putIn, joinOptions.vehicle.id, 0);
                    server.SendCall(kTestCallPutInVehicle, putIn, packet.sender, 8);
                    DebugLog("[Debug]: testserver: player put into vehicle %u after %.1f metres on foot\n",
                             unsigned(joinOptions.vehicle.id), std::sqrt(dx * dx + dy * dy));
                }
            }
            // The test for an empty packet comes first so that data[0] is not read when there is
            // none; such a packet is logged as message 0. Records described above get this line as
            // well.
            if (packet.data.empty() || packet.data[0] != kGuiJsonPacket)
                DebugLog("[Debug]: testserver: %s:%u sent message %u (%u bits)\n",
                         server.Peer().AddressToText(packet.sender.binaryAddress), packet.sender.port,
                         packet.data.empty() ? 0u : packet.data[0], packet.bitSize);
        }
        // The packets stay in the join script's list until it is emptied here; left in, they would
        // be forwarded and logged again on the next pass.
        join.Others().clear();
        if (draining)
            DebugLog("[Debug]: testserver: what had arrived is logged\n");
        // Keeps the loop from spinning while nothing arrives.
        Skel_Sleep(5000);
    }
    // Handlers held by the server refer to join, others and relay, which are destroyed before it.
    // Nothing here polls after this point, so none of those handlers is run again.
    server.Stop();
    DebugLog("[Debug]: testserver: stopped\n");
    return 0;
}
