// The debug-window layer and its back end.
//  1. State and font loading
//  2. Frames
//  3. Text and quads
//  4. The back end: draw lists to 2D immediate triangles

#include "hud/ImGuiOverlay.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gl3/Device.h"
#include "hud/OverlayFontFile.h"
#include "platform/foundation/EmojiText.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "streaming/FileMgr.h"

// The back end copies draw lists straight into 16-bit immediate indices and reads the
// vertex fields below by name: the Debian build's defaults, asserted.
static_assert(sizeof(ImDrawIdx) == 2, "overlay indices are 16-bit");
static_assert(sizeof(ImDrawVert) == 20, "overlay vertex: position, uv, packed colour");

namespace {

// ---- 1. State and font loading ----

struct OverlayState {
    ImGuiContext* context = nullptr;
    rw::Raster* atlas = nullptr;
    ImFont* font = nullptr;  // slot 0, the default
    ImFont* fonts[4] = {};
    bool inFrame = false;
    float width = 0, height = 0;
    int32_t lastWidth = 0, lastHeight = 0;
    std::unique_ptr<ImDrawList> capture;  // while capturing: where the Add calls go
    float captureWidth = 0, captureHeight = 0;
    bool pictures = false;  // the frame's list is laying pictures (premultiplied)
    bool capturePictures = false;  // the capture's list is laying pictures
    std::vector<rw::Im2DVertex> vertices;  // reused between frames
    std::vector<ImDrawIdx> indices;          // one command's, from its lowest vertex
    std::vector<rw::Texture*> frameTextures;  // references held until the frame is drawn
};

OverlayState gOverlay;
std::unique_ptr<ImDrawList> captured_;  // the last capture, for DrawCaptured

// The game's four font slots (Arial, Muller, a Russian and a Ukrainian face) read the
// game's own files from the data folder when it has them. Without one, a free font stands
// in (docs/overlay.md): a Montserrat file from $RPCLIENT_FONT_DIR or the checkout's
// .deps/fonts, or a system DejaVu file, in the slot's order of preference.
constexpr int kOverlayFontSlots = 4;
const char* const kOverlayGameFontFiles[kOverlayFontSlots] = {"FONTS\\ARIAL.TTF", "FONTS\\MULLER.TTF",
                                                               "FONTS\\RU_FONT.TTF", "FONTS\\UA_FONT.TTF"};
// The read buffer of a game font file; a larger file is not taken.
constexpr int32_t kOverlayFontFileBytes = 1800000;
struct OverlayFontChoice {
    bool systemFirst;
    const char* montserrat;  // file name in the font folder
    const char* system;      // absolute path
};
const OverlayFontChoice kOverlayFontChoices[kOverlayFontSlots] = {
    {true, "Montserrat_400Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {false, "Montserrat_400Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {true, "Montserrat_500Medium.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {true, "Montserrat_500Medium.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
};

// The candidate paths of one slot, in order.
std::vector<std::string> OverlayFontPaths(const OverlayFontChoice& choice)
{
    std::vector<std::string> folders;
    if (const char* dir = getenv("RPCLIENT_FONT_DIR"); dir && *dir && strlen(dir) < 1024)
        folders.emplace_back(dir);
#ifdef GAME_OVERLAY_FONT_DIR
    folders.emplace_back(GAME_OVERLAY_FONT_DIR);
#endif
    std::vector<std::string> paths;
    if (choice.systemFirst)
        paths.emplace_back(choice.system);
    for (const std::string& folder : folders)
        paths.push_back(folder + "/" + choice.montserrat);
    if (!choice.systemFirst)
        paths.emplace_back(choice.system);
    return paths;
}

// A font's settings when its glyphs are rasterised at raster times the overlay size: one
// sample a pixel (the larger raster already places glyphs between pixels), else ImGui's.
ImFontConfig OverlayFontConfig(int raster)
{
    ImFontConfig config;
    if (raster > 1)
        config.OversampleH = config.OversampleV = 1;
    return config;
}

// The slot's game file from the data folder, read and checked once a start: empty when
// there is none or it is not a font the atlas can read (one log line).
std::vector<uint8_t> OverlayReadGameFont(int slot, const ImWchar* ranges)
{
    std::vector<uint8_t> buffer(kOverlayFontFileBytes);
    CFileManager::SetDir("");
    const int32_t length = CFileManager::LoadFile(kOverlayGameFontFiles[slot], buffer.data(), kOverlayFontFileBytes, "rb");
    if (length < 0)
        return {};  // no such file (or too large, logged by the file manager)
    if (!OverlayFontFileUsable(buffer.data(), size_t(length), ranges)) {
        DebugLog("[Error]: overlay: %s is not a font the overlay can read; font slot %d uses a stand-in\n",
                 kOverlayGameFontFiles[slot], slot);
        return {};
    }
    buffer.resize(size_t(length));
    return buffer;
}

// The slot's font from its game file's bytes (read by OverlayReadGameFont), or null when
// there are none. The atlas owns the copy it is given.
ImFont* OverlayGameFont(const std::vector<uint8_t>& file, float size, int raster, const ImWchar* ranges)
{
    if (file.empty())
        return nullptr;
    void* copy = ImGui::MemAlloc(file.size());
    if (!copy)
        return nullptr;
    std::memcpy(copy, file.data(), file.size());
    const ImFontConfig config = OverlayFontConfig(raster);
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(copy, int(file.size()), size, &config, ranges);
}

// The atlas rounds a font's ascent to whole pixels of the size it rasterises, and stands
// its glyphs that far below the line's top: at twice the overlay size that can be half a
// pixel of the overlay size off where the overlay size stood them. Each rasterised font
// (scaled[slot]) takes the overlay size's ascent, read off an atlas of one glyph a font,
// and its glyphs move by the difference.
void OverlayKeepBaselines(int raster, const bool scaled[kOverlayFontSlots])
{
    static const ImWchar kSpace[] = {0x0020, 0x0020, 0};
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFontAtlas probe;
    ImFont* probed[kOverlayFontSlots] = {};
    for (int slot = 0; slot < kOverlayFontSlots; ++slot) {
        for (const ImFontConfig& source : atlas.ConfigData) {
            if (!scaled[slot] || source.DstFont != gOverlay.fonts[slot])
                continue;
            ImFontConfig config = source;
            config.FontDataOwnedByAtlas = false;
            config.DstFont = nullptr;  // a font of the probe's own
            config.SizePixels = source.SizePixels / float(raster);
            config.GlyphRanges = kSpace;
            probed[slot] = probe.AddFont(&config);
            break;
        }
    }
    if (!probe.Build())
        return;
    for (int slot = 0; slot < kOverlayFontSlots; ++slot) {
        ImFont* font = gOverlay.fonts[slot];
        if (!probed[slot])
            continue;
        const float ascent = probed[slot]->Ascent * float(raster), descent = probed[slot]->Descent * float(raster);
        const float shift = ascent - font->Ascent;
        for (ImFontGlyph& glyph : font->Glyphs) {
            glyph.Y0 += shift;
            glyph.Y1 += shift;
        }
        font->Ascent = ascent;
        font->Descent = descent;
    }
}

// Longer texts measure as nothing (and keep measuring bounded).
constexpr size_t kOverlayMeasureLimit = 2048;

bool OverlayFileExists(const char* path)
{
    if (FILE* f = fopen(path, "rb")) {
        fclose(f);
        return true;
    }
    return false;
}

// The font atlas as an engine texture; false while the engine is not started.
bool OverlayUploadAtlas()
{
    if (gOverlay.atlas)
        return true;
    if (rw::Engine::state() != rw::ENGINE_STARTED)
        return false;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (!pixels || w <= 0 || h <= 0) {
        DebugLog("[Error]: overlay: font atlas could not be built\n");
        return false;
    }
    gOverlay.atlas = rw::Raster::create(w, h, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
    if (!gOverlay.atlas) {
        DebugLog("[Error]: overlay: font atlas raster %dx%d refused\n", w, h);
        return false;
    }
    if (uint8_t* dst = gOverlay.atlas->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH)) {
        std::memcpy(dst, pixels, size_t(w) * size_t(h) * 4);
        gOverlay.atlas->unlock(0);
    }
    io.Fonts->SetTexID(static_cast<ImTextureID>(gOverlay.atlas));
    return true;
}

// Glyphs are rasterised at this many times the overlay size (a power of two: a metric
// scaled by it and back is the same float).
constexpr int kOverlayFontRaster = 2;
// The largest atlas side taken: what every GLES 3 device can sample.
constexpr int kOverlayAtlasLimit = 2048;

// The four slots' fonts into the atlas, glyphs rasterised at raster times size (a slot's
// game file from gameFiles, else its stand-in), and the atlas built; builtIn[slot] tells
// which slots found no file and took the built-in font. False when the atlas came out
// larger than kOverlayAtlasLimit a side at a raster above 1 (the atlas is left to be
// cleared and built again).
bool OverlayBuildFonts(float size, int raster, const ImWchar* ranges,
                       const std::vector<uint8_t> (&gameFiles)[kOverlayFontSlots], bool (&builtIn)[kOverlayFontSlots])
{
    ImGuiIO& io = ImGui::GetIO();
    const float rasterSize = size * float(raster);
    bool scaled[kOverlayFontSlots] = {};
    for (int slot = 0; slot < kOverlayFontSlots; ++slot) {
        gOverlay.fonts[slot] = OverlayGameFont(gameFiles[slot], rasterSize, raster, ranges);
        for (const std::string& path : OverlayFontPaths(kOverlayFontChoices[slot])) {
            if (gOverlay.fonts[slot])
                break;
            if (!OverlayFileExists(path.c_str()))
                continue;
            // Font files are read by ImGui itself; it refuses what it cannot parse.
            const ImFontConfig config = OverlayFontConfig(raster);
            gOverlay.fonts[slot] = io.Fonts->AddFontFromFileTTF(path.c_str(), rasterSize, &config, ranges);
        }
        scaled[slot] = gOverlay.fonts[slot] != nullptr;
        builtIn[slot] = !gOverlay.fonts[slot];
        if (!gOverlay.fonts[slot])
            gOverlay.fonts[slot] = io.Fonts->AddFontDefault();
    }
    gOverlay.font = gOverlay.fonts[0];
    // ImGui's own windows draw at the overlay size too (the built-in font has its own).
    io.FontGlobalScale = scaled[0] ? 1.0f / float(raster) : 1.0f;

    if (!io.Fonts->Build()) {
        DebugLog("[Error]: overlay: font atlas could not be built\n");
        return true;
    }
    if (raster > 1 && (io.Fonts->TexWidth > kOverlayAtlasLimit || io.Fonts->TexHeight > kOverlayAtlasLimit))
        return false;
    if (raster > 1)
        OverlayKeepBaselines(raster, scaled);
    return true;
}

}  // namespace

bool ImGuiOverlay_Initialise()
{
    if (gOverlay.context)
        return true;
    gOverlay.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // Long frames pass 65,536 vertices: ImGui then starts commands at a vertex offset,
    // and each command's 16-bit indices count from it.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.LogFilename = nullptr;

    // Latin, Cyrillic and the punctuation, currency and letter-like signs of server texts.
    static const ImWchar kRanges[] = {0x0020, 0x0080, 0x00A0, 0x00C0, 0x0400, 0x0460, 0x0490, 0x04A0,
                                      0x2010, 0x2040, 0x20A0, 0x20B0, 0x2110, 0x2130, 0};
    // The atlas is made once for the overlay size (15 px of a 480-pixel screen; 32 px
    // before a screen is known) and sizes drawn scale it. Its glyphs are rasterised at
    // kOverlayFontRaster times that size, so the HUD's larger texts scale them down and
    // stay sharp; a power of two keeps every advance, width and line height exactly those
    // of the overlay size. A screen whose atlas would pass kOverlayAtlasLimit pixels a side
    // takes the overlay size's glyphs as they are.
    const float size = SkelGlobals.height > 0 ? float(SkelGlobals.height) * 15.0f / 480.0f : 32.0f;
    // The game's files are read and checked once, however many times the atlas is built.
    std::vector<uint8_t> gameFiles[kOverlayFontSlots];
    for (int slot = 0; slot < kOverlayFontSlots; ++slot)
        gameFiles[slot] = OverlayReadGameFont(slot, kRanges);
    bool builtIn[kOverlayFontSlots] = {};
    if (!OverlayBuildFonts(size, kOverlayFontRaster, kRanges, gameFiles, builtIn)) {
        io.Fonts->Clear();
        OverlayBuildFonts(size, 1, kRanges, gameFiles, builtIn);
    }
    for (int slot = 0; slot < kOverlayFontSlots; ++slot)
        if (builtIn[slot])
            DebugLog("[Error]: overlay: no file for font slot %d, using the built-in font\n", slot);
    // Texture atlas now when the engine runs, else at the first frame; measuring needs
    // only the font.
    OverlayUploadAtlas();
    return true;
}

void ImGuiOverlay_Shutdown()
{
    if (!gOverlay.context)
        return;
    if (gOverlay.inFrame)
        ImGui::EndFrame();
    for (rw::Texture* texture : gOverlay.frameTextures)
        texture->destroy();
    gOverlay.capture.reset();
    captured_.reset();
    ImGui::DestroyContext(gOverlay.context);
    if (gOverlay.atlas)
        gOverlay.atlas->destroy();
    gOverlay = OverlayState();
}

// ---- 2. Frames ----

namespace {

void OverlayBeginFrame(int32_t width, int32_t height, bool screen)
{
    if (!gOverlay.context || gOverlay.inFrame)
        return;
    // Without the engine the frame still records (nothing is drawn at its end).
    OverlayUploadAtlas();
    if (width <= 0 || height <= 0) {
        rw::Camera* camera = rw::Engine::currentCamera();
        if (camera && camera->frameBuffer)
            rw::gl3::screenSpaceSize(camera, &width, &height);
    }
    if (width <= 0 || height <= 0)
        return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DeltaTime = 1.0f / 30.0f;
    gOverlay.width = float(width);
    gOverlay.height = float(height);
    if (screen) {
        gOverlay.lastWidth = width;
        gOverlay.lastHeight = height;
    }
    ImGui::NewFrame();
    gOverlay.inFrame = true;
    gOverlay.pictures = false;
}

}  // namespace

void ImGuiOverlay_BeginFrame(int32_t width, int32_t height) { OverlayBeginFrame(width, height, true); }

void ImGuiOverlay_BeginOffscreenFrame(int32_t width, int32_t height) { OverlayBeginFrame(width, height, false); }

void ImGuiOverlay_LastFrameSize(int32_t* width, int32_t* height)
{
    if (width)
        *width = gOverlay.lastWidth;
    if (height)
        *height = gOverlay.lastHeight;
}

void ImGuiOverlay_FeedTouch(float x, float y, bool down)
{
    if (!gOverlay.context)
        return;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = down ? ImVec2(x, y) : ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseDown[0] = down;
}

bool ImGuiOverlay_InFrame() { return gOverlay.inFrame; }
float ImGuiOverlay_ScreenWidth()
{
    return gOverlay.capture ? gOverlay.captureWidth : gOverlay.inFrame ? gOverlay.width : 0.0f;
}
float ImGuiOverlay_ScreenHeight()
{
    return gOverlay.capture ? gOverlay.captureHeight : gOverlay.inFrame ? gOverlay.height : 0.0f;
}

// ---- 3. Text and quads ----

namespace {

ImFont* OverlayFont(int slot) { return slot >= 0 && slot < kOverlayFontSlots ? gOverlay.fonts[slot] : nullptr; }

// Whether the Add calls record now: in a frame or a capture.
bool OverlayRecording() { return gOverlay.inFrame || gOverlay.capture; }

void OverlayPicturesOn(const ImDrawList*, const ImDrawCmd*) {}
void OverlayPicturesOff(const ImDrawList*, const ImDrawCmd*) {}

// The list the Add calls record into: the capture's, or the frame's foreground list, which
// leaves the pictures' blending first when it was laying pictures.
ImDrawList* OverlayList()
{
    if (gOverlay.capture) {
        if (gOverlay.capturePictures) {
            gOverlay.capture->AddCallback(OverlayPicturesOff, nullptr);
            gOverlay.capturePictures = false;
        }
        return gOverlay.capture.get();
    }
    ImDrawList* list = ImGui::GetForegroundDrawList();
    if (gOverlay.pictures) {
        list->AddCallback(OverlayPicturesOff, nullptr);
        gOverlay.pictures = false;
    }
    return list;
}

// The text with its colour tags ('{' with '}' seven characters on) taken out.
std::string OverlayWithoutTags(const char* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '{' && i + 7 < length && text[i + 7] == '}') {
            i += 7;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// The overlay's fonts come from the game's data and hold no emoji: an emoji sequence is
// drawn (and measured) as one mark, the atlas's fallback glyph, not one per code point,
// and the invisible code points (joiners, selectors, tags) as nothing.
const char* const kOverlayEmojiMark = "\xEF\xBF\xBD";  // U+FFFD: no font of the atlas holds it

// Whether the text may hold an emoji or an invisible code point: any byte past ASCII other
// than Cyrillic's two-byte letters.
bool OverlayMayHoldEmoji(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xC2 && (c < 0xD0 || c > 0xD3))
            return true;
    }
    return false;
}

// The text as the atlas draws it: the text itself, or out holding it.
const char* OverlayDrawnText(const char* text, size_t length, std::string& out)
{
    if (!OverlayMayHoldEmoji(text, length))
        return text;
    out = foundation::WithEmojiMarks(std::string_view(text, length), kOverlayEmojiMark);
    return out.c_str();
}

}  // namespace

void ImGuiOverlay_CalcTextSizeWithFont(int slot, const char* text, float fontSize, float* width, float* height)
{
    float w = 0, h = 0;
    ImFont* font = OverlayFont(slot);
    const size_t length = text ? strnlen(text, kOverlayMeasureLimit + 1) : 0;
    if (font && text && length <= kOverlayMeasureLimit) {
        std::string plain = OverlayWithoutTags(text, length);
        if (OverlayMayHoldEmoji(plain.data(), plain.size()))
            plain = foundation::WithEmojiMarks(plain, kOverlayEmojiMark);
        const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, plain.c_str(), plain.c_str() + plain.size());
        w = size.x;
        h = size.y;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void ImGuiOverlay_CalcTextSize(const char* text, float fontSize, float* width, float* height)
{
    ImGuiOverlay_CalcTextSizeWithFont(0, text, fontSize, width, height);
}

void ImGuiOverlay_AddTextWithFont(int slot, float x, float y, const float colour[4], bool outline, float fontSize,
                                  const char* text)
{
    ImFont* font = OverlayFont(slot);
    if (!OverlayRecording() || !font || !text || !*text)
        return;
    std::string marked;
    text = OverlayDrawnText(text, strlen(text), marked);
    ImDrawList* list = OverlayList();
    if (outline) {
        static const float kRimOffsets[4][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
        for (const auto& o : kRimOffsets)
            list->AddText(font, fontSize, ImVec2(x + o[0], y + o[1]), IM_COL32(0, 0, 0, 255), text);
    }
    list->AddText(font, fontSize, ImVec2(x, y),
                  ImGui::ColorConvertFloat4ToU32(ImVec4(colour[0], colour[1], colour[2], colour[3])), text);
}

void ImGuiOverlay_AddText(float x, float y, const float colour[4], bool outline, float fontSize, const char* text)
{
    ImGuiOverlay_AddTextWithFont(0, x, y, colour, outline, fontSize, text);
}

void ImGuiOverlay_AddColourTaggedText(float x, float y, float colour[4], float fontSize, const char* text,
                                      bool outline)
{
    if (!text)
        return;
    const size_t length = strnlen(text, 1u << 16);
    size_t runStart = 0;
    auto drawRun = [&](size_t end) {
        if (end <= runStart)
            return;
        const std::string run(text + runStart, end - runStart);
        ImGuiOverlay_AddText(x, y, colour, outline, fontSize, run.c_str());
        float w = 0;
        ImGuiOverlay_CalcTextSize(run.c_str(), fontSize, &w, nullptr);
        x += w;
    };
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '{' || i + 7 >= length || text[i + 7] != '}')
            continue;
        drawRun(i);
        float parsed[4] = {0, 0, 0, 0};
        ImGuiOverlay_ParseHexColour(text + i + 1, parsed);
        std::memcpy(colour, parsed, sizeof parsed);
        i += 7;
        runStart = i + 1;
    }
    drawRun(length);
}

void ImGuiOverlay_AddRectFilled(float x0, float y0, float x1, float y1, uint32_t packedRgba)
{
    if (!OverlayRecording())
        return;
    // Packed red-low is ImGui's own byte order.
    OverlayList()->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), packedRgba);
}

void ImGuiOverlay_AddTexturedQuad(rw::Texture* texture, const float p[8], const float uv[8], uint32_t packedRgba)
{
    if (!OverlayRecording())
        return;
    ImDrawList* list = OverlayList();
    const ImVec2 a(p[0], p[1]), b(p[2], p[3]), c(p[4], p[5]), d(p[6], p[7]);
    if (!texture || !texture->raster) {
        list->AddQuadFilled(a, b, c, d, packedRgba);
        return;
    }
    texture->addRef();
    gOverlay.frameTextures.push_back(texture);
    list->AddImageQuad(static_cast<ImTextureID>(texture->raster), a, b, c, d, ImVec2(uv[0], uv[1]),
                       ImVec2(uv[2], uv[3]), ImVec2(uv[4], uv[5]), ImVec2(uv[6], uv[7]), packedRgba);
}

void ImGuiOverlay_AddTriangleFilled(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t packedRgba)
{
    if (OverlayRecording())
        OverlayList()->AddTriangleFilled(ImVec2(x0, y0), ImVec2(x1, y1), ImVec2(x2, y2), packedRgba);
}

void ImGuiOverlay_AddConvexPolyFilled(const float* points, int count, uint32_t packedRgba)
{
    if (!OverlayRecording() || !points || count < 3 || count > 64)
        return;
    ImVec2 at[64];
    for (int i = 0; i < count; ++i)
        at[i] = ImVec2(points[2 * i], points[2 * i + 1]);
    OverlayList()->AddConvexPolyFilled(at, count, packedRgba);
}

void ImGuiDraw_AddTexturedQuad(rw::Texture* texture, int32_t count, const rw::Im2DVertex* vertices)
{
    if (!OverlayRecording() || !vertices || count < 3)
        return;
    ImDrawList* list = OverlayList();
    const bool textured = texture && texture->raster;
    if (textured) {
        texture->addRef();
        gOverlay.frameTextures.push_back(texture);
        list->PushTextureID(static_cast<ImTextureID>(texture->raster));
    }
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    list->PrimReserve((count - 2) * 3, count);
    const ImDrawIdx first = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (int32_t i = 0; i < count; ++i) {
        const rw::Im2DVertex& v = vertices[i];
        list->PrimWriteVtx(ImVec2(v.x, v.y), textured ? ImVec2(v.u, v.v) : white,
                           IM_COL32(v.color.red, v.color.green, v.color.blue, v.color.alpha));
    }
    for (int32_t i = 1; i + 1 < count; ++i) {
        list->PrimWriteIdx(first);
        list->PrimWriteIdx(static_cast<ImDrawIdx>(first + i));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(first + i + 1));
    }
    if (textured)
        list->PopTextureID();
}

// ---- Pictures ----

void ImGuiOverlay_BeginCapture(int32_t screenWidth, int32_t screenHeight)
{
    if (!gOverlay.context || gOverlay.inFrame || !gOverlay.atlas)
        return;
    if (!gOverlay.capture)
        gOverlay.capture = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    ImDrawList& list = *gOverlay.capture;
    list._ResetForNewFrame();
    // As the frame's foreground list: the screen as clip rectangle (text outside it is
    // left out alike), the font atlas as texture.
    list.PushClipRect(ImVec2(0, 0), ImVec2(float(screenWidth), float(screenHeight)), false);
    list.PushTextureID(static_cast<ImTextureID>(gOverlay.atlas));
    gOverlay.capturePictures = false;
    gOverlay.captureWidth = float(screenWidth);
    gOverlay.captureHeight = float(screenHeight);
}

bool ImGuiOverlay_EndCapture(float bounds[4])
{
    if (!gOverlay.capture)
        return false;
    // Detached: the Add calls record nowhere until the next capture or frame; the list
    // stays for DrawCaptured.
    captured_.swap(gOverlay.capture);
    gOverlay.capture.reset();
    const ImDrawList& list = *captured_;
    if (list.VtxBuffer.Size == 0)
        return false;
    float b[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const ImDrawVert& v : list.VtxBuffer) {
        b[0] = v.pos.x < b[0] ? v.pos.x : b[0];
        b[1] = v.pos.y < b[1] ? v.pos.y : b[1];
        b[2] = v.pos.x > b[2] ? v.pos.x : b[2];
        b[3] = v.pos.y > b[3] ? v.pos.y : b[3];
    }
    std::memcpy(bounds, b, sizeof b);
    return true;
}

void ImGuiOverlay_AddPicture(rw::Texture* texture, const float rect[4], const float uv[4])
{
    if (!gOverlay.inFrame || gOverlay.capture || !texture || !texture->raster)
        return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    if (!gOverlay.pictures) {
        list->AddCallback(OverlayPicturesOn, nullptr);
        gOverlay.pictures = true;
    }
    texture->addRef();
    gOverlay.frameTextures.push_back(texture);
    list->AddImage(static_cast<ImTextureID>(texture->raster), ImVec2(rect[0], rect[1]), ImVec2(rect[2], rect[3]),
                   ImVec2(uv[0], uv[1]), ImVec2(uv[2], uv[3]), IM_COL32_WHITE);
}

void ImGuiOverlay_CapturePicture(rw::Texture* texture, const float rect[4], const float uv[4])
{
    if (!gOverlay.capture || !texture || !texture->raster)
        return;
    ImDrawList& list = *gOverlay.capture;
    if (!gOverlay.capturePictures) {
        list.AddCallback(OverlayPicturesOn, nullptr);
        gOverlay.capturePictures = true;
    }
    list.AddImage(static_cast<ImTextureID>(texture->raster), ImVec2(rect[0], rect[1]), ImVec2(rect[2], rect[3]),
                  ImVec2(uv[0], uv[1]), ImVec2(uv[2], uv[3]), IM_COL32_WHITE);
}

bool ImGuiOverlay_ParseHexColour(const char* six, float colour[4])
{
    if (!six)
        return false;
    uint32_t value = 0;
    int digits = 0;
    for (; digits < 6 && six[digits]; ++digits) {
        const char c = six[digits];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = uint32_t(c - 'A' + 10);
        else
            break;
        value = value * 16 + d;
    }
    if (digits == 0)
        return false;
    colour[0] = float((value >> 16) & 0xFF) / 255.0f;
    colour[1] = float((value >> 8) & 0xFF) / 255.0f;
    colour[2] = float(value & 0xFF) / 255.0f;
    colour[3] = 1.0f;
    return true;
}

// ---- 4. The back end ----

namespace {
void OverlayDrawLists(const ImDrawData* data);
void OverlayDrawList(const ImDrawList* list, const rw::Device* device);
void OverlaySetStates();
}

void ImGuiOverlay_EndFrame()
{
    if (!gOverlay.inFrame)
        return;
    gOverlay.inFrame = false;
    ImGui::Render();
    OverlayDrawLists(ImGui::GetDrawData());
    for (rw::Texture* texture : gOverlay.frameTextures)
        texture->destroy();  // drops the frame's reference
    gOverlay.frameTextures.clear();
}

namespace {

void* OverlayState(uintptr_t value) { return reinterpret_cast<void*>(value); }

// The text's blending: source alpha over, the font atlas filtered.
void OverlaySetStates()
{
    using namespace rw::gl3;
    rw::Engine::setRenderState(ZTESTENABLE, OverlayState(0));
    rw::Engine::setRenderState(ZWRITEENABLE, OverlayState(0));
    rw::Engine::setRenderState(VERTEXALPHA, OverlayState(1));
    rw::Engine::setRenderState(SRCBLEND, OverlayState(5));
    rw::Engine::setRenderState(DESTBLEND, OverlayState(6));
    rw::Engine::setRenderState(CULLMODE, OverlayState(1));
    rw::Engine::setRenderState(TEXTUREFILTER, OverlayState(rw::Texture::LINEAR));
}

void OverlayDrawLists(const ImDrawData* data)
{
    const rw::Device* device = rw::Engine::device();
    if (!data || !device || !gOverlay.atlas || data->TotalVtxCount == 0)
        return;
    OverlaySetStates();
    for (int n = 0; n < data->CmdListsCount; ++n)
        OverlayDrawList(data->CmdLists[n], device);
    rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, nullptr);
}

void OverlayDrawList(const ImDrawList* list, const rw::Device* device)
{
    using namespace rw::gl3;
    {
        const int count = list->VtxBuffer.Size;
        gOverlay.vertices.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            const ImDrawVert& v = list->VtxBuffer[i];
            rw::Im2DVertex& out = gOverlay.vertices[size_t(i)];
            out.x = v.pos.x;
            out.y = v.pos.y;
            out.z = 0.0f;
            out.w = 1.0f;
            std::memcpy(&out.color, &v.col, 4);  // bytes red, green, blue, alpha
            out.u = v.uv.x;
            out.v = v.uv.y;
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Pictures hold premultiplied colour and are laid texel for texel.
            if (cmd.UserCallback == OverlayPicturesOn) {
                rw::Engine::setRenderState(SRCBLEND, OverlayState(2));
                rw::Engine::setRenderState(TEXTUREFILTER, OverlayState(rw::Texture::NEAREST));
            } else if (cmd.UserCallback == OverlayPicturesOff) {
                rw::Engine::setRenderState(SRCBLEND, OverlayState(5));
                rw::Engine::setRenderState(TEXTUREFILTER, OverlayState(rw::Texture::LINEAR));
            }
            if (cmd.UserCallback || cmd.ElemCount == 0)
                continue;
            if (size_t(cmd.IdxOffset) + cmd.ElemCount > size_t(list->IdxBuffer.Size) ||
                cmd.VtxOffset >= unsigned(count))
                continue;
            // The immediate draw copies every vertex it is handed, so a command gets only the
            // run its indices name, with the indices counted from the run's start.
            const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
            unsigned lowest = 0xFFFF, highest = 0;
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                lowest = indices[i] < lowest ? indices[i] : lowest;
                highest = indices[i] > highest ? indices[i] : highest;
            }
            if (size_t(cmd.VtxOffset) + highest >= size_t(count))
                continue;
            gOverlay.indices.resize(cmd.ElemCount);
            for (unsigned i = 0; i < cmd.ElemCount; ++i)
                gOverlay.indices[i] = ImDrawIdx(indices[i] - lowest);
            rw::Engine::setRenderState(TEXTURERASTER, cmd.TextureId);
            device->im2DRenderIndexedPrimitive(rw::PRIMTYPETRILIST, gOverlay.vertices.data() + cmd.VtxOffset + lowest,
                                               int32_t(highest - lowest + 1), gOverlay.indices.data(),
                                               int32_t(cmd.ElemCount));
        }
    }
    // A list that ended laying pictures leaves the text's blending for the next.
    rw::Engine::setRenderState(SRCBLEND, OverlayState(5));
    rw::Engine::setRenderState(TEXTUREFILTER, OverlayState(rw::Texture::LINEAR));
}

}  // namespace

void ImGuiOverlay_DrawCaptured(float dx, float dy)
{
    const rw::Device* device = rw::Engine::device();
    if (!captured_ || !device || !gOverlay.atlas || captured_->VtxBuffer.Size == 0)
        return;
    for (ImDrawVert& v : captured_->VtxBuffer) {
        v.pos.x += dx;
        v.pos.y += dy;
    }
    OverlaySetStates();
    rw::gl3::setPremultipliedTarget(true);
    OverlayDrawList(captured_.get(), device);
    rw::gl3::setPremultipliedTarget(false);
    rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, nullptr);
}

void ImGuiOverlay_CapturedTiles(int32_t tile, int32_t tilesX, int32_t tilesY, uint8_t* covered)
{
    if (!captured_ || tile <= 0 || tilesX <= 0 || tilesY <= 0)
        return;
    const ImDrawList& list = *captured_;
    const int vertexCount = list.VtxBuffer.Size;
    const auto tileOf = [tile](float v, int32_t tiles) {
        // Clamped before the cast: a point far off the screen stays in range.
        const float t = std::floor(v / float(tile));
        return t < 0.0f ? 0 : t >= float(tiles) ? tiles - 1 : int32_t(t);
    };
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback || cmd.ElemCount < 3 ||
            size_t(cmd.IdxOffset) + cmd.ElemCount > size_t(list.IdxBuffer.Size))
            continue;
        const ImDrawIdx* indices = list.IdxBuffer.Data + cmd.IdxOffset;
        for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
            float b[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
            bool inside = true;
            for (unsigned k = 0; k < 3; ++k) {
                const size_t at = size_t(cmd.VtxOffset) + indices[i + k];
                if (at >= size_t(vertexCount)) {
                    inside = false;  // drawn by nobody: DrawCaptured skips the command too
                    break;
                }
                const ImVec2 p = list.VtxBuffer[int(at)].pos;
                b[0] = p.x < b[0] ? p.x : b[0];
                b[1] = p.y < b[1] ? p.y : b[1];
                b[2] = p.x > b[2] ? p.x : b[2];
                b[3] = p.y > b[3] ? p.y : b[3];
            }
            // Off the screen, or thin enough to hold no pixel centre: nothing to mark.
            if (!inside || b[2] <= 0.0f || b[3] <= 0.0f || b[0] >= float(tilesX * tile) ||
                b[1] >= float(tilesY * tile) || b[0] == b[2] || b[1] == b[3])
                continue;
            const int32_t x0 = tileOf(b[0], tilesX), x1 = tileOf(b[2], tilesX);
            const int32_t y0 = tileOf(b[1], tilesY), y1 = tileOf(b[3], tilesY);
            for (int32_t ty = y0; ty <= y1; ++ty)
                std::memset(covered + size_t(ty) * size_t(tilesX) + size_t(x0), 1, size_t(x1 - x0 + 1));
        }
    }
}
