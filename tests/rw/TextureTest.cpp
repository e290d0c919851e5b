/*
 * Tests textures, texture dictionaries, rasters and images on a running engine with the plugins
 * attached. Dictionaries are written to bytes and read back, or damaged first to see the refusal.
 * The other tests follow reference counts, lookup by name, and the way a raster's size fields
 * change while a level is locked. Ownership runs through all of this: a dictionary takes over the
 * reference of a texture added to it, while a lookup hands out a new one that the caller must
 * destroy.
 */
#include "RwFixture.h"
#include "RwSamples.h"

using namespace rw;
using namespace rwtest;

namespace {

class TextureTest : public EngineTest {
protected:
    void attachPlugins() override { attachAllPlugins(); }
};

// Copies the level before unlocking, because stride and height describe it only while the lock is
// held.
std::vector<uint8_t> levelBytes(Raster* r, int level)
{
    uint8_t* p = r->lock(level, Raster::LOCKREAD);
    std::vector<uint8_t> out(p, p + r->stride * r->height);
    r->unlock(level);
    return out;
}

}  // namespace

TEST_F(TextureTest, DictionaryWithMipmapsAndAnisotropyRoundTrips)
{
    TexDictionary* d = TexDictionary::create();
    d->add(makeTexture("wall", Raster::C8888, 4, 2, 1));
    // Halving 8 x 4 down to 1 x 1 gives four levels: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    Texture* mips = d->add(makeTexture("Road", Raster::C565 | Raster::MIPMAP, 8, 4, 50));
    d->add(makeTexture("glass", Raster::C4444, 1, 1, 90));
    Anisotropy::setMaxAnisotropy(mips, 4);
    std::vector<uint8_t> bytes = dictBytes(d);

    TexDictionary* copy = readDict(bytes);
    ASSERT_NE(copy, nullptr) << lastError()->message;
    ASSERT_EQ(copy->count(), 3);
    // The equal counts asserted above let the loop test only one of the two lists. The walk in
    // step also checks that the order survived.
    for (Texture *a = d->first, *b = copy->first; a; a = a->inDictNext, b = b->inDictNext) {
        SCOPED_TRACE(a->name);
        EXPECT_STREQ(a->name, b->name);
        EXPECT_STREQ(a->mask, b->mask);
        EXPECT_EQ(a->filterAddressing, b->filterAddressing);
        EXPECT_EQ(Anisotropy::getMaxAnisotropy(a), Anisotropy::getMaxAnisotropy(b));
        ASSERT_EQ(a->raster->getNumLevels(), b->raster->getNumLevels());
        EXPECT_EQ(a->raster->format, b->raster->format);
        EXPECT_EQ(a->raster->width, b->raster->width);
        EXPECT_EQ(a->raster->height, b->raster->height);
        for (int l = 0; l < a->raster->getNumLevels(); l++)
            EXPECT_EQ(levelBytes(a->raster, l), levelBytes(b->raster, l)) << "level " << l;
    }
    // The texture was named "Road", so the lookup has to ignore case.
    EXPECT_EQ(copy->find("road")->raster->getNumLevels(), 4);
    // Writing the copy again must give identical bytes, which also covers fields not compared
    // above.
    EXPECT_EQ(dictBytes(copy), bytes);
    copy->destroy();
    d->destroy();
}

TEST_F(TextureTest, TextureFromAnotherPlatformIsRefused)
{
    TexDictionary* d = TexDictionary::create();
    d->add(makeTexture("wall", Raster::C8888, 2, 2, 1));
    std::vector<uint8_t> bytes = dictBytes(d);
    d->destroy();
    uint32_t other = 7;
    // The 28 bytes are the dictionary header, its struct header and the count word; the next 24
    // are the texture's header and its struct header.
    std::memcpy(bytes.data() + 28 + 24, &other, 4);  // the platform word of the first texture
    EXPECT_EQ(readDict(bytes), nullptr);
    EXPECT_STREQ(lastError()->message, "Unsupported platform 7");
    EXPECT_EQ(lastError()->code, ERR_PLATFORM);
}

TEST_F(TextureTest, ReferencesCountAndTheLastOneFreesTheTexture)
{
    TexDictionary* d = TexDictionary::create();
    Texture* t = d->add(makeTexture("sign", Raster::C8888, 2, 2, 1));
    TexDictionary::setCurrent(d);
    Texture* found = Texture::read("SIGN", "");
    ASSERT_EQ(found, t);
    // One reference belongs to the dictionary and one to the caller of read.
    EXPECT_EQ(t->refCount, 2);
    EXPECT_EQ(Texture::read("missing", ""), nullptr);
    d->destroy();  // drops the dictionary's reference
    // Destroying the current dictionary also clears the current pointer, and the surviving texture
    // no longer points to it.
    EXPECT_EQ(TexDictionary::getCurrent(), nullptr);
    EXPECT_EQ(found->refCount, 1);
    EXPECT_EQ(found->dict, nullptr);
    found->destroy();
}

TEST_F(TextureTest, FindCallbackReplacesTheDictionaryLookup)
{
    // Static, so the lambda can use it without a capture; a capturing lambda would not convert to
    // a plain function pointer.
    static Texture* fallback;
    fallback = Texture::create(nullptr);
    fallback->setName("replaceme");
    Texture::setFindCallback([](const char*) -> Texture* {
        // The caller of read destroys what it gets, so the callback adds a reference to keep the
        // fallback alive.
        fallback->addRef();
        return fallback;
    });
    Texture* t = Texture::read("anything", nullptr);
    EXPECT_EQ(t, fallback);
    t->destroy();
    // A null callback brings back the dictionary lookup, which finds nothing here. It is reset
    // before the fallback is freed.
    Texture::setFindCallback(nullptr);
    EXPECT_EQ(Texture::read("anything", nullptr), nullptr);
    fallback->destroy();
}

TEST_F(TextureTest, FilterAndAddressingShareOneWord)
{
    Texture* t = Texture::create(nullptr);
    t->filterAddressing = 0;
    t->setFilter(Texture::LINEAR);
    t->setAddressU(Texture::CLAMP);
    t->setAddressV(Texture::MIRROR);
    // The filter LINEAR is the 2 in the low byte, CLAMP for U the 3 in the next four bits, and
    // MIRROR for V the 2 above them.
    EXPECT_EQ(t->filterAddressing, 0x2302u);
    t->setFilter(Texture::NEAREST);
    EXPECT_EQ(t->getAddressU(), Texture::CLAMP);
    EXPECT_EQ(t->getAddressV(), Texture::MIRROR);
    t->destroy();
}

TEST_F(TextureTest, DictionaryKeepsOrderAndMovesTextures)
{
    TexDictionary* a = TexDictionary::create();
    TexDictionary* b = TexDictionary::create();
    Texture* t1 = a->add(Texture::create(nullptr));
    Texture* t2 = a->add(Texture::create(nullptr));
    // Adding a texture that already belongs to a dictionary moves it, so a is left with t2 alone.
    b->add(t1);
    EXPECT_EQ(a->first, t2);
    EXPECT_EQ(b->first, t1);
    EXPECT_EQ(t1->dict, b);
    int seen = 0;
    a->forAllTextures(
        [](Texture* t, void* data) -> Texture* {
            ++*static_cast<int*>(data);
            // The callback unlinks and frees the texture it was given, so the walk must not depend
            // on that texture's link afterwards.
            t->dict->remove(t);
            t->destroy();
            return t;
        },
        &seen);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(a->first, nullptr);
    a->destroy();
    b->destroy();
}

TEST_F(TextureTest, RasterLockGivesEachLevelAndUnlockRestoresTheSize)
{
    Raster* r = Raster::create(256, 64, 32, Raster::C8888 | Raster::MIPMAP | Raster::TEXTURE);
    ASSERT_NE(r, nullptr);
    // From 256 down to 1 the width takes nine steps; the height stops at 1 earlier.
    EXPECT_EQ(r->getNumLevels(), 9);
    ASSERT_NE(r->lock(2, Raster::LOCKWRITE), nullptr);
    // Locking replaces the raster's size fields with those of the level: 256 x 64 halved twice is
    // 64 x 16, with 64 x 4 = 256 bytes per row.
    EXPECT_EQ(r->width, 64);
    EXPECT_EQ(r->height, 16);
    EXPECT_EQ(r->stride, 256);
    EXPECT_EQ(r->lock(0, Raster::LOCKREAD), nullptr);  // already locked
    r->unlock(2);
    EXPECT_EQ(r->width, 256);
    EXPECT_EQ(r->height, 64);
    EXPECT_EQ(r->stride, 1024);
    // Levels run from 0 to 8, so 9 is the first one refused.
    EXPECT_EQ(r->lock(9, Raster::LOCKREAD), nullptr);
    r->destroy();
    Raster* pal = Raster::create(4, 4, 8, Raster::PAL8 | Raster::C8888 | Raster::TEXTURE);
    EXPECT_EQ(pal, nullptr);
    EXPECT_STREQ(lastError()->message, "Could not create texture");
}

TEST_F(TextureTest, SubRasterDescribesARectangleOfItsParent)
{
    Raster* r = Raster::create(480, 320, 32, Raster::CAMERA);
    Raster* sub = Raster::createSubRaster(r, {10, 20, 100, 50});
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getParent(), r);
    EXPECT_EQ(sub->offsetX, 10);
    EXPECT_EQ(sub->offsetY, 20);
    // Starting at 400, a width of 100 reaches 500, past the parent's 480.
    EXPECT_EQ(Raster::createSubRaster(r, {400, 0, 100, 10}), nullptr);
    sub->destroy();
    r->destroy();
}

TEST_F(TextureTest, PalettisedImageExpandsToThirtyTwoBits)
{
    Image* img = Image::create(2, 1, 8);
    ASSERT_TRUE(img->allocate());
    // Palette entries take 4 bytes each, with alpha last. Entry 3 gets 9 and alpha 128, entry 1
    // alpha 255, and the two pixels use entries 3 and 1. After expansion, bytes 0 to 3 belong to
    // the first pixel and byte 7 is the second one's alpha.
    img->palette[4 * 3 + 0] = 9;
    img->palette[4 * 3 + 3] = 128;
    img->palette[4 * 1 + 3] = 255;
    img->pixels[0] = 3;
    img->pixels[1] = 1;
    EXPECT_TRUE(img->hasAlpha());
    ASSERT_TRUE(img->unpalettize());
    EXPECT_EQ(img->depth, 32);
    EXPECT_EQ(img->pixels[0], 9);
    EXPECT_EQ(img->pixels[3], 128);
    EXPECT_EQ(img->pixels[7], 255);
    img->destroy();
}

TEST_F(TextureTest, RecreatedRasterKeepsItsObjectWithTheNewSize)
{
    Texture* t = makeTexture("db", Raster::C565, 2, 2, 1);
    Raster* r = t->raster;
    ASSERT_TRUE(r->recreate(8, 8, 32, Raster::C8888 | Raster::MIPMAP | Raster::TEXTURE));
    // The object stays the same, so the texture's pointer remains valid while size, format and
    // levels change.
    EXPECT_EQ(t->raster, r);
    EXPECT_EQ(r->width, 8);
    EXPECT_EQ(r->getNumLevels(), 4);
    uint8_t* p = r->lock(3, Raster::LOCKWRITE);
    ASSERT_NE(p, nullptr);
    // Level 3 of 8 x 8 is a single pixel of 4 bytes.
    EXPECT_EQ(r->stride, 4);
    r->unlock(3);
    EXPECT_FALSE(r->recreate(4, 4, 8, Raster::PAL8 | Raster::TEXTURE));
    // A failed recreate does not bring back the old contents: the raster is left empty with width
    // 0, and its texture can still be destroyed.
    EXPECT_EQ(r->width, 0);
    t->destroy();
}
