// The premium offer page (see ActivatePremiumView.h).
//  1. the larger package  2. the plain package  3. the page: placing, filling, confirming

#include "app/screens/pass/ActivatePremiumView.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/ShopCards.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {

// Builds a premium offer page with two package cards side by side and turns a tap on either card's
// buy button into a purchase confirmation. Each card creates its labels, rows and button once in
// its constructor and places them by proportion in layoutSubviews. The page writes prices,
// discount and countdown into the cards through configure. A tap travels from the button to the
// card, through the card's weak delegate to the page, and then to confirmOffer, which builds the
// item and asks the page's own delegate to show the confirmation. confirmOffer reads the page's
// json, which has to be set before a tap can have an effect.
const Color kCardFace = donate::kSlate;  // #4D5877

// Two runs in Montserrat-Bold: white, then gold.
ui::AttributedString WhiteThenGold(const std::string& white, const std::string& gold, double size)
{
    ui::AttributedString text(white, {donate::Bold(size), Color::white()});
    text.append(gold, {donate::Bold(size), donate::kGold});
    return text;
}

std::shared_ptr<ActivateKestrelPassCell> BenefitRow(const char* picture, const std::string& text)
{
    auto row = ui::make<ActivateKestrelPassCell>();
    row->imageView->setImage(ui::Image::named(picture));
    row->titleLabel->setText(text);
    return row;
}

std::shared_ptr<ui::Button> PriceButton(const std::string& title)
{
    auto b = donate::PictureButton(title, "littleRedButtonBackground", 17);
    b->titleLabel().setTextAlignment(ui::TextAlignment::Center);
    return b;
}

// The card's face lies 3 points below its top, so a strip of the lighter edge shows there.
std::shared_ptr<ui::View> CardFace()
{
    auto v = ui::make<ui::View>();
    v->setBackgroundColor(kCardFace);
    v->layer().setCornerRadius(7.5);
    v->setClipsToBounds(false);
    return v;
}

// Clipping stays off because children reach past the card: the face ends 3 points below it and the
// buy button hangs half out of its bottom edge.
void StyleCardEdge(ui::View& card)
{
    card.setBackgroundColor(Color::rgb(149, 158, 185));  // #959EB9
    card.layer().setCornerRadius(7.5);
    card.setClipsToBounds(false);
}

// Takes the middle of the box, not its left edge: midX 180 with width 200 gives x = 80.
ui::Rect CentredAt(double midX, double top, double w, double h) { return {midX - w / 2, top, w, h}; }

}  // namespace

ui::AttributedString OfferTimeText(int64_t seconds)
{
    // Each remainder is taken from the full count and leftover seconds are dropped. 93784 seconds
    // gives 1 day, 2 hours and 3 minutes: 93784 % 86400 = 7384, which holds 2 hours, and 93784 %
    // 3600 = 184, which holds 3 minutes. Below one day the day part is left out.
    const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    std::string time = std::to_string(hours) + " Ч. " + std::to_string(minutes) + " М.";
    // Compared in magnitude; a negative count keeps its sign in every part.
    if (seconds >= 86400 || seconds <= -86400)
        time = std::to_string(days) + " ДН. " + time;
    return WhiteThenGold("ДО КОНЦА ПРЕДЛОЖЕНИЯ: ", time, 15);
}

// ---- 1. The larger package -----------------------------------------------------------------------------

ActivatePremiumLeftView::ActivatePremiumLeftView()
{
    StyleCardEdge(*this);
    overView = CardFace();
    upperLabel = donate::CentredLabel("УНИКАЛЬНОЕ ПРЕДЛОЖЕНИЕ", donate::Bold(14), Color::black(), donate::kGold);
    upperLabel->layer().setCornerRadius(7.5);
    // Only the two top corners are rounded, so the banner follows the card's top edge and stays
    // square where it meets the content below.
    upperLabel->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    upperLabel->setClipsToBounds(true);
    // Stays hidden until configure receives an offer whose a is not 0.
    upperLabel->setHidden(true);
    mainTitleLabel = donate::CentredLabel("", donate::Bold(18), Color::white());
    mainTitleLabel->setAttributedText(WhiteThenGold("KESTREL PASS ", "VIVADIZ UVEZOZ", 18));
    middleLabel = donate::CentredLabel("ПРОКАЧИВАЙСЯ ЕЩЕ БЫСТРЕЕ!", donate::Bold(16), Color::black(), donate::kGold);
    middleLabel->setClipsToBounds(true);
    titleLabel = donate::CentredLabel("", donate::Bold(12), Color::white());
    titleLabel->setAttributedText(WhiteThenGold("Преимущества пакета ", "VIVADIZ UVEZOZ", 12));
    firstView = BenefitRow("vipView", "VIP PLATINUM НА 23 ДНЯ");
    secondView = BenefitRow("rocketView", "МОМЕНТАЛЬНОЕ ОТКРЫТИЕ ДО 10 УРОВНЯ С НАГРАДАМИ");
    thirdView = BenefitRow("presentView", "МОТОЦИКЛ УРАЛ");
    oldPriceLabel = donate::CentredLabel("", donate::Bold(17), Color::white());
    oldPriceLabel->setAttributedText(donate::CrossedOut("1500 KC", donate::Bold(17), Color::white()));
    leftTimeLabel = donate::CentredLabel("", donate::Bold(15), Color::white());
    // Starting text; configure puts the offer's own countdown here when the offer is under an
    // action and has both s and th.
    leftTimeLabel->setAttributedText(WhiteThenGold("ДО КОНЦА ПРЕДЛОЖЕНИЯ: ", "2 Ч. 15 М.", 15));
    redButton = PriceButton(std::to_string(1125) + " KC");
    stockLabel = donate::CentredLabel("", donate::Bold(13), Color::white(), donate::kRed);
    stockLabel->layer().setCornerRadius(5);
    stockLabel->setClipsToBounds(true);
    // The face lies behind everything else.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             overView, upperLabel, mainTitleLabel, middleLabel, titleLabel, firstView, secondView, thirdView,
             oldPriceLabel, leftTimeLabel, redButton})
        addSubview(v);
    firstView->setClipsToBounds(false);
    // The badge belongs to the first row, not to the card, so its frame is in the row's
    // coordinates. The row's clipping is turned off so that the part outside the row still shows.
    firstView->addSubview(stockLabel);
    // The action captures a plain this. The card owns the button, so a shared pointer to the card
    // held in here would form a cycle and the card would never be released.
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { activateTapped(); });
}

// Row heights are fixed fractions of the card height, while the gaps are in points and are scaled
// by one factor k. Each view is placed from the bottom edge of the one above, so the order of the
// setFrame calls matters.
void ActivatePremiumLeftView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    const bool compact = donate::LayoutClass(*this) != 2;
    const double buttonH = 0.138 * h;
    // The fixed gaps between the rows; on a short card they shrink so that the countdown
    // stays above the buy button instead of under it.
    const double gaps[] = {5, 8, 24, 16, 7.5, 7.5, compact ? 8.0 : 38.0, compact ? 10.0 : 30.0};
    double gapSum = 0;
    for (double g : gaps)
        gapSum += g;
    // Sums the heights given to the views below, with the three benefit rows counted together:
    // 0.686 of h. A height changed in a setFrame call has to be changed here too, or k will no
    // longer match the real layout.
    const double rows = (0.117 + 0.056 + 0.06 + 0.05 + 3 * 0.102 + 0.056 + 0.041) * h;
    // The buy button is centred on the card's bottom edge, so only its upper half takes room
    // inside the card; 2 points are kept free above it.
    const double room = h - buttonH / 2 - 2 - rows;
    // Gaps only shrink and never grow. In the compact layout they add up to 86, so a card 300 high
    // has room 300 - 20.7 - 2 - 205.8 = 71.5 and k is about 0.83. A card 400 high has room 96 and
    // keeps the full gaps. The lower bound stops a tiny card from getting negative gaps.
    const double k = gapSum > 0 ? std::clamp(room / gapSum, 0.0, 1.0) : 1.0;
    overView->setFrame({0, 3, w, h});
    upperLabel->setFrame({0, 0, w, 0.117 * h});
    mainTitleLabel->setFrame({27, upperLabel->frame().maxY() + k * gaps[0], std::max(0.0, w - 54), 0.056 * h});
    const double mid = w / 2, titleW = mainTitleLabel->frame().width();
    middleLabel->setFrame(CentredAt(mid, mainTitleLabel->frame().maxY() + k * gaps[1], 0.8 * titleW, 0.06 * h));
    titleLabel->setFrame(CentredAt(mid, middleLabel->frame().maxY() + k * gaps[2], titleW, 0.05 * h));
    double top = titleLabel->frame().maxY() + k * gaps[3];
    for (ActivateKestrelPassCell* row : {firstView.get(), secondView.get(), thirdView.get()}) {
        // Below a width of 36 the side margins would make the row's width negative, so it stops at
        // 0.
        row->setFrame({18, top, std::max(0.0, w - 36), 0.102 * h});
        top = row->frame().maxY() + k * gaps[4];
    }
    oldPriceLabel->setFrame(CentredAt(mid, thirdView->frame().maxY() + k * gaps[6], 0.259 * w, 0.056 * h));
    leftTimeLabel->setFrame(CentredAt(mid, oldPriceLabel->frame().maxY() + k * gaps[7], titleW, 0.041 * h));
    redButton->setFrame(CentredAt(mid, h - buttonH / 2, 0.583 * w, buttonH));
    // In the row's own space: its trailing edge 31 past the card's, centred on the row's top;
    // raised where its foot would stand on the line of the row's text under it, 2 points
    // clear of the letters.
    const double badgeW = 0.307 * w, badgeH = 0.071 * h, footGap = 2;
    // The row starts 18 points inside the card, so 18 is subtracted to turn a card position into a
    // row position.
    const double badgeX = (w + 31) - 18 - badgeW;
    double badgeY = -badgeH / 2;
    // The text's position is measured next, so the row must first have placed its own label;
    // otherwise the frame read here could be out of date.
    firstView->layoutIfNeeded();
    const ui::Label& text = *firstView->titleLabel;
    // drawnTextRect is relative to the label; the offset moves it into the row's space, where it
    // can be compared with the badge.
    const ui::Rect line = text.drawnTextRect().offsetBy(text.frame().x(), text.frame().y());
    // Only text that reaches under the badge moves it. With a badge 28.4 high and letters starting
    // at 12, the default top of -14.2 becomes 12 - 2 - 28.4 = -18.4, which puts the foot at 10.
    // Taking the minimum means the badge can only go up, never below its default place.
    if (!text.text().empty() && line.maxX() > badgeX)
        badgeY = std::min(badgeY, line.minY() - footGap - badgeH);
    stockLabel->setFrame({badgeX, badgeY, badgeW, badgeH});
}

void ActivatePremiumLeftView::activateTapped()
{
    // The delegate is held weakly, so a tap after the page is gone does nothing. The 0 marks this
    // package and comes back as number in confirmOffer.
    if (auto d = delegate.lock())
        d->activateLeftOffer(0);
}

// ---- 2. The plain package ------------------------------------------------------------------------------

ActivatePremiumRightView::ActivatePremiumRightView()
{
    StyleCardEdge(*this);
    overView = CardFace();
    mainTitleLabel = donate::CentredLabel("KESTREL PASS PREMIUM", donate::Bold(20), Color::white());
    titleLabel = donate::CentredLabel("", donate::Bold(12), Color::white());
    titleLabel->setAttributedText(WhiteThenGold("Пакет ", "Premium", 12));
    firstView = BenefitRow("rocketView", "УСКОРЕННАЯ ПРОКАЧКА KESTREL PASS");
    thirdView = BenefitRow("presentView", "БОЛЬШЕ ПОДАРКОВ И НАГРАД");
    redButton = PriceButton("490 KC");
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             overView, mainTitleLabel, titleLabel, firstView, thirdView, redButton})
        addSubview(v);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { activateButtonTapped(); });
}

void ActivatePremiumRightView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    overView->setFrame({0, 3, w, h});
    // The 3 is the face's offset from the card's top, so the title sits 15 points below the face's
    // edge.
    mainTitleLabel->setFrame({27, 3 + 15, std::max(0.0, w - 54), 0.086 * h});
    titleLabel->setFrame(CentredAt(w / 2, mainTitleLabel->frame().maxY() + 8, mainTitleLabel->frame().width(), 0.08 * h));
    firstView->setFrame({8, titleLabel->frame().maxY() + 10, std::max(0.0, w - 16), 0.159 * h});
    thirdView->setFrame({8, firstView->frame().maxY() + 7.5, std::max(0.0, w - 16), 0.159 * h});
    const double buttonH = 0.206 * h;
    redButton->setFrame(CentredAt(w / 2, h - buttonH / 2, 0.583 * w, buttonH));
}

void ActivatePremiumRightView::activateButtonTapped()
{
    if (auto d = delegate.lock())
        d->activateRightOffer(1);
}

// ---- 3. The page ---------------------------------------------------------------------------------------

ActivatePremiumView::ActivatePremiumView()
{
    activateLeftView = ui::make<ActivatePremiumLeftView>();
    activateRightView = ui::make<ActivatePremiumRightView>();
    addSubview(activateLeftView);
    addSubview(activateRightView);
}

// The delegates are set here and not in the constructor because shared_from_this needs a shared
// pointer that already owns the page. Until this has run, taps on the cards reach nobody.
void ActivatePremiumView::didMakeView()
{
    auto self = std::dynamic_pointer_cast<ActivatePremiumView>(shared_from_this());
    activateLeftView->delegate = self;
    activateRightView->delegate = self;
}

void ActivatePremiumView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    const bool regular = donate::LayoutClass(*this) == 2;
    const double top = regular ? 125 : 28.5, bottom = regular ? 125 : 30;
    const ui::Rect left{39, top, 0.45 * W, std::max(0.0, H - top - bottom)};
    activateLeftView->setFrame(left);
    const double rightX = left.maxX() + 45, rightH = 0.65 * left.height();
    // The right card takes what is left after the 45 point gap and a 39 point margin, at 65% of
    // the left card's height and centred on it. At W = 800 the left card spans 39 to 399 and the
    // right one 444 to 761. On a page narrower than about 224 points its width stops at 0.
    activateRightView->setFrame({rightX, left.midY() - rightH / 2, std::max(0.0, W - 39 - rightX), rightH});
}

// Draws from its argument alone and does not store it. The confirmation reads json instead, so the
// two must hold the same offer for the prices on the page and in the confirmation to belong
// together.
void ActivatePremiumView::configure(const ActivateJSONIncoming& offer)
{
    ActivatePremiumLeftView& left = *activateLeftView;
    if (offer.a != 0) {
        left.upperLabel->setHidden(false);
        // An earlier call with a equal to 0 may have hidden this label, so it has to be shown
        // again.
        left.oldPriceLabel->setHidden(false);
        left.oldPriceLabel->setAttributedText(
            donate::CrossedOut(donate::PriceText(offer.pp, "KC"), donate::Bold(17), Color::white()));
        if (!offer.s)
            return;
        // The record's decoder has bounded the price and the discount.
        left.stockLabel->setHidden(false);
        left.stockLabel->setText("+" + std::to_string(*offer.s) + "% ВЫГОДА");
        // s is a percentage off pp, multiplied before dividing: 1500 with s = 25 gives 1500 * 75 /
        // 100 = 1125.
        left.redButton->setTitle(donate::PriceText(offer.pp * (100 - *offer.s) / 100, "KC"));
        if (!offer.th)
            return;
        left.leftTimeLabel->setHidden(false);
        left.leftTimeLabel->setAttributedText(OfferTimeText(*offer.th));
    } else {
        // Outside an action the button carries pp undiscounted, and the crossed-out price,
        // countdown and badge have nothing to show.
        left.redButton->setTitle(donate::PriceText(offer.pp, "KC"));
        left.oldPriceLabel->setHidden(true);
        left.leftTimeLabel->setHidden(true);
        left.stockLabel->setHidden(true);
    }
    activateRightView->redButton->setTitle(std::to_string(offer.p) + " KC");
}

void ActivatePremiumView::activateLeftOffer(int64_t type) { confirmOffer(type); }

void ActivatePremiumView::activateRightOffer(int64_t type) { confirmOffer(type); }

// Both cards end here, and number alone decides which package is bought. Without json, or once the
// store delegate is gone, no confirmation opens.
void ActivatePremiumView::confirmOffer(int64_t number)
{
    if (!json)
        return;
    const ActivateJSONIncoming& o = *json;
    std::ostringstream fields;
    fields << "a " << o.a << " la " << o.la << " p " << o.p << " pp " << o.pp << " t " << o.t << " ty " << o.ty;
    // op, s and th are optional and are read only when present, since dereferencing an empty
    // optional is undefined. A missing one leaves no trace in the log line.
    if (o.op)
        fields << " op " << *o.op;
    if (o.s)
        fields << " s " << *o.s;
    if (o.th)
        fields << " th " << *o.th;
    DebugLog("JSON PREMIUM SEND IS - %s\n", fields.str().c_str());
    // The locked pointer keeps the store alive until the end of the method, which the confirmation
    // reference obtained from it below relies on.
    auto store = delegate.lock();
    if (!store)
        return;
    launcher::Donate_Items item;
    item.internalId = number;
    item.gameId = 99999;
    item.type = number;
    if (number == 1) {
        item.header = "PREMIUM";
        item.basePrice = o.p;
    } else {
        item.header = "VUZIVAV IZUZOV";
        // The full price is named during an action, not the discounted one on the button.
        item.basePrice = o.a != 0 ? o.pp : o.op.value_or(o.pp);
    }
    ConfirmationBuyingView& confirmation = store->premiumConfirmation();
    confirmation.item = item;
    confirmation.delegate = std::dynamic_pointer_cast<ConfirmationDelegate>(store);
    // Takes no price as an argument, so the item is assigned first; the view is shown only once
    // item, delegate and price are in place.
    confirmation.setItemPrice();
    store->showConfirmView();
}
