#pragma once
// What both advert editors' forms are made of: views placed by constraints only, their
// labels, buttons, type switches and lists in the editors' shared look.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/smi_editor/SMICell.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"

namespace smieditor {

inline const ui::Color kPlaceholderInk = ui::Color::rgb(157, 168, 199);
// Between the manual field's edges and its text (or placeholder), points.
inline constexpr double kFieldTextMargin = 10;
inline constexpr double kKindCaptionSize = 15;  // the advert kinds as made; drawn with the lists (CaptionColumns)
// Between a column's heading and the dividers either side of it, points.
inline constexpr double kHeadingInset = 8;
inline constexpr double kHeadingSize = 15;  // the columns' headings
// The columns' headings on show drawn at one size.
void ShowHeadingsAtOneSize(std::initializer_list<ui::Label*> headings);
// What an advert-type switch is drawn at, of its frame.
inline constexpr double kTypeSwitchScale = 0.75;
// An advert-type switch's frame: drawn at kTypeSwitchScale it is the size the first editor's
// list rows draw their switches (SMICell), so the kinds and every list's rows read as one.
inline constexpr double kTypeSwitchWidth = SMICell::kSwitchWidth * SMICell::kSwitchScale / kTypeSwitchScale;
inline constexpr double kTypeSwitchHeight = SMICell::kSwitchHeight * SMICell::kSwitchScale / kTypeSwitchScale;
// The lists' row captions' full size in the window's height class.
double ListCaptionSize(const ui::TraitCollection& traits);

// Columns of captions side by side drawn at one size: the rows of the lists on show and
// the labels on show, the largest at which each fits, up to the rows' full size.
struct CaptionColumns {
    std::vector<std::weak_ptr<ui::Label>> labels;
    std::vector<std::weak_ptr<ui::TableView>> lists;
    void show() const;
};

// A list whose rows' captions are drawn at one size: the largest at which each fits; when
// it stands in columns, the size they all share.
class CaptionList : public ui::TableView {
public:
    const char* className() const override { return "CaptionList"; }
    void layoutSubviews() override;
    std::shared_ptr<CaptionColumns> columns;
};
// The labels and the lists (made by MakeList) as one set of columns; each list shows them
// all again when it lays out, the view that holds them from its own layout.
std::shared_ptr<CaptionColumns> JoinCaptionColumns(const std::vector<std::shared_ptr<ui::Label>>& labels,
                                                   const std::vector<std::shared_ptr<ui::TableView>>& lists);

// The view with autoresizing-mask constraints off.
template <class T>
std::shared_ptr<T> Placed(std::shared_ptr<T> v)
{
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

std::shared_ptr<ui::Label> MakeLabel(const char* text, const char* font, double size, ui::TextAlignment alignment,
                                     bool shrinks, ui::Color color = ui::Color::white());
// Word-wrapped over so many lines (0: any number).
void Wrapping(ui::Label& label, int lines = 0);
// A white "MullerBold" 15 title on a rounded, clipped button; the caller gives the background.
std::shared_ptr<ui::Button> MakeTitledButton(const char* title);
// An advert-type switch, kTypeSwitchWidth by kTypeSwitchHeight unless placed otherwise (a
// list row's accessory takes that size).
class TypeSwitch : public ui::Switch {
public:
    ui::Size intrinsicContentSize() const override { return {kTypeSwitchWidth, kTypeSwitchHeight}; }
};
// An advert-type switch: off, the editors' switch colours, drawn at kTypeSwitchScale.
std::shared_ptr<ui::Switch> MakeTypeSwitch(int tag);
// A list of switch rows: no selection, clear, no bouncing, the row class registered.
template <class Cell>
std::shared_ptr<ui::TableView> MakeList()
{
    std::shared_ptr<ui::TableView> t = Placed(std::make_shared<CaptionList>());
    t->allowsSelection = false;
    t->setBackgroundColor(ui::Color::clear());
    t->setBounces(false);
    t->registerCell<Cell>(Cell::kReuseIdentifier);
    return t;
}
ui::AttributedString PlaceholderText(const char* text, ui::Color color, const char* font, double size);
std::shared_ptr<ui::ImageView> MakeDivider();
// A vertical two-colour gradient under everything the view draws, the size of its frame
// now; each call adds one more layer.
void addVerticalGradient(ui::View& view, const std::vector<ui::Color>& colors);
// The gradients laid on the view take its size now (the window changed size).
void fitGradients(ui::View& view);

}  // namespace smieditor
