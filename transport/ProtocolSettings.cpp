/*
 * Turns a JSON settings text into a checked ProtocolSettings, or into one sentence saying why it
 * was refused. Load reads the file through ReadBounded and then joins Parse's path: ParseText runs
 * ParseInto, which has the text parsed and walks it section by section. The helpers below signal a
 * bad value by throwing SettingsError, so the parsing code has no error returns to pass along.
 * ParseText is the border where exceptions become a false result and a reason, and Refuse then
 * logs that reason once.
 */
#include "transport/ProtocolSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <initializer_list>
#include <system_error>

#include "src/core/DebugLog.h"
#include "transport/Cp1251Text.h"

namespace {

using nlohmann::json;

// Settings errors carry their message up to the one log line.
struct SettingsError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw SettingsError{message}; }

// The reference points into the parsed document, so it is valid only while the root object in
// ParseInto lives.
const json& Member(const json& object, const char* section, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) Fail(std::string(section) + "." + key + " is missing");
    return *it;
}

// Listing the allowed keys turns a misspelt setting into an error that names it. A new setting
// must therefore be added to its section's list as well as read, or files that contain it are
// refused.
const json& Section(const json& root, const char* name, std::initializer_list<const char*> keys) {
    auto it = root.find(name);
    if (it == root.end() || !it->is_object()) Fail(std::string(name) + " must be an object");
    for (auto member = it->begin(); member != it->end(); ++member) {
        const std::string& key = member.key();
        if (!key.empty() && key[0] == '_') continue;  // notes for the reader
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) Fail(std::string(name) + "." + key + " is not a known setting");
    }
    return *it;
}

// A non-negative integer: a JSON number, or a string in decimal or 0x-hexadecimal.
uint64_t Unsigned(const json& object, const char* section, const char* key, uint64_t maximum) {
    const json& value = Member(object, section, key);
    uint64_t result = 0;
    // The parser gives this type to whole numbers without a sign; -1 and 1.5 have other types and
    // end in the last branch.
    if (value.is_number_unsigned()) {
        result = value.get<uint64_t>();
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // A bare "0x" is not taken as hexadecimal, because its size is not above 2. It is then
        // read as decimal and fails at the x.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const size_t start = hex ? 2 : 0;
        // At most 16 digits may follow the prefix, in either base; 16 hexadecimal digits are
        // exactly 64 bits.
        if (text.size() == start || text.size() - start > 16) Fail(std::string(section) + "." + key + " is not a number");
        for (size_t i = start; i < text.size(); ++i) {
            const char c = text[i];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) Fail(std::string(section) + "." + key + " is not a number");
            const uint64_t base = hex ? 16 : 10;
            // Tested before the multiplication, so the result never wraps. With sixteen F digits,
            // the value before the last digit is 0x0FFFFFFFFFFFFFFF, which equals the limit
            // (UINT64_MAX - 15) / 16 and passes.
            if (result > (UINT64_MAX - static_cast<uint64_t>(digit)) / base) Fail(std::string(section) + "." + key + " is out of range");
            result = result * base + static_cast<uint64_t>(digit);
        }
    } else {
        Fail(std::string(section) + "." + key + " must be a non-negative integer");
    }
    // Callers cast the result to the field's width, so the maximum they pass must fit that field;
    // otherwise the cast would silently drop high bits.
    if (result > maximum) Fail(std::string(section) + "." + key + " is out of range");
    return result;
}

void HexBytes(const json& object, const char* section, const char* key, uint8_t* out, size_t count) {
    const json& value = Member(object, section, key);
    // The type is tested first because get<std::string>() throws on other types. The exact length
    // also lets the loop below index the text without a bounds check.
    if (!value.is_string() || value.get<std::string>().size() != count * 2)
        Fail(std::string(section) + "." + key + " must be " + std::to_string(count * 2) + " hexadecimal digits");
    const std::string text = value.get<std::string>();
    for (size_t i = 0; i < count; ++i) {
        unsigned byte = 0;
        for (int j = 0; j < 2; ++j) {
            const char c = text[i * 2 + j];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) Fail(std::string(section) + "." + key + " must be hexadecimal");
            // The first digit is the high half: "a7" gives 10, then 10 * 16 + 7 = 167.
            byte = byte * 16 + static_cast<unsigned>(digit);
        }
        out[i] = static_cast<uint8_t>(byte);
    }
}

std::string Text(const json& object, const char* key, size_t index) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        Fail("join.challengeTable[" + std::to_string(index) + "]." + key + " must be a text");
    // The wire carries Windows-1251: the table is kept, and its limit counted, in it.
    std::string text;
    // Converting before measuring matters: 127 Cyrillic letters take 254 bytes in UTF-8 but 127 in
    // Windows-1251, so they fit.
    if (!ConvertUtf8ToCp1251(it->get<std::string>(), &text))
        Fail("join.challengeTable[" + std::to_string(index) + "]." + key +
             " has a character that Windows-1251 lacks");
    if (text.size() > ProtocolSettings::kMaxChallengeTextBytes || text.find('\0') != std::string::npos)
        Fail("join.challengeTable[" + std::to_string(index) + "]." + key +
             " is longer than 127 bytes in Windows-1251 or holds a zero byte");
    return text;
}

// Text that no editor would have saved: a zero byte, another control character or
// a byte sequence that is not UTF-8.
bool LooksBinary(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
        // The top bits of the first byte tell how many continuation bytes follow: 0xD0 & 0xE0 is
        // 0xC0, so one follows. A stray continuation byte such as 0x80 matches no pattern and
        // gives -1.
        const int follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (follow < 0) return true;
        // Keeps the loop below inside the text. A two-byte character that starts at the last byte
        // has 1 byte left and 1 to follow, so 1 <= 1 reports it as cut.
        if (text.size() - i <= static_cast<size_t>(follow)) return true;  // cut inside a character
        for (int j = 1; j <= follow; ++j)
            if ((static_cast<unsigned char>(text[i + static_cast<size_t>(j)]) & 0xC0) != 0x80) return true;
        i += static_cast<size_t>(follow) + 1;
    }
    return false;
}

json ParseDocument(const std::string& text) {
    // This check and the next run before the parser so that an empty or binary file gets its own
    // plain message rather than a syntax error with a position.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) Fail("the file is empty");
    if (LooksBinary(text)) Fail("the file holds binary data, not JSON text");
    try {
        return json::parse(text);
    } catch (const json::parse_error& error) {
        // The parser counts bytes from 1 and reports the end of input as size + 1, so a stop there
        // means that the text ran out.
        if (error.byte >= text.size())
            Fail("the file ends before its JSON is complete (cut off?)");
        // Line and column of the byte the parser stopped at.
        size_t line = 1, column = 1;
        // Walks the bytes before the one the parser stopped at. If it stopped at byte 5 of the
        // first line, i runs from 0 to 3 and the column becomes 5. Columns count bytes, so a
        // two-byte character adds 2.
        for (size_t i = 0; i + 1 < error.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        Fail("the file is not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column));
    }
}

// Called just for a root that is not an object, which is why objects have no case here; the
// default covers the number types.
const char* TypeName(const json& value) {
    switch (value.type()) {
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a text";
    case json::value_t::boolean: return "true or false";
    case json::value_t::null: return "null";
    default: return "a number";
    }
}

// Fills s as it goes and throws at the first bad value, so s may be half filled on failure. The
// caller must pass an object it can discard.
void ParseInto(const std::string& text, ProtocolSettings& s) {
    const json root = ParseDocument(text);
    if (!root.is_object()) Fail(std::string("the file holds ") + TypeName(root) + ", not a JSON object");
    // The format is checked before the sections, so a file of another format is refused for that
    // reason and not for some setting that differs.
    if (Unsigned(root, "file", "format", 255) != 1) Fail("format must be 1");

    const json& scrambler = Section(root, "scrambler", {"substitution", "checkMask", "portMixByte"});
    const json& table = Member(scrambler, "scrambler", "substitution");
    if (!table.is_array() || table.size() != 256) Fail("scrambler.substitution must list 256 bytes");
    bool seen[256] = {};
    for (size_t i = 0; i < 256; ++i) {
        if (!table[i].is_number_unsigned() || table[i].get<uint64_t>() > 255)
            Fail("scrambler.substitution[" + std::to_string(i) + "] must be a byte");
        const auto value = static_cast<uint8_t>(table[i].get<uint64_t>());
        // 256 entries, each from 0 to 255 and none repeated, must contain every byte value once.
        // That makes the table a permutation, which can be inverted.
        if (seen[value]) Fail("scrambler.substitution is not a permutation: " + std::to_string(value) + " repeats");
        seen[value] = true;
        s.substitution[i] = value;
    }
    s.checkMask = static_cast<uint8_t>(Unsigned(scrambler, "scrambler", "checkMask", 0xFF));
    s.portMixByte = static_cast<uint8_t>(Unsigned(scrambler, "scrambler", "portMixByte", 0xFF));

    const json& mixer = Section(root, "wireMixer", {"firstFixedByte", "secondFixedByte", "key", "chunkCount", "markerByte"});
    s.mixerFirstFixedByte = static_cast<uint8_t>(Unsigned(mixer, "wireMixer", "firstFixedByte", 0xFF));
    s.mixerSecondFixedByte = static_cast<uint8_t>(Unsigned(mixer, "wireMixer", "secondFixedByte", 0xFF));
    HexBytes(mixer, "wireMixer", "key", s.mixerKey, sizeof s.mixerKey);
    s.chunkCount = static_cast<uint32_t>(Unsigned(mixer, "wireMixer", "chunkCount", ProtocolSettings::kMaxChunkCount));
    // Unsigned enforces just the upper bound, so a zero count has to be refused separately.
    if (s.chunkCount < 1) Fail("wireMixer.chunkCount must be at least 1");
    s.markerByte = static_cast<uint8_t>(Unsigned(mixer, "wireMixer", "markerByte", 0xFF));

    const json& connection = Section(root, "connection", {"cookieMask"});
    s.cookieMask = static_cast<uint16_t>(Unsigned(connection, "connection", "cookieMask", 0xFFFF));

    const json& framing = Section(root, "secureFraming", {"checksumStart", "checksumMultiplier", "checksumAddend"});
    s.checksumStart = static_cast<uint16_t>(Unsigned(framing, "secureFraming", "checksumStart", 0xFFFF));
    s.checksumMultiplier = static_cast<uint16_t>(Unsigned(framing, "secureFraming", "checksumMultiplier", 0xFFFF));
    s.checksumAddend = static_cast<uint16_t>(Unsigned(framing, "secureFraming", "checksumAddend", 0xFFFF));

    const json& secure = Section(root, "secureConnection", {"publicExponent", "modulus"});
    s.serverPublicExponent = static_cast<uint32_t>(Unsigned(secure, "secureConnection", "publicExponent", 0xFFFFFFFFu));
    const json& modulus = Member(secure, "secureConnection", "modulus");
    // An empty text is the one way to say that no key is set. A missing modulus already fails in
    // Member, and null or a number counts as a key here and then fails in HexBytes. The exponent
    // must be present either way.
    s.hasServerPublicKey = !(modulus.is_string() && modulus.get<std::string>().empty());
    if (s.hasServerPublicKey) {
        uint8_t bigEndian[32];
        HexBytes(secure, "secureConnection", "modulus", bigEndian, sizeof bigEndian);
        bool zero = true;
        for (int i = 0; i < 32; ++i) {
            // The file writes the modulus most significant byte first, while the field holds it
            // least significant first, so the last byte read goes to index 0.
            s.serverModulus[i] = bigEndian[31 - i];
            zero = zero && bigEndian[i] == 0;
        }
        if (zero) Fail("secureConnection.modulus must not be zero");
        // Checked only together with a modulus; without a key, an exponent of 0 is accepted.
        if (s.serverPublicExponent < 3) Fail("secureConnection.publicExponent must be at least 3");
    }

    const json& join = Section(root, "join", {"challengeConstant", "challengeTable"});
    s.joinChallengeConstant = static_cast<uint32_t>(Unsigned(join, "join", "challengeConstant", 0xFFFFFFFFu));
    const json& challenges = Member(join, "join", "challengeTable");
    if (!challenges.is_array() || challenges.size() > ProtocolSettings::kMaxChallengeEntries)
        Fail("join.challengeTable must be a list of at most 256 entries");
    s.challengeTable.clear();
    for (size_t i = 0; i < challenges.size(); ++i) {
        if (!challenges[i].is_object()) Fail("join.challengeTable[" + std::to_string(i) + "] must be an object");
        // Entries keep the order of the file, so an entry's index in an error message is also its
        // index in the table.
        s.challengeTable.push_back({Text(challenges[i], "challenge", i), Text(challenges[i], "answer", i)});
    }
}

bool ParseText(const std::string& text, ProtocolSettings* out, std::string* reason) {
    try {
        // Parsing goes into a local object that is moved to *out after ParseInto has returned. A
        // failure halfway thus leaves the caller's settings as they were.
        ProtocolSettings parsed;
        ParseInto(text, parsed);
        *out = std::move(parsed);
        return true;
    } catch (const SettingsError& error) {
        *reason = error.message;
    } catch (const json::exception& error) {
        *reason = error.what();
    }
    return false;
}

// The false result lets callers log and return in one statement. Parse and Load each call
// ParseText directly; if Load went through Parse, a bad file would be logged twice.
bool Refuse(const std::string& reason, std::string* error) {
    DebugLog("[Error]: protocol settings: %s\n", reason.c_str());
    if (error) *error = reason;
    return false;
}

// The file's bytes, read only once it is known to be a regular file of a bounded
// size (a link to /dev/zero or a huge file is never read); "" and a reason when not.
std::string ReadBounded(const char* path, std::string* reason) {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before the type check
    // could refuse it. The checks use fstat on the open descriptor, so they describe the very file
    // that is read, even if the path is replaced meanwhile.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) {
        *reason = std::string("cannot be opened: ") + std::generic_category().message(errno);
        return {};
    }
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) != 0) {
        *reason = std::string("cannot be examined: ") + std::generic_category().message(errno);
    } else if (S_ISDIR(info.st_mode)) {
        *reason = "is a directory, not a settings file";
    } else if (!S_ISREG(info.st_mode)) {
        *reason = "is not a regular file (a device, a pipe or a link to one)";
    } else if (static_cast<uint64_t>(info.st_size) > ProtocolSettings::kMaxFileBytes) {
        *reason = "is " + std::to_string(static_cast<uint64_t>(info.st_size)) +
                  " bytes; a settings file is at most 1 MiB";
    } else {
        // One byte more than the file holds tells a file that grew meanwhile.
        text.resize(static_cast<size_t>(info.st_size) + 1);
        // For a 100-byte file the buffer has 101 bytes: a normal read stops at 100, and reaching
        // 101 shows that the file grew.
        size_t filled = 0;
        while (filled < text.size()) {
            const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
            // A signal can interrupt the read before it delivers data; that is no error, so the
            // read is repeated.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) *reason = std::string("could not be read: ") + std::generic_category().message(errno);
            if (got <= 0) break;
            filled += static_cast<size_t>(got);
        }
        if (!reason->empty()) {
            filled = 0;
        } else if (filled == text.size()) {
            *reason = "changed while it was read";
            filled = 0;
        }
        // Drops the spare byte, or the whole content when a reason was set.
        text.resize(filled);
    }
    ::close(fd);
    return text;
}

}  // namespace

bool ProtocolSettings::Parse(const std::string& text, ProtocolSettings* out, std::string* error) {
    std::string reason;
    // Refuse runs only when ParseText returned false, because || stops at the first true.
    return ParseText(text, out, &reason) || Refuse(reason, error);
}

bool ProtocolSettings::Load(const char* path, ProtocolSettings* out, std::string* error) {
    // Tested first because building a std::string from a null path is undefined.
    if (!path || !path[0]) return Refuse("no settings file named", error);
    std::string reason;
    const std::string text = ReadBounded(path, &reason);
    // The reason, not the text, tells whether reading failed: an empty file gives empty text
    // without a reason and is refused later by ParseDocument. ReadBounded's reasons continue a
    // sentence that starts with the path ("is a directory..."), whereas the parser's are whole
    // statements and follow a colon below.
    if (!reason.empty()) return Refuse(std::string(path) + " " + reason, error);
    if (ParseText(text, out, &reason)) return true;
    return Refuse(std::string(path) + ": " + reason, error);
}
