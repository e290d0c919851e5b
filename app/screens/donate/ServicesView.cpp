// The services page (see ServicesView.h).

#include "app/screens/donate/ServicesView.h"

#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/ShopCards.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Layer.h"

using launcher::Donate_Items;
using ui::Color;

namespace {

std::shared_ptr<ui::Label> CardLabel(double size, Color colour, int lines)
{
    auto l = ui::make<ui::Label>();
    l->setFont(donate::Bold(size));
    l->setTextColor(colour);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setNumberOfLines(lines);
    l->setAdjustsFontSizeToFitWidth(lines == 1);
    return l;
}

}  // namespace

ServiceCard::ServiceCard()
{
    setBackgroundColor(donate::kDarkCard);
    layer().setCornerRadius(12.5);
    setClipsToBounds(true);
    nameLabel = CardLabel(20, Color::white(), 1);
    descriptionLabel = CardLabel(13, Color::rgb(190, 190, 196), 0);
    oldPriceLabel = CardLabel(15, donate::kGrey, 1);
    buyButton = ui::make<RedDonateButton>();
    buyButton->layer().setCornerRadius(7);
    buyButton->priceLabel->setFont(donate::Bold(17));
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             nameLabel, descriptionLabel, oldPriceLabel, buyButton})
        addSubview(v);
    configure();
}

void ServiceCard::layoutSubviews()
{
    const ui::Rect b = bounds();
    nameLabel->setFrame({20, 24, b.width() - 40, 30});
    descriptionLabel->setFrame({24, 66, b.width() - 48, std::max(0.0, b.height() - 66 - 120)});
    oldPriceLabel->setFrame({20, b.height() - 112, b.width() - 40, 22});
    buyButton->setFrame({(b.width() - 220) / 2, b.height() - 80, 220, 52});
}

void ServiceCard::configure()
{
    buyButton->setHidden(!item);
    oldPriceLabel->setHidden(true);
    if (!item) {
        nameLabel->setText("");
        descriptionLabel->setText("");
        return;
    }
    nameLabel->setText(ui::Uppercased(item->header_ios.value_or(item->header.value_or(""))));
    const std::string desc = item->desc_ios.value_or(item->desc.value_or(item->subheader.value_or("")));
    descriptionLabel->setAttributedText(GUIHelper::coloredText(desc, "Montserrat-Bold", 13));
    buyButton->priceLabel->setText(donate::PriceText(donate::CurrentPrice(*item), donate::CurrencyMark(*item)));
    if (item->salePercent) {
        oldPriceLabel->setAttributedText(donate::CrossedOut(
            donate::PriceText(item->basePrice, donate::CurrencyMark(*item)), donate::Bold(15), donate::kGrey));
        oldPriceLabel->setHidden(false);
    }
}

ServicesView::ServicesView()
{
    serviceTable = ui::make<ui::TableView>();
    serviceTable->setBackgroundColor(donate::kDarkCard);
    serviceTable->layer().setCornerRadius(12.5);
    serviceTable->setClipsToBounds(true);
    serviceTable->setTag(5);
    serviceTable->registerCell<VipCell>("VipCell");
    serviceCard = ui::make<ServiceCard>();
    emptyLabel = CardLabel(15, Color::rgb(109, 109, 109), 0);
    emptyLabel->setText("УСЛУГИ ПОЯВЯТСЯ ПОЗЖЕ");
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{serviceTable, serviceCard, emptyLabel})
        addSubview(v);
    serviceCard->buyButton->addAction(ui::kTouchUpInside, [this](ui::Control&) {
        const std::shared_ptr<PackagePageDelegate> screen = delegate.lock();
        if (screen && serviceCard->item)
            screen->confirmPackage(*serviceCard->item);
    });
    serviceTable->setDataSource(this);
    serviceTable->setTableDelegate(this);
}

void ServicesView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double top = 24, bottom = 24, listWidth = std::min(360.0, 0.3 * b.width());
    const double height = std::max(0.0, b.height() - top - bottom);
    serviceTable->setFrame({70, top, listWidth, height});
    const double cardX = 70 + listWidth + 30;
    serviceCard->setFrame({cardX, top, std::max(0.0, b.width() - cardX - 70), height});
    emptyLabel->setFrame({0, b.height() / 2 - 20, b.width(), 40});
    const bool empty = currentServicesArray.empty();
    emptyLabel->setHidden(!empty);
    serviceTable->setHidden(empty);
    serviceCard->setHidden(empty);
}

int ServicesView::numberOfRows(ui::TableView&, int) { return static_cast<int>(currentServicesArray.size()); }

std::shared_ptr<ui::TableViewCell> ServicesView::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<VipCell>(table.dequeueReusableCell("VipCell", indexPath));
    if (!cell)
        cell = std::make_shared<VipCell>();
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    const bool chosen = serviceCard->item && row < currentServicesArray.size() &&
                        serviceCard->item->internalId == currentServicesArray[row].internalId;
    cell->backView->setBackgroundColor(chosen ? donate::kRed : Color::rgb(109, 109, 109));
    cell->nameLabel->setText(row < currentServicesArray.size()
                                 ? ui::Uppercased(currentServicesArray[row].header.value_or(""))
                                 : std::string());
    return cell;
}

void ServicesView::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= currentServicesArray.size())
        return;
    serviceCard->item = currentServicesArray[static_cast<std::size_t>(indexPath.row)];
    serviceCard->configure();
    table.reloadData();
}
