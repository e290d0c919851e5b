/*
 * Builds the labels, buttons, switches and dividers that the advert editors place by constraints,
 * and keeps groups of captions at one font size. A CaptionColumns refers weakly to its labels and
 * lists while each joined CaptionList owns it, so the two do not keep each other alive. A joined
 * list measures the whole set again whenever it lays out; a list on its own measures just its own
 * rows. Gradients are bare sublayers that have to be refitted when their view changes size.
 */
#include "app/screens/smi_editor/SMILook.h"

#include "app/screens/smi_editor/SMICell.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OneSize.h"

namespace smieditor {

std::shared_ptr<ui::Label> MakeLabel(const char* text, const char* font, double size, ui::TextAlignment alignment,
                                     bool shrinks, ui::Color color)
{
    auto l = Placed(std::make_shared<ui::Label>());
    l->setText(text);
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    l->setFont(ui::Font::named(font, size));
    l->setAdjustsFontSizeToFitWidth(shrinks);
    return l;
}

void Wrapping(ui::Label& l, int lines)
{
    l.setNumberOfLines(lines);
    l.setLineBreakMode(ui::LineBreakMode::WordWrap);
}

std::shared_ptr<ui::Button> MakeTitledButton(const char* title)
{
    auto b = Placed(std::make_shared<ui::Button>());
    b->setTitle(std::string(title));
    b->setTitleColor(ui::Color::white());
    b->titleLabel().setFont(ui::Font::named("MullerBold", 15));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->setContentEdgeInsets({0, ui::kButtonTextMargin, 0, ui::kButtonTextMargin});
    b->layer().setCornerRadius(7.5);
    b->setClipsToBounds(true);
    return b;
}

std::shared_ptr<ui::Switch> MakeTypeSwitch(int tag)
{
    std::shared_ptr<ui::Switch> s = Placed(std::make_shared<TypeSwitch>());
    s->setTag(tag);
    s->setOn(false, false);
    StyleEditorSwitch(*s);
    // The transform shrinks the drawing alone and leaves the layout size as it is, which is why
    // kTypeSwitchWidth and kTypeSwitchHeight are divided by this scale.
    s->layer().setAffineTransform(ui::AffineTransform::scale(kTypeSwitchScale, kTypeSwitchScale));
    return s;
}

ui::AttributedString PlaceholderText(const char* text, ui::Color color, const char* font, double size)
{
    return ui::AttributedString(text, ui::TextAttributes(ui::Font::named(font, size), color));
}

double ListCaptionSize(const ui::TraitCollection& traits)
{
    return traits.vertical == ui::SizeClass::Compact ? 12 : 15;
}

void ShowHeadingsAtOneSize(std::initializer_list<ui::Label*> headings)
{
    // A heading that is off the view, hidden or made of spaces alone is left out, so it cannot
    // affect the common size.
    std::vector<ui::Label*> shown;
    for (ui::Label* l : headings)
        if (l->superview() && !l->isHidden() && l->text().find_first_not_of(' ') != std::string::npos)
            shown.push_back(l);
    ui::ShowAtOneSize(shown, kHeadingSize);
}

namespace {
void AddRowCaptions(ui::TableView& list, std::vector<ui::Label*>& captions)
{
    for (ui::TableViewCell* cell : list.visibleCells()) {
        // The row is laid out first so that its caption has its width before it is measured.
        cell->layoutIfNeeded();
        if (!cell->textLabel().text().empty())
            captions.push_back(&cell->textLabel());
    }
}
}  // namespace

void CaptionColumns::show() const
{
    std::vector<ui::Label*> captions;
    // Remembers the last list or label taken, whose traits choose the full size. With nothing on
    // show it stays null and no caption is touched.
    const ui::View* any = nullptr;
    for (const auto& weak : lists)
        if (auto list = weak.lock(); list && list->superview() && !list->isHidden()) {
            AddRowCaptions(*list, captions);
            any = list.get();
        }
    for (const auto& weak : labels)
        if (auto l = weak.lock(); l && l->superview() && !l->isHidden() && !l->text().empty()) {
            captions.push_back(l.get());
            any = l.get();
        }
    if (any)
        ui::ShowAtOneSize(captions, ListCaptionSize(any->traitCollection()));
}

void CaptionList::layoutSubviews()
{
    ui::TableView::layoutSubviews();
    if (columns) {
        columns->show();
        return;
    }
    std::vector<ui::Label*> captions;
    AddRowCaptions(*this, captions);
    ui::ShowAtOneSize(captions, ListCaptionSize(traitCollection()));
}

std::shared_ptr<CaptionColumns> JoinCaptionColumns(const std::vector<std::shared_ptr<ui::Label>>& labels,
                                                   const std::vector<std::shared_ptr<ui::TableView>>& lists)
{
    auto columns = std::make_shared<CaptionColumns>();
    columns->labels.assign(labels.begin(), labels.end());
    columns->lists.assign(lists.begin(), lists.end());
    // A plain table still has its rows measured, but its own layout will not trigger the
    // measuring.
    for (const auto& list : lists)
        if (auto* captionList = dynamic_cast<CaptionList*>(list.get()))
            captionList->columns = columns;
    return columns;
}

std::shared_ptr<ui::ImageView> MakeDivider() { return Placed(std::make_shared<ui::ImageView>(ui::Image::named("line"))); }

void addVerticalGradient(ui::View& view, const std::vector<ui::Color>& colors)
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setColors(colors);
    g->setLocations({0, 1});
    // If the view has no size yet, the gradient starts empty and stays so until fitGradients()
    // runs.
    g->setFrame({0, 0, view.frame().width(), view.frame().height()});
    view.layer().insertSublayer(g, 0);
}

void fitGradients(ui::View& view)
{
    // A layer with a delegate view belongs to a child view and keeps the frame that view's layout
    // gave it.
    for (const auto& layer : view.layer().sublayers())
        if (dynamic_cast<ui::GradientLayer*>(layer.get()) && !layer->delegateView())
            layer->setFrame({0, 0, view.bounds().width(), view.bounds().height()});
}

}  // namespace smieditor
