// The destination map.
//   1. the picture
//   2. views and layout
//   3. marking, confirming, cancelling
#include "app/screens/hud/OrderTaxiMapViewController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {

// ---- 1. the picture ----

// The native map's colour where no section has a picture.
const Color kTaxiMapBlueGrey = Color::rgb(101, 115, 134);

// Prefers the packaged picture and falls back to one drawn in code, so the map can be marked even
// when "mainMap" is missing.
std::shared_ptr<ui::Image> TaxiMapBase()
{
    auto image = ui::Image::named("mainMap");
    if (!image->isMissing())
        return image;
    // Kept between calls, so the fallback is drawn once and later maps share the same image.
    static std::shared_ptr<ui::Image> drawn;
    if (!drawn) {
        // Blue-grey with the faint grid of the sections.
        constexpr int n = 240;
        // Four bytes a pixel, 240 * 240 * 4 = 230400 in all. The cast comes first so that the
        // whole product is worked out in size_t.
        std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                uint8_t* p = &px[(static_cast<size_t>(j) * n + i) * 4];
                // n / 12 is 20, so one-pixel lines fall at 0, 20, 40 and so on to 220, in both
                // directions. That makes 12 by 12 sections, with no line along the right and
                // bottom edges.
                const bool line = i % (n / 12) == 0 || j % (n / 12) == 0;
                // Off the lines the pixel is 101, 115, 134, the same as kTaxiMapBlueGrey behind
                // the picture; change the two together.
                p[0] = line ? 86 : 101;
                p[1] = line ? 99 : 115;
                p[2] = line ? 117 : 134;
                p[3] = 255;
            }
        drawn = ui::Image::fromRGBA(n, n, px.data(), px.size(), 1.0);
    }
    return drawn;
}

// Makes a view ready for the constraints in viewDidLoad: without the flag turned off, its frame
// would add constraints of its own that conflict with them. Handing the view back lets a new one
// be made, added and stored in a single statement, as buttons_ is.
template <class T>
std::shared_ptr<T> TaxiMapPart(std::shared_ptr<T> v, ui::View& parent, const char* name)
{
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    v->setName(name);
    parent.addSubview(v);
    return v;
}

// Gives both buttons their common look. The corner radius and the gradient depend on the final
// size, so viewDidAppear adds them; masking to bounds here is what later cuts the gradient to the
// round ends.
std::shared_ptr<ui::Button> TaxiMapButton(const char* title)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(std::string(title));
    b->setTitleColor(Color::white());
    b->titleLabel().setFont(ui::Font::system(14, ui::FontWeight::Bold));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->layer().setMasksToBounds(true);
    return b;
}

}  // namespace

// ---- 2. views and layout ----

OrderTaxiMapViewController::OrderTaxiMapViewController()
{
    dismissTouches = true;
    guiId = GUIID::DIALOG_MAP;
    imageView = ui::make<ui::ImageView>(TaxiMapBase());
    // The tap recognizer sits on this view, so it has to accept touches.
    imageView->setUserInteractionEnabled(true);
    imageView->setBackgroundColor(kTaxiMapBlueGrey);
    imageView->layer().setMasksToBounds(true);
    mainView = ui::make<ui::View>();
    mainView->setBackgroundColor(Color{0, 0, 0, 0.6});
    mainView->layer().setCornerRadius(10);
    mark = ui::make<ui::ImageView>(ui::Image::named("closeTuning"));
    mark->setName("mark");
    // The mark is placed by its centre and takes no part in the constraints. Half its side is 8,
    // the same margin that setupMarkAt keeps from the edges.
    mark->setFrame({0, 0, 16, 16});
    mark->setHidden(true);
    chooseButton = TaxiMapButton("Выбрать");
    // Only looks inactive: the button still takes taps, and chooseCoordinates ignores them until a
    // point is marked.
    chooseButton->setAlpha(0.6);
    cancelButton = TaxiMapButton("Отмена");
    indicator = std::make_shared<CustomScrollIndicator>();
    indicator->setBackgroundColor(Color::rgb(37, 39, 54));
    indicator->scrollElement().setBackgroundColor(Color::rgb(226, 49, 12));
    scrollViewWithMap = ui::make<ui::ScrollView>();
    helpLabel = ui::make<ui::Label>();
    helpLabel->setText("Выберите конечную точку");
    helpLabel->setFont(ui::Font::system(17, ui::FontWeight::Bold));
    helpLabel->setTextColor(Color::white());
    helpLabel->setTextAlignment(ui::TextAlignment::Center);
}

// Builds the tree first and the constraints second, because a constraint can only join views that
// already share an ancestor.
void OrderTaxiMapViewController::viewDidLoad()
{
    ui::View& root = view();
    root.setName("OrderTaxiMapViewController");
    TaxiMapPart(mainView, root, "mainView");
    TaxiMapPart(scrollViewWithMap, *mainView, "scrollViewWithMap");
    scrollViewWithMap->setDelegate(this);
    TaxiMapPart(helpLabel, *scrollViewWithMap, "helpLabel");
    TaxiMapPart(imageView, *scrollViewWithMap, "imageView");
    buttons_ = TaxiMapPart(ui::make<ui::View>(), *scrollViewWithMap, "buttons");
    TaxiMapPart(chooseButton, *buttons_, "chooseButton");
    TaxiMapPart(cancelButton, *buttons_, "cancelButton");
    // As a child of the picture, the mark shares the coordinates of the tap and of markedPoint,
    // and it scrolls along with the map.
    imageView->addSubview(mark);
    ui::ScrollView& sv = *scrollViewWithMap;
    // Widths hang on the scroll view's frame guide, not on its content, so the content is as wide
    // as the view and scrolls only up and down. In an 800 x 400 root the scroll view is 680 x 360
    // and the square map 680 x 680. Each button is then 136 x 47.6, and the row gets its size from
    // the two buttons and the gap, 280 wide.
    ui::LayoutConstraint::activate({
        mainView->centerXAnchor().equalTo(root.centerXAnchor()),
        mainView->centerYAnchor().equalTo(root.centerYAnchor()),
        mainView->widthAnchor().equalTo(root.widthAnchor()),
        mainView->heightAnchor().equalTo(root.heightAnchor()),
        sv.centerXAnchor().equalTo(mainView->centerXAnchor()),
        sv.centerYAnchor().equalTo(mainView->centerYAnchor()),
        sv.widthAnchor().equalTo(mainView->widthAnchor(), 0.85, 0),
        sv.heightAnchor().equalTo(mainView->heightAnchor(), 0.9, 0),
        helpLabel->topAnchor().equalTo(sv.contentLayoutGuide().topAnchor()),
        helpLabel->centerXAnchor().equalTo(sv.frameLayoutGuide().centerXAnchor()),
        imageView->topAnchor().equalTo(helpLabel->bottomAnchor(), 8),
        imageView->leadingAnchor().equalTo(sv.frameLayoutGuide().leadingAnchor()),
        imageView->trailingAnchor().equalTo(sv.frameLayoutGuide().trailingAnchor()),
        imageView->heightAnchor().equalTo(imageView->widthAnchor()),
        buttons_->topAnchor().equalTo(imageView->bottomAnchor(), 8),
        buttons_->centerXAnchor().equalTo(sv.frameLayoutGuide().centerXAnchor()),
        chooseButton->leadingAnchor().equalTo(buttons_->leadingAnchor()),
        chooseButton->topAnchor().equalTo(buttons_->topAnchor()),
        chooseButton->bottomAnchor().equalTo(buttons_->bottomAnchor()),
        cancelButton->leadingAnchor().equalTo(chooseButton->trailingAnchor(), 8),
        cancelButton->topAnchor().equalTo(buttons_->topAnchor()),
        cancelButton->trailingAnchor().equalTo(buttons_->trailingAnchor()),
        cancelButton->widthAnchor().equalTo(chooseButton->widthAnchor()),
        cancelButton->heightAnchor().equalTo(chooseButton->heightAnchor()),
        chooseButton->widthAnchor().equalTo(sv.frameLayoutGuide().widthAnchor(), 0.2, 0),
        chooseButton->heightAnchor().equalTo(chooseButton->widthAnchor(), 0.35, 0),
    });
    // The handlers hold a plain this, so the views do not keep their own controller alive through
    // them.
    auto tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
        setupMarkAt(g.locationIn(imageView.get()));
    });
    tap->setName("setupMarkWithGesture:");
    imageView->addGestureRecognizer(tap);
    chooseButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { chooseCoordinates(); });
    cancelButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeMap(); });
}

void OrderTaxiMapViewController::viewDidLayoutSubviews()
{
    // The content: the label, the square map and the buttons, 8 apart and 8 below, as the
    // scroll view lays them out for its new size (not as they stood before).
    scrollViewWithMap->layoutIfNeeded();
    // The row is a direct child of the scroll view, so its frame is in content coordinates. With a
    // label 20 high and a map 680 wide its bottom is at 20 + 8 + 680 + 8 + 47.6 = 763.6, and the
    // content is 771.6 high.
    const double height = buttons_->frame().maxY() + 8;
    scrollViewWithMap->setContentSize({scrollViewWithMap->bounds().width(), height});
}

void OrderTaxiMapViewController::viewDidAppear(bool)
{
    // The gradient's frame and the corner radii below are read from the buttons' bounds, which
    // must be final by then.
    view().layoutIfNeeded();
    UIScrollView::pinIndicatorRight(*scrollViewWithMap, *indicator, -5);
    auto gradient = std::make_shared<ui::GradientLayer>();
    gradient->setFrame(chooseButton->bounds());
    gradient->setColors({Color::rgb(255, 99, 24), Color::rgb(198, 0, 0)});
    // Runs from the right edge to the left: orange on the right, dark red on the left.
    gradient->setStartPoint({1, 0.5});
    gradient->setEndPoint({0, 0.5});
    // Together with index 0 this keeps the gradient beneath the button's title.
    gradient->setZPosition(-1);
    chooseButton->layer().insertSublayer(gradient, 0);
    // Half the height gives fully round ends.
    chooseButton->layer().setCornerRadius(chooseButton->bounds().height() / 2);
    cancelButton->layer().setCornerRadius(cancelButton->bounds().height() / 2);
    cancelButton->layer().setBorderWidth(1);
    cancelButton->layer().setBorderColor(Color::rgb(255, 99, 24));
    // Lays out the indicator just pinned, so that the update below works with its real frame.
    view().layoutIfNeeded();
    UIScrollView::updateCustomScrollIndicator(*scrollViewWithMap, *indicator);
}

// Also runs while the content glides on after the finger has lifted, which brings back the
// indicator that scrollViewDidEndDragging hid.
void OrderTaxiMapViewController::scrollViewDidScroll(ui::ScrollView& sv)
{
    UIScrollView::updateCustomScrollIndicator(sv, *indicator);
    indicator->setHidden(false);
}

void OrderTaxiMapViewController::scrollViewWillBeginDragging(ui::ScrollView&) { indicator->setHidden(false); }

void OrderTaxiMapViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) { indicator->setHidden(true); }

// ---- 3. marking, confirming, cancelling ----

void OrderTaxiMapViewController::setupMarkAt(ui::Point location)
{
    const ui::Size s = imageView->bounds().size;
    // No point within 8 of an edge: the mark stays whole on the map.
    const double x = std::clamp(location.x, 8.0, std::max(8.0, s.width - 8));
    // The inner max keeps the upper bound from falling below 8 on a map smaller than 16, where
    // std::clamp would be undefined. On a map 680 high a tap at 3 becomes 8 and one at 679 becomes
    // 672.
    const double y = std::clamp(location.y, 8.0, std::max(8.0, s.height - 8));
    mark->setCenter({x, y});
    mark->setHidden(false);
    chooseButton->setAlpha(1);
    // Stores the clamped point, not the raw tap, so what is sent is exactly where the mark stands.
    markedPoint = ui::Point{x, y};
}

// Moves the origin to the middle of the map and scales to world units; y changes sign because view
// coordinates grow downwards and the world's grow to the north. On a 680 x 680 map the point (510,
// 170) gives (1500, 1500). A size of zero is not caught here: the division then yields a value
// that is not finite, which the caller tests for.
std::pair<double, double> OrderTaxiMapViewController::worldPoint(ui::Point p, ui::Size mapSize)
{
    const double x = (p.x - mapSize.width / 2) * kWorldSize / mapSize.width;
    const double y = (p.y - mapSize.height / 2) * -kWorldSize / mapSize.height;
    return {x, y};
}

void OrderTaxiMapViewController::chooseCoordinates()
{
    if (!markedPoint || closed_)
        return;
    auto [x, y] = worldPoint(*markedPoint, imageView->bounds().size);
    // Reached when the map has no size. The map stays open and nothing is sent.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        DebugLog("[Debug]: taxi err\n");
        return;
    }
    // The embedded map answers its delegate and takes itself out of the parent. If the delegate
    // has already gone, the map still leaves.
    if (mode == 0) {
        if (auto d = delegate.lock())
            d->didChoosePoint(static_cast<float>(x), static_cast<float>(y));
        leave();
        return;
    }
    codable::Writer w;
    // "t" travels as a string, the coordinates as numbers.
    w.set("t", "0").set("x", x).set("y", y);
    // Set before the post and the close, so a second tap or a call back into this object cannot
    // send the point twice.
    closed_ = true;
    PostJsonToGame(guiId, w.str());
    GUIManager::shared().closeInterface(guiId);
}

// Cancelling takes the same two ways out as confirming, but calls neither the delegate nor
// PostJsonToGame.
void OrderTaxiMapViewController::closeMap()
{
    if (closed_)
        return;
    if (mode == 0) {
        leave();
        return;
    }
    closed_ = true;
    GUIManager::shared().closeInterface(guiId);
}

void OrderTaxiMapViewController::leave()
{
    closed_ = true;
    // Held while it takes itself out of its parent.
    auto self = shared_from_this();
    // Asks only for a view that already exists, so leaving does not load one just to remove it.
    if (auto v = viewIfLoaded())
        v->removeFromSuperview();
    if (parent())
        removeFromParent();
}
