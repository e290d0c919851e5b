#pragma once
// The drawing surface handed to custom views (View::draw) and layers. Coordinates are
// the view's bounds in points; the kit has already applied the view's position,
// transform, clip and opacity.

#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"

namespace ui {

class Canvas {
public:
    // Kit internal: wraps a native drawing context.
    explicit Canvas(void* nativeContext) : cr_(nativeContext) {}

    void save();
    void restore();
    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    void clipToRect(Rect r);
    void clipToPath(const BezierPath& path, bool evenOdd = false);

    void fillRect(Rect r, Color c);
    void fillPath(const BezierPath& path, Color c, bool evenOdd = false);
    void strokePath(const BezierPath& path, Color c, double lineWidth, LineCap cap = LineCap::Butt,
                    LineJoin join = LineJoin::Miter, double miterLimit = 10,
                    const std::vector<double>& dash = {});
    // Axial gradient between two points (in these coordinates) with stops.
    void fillLinearGradient(const BezierPath& clip, Point start, Point end, const std::vector<Color>& colors,
                            const std::vector<double>& locations);
    void fillRadialGradient(const BezierPath& clip, Point center, double radius, const std::vector<Color>& colors,
                            const std::vector<double>& locations);
    void drawImage(const Image& image, Rect destination, double alpha = 1.0);
    // Draws a template image (only its alpha) filled with the colour.
    void drawImageTinted(const Image& image, Rect destination, Color tint);
    // Text laid out in the rectangle: wrapped to its width when maxLines != 1, truncated
    // by mode, vertically centred when centerVertically.
    void drawText(const AttributedString& text, const Font& defaultFont, Color defaultColor, Rect rect,
                  TextAlignment alignment, int maxLines, LineBreakMode mode, bool centerVertically = true);
    void* nativeContext() const { return cr_; }

private:
    void* cr_;
};

}  // namespace ui
