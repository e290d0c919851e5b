/*
 * Turns one line of text into the packed bits of a show-dialog call. The line is split and
 * unescaped first, then the numbers are checked, the four texts recoded to Windows-1251 and all of
 * it written in wire order. The first step to fail puts its reason in *problem and yields no call;
 * on success *problem is left as it was.
 */
#include "tools/testserver/DialogCall.h"

#include <cstdlib>
#include <vector>

#include "tools/testserver/Cp1251Text.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"

namespace {

// The six fields, split at the bars that are not escaped, the escapes undone.
std::optional<std::vector<std::string>> DialogFields(const std::string& text, std::string* problem)
{
    // One field is open from the start, so five bars make six fields, and empty ones count too.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|') {
            fields.emplace_back();
            continue;
        }
        if (c != '\\') {
            fields.back() += c;
            continue;
        }
        // Stepping past the next character keeps an escaped bar from splitting the field; a
        // backslash at the very end gives a zero and is refused.
        const char next = i + 1 < text.size() ? text[++i] : '\0';
        switch (next) {
        case 'n': fields.back() += '\n'; break;
        case 't': fields.back() += '\t'; break;
        case '|': fields.back() += '|'; break;
        case '\\': fields.back() += '\\'; break;
        default:
            *problem = "a backslash not followed by n, t, | or \\";
            return std::nullopt;
        }
    }
    if (fields.size() != 6) {
        *problem = "wants ID|STYLE|TITLE|FIRST|SECOND|BODY (six fields), not " + std::to_string(fields.size());
        return std::nullopt;
    }
    return fields;
}

std::optional<long> Whole(const std::string& word, long most)
{
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so 12x leaves *end at x. An empty word
    // would otherwise read as 0, and an overflow comes back as the largest long, which is above
    // most.
    if (word.empty() || *end || value < 0 || value > most)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<TestServerCall> TestServer_ParseDialog(const std::string& text, std::string* problem)
{
    const std::optional<std::vector<std::string>> fields = DialogFields(text, problem);
    if (!fields)
        return std::nullopt;
    const std::optional<long> id = Whole((*fields)[0], 65535), style = Whole((*fields)[1], 255);
    if (!id || !style) {
        *problem = "the id must be 0 to 65535 and the style 0 to 255";
        return std::nullopt;
    }
    std::string texts[4];
    static const char* const kNames[] = {"the title", "the first button", "the second button", "the body"};
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::string> cp1251 = TestServer_Cp1251FromUtf8((*fields)[2 + i]);
        if (!cp1251) {
            *problem = std::string(kNames[i]) + " has characters without a Windows-1251 form (or is not UTF-8)";
            return std::nullopt;
        }
        // Measured after recoding, since the length byte counts Windows-1251 bytes: 200 Cyrillic
        // letters are 400 bytes in UTF-8 but 200 here.
        if (i < 3 && cp1251->size() > 255) {
            *problem = std::string(kNames[i]) + " is over the 255 bytes its length byte counts";
            return std::nullopt;
        }
        texts[i] = *cp1251;
    }
    BitStream out;
    BitStream_WriteU16(out, static_cast<uint16_t>(*id));
    BitStream_WriteU8(out, static_cast<uint8_t>(*style));
    for (int i = 0; i < 3; ++i) {
        BitStream_WriteU8(out, static_cast<uint8_t>(texts[i].size()));
        if (!texts[i].empty())
            out.WriteBytes(reinterpret_cast<const uint8_t*>(texts[i].data()), static_cast<int>(texts[i].size()));
    }
    // The codec lives while a peer holds it: this reference lets a flag be read before the
    // server starts.
    HuffmanStringCodec::AddReference();
    const bool coded = HuffmanStringCodec::Instance()->EncodeString(texts[3].data(), static_cast<int>(texts[3].size()),
                                                                    out, 0);
    // Dropped before the result is looked at, so a failed coding gives the reference back too.
    HuffmanStringCodec::RemoveReference();
    if (!coded) {
        *problem = "the body codes into more than the 65535 bits its count holds";
        return std::nullopt;
    }
    TestServerCall call;
    call.id = kTestCallShowDialog;
    const int bits = out.GetNumberOfBitsUsed();
    // Rounded up to whole bytes, 11 bits to 2; call.bits keeps the exact count, as the coded body
    // may end inside a byte.
    call.parameters.assign(out.GetData(), out.GetData() + (bits + 7) / 8);
    call.bits = bits;
    return call;
}
