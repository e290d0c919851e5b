/*
 * Opens a screen inside another and takes it away again, keeping the controller tree and the view
 * tree in step.
 */
#include "app/shell/ui/ChildScreens.h"

#include <vector>

void ShowChildScreen(ui::ViewController& parent, const std::shared_ptr<ui::ViewController>& child, bool covering)
{
    if (!child)
        return;
    ui::View& host = parent.view();
    // Must run before the child's view is added, so that only the views beneath it are hidden.
    if (covering)
        for (const auto& v : host.subviews())
            v->setHidden(true);
    parent.addChild(child);
    auto v = child->viewRef();
    v->setFrame(host.bounds());
    v->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    v->setHidden(false);
    host.addSubview(v);
    child->didMoveToParent(&parent);
}

void CloseChildScreen(ui::ViewController& child)
{
    // Asks for the view only if it is loaded, so closing never creates one.
    auto v = child.viewIfLoaded();
    if (!v || !v->superview())
        return;
    // Copied: the loop must not walk a list that showing a view could change.
    const std::vector<std::shared_ptr<ui::View>> siblings = v->superview()->subviews();
    for (const auto& s : siblings)
        s->setHidden(false);
    v->removeFromSuperview();
    if (child.parent())
        child.removeFromParent();
}
