/*
 * Wraps a text field with a backdrop and a placeholder of its own. Each edit runs through
 * filterValue, which cleans the text, writes it back if needed, updates the placeholder and
 * reports the result to onChange. The placeholder's visibility has two inputs: a flag that follows
 * taps and editing, and whether the field is empty. refreshPlaceholder combines them, so changes
 * to either must end there.
 */
#include "app/screens/dialog/DialogInputView.h"

#include "app/screens/dialog/DialogModel.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RunLoop.h"

DialogInputView::DialogInputView(std::string text, std::function<void(const std::string&)> onChange, double height)
    : text_(std::move(text)), height_(height), onChange_(std::move(onChange))
{
    background_ = ui::make<ui::View>();
    background_->setBackgroundColor(ui::Color{0.0291667, 0.0291667, 0.0291667, 0.45});
    background_->layer().setCornerRadius(7);
    background_->setUserInteractionEnabled(false);
    addSubview(background_);

    field_ = ui::make<ui::TextField>();
    field_->setName("dialogInput");
    field_->setFont(ui::Font::named("Muller Bold", 14));
    field_->setTextColor(ui::Color::white());
    field_->textInsets = {0, 8, 0, 8};
    field_->setDelegate(this);
    addSubview(field_);
    field_->addTarget(std::weak_ptr<void>(field_), ui::kEditingChanged, [this](ui::Control&) { filterValue(); });

    placeholder_ = ui::make<ui::Label>();
    placeholder_->setName("dialogInputPlaceholder");
    placeholder_->setText("Нажмите для ввода");
    placeholder_->setFont(ui::Font::named("Muller Bold", 14));
    placeholder_->setTextColor(ui::Color::white());
    // The placeholder lies over most of the field, so it has to take the tap itself and pass the
    // focus on in hidePlaceholder.
    placeholder_->setUserInteractionEnabled(true);
    placeholder_->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { hidePlaceholder(); }));
    addSubview(placeholder_);
}

void DialogInputView::layoutSubviews()
{
    const ui::Rect b = bounds();
    // Centred vertically at a fixed height: in bounds 55 high, a height of 35 starts at 10.
    const ui::Rect box{0, (b.size.height - height_) / 2, b.size.width, height_};
    background_->setFrame(box);
    field_->setFrame(box);
    placeholder_->setFrame({15, box.origin.y, box.size.width > 15 ? box.size.width - 15 : 0, height_});
}

void DialogInputView::filterValue()
{
    const std::string kept = dialog::FilterInput(field_->text());
    // The text is written back only if something was removed; an accepted edit leaves the field
    // alone.
    if (kept != field_->text())
        field_->setText(kept);
    refreshPlaceholder();
    if (onChange_)
        onChange_(kept);
}

void DialogInputView::hidePlaceholder()
{
    setPlaceholderVisible(false);
    field_->becomeFirstResponder();
}

// The keyboard comes with editing and goes with its end on this platform.
void DialogInputView::textFieldDidBeginEditing(ui::TextField&)
{
    // The weak pointer lets the view go away during the delay; the block then does nothing.
    ui::MainQueue::asyncAfter(0.1, [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<DialogInputView>(weak.lock()))
            self->setPlaceholderVisible(false);
    });
}

void DialogInputView::textFieldDidEndEditing(ui::TextField&)
{
    // With text in the field the flag stays as it is, so clearing the text later in code does not
    // by itself bring the placeholder back.
    if (!field_->text().empty())
        return;
    // No second check for text is needed when the block runs, as refreshPlaceholder looks at the
    // field again.
    ui::MainQueue::asyncAfter(0.1, [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<DialogInputView>(weak.lock()))
            self->setPlaceholderVisible(true);
    });
}

void DialogInputView::setPlaceholderVisible(bool visible)
{
    placeholderVisible_ = visible;
    refreshPlaceholder();
}

void DialogInputView::refreshPlaceholder()
{
    // Text wins over the flag: a filled field never shows the placeholder, even when the flag is
    // true.
    const bool show = placeholderVisible_ && field_->text().empty();
    ui::View::animate(0.25, [&] { placeholder_->setAlpha(show ? 1 : 0); });
    placeholder_->setHidden(!show);
}
