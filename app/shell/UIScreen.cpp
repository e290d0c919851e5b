#include "app/shell/UIScreen.h"

#include <algorithm>

UIScreen& UIScreen::main()
{
    static UIScreen screen;
    return screen;
}

double UIScreen::scaleForPixels(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1.0;
    return std::max(1.0, std::min(width / 844.0, height / 390.0));
}
