/*
 * Checks colour components before callers compute with them, giving an empty optional instead of
 * an unusable number.
 */
#include "app/shell/ui/ColorHelpers.h"

#include <algorithm>
#include <cmath>

std::optional<ui::Color> ConvertedToSRGB(const ui::Color& c)
{
    for (double v : {c.r, c.g, c.b, c.a})
        if (std::isnan(v))
            return std::nullopt;
    // 1.2 becomes 1 and -0.1 becomes 0; a NaN would pass through clamp unchanged.
    auto clip = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return ui::Color{clip(c.r), clip(c.g), clip(c.b), clip(c.a)};
}

std::optional<std::array<double, 3>> RgbComponents(const ui::Color& c)
{
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b))
        return std::nullopt;
    return std::array<double, 3>{c.r, c.g, c.b};
}
