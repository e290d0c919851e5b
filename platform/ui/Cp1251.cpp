#include "platform/ui/Cp1251.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace ui::cp1251 {

namespace {
// One conversion with iconv; false when any character has no form in the target.
bool convert(const char* to, const char* from, std::string_view in, std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        return false;
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    bool ok = true;
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r == (size_t)-1) {
            ok = false;  // EILSEQ, EINVAL: no form or a broken sequence
            break;
        }
        if (r > 0) {
            ok = false;  // irreversible (transliterated) conversions count as failures
            break;
        }
    }
    iconv_close(cd);
    if (ok)
        out.assign(buf.data(), (size_t)(dst - buf.data()));
    return ok;
}
}  // namespace

std::optional<std::string> fromUtf8(std::string_view utf8)
{
    std::string out;
    if (!convert("CP1251", "UTF-8", utf8, out))
        return std::nullopt;
    return out;
}

bool canEncode(std::string_view utf8) { return fromUtf8(utf8).has_value(); }

std::optional<std::string> toUtf8(std::string_view bytes)
{
    std::string out;
    if (!convert("UTF-8", "CP1251", bytes, out))
        return std::nullopt;
    return out;
}

}  // namespace ui::cp1251
