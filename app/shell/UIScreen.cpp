/*
 * Holds the one main screen and works out screen values from a pixel size.
 */
#include "app/shell/UIScreen.h"

#include "platform/ui/Window.h"

UIScreen& UIScreen::main()
{
    static UIScreen screen;
    return screen;
}

UIScreen UIScreen::forPixels(int width, int height)
{
    UIScreen screen;
    // An empty drawable gets the default values. Otherwise, at a scale of 3, 2532 x 1170 pixels
    // become 844 x 390 points.
    if (width <= 0 || height <= 0)
        return screen;
    screen.nativeScale = ui::Window::screenScaleForPixels(width, height);
    screen.bounds = {width / screen.nativeScale, height / screen.nativeScale};
    return screen;
}
