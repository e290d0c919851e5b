// The store's other cards, cells and dialogs (see ShopCards.h).
//  1. the gift card  2. the VIP set card  3. the purchase confirmation  4. the result
//  pop-up  5. the content rows

#include "app/screens/donate/ShopCards.h"

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {

std::shared_ptr<ui::Label> ShopLabel(const std::string& text, const ui::Font& font, Color colour = Color::white())
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(font);
    l->setTextColor(colour);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

std::shared_ptr<ui::Button> PictureButton(const std::string& title, const char* background, double fontSize)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(title);
    b->setTitleColor(Color::white());
    b->titleLabel().setFont(donate::Bold(fontSize));
    b->setBackgroundImage(ui::Image::named(background));
    b->layer().setCornerRadius(7.5);
    return b;
}

// The card look of the card collection: an edge band over a slate body.
std::shared_ptr<ui::View> CardBody(ui::CollectionViewCell& cell)
{
    cell.setBackgroundColor(donate::kCardEdge);
    cell.layer().setCornerRadius(12.5);
    auto body = ui::make<ui::View>();
    body->setBackgroundColor(donate::kSlate);
    body->layer().setCornerRadius(12.5);
    cell.contentView().addSubview(body);
    return body;
}

}  // namespace

// ---- 1. The gift card ------------------------------------------------------------------------

PresentCardCollectionCell::PresentCardCollectionCell()
{
    overView = CardBody(*this);
    titleLabel = ShopLabel("ПОДАРОК", donate::Bold(12));
    subtitleLabel = ShopLabel("Только для вас", ui::Font::named("Montserrat-Regular", 11));
    presentView = ui::make<ui::ImageView>(ui::Image::named("present"));
    presentView->setContentMode(ui::ContentMode::ScaleAspectFit);
    openLabel = ShopLabel("ОТКРОЕТСЯ ЧЕРЕЗ", donate::Bold(10), donate::kGold);
    timeLabel = ShopLabel("", donate::Bold(15));
    redButton = PictureButton("ОТКРЫТЬ", "littleRedButtonBackground", 11);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate.lock())
            d->openPresent();
    });
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             titleLabel, subtitleLabel, presentView, openLabel, timeLabel, redButton})
        contentView().addSubview(v);
}

void PresentCardCollectionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const double W = contentView().bounds().width(), H = contentView().bounds().height();
    overView->setFrame({0, 5, W, H - 5});
    titleLabel->setFrame({0, 0.06 * H, W, 0.09 * H});
    subtitleLabel->setFrame({10, 0.15 * H, W - 20, 0.07 * H});
    presentView->setFrame({0.1 * W, 0.25 * H, 0.8 * W, 0.45 * H});
    openLabel->setFrame({0.1 * W, 0.72 * H, 0.8 * W, 0.06 * H});
    timeLabel->setFrame({0.1 * W, 0.78 * H, 0.8 * W, 0.08 * H});
    const double bw = 0.8139 * W, bh = 0.175 * H;
    redButton->setFrame({(W - bw) / 2, H - bh / 2, bw, bh});
}

void PresentCardCollectionCell::configure()
{
    if (!time)
        return;
    const int64_t t = *time;
    if (t > 0 || t == -1) {
        timeLabel->setText(std::to_string(t / 3600) + " ч. " + std::to_string((t / 60) % 60) + " м.");
        openLabel->setHidden(false);
        timeLabel->setHidden(false);
        redButton->setHidden(true);
        redButton->setEnabled(false);
    } else {
        redButton->setHidden(false);
        redButton->setEnabled(true);
        timeLabel->setHidden(true);
        openLabel->setHidden(true);
    }
}

// ---- 2. The VIP set card ---------------------------------------------------------------------------

VipCardCollectionCell::VipCardCollectionCell()
{
    overView = CardBody(*this);
    nameLabel = ShopLabel("", donate::Bold(14));
    descLabel = ShopLabel("", ui::Font::named("Montserrat-Regular", 10));
    descLabel->setNumberOfLines(2);
    descLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    vipImage = ui::make<ui::ImageView>();
    vipImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    redButton = PictureButton("СМОТРЕТЬ", "littleRedButtonBackground", 11);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate.lock(); d && item)
            d->showVipPlans(item->internalId);
    });
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{nameLabel, vipImage, descLabel, redButton})
        contentView().addSubview(v);
}

void VipCardCollectionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const double W = contentView().bounds().width(), H = contentView().bounds().height();
    overView->setFrame({0, 5, W, H - 5});
    nameLabel->setFrame({5, 0.07 * H, W - 10, 0.1 * H});
    vipImage->setFrame({0.1 * W, 0.2 * H, 0.8 * W, 0.5 * H});
    descLabel->setFrame({8, 0.72 * H, W - 16, 0.14 * H});
    const double bw = 0.8139 * W, bh = 0.175 * H;
    redButton->setFrame({(W - bw) / 2, H - bh / 2, bw, bh});
}

void VipCardCollectionCell::prepareForReuse()
{
    nameLabel->setText("");
    descLabel->setAttributedText(std::nullopt);
    vipImage->setImage(nullptr);
}

void VipCardCollectionCell::configure()
{
    if (!item)
        return;
    const std::string name = item->header ? ui::Uppercased(*item->header) : "";
    nameLabel->setText(name);
    if (item->imageId)
        vipImage->setImage(ui::Image::named(*item->imageId));
    ui::AttributedString line("ПОСМОТРИ ЧТО ВКЛЮЧАЕТ В СЕБЯ НАБОР ",
                              ui::TextAttributes(ui::Font::named("Montserrat-Regular", 10), Color::white()));
    line.append(name, ui::TextAttributes(donate::Bold(10), donate::kSystemYellow));
    descLabel->setAttributedText(line);
}

// ---- 3. The purchase confirmation -------------------------------------------------------------

ConfirmationBuyingView::ConfirmationBuyingView()
{
    setBackgroundColor(Color::black());
    layer().setCornerRadius(5);
    setClipsToBounds(true);
    ttlLabel = ShopLabel(ui::Uppercased("подтверждение"), donate::Bold(17));
    ttlLabel->setBackgroundColor(donate::kRed);
    txtLabel = ShopLabel("ВЫ ДЕЙСТВИТЕЛЬНО ЖЕЛАЕТЕ", donate::Bold(13));
    priceLabel = ShopLabel(kTaskChangeLine, donate::Bold(13), donate::kGold);
    priceLabel->setAdjustsFontSizeToFitWidth(true);
    confirmButton = PictureButton("ДА", "littleRedButtonBackground", 15);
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
    if (auto d = delegate.lock())
        d->confirmPurchase(launcher::Donate_Items(*item), sender.tag(), layout);
}

void ConfirmationBuyingView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    ttlLabel->setFrame({0, 0, w, 0.2 * h});
    txtLabel->setFrame({0.1 * w, ttlLabel->frame().maxY() + 30, 0.8 * w, 20});
    priceLabel->setFrame({0.05 * w, txtLabel->frame().maxY(), 0.9 * w, 20});
    confirmButton->setFrame({w / 2 - 10 - 0.3 * w, h - 15 - 0.2 * h, 0.3 * w, 0.2 * h});
    cancelButton->setFrame({w / 2 + 10, h - 15 - 0.2 * h, 0.3 * w, 0.2 * h});
}

void ConfirmationBuyingView::setPrice()
{
    if (!item)
        return;
    layout = 0;
    // The colour's surcharge comes after the sale and is never discounted.
    int64_t total = 0;
    if (__builtin_add_overflow(donate::CurrentPrice(*item), colorPrice, &total))
        total = donate::CurrentPrice(*item);
    priceLabel->setText("ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА " + String::groupedThousands(std::to_string(total)) +
                        (item->rubles ? " ₽?" : " KC?"));
}

void ConfirmationBuyingView::setItemPrice()
{
    layout = 4;
    if (!item || !item->header)
        return;
    priceLabel->setText("ПРИОБРЕСТИ " + *item->header + " ЗА " + std::to_string(donate::CurrentPrice(*item)) + " KC?");
}

// ---- 4. The result pop-up ------------------------------------------------------------------------------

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
    bottomTitleLabel->setNumberOfLines(1);
    topTitleLabel = ShopLabel("", donate::Bold(11));
    topTitleLabel->setNumberOfLines(0);
    topTitleLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    imageView = ui::make<ui::ImageView>();
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    for (ui::Button* b : {redButton.get(), closeButton.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeView(); });
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             upperLabel, closeButton, redButton, bottomTitleLabel, topTitleLabel, imageView})
        addSubview(v);
}

void PopUpFailOrSuccesBuy::closeView()
{
    if (auto d = delegate.lock())
        d->closeBuyResultPopUp();
}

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

ui::AttributedString PopUpFailOrSuccesBuy::highlightedMessage(const std::string& m, bool secondRunWhite)
{
    // The runs' own colours are not used: the place of a run alone decides.
    ui::AttributedString out;
    const std::vector<GUIHelper::ColoredString> runs = GUIHelper::parseColoredText(m);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const bool white = k == 0 || (secondRunWhite && k == 2);
        ui::TextAttributes a;
        a.foregroundColor = white ? Color::white() : Color{1, 1, 0, 1};
        out.append(ui::Uppercased(runs[k].text), a);
    }
    return out;
}

void PopUpFailOrSuccesBuy::configure(const BuyingJSONIncoming& result)
{
    bottomTitleLabel->setText(ui::Uppercased(result.n));
    topTitleLabel->setAdjustsFontSizeToFitWidth(true);
    bottomTitleLabel->setAdjustsFontSizeToFitWidth(true);
    if (result.y == 1) {
        imageView->setImage(ui::Image::named("succesedBuyView"));
        upperLabel->setText("УСПЕШНО");
    } else {
        imageView->setImage(ui::Image::named("failedBuyView"));
        upperLabel->setText("ОШИБКА");
        redButton->setTitle("ВЕРНУТЬСЯ");
    }
    const std::string lower = ui::Lowercased(result.m);
    topTitleLabel->setAttributedText(std::nullopt);
    if (lower.find("перевели") != std::string::npos)
        topTitleLabel->setAttributedText(highlightedMessage(result.m, true));
    else if (lower.find("все слоты для покупки нового транспортного средства заняты") != std::string::npos)
        topTitleLabel->setAttributedText(highlightedMessage(result.m, false));
    else
        topTitleLabel->setText(ui::Uppercased(result.m));
}

// ---- 5. The content rows --------------------------------------------------------------------------

VipCell::VipCell(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier)
{
    setBackgroundColor(donate::kDarkCard);
    backView = ui::make<ui::View>();
    backView->setBackgroundColor(Color::rgb(109, 109, 109));
    backView->layer().setCornerRadius(5);
    nameLabel = ShopLabel("", donate::Bold(11));
    nameLabel->setClipsToBounds(true);
    contentView().addSubview(backView);
    contentView().addSubview(nameLabel);
}

void VipCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    backView->setFrame(b);
    nameLabel->setFrame({b.minX() + 8, b.minY(), b.width() - 16, b.height()});
}

KitCell::KitCell(const std::string& reuseIdentifier) : VipCell(reuseIdentifier)
{
    nameLabel->setTextAlignment(ui::TextAlignment::Left);
}
