// The particle kinds' file reader. Lines are split at blanks and tabs; token 0 names
// the next kind and tokens 1 to 40 are its columns (the order of the columns is the
// file's, not the record's).

#include "src/renderer/ParticleMgr.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "src/core/DebugLog.h"
#include "streaming/FileMgr.h"

// Turns the text of the particle file into the table of kind records. LoadParticleData reads the
// file into a temporary buffer and passes it to LoadText on this one manager, which splits it into
// lines and tokens and lets SetParticleColumn store each value. A record's number is its position
// in the file, not its name, so the order of records there must match the kind numbers used in
// code. Bad input is logged and reading goes on where it can, leaving fields at zero when their
// columns are absent.
CParticleMgr mod_ParticleSystemManager;

namespace {

constexpr int32_t kParticleFileBufferSize = 1800000;
constexpr size_t kParticleLineLimit = 500;
constexpr const char* kParticleSourceName = "src/renderer/ParticleMgr";

void ParticleAssert(const char* expression, int line)
{
    // Callers do not rely on this stopping the program: each one skips the bad line, ends the
    // reading or returns false afterwards.
    AssertFailed(expression, kParticleSourceName, line, "LoadParticleData");
}

// One column of the file into its field.
void SetParticleColumn(tParticleSystemData& d, int32_t column, const char* token)
{
    // As atoi and atof read them, held within the fields' types' reach.
    const long integer = std::strtol(token, nullptr, 10);
    // Every token is read both as an integer and as a real, and the column picks one. An integer
    // column written as 0.5 therefore stores 0.
    const int32_t i = static_cast<int32_t>(std::clamp<long>(integer, INT32_MIN, INT32_MAX));
    const double real = std::strtod(token, nullptr);
    // Text too large for a double reads as infinity and is stored as 0, like a NaN, while a finite
    // value beyond float range is held at the limit: 1e400 gives 0, 1e300 gives FLT_MAX.
    const float f = std::isfinite(real) ? static_cast<float>(std::clamp(real, double(-FLT_MAX), double(FLT_MAX))) : 0.0f;
    switch (column) {
    // The narrowing casts keep the low bits instead of clamping, so 300 in a byte column becomes
    // 44.
    case 1: d.colour[0] = static_cast<uint8_t>(i); break;
    case 2: d.colour[1] = static_cast<uint8_t>(i); break;
    case 3: d.colour[2] = static_cast<uint8_t>(i); break;
    // A percentage, and the one integer column clamped to a range of its own.
    case 4: d.colourVariation = static_cast<uint8_t>(std::clamp(i, 0, 100)); break;
    case 5: d.fadeColour[0] = static_cast<uint8_t>(i); break;
    case 6: d.fadeColour[1] = static_cast<uint8_t>(i); break;
    case 7: d.fadeColour[2] = static_cast<uint8_t>(i); break;
    case 8: d.colourFadeTime = i; break;
    case 9: d.initialSize = f; break;
    case 10: d.expansionRate = f; break;
    case 11: d.initialIntensity = static_cast<uint8_t>(i); break;
    case 12: d.intensityFadeTime = static_cast<int16_t>(i); break;
    case 13: d.intensityFadeAmount = static_cast<int16_t>(i); break;
    case 14: d.initialAlpha = static_cast<uint8_t>(i); break;
    case 15: d.alphaFadeTime = static_cast<int16_t>(i); break;
    case 16: d.alphaFadeAmount = static_cast<int16_t>(i); break;
    case 17: d.driftAngleStart = static_cast<uint16_t>(i); break;
    case 18: d.driftAngleTime = static_cast<uint16_t>(i); break;
    case 19: d.driftAngleStep = static_cast<int16_t>(i); break;
    case 20: d.driftRadiusStart = f; break;
    case 21: d.driftRadiusTime = static_cast<uint16_t>(i); break;
    case 22: d.driftRadiusStep = f; break;
    case 23: d.animationSpeed = static_cast<uint16_t>(i); break;
    case 24: d.startFrame = static_cast<uint8_t>(i); break;
    case 25: d.finalFrame = static_cast<uint8_t>(i); break;
    case 26: d.rotationSpeed = static_cast<int16_t>(i); break;
    case 27: d.gravity = f; break;
    case 28: d.frictionCode = i; break;
    case 29: d.lifeSpan = i; break;
    case 30: d.positionError = f; break;
    case 31: d.velocityError = f; break;
    case 32: d.expansionError = f; break;
    case 33: d.rotationError = i; break;
    case 34: d.lifeSpanSpreadFactor = i; break;
    case 35: d.trailLengthFactor = f; break;
    case 36: d.stretchX = f; break;
    case 37: d.stretchY = f; break;
    case 38: d.windFactor = f; break;
    // Stored squared so it can be compared with a squared distance: 50 in the file becomes 2500. A
    // 0 stays 0, which means no limit.
    case 39: d.createRangeSquared = f * f; break;
    // Flags are read in base 10, so bit 0x1000 has to be written as 4096; the text 0x1000 would
    // read as 0.
    case 40: d.flags = i; break;
    default: break;
    }
}

}  // namespace

int32_t CParticleMgr::LoadText(const char* text)
{
    for (tParticleSystemData& d : m_aParticles) {
        // The frames pointer is the one thing that survives a reload. activeList is reset to null
        // with the rest, so load before particles of these kinds are active.
        rw::Raster** frames = d.frames;
        d = tParticleSystemData{};
        d.frames = frames;
    }
    m_kindsRead = 0;
    if (!text)
        return 0;
    char line[kParticleLineLimit];
    const char* p = text;
    int32_t kind = -1;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const size_t length = end ? size_t(end - p) : std::strlen(p);
        const char* next = end ? end + 1 : p + length;
        // The limit leaves room for the terminator: 499 characters and a zero just fill the
        // buffer.
        if (length >= kParticleLineLimit) {
            ParticleAssert("lineLength < 500", __LINE__);
            p = next;
            continue;
        }
        std::memcpy(line, p, length);
        line[length] = '\0';
        // Without this a file with CR LF line ends would never match the end marker below, and the
        // last token of each line would carry the CR.
        if (length && line[length - 1] == '\r')
            line[length - 1] = '\0';
        p = next;
        // This test must come before the comment test, because the end marker begins with a
        // semicolon too.
        if (std::strcmp(line, ";the end") == 0)
            break;
        if (line[0] == ';' || line[0] == '\0')
            continue;
        char* save = nullptr;
        char* token = strtok_r(line, " \t", &save);
        // Reached by a line holding nothing but blanks and tabs; an empty line was passed over
        // quietly above.
        if (!token) {
            ParticleAssert("value != nil", __LINE__);
            continue;
        }
        int32_t column = 0;
        bool full = false;
        for (; token; token = strtok_r(nullptr, " \t", &save), ++column) {
            // A line of 42 tokens fills one record with tokens 0 to 40, and token 41 becomes the
            // name of the next.
            if (column > 40)
                column = 0;  // a token past the last column starts the next record
            if (column == 0) {
                // With 83 records read kind is 82, so another name ends the whole reading; the
                // records already stored stay valid.
                if (kind + 1 >= MAX_PARTICLES) {
                    ParticleAssert("type < MAX_PARTICLES", __LINE__);
                    full = true;
                    break;
                }
                tParticleSystemData& d = m_aParticles[++kind];
                d.kind = kind;
                // Longer names are cut to the field.
                if (std::strlen(token) >= sizeof d.name)
                    DebugLog("[Error]: particles: kind %d's name \"%.19s...\" cut to 19 characters\n", kind, token);
                // The record was zeroed at the start, so the last byte is still 0 and a cut name
                // remains terminated.
                std::strncpy(d.name, token, sizeof d.name - 1);
                continue;
            }
            SetParticleColumn(m_aParticles[kind], column, token);
        }
        if (full)
            break;
    }
    m_kindsRead = kind + 1;
    return m_kindsRead;
}

bool CParticleMgr::Initialise()
{
    DebugLog("[Debug]: Initialising CParticleMgr...\n");
    return LoadParticleData(m_aParticles);
}

bool LoadParticleData(tParticleSystemData* entry)
{
    if (!entry) {
        ParticleAssert("entry != nil", __LINE__);
        return false;
    }
    // make_unique zero-fills the buffer, so text shorter than the buffer ends in the zero LoadText
    // stops at. At this size it belongs on the heap.
    const auto buffer = std::make_unique<uint8_t[]>(kParticleFileBufferSize);
    CFileManager::SetDir("DATA");
    const int32_t size = CFileManager::LoadFile("PARTICLE.CFG", buffer.get(), kParticleFileBufferSize, "r");
    // The directory is set back before the result is looked at, so a failed read does not leave
    // DATA current.
    CFileManager::SetDir("");
    if (size < 0) {
        DebugLog("[Error]: particles: DATA\\PARTICLE.CFG cannot be read; no kind has behaviour\n");
        // Null text resets all the records, so no values from an earlier load linger.
        mod_ParticleSystemManager.LoadText(nullptr);
        return false;
    }
    // The records live in the manager; a table elsewhere takes a copy.
    mod_ParticleSystemManager.LoadText(reinterpret_cast<const char*>(buffer.get()));
    // The copy takes whole records, pointers included, so the other table shares the manager's
    // frames.
    if (entry != mod_ParticleSystemManager.m_aParticles)
        std::copy(std::begin(mod_ParticleSystemManager.m_aParticles), std::end(mod_ParticleSystemManager.m_aParticles),
                  entry);
    return true;
}
