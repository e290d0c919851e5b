#pragma once
// Server hint texts written in a small subset of HTML, read into styled text. Only text
// and colour are taken: b, i, u, em, strong, span and font change nothing but what their
// colour attributes say, br and the ends of p, div and li break lines, entities are
// decoded, script and style bodies are dropped, and every other tag is ignored. Nothing
// is ever fetched: images, links, style sheets and frames are not read.
//
// Every run carries a colour; text without one is opaque black, as the platform's HTML
// reader leaves it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"
#include "platform/ui/Text.h"

// Hint texts longer than this (bytes) are cut before reading.
inline constexpr size_t kMaxHTMLTextBytes = 64 * 1024;
// Elements open deeper than this change nothing (their text keeps the colour around
// them); reading stays linear in the text however its tags nest.
inline constexpr size_t kMaxHTMLNesting = 64;

ui::AttributedString AttributedStringFromHTML(std::string_view html);
// A CSS or HTML colour: "#RGB", "#RRGGBB", "rgb(r, g, b)" or one of the basic names.
std::optional<ui::Color> ParseHTMLColor(std::string_view text);
