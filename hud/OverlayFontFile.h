#pragma once
// The check a font file from the data folder passes before the overlay's font atlas takes
// it. The atlas refuses a whole build (every slot) for one file it cannot read, and reads
// tables wherever a file's directory points, so a file is taken only when its table
// directory lies inside it, the tables the atlas reads are there and inside it too, and
// the font reader finds a character map in it; and, as the reader trusts what those tables
// hold, when they agree with each other: outlines in glyph tables (not CFF), every glyph's
// data inside its table and its outline or components inside its data, glyph boxes of a
// sane size, and every character of the ranges (the whole basic plane when null) mapping
// to an existing glyph through reads inside the file.

#include <imgui.h>

#include <cstddef>
#include <cstdint>

bool OverlayFontFileUsable(const uint8_t* data, size_t size, const ImWchar* ranges = nullptr);
