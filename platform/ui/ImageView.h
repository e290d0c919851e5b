#pragma once
// Image views: show an image by the content mode; template images take the tint colour;
// a missing named asset draws a visible placeholder.

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(ImageRef image);
    explicit ImageView(Rect frame);
    const char* className() const override { return "ImageView"; }

    ImageRef image() const { return image_; }
    void setImage(ImageRef image);
    ImageRef highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImageRef image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);

    Size intrinsicContentSize() const override;
    // Where in the bounds an image of size s is drawn, as the content mode places it.
    Rect imageRect(Size s) const;
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    ImageRef image_, highlightedImage_;
    bool highlighted_ = false;
};

}  // namespace ui
