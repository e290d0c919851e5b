#pragma once
// The check a font file from the data folder passes before the overlay's font atlas takes
// it. The atlas refuses a whole build (every slot) for one file it cannot read, and reads
// tables wherever a file's directory points, so a file is taken only when its table
// directory lies inside it, the tables the atlas reads are there and inside it too, and
// the font reader finds a character map in it.

#include <cstddef>
#include <cstdint>

bool OverlayFontFileUsable(const uint8_t* data, size_t size);
