/*
 * Builds a button that frames one dance move and shows its picture through an ArtView. The
 * constructor lays out the picture at 0.8 of the button, and setType later picks which one appears
 * by turning the move into an art name. Until setType is called the button has no move and its
 * picture is blank.
 */
#include "app/screens/minigames/MoveButton.h"

using ui::Color;

const char* MoveButton::imageName(MoveType type)
{
    switch (type) {
    case MoveType::handLeft:
        return "handLeft";
    case MoveType::handRight:
        return "handRight";
    case MoveType::legLeft:
        return "legLeft";
    case MoveType::legRight:
        return "legRight";
    }
    // Reached only by a value outside the four cases; ArtView draws nothing for an empty name.
    return "";
}

MoveButton::MoveButton(ui::Rect frame) : ui::Button(frame) { setupView(); }

minigames::ArtView& MoveButton::image()
{
    if (!image_) {
        image_ = ui::make<minigames::ArtView>();
        image_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Touches pass through the picture to the button.
        image_->setUserInteractionEnabled(false);
        image_->setName("moveImage");
    }
    return *image_;
}

void MoveButton::setupView()
{
    layer().setCornerRadius(7.5);
    layer().setBorderColor(Color::rgb(255, 99, 24));
    layer().setBorderWidth(1);
    // The call to image() creates the view, so the direct uses of image_ below are not null.
    addSubview(image().shared_from_this());
    // Both size constraints are kept as members so that fitImageToCircle can replace them.
    imageWidth_ = image_->widthAnchor().equalTo(widthAnchor(), 0.8, 0);
    imageHeight_ = image_->heightAnchor().equalTo(heightAnchor(), 0.8, 0);
    ui::LayoutConstraint::activate({
        image_->centerXAnchor().equalTo(centerXAnchor()),
        image_->centerYAnchor().equalTo(centerYAnchor()),
        imageWidth_,
        imageHeight_,
    });
    setBackgroundColor(Color{0, 0, 0, 0.6});
}

void MoveButton::setType(MoveType t)
{
    // The field is public, but writing it directly would leave the old picture showing.
    type = t;
    image().setArt(imageName(t));
}

void MoveButton::fitImageToCircle()
{
    // The old sizes go first, since 0.8 and 0.6 of the same button cannot both hold.
    ui::LayoutConstraint::deactivate({imageWidth_, imageHeight_});
    imageWidth_ = image_->widthAnchor().equalTo(widthAnchor(), 0.6, 0);
    imageHeight_ = image_->heightAnchor().equalTo(heightAnchor(), 0.6, 0);
    ui::LayoutConstraint::activate({imageWidth_, imageHeight_});
}
