// The payment pop-ups (see PaymentPopUps.h).
//  1. the shared panel  2. the payment way  3. the e-mail address

#include "app/screens/donate/PaymentPopUps.h"

#include <cctype>
#include <string_view>

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

using ui::Uppercased;

// ---- 1. The shared panel ----------------------------------------------------------------

PaymentPopUpPanel::PaymentPopUpPanel(const std::string& title)
{
    // The constructor only makes and styles the common views. They join the panel in setupPanel(),
    // once the derived class has its two controls ready.
    donate::StylePopUpPanel(*this, 15);
    layer().setBorderWidth(0.25);
    layer().setBorderColor(Color::rgb(182, 191, 217));
    topLabelView = ui::make<ui::ImageView>(ui::Image::named("topLabelPopUpView"));
    topLabelView->setContentMode(ui::ContentMode::ScaleToFill);
    topLabelView->layer().setCornerRadius(15);
    topLabelView->setClipsToBounds(true);
    topLabel = ui::make<ui::Label>();
    topLabel->setText(Uppercased(title));
    topLabel->setFont(donate::Bold(22.5));
    topLabel->setTextColor(Color::white());
    topLabel->setTextAlignment(ui::TextAlignment::Center);
    topLabel->setAdjustsFontSizeToFitWidth(true);
    topLabel->setBackgroundColor(donate::kRed);
    closeButton = ui::make<ui::Button>();
    closeButton->setImage(ui::Image::named("close"));
    // The tag is what the delegate receives on a tap, and 0 stands for closing. Derived panels
    // number their own buttons from 1 and attach the tap handlers, including this button's.
    closeButton->setTag(0);
}

// The panel's frame must be set before this call, because its size becomes the base for every
// proportion in layoutSubviews(). With a zero frame the controls would get no size. Calling it
// again is fine: it takes the new size and adds only views that aren't in the panel yet.
void PaymentPopUpPanel::setupPanel(ui::View& first, ui::View& second)
{
    reference_ = frame().size;
    // These pointers don't own the controls; the derived panel's members do. If such a member is
    // replaced, setupPanel() has to run again.
    first_ = &first;
    second_ = &second;
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{topLabelView, topLabel, closeButton})
        if (v->superview() != this)
            addSubview(v);
    // shared_from_this() needs a control already held by a shared pointer, so a control that is a
    // plain member or a local object can't be passed in.
    if (first.superview() != this)
        addSubview(first.shared_from_this());
    if (second.superview() != this)
        addSubview(second.shared_from_this());
    setNeedsLayout();
}

// Evaluated when setupViews() runs, not at layout, so a change of layout class shows only after
// another setupViews().
ui::Font PaymentPopUpPanel::lowerButtonFont() const { return donate::Bold(donate::LayoutClass(*this) == 2 ? 16 : 13); }

void PaymentPopUpPanel::layoutSubviews()
{
    // Sizes come from the stored reference size, while centring uses the current width, so a later
    // resize moves the controls without scaling them. With W = H = 1000 and w = 400, the strip is
    // 90.7 high, the first control is 300 wide at x = 50, y = 155.5, and the second starts at y =
    // 272.18.
    const double W = reference_.width, H = reference_.height, w = bounds().width();
    const double strip = 0.0907 * H;
    topLabelView->setFrame({0, 0, w, strip});
    const double titleWidth = 0.349 * W, titleHeight = 0.05 * H;
    topLabel->setFrame({(w - titleWidth) / 2, strip - 0.0185 * H - titleHeight, titleWidth, titleHeight});
    const double close = 0.03241 * H;
    closeButton->setFrame({w - 0.01302 * W - close, (strip - close) / 2, close, close});
    // Before setupPanel() there are no controls to place, so only the heading is laid out.
    if (!first_ || !second_)
        return;
    const double controlWidth = 0.3 * W, controlHeight = 0.08148 * H;
    first_->setFrame({(w - controlWidth) / 2, strip + 0.0648 * H, controlWidth, controlHeight});
    second_->setFrame({(w - controlWidth) / 2, first_->frame().maxY() + 0.0352 * H, controlWidth, controlHeight});
}

// ---- 2. The payment way -------------------------------------------------------------------

ChooseWayPayPopUp::ChooseWayPayPopUp() : PaymentPopUpPanel("Выберите способ оплаты")
{
    appleButton = ui::make<CustomButtonWithWhiteGradient>();
    appleButton->setTitle(Uppercased("Оплатить через Apple"));
    appleButton->setTitleColor(Color::black());
    appleButton->setBackgroundColor(donate::kGold);
    appleButton->setTag(1);
    anotherWayButton = ui::make<CustomButtonWithWhiteGradient>();
    anotherWayButton->setTitle(Uppercased("Другие способы оплаты"));
    anotherWayButton->setTitleColor(Color::white());
    anotherWayButton->setBackgroundColor(donate::kSlate);
    anotherWayButton->setTag(2);
    // The three buttons share one handler and are told apart by tag alone: 0 closes, 1 is Apple, 2
    // is the other ways. The casts give the list a single pointer type.
    for (ui::Button* b : {static_cast<ui::Button*>(appleButton.get()), static_cast<ui::Button*>(anotherWayButton.get()),
                          closeButton.get()}) {
        b->layer().setCornerRadius(b == closeButton.get() ? 0 : 7.5);
        b->addAction(ui::kTouchUpInside, [this](ui::Control& sender) {
            didWayPayButtonTapped(static_cast<ui::Button&>(sender));
        });
    }
}

void ChooseWayPayPopUp::setupViews()
{
    // Goes first so that the panel is measured and filled before the fonts are chosen.
    setupPanel(*appleButton, *anotherWayButton);
    appleButton->titleLabel().setFont(lowerButtonFont());
    anotherWayButton->titleLabel().setFont(lowerButtonFont());
}

void ChooseWayPayPopUp::didWayPayButtonTapped(ui::Button& sender)
{
    if (auto d = delegate.lock())
        d->payForProduct(sender.tag());
}

// ---- 3. The e-mail address -----------------------------------------------------------------

EmailPopUp::EmailPopUp(std::string placeholder)
    : PaymentPopUpPanel("Введите адрес электронной почты"), placeholder_(std::move(placeholder))
{
    emailTextField = ui::make<ui::TextField>();
    emailTextField->setBackgroundColor(donate::kDarkCard);
    emailTextField->setTextColor(Color::white());
    emailTextField->setTextAlignment(ui::TextAlignment::Center);
    emailTextField->keyboardType = ui::KeyboardType::EmailAddress;
    emailTextField->layer().setCornerRadius(7.5);
    emailTextField->setFont(donate::Bold(14));
    // The field reports to this panel, which filters the typed text and checks the address when
    // editing ends.
    emailTextField->setDelegate(this);
    setPlaceholder(Color::white(1, 0.26));
    confirmEmailButton = ui::make<CustomButtonWithWhiteGradient>();
    confirmEmailButton->setTitle("ПОДТВЕРДИТЬ");
    confirmEmailButton->setTitleColor(Color::white());
    confirmEmailButton->setBackgroundColor(donate::kRed);
    confirmEmailButton->layer().setCornerRadius(7.5);
    confirmEmailButton->setTag(1);
    for (ui::Button* b : {static_cast<ui::Button*>(confirmEmailButton.get()), closeButton.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control& sender) {
            didConfirmEmailButtonTapped(static_cast<ui::Button&>(sender));
        });
}

// The colour is part of the attributed text, so changing it means building the whole placeholder
// again.
void EmailPopUp::setPlaceholder(Color colour)
{
    ui::AttributedString text(placeholder_, ui::TextAttributes(donate::Bold(14), colour));
    text.addAttributes(0, placeholder_.size(), [] {
        ui::TextAttributes a;
        a.paragraph = ui::ParagraphStyle{};
        a.paragraph->alignment = ui::TextAlignment::Center;
        return a;
    }());
    emailTextField->setAttributedPlaceholder(text);
}

void EmailPopUp::setupViews()
{
    setupPanel(*emailTextField, *confirmEmailButton);
    confirmEmailButton->titleLabel().setFont(lowerButtonFont());
}

void EmailPopUp::didConfirmEmailButtonTapped(ui::Button& sender)
{
    // Stored before the delegate is told, so that it can already read currentEmail. This happens
    // for the close button too, and an empty field leaves the earlier address in place.
    if (!emailTextField->text().empty())
        currentEmail = emailTextField->text();
    if (auto d = delegate.lock())
        d->confirmEmail(sender.tag());
}

// Checks the form only: allowed characters before the first "@", then a domain with a point and an
// ending of at least two letters. A second "@" lands in the domain and fails there.
bool EmailPopUp::IsEmailAddress(const std::string& text)
{
    auto all = [](std::string_view s, auto allowed) {
        for (char c : s)
            if (!allowed(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    const std::size_t at = text.find('@');
    // all() accepts an empty string, so an empty part before the "@" has to be refused here.
    if (at == std::string::npos || at == 0)
        return false;
    const std::string_view local(text.data(), at), domain = std::string_view(text).substr(at + 1);
    if (!all(local, [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-'; }))
        return false;
    // The domain's characters may hold points: the ending is what follows its last one.
    const std::size_t point = domain.rfind('.');
    // The ending's length is the size less the point's position less 1: "b.c" gives 3 - 1 - 1 = 1
    // and is refused, "b.cd" gives 2 and passes. npos is tested first because the subtraction
    // would make no sense with it.
    if (point == std::string_view::npos || point == 0 || domain.size() - point - 1 < 2)
        return false;
    return all(domain.substr(0, point), [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; }) &&
           all(domain.substr(point + 1), [](unsigned char c) { return std::isalpha(c) != 0; });
}

bool EmailPopUp::textFieldShouldReturn(ui::TextField& field)
{
    // Ending the editing leads to textFieldDidEndEditing(), where the address is checked.
    field.resignFirstResponder();
    return true;
}

bool EmailPopUp::shouldChangeCharacters(ui::TextField&, size_t, size_t, const std::string& replacement)
{
    // An empty replacement is a deletion, which must always be possible.
    if (replacement.empty())
        return true;
    // Both signs need their own test because Windows-1251 contains them, so canEncode() alone
    // would let them in. One refused character rejects the whole replacement, a pasted text
    // included.
    return replacement.find('$') == std::string::npos && replacement.find("€") == std::string::npos &&
           ui::cp1251::canEncode(replacement);
}

void EmailPopUp::textFieldDidEndEditing(ui::TextField& field)
{
    field.resignFirstResponder();
    // The confirm button follows the result of this check, so it changes when editing ends and not
    // with each typed character.
    if (!field.text().empty() && IsEmailAddress(field.text())) {
        confirmEmailButton->setEnabled(true);
        field.layer().setBorderWidth(0);
        return;
    }
    field.layer().setBorderWidth(1);
    field.layer().setBorderColor(donate::kSystemRed);
    confirmEmailButton->setEnabled(false);
    // Visible only when the field is empty, since typed text covers the placeholder. In the other
    // failing cases the red border is the sign.
    setPlaceholder(donate::kRed);
}
