// 1. the messages  2. making the views  3. the layout variants  4. fuel and amount
// 5. paying and closing
#include "app/screens/jobs/FuelFillViewController.h"

#include <algorithm>
#include <cmath>

#include "app/shell/GamePost.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Codable.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
const Color kFuelAccent = Color::rgb(226, 49, 12);
// Indexed by kind. The same number is the button's tag, the index into the prices and the `f` of
// the payment, so the order here cannot change alone.
const char* const kFuelNames[FuelFillViewController::kFuelKinds] = {"АИ-92", "АИ-95", "АИ-98", "АИ-100", "ДТ"};

// The slider's value as whole litres.
int64_t FuelLitres(const ui::Slider& s) { return static_cast<int64_t>(std::trunc(s.value())); }

// The hint icon: a round "?" in the accent colour.
class FuelHintIcon : public ui::View {
public:
    const char* className() const override { return "FuelHintIcon"; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& c, const ui::Rect&) override
    {
        ui::Rect b = bounds();
        // The disc takes the shorter side and is centred: in a 40 by 25 view it is 25 wide and
        // starts 7.5 from the left.
        double w = std::min(b.width(), b.height());
        ui::Rect disc{b.midX() - w / 2, b.midY() - w / 2, w, w};
        c.fillPath(ui::BezierPath::ovalIn(disc), kFuelAccent);
        c.drawText(ui::AttributedString("?"), ui::Font::named("Montserrat-Bold", w * 0.7), Color::white(),
                   {disc.x(), disc.y() + w * 0.08, w, w}, ui::TextAlignment::Center, 1, ui::LineBreakMode::Clip);
    }
};
}  // namespace

// ---- 1. the messages ----

std::optional<FuelFillViewController::DialogJSON> FuelFillViewController::DialogJSON::decode(const std::string& json)
{
    // Text that is no JSON object, a field that does not decode and values out of range each end
    // in a log line and none, so a caller that gets a record can rely on at least 1 litre and a
    // non-negative price for every kind.
    auto o = codable::Object::tryParse(json);
    if (!o) {
        DebugLog("[Fuel] the opening is not a JSON object\n");
        return std::nullopt;
    }
    DialogJSON d;
    try {
        o->get("m", d.m);
        o->get("ma", d.ma);
        o->get("h", d.h);
    } catch (const codable::DecodingError& e) {
        DebugLog("[Fuel] the opening does not decode: %s\n", e.what());
        return std::nullopt;
    }
    // The slider runs from 1 litre, and every kind needs its price.
    if (d.m < 1 || d.ma.size() < kFuelKinds) {
        // Only too few prices are refused. Extra ones pass, and no button reads them.
        DebugLog("[Fuel] the opening offers %d litres and %zu prices: refused\n", d.m, d.ma.size());
        return std::nullopt;
    }
    // A negative price would show a negative total.
    for (int k = 0; k < kFuelKinds; ++k)
        if (d.ma[static_cast<size_t>(k)] < 0) {
            DebugLog("[Fuel] the opening prices kind %d at %d: refused\n", k, d.ma[static_cast<size_t>(k)]);
            return std::nullopt;
        }
    return d;
}

std::string FuelFillViewController::DialogOutcomingJSON::encode() const
{
    return codable::Writer().set("t", t).set("v", v).set("f", f).str();
}

// ---- 2. making the views ----

FuelFillViewController::FuelFillViewController(DialogJSON opening)
{
    // The constructor only builds the views and copies the opening. Constraints, the slider and
    // the button actions wait for viewDidLoad.
    guiId = GUIManager::GUIID::DIALOG_FUELFILL;
    dismissTouches = true;
    bigView = ui::make<ui::View>();
    bigView->setName("bigView");
    bigView->setBackgroundColor(Color::rgb(17, 17, 17, 0.57));
    bigView->layer().setCornerRadius(25);
    closeButton = ui::make<ui::Button>();
    closeButton->setName("closeButton");
    // Tag 0 here and tag 1 on the pay button are how closeOrBuyButtonTapped, which serves both,
    // tells them apart.
    closeButton->setTag(0);
    closeButton->setTitle(std::string("✕"));
    closeButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    imageView = ui::make<FuelHintIcon>();
    imageView->setName("imageView");
    helpLabel = ui::make<ui::Label>();
    helpLabel->setName("helpLabel");
    helpLabel->setFont(ui::Font::named("Montserrat-Bold", 30));
    helpLabel->setTextColor(Color::white());
    helpLabel->setTextAlignment(ui::TextAlignment::Natural);
    helpLabel->setNumberOfLines(1);
    helpLabel->setAdjustsFontSizeToFitWidth(true);
    firstButton = ui::make<LittleButton>();
    secondButton = ui::make<LittleButton>();
    thirdButton = ui::make<LittleButton>();
    fouthButton = ui::make<LittleButton>();
    fifthButton = ui::make<LittleButton>();
    for (int k = 0; k < kFuelKinds; ++k) {
        LittleButton* b = fuelButtons()[k];
        b->setTag(k);
        b->setName("fuel" + std::to_string(k));
        b->nameLabel->setText(kFuelNames[k]);
        b->nameLabel->setTextColor(Color::white());
        b->priceLabel->setTextColor(Color::white());
    }
    // The fonts are kept as they were before any shrinking. fitCaptions scales from these, so
    // captions can grow back when the labels get wider.
    nameFont_ = firstButton->nameLabel->font();
    priceFont_ = firstButton->priceLabel->font();
    leftLabel = ui::make<ui::Label>();
    leftLabel->setName("leftLabel");
    rightLabel = ui::make<ui::Label>();
    rightLabel->setName("rightLabel");
    for (auto& l : {leftLabel, rightLabel}) {
        l->setBackgroundColor(Color::rgb(0, 0, 0, 0.75));
        l->layer().setCornerRadius(15);
        l->setClipsToBounds(true);
        l->setFont(ui::Font::named("Montserrat-Bold", 20));
        l->setTextColor(Color::white());
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setAdjustsFontSizeToFitWidth(true);
    }
    payButton = ui::make<ui::Button>();
    payButton->setName("payButton");
    payButton->setTag(1);
    payButton->setTitle(std::string("Оплатить"));
    payButton->setTitleColor(Color::white());
    payButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    payButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    payButton->setBackgroundColor(kFuelAccent);
    payButton->layer().setCornerRadius(15);
    payButton->setClipsToBounds(true);
    // Paying stays off until showAmount has put an amount on the screen.
    payButton->setEnabled(false);

    data = opening;
    prices = opening.ma;
    maxFuel = opening.m;
    help = opening.h;
    typeOfFuel = 0;
}

// The order is that of the kinds, which both the tagging in the constructor and the row in
// layout() index into. The pointers are borrowed; the members own the buttons.
std::vector<LittleButton*> FuelFillViewController::fuelButtons() const
{
    return {firstButton.get(), secondButton.get(), thirdButton.get(), fouthButton.get(), fifthButton.get()};
}

void FuelFillViewController::viewDidLoad()
{
    helpLabel->setText(help);
    // The controller owns the buttons and the buttons own their actions, so a strong capture would
    // be a cycle that keeps the screen alive. Each action locks the weak pointer and does nothing
    // once the screen is gone.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<FuelFillViewController>(weak.lock()); };
    for (LittleButton* b : fuelButtons())
        b->addAction(ui::kTouchUpInside, [self](ui::Control& c) {
            if (auto s = self())
                s->chooseFuel(static_cast<ui::Button&>(c));
        });
    for (auto* b : {closeButton.get(), payButton.get()})
        b->addAction(ui::kTouchUpInside, [self](ui::Control& c) {
            if (auto s = self())
                s->closeOrBuyButtonTapped(static_cast<ui::Button&>(c));
        });
    // The order matters: layout() reads the variant that determineSize() sets, and it creates the
    // slider that the next action and chooseFuel use.
    determineSize();
    layout();
    valueSlider->addAction(ui::kValueChanged, [self](ui::Control&) {
        if (auto s = self())
            s->updateSlider();
    });
    chooseFuel(*firstButton);
}

// ---- 3. the layout variants ----

void FuelFillViewController::determineSize()
{
    // Variant 0 is compact both ways, 1 is compact in height only, and 2 is anything with a
    // regular height, whatever its width. layout() picks distances and anchoring by this number.
    ui::TraitCollection t = view().traitCollection();
    if (t.vertical == ui::SizeClass::Compact)
        size = t.horizontal == ui::SizeClass::Compact ? 0 : 1;
    else
        size = 2;
}

// Meant to run once: it makes a new slider and adds a full set of constraints each time. The views
// join the tree first and the constraints are activated together at the end, when the views they
// link share an ancestor.
void FuelFillViewController::layout()
{
    ui::View& root = view();
    valueSlider = ui::make<ui::Slider>();
    valueSlider->setName("valueSlider");
    valueSlider->setBackgroundColor(Color::rgb(0, 0, 0));
    valueSlider->layer().setCornerRadius(15);
    valueSlider->minimumTrackTintColor = Color::rgb(255, 99, 24);
    valueSlider->setMinimumValue(1);
    valueSlider->setMaximumValue(maxFuel);
    valueSlider->isContinuous = false;  // a change counts when the thumb is let go
    // resetAmount turns the slider on, which first happens when viewDidLoad chooses kind 0.
    valueSlider->setEnabled(false);

    root.addSubview(bigView);
    std::vector<std::shared_ptr<ui::View>> parts = {closeButton, imageView, helpLabel, valueSlider,
                                                    payButton,   leftLabel, rightLabel};
    parts.insert(parts.end(), {firstButton, secondButton, thirdButton, fouthButton, fifthButton});
    for (auto& v : parts) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        bigView->addSubview(v);
    }
    bigView->setTranslatesAutoresizingMaskIntoConstraints(false);

    ui::View& p = *bigView;
    std::vector<ui::ConstraintRef> c = {
        p.centerXAnchor().equalTo(root.centerXAnchor()),
        p.centerYAnchor().equalTo(root.centerYAnchor()),
        p.widthAnchor().equalTo(root.widthAnchor(), 0.78646, 0),
        p.heightAnchor().equalTo(root.heightAnchor(), size == 0 ? 0.649 : 0.5, 0),
        closeButton->topAnchor().equalTo(p.topAnchor(), 20),
        closeButton->rightAnchor().equalTo(p.rightAnchor(), -20),
        closeButton->widthAnchor().equalToConstant(size == 2 ? 20 : 15),
        closeButton->heightAnchor().equalToConstant(size == 2 ? 20 : 15),
        helpLabel->centerXAnchor().equalTo(p.centerXAnchor()),
        helpLabel->widthAnchor().equalTo(p.widthAnchor(), 0.33, 0),
        helpLabel->heightAnchor().equalTo(p.heightAnchor(), 0.091, 0),
        imageView->centerYAnchor().equalTo(helpLabel->centerYAnchor()),
        imageView->rightAnchor().equalTo(helpLabel->leftAnchor(), -25),
    };
    // The smallest variant gives the icon a fixed 25 points; the others scale it with the panel
    // and make it 3 points taller than the help line.
    if (size == 0) {
        c.push_back(imageView->widthAnchor().equalToConstant(25));
        c.push_back(imageView->heightAnchor().equalToConstant(25));
    } else {
        c.push_back(imageView->widthAnchor().equalTo(p.widthAnchor(), 0.0384, 0));
        c.push_back(imageView->heightAnchor().equalTo(helpLabel->heightAnchor(), 1, 3));
    }
    // The fuel row: kind 2 in the middle, two kinds on either side, 15 apart.
    auto row = fuelButtons();
    // Five buttons of 0.1666 take 0.833 of the panel's width, and the four gaps add 60 points:
    // about 726 in an 800-point panel.
    for (LittleButton* b : row) {
        c.push_back(b->widthAnchor().equalTo(p.widthAnchor(), 0.1666, 0));
        c.push_back(b->heightAnchor().equalTo(p.heightAnchor(), 0.2154, 0));
    }
    c.push_back(row[2]->centerXAnchor().equalTo(p.centerXAnchor()));
    c.push_back(row[1]->rightAnchor().equalTo(row[2]->leftAnchor(), -15));
    c.push_back(row[0]->rightAnchor().equalTo(row[1]->leftAnchor(), -15));
    c.push_back(row[3]->leftAnchor().equalTo(row[2]->rightAnchor(), 15));
    c.push_back(row[4]->leftAnchor().equalTo(row[3]->rightAnchor(), 15));
    // With a regular height the row hangs from the panel's middle and the help line is placed
    // above it. In the low variants the order turns round: the help line is pinned to the top and
    // the row follows below it.
    if (size == 2) {
        c.push_back(row[2]->centerYAnchor().equalTo(p.centerYAnchor(), -40));
        c.push_back(helpLabel->topAnchor().equalTo(row[2]->topAnchor(), -75));
    } else {
        c.push_back(helpLabel->topAnchor().equalTo(p.topAnchor(), 19));
        c.push_back(row[2]->topAnchor().equalTo(helpLabel->bottomAnchor(), 20));
    }
    for (int k : {0, 1, 3, 4})
        c.push_back(row[k]->topAnchor().equalTo(row[2]->topAnchor()));

    c.push_back(valueSlider->centerXAnchor().equalTo(p.centerXAnchor()));
    c.push_back(valueSlider->widthAnchor().equalTo(p.widthAnchor(), 0.7988, 0));
    c.push_back(valueSlider->heightAnchor().equalTo(p.heightAnchor(), size == 0 ? 0.1012 : 0.075, 0));
    c.push_back(payButton->centerXAnchor().equalTo(p.centerXAnchor()));
    c.push_back(payButton->widthAnchor().equalTo(p.widthAnchor(), 0.1987, 0));
    c.push_back(payButton->heightAnchor().equalTo(p.heightAnchor(), 0.134, 0));
    // In variant 0 the slider sits on top of the pay button, which is itself pinned to the bottom.
    // In the others it follows the fuel row, 20 points below in variant 1 and 40 in variant 2.
    if (size == 0) {
        c.push_back(valueSlider->bottomAnchor().equalTo(payButton->topAnchor(), -15));
    } else {
        c.push_back(valueSlider->topAnchor().equalTo(row[2]->bottomAnchor(), size == 1 ? 20 : 40));
    }
    // Only variant 2 chains the pay button to the slider. The low variants measure it from the
    // panel's bottom edge.
    if (size == 2)
        c.push_back(payButton->topAnchor().equalTo(valueSlider->bottomAnchor(), 50));
    else
        c.push_back(payButton->bottomAnchor().equalTo(p.bottomAnchor(), -30));
    double side = size == 2 ? 30 : 10;
    // Both amount labels copy the pay button's size and centre line, so moving or resizing that
    // button carries them along.
    for (auto& l : {leftLabel, rightLabel}) {
        c.push_back(l->widthAnchor().equalTo(payButton->widthAnchor()));
        c.push_back(l->heightAnchor().equalTo(payButton->heightAnchor()));
        c.push_back(l->centerYAnchor().equalTo(payButton->centerYAnchor()));
    }
    c.push_back(leftLabel->rightAnchor().equalTo(payButton->leftAnchor(), -side));
    c.push_back(rightLabel->leftAnchor().equalTo(payButton->rightAnchor(), side));
    ui::LayoutConstraint::activate(c);
}

// The labels have their real widths only after a layout pass, so the fitting has to be repeated
// here.
void FuelFillViewController::viewDidLayoutSubviews() { fitCaptions(); }

// One size for the five grade names and one for the five prices: the largest at which
// every one fits its label's width and height. Each shrunk to its own width alone, a
// short name ("ДТ") was drawn larger than the others and over its price.
void FuelFillViewController::fitCaptions()
{
    // Takes a pointer to the label member, so one routine serves names and prices. The smallest
    // scale any label needs wins: with a base of 20, a text 80 wide in a 60-wide box brings all
    // five to 15. The floor is capped at the base size, so a base of 12 with a least readable size
    // of 14 stays 12.
    auto fit = [this](std::shared_ptr<ui::Label> LittleButton::*label, const ui::Font& base) {
        double size = base.size;
        for (LittleButton* b : fuelButtons()) {
            const ui::Label& l = *(b->*label);
            const ui::Size box = l.bounds().size;
            // A label not laid out yet, or without text, has no say; a zero width would otherwise
            // shrink the shared size to nothing.
            if (box.width <= 0 || box.height <= 0 || l.text().empty())
                continue;
            // Measured at the base size, not the current one, so repeated passes give the same
            // answer and do not shrink step by step.
            const ui::Size text = ui::MeasureText(ui::AttributedString(l.text()), base, 0, 1, ui::LineBreakMode::Clip);
            if (text.width > box.width)
                size = std::min(size, base.size * box.width / text.width);
            if (text.height > box.height)
                size = std::min(size, base.size * box.height / text.height);
        }
        // Never below the least readable size: what does not fit there is cut by the label.
        size = std::max(size, std::min(base.size, ui::LeastReadableFontSize(view())));
        // Only a changed size is written, since this also runs from within a layout pass.
        for (LittleButton* b : fuelButtons())
            if ((b->*label)->font().size != size)
                (b->*label)->setFont(base.withSize(size));
    };
    fit(&LittleButton::nameLabel, nameFont_);
    fit(&LittleButton::priceLabel, priceFont_);
    // A price one line cannot hold at the least readable size puts its unit on a second
    // line, and so do the others; the help line likewise takes two.
    bool twoLines = false;
    // Runs after the price font is settled, as it measures with the label's present font. The 0.01
    // absorbs rounding for a text scaled to exactly its label's width.
    for (LittleButton* b : fuelButtons()) {
        ui::Label& l = *b->priceLabel;
        const ui::Size one = ui::MeasureText(ui::AttributedString(l.text()), l.font(), 0, 1, ui::LineBreakMode::Clip);
        twoLines = twoLines || (l.bounds().width() > 0 && one.width > l.bounds().width() + 0.01);
    }
    for (LittleButton* b : fuelButtons())
        if (b->priceLabel->numberOfLines() != (twoLines ? 2 : 1))
            b->priceLabel->setNumberOfLines(twoLines ? 2 : 1);
    WrapOnlyPastOneLine(*helpLabel, 2);
}

void FuelFillViewController::viewDidAppear(bool)
{
    // Prices go onto the buttons before the amount is refreshed, because the total is worked out
    // from the button's price and not from the list.
    setPrices();
    valueSlider->setValue(maxFuel, true);
    refreshAmount();
}

// ---- 4. fuel and amount ----

void FuelFillViewController::setPrices()
{
    for (LittleButton* b : fuelButtons()) {
        size_t k = static_cast<size_t>(b->tag());
        // A tag past the end of the list gives a price of 0.
        b->price = k < prices.size() ? prices[k] : 0;
        b->priceLabel->setText(std::to_string(b->price) + " р/литр");
    }
    // The new texts may be wider than the ones last measured, so the shared sizes are worked out
    // again.
    fitCaptions();
}

void FuelFillViewController::chooseFuel(ui::Button& button)
{
    for (LittleButton* b : fuelButtons()) {
        if (b == &button) {
            b->layer().setBorderColor(kFuelAccent);
            b->layer().setBorderWidth(0.5);
        } else {
            // The border takes the button's own colour, so it no longer shows.
            b->layer().setBorderColor(b->backgroundColor().value_or(Color::rgb(0, 0, 0, 0)));
        }
    }
    // The reset comes first: it turns paying off until the queued showAmount has written the
    // litres and total for the new kind. Choosing a kind also puts the slider back to the maximum,
    // dropping the amount picked before.
    resetAmount();
    typeOfFuel = button.tag();
    valueSlider->setValue(maxFuel, true);
    refreshAmount();
}

// A passing state: both callers' labels read zero while the slider stands at its minimum of 1, and
// the pay button is off, so this zero cannot be paid.
void FuelFillViewController::resetAmount()
{
    valueSlider->setEnabled(true);
    valueSlider->setValue(valueSlider->minimumValue(), false);
    leftLabel->setText("0 л");
    rightLabel->setText("0 ₽");
    payButton->setEnabled(false);
}

void FuelFillViewController::refreshAmount()
{
    // Litres are cut, not rounded: a thumb left at 39.9 counts as 39. The payment uses the same
    // function, so part litres are not sent either.
    int64_t litres = FuelLitres(*valueSlider);
    // The queued block holds the screen weakly, so an update still waiting when the screen goes
    // away is dropped.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Shown after the current event, as the phone does.
    ui::MainQueue::async([weak, litres] {
        if (auto self = std::static_pointer_cast<FuelFillViewController>(weak.lock()))
            self->showAmount(litres);
    });
}

void FuelFillViewController::showAmount(int64_t litres)
{
    leftLabel->setText(std::to_string(litres) + " л");
    updateTotal();
    // The one place that enables paying, after both labels are written.
    payButton->setEnabled(true);
}

void FuelFillViewController::updateTotal()
{
    // The price comes from the button whose tag is the chosen kind, and stays 0 if none matches.
    // At 56 a litre, 40 litres show 2240 ₽.
    int64_t price = 0;
    for (LittleButton* b : fuelButtons())
        if (b->tag() == typeOfFuel)
            price = b->price;
    // Prices and litres are 32-bit, so the product fits.
    rightLabel->setText(std::to_string(price * FuelLitres(*valueSlider)) + " ₽");
}

// ---- 5. paying and closing ----

void FuelFillViewController::closeOrBuyButtonTapped(ui::Button& button)
{
    // The tag and the message's `t` run opposite ways: tag 1 pays with `t` 0, the litres and the
    // kind, while tag 0 closes with `t` 1 and zeros.
    if (button.tag() == 1)
        send(0, FuelLitres(*valueSlider), typeOfFuel);
    else if (button.tag() == 0)
        send(1, 0, 0);
}

void FuelFillViewController::send(int64_t t, int64_t v, int64_t f)
{
    // One message: a second tap before the router removes the screen sends nothing.
    if (sent_)
        return;
    // Set before posting and closing, so anything those two calls set off already finds the answer
    // given.
    sent_ = true;
    PostJsonToGame(guiId, DialogOutcomingJSON{t, v, f}.encode());
    GUIManager::shared().closeInterface(guiId);
}

void FuelFillViewController::willMoveToParent(ui::ViewController* parent)
{
    // A null parent means the screen is being removed. Marking the answer as given stops a tap
    // that arrives after that from posting, even when the removal did not start in send().
    if (!parent)
        sent_ = true;
}
