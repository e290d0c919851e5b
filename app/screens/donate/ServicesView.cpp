// The services page and its rows (see ServicesView.h).
//  1. the row  2. creation and layout  3. the list  4. the card's buy tap

#include "app/screens/donate/ServicesView.h"

#include <algorithm>
#include <cmath>

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using launcher::Donate_Items;
using ui::Color;

namespace {

// Plate colour of rows that are not selected, and the text colour of the empty-page message.
const Color kRowGrey = Color::rgb(109, 109, 109);  // #6D6D6D

std::shared_ptr<ui::Label> RowLabel(double size, ui::TextAlignment alignment, Color background, double radius)
{
    auto l = ui::make<ui::Label>();
    l->setFont(donate::Bold(size));
    l->setTextColor(Color::white());
    l->setTextAlignment(alignment);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setBackgroundColor(background);
    l->layer().setCornerRadius(radius);
    l->setClipsToBounds(true);
    return l;
}

}  // namespace

// ---- 1. The row ----------------------------------------------------------------------------------

ServiceCell::ServiceCell(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier)
{
    nameLabel = RowLabel(11, ui::TextAlignment::Left, kRowGrey, 7.5);
    priceLabel = RowLabel(11, ui::TextAlignment::Center, kRowGrey, 7.5);
    stockLabel = RowLabel(12, ui::TextAlignment::Center, donate::kRed, 3);
    stockLabel->setHidden(true);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{nameLabel, priceLabel, stockLabel})
        contentView().addSubview(v);
    // Runs with no item yet, so a new row starts blank; the three labels must exist by now.
    configure();
}

void ServiceCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    nameLabel->setFrame({12, 2, 0.7072087068 * w, std::max(0.0, h - 4)});
    // The price plate takes what the name leaves, ending 15 before the right edge. For w = 400 the
    // name spans 12 to about 294.9 and the price about 299.9 to 385.
    const double priceX = nameLabel->frame().maxX() + 5;
    priceLabel->setFrame({priceX, 2, std::max(0.0, w - 15 - priceX), std::max(0.0, h - 4)});
    // The discount stands on the price plate's corner above the price's letters, a point
    // clear of them, so that both read whole however narrow the plate; it holds its figure
    // at the least readable size, its right edge kept.
    constexpr double kBadgeHeight = 10;
    // The width is the figure's measured width rounded up, but at least 20: a measured 22.3 gives
    // 23, a measured 14 gives 20.
    const double badgeW = std::max(
        20.0, std::ceil(ui::MeasureText(ui::AttributedString(stockLabel->text()),
                                        stockLabel->font().withSize(ui::LeastReadableFontSize(*this)), 0, 1)
                            .width));
    // drawnTextRect is relative to the price label, so the label's own top is added to get a row
    // position. The badge then goes 11 above the letters, held between 0 and 2: letters at 12 give
    // 1, letters at 20 give 2, letters at 8 give 0.
    const double lettersTop = priceLabel->frame().minY() + priceLabel->drawnTextRect().minY();
    stockLabel->setFrame({priceLabel->frame().maxX() + 5 - badgeW, std::clamp(lettersTop - 1 - kBadgeHeight, 0.0, 2.0),
                          badgeW, kBadgeHeight});
}

void ServiceCell::configure()
{
    selectionStyle = ui::CellSelectionStyle::None;
    setBackgroundColor(donate::kDarkCard);
    // A service without a name shows an empty row rather than what the reused row held.
    if (!item || !item->header) {
        nameLabel->setText("");
        priceLabel->setText("");
        stockLabel->setHidden(true);
        return;
    }
    // The label is left-aligned with no inset of its own here; the leading spaces keep the name
    // off the plate's rounded edge.
    nameLabel->setText(ui::Uppercased("      " + *item->header));
    priceLabel->setText(donate::PriceText(item->basePrice, "KC"));
    stockLabel->setHidden(!item->salePercent);
    if (item->salePercent)
        stockLabel->setText("-" + std::to_string(*item->salePercent) + "%");
    setNeedsLayout();  // the discount stands above the price's letters, as wide as its figure
}

// The one place where the plates change colour. The table's select and deselect callbacks and
// prepareForReuse all come through here; the discount badge keeps its red in both states.
void ServiceCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    for (ui::Label* l : {nameLabel.get(), priceLabel.get()}) {
        l->setTextColor(selected ? Color::black() : Color::white());
        l->setBackgroundColor(selected ? donate::kGold : kRowGrey);
    }
}

// Name and price are not cleared here, because configure writes both on each of its paths. The
// selection colours are reset here, since configure does not touch them.
void ServiceCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    stockLabel->setHidden(true);
    stockLabel->setText("");
    setSelected(false);
}

// ---- 2. Creation and layout -------------------------------------------------------------------------

ServicesView::ServicesView()
{
    serviceCard = ui::make<ServiceCard>();
    serviceTable = ui::make<ui::TableView>();
    serviceTable->setBackgroundColor(donate::kDarkCard);
    serviceTable->layer().setCornerRadius(7.5);
    serviceTable->setClipsToBounds(true);
    serviceTable->setBounces(false);
    serviceTable->allowsMultipleSelection = false;
    // cellForRow dequeues under this same identifier, so the registration has to be in place
    // before the table asks for rows.
    serviceTable->registerCell<ServiceCell>(ServiceCell::kReuseIdentifier);
    headerView = ui::make<ui::Label>();
    headerView->setText(ui::Uppercased("список услуг"));
    headerView->setTextColor(Color::white());
    headerView->setFont(donate::Bold(17));
    headerView->setTextAlignment(ui::TextAlignment::Center);
    headerView->setAdjustsFontSizeToFitWidth(true);
    headerView->setBackgroundColor(donate::kDarkCard);
    headerView->layer().setCornerRadius(7.5);
    headerView->setClipsToBounds(true);
    indicator = ui::make<CustomScrollIndicator>();
    indicator->setBackgroundColor(donate::kSlate);
    emptyLabel = ui::make<ui::Label>();
    emptyLabel->setFont(donate::Bold(15));
    emptyLabel->setTextColor(kRowGrey);
    emptyLabel->setTextAlignment(ui::TextAlignment::Center);
    emptyLabel->setText("УСЛУГИ ПОЯВЯТСЯ ПОЗЖЕ");
    setup();
}

void ServicesView::setup()
{
    // The table gets plain pointers to this view, which can be done during construction; the
    // card's weak delegate cannot be set yet and waits for didMoveToSuperview.
    serviceTable->setDataSource(this);
    serviceTable->setTableDelegate(this);
    // The title is added after the table because the two overlap and the title has to cover the
    // table's top edge.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{serviceTable, headerView, serviceCard, emptyLabel})
        addSubview(v);
    UIScrollView::pinIndicatorRight(*serviceTable, *indicator, 0);
}

void ServicesView::didMoveToSuperview()
{
    // The size class and this view's owner are known only once it is placed; read once.
    if (!superview() || placed_)
        return;
    // Set before the rest so that later moves, including removal and re-adding, skip this setup.
    placed_ = true;
    // Anything other than Regular counts as compact, an unspecified class included.
    compact_ = traitCollection().vertical != ui::SizeClass::Regular;
    if (!compact_)
        serviceCard->upperLabel->setFont(donate::Bold(17));
    // shared_from_this works only once a shared_ptr owns the view, which is not yet so in the
    // constructor. The card keeps it as a weak_ptr; a strong one would make page and card own each
    // other.
    serviceCard->delegate = std::static_pointer_cast<ServicesView>(shared_from_this());
    // Row heights depend on compact_, which starts as true, so rows measured earlier at 30 may now
    // need 40.
    serviceTable->reloadData();
}

// In the compact layout card and list share their bottom line. For w = 800 and h = 400 the card
// spans 84.5 to 291 and ends at 363; the list starts at x = 321, is 438.5 wide, and its table runs
// from 55 to 363. In the regular layout the card takes the middle half of the height instead.
void ServicesView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    const double cardW = 0.258125 * w;
    if (compact_)
        serviceCard->setFrame({84.5, 28.5, cardW, std::max(0.0, h - 28.5 - 37)});
    else
        serviceCard->setFrame({84.5, h / 4, cardW, h / 2});
    const double listX = serviceCard->frame().maxX() + 30, listW = std::max(0.0, w - 40.5 - listX);
    headerView->setFrame({listX, 28.5, listW, 35});
    // The table starts 8.5 above the title's lower edge, a little more than its corner radius of
    // 7.5, so its rounded top corners are hidden behind the title.
    const double tableTop = headerView->frame().maxY() - 8.5;
    serviceTable->setFrame({listX, tableTop, listW, std::max(0.0, h - 37 - tableTop)});
    emptyLabel->setFrame({0, h / 2 - 20, w, 40});
    // The switch between the list and the empty message happens only during layout. After
    // currentServicesArray is filled or emptied, the view needs a layout pass as well as a table
    // reload.
    const bool empty = currentServicesArray.empty();
    emptyLabel->setHidden(!empty);
    for (ui::View* v : {static_cast<ui::View*>(serviceTable.get()), static_cast<ui::View*>(headerView.get()),
                        static_cast<ui::View*>(serviceCard.get())})
        v->setHidden(empty);
}

// ---- 3. The list -----------------------------------------------------------------------------------

int ServicesView::numberOfRows(ui::TableView&, int) { return static_cast<int>(currentServicesArray.size()); }

double ServicesView::heightForRow(ui::TableView&, ui::IndexPath) { return compact_ ? 30 : 40; }

std::shared_ptr<ui::TableViewCell> ServicesView::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCell(ServiceCell::kReuseIdentifier, indexPath);
    if (auto* row = dynamic_cast<ServiceCell*>(cell.get())) {
        const std::size_t r = static_cast<std::size_t>(indexPath.row);
        // A row past the end of the array gets no item, which configure turns into a blank row.
        row->item = r < currentServicesArray.size() ? std::optional(currentServicesArray[r]) : std::nullopt;
        row->configure();
    }
    // The scroll knob's share of its track equals the visible share of the content: content 600 in
    // a table 300 high with a 300 track gives a knob of 150. Testing content <= height first also
    // keeps a content height of 0 out of the division.
    const double content = table.contentSize().height, height = table.bounds().height();
    if (content <= height)
        indicator->setHidden(true);
    else if (indicator->scrollElementHeightConstraint)
        indicator->scrollElementHeightConstraint->setConstant(height / content * indicator->bounds().height());
    return cell;
}

void ServicesView::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto* row = dynamic_cast<ServiceCell*>(table.cellForRow(indexPath));
    // With no cell for the row the method ends here, and the card keeps the service it had.
    if (!row)
        return;
    row->setSelected(true);
    const std::size_t r = static_cast<std::size_t>(indexPath.row);
    if (r >= currentServicesArray.size())
        return;
    // The card takes its own copy, so later changes to the array reach it only when a row is
    // chosen again.
    serviceCard->item = currentServicesArray[r];
    serviceCard->configure();
}

void ServicesView::didDeselectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    // A row without a cell needs nothing done: prepareForReuse restores the unselected colours
    // before a cell serves again.
    if (auto* row = dynamic_cast<ServiceCell*>(table.cellForRow(indexPath)))
        row->setSelected(false);
}

void ServicesView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Scrolling moves the knob only; its length is set in cellForRow.
    if (&scrollView == serviceTable.get())
        UIScrollView::updateCustomScrollIndicator(*serviceTable, *indicator);
}

// ---- 4. The card's buy tap ---------------------------------------------------------------------------

void ServicesView::openService(const Donate_Items& service)
{
    // The chosen service is remembered here even if no delegate is left to receive it.
    item = service;
    if (auto d = delegate.lock())
        d->openCard(service);
}
