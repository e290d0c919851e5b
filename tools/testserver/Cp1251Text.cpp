/*
 * Recodes whole strings between Windows-1251 and UTF-8 through one iconv helper, giving either the
 * full result or none.
 */
#include "tools/testserver/Cp1251Text.h"

#include <iconv.h>

namespace {

std::optional<std::string> Recode(const char* to, const char* from, const std::string& text)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Room enough for a single iconv call: a Windows-1251 byte takes at most 3 bytes in UTF-8, and
    // the other way never grows.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* at = out.data();
    size_t outLeft = out.size();
    const size_t converted = iconv(cd, &in, &inLeft, &at, &outLeft);
    iconv_close(cd);
    // A count above 0 means characters were replaced, which is no form either.
    if (converted != 0 || inLeft != 0)
        return std::nullopt;
    // Three ASCII letters leave 13 of the 16 bytes unused, so 3 stay.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::optional<std::string> TestServer_Utf8FromCp1251(const std::string& cp1251)
{
    return Recode("UTF-8", "CP1251", cp1251);
}

std::optional<std::string> TestServer_Cp1251FromUtf8(const std::string& utf8)
{
    return Recode("CP1251", "UTF-8", utf8);
}
