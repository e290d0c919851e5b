// The store's other cards, cells and dialogs (see ShopCards.h).
//  1. the gift card  2. the purchase confirmation  3. the result pop-up  4. the content rows
//  (the VIP set card is in VipCards.cpp)

#include "app/screens/donate/ShopCards.h"

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {

std::shared_ptr<ui::Label> ShopLabel(const std::string& text, const ui::Font& font, Color colour = Color::white())
{
    return donate::CentredLabel(text, font, colour);
}

using donate::PictureButton;

}  // namespace

// ---- 1. The gift card ------------------------------------------------------------------------

namespace {
const Color kGiftGold = donate::kGold;
}

// Builds both faces of the card, the countdown and the open button. The button starts hidden, and
// configure later picks one face according to `time`.
PresentCardCollectionCell::PresentCardCollectionCell()
{
    // Clipping would cut off the lower half of the open button, which reaches below the cell.
    setClipsToBounds(false);
    layer().setCornerRadius(12.5);
    overView = ui::make<ui::View>();
    overView->setBackgroundColor(kGiftGold);
    overView->layer().setCornerRadius(12.5);
    upperLabel = ShopLabel("ПОДАРОК", donate::Bold(13), Color::black());
    upperLabel->setBackgroundColor(kGiftGold);
    upperLabel->setClipsToBounds(true);
    upperLabel->layer().setCornerRadius(12.5);
    upperLabel->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    mainLabel = ShopLabel("Только для вас", ui::Font::named("Montserrat-Regular", 11), Color::black());
    // The gift's picture: the app's gift artwork.
    iconView = ui::make<ui::ImageView>(ui::Image::named("present"));
    iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    redButton = PictureButton("ОТКРЫТЬ", "littleRedButtonBackground", 11);
    redButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    redButton->layer().setCornerRadius(4);
    redButton->setHidden(true);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { didPresentButtonTapped(); });
    timeLabel = ShopLabel("", donate::Bold(11), Color::black());
    openLabel = ShopLabel("ОТКРОЕТСЯ ЧЕРЕЗ", donate::Bold(10), Color::black());
    // Everything but Compact counts as regular, an unspecified class included. It is read once
    // here and used again by layoutSubviews, so fonts and line heights stay matched.
    regular_ = traitCollection().vertical != ui::SizeClass::Compact;
    if (regular_) {
        timeLabel->setFont(donate::Bold(20));
        openLabel->setFont(ui::Font::named("Montserrat-Regular", 15));
        mainLabel->setFont(donate::Bold(15));
        redButton->layer().setCornerRadius(10);
    }
    // The body is added first so that the strip, the button and the two countdown lines are drawn
    // over it.
    contentView().addSubview(overView);
    contentView().addSubview(upperLabel);
    overView->addSubview(mainLabel);
    overView->addSubview(iconView);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{redButton, timeLabel, openLabel})
        contentView().addSubview(v);
}

void PresentCardCollectionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const double W = bounds().width(), H = bounds().height();
    overView->setFrame({0, 3.5, W, std::max(0.0, H - 3.5)});
    upperLabel->setFrame({0, 0, W, 0.1171875 * H});
    // The body's parts in the body's coordinates (3.5 below the cell's top).
    mainLabel->setFrame({0, upperLabel->frame().maxY() + 1 - 3.5, W, 0.090546875 * H});
    iconView->setFrame({0.1 * W, 0.25 * H - 3.5, 0.8 * W, 0.5 * H});
    const double bw = 0.8139107612 * W, bh = 0.175 * H;
    // Half of the button lies below the cell: for H = 200 it is 35 high and runs from 182.5 to
    // 217.5.
    redButton->setFrame({(W - bw) / 2, H - bh / 2, bw, bh});
    // The two lines are placed from the bottom up. With H = 200 the compact layout puts the time
    // at 180 to 195 and the caption at 162 to 177; the regular one puts them at 155 to 175 and 125
    // to 145.
    const double th = regular_ ? 20 : 15, tBottom = regular_ ? 25 : 5, gap = regular_ ? 10 : 3;
    timeLabel->setFrame({5, H - tBottom - th, std::max(0.0, W - 10), th});
    openLabel->setFrame({0, timeLabel->frame().minY() - gap - th, W, th});
}

// Hides both faces, so a reused cell shows neither a countdown nor a button until configure runs
// with a time.
void PresentCardCollectionCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    timeLabel->setText("");
    timeLabel->setHidden(true);
    openLabel->setHidden(true);
    redButton->setHidden(true);
    redButton->setEnabled(false);
}

void PresentCardCollectionCell::configure()
{
    // Without a time the card keeps the state it is in, which after reuse means neither face.
    if (!time)
        return;
    setBackgroundColor(kGiftGold);
    const int64_t t = *time;
    // Positive seconds and the special value -1 show the countdown; 0 and other negative values
    // offer the button.
    if (t > 0 || t == -1) {
        // Integer division drops the seconds: 3725 gives 1 hour and 2 minutes, and 90000 gives 25
        // hours, since hours are not wrapped into days. For -1 both divisions truncate to 0, so
        // the line reads 0 hours, 0 minutes.
        timeLabel->setText(std::to_string(t / 3600) + " ч. " + std::to_string((t / 60) % 60) + " м.");
        redButton->setEnabled(false);
        redButton->setHidden(true);
        timeLabel->setHidden(false);
        openLabel->setHidden(false);
    } else {
        redButton->setHidden(false);
        redButton->setEnabled(true);
        timeLabel->setHidden(true);
        openLabel->setHidden(true);
    }
}

void PresentCardCollectionCell::didPresentButtonTapped()
{
    if (auto d = delegate.lock())
        d->openPresent();
}

// ---- 2. The purchase confirmation -------------------------------------------------------------

ConfirmationBuyingView::ConfirmationBuyingView()
{
    setBackgroundColor(Color::black());
    layer().setCornerRadius(5);
    setClipsToBounds(true);
    ttlLabel = ShopLabel(ui::Uppercased("подтверждение"), donate::Bold(17));
    ttlLabel->setBackgroundColor(donate::kRed);
    txtLabel = ShopLabel("ВЫ ДЕЙСТВИТЕЛЬНО ЖЕЛАЕТЕ", donate::Bold(13));
    // This line stands until setPrice or setItemPrice writes a question of its own.
    priceLabel = ShopLabel(kTaskChangeLine, donate::Bold(13), donate::kGold);
    priceLabel->setAdjustsFontSizeToFitWidth(true);
    confirmButton = PictureButton("ДА", "littleRedButtonBackground", 15);
    // The tags travel to confirmPurchase as the answer, 1 for yes and 0 for no.
    confirmButton->setTag(1);
    cancelButton = PictureButton("НЕТ", "littleGrayButtonBackground", 15);
    cancelButton->setTag(0);
    for (ui::Button* b : {confirmButton.get(), cancelButton.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { didButtonsTapped(sender); });
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{ttlLabel, txtLabel, priceLabel, confirmButton, cancelButton})
        addSubview(v);
}

void ConfirmationBuyingView::didButtonsTapped(ui::Control& sender)
{
    // Without an item the owner's own actions on the buttons answer (a task change).
    if (!item)
        return;
    // The delegate is handed a copy, so replacing or clearing `item` during the call cannot change
    // what it is working on. `layout` tells it which question was asked: setPrice leaves 0,
    // setItemPrice leaves 4.
    if (auto d = delegate.lock())
        d->confirmPurchase(launcher::Donate_Items(*item), sender.tag(), layout);
}

void ConfirmationBuyingView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    ttlLabel->setFrame({0, 0, w, 0.2 * h});
    txtLabel->setFrame({0.1 * w, ttlLabel->frame().maxY() + 30, 0.8 * w, 20});
    priceLabel->setFrame({0.05 * w, txtLabel->frame().maxY(), 0.9 * w, 20});
    // The buttons stand 10 either side of the centre and 15 above the bottom: for w = 300 and h =
    // 200 they span 50 to 140 and 160 to 250, both from 145 to 185.
    confirmButton->setFrame({w / 2 - 10 - 0.3 * w, h - 15 - 0.2 * h, 0.3 * w, 0.2 * h});
    cancelButton->setFrame({w / 2 + 10, h - 15 - 0.2 * h, 0.3 * w, 0.2 * h});
}

// Writes the question without naming the goods, in roubles or KC as the item says. Call it after
// `item` and `colorPrice` are set, since the text is not refreshed when they change.
void ConfirmationBuyingView::setPrice()
{
    if (!item)
        return;
    layout = 0;
    // The colour's surcharge comes after the sale and is never discounted.
    int64_t total = 0;
    // The builtin returns true when the sum does not fit in 64 bits, and the wrapped result is
    // then replaced by the price without the surcharge. Normally 12000 with a surcharge of 500
    // asks for 12500.
    if (__builtin_add_overflow(donate::CurrentPrice(*item), colorPrice, &total))
        total = donate::CurrentPrice(*item);
    priceLabel->setText("ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА " + String::groupedThousands(std::to_string(total)) +
                        (item->rubles ? " ₽?" : " KC?"));
}

// Names the goods, quotes the price in KC and leaves out colorPrice. `layout` becomes 4 even when
// there is no item or name, while the text then stays as it was.
void ConfirmationBuyingView::setItemPrice()
{
    layout = 4;
    if (!item || !item->header)
        return;
    priceLabel->setText("ПРИОБРЕСТИ " + *item->header + " ЗА " + std::to_string(donate::CurrentPrice(*item)) + " KC?");
}

// ---- 3. The result pop-up ------------------------------------------------------------------------------

PopUpFailOrSuccesBuy::PopUpFailOrSuccesBuy()
{
    donate::StylePopUpPanel(*this, 7.5);
    upperLabel = ShopLabel("", donate::Bold(17));
    upperLabel->setBackgroundColor(donate::kRed);
    upperLabel->setClipsToBounds(true);
    upperLabel->layer().setCornerRadius(7.5);
    upperLabel->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    closeButton = ui::make<ui::Button>();
    closeButton->setImage(ui::Image::named("close"));
    redButton = PictureButton("ВЕРНУТЬСЯ", "littleRedButtonBackground", 12);
    redButton->layer().setCornerRadius(7.5);
    bottomTitleLabel = ShopLabel("", ui::Font::named("Montserrat-Regular", 11));
    // The lower line is held to one line and the message above it may wrap freely, 0 meaning no
    // limit.
    bottomTitleLabel->setNumberOfLines(1);
    topTitleLabel = ShopLabel("", donate::Bold(11));
    topTitleLabel->setNumberOfLines(0);
    topTitleLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    imageView = ui::make<ui::ImageView>();
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Both buttons do the same thing, whatever title the red one carries.
    for (ui::Button* b : {redButton.get(), closeButton.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeView(); });
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             upperLabel, closeButton, redButton, bottomTitleLabel, topTitleLabel, imageView})
        addSubview(v);
}

// The pop-up does not remove itself; it stays up unless the delegate acts on this call.
void PopUpFailOrSuccesBuy::closeView()
{
    if (auto d = delegate.lock())
        d->closeBuyResultPopUp();
}

// The button and the two texts are placed from the bottom up, and the picture gets the square left
// under the strip. With W and H of 400 the message starts near 206 and the strip ends near 62,
// which leaves a side of about 114. When there is no room the side is 0.
void PopUpFailOrSuccesBuy::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    upperLabel->setFrame({0, 0, W, 0.1553090333 * H});
    const double cw = 0.037 * W, ch = 0.05 * H;
    closeButton->setFrame({W - 10 - cw, (upperLabel->frame().height() - ch) / 2, cw, ch});
    const double bw = 0.3833333333 * W, bh = 0.15 * H;
    redButton->setFrame({(W - bw) / 2, H - 25 - bh, bw, bh});
    const double lh = 0.04754358162 * H;
    bottomTitleLabel->setFrame({0.05 * W, redButton->frame().minY() - 10 - lh, 0.9 * W, lh});
    topTitleLabel->setFrame({0.05 * W, bottomTitleLabel->frame().minY() - 0.2 * H, 0.9 * W, 0.2 * H});
    const double top = upperLabel->frame().maxY() + 20, side = std::max(0.0, topTitleLabel->frame().minY() - 10 - top);
    imageView->setFrame({(W - side) / 2, top, side, side});
}

// Colours a message by the position of its runs: the first is white and the others yellow, except
// that secondRunWhite turns the run at index 2, the third one, white as well. Three runs come out
// white, yellow, white with the flag and white, yellow, yellow without it. A message with no runs
// gives an empty string.
ui::AttributedString PopUpFailOrSuccesBuy::highlightedMessage(const std::string& m, bool secondRunWhite)
{
    // The runs' own colours are not used: the place of a run alone decides.
    ui::AttributedString out;
    const std::vector<GUIHelper::ColoredString> runs = GUIHelper::parseColoredText(m);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const bool white = k == 0 || (secondRunWhite && k == 2);
        ui::TextAttributes a;
        a.foregroundColor = white ? Color::white() : Color{1, 1, 0, 1};
        // Upper-casing happens after the parsing, so it cannot alter the colour marks the parser
        // reads.
        out.append(ui::Uppercased(runs[k].text), a);
    }
    return out;
}

void PopUpFailOrSuccesBuy::configure(const BuyingJSONIncoming& result)
{
    bottomTitleLabel->setText(ui::Uppercased(result.n));
    topTitleLabel->setAdjustsFontSizeToFitWidth(true);
    bottomTitleLabel->setAdjustsFontSizeToFitWidth(true);
    // Only 1 counts as success; any other value shows the failure picture and title. The success
    // branch leaves the red button's title as it stands.
    if (result.y == 1) {
        imageView->setImage(ui::Image::named("succesedBuyView"));
        upperLabel->setText("УСПЕШНО");
    } else {
        imageView->setImage(ui::Image::named("failedBuyView"));
        upperLabel->setText("ОШИБКА");
        redButton->setTitle("ВЕРНУТЬСЯ");
    }
    // The lower-case copy serves the searches only; the text shown is made from the untouched
    // message.
    const std::string lower = ui::Lowercased(result.m);
    // Cleared first so that the styled text of an earlier result does not linger when the plain
    // branch below is taken.
    topTitleLabel->setAttributedText(std::nullopt);
    // The order decides when a message holds both phrases: the first match wins, and its third run
    // is white.
    if (lower.find("перевели") != std::string::npos)
        topTitleLabel->setAttributedText(highlightedMessage(result.m, true));
    else if (lower.find("все слоты для покупки нового транспортного средства заняты") != std::string::npos)
        topTitleLabel->setAttributedText(highlightedMessage(result.m, false));
    else
        topTitleLabel->setText(ui::Uppercased(result.m));
}

// ---- 4. The content rows --------------------------------------------------------------------------

VipCell::VipCell(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier)
{
    setBackgroundColor(donate::kDarkCard);
    backView = ui::make<ui::View>();
    backView->setBackgroundColor(Color::rgb(109, 109, 109));
    backView->layer().setCornerRadius(5);
    nameLabel = ShopLabel("", donate::Bold(11));
    nameLabel->setClipsToBounds(true);
    // The plate goes in before the label, so the name is drawn on top of it.
    contentView().addSubview(backView);
    contentView().addSubview(nameLabel);
}

void VipCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    backView->setFrame(b);
    // The name keeps 8 clear on each side of the plate: in a row 200 wide it spans 8 to 192.
    nameLabel->setFrame({b.minX() + 8, b.minY(), b.width() - 16, b.height()});
}
