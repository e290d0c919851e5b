// 1. kinds and layouts  2. setup  3. taps  4. decoration and the draw pass
#include "app/screens/interaction/Action.h"

#include <algorithm>

#include "app/screens/interaction/ViewControllerForSocialAction.h"
#include "app/shell/ui/UIViewExtensions.h"

// ---- 1. kinds and layouts ----

namespace {
// Keeps the views of type T in their given order. A view of another type is skipped, not replaced
// by null, so those after it move down one index; since icons, names and circles are matched by
// index, a wrong type in an outlet shifts the pairs.
template <class T>
std::vector<std::shared_ptr<T>> ActionCastAll(const std::vector<std::shared_ptr<ui::View>>& views)
{
    std::vector<std::shared_ptr<T>> out;
    for (auto& v : views)
        if (auto t = std::dynamic_pointer_cast<T>(v))
            out.push_back(t);
    return out;
}
}  // namespace

void ActionLayout::setCancelButton(std::shared_ptr<ui::View> v)
{
    // Both members get the same view; the copy has to come before the move, which leaves `v`
    // empty.
    cancelButton_ = v;
    cancelButton1 = std::move(v);
}

// Connects a named group of views to its member. The name for the borders comes from
// bordersOutlet(), and an unknown name returns false so that the caller can tell it was not taken.
bool ActionLayout::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (name == "actionsIcons")
        setActionsIcons(ActionCastAll<ui::ImageView>(views));
    else if (name == "actionsNames")
        setActionsNames(ActionCastAll<ui::Label>(views));
    else if (name == "cancelButton")
        setCancelButton(views.empty() ? nullptr : views.front());
    else if (name == "actions")
        setActions(views);
    else if (name == bordersOutlet())
        setBorders(views);
    else
        return false;
    return true;
}

const std::vector<std::shared_ptr<ui::View>>& ActionSmallLayout::actionBorders() const
{
    // The function returns a reference, so the empty case needs a vector that outlives the call.
    static const std::vector<std::shared_ptr<ui::View>> none;
    return actionsBorders1 ? *actionsBorders1 : none;
}

void RegisterActionViewClasses()
{
    using ui::InterfaceFile::registerClass;
    // The string is the class name by which the factory is found. A further layout class needs its
    // own line here.
    registerClass("Action", [] { return ui::make<Action>(); });
    registerClass("Action3", [] { return ui::make<Action3>(); });
    registerClass("Action4", [] { return ui::make<Action4>(); });
    registerClass("Action5", [] { return ui::make<Action5>(); });
    registerClass("Action6", [] { return ui::make<Action6>(); });
    registerClass("Action7", [] { return ui::make<Action7>(); });
    registerClass("Action8", [] { return ui::make<Action8>(); });
}

// ---- 2. setup ----

void Action::setup(const std::vector<SocialActionEntry>& list, ui::ImageRef icon, TypeSocialView view,
                   const std::string& title, TypeMainAction type)
{
    // The view keeps its own copy, because the back and more entries are inserted into it below.
    // Taps later look up the same extended list.
    actionsModel = list;
    typeView = view;
    typeAction = type;
    // Null for a missing outlet or an index past its end, so a layout with fewer circles is filled
    // as far as it goes. Slot 0 is the title; entry i belongs to slot i + 1.
    auto label = [this](size_t i) -> ui::Label* {
        return actionsNames1 && i < actionsNames1->size() ? (*actionsNames1)[i].get() : nullptr;
    };
    auto iconView = [this](size_t i) -> ui::ImageView* {
        return actionsIcons1 && i < actionsIcons1->size() ? (*actionsIcons1)[i].get() : nullptr;
    };
    if (ui::Label* l = label(0))
        l->setText(title);
    if (ui::ImageView* v = iconView(0))
        v->setImage(ui::Image::named("iconForNickname"));

    if (type == TypeMainAction::noneType) {
        std::vector<const char*> kinds;
        // The order here must match the kinds in openNewActionWithGesture(), or a picture would
        // open another category. Slot 1 is "work" with four circles but "social" with three.
        if (circleCount() == 4)
            kinds = {"work", "social", "chat"};
        else if (circleCount() == 3)
            kinds = {"social", "chat"};
        for (size_t i = 0; i < kinds.size(); ++i)
            if (ui::ImageView* v = iconView(i + 1))
                v->setImage(ui::Image::named(kinds[i]));
        return;
    }

    std::vector<SocialActionEntry>& entries = *actionsModel;
    // Taken before anything is inserted. Five entries a b c d e give 2, so the list becomes a, b,
    // back, c, d, e.
    const size_t middle = entries.size() / 2;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(middle),
                   SocialActionEntry{kBackEntryId, kBackCaption, 0, 0});
    // Goes in after the back entry and may push it on: the list above becomes a, b, more, back, c,
    // d, e. The minimum keeps the position inside a short list; with no entries at all, only back
    // is there and more lands at 1.
    if (view == TypeSocialView::withAdditionalActions)
        entries.insert(entries.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(entries.size())),
                       SocialActionEntry{kMoreEntryId, kMoreCaption, 0, 0});
    for (size_t i = 0; i < entries.size(); ++i) {
        ui::Label* l = label(i + 1);
        ui::ImageView* v = iconView(i + 1);
        // Stops at the first slot without both a caption and an icon; entries beyond it are not
        // shown.
        if (!l || !v)
            break;
        l->setText(entries[i].name);
        if (entries[i].id == kMoreEntryId) {
            v->setImage(ui::Image::named("additionalActions"));
        } else if (entries[i].id == kBackEntryId) {
            v->setImage(ui::Image::named("backButtonForSocialAction"));
            v->setContentMode(ui::ContentMode::ScaleAspectFit);
        } else {
            v->setImage(icon);
        }
    }
}

// ---- 3. taps ----

void Action::openNewActionWithGesture(ui::GestureRecognizer& gesture)
{
    // The main screen is held weakly and may be gone, and typeAction is empty until setup() has
    // run; in both cases the tap is ignored.
    auto owner = mainScreen.lock();
    if (!typeAction || !owner || !gesture.view())
        return;
    // The tag has to equal the circle's slot as setup() numbers them: 0 is the title, and 1 is the
    // first entry or category.
    const int index = gesture.view()->tag();
    if (index == 0) {
        owner->sendSelect();
        return;
    }
    if (*typeAction == TypeMainAction::noneType) {
        std::vector<TypeMainAction> kinds;
        if (circleCount() == 4)
            kinds = {TypeMainAction::work, TypeMainAction::social, TypeMainAction::speak};
        else if (circleCount() == 3)
            kinds = {TypeMainAction::social, TypeMainAction::speak};
        if (index >= 1 && static_cast<size_t>(index) <= kinds.size())
            owner->showActionsOfType(kinds[static_cast<size_t>(index) - 1]);
        return;
    }
    if (!actionsModel || index < 1 || static_cast<size_t>(index) > actionsModel->size())
        return;
    // A copy, so the entry stays valid even if the owner's call changes this view's model.
    const SocialActionEntry entry = (*actionsModel)[static_cast<size_t>(index) - 1];
    if (entry.id == kBackEntryId)
        owner->toggleStartView(owner->pagesOf(*typeAction));
    else if (entry.id == kMoreEntryId)
        owner->showNextPage(owner->pagesOf(*typeAction));
    else
        owner->sendAction(entry.id);
}

void Action::closeView()
{
    if (auto owner = mainScreen.lock())
        owner->sendClose();
}

// ---- 4. decoration and the draw pass ----

std::shared_ptr<ui::GradientLayer> Action::addStripeLayer(ui::View& view, ui::Color first, ui::Color second,
                                                          ui::Rect frame, ui::Point start, ui::Point end)
{
    // The stripes reach past the circle: they go into a clipping gloss layer behind its
    // content, made on first use.
    std::shared_ptr<ui::Layer> gloss;
    for (auto& l : view.layer().sublayers())
        if (l->name() == "gloss")
            gloss = l;
    if (!gloss) {
        gloss = std::make_shared<ui::Layer>();
        gloss->setName("gloss");
        gloss->setMasksToBounds(true);
        gloss->setZPosition(-1);
        view.layer().insertSublayer(gloss, 0);
    }
    // The gloss layer is kept between passes, so its frame and rounding are renewed each time to
    // follow the circle's current size.
    gloss->setFrame(view.bounds());
    gloss->setCornerRadius(view.bounds().height() / 2);
    auto stripe = std::make_shared<ui::GradientLayer>();
    stripe->setColors({first, second});
    stripe->setFrame(frame);
    stripe->setStartPoint(start);
    stripe->setEndPoint(end);
    // Set after the frame on purpose: the frame describes the unrotated stripe, and assigning it
    // to an already rotated layer would give a different shape. The angle is about 74 degrees.
    stripe->setTransform(ui::Transform3D::rotation(-1.3, 0, 0, 1));
    gloss->addSublayer(stripe);
    return stripe;
}

void Action::decorate()
{
    // Each pass replaces what the last one added, sized to the new bounds.
    for (auto& weak : decorations_)
        if (auto l = weak.lock())
            l->removeFromSuperlayer();
    // The list holds weak references only; the layer tree owns the layers, so those that went with
    // their views simply fail to lock.
    decorations_.clear();
    if (actionsBorders1)
        for (auto& border : *actionsBorders1) {
            auto g = std::make_shared<ui::GradientLayer>();
            g->setColors({ui::Color::rgb(108, 113, 152), ui::Color::rgb(42, 45, 72)});
            g->setStartPoint({0, 0});
            g->setEndPoint({0, 1});
            g->setFrame(border->bounds());
            g->setZPosition(-1);  // behind the caption
            border->layer().addSublayer(g);
            decorations_.push_back(g);
        }
    if (actions1)
        for (auto& circle : *actions1) {
            circle->layer().setZPosition(1);
            const double h = circle->bounds().height();
            const ui::Color clear{0.393, 0.422, 0.683, 0}, shine{0.559, 0.58, 0.771, 0.39};
            // Three stripes fading from clear to shine. For a circle 80 high they are 110 wide,
            // with heights of 20, 80 and about 27 before the rotation.
            decorations_.push_back(addStripeLayer(*circle, clear, shine, {-15, 0, h + 30, h * 0.25}, {0, 0}, {1, 0}));
            decorations_.push_back(addStripeLayer(*circle, clear, shine, {10, 0, h + 30, h}, {0.4, 0}, {1, 0}));
            decorations_.push_back(addStripeLayer(*circle, clear, shine, {100, 0, h + 30, h / 3}, {0, 0}, {1, 0}));
        }
}

void Action::finishLayout()
{
    // The loop indexes actions1 without a check, so circleCount() must never exceed its size and
    // must be 0 when the outlet is unset.
    const size_t count = circleCount();
    auto owner = mainScreen.lock();
    // The owner's view is used only if it is already loaded, so that a layout pass does not cause
    // the loading. With no screen at all the edge guard is skipped.
    ui::View* screen = owner && owner->isViewLoaded() ? &owner->view() : superview();
    for (size_t i = 0; i < count; ++i) {
        ui::View& circle = *(*actions1)[i];
        ui::View* border = actionsBorders1 && i < actionsBorders1->size() ? (*actionsBorders1)[i].get() : nullptr;
        if (border && border->superview() == &circle)
            circle.bringSubviewToFront(border);
        circle.layer().setCornerRadius(circle.bounds().height() / 2);
        if (border) {
            border->layer().setCornerRadius(border->bounds().height() / 2);
            border->setClipsToBounds(true);  // the gradient takes the rounded shape
            // Edge guard: the caption border stays 10 points inside the screen's sides.
            if (borderHomeX_.size() <= i)
                borderHomeX_.resize(i + 1, border->frame().x());
            ui::Rect f = border->frame();
            // Every pass starts from the remembered home position, not the current one, so the
            // shifts do not add up over repeated layouts.
            f.origin.x = borderHomeX_[i];
            if (screen) {
                const ui::Rect onScreen = border->superview()->convertRectTo(f, screen);
                const double right = screen->bounds().width() - 10;
                double shift = 0;
                // On a screen 800 wide the limit is 790: a border from 700 to 810 is shifted by
                // -20 and ends up from 680 to 790.
                if (onScreen.maxX() > right)
                    shift = right - onScreen.maxX();
                // The left side has the last word. A border from 5 to 800 would be shifted by -10
                // to start at -5, so it gets +5 instead and starts at 10, running past the right
                // margin.
                if (onScreen.minX() + shift < 10)
                    shift = 10 - onScreen.minX();
                if (shift != 0) {
                    f.origin.x += shift;
                    if (actionsNames1 && i < actionsNames1->size())
                        (*actionsNames1)[i]->setAdjustsFontSizeToFitWidth(true);
                }
            }
            if (f != border->frame())
                border->setFrame(f);
        }
        // A caption one line cannot hold at the least readable size (a long nick and id)
        // takes two.
        if (actionsNames1 && i < actionsNames1->size())
            WrapOnlyPastOneLine(*(*actionsNames1)[i], 2);
        // This method runs on every layout pass; without the flag each pass would add another
        // recognizer and one tap would act several times.
        if (!tapsWired_) {
            // The view owns the recognizer and the recognizer owns this block, so a strong pointer
            // would keep the view alive for good.
            std::weak_ptr<ui::View> weak = weak_from_this();
            circle.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                if (auto self = std::static_pointer_cast<Action>(weak.lock()))
                    self->openNewActionWithGesture(g);
            }));
        }
    }
    if (cancelButton1) {
        cancelButton1->layer().setCornerRadius(cancelButton1->bounds().height() / 2);
        if (!tapsWired_) {
            std::weak_ptr<ui::View> weak = weak_from_this();
            cancelButton1->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
                if (auto self = std::static_pointer_cast<Action>(weak.lock()))
                    self->closeView();
            }));
        }
    }
    // Set only after the whole loop and the cancel button, so the first pass wires them all.
    // Circles connected after that pass would get no taps.
    tapsWired_ = true;
}

void Action::layoutSubviews()
{
    View::layoutSubviews();
    // A new size moves the circles only at the next solve of the constraints, after this
    // pass: lay out once more then, so that the edge guard sees them where they stand.
    if (bounds().size != laidOutSize_) {
        // The size is stored before the extra pass is requested, so that pass finds it unchanged
        // and does not ask for another.
        laidOutSize_ = bounds().size;
        setNeedsLayout();
    }
    // The gradients take their size from the borders here; the edge guard that follows moves
    // borders only sideways, so they still fit.
    decorate();
    finishLayout();
}
