/*
 * Gives the school's screens their common setup and two helpers for pictures and taps.
 */
#include "app/screens/driving_school/DrivingSchoolScreen.h"

#include "platform/ui/Gesture.h"
#include "platform/ui/ImageView.h"

namespace drivingschool {

DrivingSchoolScreen::DrivingSchoolScreen(const std::string& interfaceName)
{
    dismissTouches = false;
    guiId = kSchoolId;
    setNibName(interfaceName);
}

ui::View& AddImage(ui::View& view, const std::string& imageName, ui::Size size)
{
    auto image = ui::make<ui::ImageView>();
    image->setImage(ui::Image::named(imageName));
    image->setFrame({0, 0, size.width, size.height});
    // The picture lets touches through to the view it decorates.
    image->setUserInteractionEnabled(false);
    view.addSubview(image);
    return *image;
}

void OnTap(ui::View& view, std::function<void(ui::View&)> action)
{
    view.setUserInteractionEnabled(true);
    // A plain pointer, because the view holds the recognizer and an owning pointer back would keep
    // both alive for good.
    ui::View* tapped = &view;
    view.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [tapped, action = std::move(action)](ui::GestureRecognizer&) { action(*tapped); }));
}

}  // namespace drivingschool
