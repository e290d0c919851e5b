// The product card (see CardCollectionCell.h).
//  1. badges  2. creation and layout  3. configure, shared part  4. tap and reuse

#include "app/screens/donate/CardCollectionCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/PaymentPopUps.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {

std::shared_ptr<ui::Label> CardLabel(Color text, std::optional<Color> background, const ui::Font& font)
{
    auto l = ui::make<ui::Label>();
    l->setTextColor(text);
    if (background)
        l->setBackgroundColor(*background);
    l->setFont(font);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

void StackHalves(ui::View& host, ui::View& top, ui::View& bottom)
{
    const double w = host.bounds().width(), h = host.bounds().height();
    top.setFrame({0, 0, w, h / 2});
    bottom.setFrame({0, h / 2, w, h / 2});
}

}  // namespace

// ---- 1. Badges ---------------------------------------------------------------------------

LimitsView::LimitsView()
{
    lostLabel = CardLabel(Color::white(), donate::kPureRed, donate::Bold(11));
    lostLabel->setText(ui::Uppercased("Осталось"));
    lostLabelText = CardLabel(Color::black(), Color::white(), donate::Bold(11));
    addSubview(lostLabel);
    addSubview(lostLabelText);
}

void LimitsView::layoutSubviews() { StackHalves(*this, *lostLabel, *lostLabelText); }

// ---- 2. Creation and layout -----------------------------------------------------------------

CardCollectionCell::CardCollectionCell()
{
    size = donate::LayoutClass(*this);
    const bool tablet = size == 2;
    upperLabel = CardLabel(Color::black(), std::nullopt, donate::Bold(tablet ? 17 : 11));
    upperView = donate::RibbonPlate(upperLabel);
    overView = ui::make<ui::View>();
    overView->layer().setCornerRadius(12.5);
    mainLabel = CardLabel(Color::white(), std::nullopt, donate::Bold(tablet ? 15 : 12));
    anotherLabel = CardLabel(Color::white(), std::nullopt, ui::Font::named("Montserrat-Regular", tablet ? 15 : 11));
    anotherLabel->setNumberOfLines(2);
    anotherLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    oldPriceLabel = CardLabel(donate::kGrey, std::nullopt, donate::Bold(15));
    newPriceLabel = CardLabel(Color::white(), std::nullopt, donate::Bold(15));
    iconView = ui::make<ui::ImageView>();
    iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    textLabel = CardLabel(Color::white(), std::nullopt, donate::Bold(tablet ? 15 : 11));
    attributedLabel = CardLabel(donate::kGrey, std::nullopt, donate::Bold(11));
    attributedLabel->setHidden(true);
    redButton = ui::make<RedDonateButton>();
    redButton->setTitleColor(Color::white());
    redButton->titleLabel().setFont(donate::Bold(tablet ? 15 : 11));
    redButton->titleLabel().setAdjustsFontSizeToFitWidth(true);  // a narrow card's button
    redButton->layer().setCornerRadius(tablet ? 10 : 7);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { didButtonTapped(); });
    stockLabel = CardLabel(Color::black(), donate::kGold, donate::Bold(12));
    newLabel = CardLabel(Color::white(), donate::kRed, donate::Bold(13));
    newLabel->setText("NEW");
    saleView = ui::make<SaleView>();
    limitsView = ui::make<LimitsView>();
    for (ui::View* badge : {static_cast<ui::View*>(stockLabel.get()), static_cast<ui::View*>(newLabel.get()),
                            static_cast<ui::View*>(saleView.get()), static_cast<ui::View*>(limitsView.get())}) {
        badge->setClipsToBounds(true);
        badge->layer().setCornerRadius(3);
        badge->setHidden(true);
    }
    setupViews();
}

void CardCollectionCell::setupViews()
{
    layer().setCornerRadius(12.5);
    setClipsToBounds(false);
    contentView().setClipsToBounds(false);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{overView, upperView, mainLabel, anotherLabel, iconView,
                                                          oldPriceLabel, newPriceLabel, textLabel, attributedLabel,
                                                          redButton, newLabel, saleView, stockLabel, limitsView})
        contentView().addSubview(v);
}

void CardCollectionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const double W = contentView().bounds().width(), H = contentView().bounds().height();
    const bool tablet = size == 2;
    overView->setFrame({0, 5, W, H - 5});
    donate::PlaceRibbon(*upperView, *upperLabel, {0, 0, W, 0.1172 * H});
    const double titleTop = tablet ? upperView->frame().maxY() - 5 : upperView->frame().maxY() + 1;
    // The sale badge stands on the title's line inside the card's right edge: the title
    // keeps to the room left of it, a gap the width of a space or more between its letters
    // and "АКЦИЯ".
    const ui::Size badge = tablet ? ui::Size{70, 40} : ui::Size{40, 20};
    const double badgeX = W - (tablet ? 10 : 3) - badge.width;
    constexpr double kTitleGap = 6;
    const double titleX = saleView->isHidden() ? 0 : W - badgeX - badge.width;
    const double titleEnd = saleView->isHidden() ? W : badgeX - kTitleGap;
    // The title keeps its size, so that the cards of a row read alike: one of words too long
    // for its line takes a second one, the card giving it the height its lines need.
    const double titleWidth = std::max(0.0, titleEnd - titleX);
    const ui::AttributedString title(mainLabel->text());
    // A single word is never broken: it stays on its line and shrinks.
    const bool words = mainLabel->text().find(' ') != std::string::npos;
    const int titleLines = words && ui::MeasureText(title, mainLabel->font(), 0, 1).width > titleWidth ? 2 : 1;
    mainLabel->setNumberOfLines(titleLines);
    const double titleHeight = std::max(
        0.0905 * H,
        std::ceil(ui::MeasureText(title, mainLabel->font(), titleWidth, titleLines, ui::LineBreakMode::WordWrap).height));
    mainLabel->setFrame({titleX, titleTop, titleWidth, titleHeight});
    // The name keeps its size: one too long for its line takes a second one below it.
    double lineTop = tablet ? mainLabel->frame().maxY() - 5 : mainLabel->frame().maxY() + 2.5;
    const double nameWidth = W - 20;
    const ui::Size nameSize = ui::MeasureText(ui::AttributedString(anotherLabel->text()), anotherLabel->font(),
                                              nameWidth, 2, ui::LineBreakMode::WordWrap);
    const double nameHeight = std::max(0.0688 * H, nameSize.height);
    saleView->setFrame({badgeX, upperView->frame().maxY() + 5, badge.width, badge.height});
    // Centred, a name whose letters come within the title's gap of the sale badge's column
    // on the badge's rows (the badge reaches lower than a short card's title) goes below the
    // badge. Trailing spaces take part in the centring but draw nothing.
    const std::string& nameText = anotherLabel->text();
    const double trimmedWidth =
        ui::MeasureText(ui::AttributedString(nameText.substr(0, nameText.find_last_not_of(' ') + 1)),
                        anotherLabel->font(), nameWidth, 2, ui::LineBreakMode::WordWrap)
            .width;
    const double lettersEnd = W / 2 + std::min(nameWidth, nameSize.width) / 2 - (nameSize.width - trimmedWidth);
    if (!saleView->isHidden() && lineTop < saleView->frame().maxY() && lettersEnd > badgeX - kTitleGap)
        lineTop = saleView->frame().maxY() + 2.5;
    anotherLabel->setFrame({10, lineTop, nameWidth, nameHeight});
    // The discount stands under the sale badge, clear of the name's lines.
    const double stockHeight = tablet ? 25 : badge.height;
    const double stockTop = std::max(saleView->frame().maxY() + 15, anotherLabel->frame().maxY() + 4);
    stockLabel->setFrame({badgeX, stockTop, badge.width, stockHeight});
    // A two-line title pushes the discount down: the picture then starts below it.
    const ui::Rect iconFrame{0.1 * W, H / 2 + 15 - 0.25 * H, 0.8 * W, 0.5 * H};
    iconView->setFrame(iconFrame);
    if (titleLines == 2 && !stockLabel->isHidden()) {
        const double top = std::max(iconFrame.minY(), stockTop + stockHeight + 2);
        iconView->setFrame({iconFrame.minX(), top, iconFrame.width(), std::max(0.0, iconFrame.maxY() - top)});
    }
    const double below = iconView->frame().maxY(), priceHeight = 0.0588 * H;
    // On a narrow card the two prices share the width, each a half less the margins and a
    // gap.
    const double priceWidth = 0.3412 * W < 40 ? W / 2 - 12 : 0.3412 * W;
    oldPriceLabel->setFrame({7.5, below, priceWidth, priceHeight});
    newPriceLabel->setFrame({W - 11.75 - priceWidth, below, priceWidth, priceHeight});
    textLabel->setFrame({0.1 * W, below, 0.8 * W, priceHeight});
    attributedLabel->setFrame(textLabel->frame());
    const double buttonWidth = 0.8139 * W, buttonHeight = 0.175 * H;
    redButton->setFrame({(W - buttonWidth) / 2, H - buttonHeight / 2, buttonWidth, buttonHeight});
    if (tablet)
        newLabel->setFrame({W - 5, -badge.height / 2, badge.width, badge.height});
    else
        newLabel->setFrame({W - badge.width / 2, 5 - badge.height / 2, badge.width, badge.height});
    // "ОСТАЛОСЬ" takes more width than the other badges' words: at least its width at the
    // least readable size, and some room about it.
    const double lostWidth =
        ui::MeasureText(ui::AttributedString(limitsView->lostLabel->text()),
                        limitsView->lostLabel->font().withSize(ui::LeastReadableFontSize(*this)), 0, 1)
            .width;
    const double limitsWidth = std::min(W, tablet ? badge.width : std::max(50.0, std::ceil(lostWidth) + 6));
    // On the card, near its left edge: past it the badge would lie under the card beside.
    // Its foot stands above the price lines under the picture (the struck-out old price
    // starts at that edge), over the picture's corner.
    const double limitsTop = std::min(H - 30 - badge.height, below - 2 - badge.height);
    limitsView->setFrame({std::min(5.0, W - limitsWidth), limitsTop, limitsWidth, badge.height});
}

// ---- 3. Configure, shared part ----------------------------------------------------------------

std::string CardCollectionCell::timeLeftText(std::optional<int64_t> seconds)
{
    if (!seconds)
        return "";
    const int64_t s = *seconds;
    const int64_t hours = s / 3600, minutes = (s % 3600) / 60;
    const std::string h = (s <= 35999 ? "0" : "") + std::to_string(hours);
    const std::string m = (s % 3600 <= 599 ? "0" : "") + std::to_string(minutes);
    return h + ":" + m;
}

void CardCollectionCell::configure()
{
    setBackgroundColor(donate::kCardEdge);
    overView->setBackgroundColor(donate::kSlate);
    if (!item) {
        if (product)
            configureProductCard(*product);
        return;
    }
    const launcher::Donate_Items& entry = *item;
    newLabel->setHidden(!(entry.isNew && *entry.isNew != 0));
    upperView->setHidden(!entry.upTag);
    if (entry.upTag) {
        const int64_t tag = *entry.upTag;
        upperLabel->setText(tag == 0 ? "ПОПУЛЯРНО" : tag == 1 ? "ЛИДЕР ПРОДАЖ" : tag == 2 ? "ЭКОНОМИЯ" : "");
    }
    // A sale the server gave no time for (none, or 0: over) shows no time badge.
    const bool timed = entry.timeLeft && *entry.timeLeft > 0;
    saleView->setHidden(!timed || !entry.salePercent);
    if (timed)
        saleView->saleTimeLeftLabel->setText(timeLeftText(entry.timeLeft));
    limitsView->setHidden(!entry.countLeft);
    if (entry.countLeft)
        limitsView->lostLabelText->setText(std::to_string(*entry.countLeft) + " ШТ.");
    if (!entry.salePercent) {
        attributedLabel->setHidden(true);
        stockLabel->setHidden(true);
        textLabel->setHidden(false);
    } else {
        textLabel->setHidden(true);
        attributedLabel->setHidden(false);
        stockLabel->setHidden(false);
        stockLabel->setText("-" + std::to_string(*entry.salePercent) + "%");
    }
    switch (entry.type.value_or(0)) {
    case 1: configureClassCard(entry); break;
    case 2: configureCharacterCard(entry); break;
    case 3: configureKitCard(entry); break;
    case 5: configureScaledImageCard(entry); break;
    case 6: configureImageCard(entry); break;
    case 7: configureVehicleCard(entry); break;
    case 9: configureVipPlanCard(entry); break;
    case 11: configureModelCard(entry); break;
    default:
        // The money-packs page's first card has no kind of its own.
        if (entry.internalId == 175) {
            configureImageCard(entry);
            showTitleInsteadOfPrice("ПРИОБРЕСТИ");
        }
        break;
    }
    setNeedsLayout();  // the title's room follows the sale badge
}

// ---- 4. Tap and reuse ------------------------------------------------------------------------

void CardCollectionCell::didButtonTapped()
{
    const std::shared_ptr<CardButtonDelegate> screen = delegate.lock();
    if (!screen)
        return;
    if (!item) {
        if (!product)
            return;
        screen->chooseWayPopUp().product = product;
        screen->showChooseWayPopUp();
        return;
    }
    screen->openCard(item, fromStock, std::nullopt);
}

void CardCollectionCell::prepareForReuse()
{
    upperView->setHidden(true);
    upperLabel->setText("");
    mainLabel->setText("");
    anotherLabel->setText("");
    newLabel->setHidden(true);
    stockLabel->setHidden(true);
    stockLabel->setText("");
    oldPriceLabel->setText("");
    textLabel->setText("");
    newPriceLabel->setText("");
    iconView->setImage(nullptr);
    iconView->layer().setTransform(ui::Transform3D::identity());
    saleView->setHidden(true);
    saleView->saleTimeLeftLabel->setText("");
    redButton->setTitle(std::string());
    redButton->priceLabel->setText("");
    redButton->buyView->setHidden(true);
    attributedLabel->setAttributedText(std::nullopt);
    attributedLabel->setText("");
    oldPriceLabel->setHidden(true);
    newPriceLabel->setHidden(true);
    textLabel->setTextColor(Color::white());
    limitsView->setHidden(true);
}
