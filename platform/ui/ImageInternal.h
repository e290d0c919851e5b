#pragma once
// Kit-internal: the Cairo surface behind an image.

#include <cairo.h>

#include "platform/ui/Image.h"

namespace ui {

struct Image::Impl {
    cairo_surface_t* surface = nullptr;  // ARGB32, premultiplied; null when missing
    ~Impl()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

}  // namespace ui
