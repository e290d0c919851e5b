#pragma once
// Layers: the drawn tree under the views. Each view has one backing layer; views add
// their subviews' layers as sublayers, and code may add its own layers (gradients,
// shapes, replicators, masks). Layers record what changed so the window redraws only
// the damaged part of the overlay.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"

namespace ui {

class Canvas;
class View;
class Window;

enum class ContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // ---- geometry (superlayer coordinates; bounds origin shifts the sublayers) ----
    Rect bounds() const { return bounds_; }
    void setBounds(Rect b);
    Point position() const { return position_; }
    void setPosition(Point p);
    Point anchorPoint() const { return anchor_; }
    void setAnchorPoint(Point p);
    // The frame is derived from position, bounds size and anchor point (transform ignored).
    Rect frame() const;
    void setFrame(Rect f);
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);
    const Transform3D& transform() const { return transform_; }
    // Kept with the transform, so that asking does not read its sixteen entries.
    bool hasIdentityTransform() const { return identityTransform_; }
    void setTransform(const Transform3D& t);
    AffineTransform affineTransform() const { return transform_.affine(); }
    void setAffineTransform(const AffineTransform& t) { setTransform(Transform3D::fromAffine(t)); }

    // ---- look ----
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    double opacity() const { return opacity_; }
    void setOpacity(double o);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m);
    std::optional<Color> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<Color> c);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color c);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color c);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r);
    const std::optional<BezierPath>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<BezierPath> p);
    ImageRef contents() const { return contents_; }
    void setContents(ImageRef image);
    ContentMode contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(ContentMode m);
    // Only the mask's alpha counts; drawn in this layer's coordinates.
    std::shared_ptr<Layer> mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask);
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // ---- tree ----
    Layer* superlayer() const { return superlayer_; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    // The view this layer backs, if any.
    View* delegateView() const { return view_; }

    // ---- animation ----
    void addAnimation(Animation animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }
    // The value of a key path as drawn at the clock's now.
    AnimValue presentationValue(const std::string& keyPath) const;
    AnimValue modelValue(const std::string& keyPath) const;

    // ---- drawing ----
    void setNeedsDisplay();
    // Draws this layer's own content (not background/border/sublayers) in its bounds.
    virtual void drawContent(Canvas& canvas, const Rect& bounds) const;
    // The box drawContent may paint, in bounds coordinates: the bounds unless the
    // content reaches past them. Damage and culling use it.
    virtual Rect paintedBounds(const Rect& bounds) const { return bounds; }
    // Point conversion between this layer and the window's root (model values).
    AffineTransform transformToRoot() const;
    Point convertToRoot(Point p) const { return transformToRoot().apply(p); }
    Point convertFromRoot(Point p) const { return transformToRoot().inverted().apply(p); }
    Window* window() const;

    // Kit internals.
    struct State;
    State& state() const { return *state_; }
    void markDirty();

protected:
    // Sets a model value and, inside View::animate, adds the implicit animation.
    void animatableChange(const char* keyPath, const AnimValue& oldPresentation, const AnimValue& newValue);
    virtual bool setModelValue(const std::string& keyPath, const AnimValue& v);

private:
    friend class View;
    friend class Window;
    friend class LayerRenderer;

    Rect bounds_;
    Point position_;
    Point anchor_{0.5, 0.5};
    bool identityTransform_ = true;
    double zPosition_ = 0;
    Transform3D transform_;
    bool hidden_ = false;
    double opacity_ = 1;
    bool masksToBounds_ = false;
    std::optional<Color> background_;
    double cornerRadius_ = 0;
    unsigned maskedCorners_ = kAllCorners;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    std::optional<BezierPath> shadowPath_;
    ImageRef contents_;
    ContentMode contentsGravity_ = ContentMode::ScaleToFill;
    std::shared_ptr<Layer> mask_;
    std::string name_;
    Layer* superlayer_ = nullptr;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    View* view_ = nullptr;
    Window* rootOf_ = nullptr;  // set on the root layer of a window

    struct Active {
        std::string key;
        Animation animation;
        double start = 0;
        uint64_t id = 0;
        AnimValue from, to;
    };
    std::vector<Active> animations_;
    std::unique_ptr<State> state_;
};

enum class GradientType { Axial, Radial, Conic };

// Colour stops spread over the start-to-end line. Locations may lie outside 0..1: the
// line is extended and the stops placed on it, and colour is padded beyond the ends.
class GradientLayer : public Layer {
public:
    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> c);
    const std::vector<double>& locations() const { return locations_; }  // empty: even
    void setLocations(std::vector<double> l);
    Point startPoint() const { return start_; }
    void setStartPoint(Point p);
    Point endPoint() const { return end_; }
    void setEndPoint(Point p);
    GradientType type() const { return type_; }
    void setType(GradientType t);
    void drawContent(Canvas& canvas, const Rect& bounds) const override;

private:
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point start_{0.5, 0};
    Point end_{0.5, 1};
    GradientType type_ = GradientType::Axial;
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

class ShapeLayer : public Layer {
public:
    const BezierPath& path() const { return path_; }
    void setPath(BezierPath p);
    std::optional<Color> fillColor() const { return fill_; }  // default black
    void setFillColor(std::optional<Color> c);
    std::optional<Color> strokeColor() const { return stroke_; }  // default none
    void setStrokeColor(std::optional<Color> c);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);
    LineCap lineCap() const { return cap_; }
    void setLineCap(LineCap c);
    LineJoin lineJoin() const { return join_; }
    void setLineJoin(LineJoin j);
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double m);
    const std::vector<double>& lineDashPattern() const { return dash_; }
    void setLineDashPattern(std::vector<double> d);
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double s);
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double e);
    bool evenOddFill() const { return evenOdd_; }
    void setEvenOddFill(bool e);
    void drawContent(Canvas& canvas, const Rect& bounds) const override;
    // The bounds and the path with its stroke, which may lie anywhere.
    Rect paintedBounds(const Rect& bounds) const override;

protected:
    bool setModelValue(const std::string& keyPath, const AnimValue& v) override;

private:
    BezierPath path_;
    Rect pathBounds_;  // of path_, kept by setPath
    std::optional<Color> fill_ = Color::black();
    std::optional<Color> stroke_;
    double lineWidth_ = 1;
    LineCap cap_ = LineCap::Butt;
    LineJoin join_ = LineJoin::Miter;
    double miterLimit_ = 10;
    std::vector<double> dash_;
    double strokeStart_ = 0, strokeEnd_ = 1;
    bool evenOdd_ = false;
};

// Draws its sublayers instanceCount times, each copy with instanceTransform applied once
// more than the previous one and its opacity changed by instanceAlphaOffset.
class ReplicatorLayer : public Layer {
public:
    int instanceCount() const { return count_; }
    void setInstanceCount(int n);
    const Transform3D& instanceTransform() const { return instanceTransform_; }
    void setInstanceTransform(const Transform3D& t);
    double instanceAlphaOffset() const { return alphaOffset_; }
    void setInstanceAlphaOffset(double a);
    double instanceDelay() const { return delay_; }  // seconds of animation offset per copy
    void setInstanceDelay(double d);

private:
    int count_ = 1;
    Transform3D instanceTransform_;
    double alphaOffset_ = 0;
    double delay_ = 0;
};

}  // namespace ui
