// The pass's rating page (see RatingView.h). A phone (compact height) has smaller fonts and
// rows; the rest of the layout scales with the page.

#include "app/screens/pass/RatingView.h"

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

using ui::Color;

namespace {

const Color kRatingCard = donate::kDarkCard;  // #38383D
const Color kList = donate::kSlate;     // #4D5877

std::shared_ptr<ui::Label> ShadowedLabel(const std::string& text, const ui::Font& font)
{
    // Shrinks to fit: a phone's narrow card would cut the line.
    auto l = donate::CentredLabel(text, font, Color::white());
    l->layer().setShadowColor(Color::black());
    l->layer().setShadowOpacity(1);
    // With no blur and full opacity the shadow is a hard black copy of the text, shifted by two
    // points each way.
    l->layer().setShadowRadius(0);
    l->layer().setShadowOffset({2, 2});
    return l;
}

ui::Rect Centred(double midX, double midY, double w, double h) { return {midX - w / 2, midY - h / 2, w, h}; }

// The height that keeps the picture's shape at the width; the fallback when it has none.
double InShapeHeight(const ui::ImageView& v, double width, double fallback)
{
    // A missing picture counts as a zero size, which leads to the fallback and avoids a division
    // by zero. A 600 by 200 picture at width 300 gets height 100.
    const ui::Size s = v.image() ? v.image()->size() : ui::Size{};
    return s.width > 0 && s.height > 0 ? width * s.height / s.width : fallback;
}

// The nick as a row shows it.
std::string ShownNick(const TopRating& player) { return "     " + player.name; }

}  // namespace

RatingRow::RatingRow(const std::string& reuseIdentifier) : RatingCell(reuseIdentifier)
{
    nick.setUp(*this, *nameLabel);
}

// The base class lays out first because the steps after it depend on the labels' frames:
// indentPoints measures the points against the bounds pointsLabel has just been given.
void RatingRow::layoutSubviews()
{
    RatingCell::layoutSubviews();
    nick.layOut();
    indentPoints();
}

void RatingRow::setPoints(std::string text)
{
    // Stored without the indent, so each new pass starts from the bare text and the spaces don't
    // pile up.
    points_ = std::move(text);
    // Indents at once for the current bounds and asks for a layout as well, since a cell may be
    // filled before it has its final size; layoutSubviews then repeats the fit.
    indentPoints();
    setNeedsLayout();
}

// Tries five spaces, then four, and so on down to none. If the text fits with three, the label is
// left with three.
void RatingRow::indentPoints()
{
    // The widest indent at which the points fit, shrunk no further than the least size.
    for (std::size_t spaces = 5;; --spaces) {
        pointsLabel->setText(std::string(spaces, ' ') + points_);
        // The zero test also ends the loop before the unsigned counter could wrap. With no spaces
        // left the text stays as it is, even if it doesn't fit.
        if (spaces == 0 || pointsLabel->textFitsBounds())
            return;
    }
}

// Builds the page and hooks up the table while topRatingPlayers is still empty, so the first
// reload shows no rows. After changing the list, its owner must reload the table.
RatingView::RatingView()
{
    ratingView = ui::make<ui::View>();
    ratingView->setBackgroundColor(kRatingCard);
    ratingView->layer().setCornerRadius(7.5);
    confetiView = ui::make<ui::ImageView>(ui::Image::named("confetiView"));
    // Fills the card in its own shape, cut at the card's rounded edges.
    confetiView->setContentMode(ui::ContentMode::ScaleAspectFill);
    confetiView->setClipsToBounds(true);
    confetiView->layer().setCornerRadius(7.5);
    lentochkaView = ui::make<ui::ImageView>(ui::Image::named("lentochkaView"));
    youTakeLabel = ShadowedLabel("ВЫ ЗАНИМАЕТЕ", donate::Bold(20));
    inRatingLabel = ShadowedLabel("В РЕЙТИНГЕ ИГРОКОВ СЕЗОНА", donate::Regular(15));
    placeLabel = donate::CentredLabel("", donate::Bold(20), Color::black());
    refreshButton = ui::make<CustomButtonWithWhiteGradient>();
    refreshButton->setTitle("ОБНОВИТЬ РЕЙТИНГ");
    refreshButton->setTitleColor(Color::white());
    refreshButton->titleLabel().setTextAlignment(ui::TextAlignment::Center);
    refreshButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    refreshButton->setBackgroundColor(donate::kRed);
    refreshButton->layer().setCornerRadius(7.5);
    headerView = donate::CentredLabel("ТОП 10 РЕЙТИНГА ИГРОКОВ СЕЗОНА", donate::Bold(17), Color::black(), donate::kGold);
    headerView->layer().setCornerRadius(7.5);
    headerView->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    headerView->setClipsToBounds(true);
    // Keeps the heading in front of the table it sits on. Its rounded top corners and the table's
    // rounded bottom ones make the two look like one panel.
    headerView->layer().setZPosition(1);
    ratingTableView = ui::make<ui::TableView>();
    ratingTableView->setBackgroundColor(kList);
    ratingTableView->layer().setCornerRadius(15);
    ratingTableView->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    ratingTableView->setClipsToBounds(true);
    ratingTableView->allowsSelection = false;
    ratingTableView->setBounces(false);
    ratingTableView->setTag(1);
    // The identifier must match the one cellForRow dequeues with.
    ratingTableView->registerCell<RatingRow>("RatingCell");
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             ratingView, confetiView, lentochkaView, youTakeLabel, inRatingLabel, placeLabel, refreshButton,
             ratingTableView, headerView})
        addSubview(v);
    // Created before the table gets its data source and delegate, because both cellForRow and
    // scrollViewDidScroll lead to code that dereferences it.
    indicator = ui::make<CustomScrollIndicator>();
    indicator->setBackgroundColor(kList);
    UIScrollView::pinIndicatorRight(*ratingTableView, *indicator, 0);
    // The table calls back into this view for rows and scrolling, so it must not be used once the
    // view is gone.
    ratingTableView->setDataSource(this);
    ratingTableView->setTableDelegate(this);
    ratingTableView->reloadData();
}

void RatingView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    // Any class other than 2 counts as compact; heightForRow makes the same test, and the two
    // should change together.
    const bool compact = donate::LayoutClass(*this) != 2;
    youTakeLabel->setFont(donate::Bold(compact ? 20 : 30));
    inRatingLabel->setFont(donate::Regular(compact ? 15 : 25));
    refreshButton->titleLabel().setFont(donate::Bold(compact ? 12 : 20));
    const double top = compact ? 0 : 20, bottom = compact ? 20 : 40;
    // With W = 1000 and H = 400 on a compact page the card starts at x = 39, is 389 wide and 380
    // high, and leaves 20 below it for the button's overhang.
    const ui::Rect card{39, top, 0.389 * W, std::max(0.0, H - bottom - top)};
    ratingView->setFrame(card);
    confetiView->setFrame(card);
    // The ribbon keeps its picture's shape: its height follows its width.
    const ui::Rect ribbon = Centred(card.midX(), card.midY(), 0.3 * W, InShapeHeight(*lentochkaView, 0.3 * W, 0.251 * H));
    lentochkaView->setFrame(ribbon);
    // The label's own height is subtracted too, so its lower edge, not its top, is 16 above the
    // ribbon. inRatingLabel mirrors this 16 below.
    youTakeLabel->setFrame({card.midX() - 0.126 * W, ribbon.minY() - 16 - 0.055 * H, 0.252 * W, 0.055 * H});
    inRatingLabel->setFrame({card.midX() - 0.182 * W, ribbon.maxY() + 16, 0.364 * W, 0.05 * H});
    placeLabel->setFrame(Centred(ribbon.midX(), ribbon.midY() - 3, 0.175 * W, 0.068 * H));
    // For H = 400 on a compact page the button is 60 high. Its centre would be at 376 but is held
    // at 370, so it ends exactly at the page's edge.
    const double buttonH = (compact ? 0.15 : 0.13) * H;
    // On the card's lower edge, but never past the page's.
    refreshButton->setFrame(Centred(card.midX(), std::min(card.maxY() - 4, H - buttonH / 2), 0.204 * W, buttonH));
    // The list takes what the card leaves: with W = 1000 the card ends at 428, so the list starts
    // at 443 and is 521.5 wide, with a right margin of 35.5.
    const double listX = card.maxX() + 15, listW = std::max(0.0, W - 35.5 - listX);
    headerView->setFrame({listX, card.minY(), listW, 35});
    // Starts right under the 35-point heading and ends level with the refresh button, so the
    // button's frame has to be set before this.
    ratingTableView->setFrame({listX, card.minY() + 35, listW,
                               std::max(0.0, refreshButton->frame().maxY() - card.minY() - 35)});
}

int RatingView::numberOfRows(ui::TableView&, int)
{
    // The view sets no limit of its own; the bound only keeps an absurd message finite.
    return static_cast<int>(std::min<std::size_t>(topRatingPlayers.size(), 1000));
}

double RatingView::heightForRow(ui::TableView&, ui::IndexPath)
{
    return donate::LayoutClass(*this) != 2 ? 35 : 60;
}

const char* RatingView::medalName(std::size_t row)
{
    static const char* const kMedals[] = {"firstPlaceRatingView", "secondPlaceRatingView", "thirdPlaceRatingView"};
    // The range check keeps the array lookup within its three entries.
    return row < 3 ? kMedals[row] : "anotherPlaceRatingView";
}

std::shared_ptr<ui::TableViewCell> RatingView::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    // Runs whenever the table asks for a row, so the indicator follows the content after a reload
    // without a separate call.
    updateIndicator();
    // The cast gives null if the table returns no cell or one of another type; a new row is made
    // then, so the code below can rely on having one.
    auto cell = std::dynamic_pointer_cast<RatingRow>(table.dequeueReusableCell("RatingCell", indexPath));
    if (!cell)
        cell = std::make_shared<RatingRow>("RatingCell");
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // topRatingPlayers is public and may shrink between the count and this call. Such a row is
    // returned unfilled rather than read past the end.
    if (row >= topRatingPlayers.size())
        return cell;
    std::vector<std::string> shown;
    shown.reserve(topRatingPlayers.size());
    for (const TopRating& player : topRatingPlayers)
        shown.push_back(ShownNick(player));
    // The one shared list is refreshed from topRatingPlayers before the row is attached to it, so
    // the common size is worked out from the current nicks.
    nicks_->setNicks(std::move(shown));
    // Goes through ShownNick like the list entries, since the leading spaces are part of the width
    // being measured.
    cell->nameLabel->setText(ShownNick(topRatingPlayers[row]));
    cell->nick.setList(nicks_);
    cell->setPoints(std::to_string(topRatingPlayers[row].points) + " очков");
    cell->setBackgroundColor(kList);
    cell->medalView->setImage(ui::Image::named(medalName(row)));
    return cell;
}

void RatingView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    UIScrollView::updateCustomScrollIndicator(scrollView, *indicator);
}

void RatingView::updateIndicator()
{
    // Content exactly as tall as the table counts as fitting, so there is nothing to scroll and
    // the indicator is hidden.
    const bool fits = ratingTableView->contentSize().height <= ratingTableView->frame().height();
    indicator->setHidden(fits);
    if (!fits)
        indicator->update(*ratingTableView);
}
