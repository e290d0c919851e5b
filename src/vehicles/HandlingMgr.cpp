// The handling file reader.
//  1. Column parsing (one bounded token list per line)
//  2. The four line kinds
//  3. Conversion to game units
//  4. Loading and lookups
//  5. The model loader's link

#include "src/vehicles/HandlingMgr.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "src/core/DebugLog.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"

// Turns the lines of handling.cfg into four fixed tables of records and answers lookups by name
// and by id. LoadHandlingData empties the tables and sends each line, by its first character, to a
// reader that checks for room and columns, parses through HandlingColumns and stores the record
// only if no column failed. A main record's id is its index in m_cars, while bike, flying and boat
// records are joined to it by name at lookup time. The model loader's link turns a name into an id
// when it runs, so the load has to come first.
CHandlingMgr gHandlingMgr;

namespace {

constexpr float kHandlingPi = 3.1415927f;
// The top-speed search walks down in 0.01 steps; a file speed above this (km/h) is
// refused rather than searched for minutes.
constexpr float kHandlingMaxFileVelocity = 2000.0f;
// More than the 35 columns of the longest line kind; tokens past this number are dropped without
// marking the line bad.
constexpr int32_t kHandlingMaxTokens = 48;
// The bike, flying and boat values are factors, forces and angles of a few units to a
// few hundred; beyond this a value is not a vehicle's.
constexpr float kHandlingMaxKindValue = 1000.0f;

// 1. Column parsing ----------------------------------------------------------------

// The tokens of one line (split at blanks; ReadDataLine already made tabs and commas
// blanks). Every numeric read checks the whole token; the first bad one marks the
// line bad and names the column for the log line.
class HandlingColumns
{
public:
    // strtok cuts the line in place and the tokens point into it, so the buffer must outlive this
    // object and can't be read as one string afterwards.
    explicit HandlingColumns(char* line)
    {
        for (char* token = std::strtok(line, " \t"); token && m_count < kHandlingMaxTokens;
             token = std::strtok(nullptr, " \t"))
            m_tokens[m_count++] = token;
    }

    int32_t Count() const { return m_count; }
    // A column past the end reads as an empty string, which the number readers refuse because
    // nothing is converted.
    const char* Text(int32_t column) const { return column < m_count ? m_tokens[column] : ""; }
    bool Bad() const { return m_badColumn >= 0; }
    int32_t BadColumn() const { return m_badColumn; }

    // A number of the whole token within [low, high]; anything else marks the column bad.
    float Float(int32_t column, float low, float high)
    {
        const char* text = Text(column);
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        // The end checks refuse an empty token and trailing text such as "1.5x"; isfinite refuses
        // "nan", "inf" and overflowing numbers. The 0 returned on failure may lie outside the
        // range, so callers must test Bad() before they use the record.
        if (end == text || *end != '\0' || !std::isfinite(value) || value < low || value > high) {
            Fail(column);
            return 0.0f;
        }
        return value;
    }
    int32_t Int(int32_t column, int32_t low, int32_t high)
    {
        const char* text = Text(column);
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise
        // refuse a good number.
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || errno == ERANGE || value < low || value > high) {
            Fail(column);
            return 0;
        }
        return static_cast<int32_t>(value);
    }
    uint32_t Hex(int32_t column)
    {
        const char* text = Text(column);
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 16);
        // strtoul accepts a minus sign and wraps the value round, hence the test of the first
        // character. The base-16 read takes an optional prefix: "1f" and "0x1f" both give 31.
        if (end == text || *end != '\0' || value > UINT32_MAX || text[0] == '-')
            Fail(column);
        return static_cast<uint32_t>(value);
    }
    char Char(int32_t column) { return Text(column)[0]; }
    void Fail(int32_t column)
    {
        // Keeps the first failure in reading order, so later ones don't replace the column named
        // in the log.
        if (m_badColumn < 0)
            m_badColumn = column;
    }

private:
    char* m_tokens[kHandlingMaxTokens] = {};
    int32_t m_count = 0;
    int32_t m_badColumn = -1;
};

void CopyHandlingName(char (&out)[kHandlingNameSize], const char* name)
{
    // The zero fill pads short names. A name of 24 characters or more fills the array with no
    // terminator, so names must be compared and printed with a length limit.
    std::memset(out, 0, sizeof out);
    std::memcpy(out, name, strnlen(name, sizeof out));
}

bool SameHandlingName(const char (&a)[kHandlingNameSize], const char (&b)[kHandlingNameSize])
{
    // Stops at a terminator or after 24 characters, so two full, unterminated names compare
    // without reading past their arrays.
    return std::strncmp(a, b, kHandlingNameSize) == 0;
}

// Main line: name and columns 1..34.
enum : int32_t { kHandlingMainColumns = 35, kHandlingBikeTokens = 17, kHandlingFlyingTokens = 23,
                 kHandlingBoatTokens = 16 };

}  // namespace

// 2. The four line kinds -------------------------------------------------------------

namespace {

// Parses into a local record and touches the table only after every check has passed, so a refused
// line leaves no gap and uses up no id.
bool ReadMainLine(CHandlingMgr& mgr, HandlingColumns& c, int32_t lineNumber)
{
    if (mgr.m_carCount >= kMaxCarHandling) {
        DebugLog("[Error]: handling.cfg line %d: more than %d handling records, skipped\n", lineNumber,
                 kMaxCarHandling);
        return false;
    }
    if (c.Count() < kHandlingMainColumns) {
        DebugLog("[Error]: handling.cfg line %d: %d of %d columns, skipped\n", lineNumber, c.Count(),
                 kHandlingMainColumns);
        return false;
    }
    // Each number within what its field can sanely hold (file units): the conversion
    // divides by the mass, the submerged share and the engine inertia, and the top-speed
    // search walks the velocity down in 0.01 steps.
    tHandlingData r{};
    CopyHandlingName(r.m_name, c.Text(0));
    r.m_mass = c.Float(1, 1.0f, 100000.0f);
    r.m_turnMass = c.Float(2, 1.0f, 10000000.0f);
    r.m_dragMult = c.Float(3, 0.0f, 100.0f);
    r.m_centreOfMass = CVector(c.Float(4, -10.0f, 10.0f), c.Float(5, -10.0f, 10.0f), c.Float(6, -10.0f, 10.0f));
    // The upper limit is 127 because the conversion reads this byte back as a signed one; 128
    // would turn negative there.
    r.m_percentSubmerged = static_cast<uint8_t>(c.Int(7, 1, 127));
    r.m_tractionMult = c.Float(8, 0.0f, 10.0f);
    r.m_tractionLoss = c.Float(9, 0.0f, 10.0f);
    r.m_tractionBias = c.Float(10, 0.0f, 1.0f);
    CTransmission& t = r.m_transmission;
    t.m_gearCount = static_cast<uint8_t>(c.Int(11, 1, CTransmission::kMaxGears - 1));
    t.m_maxVelocity = c.Float(12, 0.0f, kHandlingMaxFileVelocity);
    // The range applies to the file's number, before the factor. A file value of 25 is stored as
    // 10, and the conversion makes it 0.004 before sharing it out by drive type.
    t.m_engineAccel = c.Float(13, 0.0f, 500.0f) * 0.4f;
    t.m_engineInertia = c.Float(14, 0.01f, 1000.0f);
    // The two letters are stored unchecked. The conversion compares the drive type with '4' and
    // treats every other letter alike.
    t.m_driveType = c.Char(15);
    t.m_engineType = c.Char(16);
    r.m_brakeDecel = c.Float(17, 0.0f, 100.0f);
    r.m_brakeBias = c.Float(18, 0.0f, 1.0f);
    r.m_abs = c.Int(19, 0, 1);
    r.m_steeringLock = c.Float(20, 0.0f, 90.0f);
    r.m_suspensionForce = c.Float(21, 0.0f, 100.0f);
    r.m_suspensionDamping = c.Float(22, 0.0f, 100.0f);
    // Column 23 is passed over: it counts toward the 35 but is neither checked nor kept.
    r.m_suspensionUpper = c.Float(24, -10.0f, 10.0f);
    r.m_suspensionLower = c.Float(25, -10.0f, 10.0f);
    r.m_suspensionBias = c.Float(26, 0.0f, 1.0f);
    r.m_antiDive = c.Float(27, -10.0f, 10.0f);
    r.m_seatOffset = c.Float(28, -10.0f, 10.0f);
    r.m_collisionDamageMult = c.Float(29, 0.0f, 100.0f);
    r.m_value = c.Int(30, 0, 1000000000);
    r.m_modelFlags = c.Hex(31);
    r.m_handlingFlags = c.Hex(32);
    r.m_frontLights = static_cast<uint8_t>(c.Int(33, 0, 255));
    r.m_rearLights = static_cast<uint8_t>(c.Int(34, 0, 255));
    // One test covers all the reads above. It must come before the conversion, because a failed
    // read left a 0 that could be a divisor there.
    if (c.Bad()) {
        DebugLog("[Error]: handling.cfg line %d: column %d is not a number or out of its range, skipped\n",
                 lineNumber, c.BadColumn());
        return false;
    }
    // The id must be set before the conversion, which picks special cases by id. Ids follow the
    // order of accepted lines, so adding, removing or refusing a line shifts every later id, and
    // with it the records those cases hit.
    r.m_id = mgr.m_carCount;
    mgr.m_cars[mgr.m_carCount++] = r;
    CHandlingMgr::ConvertDataToGameUnits(mgr.m_cars[r.m_id]);
    return true;
}

// A bike, flying or boat line fits its block and has its columns.
bool KindLineFits(uint32_t count, int32_t capacity, const HandlingColumns& c, int32_t tokens, const char* kind,
                  int32_t lineNumber)
{
    if (count >= static_cast<uint32_t>(capacity)) {
        DebugLog("[Error]: handling.cfg line %d: more than %d %s records, skipped\n", lineNumber, capacity, kind);
        return false;
    }
    if (c.Count() < tokens) {
        DebugLog("[Error]: handling.cfg line %d: %d of %d columns, skipped\n", lineNumber, c.Count(), tokens);
        return false;
    }
    return true;
}

// Appends a record read without a bad column.
template <typename Record, int32_t Capacity>
void CommitKindRecord(Record (&block)[Capacity], uint32_t& count, Record record, const HandlingColumns& c,
                      int32_t lineNumber)
{
    // Reads don't stop at a bad column, so the record may hold zeros in place of refused values;
    // this is where it is dropped.
    if (c.Bad()) {
        DebugLog("[Error]: handling.cfg line %d: column %d is not a number or out of its range, skipped\n",
                 lineNumber, c.BadColumn());
        return;
    }
    // This id is the index within the kind's own block, not the handling id of the main record
    // with the same name.
    record.m_id = count;
    block[count++] = record;
}

void ReadBikeLine(CHandlingMgr& mgr, HandlingColumns& c, int32_t lineNumber)
{
    if (!KindLineFits(mgr.m_bikeCount, kMaxBikeHandling, c, kHandlingBikeTokens, "bike", lineNumber))
        return;
    tBikeHandlingData r{};
    CopyHandlingName(r.m_name, c.Text(1));
    for (int32_t i = 0; i < 15; ++i) {
        // Values 5, 6, 11 and 12 are angles in degrees.
        const bool angle = i == 4 || i == 5 || i == 10 || i == 11;
        // The index is one less than the value's number, so i == 4 is value 5, read from column 6.
        // Angles may be up to 360 either way, other values up to 1000.
        const float most = angle ? 360.0f : kHandlingMaxKindValue;
        r.m_values[i] = c.Float(2 + i, -most, most);
    }
    // Runs before the bad-column test, which does no harm: the record is still local and
    // CommitKindRecord drops it if a read failed.
    CHandlingMgr::ConvertBikeDataToGameUnits(r);
    CommitKindRecord(mgr.m_bikes, mgr.m_bikeCount, r, c, lineNumber);
}

void ReadFlyingLine(CHandlingMgr& mgr, HandlingColumns& c, int32_t lineNumber)
{
    if (!KindLineFits(mgr.m_flyingCount, kMaxFlyingHandling, c, kHandlingFlyingTokens, "flying", lineNumber))
        return;
    // Index 10 reads column 12 and index 11 resumes at column 16, so index 17 reads column 22, the
    // last of the 23 tokens. The values are kept in file units.
    tFlyingHandlingData r{};
    CopyHandlingName(r.m_name, c.Text(1));
    // Columns 13 to 15 are not kept.
    for (int32_t i = 0; i < 11; ++i)
        r.m_values[i] = c.Float(2 + i, -kHandlingMaxKindValue, kHandlingMaxKindValue);
    // Values 17 and 18 damp the roll and yaw: 1 + value x rate squared is divided by.
    for (int32_t i = 11; i < 18; ++i)
        r.m_values[i] = c.Float(16 + i - 11, i >= 16 ? 0.0f : -kHandlingMaxKindValue, kHandlingMaxKindValue);
    CommitKindRecord(mgr.m_flying, mgr.m_flyingCount, r, c, lineNumber);
}

void ReadBoatLine(CHandlingMgr& mgr, HandlingColumns& c, int32_t lineNumber)
{
    if (!KindLineFits(mgr.m_boatCount, kMaxBoatHandling, c, kHandlingBoatTokens, "boat", lineNumber))
        return;
    tBoatHandlingData r{};
    CopyHandlingName(r.m_name, c.Text(1));
    // The storage order differs from the file's: index 7 takes the last column, 15, and columns 9
    // to 14 move on to indices 8 to 13.
    static constexpr int32_t kBoatColumns[14] = {2, 3, 4, 5, 6, 7, 8, 15, 9, 10, 11, 12, 13, 14};
    for (int32_t i = 0; i < 14; ++i)
        r.m_values[i] = c.Float(kBoatColumns[i], -kHandlingMaxKindValue, kHandlingMaxKindValue);
    CommitKindRecord(mgr.m_boats, mgr.m_boatCount, r, c, lineNumber);
}

}  // namespace

// 3. Conversion to game units --------------------------------------------------------

void CHandlingMgr::ConvertDataToGameUnits(tHandlingData& r)
{
    // Scales the record in place, so it must run exactly once on each record; a second pass would
    // shrink the speeds and forces again.
    CTransmission& t = r.m_transmission;
    const float accel = t.m_engineAccel * 0.0004f;
    // A file speed of 180 becomes 1.0, so the loader's limit of 2000 keeps the search below to
    // about 1,100 steps.
    const float velocity = t.m_maxVelocity / 180.0f;
    t.m_maxVelocity = velocity;
    r.m_brakeDecel *= 0.0004f;
    // The loader refuses a mass and a submerged share that would divide by zero.
    r.m_invMass = r.m_mass > 0.0f ? 1.0f / r.m_mass : 0.0f;
    // A mass of 2000 leaves the multiplier as the file gives it; 4000 halves it.
    r.m_collisionDamageMult = r.m_mass > 0.0f ? r.m_collisionDamageMult * 2000.0f / r.m_mass : 0.0f;
    const int8_t submerged = static_cast<int8_t>(r.m_percentSubmerged);
    // A mass of 1000 with 50 percent submerged gives 1000 x 2 x 0.008 = 16; a smaller share gives
    // more buoyancy.
    r.m_buoyancy = submerged != 0 ? r.m_mass * (100.0f / static_cast<float>(submerged)) * 0.008f : 0.0f;

    // The speed at which drag eats a sixth of the engine's pull.
    float top = velocity;
    // With acceleration 0.004, drag 2 and velocity 1.0, the pull to match is 0.004 / 6 = 0.00067
    // and the resistance is 0.001 x top squared, so the walk stops near 0.81. The step comes
    // before the test, so the result is below the file speed even without drag.
    while (top > 0.0f) {
        top -= 0.01f;
        // A drag multiplier under 0.01 is used unscaled in a different formula; the others are
        // divided by 1000 first.
        const float resistance = r.m_dragMult < 0.01f ? top - top / (1.0f + r.m_dragMult * top * top)
                                                      : 0.5f * (r.m_dragMult / 1000.0f) * top * top;
        if (accel / 6.0f >= resistance)
            break;
    }

    // This id and the flagged records below take their limits from the file speed and ignore the
    // search result.
    if (r.m_id == 38) {
        t.m_topGearVelocity = velocity;
        t.m_reverseVelocity = -velocity;
    } else if (r.m_handlingFlags & (1u << 24)) {
        // Here the file speed stays the maximum, and the top gear gets it divided by 1.2: 1.2
        // gives a top gear of 1.0 and a reverse of -0.25.
        t.m_topGearVelocity = velocity / 1.2f;
        t.m_reverseVelocity = std::min(-0.25f * velocity / 1.2f, -0.2f);
    } else {
        t.m_maxVelocity = 1.2f * top;
        t.m_topGearVelocity = top;
        // Reverse speeds are negative, so std::min picks the faster one and 0.2 is the least
        // reverse speed outside the id range. A top of 0.81 gives -0.243; 0.5 would give -0.15 and
        // is raised to -0.2.
        t.m_reverseVelocity = r.m_id >= 162 && r.m_id <= 174 ? -0.05f : std::min(-0.3f * top, -0.2f);
    }
    t.m_engineAccel = t.m_driveType == '4' ? accel / 4.0f : accel / 2.0f;
    t.m_flagsCopy = r.m_handlingFlags;
    // Comes last, once the speeds, acceleration and flags set above have their final values.
    t.SetupGears();
}

void CHandlingMgr::ConvertBikeDataToGameUnits(tBikeHandlingData& r)
{
    // Index 5 stays an angle while the other three become sines: 30 degrees is stored as 0.5236 at
    // index 5 and as 0.5 at index 4. Like the main conversion, this must run only once per record.
    const float toRadians = kHandlingPi / 180.0f;
    r.m_values[4] = std::sin(r.m_values[4] * toRadians);
    r.m_values[5] = r.m_values[5] * toRadians;
    r.m_values[10] = std::sin(r.m_values[10] * toRadians);
    r.m_values[11] = std::sin(r.m_values[11] * toRadians);
}

// 4. Loading and lookups -------------------------------------------------------------

void CHandlingMgr::Initialise()
{
    LoadHandlingData();
    m_tuning0 = 0.1f;
    m_tyreFactor = 0.9f;
    m_tuning3 = 0.8f;
    m_tuning4 = 0.98f;
}

void CHandlingMgr::LoadHandlingData()
{
    // Clearing the records as well as the counts matters: the kind lookups return entry 0 even
    // when its count is 0, and it must then be zeroed rather than left from an earlier load.
    m_carCount = m_bikeCount = m_flyingCount = m_boatCount = 0;
    std::fill(std::begin(m_cars), std::end(m_cars), tHandlingData{});
    std::fill(std::begin(m_bikes), std::end(m_bikes), tBikeHandlingData{});
    std::fill(std::begin(m_flying), std::end(m_flying), tFlyingHandlingData{});
    std::fill(std::begin(m_boats), std::end(m_boats), tBoatHandlingData{});
    CFileManager::SetDir("data");
    const int32_t file = CFileManager::OpenFile("handling.cfg", "r");
    // The folder is reset before the result is tested, so the early return leaves it reset too.
    CFileManager::SetDir("");
    if (file == 0) {
        DebugLog("[Error]: handling.cfg could not be opened; no vehicle handling loaded\n");
        return;
    }
    int32_t lineNumber = 0;
    while (char* line = CFileLoader::ReadDataLine(file)) {
        ++lineNumber;
        // Must come before the comment test, which would skip this line as well, since it starts
        // with a semicolon.
        if (std::strcmp(line, ";the end") == 0)
            break;
        if (line[0] == '\0' || line[0] == ';')
            continue;
        const char marker = line[0];
        // The marker has to be followed by a blank, because the kind readers expect the name as
        // the second token.
        HandlingColumns columns(line);
        switch (marker) {
        case '!':
            ReadBikeLine(*this, columns, lineNumber);
            break;
        case '$':
            ReadFlyingLine(*this, columns, lineNumber);
            break;
        case '%':
            ReadBoatLine(*this, columns, lineNumber);
            break;
        default:
            ReadMainLine(*this, columns, lineNumber);
            break;
        }
    }
    CFileManager::CloseFile(file);
}

int32_t CHandlingMgr::GetHandlingId(const char* name) const
{
    if (!name)
        return 0;
    // The first match wins when names repeat. A result of 0 is also the id of the first record, so
    // a caller can't tell a miss from a real match.
    for (uint32_t i = 0; i < m_carCount; ++i)
        if (std::strncmp(m_cars[i].m_name, name, kHandlingNameSize) == 0)
            return static_cast<int32_t>(i);
    return 0;
}

tHandlingData* CHandlingMgr::GetHandlingData(int32_t id)
{
    // The sign is tested before the cast, which would turn a negative id into a large number. The
    // pointer leads into m_cars, so a reload changes what it shows.
    return id >= 0 && static_cast<uint32_t>(id) < m_carCount ? &m_cars[id] : nullptr;
}

namespace {

template <typename Record, int32_t Capacity>
Record* FindKindRecord(CHandlingMgr& mgr, Record (&block)[Capacity], uint32_t count, int32_t id, int32_t line,
                       const char* function)
{
    if (id < 0 || static_cast<uint32_t>(id) >= mgr.m_carCount) {
        // The line number is a literal handed in by the three getters, so it doesn't follow edits
        // to this source.
        AssertFailed("0", "src/vehicles/HandlingMgr", line, function);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (SameHandlingName(block[i].m_name, mgr.m_cars[id].m_name))
            return &block[i];
    return &block[0];
}

}  // namespace

tFlyingHandlingData* CHandlingMgr::GetFlyingPointer(int32_t id)
{
    return FindKindRecord(*this, m_flying, m_flyingCount, id, 315, "GetFlyingPointer");
}

tBoatHandlingData* CHandlingMgr::GetBoatPointer(int32_t id)
{
    return FindKindRecord(*this, m_boats, m_boatCount, id, 335, "GetBoatPointer");
}

tBikeHandlingData* CHandlingMgr::GetBikePointer(int32_t id)
{
    return FindKindRecord(*this, m_bikes, m_bikeCount, id, 355, "GetBikePointer");
}

// 5. The model loader's link ---------------------------------------------------------

namespace {

decltype(FileLoaderLinks::setVehicleData) gHandlingPreviousVehicleLink = nullptr;

void HandlingSetVehicleData(CBaseModelInfo* info, const VehicleObjectLine& line)
{
    // The earlier link runs first, so whatever it stores can't overwrite the handling id set
    // below.
    if (gHandlingPreviousVehicleLink)
        gHandlingPreviousVehicleLink(info, line);
    // The type is checked because the cast below is unchecked. An id is at most 499, so it fits
    // the 16-bit field.
    if (!info || info->m_type != MITYPE_VEHICLE)
        return;
    // The loader already cut the word to fit its buffer and terminated it.
    static_cast<CVehicleModelInfo*>(info)->m_handlingId =
        static_cast<int16_t>(gHandlingMgr.GetHandlingId(line.handlingName));
}

}  // namespace

void HandlingMgr_InstallFileLoaderLink()
{
    FileLoaderLinks links = FileLoader_GetLinks();
    // Without this test a second call would save the function as its own predecessor, and it would
    // then call itself without end.
    if (links.setVehicleData == HandlingSetVehicleData)
        return;
    gHandlingPreviousVehicleLink = links.setVehicleData;
    // Only this member of the copied set changes, so the loader's other links are put back as they
    // were.
    links.setVehicleData = HandlingSetVehicleData;
    FileLoader_SetLinks(links);
}
