// The diner.
//   1. the meals and the open message
//   2. the meal button and the pay button
//   3. the screen: views, the two layouts, the backgrounds
//   4. choosing, paying, leaving
#include "app/screens/hud/DinnerViewController.h"

#include <cmath>

#include "app/screens/hud/HudArt.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {

const Color kDinnerOrange{0.8863, 0.1922, 0.0471, 1};
const Color kMealName{1.0, 0.3882, 0.0941, 1};
constexpr const char* kNoBreakSpace = "\u00A0";
constexpr double kCardMargin = 10;  // between a caption and the card's right edge
constexpr double kNarrowCard = 170;  // points: a card below this width has the narrow spacing
constexpr double kPictureShare = 0.3468, kLeastPictureShare = 0.25;  // of the card's width
constexpr double kNameSize = 13.5;
constexpr double kNoLimit = 10000;  // points: a height bound that holds nothing back
constexpr double kLeastPicture = 26;  // points: the least height of a picture under the name
constexpr double kCaptionGap = 5;  // between a caption and the one under it
constexpr double kCaptionShare = 0.1081;  // a price's or a satiety's share of the card's height

template <class T>
std::shared_ptr<T> Part(const std::shared_ptr<T>& v, ui::View& parent, const char* name)
{
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    v->setName(name);
    parent.addSubview(v);
    return v;
}

// A caption's share of the card's width, given up where the card ends first.
ui::ConstraintRef Share(ui::ConstraintRef c)
{
    c->setPriority(750);
    return c;
}

// The picture's share of the card's width, given up (down to its least share, where it still
// reads) for the captions' own widths on a narrow card.
ui::ConstraintRef Picture(ui::ConstraintRef c)
{
    c->setPriority(740);
    return c;
}

std::shared_ptr<ui::Label> SmallWhiteLabel(double size)
{
    auto l = ui::make<ui::Label>();
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Natural);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

}  // namespace

// ---- 1. the meals and the open message ----

const std::array<DinnerViewController::Meal, 6>& DinnerViewController::meals()
{
    static const std::array<Meal, 6> list = {{
        {"Хот-дог", 120, 5, "hotdog"},
        {"Чебурек", 230, 10, "cheburek"},
        {"Пирожок", 320, 15, "pie"},
        {"Сосиска в тесте", 580, 20, "sausage"},
        {"Кофе", 80, 3, "coffee"},
        {"Чай", 30, 2, "tea"},
    }};
    return list;
}

std::optional<DinnerViewController::DinnerIncomingJSON> DinnerViewController::DinnerIncomingJSON::decode(
    const std::string& json)
{
    try {
        DinnerIncomingJSON d;
        codable::Object::parse(json).get("m", d.m);
        return d;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: DinnerViewController: %s\n", e.what());
        return std::nullopt;
    }
}

// ---- 2. the meal button and the pay button ----

LittleButtonDinner::LittleButtonDinner() : ui::Button(ui::Rect{})
{
    setBackgroundColor(Color{0, 0, 0, 0.5});
    layer().setCornerRadius(12.5);
    layer().setBorderWidth(0);
    imgeView = Part(ui::make<ui::ImageView>(), *this, "imgeView");
    imgeView->setContentMode(ui::ContentMode::ScaleAspectFit);
    nameLabel = Part(SmallWhiteLabel(kNameSize), *this, "nameLabel");
    nameLabel->setTextColor(kMealName);
    priceLabel = Part(SmallWhiteLabel(10), *this, "priceLabel");
    satietyLabel = Part(SmallWhiteLabel(10), *this, "satietyLabel");
    for (ui::Label* l : {nameLabel.get(), priceLabel.get(), satietyLabel.get()})
        twoLines_.push_back(l->heightAnchor().greaterThanOrEqualToConstant(0));
    for (ui::Label* l : {nameLabel.get(), priceLabel.get(), satietyLabel.get()})
        linesHeight_.push_back(l->heightAnchor().lessThanOrEqualToConstant(kNoLimit));
    for (auto* v : {static_cast<ui::View*>(imgeView.get()), static_cast<ui::View*>(nameLabel.get()),
                    static_cast<ui::View*>(priceLabel.get()), static_cast<ui::View*>(satietyLabel.get())})
        v->setUserInteractionEnabled(false);
    pictureLeading_ = imgeView->leadingAnchor().equalTo(leadingAnchor(), 20);
    captionGap_ = nameLabel->leadingAnchor().equalTo(imgeView->trailingAnchor(), 15);
    pictureTop_ = imgeView->topAnchor().equalTo(topAnchor(), 20);
    nameTop_ = nameLabel->topAnchor().equalTo(topAnchor(), 20);
    pictureShare_ = Picture(imgeView->widthAnchor().equalTo(widthAnchor(), kPictureShare, 0));
    priceUnderName_ = priceLabel->leadingAnchor().equalTo(nameLabel->leadingAnchor());
    nameAtEdge_ = nameLabel->leadingAnchor().equalTo(leadingAnchor(), 20);
    priceBesidePicture_ = priceLabel->leadingAnchor().equalTo(imgeView->trailingAnchor(), 15);
    pictureUnderName_ = imgeView->topAnchor().equalTo(nameLabel->bottomAnchor(), kCaptionGap);
    ui::LayoutConstraint::activate({
        pictureLeading_,
        pictureTop_,
        imgeView->bottomAnchor().equalTo(bottomAnchor(), -10),
        pictureShare_,
        imgeView->widthAnchor().greaterThanOrEqualTo(widthAnchor(), kLeastPictureShare, 0),
        nameTop_,
        captionGap_,
        Share(nameLabel->widthAnchor().equalTo(widthAnchor(), 0.45, 0)),
        Share(nameLabel->heightAnchor().equalTo(heightAnchor(), 0.16, 0)),
        priceUnderName_,
        priceLabel->topAnchor().equalTo(nameLabel->bottomAnchor(), kCaptionGap),
        Share(priceLabel->widthAnchor().equalTo(widthAnchor(), 0.4072, 0)),
        Share(priceLabel->heightAnchor().equalTo(heightAnchor(), kCaptionShare, 0)),
        satietyLabel->leadingAnchor().equalTo(priceLabel->leadingAnchor()),
        satietyLabel->topAnchor().equalTo(priceLabel->bottomAnchor(), kCaptionGap),
        Share(satietyLabel->widthAnchor().equalTo(widthAnchor(), 0.302, 0)),
        Share(satietyLabel->heightAnchor().equalTo(heightAnchor(), kCaptionShare, 0)),
    });
    // On a narrow card the captions end a margin inside it, giving up their share of the width.
    for (ui::Label* l : {nameLabel.get(), priceLabel.get(), satietyLabel.get()})
        ui::LayoutConstraint::activate({l->trailingAnchor().lessThanOrEqualTo(trailingAnchor(), -kCardMargin)});
    ui::LayoutConstraint::activate(twoLines_);
    ui::LayoutConstraint::activate(linesHeight_);
}

void LittleButtonDinner::layoutSubviews()
{
    // A narrow card (a small window's) keeps half the room beside and above its picture and
    // the picture's least share, leaving its captions the width and the height of two lines.
    const double w = bounds().width();
    const bool narrow = w < kNarrowCard;
    const double shareLeft = narrow ? (kLeastPictureShare - kPictureShare) * w : 0, room = narrow ? 10 : 20;
    bool changed = false;
    if (pictureLeading_->constant() != room || pictureShare_->constant() != shareLeft) {
        changed = true;
        for (const ui::ConstraintRef& c : {pictureLeading_, pictureTop_, nameTop_, nameAtEdge_})
            c->setConstant(room);
        captionGap_->setConstant(narrow ? 8 : 15);
        priceBesidePicture_->setConstant(narrow ? 8 : 15);
        pictureShare_->setConstant(shareLeft);
    }
    ui::Button::layoutSubviews();
    // A caption one line cannot hold at its size (the least readable size for a price or a
    // satiety) takes two, as high as two such lines; the captions under it move down.
    size_t i = 0;
    const double readable = ui::LeastReadableFontSize(*this);
    for (ui::Label* l : {nameLabel.get(), priceLabel.get(), satietyLabel.get()}) {
        const double least = l == nameLabel.get() ? l->font().size : readable;
        if (l == nameLabel.get()) {
            const bool oneLine =
                ui::MeasureText(ui::AttributedString(l->text()), l->font(), 0, 1, ui::LineBreakMode::Clip).width <=
                l->bounds().width() + 0.01;
            if (l->numberOfLines() != (oneLine ? 1 : 2))
                l->setNumberOfLines(oneLine ? 1 : 2);
        } else {
            WrapOnlyPastOneLine(*l, 2);
        }
        // Across the card's top the name's line stands clear of the picture under it.
        const double oneLine = l == nameLabel.get() && acrossTop_ ? std::ceil(l->font().lineHeight()) : 0;
        const double high = l->numberOfLines() == 2
                                ? std::ceil(ui::MeasureText(ui::AttributedString(l->text()), l->font().withSize(least),
                                                            l->bounds().width(), 2)
                                                .height)
                                : oneLine;
        // Exactly that high: every card's caption of a kind then shrinks alike.
        if (twoLines_[i]->constant() != high) {
            twoLines_[i]->setConstant(high);
            linesHeight_[i]->setConstant(high > 0 ? high : kNoLimit);
            changed = true;
        }
        ++i;
    }
    if (changed)
        setNeedsLayout();
    // The screen sizes the names from the cards' frames (the card stands on its panel, on the
    // screen's view): it looks again once they have settled at a new size.
    const ui::Size now = changed ? ui::Size{-1, -1} : bounds().size;
    if (now != settled_) {
        settled_ = now;
        ui::View* panel = superview();
        if (!changed && panel && panel->superview())
            panel->superview()->setNeedsLayout();
    }
}

void LittleButtonDinner::setLongestName(const std::string& name)
{
    longestName_ = name;
    setNeedsLayout();
}

void LittleButtonDinner::setNameSize(double size, bool acrossTop)
{
    if (nameLabel->font().size == size && acrossTop_ == acrossTop)
        return;
    nameLabel->setFont(nameLabel->font().withSize(size));
    if (acrossTop_ != acrossTop) {
        acrossTop_ = acrossTop;
        for (const ui::ConstraintRef& c : {captionGap_, priceUnderName_, pictureTop_})
            c->setActive(!acrossTop);
        for (const ui::ConstraintRef& c : {nameAtEdge_, priceBesidePicture_, pictureUnderName_})
            c->setActive(acrossTop);
    }
    setNeedsLayout();
}

// The largest size, up to the names' own, at which the longest name fits the name's column:
// on one line, or on two (no word broken) when the captions under it leave the card the
// height. Never below the least readable size.
double LittleButtonDinner::fittingNameSize(bool acrossTop) const
{
    if (longestName_.empty())
        return kNameSize;
    const ui::Font font = nameLabel->font();
    const ui::AttributedString text(longestName_);
    const double room = pictureLeading_->constant();
    const double column = bounds().width() - kCardMargin - room -
                          (acrossTop ? 0 : imgeView->frame().width() + captionGap_->constant());
    // What the price and the satiety take under the name: their shares of the card's height,
    // or two lines each when they wrap.
    const double h = bounds().height();
    const double readable = ui::LeastReadableFontSize(*this);
    auto need = [&](const ui::Label& l) {
        const ui::AttributedString caption(l.text());
        const ui::Font least = l.font().withSize(readable);
        const double w = l.bounds().width();
        if (ui::MeasureText(caption, least, 0, 1, ui::LineBreakMode::Clip).width <= w + 0.01)
            return std::max(kCaptionShare * h, l.font().lineHeight());  // its line, drawn past a low share
        return std::max(kCaptionShare * h, std::ceil(ui::MeasureText(caption, least, w, 2).height));
    };
    const double below = need(*priceLabel) + need(*satietyLabel) + 2 * kCaptionGap;
    double height = h - nameTop_->constant() - below - kCaptionGap;
    // Across the top the picture under the name keeps a size that reads.
    if (acrossTop)
        height = std::min(height, h - nameTop_->constant() - kCaptionGap - 10 - kLeastPicture);
    auto fits = [&](double size) {
        const ui::Font f = font.withSize(size);
        if (ui::MeasureText(text, f, 0, 1, ui::LineBreakMode::Clip).width <= column + 0.01)
            return !acrossTop || f.lineHeight() <= height + 0.01;
        size_t from = 0;
        while (from < longestName_.size()) {
            const size_t to = std::min(longestName_.find(' ', from), longestName_.size());
            const ui::AttributedString word(longestName_.substr(from, to - from));
            if (ui::MeasureText(word, f, 0, 1, ui::LineBreakMode::Clip).width > column + 0.01)
                return false;
            from = to + 1;
        }
        const ui::Size two = ui::MeasureText(text, f, column, 0);
        return two.height <= height + 0.01 && two.height < 3 * f.lineHeight() - 0.01;
    };
    for (double size = kNameSize; size > readable; size -= 0.25)
        if (fits(size))
            return size;
    return readable;
}

void LittleButtonDinner::configure(const std::string& name, int p, int s, const std::string& image)
{
    price = p;
    satiety = s;
    nameLabel->setText(name);
    // A figure and its unit never part at a line's end: a no-break space between them.
    priceLabel->setText("Стоимость: " + std::to_string(p) + kNoBreakSpace + "₽");
    satietyLabel->setText("Сытость: " + std::to_string(s) + kNoBreakSpace + "ед.");
    imgeView->setImage(HudArt(image));
    // A caption wider than its share of a low card takes the room up to the card's edge
    // before it shrinks.
    for (auto& wanted : captionWidths_)
        wanted->setActive(false);
    captionWidths_.clear();
    for (ui::Label* l : {nameLabel.get(), priceLabel.get(), satietyLabel.get()}) {
        const double w = ui::MeasureText(ui::AttributedString(l->text()), l->font(), 0, 1, ui::LineBreakMode::Clip).width;
        auto wanted = l->widthAnchor().greaterThanOrEqualToConstant(std::ceil(w));
        wanted->setPriority(760);
        wanted->setActive(true);
        captionWidths_.push_back(wanted);
    }
}

BuyMealDinnerButton::BuyMealDinnerButton() : ui::Button(ui::Rect{})
{
    layer().setMasksToBounds(true);
    layer().setCornerRadius(7.5);
    buyViewImage = Part(ui::make<ui::ImageView>(HudArt("toBuy")), *this, "buyViewImage");
    buyViewImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    buyLabel = Part(ui::make<ui::Label>(), *this, "buyLabel");
    buyLabel->setText("Купить");
    buyLabel->setFont(ui::Font::named("Montserrat-Bold", 13));
    buyLabel->setTextAlignment(ui::TextAlignment::Left);
    buyLabel->setAdjustsFontSizeToFitWidth(true);
    buyViewImage->setUserInteractionEnabled(false);
    buyLabel->setUserInteractionEnabled(false);
    ui::LayoutConstraint::activate({
        buyViewImage->trailingAnchor().equalTo(centerXAnchor(), -10),
        buyViewImage->centerYAnchor().equalTo(centerYAnchor()),
        buyViewImage->heightAnchor().equalTo(heightAnchor(), 0.6, 0),
        buyViewImage->widthAnchor().equalToConstant(30),
        buyLabel->leadingAnchor().equalTo(centerXAnchor()),
        buyLabel->centerYAnchor().equalTo(centerYAnchor()),
        buyLabel->heightAnchor().equalTo(heightAnchor(), 0.6, 0),
        buyLabel->widthAnchor().equalToConstant(70),
    });
    setDisabledLook();
}

void BuyMealDinnerButton::setEnabledLook()
{
    setEnabled(true);
    buyLabel->setTextColor(Color::white());
    buyViewImage->setAlpha(1);
    setBackgroundColor(kDinnerOrange);
}

void BuyMealDinnerButton::setDisabledLook()
{
    setEnabled(false);
    buyLabel->setTextColor(Color::white(1, 0.5));
    buyViewImage->setAlpha(0.5);
    setBackgroundColor(kDinnerOrange.withAlpha(0.5));
}

// ---- 3. the screen ----

DinnerViewController::DinnerViewController(const std::string& json)
{
    guiId = GUIID::DIALOG_DINER;
    dismissTouches = true;
    bigView = ui::make<ui::View>();
    bigView->setName("bigView");
    bigView->layer().setCornerRadius(12.5);
    bigView->layer().setMasksToBounds(true);
    gradientView = ui::make<ui::ImageView>(HudArt("menuTitle"));
    gradientView->setName("gradientView");
    closeButton = ui::make<ui::Button>();
    closeButton->setName("closeButton");
    closeButton->setImage(HudArt("closeDinner"));
    closeButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeButtonTapped(); });

    std::array<std::shared_ptr<LittleButtonDinner>*, 6> slots = {&firstButton, &secondButton, &thirdButton,
                                                                  &fouthButton, &fifthButton, &sixthButton};
    static const char* const names[6] = {"firstButton", "secondButton", "thirdButton",
                                         "fouthButton", "fifthButton",  "sixthButton"};
    for (size_t tag = 0; tag < slots.size(); ++tag) {
        auto b = ui::make<LittleButtonDinner>();
        const Meal& m = meals()[tag];
        b->configure(m.name, m.price, m.satiety, m.image);
        b->setTag(static_cast<int>(tag));
        b->setName(names[tag]);
        LittleButtonDinner* raw = b.get();
        b->addAction(ui::kTouchUpInside, [this, raw](ui::Control&) { selectMeal(*raw); });
        *slots[tag] = b;
    }
    std::string longest;
    const ui::Font nameFont = firstButton->nameLabel->font();
    for (const Meal& m : meals())
        if (ui::MeasureText(ui::AttributedString(m.name), nameFont, 0, 1).width >
            ui::MeasureText(ui::AttributedString(longest), nameFont, 0, 1).width)
            longest = m.name;
    for (LittleButtonDinner* b : mealButtons())
        b->setLongestName(longest);

    payButton = ui::make<BuyMealDinnerButton>();
    payButton->setName("payButton");
    payButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { payButtonTapped(); });
    leftGradient = ui::make<ui::View>();
    leftGradient->setName("leftGradient");
    leftGradient->layer().setCornerRadius(15);
    leftGradient->layer().setMasksToBounds(true);
    leftLabel = ui::make<ui::Label>();
    leftLabel->setName("leftLabel");
    leftLabel->layer().setCornerRadius(15);
    leftLabel->layer().setMasksToBounds(true);
    leftLabel->setFont(ui::Font::named("Montserrat-Bold", 10));
    leftLabel->setTextColor(Color::white());
    leftLabel->setTextAlignment(ui::TextAlignment::Center);

    // Without a usable money value nothing can be paid for; the player can still leave.
    if (auto in = DinnerIncomingJSON::decode(json)) {
        data = in->m;
        money = in->m;
    }
}

std::array<LittleButtonDinner*, 6> DinnerViewController::mealButtons() const
{
    return {firstButton.get(), secondButton.get(), thirdButton.get(),
            fouthButton.get(), fifthButton.get(),  sixthButton.get()};
}

void DinnerViewController::viewDidLoad()
{
    ui::View& root = view();
    bool compact = root.traitCollection().vertical == ui::SizeClass::Compact;
    for (const std::shared_ptr<ui::View>& v : {std::static_pointer_cast<ui::View>(bigView),
                                               std::static_pointer_cast<ui::View>(closeButton)}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(v);
    }
    std::vector<std::shared_ptr<ui::View>> inPanel = {gradientView, firstButton, secondButton, thirdButton,
                                                      fouthButton,  fifthButton, sixthButton,  payButton,
                                                      leftGradient, leftLabel};
    for (auto& v : inPanel) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        bigView->addSubview(v);
    }
    ui::View& panel = *bigView;
    auto& first = *firstButton;
    auto& second = *secondButton;
    auto& third = *thirdButton;
    ui::LayoutConstraint::activate({
        panel.centerXAnchor().equalTo(root.centerXAnchor()),
        panel.centerYAnchor().equalTo(root.centerYAnchor()),
        panel.widthAnchor().equalTo(root.widthAnchor(), compact ? 0.75 : 0.78646, 0),
        panel.heightAnchor().equalTo(root.heightAnchor(), compact ? 0.65 : 0.5, 0),
        gradientView->centerXAnchor().equalTo(panel.centerXAnchor()),
        gradientView->topAnchor().equalTo(panel.topAnchor(), -1),
        gradientView->widthAnchor().equalTo(panel.widthAnchor()),
        gradientView->heightAnchor().equalTo(panel.heightAnchor(), 0.115, 0),
        closeButton->centerYAnchor().equalTo(gradientView->centerYAnchor()),
        closeButton->trailingAnchor().equalTo(panel.trailingAnchor(), -20),
        closeButton->widthAnchor().equalTo(panel.widthAnchor(), 0.0162, 0),
        compact ? closeButton->heightAnchor().equalTo(panel.heightAnchor(), 0.0406, 0)
                : closeButton->heightAnchor().equalTo(closeButton->widthAnchor()),
        second.centerXAnchor().equalTo(panel.centerXAnchor()),
        second.topAnchor().equalTo(gradientView->bottomAnchor(), 20),
        second.widthAnchor().equalTo(panel.widthAnchor(), 0.296, 0),
        second.heightAnchor().equalTo(panel.heightAnchor(), compact ? 0.2562 : 0.3, 0),
        first.trailingAnchor().equalTo(second.leadingAnchor(), -16),
        first.topAnchor().equalTo(second.topAnchor()),
        first.widthAnchor().equalTo(second.widthAnchor()),
        first.heightAnchor().equalTo(second.heightAnchor()),
        third.leadingAnchor().equalTo(second.trailingAnchor(), 16),
        third.topAnchor().equalTo(first.topAnchor()),
        third.widthAnchor().equalTo(first.widthAnchor()),
        third.heightAnchor().equalTo(first.heightAnchor()),
        fouthButton->leadingAnchor().equalTo(first.leadingAnchor()),
        fouthButton->topAnchor().equalTo(first.bottomAnchor(), 16),
        fouthButton->widthAnchor().equalTo(first.widthAnchor()),
        fouthButton->heightAnchor().equalTo(first.heightAnchor()),
        fifthButton->centerXAnchor().equalTo(second.centerXAnchor()),
        fifthButton->topAnchor().equalTo(first.bottomAnchor(), 16),
        fifthButton->widthAnchor().equalTo(first.widthAnchor()),
        fifthButton->heightAnchor().equalTo(first.heightAnchor()),
        sixthButton->centerXAnchor().equalTo(third.centerXAnchor()),
        sixthButton->topAnchor().equalTo(first.bottomAnchor(), 16),
        sixthButton->widthAnchor().equalTo(first.widthAnchor()),
        sixthButton->heightAnchor().equalTo(first.heightAnchor()),
        payButton->centerXAnchor().equalTo(sixthButton->centerXAnchor()),
        payButton->widthAnchor().equalTo(sixthButton->widthAnchor()),
        payButton->heightAnchor().equalTo(panel.heightAnchor(), 0.1018, 0),
        payButton->bottomAnchor().equalTo(panel.bottomAnchor(), -16),
        leftGradient->centerYAnchor().equalTo(payButton->centerYAnchor()),
        leftGradient->leadingAnchor().equalTo(first.leadingAnchor()),
        leftGradient->trailingAnchor().equalTo(second.trailingAnchor()),
        leftGradient->heightAnchor().equalTo(payButton->heightAnchor()),
        leftLabel->centerYAnchor().equalTo(payButton->centerYAnchor()),
        leftLabel->leadingAnchor().equalTo(first.leadingAnchor()),
        leftLabel->trailingAnchor().equalTo(second.trailingAnchor()),
        leftLabel->heightAnchor().equalTo(payButton->heightAnchor()),
    });
    if (!compact)
        leftLabel->setFont(ui::Font::named("Montserrat-Bold", 13));
    showTotal();
}

void DinnerViewController::viewDidAppear(bool)
{
    view().layoutIfNeeded();
    auto panelBack = std::make_shared<ui::GradientLayer>();
    panelBack->setFrame(bigView->bounds());
    // Opaque: the game's touch buttons under the panel must not show through it.
    panelBack->setColors({Color{1.0 / 15, 1.0 / 15, 1.0 / 15, 1}, Color::white()});
    panelBack->setLocations({1, 0});
    panelBack->setStartPoint({0.25, 0.5});
    panelBack->setEndPoint({1, 0.5});
    bigView->layer().insertSublayer(panelBack, 0);

    auto totalBack = std::make_shared<ui::GradientLayer>();
    totalBack->setFrame(leftLabel->bounds());
    totalBack->setColors({Color{0.067, 0.067, 0.067, 0.69}, Color{0.067, 0.067, 0.067, 0.1}});
    totalBack->setStartPoint({0.25, 0.5});
    totalBack->setEndPoint({0.75, 0.5});
    leftGradient->layer().addSublayer(totalBack);
}

// The meals' names are drawn at one size: the least the cards' columns take, beside the
// pictures or, where that is larger, across the cards' tops.
void DinnerViewController::viewDidLayoutSubviews()
{
    double beside = kNameSize, acrossTop = kNameSize;
    for (LittleButtonDinner* b : mealButtons())
        if (!b->settled())
            return;  // its frames are the last size's: the card asks again once laid out
    for (LittleButtonDinner* b : mealButtons()) {
        beside = std::min(beside, b->fittingNameSize(false));
        acrossTop = std::min(acrossTop, b->fittingNameSize(true));
    }
    // The name across the card's top only where beside the picture it would be smaller.
    const bool top = acrossTop > beside;
    for (LittleButtonDinner* b : mealButtons())
        b->setNameSize(top ? acrossTop : beside, top);
}

// ---- 4. choosing, paying, leaving ----

void DinnerViewController::showTotal()
{
    leftLabel->setText("Общая стоимость: " + std::to_string(totalCost) + " рублей");
}

void DinnerViewController::selectMeal(LittleButtonDinner& meal)
{
    if (sent_)
        return;
    if (meal.isClicked) {
        meal.layer().setBorderWidth(0);
        totalCost -= meal.price;
        meal.isChosen = 0;
        --buttonsActive;
    } else {
        meal.layer().setBorderWidth(1);
        meal.layer().setBorderColor(kDinnerOrange);
        meal.isChosen = 1;
        totalCost += meal.price;
        ++buttonsActive;
    }
    showTotal();
    meal.isClicked = !meal.isClicked;
    if (buttonsActive >= 1 && totalCost <= money)
        payButton->setEnabledLook();
    else
        payButton->setDisabledLook();
}

void DinnerViewController::payButtonTapped()
{
    // The button is disabled outside these bounds; checked again so a stray call never
    // orders nothing or more than the money allows.
    if (buttonsActive < 1 || totalCost > money)
        return;
    for (LittleButtonDinner* b : mealButtons())
        if (b->isChosen == 1)
            maskOrder |= 1 << b->tag();
    codable::Writer w;
    w.set("r", maskOrder).set("t", 1);
    send(w.str());
}

void DinnerViewController::closeButtonTapped()
{
    codable::Writer w;
    w.set("t", 0);
    send(w.str());
}

// One message in the screen's life: a second tap before the router has removed the
// screen sends nothing.
void DinnerViewController::send(const std::string& json)
{
    if (sent_)
        return;
    sent_ = true;
    PostJsonToGame(guiId, json);
    GUIManager::shared().closeInterface(guiId);
}
