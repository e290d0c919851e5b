// The event banner (see BannerViewController.h).
//  1. texts  2. the banner's views and layouts  3. the screen

#include "app/screens/pass/BannerViewController.h"

#include <algorithm>

#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

using ui::Color;

// ---- 1. Texts ----------------------------------------------------------------------------------------

namespace {

const Color kBannerGold = Color::rgb(255, 234, 160);  // #FFEAA0

// The size asked for here is an upper bound on the banner's labels: BannerLabel lets them shrink
// their text to fit.
ui::Font SemiBold(double size) { return ui::Font::named("Montserrat-SemiBold", size); }

// White text with the pass's name in gold, in one size.
ui::AttributedString BannerText(std::initializer_list<std::pair<const char*, bool>> runs, double size)
{
    // Runs are joined exactly as given, so the spaces and the line break between them have to be
    // inside the strings.
    ui::AttributedString text;
    for (const auto& [run, gold] : runs)
        text.append(run, {SemiBold(size), gold ? kBannerGold : Color::white()});
    return text;
}

// The size is stored in each run's attributes, so a layout changes it by building the text again:
// 20 points for the tablet, 13 for the phones.
ui::AttributedString DescriptionText(double size)
{
    return BannerText({{"Выполняйте задания, прокачивайте ", false},
                       {"KESTRELPASS", true},
                       {", и получайте уникальные награды за проведенное время в игре.\nЧем выше уровень ", false},
                       {"KESTRELPASS", true},
                       {",тем ценнее награды!", false}},
                      size);
}

ui::AttributedString PremiumText(double size)
{
    return BannerText({{"Купите ", false},
                       {"KESTRELPASS VUZIVAV IZUZOV", true},
                       {" и получайте самые ценные и эксклюзивные награды из ленты!", false}},
                      size);
}

// `lines` caps the line count; a text too long for its frame is shrunk rather than given more
// lines. Left alignment is the default, which the premium text overrides after the call.
std::shared_ptr<ui::Label> BannerLabel(int lines)
{
    auto l = ui::make<ui::Label>();
    l->setNumberOfLines(lines);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setTextAlignment(ui::TextAlignment::Left);
    return l;
}

}  // namespace

// ---- 2. The banner's views and layouts ------------------------------------------------------------------

BannerView::BannerView()
{
    // No frames or pictures are set here, because both depend on `size`, which the controller
    // knows only at layout time. The 13-point texts stand until the first layout replaces them.
    mainView = ui::make<ui::ImageView>();
    mainView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill lets the background grow past its frame when the shapes differ; clipping cuts
    // off that overhang.
    mainView->setClipsToBounds(true);
    titleLabel = ui::make<ui::ImageView>();
    titleLabel->setContentMode(ui::ContentMode::ScaleAspectFit);
    textLabel = BannerLabel(3);
    textLabel->setAttributedText(DescriptionText(13));
    prizesKPView = ui::make<ui::ImageView>();
    prizesKPView->setContentMode(ui::ContentMode::ScaleAspectFit);
    buyLabel = BannerLabel(2);
    buyLabel->setTextAlignment(ui::TextAlignment::Center);
    buyLabel->setAttributedText(PremiumText(13));
    showKPButton = ui::make<ui::Button>();
    // The tags are the contract with BannerViewController::buttonTapped, which tells the buttons
    // apart by nothing else: 0 shows the pass, 1 closes.
    showKPButton->setTag(0);
    closeBannerButton = ui::make<ui::Button>();
    closeBannerButton->setTag(1);
    // The order is the stacking order: the background goes in first, the premium text after the
    // prizes picture it overlaps, and the buttons last so that nothing covers them.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             mainView, titleLabel, textLabel, prizesKPView, buyLabel, showKPButton, closeBannerButton})
        addSubview(v);
}

// Any `size` other than 1 or 2 gets the small phone's layout. Pictures, fonts and frames are all
// set again on each pass, so a changed `size` needs just a new layout.
void BannerView::layoutSubviews()
{
    if (size == 2)
        setUpIpadLayout();
    else if (size == 1)
        setUpWidePhoneLayout();
    else
        setUpPhoneLayout();
}

void BannerView::setUpIpadLayout()
{
    const double W = bounds().width(), H = bounds().height();
    // The numbers below are in units of a 1133 by 743 canvas. Widths and heights scale separately,
    // so the frames keep filling a window of another shape.
    const double sx = W / 1133, sy = H / 743;
    mainView->setImage(ui::Image::named("bannerViewIpad"));
    titleLabel->setImage(ui::Image::named("titleBannerViewIpad"));
    prizesKPView->setImage(ui::Image::named("prizesKPViewIpad"));
    showKPButton->setBackgroundImage(ui::Image::named("showKPButtonIpad"));
    closeBannerButton->setBackgroundImage(ui::Image::named("closeBannerViewIpad"));
    textLabel->setAttributedText(DescriptionText(20));
    buyLabel->setAttributedText(PremiumText(20));
    mainView->setFrame(bounds());
    // Each frame hangs on the one above it. At canvas size the title ends at 68 + 124 = 192, the
    // description runs from 205 to 277 and the prizes from 275 to 676, so moving the title moves
    // the rest.
    titleLabel->setFrame({5 * sx, 68 * sy, 966 * sx, 124 * sy});
    textLabel->setFrame({20 * sx, titleLabel->frame().maxY() + 13 * sy, 677 * sx, 72 * sy});
    const ui::Rect prizes{-15 * sx, textLabel->frame().maxY() - 2 * sy, 873 * sx, 401 * sy};
    prizesKPView->setFrame(prizes);
    buyLabel->setFrame({prizes.midX() - 547 * sx / 2, prizes.minY() + 72 * sy, 547 * sx, 48 * sy});
    placeButtons(405, 122, 35, 74, 43, 81, sx, sy);
}

// The phone layouts differ just in their three leading offsets. With x0 at 32 on an 844-wide
// screen, title, text and prizes start at 32, 37 and 15 here, and at 17, 22 and 0 on the small
// phone.
void BannerView::setUpWidePhoneLayout() { setUpPhoneLayouts(0, 5, -17); }

void BannerView::setUpPhoneLayout() { setUpPhoneLayouts(-15, -10, -32); }

void BannerView::setUpPhoneLayouts(double titleLeading, double textLeading, double prizesLeading)
{
    const double W = bounds().width(), H = bounds().height();
    const double sx = W / 844, sy = H / 390;
    // Horizontal offsets count from the safe area's leading edge. The design reaches up to
    // 32 units left of it (into a notch's margin); a screen without that margin starts
    // there instead, so that no text is cut at the edge.
    const double x0 = std::max(safeAreaInsets().left, 32 * sx);
    mainView->setImage(ui::Image::named("bannerView"));
    titleLabel->setImage(ui::Image::named("titleBannerView"));
    prizesKPView->setImage(ui::Image::named("prizesKPView"));
    showKPButton->setBackgroundImage(ui::Image::named("showKPButton"));
    closeBannerButton->setBackgroundImage(ui::Image::named("closeBannerView"));
    textLabel->setAttributedText(DescriptionText(13));
    buyLabel->setAttributedText(PremiumText(13));
    mainView->setFrame(bounds());
    // On a 390-high screen the title ends at 90, the description runs from 102 to 152 and the
    // prizes from 143 to 360. The prizes start 9 units before the description ends.
    titleLabel->setFrame({x0 + titleLeading * sx, 28 * sy, 476 * sx, 62 * sy});
    textLabel->setFrame({x0 + textLeading * sx, titleLabel->frame().maxY() + 12 * sy, 440 * sx, 50 * sy});
    const ui::Rect prizes{x0 + prizesLeading * sx, textLabel->frame().maxY() - 9 * sy, 520 * sx, 217 * sy};
    prizesKPView->setFrame(prizes);
    // Kept as designed: the premium text's offset scales with the tablet canvas's height.
    buyLabel->setFrame({prizes.midX() - 328 * sx / 2, prizes.minY() + H * 62 / 743, 328 * sx, 30 * sy});
    placeButtons(246, 78, 22, 52, 30, 33, sx, sy);
}

void BannerView::placeButtons(double showW, double showH, double showCentreUp, double closeW, double closeH,
                              double closeTop, double sx, double sy)
{
    // The buttons are pictures: both ways scaled by the smaller of the canvas's two scales,
    // so that a window of another shape than the canvas draws them in their own shape.
    const double s = std::min(sx, sy);
    // Reads the frame the layout has just set, so a layout must place the prizes picture before it
    // calls this.
    const ui::Rect prizes = prizesKPView->frame();
    const double showCentreY = prizes.maxY() - showCentreUp * sy;
    // Positions follow the canvas's own scales, and just the button's size uses `s`. On a 1688 by
    // 390 window sx is 2 and sy is 1, so the show button stays 246 by 78 instead of stretching to
    // 492 by 78.
    showKPButton->setFrame({prizes.midX() - showW * s / 2, showCentreY - showH * s / 2, showW * s, showH * s});
    // Flush with the right edge at any scale, because the same scaled width is subtracted from the
    // banner's width.
    closeBannerButton->setFrame({bounds().width() - closeW * s, closeTop * sy, closeW * s, closeH * s});
}

// ---- 3. The screen -------------------------------------------------------------------------------------

BannerViewController::BannerViewController()
{
    dismissTouches = true;
    // sendShowKestrelPass posts under this id while buttonTapped closes by the constant, so the
    // two must keep naming the same screen.
    guiId = GUIManager::GUIID::DIALOG_NY_BANNER;
    bannerView = ui::make<BannerView>();
}

void BannerViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view().addSubview(bannerView);
    // The action holds a plain `this`: the controller owns the banner and through it the buttons,
    // so an owning pointer here would form a cycle.
    for (ui::Button* b : {bannerView->showKPButton.get(), bannerView->closeBannerButton.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { buttonTapped(sender); });
}

void BannerViewController::viewDidLayoutSubviews()
{
    const ui::TraitCollection traits = traitCollection();
    // A vertical class other than compact means the tablet layout whatever the width is. With a
    // compact height, the horizontal class separates the small phone (0) from the larger one (1).
    if (traits.vertical != ui::SizeClass::Compact)
        bannerView->size = 2;
    else
        bannerView->size = traits.horizontal == ui::SizeClass::Compact ? 0 : 1;
    bannerView->setFrame({0, 0, view().bounds().width(), view().bounds().height()});
    // The size classes can change while the frame stays the same; the explicit request makes the
    // banner lay out for its new `size` then too.
    bannerView->setNeedsLayout();
}

void BannerViewController::buttonTapped(ui::Control& sender)
{
    switch (sender.tag()) {
    case 0:
        // Sent before the close, while the screen is still open; the close is the last thing done
        // in both branches.
        sendShowKestrelPass();
        GUIManager::shared().closeInterface(GUIManager::GUIID::DIALOG_NY_BANNER);
        return;
    case 1:
        DebugLog("close\n");
        GUIManager::shared().closeInterface(GUIManager::GUIID::DIALOG_NY_BANNER);
        return;
    default:
        return;
    }
}

void BannerViewController::sendShowKestrelPass()
{
    codable::Writer w;
    w.set("t", int64_t{1});
    PostJsonToGame(guiId, w.str());
}

void RegisterBannerScreen()
{
    // The factory ignores its message and choice arguments and makes a new controller for each
    // opening, so no state passes from one banner to the next.
    GUIManager::registerScreen("BannerViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
        return std::make_shared<BannerViewController>();
    });
}
