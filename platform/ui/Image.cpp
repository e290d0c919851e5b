/*
 * Makes images from PNG files, raw RGBA bytes or one plain colour, and reads their pixels back.
 * The pixels sit in a Cairo surface inside Impl, which copies of an image share, so changing the
 * rendering mode or point size copies no pixels. Lookup by name walks the shared search folders in
 * order and remembers results in a cache of weak references. Folders must be added before a lookup
 * that needs them.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/ui/ImageInternal.h"
#include "src/core/DebugLog.h"

namespace ui {

namespace {
std::vector<std::string> gSearchPaths;
// Weak references, so the cache keeps no image alive: once the last user drops it, the next lookup
// reads the file again.
std::map<std::string, std::weak_ptr<Image>> gCache;
constexpr int kMaxImageSide = 16384;
}  // namespace

// Impl is made at once, so impl() is not null even for a missing image; only the surface inside it
// is.
Image::Image() : impl_(std::make_shared<Impl>()) {}
Image::~Image() = default;

void Image::addSearchPath(const std::string& d)
{
    if (std::find(gSearchPaths.begin(), gSearchPaths.end(), d) == gSearchPaths.end())
        gSearchPaths.push_back(d);
}
void Image::clearSearchPaths() { gSearchPaths.clear(); }
// Images still in use stay valid; a later lookup of the same name makes a new object.
void Image::clearCache() { gCache.clear(); }

Size Image::size() const { return pointSize_; }

std::shared_ptr<Image> Image::fromPNGFile(const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns a surface object even on failure, so it is destroyed on this path too.
        cairo_surface_destroy(s);
        return nullptr;
    }
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::shared_ptr<Image> img(new Image());
    // From here Impl owns the surface and destroys it with the last image that shares it.
    img->impl_->surface = s;
    img->width_ = w;
    img->height_ = h;
    img->pointSize_ = {(double)w, (double)h};
    return img;
}

std::shared_ptr<Image> Image::named(const std::string& name)
{
    auto it = gCache.find(name);
    if (it != gCache.end())
        if (auto img = it->second.lock())
            return img;
    std::shared_ptr<Image> img;
    // Names are plain asset names: nothing that climbs out of the asset folders.
    bool safe = !name.empty() && name.find("..") == std::string::npos && name[0] != '/';
    if (safe) {
        for (auto& dir : gSearchPaths) {
            // The double-resolution file is tried first within a folder, but folder order counts
            // more: a plain .png in the first folder beats an @2x.png in the second.
            for (const char* suffix : {"@2x.png", ".png"}) {
                std::string p = dir + "/" + name + suffix;
                std::error_code ec;
                if (!std::filesystem::is_regular_file(p, ec))
                    continue;
                img = fromPNGFile(p);
                if (img && std::string(suffix) == "@2x.png") {
                    // Two pixels a point: a file of 100 x 60 pixels gets a size of 50 x 30 points.
                    img->scale_ = 2;
                    img->pointSize_ = {img->width_ / 2.0, img->height_ / 2.0};
                }
                if (img)
                    break;
            }
            if (img)
                break;
        }
    }
    if (!img) {
        img.reset(new Image());
        img->missing_ = true;
    }
    img->name_ = name;
    // A missing image is cached as well, so while someone holds it the same name gives it back
    // without searching the folders.
    gCache[name] = img;
    return img;
}

std::shared_ptr<Image> Image::fromRGBA(int width, int height, const uint8_t* rgba, size_t byteCount, double scale)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || !rgba)
        return nullptr;
    if (byteCount < (size_t)width * (size_t)height * 4)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Cairo wants a flush before its pixels are touched directly, and mark_dirty afterwards so
    // that it drops what it had cached of them.
    cairo_surface_flush(s);
    uint8_t* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        // Rows are found by the stride, which Cairo chooses and which may be longer than width *
        // 4.
        uint32_t* row = reinterpret_cast<uint32_t*>(dst + y * stride);
        const uint8_t* src = rgba + (size_t)y * width * 4;
        for (int x = 0; x < width; ++x) {
            uint32_t r = src[4 * x], g = src[4 * x + 1], b = src[4 * x + 2], a = src[4 * x + 3];
            // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    std::shared_ptr<Image> img(new Image());
    img->impl_->surface = s;
    img->width_ = width;
    img->height_ = height;
    img->scale_ = scale > 0 ? scale : 1;
    img->pointSize_ = {width / img->scale_, height / img->scale_};
    return img;
}

// Sizes are rounded up to whole pixels, at least one: 0.4 x 10.2 becomes 1 x 11. Colour components
// are expected between 0 and 1; 0.5 becomes 128.
std::shared_ptr<Image> Image::solid(Color c, Size size)
{
    int w = std::max(1, (int)std::ceil(size.width)), h = std::max(1, (int)std::ceil(size.height));
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = (uint8_t)std::lround(c.r * 255);
        px[i + 1] = (uint8_t)std::lround(c.g * 255);
        px[i + 2] = (uint8_t)std::lround(c.b * 255);
        px[i + 3] = (uint8_t)std::lround(c.a * 255);
    }
    return fromRGBA(w, h, px.data(), px.size());
}

std::shared_ptr<Image> Image::withRenderingMode(RenderingMode mode) const
{
    // The copy shares Impl, and the original, which may be in the cache for other users, keeps its
    // own mode.
    std::shared_ptr<Image> img(new Image(*this));
    img->mode_ = mode;
    return img;
}

std::shared_ptr<Image> Image::resized(Size size) const
{
    std::shared_ptr<Image> img(new Image(*this));
    // Only the point size changes; pixelWidth, pixelHeight and scale still describe the stored
    // pixels.
    img->pointSize_ = size;
    return img;
}

std::vector<uint8_t> Image::rgba() const
{
    std::vector<uint8_t> out;
    if (!impl_->surface)
        return out;
    cairo_surface_flush(impl_->surface);
    const uint8_t* data = cairo_image_surface_get_data(impl_->surface);
    int stride = cairo_image_surface_get_stride(impl_->surface);
    out.resize((size_t)width_ * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width_; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // Undoes the premultiplying; alpha 0 would divide by zero and 255 needs no change. The
            // way back is not exact: 100 at alpha 128 gives (25500 + 64) / 128 = 199, where 200
            // went in.
            if (a > 0 && a < 255) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            uint8_t* o = &out[((size_t)y * width_ + x) * 4];
            o[0] = (uint8_t)r;
            o[1] = (uint8_t)g;
            o[2] = (uint8_t)b;
            o[3] = (uint8_t)a;
        }
    }
    return out;
}

}  // namespace ui
