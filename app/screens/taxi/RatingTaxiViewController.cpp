// The taxi rating screen.
#include "app/screens/taxi/RatingTaxiViewController.h"

#include <algorithm>
#include <cmath>

#include "app/screens/taxi/TaxiArt.h"
#include "app/screens/taxi/TaxiLook.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;
using namespace taxilook;

// Shows a panel at the end of a taxi trip where the passenger gives one to five stars, may pick
// one of three tips, and confirms. The constructor builds the star and tip buttons and decodes the
// incoming JSON, so both are ready when viewDidLoad titles the tips and lays the panel out. Taps
// only change two values, the rating and the tip index, and closeView turns them into a single
// message to the game before it asks the router to remove the screen. A rating of -1 means none
// was given: tips are then ignored and a different message goes out.
std::optional<RatingTaxiViewController::IncomingRatingTaxiJSON> RatingTaxiViewController::IncomingRatingTaxiJSON::decode(
    const std::string& json)
{
    // A malformed message is logged and gives no value instead of an exception. viewDidLoad treats
    // that like an empty list of amounts, so the screen still opens.
    try {
        IncomingRatingTaxiJSON d;
        codable::Object::parse(json).get("p", d.p);
        return d;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: RatingTaxiViewController: %s\n", e.what());
        return std::nullopt;
    }
}

RatingTaxiViewController::RatingTaxiViewController(const std::string& json)
{
    dismissTouches = true;
    guiId = GUIID::DIALOG_TAXI_RATING;
    searchView = Named(ui::make<ui::View>(), "searchView");
    blurView = Named(ui::make<ui::View>(), "blurView");
    static const char* const starNames[5] = {"firstStarButton", "secondStarButton", "thirdStarButton",
                                             "foufthStarButton", "fifthStarButton"};
    // The slots are pointers to the members, in the same order as the names, so that one index
    // picks the name, the tag and the member to fill.
    std::shared_ptr<ui::Button>* starSlots[5] = {&firstStarButton, &secondStarButton, &thirdStarButton,
                                                 &foufthStarButton, &fifthStarButton};
    for (int k = 0; k < 5; ++k) {
        auto b = Named(IconButton("star"), starNames[k]);
        // chooseStars derives the rating from this zero-based tag: the third star has tag 2 and
        // gives 3 stars.
        b->setTag(k);
        // The action holds a plain pointer, since a shared pointer to the button inside its own
        // action would keep the button alive for good.
        ui::Button* raw = b.get();
        b->addAction(ui::kTouchUpInside, [this, raw](ui::Control&) { chooseStars(*raw); });
        *starSlots[k] = b;
    }
    static const char* const tipNames[3] = {"lowButton", "mediumButton", "highButton"};
    static const char* const tipTitles[3] = {"100₽", "500₽", "1000₽"};
    std::shared_ptr<ui::Button>* tipSlots[3] = {&lowButton, &mediumButton, &highButton};
    for (int k = 0; k < 3; ++k) {
        auto b = Named(ui::make<ui::Button>(), tipNames[k]);
        b->setTitle(std::string(tipTitles[k]));
        // The tag is the position in the row, not the amount. It is what closeView sends as the
        // tip, so it stays valid when viewDidLoad replaces the title.
        b->setTag(k);
        ui::Button* raw = b.get();
        b->addAction(ui::kTouchUpInside, [this, raw](ui::Control&) { choseTips(*raw); });
        *tipSlots[k] = b;
    }
    data = IncomingRatingTaxiJSON::decode(json);
}

// The order must match the tags, because chooseStars lights the first buttons of this array by
// index.
std::array<ui::Button*, 5> RatingTaxiViewController::starButtons() const
{
    return {firstStarButton.get(), secondStarButton.get(), thirdStarButton.get(), foufthStarButton.get(),
            fifthStarButton.get()};
}

// The order must match the incoming amounts: the first goes to lowButton, the third to highButton.
std::array<ui::Button*, 3> RatingTaxiViewController::tipButtons() const
{
    return {lowButton.get(), mediumButton.get(), highButton.get()};
}

void RatingTaxiViewController::viewDidLoad()
{
    ui::View& root = view();
    root.setName("RatingTaxiViewController");
    const ui::TraitCollection traits = root.traitCollection();
    const bool compact = traits.horizontal == ui::SizeClass::Compact && traits.vertical == ui::SizeClass::Compact;
    const bool bothRegular = traits.horizontal == ui::SizeClass::Regular && traits.vertical == ui::SizeClass::Regular;
    // The tips the server offers; a button without an amount keeps its own title (one
    // log line), so that a short list still leaves a usable screen.
    const std::array<ui::Button*, 3> tipsRow = tipButtons();
    // A failed decode and an empty list both count as zero offered amounts.
    const size_t offered = data ? data->p.size() : 0;
    if (offered < 3)
        DebugLog("[Debug]: RatingTaxiViewController: %zu tip amounts for 3 buttons\n", offered);
    // The loop stops at the shorter of the two: amounts after the third are ignored, and with 200
    // and 700 alone the row reads 200₽, 700₽, 1000₽.
    for (size_t k = 0; k < 3 && k < offered; ++k)
        tipsRow[k]->setTitle(std::to_string(data->p[k]) + "₽");
    for (ui::Button* b : tipsRow) {
        b->setBackgroundColor(Color::rgb(39, 39, 39));
        b->setTitleColor(Color::white());
        b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", compact ? 10 : 12.5));
        b->layer().setCornerRadius(10);
        b->layer().setMasksToBounds(true);
    }
    auto title = Named(ui::make<ui::Label>(), "titleLabel");
    const ui::Font regular = ui::Font::named("MullerRegular", 12.5), bold = ui::Font::named("Montserrat-Bold", 12.5);
    ui::AttributedString text("Поездка окончена, пожалуйста ", ui::TextAttributes(regular, Color::white()));
    text.append("оцените работу водителя", ui::TextAttributes(bold, Color::white()));
    // The label's font is its runs' size, so that they shrink no further than it may; a
    // panel too narrow for two lines at the least size takes a third.
    title->setFont(regular);
    title->setAttributedText(text);
    // The three lines here and the factor of 3 in titleLinesHeight belong together; change both or
    // the title's least height no longer fits its text.
    title->setNumberOfLines(3);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setLineBreakMode(ui::LineBreakMode::WordWrap);
    title->setAdjustsFontSizeToFitWidth(true);
    auto separator = Named(ui::make<ui::ImageView>(TaxiArt("line")), "lineView");
    okButton = Named(ui::make<ui::Button>(), "okButton");
    okButton->setBackgroundColor(kRed);
    okButton->setTitle(std::string("ОК"));
    okButton->setTitleColor(Color::white());
    okButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 12.5));
    okButton->layer().setCornerRadius(10);
    okButton->layer().setMasksToBounds(true);
    okButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeView(); });

    blurView->setBackgroundColor(kDarkFill);
    searchView->setBackgroundColor(Color::black());
    searchView->layer().setCornerRadius(7);
    searchView->layer().setShadowColor(kRed);
    searchView->layer().setShadowOffset({0, 0});
    searchView->layer().setShadowRadius(5);
    searchView->layer().setShadowOpacity(1);
    // Added before the panel, so that the full-screen fill lies behind it.
    root.addSubview(blurView);
    root.addSubview(searchView);
    ui::View& panel = *searchView;
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             title, firstStarButton, secondStarButton, thirdStarButton, foufthStarButton, fifthStarButton, separator,
             lowButton, mediumButton, highButton, okButton})
        panel.addSubview(v);
    // Sizes are shares of the root while the gaps are fixed. In a root 960 wide the panel is 250.5
    // wide, and three tip buttons of 66 with two gaps of 7.5 take 213, the width of the separator.
    // Stars and tips are each chained outward from their middle button, which is centred. The
    // separator hangs from the title, not from the stars, so the star size does not move the lower
    // half.
    ui::LayoutConstraint::activate({
        blurView->topAnchor().equalTo(root.topAnchor()),
        blurView->bottomAnchor().equalTo(root.bottomAnchor()),
        blurView->leadingAnchor().equalTo(root.leadingAnchor()),
        blurView->trailingAnchor().equalTo(root.trailingAnchor()),
        panel.centerXAnchor().equalTo(root.centerXAnchor()),
        panel.centerYAnchor().equalTo(root.centerYAnchor()),
        panel.widthAnchor().equalTo(root.widthAnchor(), 0.2609375, 0),
        panel.heightAnchor().equalTo(root.heightAnchor(), bothRegular ? 0.35 : 0.4729166667, 0),
        title->topAnchor().equalTo(panel.topAnchor(), compact ? 11.5 : 16),
        title->centerXAnchor().equalTo(panel.centerXAnchor()),
        title->widthAnchor().equalTo(root.widthAnchor(), 0.2279166667, 0),
        thirdStarButton->centerXAnchor().equalTo(panel.centerXAnchor()),
        thirdStarButton->topAnchor().equalTo(title->bottomAnchor(), compact ? 7.5 : 12),
        secondStarButton->trailingAnchor().equalTo(thirdStarButton->leadingAnchor(), -6),
        firstStarButton->trailingAnchor().equalTo(secondStarButton->leadingAnchor(), -6),
        foufthStarButton->leadingAnchor().equalTo(thirdStarButton->trailingAnchor(), 6),
        fifthStarButton->leadingAnchor().equalTo(foufthStarButton->trailingAnchor(), 6),
        separator->topAnchor().equalTo(title->bottomAnchor(), compact ? 35 : 55),
        separator->centerXAnchor().equalTo(panel.centerXAnchor()),
        separator->widthAnchor().equalTo(root.widthAnchor(), 0.221875, 0),
        separator->heightAnchor().equalToConstant(1),
        mediumButton->centerXAnchor().equalTo(panel.centerXAnchor()),
        mediumButton->topAnchor().equalTo(separator->bottomAnchor(), 13),
        lowButton->trailingAnchor().equalTo(mediumButton->leadingAnchor(), -7.5),
        highButton->leadingAnchor().equalTo(mediumButton->trailingAnchor(), 7.5),
        okButton->centerXAnchor().equalTo(panel.centerXAnchor()),
        okButton->topAnchor().equalTo(mediumButton->bottomAnchor(), 12.5),
        okButton->widthAnchor().equalTo(root.widthAnchor(), 0.08958333333, 0),
        okButton->heightAnchor().equalTo(root.heightAnchor(), 0.07291666667, 0),
    });
    // Three lines at the least readable size, set again as the window's scale changes it.
    titleLines_ = title->heightAnchor().greaterThanOrEqualToConstant(titleLinesHeight(ui::kMinimumReadableFontSize));
    titleLines_->setActive(true);
    auto share = title->heightAnchor().equalTo(root.heightAnchor(), 0.0625, 0);
    // Just below required, so the three-line minimum wins when the two disagree. In a root 480
    // high the share asks for 30; if three lines need 33, the title becomes 33 high instead of the
    // constraints conflicting.
    share->setPriority(999);
    share->setActive(true);
    for (ui::Button* s : starButtons()) {
        ui::LayoutConstraint::activate({s->widthAnchor().equalTo(root.widthAnchor(), 0.02447916667, 0),
                                        s->heightAnchor().equalTo(s->widthAnchor())});
        // The third star already has its vertical place from the title; the others take their
        // centre line from it.
        if (s != thirdStarButton.get())
            ui::LayoutConstraint::activate({s->centerYAnchor().equalTo(thirdStarButton->centerYAnchor())});
    }
    for (ui::Button* b : tipsRow) {
        ui::LayoutConstraint::activate({b->widthAnchor().equalTo(root.widthAnchor(), 0.06875, 0),
                                        b->heightAnchor().equalTo(root.heightAnchor(), 0.07291666667, 0)});
        // The middle button hangs from the separator and sets the centre line for the two beside
        // it.
        if (b != mediumButton.get())
            ui::LayoutConstraint::activate({b->centerYAnchor().equalTo(mediumButton->centerYAnchor())});
    }
}

// The title mixes two fonts, so the taller line height counts for all three lines. Line heights of
// 11.2 and 12.1, for example, give 36.3, rounded up to 37.
double RatingTaxiViewController::titleLinesHeight(double size)
{
    const ui::Font regular = ui::Font::named("MullerRegular", size), bold = ui::Font::named("Montserrat-Bold", size);
    return std::ceil(3 * std::max(regular.lineHeight(), bold.lineHeight()));
}

void RatingTaxiViewController::viewDidLayoutSubviews()
{
    const double high = titleLinesHeight(ui::LeastReadableFontSize(view()));
    // The constraint does not exist until viewDidLoad has run. The comparison also ends the cycle:
    // a changed constant asks for another layout pass, and that pass finds the same height and
    // asks for nothing.
    if (titleLines_ && titleLines_->constant() != high) {
        titleLines_->setConstant(high);
        view().setNeedsLayout();
    }
}

void RatingTaxiViewController::chooseStars(ui::Button& sender)
{
    // A tag outside 0 to 4 leaves the rating and the images as they were.
    const int tag = sender.tag();
    if (tag < 0 || tag > 4)
        return;
    stars = tag + 1;
    const std::array<ui::Button*, 5> all = starButtons();
    // All five images are set again, so a lower rating clears the stars above it: going from 5 to
    // 2 turns the last three back to plain. Once a star is tapped the rating stays within 1 to 5
    // and cannot return to none.
    for (int k = 0; k < 5; ++k)
        all[k]->setImage(TaxiArt(k < stars ? "starSelected" : "star"));
}

// Works only after a star has been chosen; an earlier tap changes neither the borders nor the
// stored tip. Clearing the border of the other buttons keeps one marked at a time, and tapping the
// marked button again does not unmark it.
void RatingTaxiViewController::choseTips(ui::Button& sender)
{
    if (stars == -1)
        return;
    for (ui::Button* b : tipButtons()) {
        if (b == &sender) {
            b->layer().setBorderWidth(1);
            b->layer().setBorderColor(kRed);
        } else {
            b->layer().setBorderWidth(0);
        }
    }
    tips = sender.tag();
}

void RatingTaxiViewController::closeView()
{
    GUIManager& router = GUIManager::shared();
    // One message in the screen's life: a second tap before the removal sends nothing.
    if (router.isClosing(guiId))
        return;
    // Without a rating only the type -1 message goes out. With four stars and the middle tip
    // button the fields are t 0, r 4 and m 1, where m is the button's index and not an amount. If
    // no tip was tapped, m carries the value tips started with.
    const std::string json = stars == -1 ? T{-1}.encode()
                                         : codable::Writer()
                                               .set("t", 0)
                                               .set("r", static_cast<double>(stars))
                                               .set("m", tips)
                                               .str();
    PostJsonToGame(guiId, json);
    router.closeInterface(guiId);
}
