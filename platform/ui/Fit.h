#pragma once
// The fit check: what of a laid-out view tree a player cannot read or reach. Labels whose
// text is cut (truncated, wrapped past its lines, beyond its frame, clipped by a superview
// or the window's safe area, or lost whole in a frame with no room for a glyph) or drawn smaller than the screen's minimum size
// (shrunk to fit, or a run of attributed text set or shrunk smaller than the label's font),
// or set in a font below the window's least readable size (a fixed size shrinks no further);
// text fields and text views whose text (a field's placeholder when empty) their text area
// cuts, or whose text area a clipping superview or the window's edge cuts, but for one being
// typed in; controls that
// stand outside the window's safe area or are cut by a superview; labels, controls and
// pictures over a region the game keeps clear for its own drawing (the HUD's money, the
// touch buttons); controls that overlap another control or a text; labels painting their own
// ground (a tag, a badge) over another label's text; a control's picture that
// reaches out of its control; controls and texts a panel painted after them (its colour or
// its own layers, a gradient) covers in part; controls and texts laid across the edge of a
// panel or picture painted before them, part on it and part off it; pictures stretched out of their image's shape
// (but for an image whose rows, or whose columns, change smoothly all along: a bar, a
// gradient, a plain face; an outline, a transparent margin, a caption does not). Text in a clipping
// container squeezed to nothing is lost with it.
// Scroll views' contents may run past their scroll view: that is scrolling, not a fault,
// and what is scrolled out of sight is not checked; a scroll view inside another shows no
// more than the outer one across the way it cannot scroll. UI thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

// A region of the window (points) that the screens must leave free; with placeIn, where it
// stands in a window of the given size (the game's own drawing follows the window).
struct KeptClear {
    std::string name;
    Rect rect;
    std::function<Rect(Size window)> placeIn;
};

struct FitRules {
    // Text shrunk to fit below this (points), or below LeastReadableFontSize of the root's
    // window, is reported, and so is a run of a label's attributed text drawn below it and
    // smaller than the label's font; labels never shrink below the kit's own least size, a
    // screen may ask for more. A label set below LeastReadableFontSize of the window (a
    // fixed size, never shrunk) is reported whatever this is.
    double minimumFontSize = kMinimumReadableFontSize;
    // How far (points) text or a control may pass an edge before it counts.
    double tolerance = 0.5;
    std::vector<KeptClear> keptClear;
    // Lists (by view name) whose items move past their edges on their own, a strip that
    // runs by: an item there may stand cut at the list's edge.
    std::vector<std::string> movingStrips;
};

struct FitIssue {
    enum class Kind {
        TextCut,
        TextsRunTogether,
        TextTooSmall,
        OutsideSafeArea,
        ControlCut,
        CoversKeptClear,
        Overlaps,
        PastItsControl,  // a control's picture reaching out of the card or button it is on
        PartlyCovered,   // a control or text whose edge a panel painted later covers
        LaidAcrossAnEdge,  // a control or text painted part on a panel or picture, part off it
        OutOfShape       // a picture drawn much wider or narrower for its height than its image
    };
    Kind kind;
    // An overlap is reported on the one painted above, its detail naming the one below; a
    // part covered on the one under, its detail naming the panel.
    const View* view = nullptr;
    Rect frame;  // the text's or the control's box in window points
    std::string what;    // the view: its class, name and text
    std::string detail;  // why it is reported
    // One line: "<kind>: <what> at <frame>: <detail>".
    std::string describe() const;
};

// Every issue of the visible tree under the root (normally the window), in tree order.
std::vector<FitIssue> CheckFit(const View& root, const FitRules& rules = {});

// The issues one to a line (empty when none).
std::string DescribeFitIssues(const std::vector<FitIssue>& issues);

}  // namespace ui
