/*
 * Styles the button in the default constructor; the tagged overload adds no styling.
 */
#include "app/shell/ui/CuttedCornerButton.h"

CuttedCornerButton::CuttedCornerButton()
{
    setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.54));
    layer().setCornerRadius(5);
    setClipsToBounds(false);
}

CuttedCornerButton::CuttedCornerButton(FromInterfaceFile) {}
