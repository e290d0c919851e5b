#pragma once
// The art tools' shared frame: a picture is a name, a size in points and a drawing; each
// is drawn at 2 pixels a point on a clear window and written as "<name>@2x.png" into the
// folder given on the command line.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"

namespace artkit {

using Draw = std::function<void(ui::Canvas&, ui::Size)>;

struct Picture {
    std::string name;
    ui::Size size;  // points; written at 2 pixels a point
    Draw draw;
};

// A five-pointed star, its first point straight up from the centre.
ui::BezierPath Star(ui::Point centre, double outer, double inner);
// A straight segment from a to b.
ui::BezierPath Line(ui::Point a, ui::Point b);
// Strokes the path with round caps and joins.
void Stroke(ui::Canvas& c, const ui::BezierPath& p, ui::Color colour, double width);

// Checks for the one argument (the output folder), registers the fonts, then draws and
// writes every picture `collect` lists. The process's exit status: 2 for a wrong
// command line, 1 when a picture could not be written.
int Run(int argc, char** argv, const std::function<void(std::vector<Picture>&)>& collect);

}  // namespace artkit
