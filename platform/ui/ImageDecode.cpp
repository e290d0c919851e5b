// Picture bytes from outside (the web) into an image: only PNG and JPEG, sizes checked
// from the header before any pixel is decoded.

#include "platform/ui/Image.h"

#include <climits>
#include <cstring>
#include <memory>

#include <stb_image.h>

namespace ui {

namespace {

bool ImageDecodeIsPng(std::string_view b)
{
    // The length is tested first, so that memcmp does not read past a short input.
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::memcmp(b.data(), kSig, 8) == 0;
}

bool ImageDecodeIsJpeg(std::string_view b)
{
    // The casts matter where char is signed: there a 0xFF byte would compare as -1.
    return b.size() >= 3 && (unsigned char)b[0] == 0xFF && (unsigned char)b[1] == 0xD8 && (unsigned char)b[2] == 0xFF;
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

std::shared_ptr<Image> Image::fromEncodedData(std::string_view bytes, int maxSide, std::string* error)
{
    auto fail = [error](const char* why) -> std::shared_ptr<Image> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (bytes.empty())
        return fail("no bytes");
    // The decoder takes its length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > (size_t)INT_MAX)
        return fail("too many bytes");
    if (!ImageDecodeIsPng(bytes) && !ImageDecodeIsJpeg(bytes))
        return fail("neither PNG nor JPEG");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = (int)bytes.size();
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so a small file that declares a huge picture is refused before memory
    // for its pixels is allocated.
    if (!stbi_info_from_memory(data, length, &w, &h, &channels))
        return fail("unreadable header");
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return fail("picture too large");
    // The final 4 asks for RGBA whatever the file holds; channels still reports the file's own
    // count.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &w, &h, &channels, 4));
    if (!pixels)
        return fail("undecodable picture");
    // The decoder wrote w and h anew, so the limits are tested again before they size the copy.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return fail("picture too large");
    auto image = fromRGBA(w, h, pixels.get(), (size_t)w * (size_t)h * 4);
    if (!image)
        return fail("undecodable picture");
    return image;
}

}  // namespace ui
