// GL3 native rasters: creation by type and format, locks that read GL back, image
// conversion, native texture chunks (checked before anything is made), and depth
// attachments of camera rasters.

#include "gl3/CMTBuffer.h"
#include "gl3/NativeRaster.h"
#include "platform/rw/Stream.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace {

using namespace devicetest;
using namespace rw::gl3;
using rw::Raster;

// Shared helpers for comparing bytes written through a lock with what a second lock returns.
// Neither helper keeps state.
class Gl3Raster : public Gl3DeviceTest {
protected:
    // Writes level `level` through a lock and reads it back through another.
    static std::vector<uint8_t> RoundTrip(Raster* raster, int level, const std::vector<uint8_t>& bytes)
    {
        // The write lock skips fetching the old contents. Its unlock hands the bytes to GL, and
        // the LOCKREAD lock after it fetches them again, so the result shows what GL holds.
        uint8_t* pixels = raster->lock(level, Raster::LOCKWRITE | Raster::LOCKNOFETCH);
        if (!pixels)
            return {};
        // While a level is locked, stride and height are those of the level. The smaller of the
        // two sizes is copied, so surplus input is dropped and the level is not overrun.
        std::memcpy(pixels, bytes.data(), std::min(bytes.size(), size_t(raster->stride) * size_t(raster->height)));
        raster->unlock(level);
        pixels = raster->lock(level, Raster::LOCKREAD);
        if (!pixels)
            return {};
        // Copied before the unlock, since the pixel pointer is only valid while the level is
        // locked.
        std::vector<uint8_t> read(pixels, pixels + size_t(raster->stride) * size_t(raster->height));
        raster->unlock(level);
        return read;
    }

    // Bytes that differ from their neighbours: 11, 48, 85 and so on, wrapping at 256, so index 7
    // gives 270 - 256 = 14. As 37 is odd, no value repeats within 256 bytes, and shifted or
    // swapped rows show up.
    static std::vector<uint8_t> Pattern(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 37 + 11);
        return bytes;
    }
};

struct CreateCase {
    const char* name;
    // Raster type, pixel format and mipmap bits combined, as Raster::create takes them.
    int32_t flags;
    int width, height;
    int levels;          // expected level count; 0: refused
    const char* error;   // engine message when refused
};

class Gl3RasterCreate : public Gl3Raster, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(Gl3RasterCreate, MakesItsLevelsOrRefusesWithTheEngineMessage)
{
    const CreateCase& c = GetParam();
    Raster* raster = nullptr;
    int levels = 0;
    bool generated = false;
    uint64_t recorded = 0;
    Frame([&] {
        // Clears the message of an earlier failure, so that the text compared below can only come
        // from this create call.
        rw::clearError();
        const uint64_t before = RenderQueue::PublishedCount();
        raster = Raster::create(c.width, c.height, 0, c.flags);
        // A refusal must come before any GL work is queued, so this difference has to be 0 for the
        // refused cases.
        recorded = RenderQueue::PublishedCount() - before;
        if (raster) {
            levels = raster->getNumLevels();
            generated = getNativeRaster(raster)->autogenMipmap != 0;
        }
    });
    // A refused case ends here, as there is no raster to inspect or destroy.
    if (!c.levels) {
        EXPECT_EQ(raster, nullptr);
        EXPECT_STREQ(rw::lastError()->message, c.error);
        EXPECT_EQ(recorded, 0u);
        return;
    }
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(generated, (c.flags & Raster::AUTOMIPMAP) != 0);
    // GL itself is asked here, outside the frame, and not the raster's own record of its levels.
    glBindTexture(GL_TEXTURE_2D, getNativeRaster(raster)->object->name);
    GLint maxLevel = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    // The highest level index is one less than the count: 8 for nine levels, 0 for one. GL starts
    // with a limit of 1000, so a forgotten limit would be noticed and would leave the texture
    // incomplete for mipmapping.
    EXPECT_EQ(maxLevel, c.levels - 1);
    Frame([&] { raster->destroy(); });
}

// The 256 by 64 chain has nine levels: the width needs eight halvings to reach 1, while the height
// gets there after six and stays at 1. With AUTOMIPMAP the raster reports only one level. The
// cases with 0 levels expect the exact engine message.
INSTANTIATE_TEST_SUITE_P(
    Formats, Gl3RasterCreate,
    ::testing::Values(
        CreateCase{"Mipmapped", Raster::TEXTURE | Raster::C8888 | Raster::MIPMAP, 256, 64, 9, nullptr},
        CreateCase{"AutomaticMipmaps", Raster::TEXTURE | Raster::C8888 | Raster::MIPMAP | Raster::AUTOMIPMAP, 256,
                   64, 1, nullptr},
        CreateCase{"Plain565", Raster::TEXTURE | Raster::C565, 16, 8, 1, nullptr},
        CreateCase{"Luminance", Raster::TEXTURE | Raster::LUM8, 16, 16, 0, "Invalid raster format"},
        CreateCase{"NoFormat", Raster::TEXTURE, 16, 16, 0, "Invalid raster format"},
        CreateCase{"Palettised", Raster::TEXTURE | Raster::C8888 | Raster::PAL8, 16, 16, 0, "Could not create texture"},
        CreateCase{"UnknownType", 3 | Raster::C8888, 16, 16, 0, "Invalid raster format"}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return info.param.name; });

TEST_F(Gl3Raster, LockingALevelHandsOutItsSizeAndUnlockRestoresTheRaster)
{
    int during[3] = {}, after[3] = {};
    Frame([&] {
        Raster* raster = Raster::create(256, 64, 0, Raster::TEXTURE | Raster::C8888 | Raster::MIPMAP);
        // A failing ASSERT leaves only this lambda, not the test. The arrays then still hold
        // zeros, and the comparisons after the frame fail as well.
        ASSERT_EQ(raster->stride, 1024);
        ASSERT_NE(raster->lock(2, Raster::LOCKWRITE | Raster::LOCKNOFETCH), nullptr);
        // Level 2 halves the size twice: 256 >> 2 = 64 wide, 64 >> 2 = 16 high, and 64 pixels of 4
        // bytes make a stride of 256.
        during[0] = raster->width;
        during[1] = raster->height;
        during[2] = raster->stride;
        raster->unlock(2);
        after[0] = raster->width;
        after[1] = raster->height;
        after[2] = raster->stride;
        EXPECT_EQ(raster->pixels, nullptr);
        // The nine levels are numbered 0 to 8, so 9 is the first one that does not exist, and the
        // lock must return null.
        EXPECT_EQ(raster->lock(9, Raster::LOCKREAD), nullptr);
        raster->destroy();
    });
    EXPECT_EQ(std::vector<int>(during, during + 3), (std::vector<int>{64, 16, 256}));
    EXPECT_EQ(std::vector<int>(after, after + 3), (std::vector<int>{256, 64, 1024}));
}

TEST_F(Gl3Raster, PixelsWrittenThroughALockReadBackFromGl)
{
    // Odd widths of three-byte pixels: rows that are no multiple of four bytes.
    struct Case {
        int32_t format;
        int width, height, level;
    };
    // A row of five C888 pixels holds 15 bytes and one of three C565 pixels 6, where GL's default
    // alignment of 4 would step by 16 and 8. The last case uses level 1 of an 8 by 4 raster, which
    // is 4 by 2.
    const Case cases[] = {{Raster::C8888, 4, 4, 0}, {Raster::C888, 5, 3, 0}, {Raster::C565, 3, 2, 0},
                          {Raster::C4444, 2, 2, 0}, {Raster::C8888, 8, 4, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> written, read;
        Frame([&] {
            int32_t flags = Raster::TEXTURE | c.format | (c.level ? Raster::MIPMAP : 0);
            Raster* raster = Raster::create(c.width, c.height, 0, flags);
            ASSERT_NE(raster, nullptr);
            // Every level exists, as a texture's levels do: a framebuffer takes a
            // level above the first only from a complete texture.
            for (int level = 0; level < raster->getNumLevels(); ++level) {
                // The locks on the other levels write nothing, as their contents do not matter;
                // the lock and unlock are there to bring the level into being.
                ASSERT_NE(raster->lock(level, Raster::LOCKWRITE | Raster::LOCKNOFETCH), nullptr);
                if (level == c.level)
                    written = Pattern(size_t(raster->stride) * size_t(raster->height));
                raster->unlock(level);
            }
            // The pattern was sized while its level was locked, so it fills the level exactly and
            // the two vectors can be compared whole.
            read = RoundTrip(raster, c.level, written);
            raster->destroy();
        });
        EXPECT_EQ(read, written) << "format 0x" << std::hex << c.format << " level " << c.level;
    }
}

TEST_F(Gl3Raster, AnImagesFirstRowBecomesTheRastersLastRowAndConvertsBack)
{
    struct Case {
        int depth;
        int32_t format;
    };
    // Three formats keep the pixel size of the image. The fourth puts a 24-bit image into a 32-bit
    // raster, which adds an alpha byte to each pixel.
    for (Case c : {Case{32, Raster::C8888}, Case{24, Raster::C888}, Case{16, Raster::C1555}, Case{24, Raster::C8888}}) {
        rw::Image* image = rw::Image::create(3, 2, c.depth);
        ASSERT_TRUE(image->allocate());
        for (int i = 0; i < image->stride * image->height; ++i)
            image->pixels[i] = uint8_t(i * 29 + 7);
        std::vector<uint8_t> firstRasterRow, lastRasterRow;
        rw::Image* back = nullptr;
        Frame([&] {
            Raster* raster = Raster::create(3, 2, c.depth, Raster::TEXTURE | c.format);
            ASSERT_TRUE(rasterFromImage(raster, image));
            uint8_t* pixels = raster->lock(0, Raster::LOCKREAD);
            // With two rows, the raster's first row starts at pixels and its last one stride
            // later. Both are copied before the unlock.
            firstRasterRow.assign(pixels, pixels + raster->stride);
            lastRasterRow.assign(pixels + raster->stride, pixels + 2 * raster->stride);
            raster->unlock(0);
            // The raster that gained an alpha byte is left out of the way back, because that
            // result is compared byte for byte with the 24-bit image.
            if (c.depth != 24 || c.format != Raster::C8888)
                back = rasterToImage(raster);
            raster->destroy();
        });
        const size_t bpp = size_t(c.depth / 8);
        if (c.format == Raster::C8888 && c.depth == 24) {
            // RGB copied, alpha made opaque.
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(lastRasterRow[size_t(x) * 4], image->pixels[size_t(x) * 3]);
                EXPECT_EQ(lastRasterRow[size_t(x) * 4 + 3], 255);
            }
        } else if (c.depth == 16) {
            uint16_t in, out;
            std::memcpy(&in, image->pixels, 2);
            std::memcpy(&out, lastRasterRow.data(), 2);
            // The 16-bit pixel is rotated left by one, which moves the alpha bit from the top to
            // the bottom, as GL's 5551 layout has it. The first two bytes are 7 and 36, read as
            // 0x2407, and become 0x480E. The cast drops what the shift pushes past 16 bits.
            EXPECT_EQ(out, uint16_t((in << 1) | (in >> 15)));
        } else {
            // Only the pixel bytes of a row are compared, 3 * bpp of them. Image row 0 must be in
            // the raster's last row and image row 1 in its first.
            EXPECT_TRUE(std::equal(image->pixels, image->pixels + 3 * bpp, lastRasterRow.begin()));
            EXPECT_TRUE(std::equal(image->pixels + image->stride, image->pixels + image->stride + 3 * bpp,
                                   firstRasterRow.begin()));
        }
        if (back) {
            EXPECT_EQ(back->depth, c.depth);
            // Two flips cancel out, so the converted image must have its rows in the original
            // order.
            EXPECT_TRUE(std::equal(image->pixels, image->pixels + image->stride * image->height, back->pixels));
            back->destroy();
        }
        image->destroy();
    }
}

// ---- Native texture chunks -----------------------------------------------------------

struct NativeTexture {
    // The defaults describe a consistent 4 by 4 texture with one level of 64 bytes. The refused
    // cases start from them and change one or two fields.
    uint32_t platform = 12;
    int32_t format = Raster::C8888;
    // Signed, so that a case can also claim a negative size.
    int32_t width = 4, height = 4, depth = 32, levels = 1, subPlatform = 1;
    uint32_t flags = 0;
    std::vector<uint32_t> levelSizes;  // size words; empty: the right ones
    size_t dataShortBy = 0;            // bytes missing at the end of the last level
};

// Serialises the description as it stands, wrong values included. The level data is put together
// first because the struct's chunk header has to state the total length.
std::vector<uint8_t> WriteNativeTexture(const NativeTexture& t)
{
    std::vector<uint8_t> levels;
    std::vector<uint32_t> sizes = t.levelSizes;
    const uint32_t bpp = uint32_t(Raster::formatBytesPerPixel(t.format));
    // Level data for at most a full chain, whatever count the header claims.
    for (int l = 0; l < std::min(t.levels, 8); ++l) {
        // Each level halves the one before and stops at 1: 4, 2, 1, 1. A zero or negative size
        // also ends up as 1, so there is some data even when the header is nonsense.
        const uint32_t w = std::max(1, t.width >> l), h = std::max(1, t.height >> l);
        // A given size word replaces only the claim. The data that follows is still w * h * bpp
        // bytes, and levels past the end of the list get the right size.
        const uint32_t size = size_t(l) < sizes.size() ? sizes[size_t(l)] : w * h * bpp;
        // The size word goes out lowest byte first.
        for (int b = 0; b < 4; ++b)
            levels.push_back(uint8_t(size >> (8 * b)));
        for (uint32_t i = 0; i < w * h * bpp; ++i)
            levels.push_back(uint8_t(i * 13 + l));
    }
    // Cuts the end after the size words were written, so the last level claims more than is there:
    // with 5 missing, 64 bytes are claimed and 59 follow. The struct's length below shrinks along
    // with it.
    levels.resize(levels.size() - t.dataShortBy);
    rw::StreamMemory stream;
    stream.open(nullptr, 0, rw::STREAMWRITE);
    // Must match the writes below: platform, filter word, two 32-byte names, the format and seven
    // more words, 104 bytes in all. With one default level the struct is 104 + 4 + 64 = 172 bytes
    // long.
    const uint32_t headerSize = 4 + 4 + 32 + 32 + 4 + 7 * 4;
    rw::writeChunkHeader(&stream, rw::ID_STRUCT, headerSize + uint32_t(levels.size()));
    stream.writeU32(t.platform);
    stream.writeU32(0x1102);
    // The names are fixed fields of 32 bytes; the initialisers fill the rest of the arrays with
    // zeros.
    char name[32] = "road", mask[32] = "";
    stream.write(name, 32);
    stream.write(mask, 32);
    stream.writeU32(uint32_t(t.format));
    for (int32_t v : {t.width, t.height, t.depth, t.levels, t.subPlatform})
        stream.writeI32(v);
    stream.writeU32(t.flags);
    stream.writeI32(0);
    stream.write(levels.data(), uint32_t(levels.size()));
    // An empty extension chunk follows the struct; its header is not part of the struct's length.
    rw::writeChunkHeader(&stream, rw::ID_EXTENSION, 0);
    return std::vector<uint8_t>(stream.data(), stream.data() + stream.dataLength());
}

TEST_F(Gl3Raster, ANativeTextureIsReadWithAllItsLevels)
{
    NativeTexture t;
    // A 4 by 4 texture has levels of 4, 2 and 1 pixels, so three is the complete chain, and the
    // format has to carry MIPMAP with it.
    t.levels = 3;
    t.format = Raster::C8888 | Raster::MIPMAP;
    const std::vector<uint8_t> bytes = WriteNativeTexture(t);
    std::vector<uint8_t> level1;
    std::string name;
    uint32_t filterAddressing = 0;
    Frame([&] {
        rw::StreamMemory stream;
        stream.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
        rw::Texture* texture = rw::Texture::streamReadNative(&stream);
        ASSERT_NE(texture, nullptr);
        name = texture->name;
        filterAddressing = texture->filterAddressing;
        ASSERT_EQ(texture->raster->getNumLevels(), 3);
        uint8_t* pixels = texture->raster->lock(1, Raster::LOCKREAD);
        level1.assign(pixels, pixels + size_t(texture->raster->stride) * size_t(texture->raster->height));
        texture->raster->unlock(1);
        texture->destroy();
    });
    EXPECT_EQ(name, "road");
    EXPECT_EQ(filterAddressing, 0x1102u);
    // Level 1 is 2 by 2 pixels of 4 bytes. The writer adds the level number to its pattern, so the
    // bytes begin 1, 14, 27, whereas level 0 would begin with 0.
    ASSERT_EQ(level1.size(), 2u * 2u * 4u);
    for (size_t i = 0; i < level1.size(); ++i)
        EXPECT_EQ(level1[i], uint8_t(i * 13 + 1));
}

struct BadTexture {
    const char* name;
    NativeTexture texture;
    // Part of the expected message, so a case can name just the numbers that matter to it.
    const char* error;
};

class Gl3BadNativeTexture : public Gl3Raster, public ::testing::WithParamInterface<BadTexture> {};

TEST_P(Gl3BadNativeTexture, IsRefusedBeforeAnyRasterIsMade)
{
    const BadTexture& c = GetParam();
    const std::vector<uint8_t> bytes = WriteNativeTexture(c.texture);
    rw::Texture* texture = nullptr;
    // Starts at 1, so the check for 0 needs the frame to have run and stored its count.
    uint64_t recorded = 1;
    Frame([&] {
        rw::clearError();
        rw::StreamMemory stream;
        stream.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
        const uint64_t before = RenderQueue::PublishedCount();
        texture = rw::Texture::streamReadNative(&stream);
        recorded = RenderQueue::PublishedCount() - before;
    });
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(recorded, 0u) << "no texture object may have been made";
    EXPECT_NE(std::string(rw::lastError()->message).find(c.error), std::string::npos) << rw::lastError()->message;
}

// Lets a table entry state its change to the defaults in a single expression.
NativeTexture With(std::function<void(NativeTexture&)> change)
{
    NativeTexture t;
    change(t);
    return t;
}

// The expected sizes follow from 4 by 4 pixels of 4 bytes: 64 for level 0 and 16 for level 1. Two
// levels are refused because the chain for this size has three. The million levels exist only in
// the header, as the writer stops after eight.
INSTANTIATE_TEST_SUITE_P(
    Chunks, Gl3BadNativeTexture,
    ::testing::Values(
        BadTexture{"LevelSizeTooLarge", With([](NativeTexture& t) { t.levelSizes = {4 * 4 * 4 + 4}; }),
                   "holds 68 bytes, expected 64"},
        BadTexture{"LevelSizeTooSmall", With([](NativeTexture& t) { t.levelSizes = {8}; }), "expected 64"},
        BadTexture{"SecondLevelSizeWrong",
                   With([](NativeTexture& t) {
                       t.levels = 3;
                       // The first size is right, so the reader has to get past level 0 before it
                       // meets the 17 where 16 belong.
                       t.levelSizes = {64, 17};
                   }),
                   "Level 1 of texture road holds 17 bytes"},
        BadTexture{"LevelBytesMissing", With([](NativeTexture& t) { t.dataShortBy = 5; }), "runs past its chunk"},
        BadTexture{"LevelCountNotAChain", With([](NativeTexture& t) { t.levels = 2; }), "claims 2 levels"},
        BadTexture{"LevelCountZero", With([](NativeTexture& t) { t.levels = 0; }), "claims 0 levels"},
        BadTexture{"HugeLevelCount", With([](NativeTexture& t) { t.levels = 1000000; }), "claims 1000000 levels"},
        BadTexture{"ZeroWidth", With([](NativeTexture& t) { t.width = 0; }), "Invalid raster format"},
        BadTexture{"NegativeHeight", With([](NativeTexture& t) { t.height = -4; }), "Invalid raster format"},
        BadTexture{"OtherPlatform", With([](NativeTexture& t) { t.platform = 9; }), "Unsupported platform 9"},
        BadTexture{"OtherSubPlatform", With([](NativeTexture& t) { t.subPlatform = 2; }), "Unsupported platform 12"},
        BadTexture{"Compressed", With([](NativeTexture& t) { t.flags = 2; }), "Unsupported raster format"},
        BadTexture{"Luminance", With([](NativeTexture& t) { t.format = Raster::LUM8; }), "Invalid raster format"},
        BadTexture{"Palettised", With([](NativeTexture& t) { t.format = Raster::C8888 | Raster::PAL8; }),
                   "Could not create texture"}),
    [](const ::testing::TestParamInfo<BadTexture>& info) { return info.param.name; });

TEST_F(Gl3Raster, ANativeTextureWithoutItsStructIsRefused)
{
    // A single chunk header with type 0x40 and length 0. The search for a struct therefore reaches
    // the end of the data without finding one.
    const uint8_t bytes[12] = {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rw::Texture* texture = nullptr;
    Frame([&] {
        rw::StreamMemory stream;
        stream.open(bytes, sizeof bytes, rw::STREAMREAD);
        texture = rw::Texture::streamReadNative(&stream);
    });
    EXPECT_EQ(texture, nullptr);
    EXPECT_STREQ(rw::lastError()->message, "Couldn't find chunk STRUCT");
}

// ---- Depth attachments ------------------------------------------------------------------

GLint DrawableDepthAttachment()
{
    // Leaves this framebuffer bound. The completeness checks in the test below rely on that and
    // query it right after the call.
    glBindFramebuffer(GL_FRAMEBUFFER, gl3test::Host()->DrawableFramebuffer());
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    return name;
}

TEST_F(Gl3Raster, ACameraRasterGivesTheViewsFramebufferACompleteDepthBufferUnlessItIs1920By1080)
{
    // The main camera's raster made one already.
    const GLint first = DrawableDepthAttachment();
    // The name is 0 when nothing is attached, so this also makes sure there is something to
    // compare with later.
    EXPECT_NE(first, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    Raster* full = nullptr;
    Frame([&] { full = Raster::create(1920, 1080, 0, Raster::CAMERA); });
    EXPECT_EQ(DrawableDepthAttachment(), first);
    Raster* phone = nullptr;
    Frame([&] { phone = Raster::create(1334, 750, 0, Raster::CAMERA); });
    const GLint second = DrawableDepthAttachment();
    // A size other than 1920 by 1080 replaces the attachment, and the new buffer takes the
    // raster's width, as the query below shows.
    EXPECT_NE(second, first);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(second));
    GLint width = 0, format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 1334);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT32F);
    Frame([&] {
        full->destroy();
        phone->destroy();
    });
}

TEST_F(Gl3Raster, DestroyingADepthTextureDetachesItFromItsCameraTexture)
{
    Raster* colour = nullptr;
    GLint attachedBefore = 0;
    rw::Camera* shadowCamera = nullptr;
    Frame([&] {
        colour = Raster::create(16, 16, 0, Raster::CAMERATEXTURE | Raster::C8888);
        Raster* depth = Raster::create(16, 16, 0, Raster::DEPTHTEXTURE);
        shadowCamera = MakeCamera(colour, depth);
        // An empty update is enough to give the colour raster a framebuffer with the depth texture
        // attached; nothing has to be drawn.
        shadowCamera->beginUpdate();
        shadowCamera->endUpdate();
    });
    const GLuint framebuffer = getNativeRaster(colour)->fbo;
    ASSERT_NE(framebuffer, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &attachedBefore);
    EXPECT_EQ(attachedBefore, GL_TEXTURE);
    EXPECT_EQ(getNativeRaster(colour)->fboMate, shadowCamera->zBuffer);
    // Destroys only the depth raster; the colour raster and its framebuffer live on. The camera's
    // pointer is cleared as well, so that it does not keep a destroyed raster.
    Frame([&] {
        shadowCamera->zBuffer->destroy();
        shadowCamera->zBuffer = nullptr;
    });
    // Bound again, since the frame in between may have left another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // GL_NONE is 0, so -1 keeps a query that wrote nothing from passing as detached.
    GLint attachedAfter = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &attachedAfter);
    EXPECT_EQ(attachedAfter, GL_NONE);
    // The colour raster must forget its partner too, or it would hold a pointer to the destroyed
    // depth raster.
    EXPECT_EQ(getNativeRaster(colour)->fboMate, nullptr);
}

}  // namespace
