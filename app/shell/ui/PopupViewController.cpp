/*
 * Shows a view, or another controller's view, as a popup over the current screen. The constructor
 * takes the content and sets the presentation style, viewDidLoad() applies the look and the tap
 * recogniser, and the first layout pass schedules placeContent(), which builds the hierarchy and
 * constraints. Look settings therefore have to be set before the view loads, and size and position
 * before placement. Deferred callbacks hold the controller weakly and do nothing once it is gone.
 */
#include "app/shell/ui/PopupViewController.h"

#include "platform/ui/RunLoop.h"
#include "platform/ui/Touch.h"

using namespace ui;

PopupViewController::PopupViewController(std::shared_ptr<ViewController> controller, PopupPosition pos,
                                         std::optional<double> width, std::optional<double> height)
    : popupWidth(width), popupHeight(height), position(std::move(pos)), contentController(std::move(controller))
{
    // The parameter has been moved from by now, so the member is the one to test and use.
    if (contentController)
        contentView = contentController->viewRef();
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

PopupViewController::PopupViewController(std::shared_ptr<View> v, PopupPosition pos, std::optional<double> width,
                                         std::optional<double> height)
    : popupWidth(width), popupHeight(height), position(std::move(pos)), contentView(std::move(v))
{
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void PopupViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    containerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (contentView)
        contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    view().setBackgroundColor(backgroundColor.withAlpha(backgroundAlpha));
    // Rounding and clipping go on the content while the shadow goes on the container around it: a
    // layer that clips to its bounds would cut off its own shadow.
    if (cornerRadius > 0 && contentView) {
        contentView->layer().setCornerRadius(cornerRadius);
        contentView->setClipsToBounds(true);
    }
    if (shadowEnabled) {
        containerView->layer().setShadowOpacity(0.2);
        containerView->layer().setShadowColor(Color::label());
        containerView->layer().setShadowRadius(3);
    }
    // The view owns the recogniser and the controller owns the view, so a strong capture in these
    // closures would keep the popup alive for ever.
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<PopupViewController>(weak.lock()))
            self->dismissTapGesture(g);
    });
    tap->shouldReceiveTouch = [weak](GestureRecognizer& g, const Touch& t) {
        auto self = std::static_pointer_cast<PopupViewController>(weak.lock());
        return self && self->gestureRecognizerShouldReceiveTouch(g, t);
    };
    view().addGestureRecognizer(tap);
}

void PopupViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Layout passes repeat; without this flag each would schedule another placement and add a
    // second set of constraints.
    if (isViewDidLayoutSubviewsCalled)
        return;
    isViewDidLayoutSubviewsCalled = true;
    std::weak_ptr<ViewController> weak = weak_from_this();
    MainQueue::asyncAfter(0.1, [weak] {
        if (auto self = std::static_pointer_cast<PopupViewController>(weak.lock()))
            self->placeContent();
    });
}

void PopupViewController::placeContent()
{
    if (contentController)
        addChild(contentController);
    View& root = view();
    // The container joins the hierarchy here, before any constraint tying it to the root is
    // activated.
    root.addSubview(containerView);
    View& c = *containerView;
    if (contentView) {
        c.addSubview(contentView);
        LayoutConstraint::activate({contentView->topAnchor().equalTo(c.topAnchor()), contentView->leftAnchor().equalTo(c.leftAnchor()),
                                    contentView->bottomAnchor().equalTo(c.bottomAnchor()),
                                    contentView->rightAnchor().equalTo(c.rightAnchor())});
    }
    // A width or height that was not given adds no constraint, leaving that dimension to the
    // content pinned to the container's edges.
    if (popupWidth)
        c.widthAnchor().equalToConstant(*popupWidth)->setActive(true);
    if (popupHeight)
        c.heightAnchor().equalToConstant(*popupHeight)->setActive(true);
    Point p = position.point.value_or(Point{0, 0});
    double d = position.distance;
    std::vector<ConstraintRef> list;
    using K = PopupPosition::Kind;
    // For right and bottom edges the root's anchor comes first, so a positive inset moves the
    // popup inwards on every side. With a root 400 wide and an inset of 20, root.right = c.right +
    // 20 puts the popup's right edge at 380. Corner and centre kinds read `point`, which counts as
    // {0, 0} when absent; the four single-edge kinds read `distance` and centre the other axis.
    switch (position.kind) {
    case K::center:
        list = {c.centerXAnchor().equalTo(root.centerXAnchor(), p.x), c.centerYAnchor().equalTo(root.centerYAnchor(), p.y)};
        break;
    case K::topLeft:
        list = {c.topAnchor().equalTo(root.topAnchor(), p.y), c.leftAnchor().equalTo(root.leftAnchor(), p.x)};
        break;
    case K::topRight:
        list = {c.topAnchor().equalTo(root.topAnchor(), p.y), root.rightAnchor().equalTo(c.rightAnchor(), p.x)};
        break;
    case K::bottomLeft:
        list = {root.bottomAnchor().equalTo(c.bottomAnchor(), p.y), c.leftAnchor().equalTo(root.leftAnchor(), p.x)};
        break;
    case K::bottomRight:
        list = {root.bottomAnchor().equalTo(c.bottomAnchor(), p.y), root.rightAnchor().equalTo(c.rightAnchor(), p.x)};
        break;
    case K::top:
        list = {c.topAnchor().equalTo(root.topAnchor(), d), c.centerXAnchor().equalTo(root.centerXAnchor())};
        break;
    case K::left:
        list = {c.leftAnchor().equalTo(root.leftAnchor(), d), c.centerYAnchor().equalTo(root.centerYAnchor())};
        break;
    case K::bottom:
        list = {root.bottomAnchor().equalTo(c.bottomAnchor(), d), c.centerXAnchor().equalTo(root.centerXAnchor())};
        break;
    case K::right:
        list = {root.rightAnchor().equalTo(c.rightAnchor(), d), c.centerYAnchor().equalTo(root.centerYAnchor())};
        break;
    case K::offsetFromView: {
        Point o;
        // Converts the anchor view's top-left corner into root coordinates: a view at (100, 40)
        // with a point of {5, 10} puts the popup at (105, 50). This is worked out once, so the
        // popup does not follow the view if it moves later.
        if (auto v = position.view.lock())
            o = v->convertPointTo(v->bounds().origin, &root);
        list = {c.topAnchor().equalTo(root.topAnchor(), p.y + o.y), c.leftAnchor().equalTo(root.leftAnchor(), p.x + o.x)};
        break;
    }
    }
    LayoutConstraint::activate(list);
}

bool PopupViewController::gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& touch)
{
    if (!canTapOutsideToDismiss || !touch.view)
        return false;
    // Touches within the container are left to the content. Until placeContent() has run, the
    // container is not on screen and a touch anywhere counts as outside.
    return !touch.view->isDescendantOf(containerView.get());
}

void PopupViewController::dismissTapGesture(GestureRecognizer&)
{
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The delegate is told from the completion handler, and only on this tap path; a dismissal
    // started elsewhere does not pass through here.
    dismiss(true, [weak] {
        auto self = std::static_pointer_cast<PopupViewController>(weak.lock());
        if (!self)
            return;
        if (auto d = self->delegate.lock())
            d->popupDidDismissOnOutsideTap(*self);
    });
}
