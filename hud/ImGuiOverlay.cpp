// The debug-window layer and its back end.
//  1. State and font loading
//  2. Frames
//  3. Text and quads
//  4. The back end: draw lists to 2D immediate triangles

#include "hud/ImGuiOverlay.h"

#include <imgui.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "gl3/Device.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"

// The back end copies draw lists straight into 16-bit immediate indices and reads the
// vertex fields below by name: the Debian build's defaults, asserted.
static_assert(sizeof(ImDrawIdx) == 2, "overlay indices are 16-bit");
static_assert(sizeof(ImDrawVert) == 20, "overlay vertex: position, uv, packed colour");

namespace {

// ---- 1. State and font loading ----

struct OverlayState {
    ImGuiContext* context = nullptr;
    rw::Raster* atlas = nullptr;
    ImFont* font = nullptr;
    bool inFrame = false;
    float width = 0, height = 0;
    std::vector<rw::Im2DVertex> vertices;  // reused between frames
};

OverlayState gOverlay;

// Free stand-ins for the game's fonts, first found wins; ImGui's built-in font last.
const char* const kOverlayFontFiles[] = {
#ifdef GAME_OVERLAY_FONT_DIR
    GAME_OVERLAY_FONT_DIR "/Montserrat_600SemiBold.ttf",
    GAME_OVERLAY_FONT_DIR "/Montserrat_500Medium.ttf",
#endif
    "fonts/Montserrat_600SemiBold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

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

}  // namespace

bool ImGuiOverlay_Initialise()
{
    if (gOverlay.context)
        return true;
    gOverlay.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;

    // Latin, Cyrillic and the punctuation the server's texts use.
    static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x2116, 0x2116, 0};
    for (const char* path : kOverlayFontFiles) {
        if (!OverlayFileExists(path))
            continue;
        gOverlay.font = io.Fonts->AddFontFromFileTTF(path, 32.0f, nullptr, kRanges);
        if (gOverlay.font)
            break;
    }
    if (!gOverlay.font) {
        DebugLog("[Error]: overlay: no font file found, using the built-in font\n");
        gOverlay.font = io.Fonts->AddFontDefault();
    }

    if (!io.Fonts->Build())
        DebugLog("[Error]: overlay: font atlas could not be built\n");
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
    ImGui::DestroyContext(gOverlay.context);
    if (gOverlay.atlas)
        gOverlay.atlas->destroy();
    gOverlay = OverlayState();
}

bool ImGuiOverlay_IsInitialised() { return gOverlay.context != nullptr; }

// ---- 2. Frames ----

void ImGuiOverlay_BeginFrame(int32_t width, int32_t height)
{
    if (!gOverlay.context || gOverlay.inFrame || !OverlayUploadAtlas())
        return;
    if (width <= 0 || height <= 0) {
        rw::Camera* camera = rw::Engine::currentCamera();
        if (camera && camera->frameBuffer) {
            width = camera->frameBuffer->width;
            height = camera->frameBuffer->height;
        }
    }
    if (width <= 0 || height <= 0)
        return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DeltaTime = 1.0f / 30.0f;
    gOverlay.width = float(width);
    gOverlay.height = float(height);
    ImGui::NewFrame();
    gOverlay.inFrame = true;
}

bool ImGuiOverlay_InFrame() { return gOverlay.inFrame; }
float ImGuiOverlay_ScreenWidth() { return gOverlay.inFrame ? gOverlay.width : 0.0f; }
float ImGuiOverlay_ScreenHeight() { return gOverlay.inFrame ? gOverlay.height : 0.0f; }

// ---- 3. Text and quads ----

void ImGuiOverlay_CalcTextSize(const char* text, float fontSize, float* width, float* height)
{
    float w = 0, h = 0;
    if (gOverlay.font && text) {
        const ImVec2 size = gOverlay.font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, text);
        w = size.x;
        h = size.y;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void ImGuiOverlay_AddText(float x, float y, const float colour[4], bool outline, float fontSize, const char* text)
{
    if (!gOverlay.inFrame || !text || !*text)
        return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const ImU32 fill = ImGui::ColorConvertFloat4ToU32(ImVec4(colour[0], colour[1], colour[2], colour[3]));
    if (outline) {
        const ImU32 rim = IM_COL32(0, 0, 0, static_cast<int>(colour[3] * 255.0f + 0.5f));
        static const float kRimOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& o : kRimOffsets)
            list->AddText(gOverlay.font, fontSize, ImVec2(x + o[0], y + o[1]), rim, text);
    }
    list->AddText(gOverlay.font, fontSize, ImVec2(x, y), fill, text);
}

void ImGuiOverlay_AddRectFilled(float x0, float y0, float x1, float y1, uint32_t packedRgba)
{
    if (!gOverlay.inFrame)
        return;
    // Packed red-low is ImGui's own byte order.
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), packedRgba);
}

void ImGuiOverlay_AddTriangleFilled(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t packedRgba)
{
    if (gOverlay.inFrame)
        ImGui::GetForegroundDrawList()->AddTriangleFilled(ImVec2(x0, y0), ImVec2(x1, y1), ImVec2(x2, y2), packedRgba);
}

void ImGuiOverlay_AddConvexPolyFilled(const float* points, int count, uint32_t packedRgba)
{
    if (!gOverlay.inFrame || !points || count < 3 || count > 64)
        return;
    ImVec2 at[64];
    for (int i = 0; i < count; ++i)
        at[i] = ImVec2(points[2 * i], points[2 * i + 1]);
    ImGui::GetForegroundDrawList()->AddConvexPolyFilled(at, count, packedRgba);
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

void ImGuiOverlay_EndFrame()
{
    if (!gOverlay.inFrame)
        return;
    gOverlay.inFrame = false;
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    const rw::Device* device = rw::Engine::device();
    if (!data || !device || data->TotalVtxCount == 0)
        return;

    using namespace rw::gl3;
    rw::Engine::setRenderState(ZTESTENABLE, reinterpret_cast<void*>(uintptr_t(0)));
    rw::Engine::setRenderState(ZWRITEENABLE, reinterpret_cast<void*>(uintptr_t(0)));
    rw::Engine::setRenderState(VERTEXALPHA, reinterpret_cast<void*>(uintptr_t(1)));
    rw::Engine::setRenderState(SRCBLEND, reinterpret_cast<void*>(uintptr_t(5)));
    rw::Engine::setRenderState(DESTBLEND, reinterpret_cast<void*>(uintptr_t(6)));
    rw::Engine::setRenderState(CULLMODE, reinterpret_cast<void*>(uintptr_t(1)));
    rw::Engine::setRenderState(TEXTUREFILTER, reinterpret_cast<void*>(uintptr_t(rw::Texture::LINEAR)));

    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // Immediate draws index 16-bit vertices of one array: a list past that is cut.
        const int count = list->VtxBuffer.Size > 65536 ? 65536 : list->VtxBuffer.Size;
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
            if (cmd.UserCallback || cmd.ElemCount == 0)
                continue;
            if (size_t(cmd.IdxOffset) + cmd.ElemCount > size_t(list->IdxBuffer.Size))
                continue;
            rw::Engine::setRenderState(TEXTURERASTER, cmd.TextureId);
            device->im2DRenderIndexedPrimitive(rw::PRIMTYPETRILIST, gOverlay.vertices.data(), count,
                                               const_cast<ImDrawIdx*>(list->IdxBuffer.Data + cmd.IdxOffset),
                                               int32_t(cmd.ElemCount));
        }
    }
    rw::Engine::setRenderState(TEXTURERASTER, nullptr);
}
