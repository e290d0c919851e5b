// The VIP and set pages (see PackagePages.h).
//  1. what both pages share  2. the VIP page  3. the set page

#include "app/screens/donate/PackagePages.h"

#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/ShopCards.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using launcher::Donate_Items;
using ui::Color;

namespace {

// Tag 3 marks the set page's table and tag 4 the VIP page's. Rows cannot be selected, so the
// buttons are the page's only tap targets.
std::shared_ptr<ui::TableView> PackageTable(int tag)
{
    auto t = ui::make<ui::TableView>();
    t->setBackgroundColor(donate::kDarkCard);
    t->allowsSelection = false;
    t->layer().setCornerRadius(7.5);
    // The rows paint their own background, so without clipping they would cover the rounded
    // corners.
    t->setClipsToBounds(true);
    t->setTag(tag);
    return t;
}

std::shared_ptr<ui::Label> PackageTitle()
{
    auto l = ui::make<ui::Label>();
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setFont(donate::Bold(17.5));
    return l;
}

std::shared_ptr<ui::Button> PackageBackButton()
{
    auto b = ui::make<ui::Button>();
    b->setImage(ui::Image::named("backButtonView"));
    return b;
}

// The price text stays unset here. showPrice() writes it once the page has an item.
std::shared_ptr<RedDonateButton> PackageBuyButton()
{
    auto b = ui::make<RedDonateButton>();
    b->layer().setCornerRadius(7);
    b->priceLabel->setFont(donate::Bold(17));
    return b;
}

// "НАБОР " in white, then `name` in the colour.
ui::AttributedString PackageTitleText(const std::string& name, Color colour)
{
    // Both runs use the same font, so only the colour sets the name apart. The name goes in as
    // given, and callers uppercase it first.
    ui::AttributedString text("НАБОР ", ui::TextAttributes(donate::Bold(17.5), Color::white()));
    text.append(name, ui::TextAttributes(donate::Bold(17.5), colour));
    return text;
}

// The text without its first `count` characters.
std::string DropCharacters(const std::string& text, std::size_t count)
{
    // `at` counts bytes while `dropped` counts UTF-8 characters. Each step passes one lead byte
    // and then its continuation bytes (those of the form 10xxxxxx), so a two-byte Cyrillic letter
    // counts once: dropping 8 such letters moves `at` by 16. Cutting at a plain byte offset could
    // split a letter.
    std::size_t at = 0;
    for (std::size_t dropped = 0; at < text.size() && dropped < count; ++dropped) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    // When the text has `count` characters or fewer, `at` equals its size and the result is an
    // empty string. It can't pass the size, which would make substr throw.
    return text.substr(at);
}

}  // namespace

// ---- 1. What both pages share -----------------------------------------------------------------

PackagePage::PackagePage(std::shared_ptr<ui::TableView> table, std::shared_ptr<ui::Label> title,
                         std::shared_ptr<ui::ImageView> picture, std::shared_ptr<ui::Button> back,
                         std::shared_ptr<RedDonateButton> buy, const char* cellIdentifier, double headerHeight)
    : table_(std::move(table)),
      title_(std::move(title)),
      picture_(std::move(picture)),
      back_(std::move(back)),
      buy_(std::move(buy)),
      headerHeight_(headerHeight)
{
    // Hidden until showPrice() finds a sale, so a page not yet configured shows no empty
    // struck-out price.
    oldPriceLabel = ui::make<ui::Label>();
    oldPriceLabel->setTextAlignment(ui::TextAlignment::Center);
    oldPriceLabel->setAdjustsFontSizeToFitWidth(true);
    oldPriceLabel->setTextColor(donate::kGrey);
    oldPriceLabel->setHidden(true);
    picture_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Copied into a string because the factory below keeps it after this constructor returns.
    const std::string identifier = cellIdentifier;
    // The identifier decides the cell class, and both cellForRow methods static_cast to that class
    // without a check. A new identifier therefore needs its own branch here, or its cells would be
    // built as VipCell.
    table_->registerCell(identifier, [identifier](const std::string&) -> std::shared_ptr<ui::TableViewCell> {
        if (identifier == "KitCell")
            return std::make_shared<KitCell>();
        return std::make_shared<VipCell>();
    });
    // The handler captures a plain `this`. A shared pointer would make the page and its own button
    // keep each other alive.
    buy_->addAction(ui::kTouchUpInside, [this](ui::Control&) { buyTapped(); });
    // The old price is added after the picture because on the VIP page their frames overlap by 10
    // points and the price has to stay on top.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             back_, table_, title_, picture_, oldPriceLabel, buy_})
        addSubview(v);
}

void PackagePage::attachTable()
{
    table_->setDataSource(this);
    table_->setTableDelegate(this);
}

// The count is read live from the derived page's list. Neither configure() reloads the table, so
// code that replaces the list has to do that itself.
int PackagePage::numberOfRows(ui::TableView&, int) { return static_cast<int>(contents().size()); }

double PackagePage::heightForRow(ui::TableView&, ui::IndexPath)
{
    return traitCollection().vertical == ui::SizeClass::Compact ? 30 : 40;
}

double PackagePage::heightForHeader(ui::TableView&, int) { return headerHeight_; }

std::shared_ptr<ui::View> PackagePage::viewForHeader(ui::TableView&, int)
{
    auto header = ui::make<ui::Label>();
    header->setText("СОСТАВ НАБОРА");
    header->setFont(donate::Bold(18));
    header->setTextAlignment(ui::TextAlignment::Center);
    header->setAdjustsFontSizeToFitWidth(true);
    header->setTextColor(Color::white());
    header->setBackgroundColor(donate::kDarkCard);
    return header;
}

// Reads `item` without a check, so callers must make sure it is set. Both configure() methods
// return early when it is empty.
void PackagePage::showPrice()
{
    if (item->rubles)
        return;  // the pages write prices in the premium currency only
    buy_->priceLabel->setText(donate::PriceText(donate::CurrentPrice(*item), "KC"));
    // The page is reused for one package after another, so a price left struck out by an earlier
    // sale has to be hidden again.
    if (!item->salePercent) {
        oldPriceLabel->setHidden(true);
        return;
    }
    oldPriceLabel->setAttributedText(
        donate::CrossedOut(donate::PriceText(item->basePrice, "KC"), donate::Bold(17), donate::kGrey));
    oldPriceLabel->setHidden(false);
}

// Locking the delegate keeps the screen alive during the call, and a tap with no item or no screen
// left does nothing. The screen receives a reference to the page's own `item`, so it must copy the
// package if it needs it after `item` changes.
void PackagePage::buyTapped()
{
    const std::shared_ptr<PackagePageDelegate> screen = delegate.lock();
    if (!item || !screen)
        return;
    screen->confirmPackage(*item);
}

// ---- 2. The VIP page -----------------------------------------------------------------------------

VipView::VipView()
    : PackagePage(PackageTable(4), PackageTitle(), ui::make<ui::ImageView>(), PackageBackButton(), PackageBuyButton(),
                  "VipCell", 20)
{
    // These names share the objects held by the base class. Pointing one of them at another view
    // would leave the base still working on the old one.
    vipTable = table_;
    vipTitleLabel = title_;
    vipTitleLabel->setAdjustsFontSizeToFitWidth(true);
    vipView = picture_;
    vipBackButton = back_;
    vipRedButton = buy_;
    vipBackButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { vipBackButtonTapped(); });
    // Has to exist before attachTable(), since scrollViewDidScroll() dereferences it without a
    // check.
    vipViewIndicator = ui::make<CustomScrollIndicator>();
    vipViewIndicator->setBackgroundColor(Color::rgb(37, 39, 54));
    attachTable();
}

void VipView::layoutSubviews()
{
    // Each frame is derived from the ones before it: back button, title, picture, buy button, old
    // price. Only the table stands apart, so the order of these steps matters.
    const double W = bounds().width(), H = bounds().height();
    vipBackButton->setFrame({38, 0, 0.04896 * W, 0.13 * H});
    vipTable->setFrame({W - 20 - 0.45 * W, 0, 0.45 * W, 285});
    vipTitleLabel->setFrame({vipBackButton->frame().maxX() + 20, vipBackButton->frame().midY() - 20, 0.35 * W, 40});
    const double pw = 0.3 * W;
    vipView->setFrame({vipTitleLabel->frame().midX() - pw / 2, vipTitleLabel->frame().maxY() + 10, pw, 0.6 * H});
    // With H = 400 the picture ends at 296 and `top` is 316. The table's foot at 285 would give a
    // height of -31, so the minimum of 40 applies.
    const double bw = 0.2 * W, top = vipView->frame().maxY() + 20;
    // Down to the table's foot, and at least 40 high where a tall screen puts it below that.
    const double buttonH = std::max(vipTable->frame().maxY() - top, std::min(40.0, H - top));
    vipRedButton->setFrame({vipView->frame().midX() - bw / 2, top, bw, std::max(0.0, buttonH)});
    // The label runs from 10 above the picture's lower edge to 10 above the button, which makes it
    // 20 high.
    const double oldTop = vipView->frame().maxY() - 10;
    oldPriceLabel->setFrame({vipRedButton->frame().minX(), oldTop, bw, std::max(0.0, top - 10 - oldTop)});
}

void VipView::configure()
{
    if (!item || !item->desc)
        return;
    // The first 8 characters of the description are cut and the rest follows the white prefix:
    // "abcdefghGold" gives "НАБОР GOLD".
    vipTitleLabel->setAttributedText(PackageTitleText(ui::Uppercased(DropCharacters(*item->desc, 8)),
                                                      donate::kSystemYellow));
    // A plan without a picture shows none rather than the last plan's.
    vipView->setImage(item->imageId ? ui::Image::named(*item->imageId) : nullptr);
    // Narrows the picture to 80% of its width at full height. The transform is replaced and not
    // multiplied, so configuring the page again doesn't shrink it further.
    vipView->layer().setTransform(ui::Transform3D::scale(0.8, 1, 0.8));
    showPrice();
}

std::shared_ptr<ui::TableViewCell> VipView::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<VipCell>(table.dequeueReusableCell("VipCell", indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row beyond the list gives a blank name instead of an out-of-range read. The text is set
    // even then, because a reused cell still carries its former one.
    const std::optional<std::string> header = row < currentVipArray.size() ? currentVipArray[row].header : std::nullopt;
    cell->nameLabel->setText(header ? ui::Uppercased(*header) : "");
    cell->setBackgroundColor(donate::kDarkCard);
    return cell;
}

void VipView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    UIScrollView::updateCustomScrollIndicator(scrollView, *vipViewIndicator);
}

void VipView::vipBackButtonTapped()
{
    const std::shared_ptr<PackagePageDelegate> screen = delegate.lock();
    if (!screen)
        return;
    // A page opened from the special offers returns there and takes the back button away.
    // Otherwise the list of plans comes back.
    if (type != 0) {
        screen->chooseUpCategory(0);
        screen->removeBackButton();
        return;
    }
    screen->closeVipView();
}

// ---- 3. The set page ------------------------------------------------------------------------------

KitView::KitView()
    : PackagePage(PackageTable(3), PackageTitle(), ui::make<ui::ImageView>(ui::Image::named("kitView")),
                  PackageBackButton(), PackageBuyButton(), "KitCell", 30)
{
    kitTable = table_;
    // The table is sized for its contents. In the compact layout 150 holds the 30 header and four
    // rows of 30, and in the other one 210 holds the header and four rows of 40 with 20 to spare.
    kitTable->setScrollEnabled(false);
    kitTitleLabel = title_;
    kitView = picture_;
    kitBackButton = back_;
    kitRedButton = buy_;
    kitBackButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { kitBackButtonTapped(); });
    attachTable();
}

void KitView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    kitBackButton->setFrame({38, 0, 0.04896 * W, 0.13 * H});
    const double tableHeight = traitCollection().vertical == ui::SizeClass::Compact ? 150 : 210;
    kitTable->setFrame({W - 20 - 0.45 * W, (H - tableHeight) / 2, 0.45 * W, tableHeight});
    kitTitleLabel->setFrame({kitBackButton->frame().maxX() + 20, kitBackButton->frame().midY() - 20, 0.35 * W, 40});
    const double pw = 0.3 * W;
    kitView->setFrame({kitTitleLabel->frame().midX() - pw / 2, kitTitleLabel->frame().maxY() + 30, pw, 0.5 * H});
    const double bw = 0.2 * W, top = kitView->frame().maxY() + 30;
    kitRedButton->setFrame({kitView->frame().midX() - bw / 2, top, bw, 0.13 * H});
    // Fills exactly the gap of 30 left between the picture and the button.
    oldPriceLabel->setFrame({kitRedButton->frame().minX(), kitView->frame().maxY(), bw, 30});
}

void KitView::configure()
{
    if (!item || !item->header)
        return;
    kitTitleLabel->setAttributedText(PackageTitleText(ui::Uppercased(*item->header), donate::kSystemRed));
    if (!item->imageId)
        return;
    kitView->setImage(ui::Image::named(*item->imageId));
    showPrice();
}

std::shared_ptr<ui::TableViewCell> KitView::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<KitCell>(table.dequeueReusableCell("KitCell", indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    std::string text;
    if (row < currentKitArray.size()) {
        const Donate_Items& entry = currentKitArray[row];
        if (row == 0) {
            // The iOS text wins whenever it is present, even if empty; the general one is used
            // only when it is absent. For type 7 the subheader is appended the same way, so header
            // "A" with subheader "B" reads "A B". Later rows use the general header alone.
            text = (entry.header_ios ? entry.header_ios : entry.header).value_or("");
            if (entry.type == 7)
                text += " " + (entry.subheader_ios ? entry.subheader_ios : entry.subheader).value_or("");
        } else {
            text = entry.header.value_or("");
        }
    }
    cell->setBackgroundColor(donate::kDarkCard);
    cell->nameLabel->setText(ui::Uppercased(text));
    return cell;
}

void KitView::kitBackButtonTapped()
{
    // Cleared before the delegate is checked, so the list is emptied even when the screen is gone.
    // If the table still asks for an old row, the range check in cellForRow() gives it a blank
    // text.
    currentKitArray.clear();
    const std::shared_ptr<PackagePageDelegate> screen = delegate.lock();
    if (!screen)
        return;
    if (type != 0) {
        screen->chooseUpCategory(0);
        return;
    }
    screen->closeKitView();
}
