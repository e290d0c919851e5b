/*
 * Builds and lays out the panel where an amount of KC is exchanged for game roubles. The
 * constructor makes the views once and gives both buttons the same handler, which tells them apart
 * by tag; layoutSubviews stacks the views from the top edge down. A tap sends the tag together
 * with `count` to the delegate. The handler reads `count`, not the field's text, so whoever
 * handles the typing must bring `count` up to date before the tap.
 */
#include "app/screens/donate/PopUpBuyRubles.h"

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {

constexpr double kButtonTitleSize = 12;

std::shared_ptr<ui::Label> ExchangeLabel(const std::string& text, double size)
{
    auto l = ui::make<ui::Label>();
    l->setText(ui::Uppercased(text));
    l->setFont(donate::Bold(size));
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Center);
    return l;
}

// `tag` is the answer the delegate receives when the button is tapped, so it must agree with the
// values documented for buyGameRubles.
std::shared_ptr<ui::Button> ExchangeButton(const std::string& title, const char* background, int tag)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(title);
    b->setTitleColor(Color::white());
    b->titleLabel().setFont(donate::Bold(kButtonTitleSize));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);  // a narrow pop-up
    b->setContentEdgeInsets({0, ui::kButtonTextMargin, 0, ui::kButtonTextMargin});
    b->setBackgroundImage(ui::Image::named(background));
    b->layer().setCornerRadius(7.5);
    b->setTag(tag);
    return b;
}

}  // namespace

PopUpBuyRubles::PopUpBuyRubles()
{
    donate::StylePopUpPanel(*this, 7.5);
    upperLabel = ExchangeLabel("Покупка игровых рублей", 15);
    upperLabel->setBackgroundColor(donate::kRed);
    upperLabel->setClipsToBounds(true);
    upperLabel->layer().setCornerRadius(7.5);
    // Only the top corners are rounded: the strip's lower edge runs straight across the panel.
    upperLabel->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    countTextFiled = ui::make<ui::TextField>();
    countTextFiled->setFont(donate::Bold(17));
    countTextFiled->setTextColor(Color::white());
    countTextFiled->setTextAlignment(ui::TextAlignment::Center);
    countTextFiled->setBackgroundColor(donate::kDarkCard);
    countTextFiled->layer().setCornerRadius(15);
    // The amount and the placeholder stand in the field's middle: the same margin both sides.
    countTextFiled->textInsets = {0, 10, 0, 10};
    const double grey = 143.0 / 255;
    ui::TextAttributes placeholder(donate::Bold(10), Color{grey, grey, grey, 1});
    // The paragraph style has to be given a value before its alignment is set through `->`.
    placeholder.paragraph = ui::ParagraphStyle{};
    placeholder.paragraph->alignment = ui::TextAlignment::Center;
    countTextFiled->setAttributedPlaceholder(ui::AttributedString("Введите количество KC", placeholder));
    countTextFiled->setDelegate(this);
    buyButton = ExchangeButton("ПРИОБРЕСТИ", "littleRedButtonBackground", 1);
    cancelButton = ExchangeButton(ui::Uppercased("отмена"), "littleGrayButtonBackground", 0);
    // The action holds a bare `this`. The view owns the buttons, so a shared_ptr to the view in
    // here would close an ownership cycle.
    for (ui::Button* b : {buyButton.get(), cancelButton.get()})
        b->addAction(ui::kTouchUpInside,
                     [this](ui::Control& sender) { didPoppBuyGameRublesButtonTapped(static_cast<ui::Button&>(sender)); });
    saleLabel = ExchangeLabel("ВЫ ПОЛУЧИТЕ 0 ₽", 12);
    Label = ExchangeLabel("1 KC = 1.000 ₽", 12);
    // The list's type is spelled out because the elements are pointers to different classes, from
    // which a bare braced list could not deduce one type.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             upperLabel, countTextFiled, Label, saleLabel, buyButton, cancelButton})
        addSubview(v);
}

void PopUpBuyRubles::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    upperLabel->setFrame({0, 0, W, 0.15 * H});
    countTextFiled->setFrame({43, upperLabel->frame().maxY() + 35, std::max(0.0, W - 86), H / 7});
    Label->setFrame({0.1 * W, countTextFiled->frame().maxY() + 10, 0.8 * W, 25});
    saleLabel->setFrame({0.1 * W, Label->frame().maxY() + 5, 0.8 * W, 25});
    // The buttons get the height the rows above leave, down to 30 above the bottom edge. With H =
    // 280 the strip ends at 42, the field at 117 and the sale line at 182, so the buttons run from
    // 192 to 250. Below a height of about 198 nothing is left and std::max keeps the height at 0.
    const double top = saleLabel->frame().maxY() + 10, bottom = H - 30;
    buyButton->setFrame({40, top, std::max(0.0, W / 2 - 5 - 40), std::max(0.0, bottom - top)});
    // Both buttons stop 5 short of the centre line: for W = 400 they span 40 to 195 and 205 to
    // 360.
    cancelButton->setFrame({W / 2 + 5, top, std::max(0.0, W / 2 - 5 - 40), std::max(0.0, bottom - top)});
    // Side by side, the two titles read at one size.
    ui::ShowTitlesAtOneSize({buyButton.get(), cancelButton.get()}, kButtonTitleSize);
}

void PopUpBuyRubles::didPoppBuyGameRublesButtonTapped(ui::Button& sender)
{
    // Cancelling passes `count` too, so the receiver has to look at the tag first. With the
    // delegate gone the tap does nothing.
    if (auto d = delegate.lock())
        d->buyGameRubles(sender.tag(), count);
}
