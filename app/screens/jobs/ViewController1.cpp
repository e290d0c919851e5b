// 1. making the views  2. arranging them  3. the look once shown  4. countries
// 5. the server's messages  6. the player's answers
#include "app/screens/jobs/ViewController1.h"

#include "app/shell/GamePost.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

using ui::Color;
using ui::Point;

namespace {

// Builds a plate screen in code, swaps in a plate input for the chosen country and exchanges small
// JSON messages with the server, told apart by the number "t". Views are made on load, get frames
// on layout passes, and get gradients once shown; from then on a layout pass also refits
// gradients, corners and price font. A country choice replaces activeNumber, clears the two check
// flags and asks for a plate, and the server's reply fills and reveals it. The optional mode in
// type decides which controls appear, whether typing is switched on and which message is shown.
const Color kPlateOrange = Color::rgb(241, 76, 19);
const Color kPlateRed = Color::rgb(210, 25, 7);
const Color kPlateBrightGreen = Color::rgb(43, 247, 34);
const Color kPlateDarkGreen = Color::rgb(15, 162, 21);
const Color kPlateBlack = Color::rgb(0, 0, 0);

// The position in this array is the country number used throughout: it is the button's tag, the
// index into the corner, highlight and format tables, the case in MakePlateInputFor and the "c"
// sent to the server. Reordering one means reordering them all.
const char* const kCountryNames[4] = {"Россия", "Украина", "Беларусь", "Казахстан"};
// The corner of each country button that faces the middle of the two-by-two grid is square.
const unsigned kCountryCorners[4] = {7, 11, 13, 14};
// The highlight runs from the corner facing the middle to the opposite one.
const Point kHighlightFrom[4] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
// Each end point mirrors its start through the centre, (x, y) to (1 - x, 1 - y): country 1 starts
// at (0, 1), the bottom left, and ends at (1, 0), the top right.
const Point kHighlightTo[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

std::shared_ptr<ui::Label> MakePlateLabel(const std::string& name, const std::string& text, double size,
                                          ui::TextAlignment align = ui::TextAlignment::Center)
{
    auto l = ui::make<ui::Label>();
    l->setName(name);
    l->setText(text);
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    l->setTextColor(Color::white());
    l->setTextAlignment(align);
    return l;
}

// A pill-shaped view acting as a button, with its caption filling it.
std::shared_ptr<ui::View> MakePill(const std::string& name, const std::string& caption)
{
    // No size or rounding is set here: the frame comes from the layout pass and the corner radius,
    // half the height, from sizeTheLook. The caption keeps filling the pill through its
    // autoresizing mask.
    auto v = ui::make<ui::View>();
    v->setName(name);
    auto label = MakePlateLabel(name + "Title", caption, 15);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    v->addSubview(label);
    return v;
}

// An index outside 0 to 2 falls to the Kazakh input, which agrees with choiceCountry, where an
// out-of-range tag picks entry 3 of the tables.
std::shared_ptr<PlateInput> MakePlateInputFor(int country)
{
    switch (country) {
    case 0: return ui::make<NumberRus>();
    case 1: return ui::make<NumberUA1>();
    case 2: return ui::make<NumberBY>();
    default: return ui::make<NumberKZ>();
    }
}

}  // namespace

ViewController1::ViewController1(std::optional<int32_t> plateType) : type(plateType)
{
    dismissTouches = true;
    // Both send and closeAction address the screen by this id.
    guiId = GUIManager::GUIID::DIALOG_PLATES;
}

// ---- 1. making the views ----

void ViewController1::viewDidLoad()
{
    ui::View& root = view();
    // The screen owns the views and they own these callbacks, so a strong pointer here would form
    // a cycle and keep the screen alive. shared_from_this also requires that a shared_ptr already
    // owns the screen when it loads.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto onTap = [weak](void (ViewController1::*action)()) {
        return std::make_shared<ui::TapGestureRecognizer>([weak, action](ui::GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<ViewController1>(weak.lock()))
                ((*self).*action)();
        });
    };

    panel = ui::make<ui::View>();
    panel->setName("panel");
    panel->setBackgroundColor(Color::rgb(22, 22, 26, 0.94));
    panel->layer().setCornerRadius(18);
    root.addSubview(panel);
    // A tap outside the fields ends editing; taps meant for the controls still reach them.
    auto endEditing = onTap(&ViewController1::closeKeyboard);
    endEditing->setCancelsTouchesInView(false);
    panel->addGestureRecognizer(endEditing);

    screenTitleLeft = ui::make<ui::View>();
    screenTitleLeft->setName("screenTitleLeft");
    auto title = MakePlateLabel("title", "Номерные знаки", 18, ui::TextAlignment::Left);
    title->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // The layout pass finds the title as subviews()[0], so it has to stay the first child of this
    // view.
    screenTitleLeft->addSubview(title);
    exitButtonBorder = ui::make<ui::View>();
    exitButtonBorder->setName("exitButtonBorder");
    exitButton = MakePill("exitButton", "Выход");
    exitButton->setBackgroundColor(Color::rgb(22, 22, 26));
    exitButton->addGestureRecognizer(onTap(&ViewController1::closeAction));
    line = ui::make<ui::View>();
    line->setName("line");
    // Order matters: the border goes in before the exit button, which then covers all but a
    // two-point rim of it.
    for (auto& v : {screenTitleLeft, exitButtonBorder, exitButton, line})
        panel->addSubview(v);

    for (int i = 0; i < 4; ++i) {
        auto border = ui::make<ui::View>();
        border->setName("countryButtonBorder" + std::to_string(i));
        auto button = ui::make<ui::Button>();
        button->setName("countryButton" + std::to_string(i));
        // choiceCountry learns the country from this tag alone.
        button->setTag(i);
        button->setTitle(std::string(kCountryNames[i]));
        button->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 17));
        button->titleLabel().setAdjustsFontSizeToFitWidth(true);  // a narrow screen's four buttons
        button->setBackgroundColor(Color::rgb(30, 30, 34));
        button->addAction(ui::kTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<ViewController1>(weak.lock()))
                self->choiceCountry(static_cast<ui::Button&>(c));
        });
        countryButtonsBorders[i] = border;
        countryButtons[i] = button;
        panel->addSubview(border);
        panel->addSubview(button);
    }

    // Besides being the placeholder, its hidden state serves as the mark that a country has been
    // chosen: choiceCountry and fillNumber both test it.
    emptyNumber = ui::make<ui::View>();
    emptyNumber->setName("emptyNumber");
    emptyNumber->setBackgroundColor(Color::rgb(44, 44, 50));
    emptyNumber->layer().setBorderWidth(2);
    emptyNumber->layer().setBorderColor(Color::rgb(90, 90, 98));
    auto emptyCaption = MakePlateLabel("emptyNumberCaption", "Выберите страну", 16);
    emptyCaption->setTextColor(Color::rgb(150, 150, 158));
    emptyCaption->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    emptyNumber->addSubview(emptyCaption);
    numberView = ui::make<ui::View>();
    numberView->setName("numberView");
    // Without clipping, the plate input inside would stick out past the rounded corners set in
    // sizeTheLook.
    numberView->setClipsToBounds(true);

    maskForNumberView = ui::make<ui::View>();
    maskForNumberView->setName("maskForNumberView");
    labelForMask = MakePlateLabel("labelForMask", "", 18);
    labelForMask->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    maskForNumberView->addSubview(labelForMask);
    availableSymbols = ui::make<ui::View>();
    availableSymbols->setName("availableSymbols");
    auto symbols = MakePlateLabel("availableSymbolsText", "A B C E H K M O P T X Y\n0 1 2 3 4 5 6 7 8 9", 12);
    symbols->setNumberOfLines(2);
    symbols->setAdjustsFontSizeToFitWidth(true);
    symbols->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    availableSymbols->addSubview(symbols);

    costOfNumber = MakePlateLabel("costOfNumber", "", 12, ui::TextAlignment::Left);
    costOfChanging = MakePlateLabel("costOfChanging", "", 12, ui::TextAlignment::Left);
    // MakePlateLabel gives the bold face, so the price lines are changed here; sizeTheLook
    // replaces this font again once the screen is shown.
    for (auto& l : {costOfNumber, costOfChanging}) {
        l->setFont(ui::Font::named("Montserrat-Regular", 12));
        l->setAdjustsFontSizeToFitWidth(true);
    }
    message = MakePlateLabel("message", "", 14);
    message->setNumberOfLines(2);
    message->setAdjustsFontSizeToFitWidth(true);

    payButton = MakePill("payButton", "Оплатить");
    payButton->addGestureRecognizer(onTap(&ViewController1::buyNumber));
    repeatButton = MakePill("repeatButton", "Другой номер");
    repeatButton->addGestureRecognizer(onTap(&ViewController1::refreshNumber));

    // The labels are converted by hand because a braced list in a range loop needs one common
    // element type.
    for (auto& v : {emptyNumber, numberView, maskForNumberView, availableSymbols, std::shared_ptr<ui::View>(costOfNumber),
                    std::shared_ptr<ui::View>(costOfChanging), std::shared_ptr<ui::View>(message), payButton,
                    repeatButton})
        panel->addSubview(v);
    // Shown by the first country choice.
    for (auto& v : {numberView, maskForNumberView, availableSymbols, std::shared_ptr<ui::View>(costOfNumber),
                    std::shared_ptr<ui::View>(costOfChanging), repeatButton, payButton})
        v->setHidden(true);
}

// ---- 2. arranging them ----

void ViewController1::viewDidLayoutSubviews()
{
    ui::Rect b = view().bounds();
    // The panel takes 92% of the width and 90% of the height, centred: a view of 1000 by 500 gives
    // a panel of 920 by 450 at (40, 25). Everything below is measured inside the panel.
    ui::Rect p{b.width() * 0.04, b.height() * 0.05, b.width() * 0.92, b.height() * 0.9};
    panel->setFrame(p);
    double w = p.width(), h = p.height(), pad = 16;
    screenTitleLeft->setFrame({0, 0, w * 0.45, 44});
    screenTitleLeft->subviews()[0]->setFrame({pad, 0, w * 0.45 - pad, 44});
    // The border is two points larger than the button on each side, 114 by 30 around 110 by 26,
    // which leaves its gradient visible as a rim.
    exitButtonBorder->setFrame({w - 130, 8, 114, 30});
    exitButton->setFrame({w - 128, 10, 110, 26});
    line->setFrame({pad, 52, w - 2 * pad, 2});

    // The countries: a two-by-two grid on the left.
    double gridTop = 66, gridW = w * 0.38, gap = 8;
    // For a panel of 920 by 450 the grid is 349.6 wide, so a cell is (349.6 - 8) / 2 = 170.8 wide
    // and (450 - 66 - 16 - 8) / 2 = 180 high. Cell 3 then starts at y = 66 + 188 = 254 and ends at
    // 434, one pad above the bottom.
    double cellW = (gridW - gap) / 2, cellH = (h - gridTop - pad - gap) / 2;
    for (int i = 0; i < 4; ++i) {
        ui::Rect cell{pad + (i % 2) * (cellW + gap), gridTop + (i / 2) * (cellH + gap), cellW, cellH};
        countryButtonsBorders[i]->setFrame(cell);
        countryButtons[i]->setFrame(cell.insetBy(2, 2));
    }

    // The plate, its format and prices on the right.
    double left = pad + gridW + 24, colW = w - left - pad, mid = left + colW / 2;
    // The plate takes 80% of the column but at most 330 points, and its height is 24% of its
    // width. A column of 514.4 would give 411.52, so the cap applies and the plate is 330 by 79.2.
    double plateW = std::min(colW * 0.8, 330.0), plateH = plateW * 0.24;
    ui::Rect plate{mid - plateW / 2, gridTop, plateW, plateH};
    emptyNumber->setFrame(plate);
    numberView->setFrame(plate);
    if (activeNumber)
        activeNumber->setFrame(numberView->bounds());
    double rowY = plate.maxY() + 10;
    maskForNumberView->setFrame({left, rowY, colW * 0.48, 40});
    availableSymbols->setFrame({left + colW * 0.52, rowY, colW * 0.48, 40});
    // A second text line costs 18 points and pushes down what follows. With both prices on one
    // line they start at rowY + 48 and + 68 and the message at + 90; with both on two lines the
    // second price starts at + 86, is 36 high, and the message starts at + 126.
    const double below = costOfNumber->numberOfLines() == 2 ? 18 : 0;
    const double changingH = costOfChanging->numberOfLines() == 2 ? 36 : 18;
    costOfNumber->setFrame({left, rowY + 48, colW, 18 + below});
    costOfChanging->setFrame({left, rowY + 68 + below, colW, changingH});
    message->setFrame({left, rowY + 90 + below + changingH - 18, colW, 36});
    double payW = 140, pillH = 34, pillY = h - pad - pillH;
    // Unshifted, the pay button ends at the column's middle, with the repeat button to its right.
    // A shift of 70, half its width, centres it when it stands alone.
    payButton->setFrame({mid - payW + payButtonShift, pillY, payW, pillH});
    repeatButton->setFrame({mid + 10, pillY, payW, pillH});
    // This has to follow the frames above, because gradients and pill corners are computed from
    // the views' bounds. The price lines are fitted last, since their font may just have changed.
    if (appeared_)
        sizeTheLook();
    fitPriceLines();
}

// Another layout pass is requested only when the combined line count changes. The layout pass
// itself calls this method, so an unconditional request would keep the passes going without end.
void ViewController1::fitPriceLines()
{
    const int before = costOfNumber->numberOfLines() + costOfChanging->numberOfLines();
    WrapOnlyPastOneLine(*costOfNumber, 2);
    WrapOnlyPastOneLine(*costOfChanging, 2);
    if (costOfNumber->numberOfLines() + costOfChanging->numberOfLines() != before)
        view().setNeedsLayout();
}

// ---- 3. the look once shown ----

std::shared_ptr<ui::GradientLayer> ViewController1::addGradient(ui::View& to, std::vector<Color> colors,
                                                                ui::Rect frame, Point startPoint, Point endPoint)
{
    // The depth of -1 keeps the gradient behind the view's captions although it is added after
    // them. The frame is in the view's own coordinates and does not follow the view later: the
    // caller must keep the returned layer and resize it.
    auto g = std::make_shared<ui::GradientLayer>();
    g->setColors(std::move(colors));
    g->setFrame(frame);
    g->setStartPoint(startPoint);
    g->setEndPoint(endPoint);
    g->setZPosition(-1);
    to.layer().addSublayer(g);
    return g;
}

void ViewController1::viewDidAppear(bool)
{
    // The record holds a plain pointer to the view beside its layer. That works because the views
    // are held by members of this screen and are not replaced after loading.
    auto keep = [this](ui::View& v, std::vector<Color> colors, Point from, Point to) {
        gradients_.push_back({&v, addGradient(v, std::move(colors), v.bounds(), from, to)});
    };
    for (int i = 0; i < 4; ++i) {
        for (ui::View* v : {countryButtonsBorders[i].get(), static_cast<ui::View*>(countryButtons[i].get())}) {
            // A mask is the sum of the rounded corners' bits, so 15 would round all four; 7 leaves
            // out 8, the bottom right corner, which for the top left button faces the middle.
            v->layer().setMaskedCorners(kCountryCorners[i]);
            // A corner radius alone does not cut sublayers; clipping makes the gradients follow
            // the rounding too.
            v->setClipsToBounds(true);
        }
        // Orange starts at the bottom right in the top row and at the top left in the bottom row,
        // so the orange ends lie towards the gap between the rows.
        bool top = i < 2;
        keep(*countryButtonsBorders[i], {kPlateOrange, kPlateRed}, top ? Point{1, 1} : Point{0, 0},
             top ? Point{0, 0} : Point{1, 1});
    }
    keep(*screenTitleLeft, {kPlateOrange, kPlateRed}, {1, 0}, {0, 0});
    keep(*exitButtonBorder, {kPlateOrange, kPlateRed}, {0, 1}, {0, 0});
    keep(*payButton, {kPlateOrange, kPlateRed}, {0, 0}, {0, 1});
    keep(*line, {kPlateBlack, kPlateRed, kPlateBlack}, {0, 0}, {1, 0});
    keep(*repeatButton, {kPlateBrightGreen, kPlateDarkGreen}, {0, 0}, {1, 0});

    for (ui::View* v : {maskForNumberView.get(), availableSymbols.get()}) {
        v->layer().setBorderColor(kPlateRed);
        v->layer().setBorderWidth(1);
    }
    for (ui::View* v : {payButton.get(), repeatButton.get(), exitButtonBorder.get(), exitButton.get()})
        v->setClipsToBounds(true);
    // Earlier layout passes skipped sizeTheLook, so it is run once here now that the gradients
    // exist. The flag lets later passes run it themselves.
    appeared_ = true;
    sizeTheLook();
    fitPriceLines();
}

// A window of another size: the layers made at the first size follow their views.
void ViewController1::sizeTheLook()
{
    for (const Gradient& g : gradients_)
        g.layer->setFrame(g.view->bounds());
    const double screenH = view().frame().height();
    // The button and its border get the same radius, 3.5% of the view's height: 17.5 points at a
    // height of 500.
    for (int i = 0; i < 4; ++i)
        for (ui::View* v : {countryButtonsBorders[i].get(), static_cast<ui::View*>(countryButtons[i].get())})
            v->layer().setCornerRadius(0.035 * screenH);
    // The chosen country's highlight.
    for (auto& b : countryButtons)
        if (activeButton && activeButton->superlayer() == &b->layer()) {
            // The highlight is not among gradients_, since it moves from button to button; its
            // current owner is found by comparing layers. The radius is copied after the loop
            // above has set the button's new one.
            activeButton->setFrame(b->bounds());
            activeButton->setCornerRadius(b->layer().cornerRadius());
        }
    const double boundsH = view().bounds().height();
    for (ui::View* v : {maskForNumberView.get(), availableSymbols.get()})
        v->layer().setCornerRadius(0.015 * boundsH);
    // Half the height makes the ends full semicircles: 17 for the 34-point pay button, 13 for the
    // 26-point exit button.
    for (ui::View* v : {payButton.get(), repeatButton.get(), exitButtonBorder.get(), exitButton.get()})
        v->layer().setCornerRadius(v->bounds().height() / 2);
    // The price font is 2.5% of the height, 12.5 at 500. It is assigned only when its size or name
    // differs, so a layout pass at an unchanged height leaves the labels alone.
    const ui::Font priceFont = ui::Font::named("Helvetica", 0.025 * boundsH);
    for (ui::Label* l : {costOfNumber.get(), costOfChanging.get()})
        if (l->font().size != priceFont.size || l->font().name != priceFont.name)
            l->setFont(priceFont);
    numberView->layer().setCornerRadius(0.1 * numberView->bounds().height());
}

// ---- 4. countries ----

void ViewController1::choiceCountry(ui::Button& button)
{
    int c = button.tag();
    // This block runs for the first choice; nothing in this class shows the placeholder again.
    if (!emptyNumber->isHidden()) {
        emptyNumber->setHidden(true);
        numberView->setHidden(false);
        maskForNumberView->setHidden(false);
        availableSymbols->setHidden(false);
        // An empty type compares unequal to 0, so a screen opened without a mode takes the other
        // branch: no prices, no repeat button, and a centred pay button.
        if (type == 0) {
            costOfNumber->setHidden(false);
            costOfChanging->setHidden(false);
            repeatButton->setHidden(false);
        } else {
            // The width is read from the current frame, so a layout pass must already have sized
            // the button. The move itself happens in the next pass.
            payButtonShift = payButton->bounds().width() / 2;
            view().setNeedsLayout();
        }
        payButton->setHidden(false);
    }
    message->setText(kFormatErrorText);
    // A new input starts unchecked, so neither flag may survive from the previous country. In mode
    // 0 the message still ends as the ready text, because updatePlateMessage ignores the flags
    // there; otherwise it ends as the format text.
    isCorrectRegion = false;
    updatePlateMessage();
    isCorrectNumber = false;
    updatePlateMessage();
    // The loop walks a copy of the list because removing a view changes the original.
    for (auto& sub : std::vector<std::shared_ptr<ui::View>>(numberView->subviews()))
        sub->removeFromSuperview();
    labelForMask->setText(maskForNumber[c >= 0 && c < 4 ? c : 3]);

    // The old fields go with the old input.
    if (activeField)
        activeField->resignFirstResponder();
    // activeField is a plain pointer into the old input. Replacing activeNumber below can free
    // that field, so the pointer must be cleared before then.
    activeField = nullptr;
    auto input = MakePlateInputFor(c);
    // vc is a weak pointer: the screen owns the input, and a strong one back would keep both
    // alive.
    input->vc = std::static_pointer_cast<ViewController1>(shared_from_this());
    input->setFrame(numberView->bounds());
    input->mainView->layer().setCornerRadius(0.05 * numberView->bounds().height());
    // Typing is switched on here for mode 1 alone; with mode 0 or no mode the fields are left as
    // the input made them.
    if (type == 1) {
        input->numberTextField->setUserInteractionEnabled(true);
        if (input->regionTextField)
            input->regionTextField->setUserInteractionEnabled(true);
    }
    activeNumber = input;
    numberView->addSubview(input);
    // Hidden until the server sends the plate to show.
    numberView->setHidden(true);

    // Sent once activeNumber is in place, so that a plate arriving in reply finds the new input to
    // fill.
    send(codable::Writer().set("t", 1).set("c", c).str());

    // The old highlight is taken off first, which also keeps a second tap on the same country from
    // stacking two of them.
    if (activeButton)
        activeButton->removeFromSuperlayer();
    int k = c >= 0 && c < 4 ? c : 3;
    activeButton = addGradient(button, {kPlateOrange, kPlateRed}, button.bounds(), kHighlightFrom[k], kHighlightTo[k]);
    // The gradient is a layer of its own, so rounding and corner mask are copied from the button
    // to match its outline.
    activeButton->setCornerRadius(button.layer().cornerRadius());
    activeButton->setMaskedCorners(button.layer().maskedCorners());
}

// ---- 5. the server's messages ----

void ViewController1::receiveJSON(const std::string& json)
{
    auto o = codable::Object::tryParse(json);
    if (!o) {
        DebugLog("[Plates] a message that is not a JSON object was ignored\n");
        return;
    }
    try {
        int64_t kind = 0;
        o->get("t", kind);
        if (kind == 0) {
            // Both prices are read before either label is touched, so a decoding error leaves the
            // earlier texts standing. The same holds for the plate below, which is read in full
            // before fillNumber.
            int64_t p = 0, pr = 0;
            o->get("p", p);
            o->get("pr", pr);
            costOfNumber->setText("Стоимость номерных знаков..............................." + std::to_string(p) + "₽");
            costOfChanging->setText("Стоимость изменения номерных знаков............" + std::to_string(pr) + "₽");
            // A longer amount may no longer fit on one line, so the wrapping is decided again for
            // the new texts.
            fitPriceLines();
        } else if (kind == 1) {
            std::string h;
            o->get("h", h);
            // This text stays until the next server text, country choice or field check replaces
            // it.
            message->setText(h);
        } else if (kind == 2) {
            BuyingNumber number;
            int64_t s = 0;
            o->get("p", number.p);
            o->get("r", number.r);
            o->get("s", s);
            fillNumber(number, s);
        }
    } catch (const codable::DecodingError& e) {
        DebugLog("[Plates] a message that does not decode was ignored: %s\n", e.what());
    }
}

void ViewController1::fillNumber(const BuyingNumber& number, int64_t country)
{
    // The plate is kept as received, before upper-casing, and even when no input exists yet to
    // show it.
    numberModel = number;
    // With no country chosen the placeholder is still showing, so a plate that arrives early does
    // not reveal the plate area.
    if (emptyNumber->isHidden())
        numberView->setHidden(false);
    if (!activeNumber)
        return;
    std::string upper = number.p;
    // Only the ASCII letters a to z change: "a123bc" becomes "A123BC". The bytes of other letters
    // in UTF-8 lie outside that range and pass through intact.
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    // Filled in code: no filter and no check runs, the flags stay as they are.
    if (country == 0 || country == 3) {
        // The country here comes from the message and may differ from the chosen input, hence the
        // test for a region field. A country outside 0 to 3 fills nothing.
        activeNumber->numberTextField->setText(upper);
        if (activeNumber->regionTextField)
            activeNumber->regionTextField->setText(number.r);
    } else if (country == 1 || country == 2) {
        activeNumber->numberTextField->setText(upper);
    }
}

void ViewController1::updatePlateMessage()
{
    // In mode 0 the plate comes from the server, so the flags are not consulted. Otherwise both
    // must be true; an input with one field sets both from its single check.
    message->setText(type == 0 || (isCorrectNumber && isCorrectRegion) ? kReadyText : kFormatErrorText);
}

// ---- 6. the player's answers ----

void ViewController1::send(const std::string& json) { PostJsonToGame(guiId, json); }

void ViewController1::buyNumber()
{
    // With no input both strings go out empty.
    std::string p = activeNumber ? activeNumber->numberTextField->text() : std::string();
    std::string r;
    if (activeNumber && activeNumber->regionTextField) {
        // Only inputs with a region field have their number lower-cased, undoing the upper case
        // used for display: "A123BC" is sent as "a123bc". Plates without a region go out as they
        // stand in the field.
        r = activeNumber->regionTextField->text();
        for (char& ch : p)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
    }
    // Sent whatever the checks said: the server decides.
    send(codable::Writer().set("t", 3).set("p", p).set("r", r).str());
}

// The request carries neither country nor plate. The fields keep their text until a message of
// kind 2 refills them.
void ViewController1::refreshNumber() { send(codable::Writer().set("t", 2).str()); }

void ViewController1::closeAction()
{
    // One message: a second tap before the router removes the screen sends nothing.
    if (GUIManager::shared().isClosing(guiId))
        return;
    // The exit message goes out while the interface is still open, and closing follows it.
    send(T{0}.encode());
    GUIManager::shared().closeInterface(guiId);
}

void ViewController1::closeKeyboard()
{
    // A tap on the panel with no field being edited does nothing. Clearing the pointer keeps a
    // later country choice from resigning the same field again.
    if (activeField) {
        activeField->resignFirstResponder();
        activeField = nullptr;
    }
}
