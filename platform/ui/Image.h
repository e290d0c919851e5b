#pragma once
// Images: named assets from the app's image folders, or RGBA bitmaps. A missing asset is
// an image object that knows it is missing; image views draw a visible placeholder for it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class Image {
public:
    enum class RenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

    // Looks "<dir>/<name>.png" up in the search folders (first hit wins). Never null:
    // a missing asset gives an image whose isMissing() is true and whose size is 0.
    static std::shared_ptr<Image> named(const std::string& name);
    // Straight (not premultiplied) RGBA8, rows top down, width*4 bytes a row. Null when
    // the sizes are not positive or the bytes are too few.
    static std::shared_ptr<Image> fromRGBA(int width, int height, const uint8_t* rgba, size_t byteCount,
                                           double scale = 1.0);
    // Reads a PNG file; null when it cannot be read.
    static std::shared_ptr<Image> fromPNGFile(const std::string& path);
    // Decodes PNG or JPEG bytes (other formats are refused) no larger than maxSide pixels
    // a side. Null, with the reason in *error, when the bytes are not such a picture.
    static std::shared_ptr<Image> fromEncodedData(std::string_view bytes, int maxSide = 4096,
                                                  std::string* error = nullptr);
    // A solid colour image (for backgrounds and tests).
    static std::shared_ptr<Image> solid(Color color, Size size);

    static void addSearchPath(const std::string& directory);
    static void clearSearchPaths();
    static void clearCache();

    ~Image();
    const std::string& name() const { return name_; }
    bool isMissing() const { return missing_; }
    Size size() const;  // points
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    RenderingMode renderingMode() const { return mode_; }
    std::shared_ptr<Image> withRenderingMode(RenderingMode mode) const;
    // The same pixels drawn at another point size.
    std::shared_ptr<Image> resized(Size size) const;
    // Straight RGBA8 of the pixels (empty for a missing image).
    std::vector<uint8_t> rgba() const;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    Image();
    std::string name_;
    bool missing_ = false;
    int width_ = 0, height_ = 0;
    double scale_ = 1.0;
    Size pointSize_;
    RenderingMode mode_ = RenderingMode::Automatic;
    std::shared_ptr<Impl> impl_;
};

using ImageRef = std::shared_ptr<Image>;

}  // namespace ui
