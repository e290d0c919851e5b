// The VIP set card and the kit row (see VipCards.h).

#include "app/screens/donate/VipCards.h"

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

VipCardCollectionCell::VipCardCollectionCell()
{
    layer().setCornerRadius(12.5);
    // Clipped until filled, so that an empty card shows no half button.
    setClipsToBounds(true);
    overView = ui::make<ui::View>();
    overView->layer().setCornerRadius(12.5);
    iconView = ui::make<ui::ImageView>();
    iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    upperLabel = donate::CentredLabel("", donate::Bold(15), Color::black());
    upperView = donate::RibbonPlate(upperLabel);
    mainLabel = donate::CentredLabel("", donate::Bold(12), Color::white());
    textLabel = donate::CentredLabel("", donate::Bold(10), Color::white());
    textLabel->setNumberOfLines(0);
    textLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    redButton = donate::PictureButton("", "littleRedButtonBackground", 12);
    redButton->setClipsToBounds(true);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { didVipButtonTapped(); });
    newLabel = donate::CentredLabel("NEW", donate::Bold(13), Color::white(), donate::kRed);
    newLabel->layer().setCornerRadius(3);
    newLabel->setHidden(true);
    stockLabel = donate::CentredLabel("", donate::Bold(12), Color::black(), donate::kGold);
    stockLabel->layer().setCornerRadius(3);
    stockLabel->setHidden(true);
    // The body goes in first so that the ribbon, button and badges draw over it; as its siblings
    // they are placed in the cell's coordinates, not the body's.
    contentView().addSubview(overView);
    overView->addSubview(iconView);
    overView->addSubview(mainLabel);
    overView->addSubview(textLabel);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{upperView, redButton, newLabel, stockLabel})
        contentView().addSubview(v);
}

void VipCardCollectionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    overView->setFrame({0, 3.5, w, std::max(0.0, h - 3.5)});
    donate::PlaceRibbon(*upperView, *upperLabel, {0, 0, w, 0.1171875 * h});
    // The body's parts in the body's coordinates (3.5 below the cell's top).
    const double iw = 0.7349081365 * w, ih = 0.505859375 * h;
    // The picture's centre lies 5 above the cell's middle: at h = 256 it is 129.5 high and starts
    // at 54.75 in the body, 58.25 in the cell.
    iconView->setFrame({(w - iw) / 2, h / 2 - 5 - ih / 2 - 3.5, iw, ih});
    // Reads the ribbon's frame, so PlaceRibbon has to run first.
    mainLabel->setFrame({0, upperView->frame().maxY() + 1 - 3.5, w, 0.110546875 * h});
    // The invitation wraps on as many lines as the room down to the button's top holds.
    const double bw = 0.8139107612 * w, bh = 0.175 * h;
    const double tw = 0.8523884514 * w, top = h - 10 - 0.29765625 * h - 3.5;
    // The text ends 2 above the button, or 10 above the cell's bottom once h is below about 91. At
    // h = 256 it runs from 166.3 to 228.1.
    const double bottom = std::min(h - 10, h - bh / 2 - 2) - 3.5;
    textLabel->setFrame({(w - tw) / 2, top, tw, std::max(0.0, bottom - top)});
    // Centred on the bottom edge, so its lower half hangs outside the cell and shows only while
    // clipping is off.
    redButton->setFrame({(w - bw) / 2, h - bh / 2, bw, bh});
    newLabel->setFrame({w + 10 - 40, -10, 40, 20});
    stockLabel->setFrame({w + 10 - 40, h / 2 - 20 - 10, 40, 20});
}

// The badges must be reset here because configure() never touches them; otherwise a reused cell
// would keep the last set's "NEW" or stock mark.
void VipCardCollectionCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    upperView->setHidden(true);
    upperLabel->setText("");
    newLabel->setHidden(true);
    stockLabel->setHidden(true);
    stockLabel->setText("");
    textLabel->setAttributedText(std::nullopt);
    textLabel->setText("");
    iconView->setImage(nullptr);
}

void VipCardCollectionCell::configure()
{
    // Without an item the card keeps its present look, and one never filled stays clipped.
    if (!item)
        return;
    // The button's lower half and the badges reach past the bounds, so clipping has to end once
    // there is something to show.
    setClipsToBounds(false);
    setBackgroundColor(donate::kCardEdge);
    overView->setBackgroundColor(donate::kSlate);
    redButton->setTitle("СМОТРЕТЬ");
    // A set without a name or a picture shows neither rather than the last set's.
    const std::string name = item->header ? ui::Uppercased(*item->header) : "";
    mainLabel->setText(name);
    // Two runs in one label: the invitation in white, then the name in yellow. An empty name
    // leaves the invitation alone.
    ui::AttributedString line("ПОСМОТРИ ЧТО ВКЛЮЧАЕТ В СЕБЯ НАБОР ",
                              ui::TextAttributes(donate::Bold(10), Color::white()));
    line.append(name, ui::TextAttributes(donate::Bold(10), donate::kSystemYellow));
    textLabel->setAttributedText(line);
    iconView->setImage(item->imageId ? ui::Image::named(*item->imageId) : nullptr);
    // Set both ways on each fill, so a set without a tag also hides a ribbon that an earlier one
    // showed.
    upperView->setHidden(!item->upTag);
    if (item->upTag)
        upperLabel->setText(donate::UpTagText(*item->upTag));
}

void VipCardCollectionCell::didVipButtonTapped()
{
    // The delegate is held weakly and locked for the length of the call; if it is gone, or no item
    // is set, the tap does nothing.
    auto d = delegate.lock();
    if (item && d)
        d->showVipPlans(item->internalId);
}

KitCell::KitCell(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier)
{
    backView = ui::make<ui::View>();
    backView->setBackgroundColor(Color::rgb(109, 109, 109));
    backView->layer().setCornerRadius(5);
    nameLabel = donate::CentredLabel("", donate::Bold(11), Color::white());
    nameLabel->setTextAlignment(ui::TextAlignment::Left);
    nameLabel->setClipsToBounds(true);
    contentView().addSubview(backView);
    backView->addSubview(nameLabel);
}

void KitCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    // Insets of 2 above and below leave a gap of 4 between neighbouring rows. A row 300 wide gives
    // a strip of 268.
    backView->setFrame({12, 2, std::max(0.0, w - 12 - 20), std::max(0.0, h - 4)});
    // Placed in the strip's coordinates and sized from its new frame, so the strip comes first:
    // 268 wide gives a label of 253, with 10 free on the left and 5 on the right.
    nameLabel->setFrame({10, 0, std::max(0.0, backView->frame().width() - 15), backView->frame().height()});
}
