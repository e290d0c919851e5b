#pragma once
// A server text draw: a text line (with an optional box) or a sprite placed on a
// 640 x 448 screen, made by the net game's text-draw pool from the server's 63-byte
// record. Each lives in a slot of the 4096-slot text-draw pool. A selectable one is a
// button: a tap that starts and ends inside it reports RPC_TEXTDRAW_CLICK once.
// mainThread only.

#include <cstddef>
#include <cstdint>

#include "hud/Sprite2d.h"
#include "src/core/EventDispatcher.h"
#include "src/core/Rect.h"

#pragma pack(push, 1)
// The record as it comes on the wire: little-endian, no padding.
struct TextDrawData {
    uint8_t flags;  // bit 0 box, 1 flag A, 2 right-aligned, 3 centred, 4 flag B
    float letterWidth;
    float letterHeight;
    uint8_t colour[4];  // red, green, blue, alpha: the text or sprite colour
    float sizeX;
    float sizeY;
    uint8_t boxColour[4];
    uint8_t valueC;
    uint8_t outline;
    uint32_t valueD;
    uint8_t style;  // 4 sprite, 5 nothing, any other a text
    uint8_t selectable;
    float x;
    float y;
    uint16_t valueE;
    float valuesF[3];
    float valueG;
    uint16_t valueH;
    uint16_t valueI;
};
#pragma pack(pop)
static_assert(sizeof(TextDrawData) == 63, "the server's text-draw record is 63 bytes");

class CTextDraw : public util::evt::Listener {
public:
    enum : uint32_t { kTextBytes = 801, kSourceLimit = 1025, kPoolSlots = 4096 };
    enum : int32_t { kStyleSprite = 4, kStyleNone = 5 };

    // From the pool: null when every slot is taken.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);

    // text: Windows-1251, NUL-terminated.
    CTextDraw(const TextDrawData& record, const char* text, uint16_t id);
    ~CTextDraw() override;
    CTextDraw(const CTextDraw&) = delete;
    CTextDraw& operator=(const CTextDraw&) = delete;

    // A new Windows-1251 text: a sprite takes it as its texture name, a text shows its
    // underscores as blanks.
    void SetText(const char* text);
    void LoadSprite();
    void Draw();
    // A text (its box and outlined letters) is drawn once into a picture while its look
    // stays (TextDraw_PreparePictures), and each frame that picture is laid over the
    // screen; without one it is drawn letter by letter. Whether it has one for the look
    // it would have now (tests and tools).
    bool HasPicture() const;
    // Drawn where area lies (from its picture or the texts' layer): the area for taps.
    void DrawnAt(const CRect& area);
    // Once a frame: follows the finger that started inside a selectable text draw.
    void ProcessTouch();

    const char* GetText() const { return text; }
    uint16_t GetId() const { return id; }
    const CRect& DrawnArea() const { return drawnArea; }
    bool WasDrawn() const { return drawn != 0; }
    int32_t HeldTouch() const { return heldTouch; }
    const Sprite2d& GetSprite() const { return sprite; }
    // The texture name a sprite text ("dictionary:name") loads.
    static void SpriteTextureName(const char* text, char* out, size_t outSize);

    // The record's fields.
    uint8_t box = 0, flagA = 0, rightAligned = 0, centred = 0, flagB = 0;
    float letterWidth = 0, letterHeight = 0;
    uint8_t colour[4] = {};
    float sizeX = 0, sizeY = 0;
    uint8_t boxColour[4] = {};
    uint8_t valueC = 0;
    uint8_t outline = 0;
    uint32_t valueD = 0;
    int32_t style = 0;
    uint8_t selectable = 0;
    float x = 0, y = 0;
    uint16_t valueE = 0;
    float valuesF[3] = {};
    float valueG = 0;
    uint16_t valueH = 0, valueI = 0;
    int32_t spare[2] = {-1, -1};

    // Everything the picture of a text depends on: the record's fields that place and
    // colour it, the text's version, the screen.
    struct Look {
        float x, y, letterHeight, sizeX, sizeY;
        uint8_t colour[4], boxColour[4];
        uint8_t box, outline, rightAligned, centred;
        int32_t style;
        uint32_t textVersion;
        float screenWidth, screenHeight, inset;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;
    // Draws the text (box and letters) moved by whole pixels; its width and height as laid out.
    void DrawText(float shiftX, float shiftY, float* width, float* height);
    // The picture's place: its page, the texels it holds there and where it lies on the
    // screen; the drawn area its text had.
    struct Picture {
        int32_t page = -1;
        uint32_t pageVersion = 0;
        int32_t x = 0, y = 0, w = 0, h = 0;
        float left = 0, top = 0;
        CRect area;
        bool boxAlone = false;  // draws no letters, so leaves the drawn area as it was
        uint32_t unplaced = 0;  // while page is -1: the pages' space when it found no room for look
        Look look{};
    };
    Picture picture;
    uint32_t textVersion = 0;

private:
    void OnTouchTaken(const util::evt::TouchEvent& event);
    void ReleaseHeldTouch();

    char text[kTextBytes] = {};
    CRect drawnArea;
    Sprite2d sprite;
    int32_t heldTouch = -1;
    int32_t clickReported = 1;
    uint8_t drawn = 0;
    uint16_t id = 0;
};

// Screen geometry the text draws use: the screen in pixels and the left safe inset.
// Inside a debug-window frame (or a capture) its size, else the last frame's, else the
// skeleton's.
struct TextDrawScreen {
    float width, height, inset;
};
TextDrawScreen TextDraw_Screen();
// The strip left of the server's canvas filled opaque black.
void TextDraw_FillLeftInset();
// Slots in use of the text-draw pool (for tests and tools).
int32_t TextDraw_PoolUsed();
// Outside the 2D pass, no camera open (before the scene): draws the picture of every text
// whose look changed since its picture was drawn, for the screen of the last frame.
void TextDraw_PreparePictures();
// Lets the pictures and their pages go (the engine is closing).
void TextDraw_ReleasePictures();
namespace rw {
struct Camera;
struct Raster;
struct Texture;
}  // namespace rw
// A w x h camera texture to draw pictures into, sampled texel for texel; false (nothing
// held) when the engine makes none. Release lets its raster, texture and camera go.
bool TextDraw_MakeTarget(int32_t w, int32_t h, rw::Raster*& raster, rw::Texture*& texture, rw::Camera*& camera);
void TextDraw_ReleaseTarget(rw::Raster*& raster, rw::Texture*& texture, rw::Camera*& camera);
// A page of pictures: a side x side target filled shelf by shelf, each picture with a clear
// margin of kPictureMargin texels about it (the text draws' pages and the name tags' page).
constexpr int32_t kPictureMargin = 1;
struct PicturePage {
    rw::Raster* raster = nullptr;
    rw::Texture* texture = nullptr;
    rw::Camera* camera = nullptr;
    uint32_t version = 1;
    int32_t side = 0;
    int32_t shelfX = 0, shelfY = 0, shelfHeight = 0;
    int64_t placed = 0;  // texels placed since it was emptied, margins counted
    bool cleared = false;
};
// The page's target made side x side, not yet cleared; false (nothing held) when the engine
// makes none.
bool TextDraw_MakePage(PicturePage& page, int32_t side);
// A place of w x h texels with the margin around it; false when the page is full.
bool TextDraw_PlaceOnPage(PicturePage& page, int32_t w, int32_t h, int32_t* x, int32_t* y);
// The page's shelves started again, its texels to be cleared before the next picture.
void TextDraw_EmptyShelves(PicturePage& page);
// Lays the picture held at (x, y, w, h) of a page over the frame at rect.
void TextDraw_LayPicture(int32_t page, int32_t x, int32_t y, int32_t w, int32_t h, const float rect[4]);
// Draws the texts among count (in draw order; sprites and null entries skipped) as one
// picture: the layer that TextDraw_PreparePictures laid them into. False, drawing nothing,
// when the layer does not hold exactly these texts as they look now.
// Only the layer's squares that the texts reach are laid.
bool TextDraw_DrawFromLayer(CTextDraw* const* texts, size_t count);
// The pixels of the screen the layer is laid over (tests and tools).
int64_t TextDraw_LayerArea();
