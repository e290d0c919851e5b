#include "app/shell/ui/UIViewExtensions.h"

#include "platform/ui/VisualEffectView.h"

namespace UIView {

void removeBlurViews(ui::View& view)
{
    std::vector<std::shared_ptr<ui::View>> blurs;
    for (auto& s : view.subviews())
        if (std::dynamic_pointer_cast<ui::VisualEffectView>(s))
            blurs.push_back(s);
    for (auto& b : blurs)
        b->removeFromSuperview();
}

}  // namespace UIView

void addGradientLayer(ui::View* view, const std::vector<ui::Color>& colors, std::optional<ui::Point> start,
                      std::optional<ui::Point> end, std::optional<std::vector<double>> locations, ui::GradientType type)
{
    if (!view)
        return;
    auto g = std::make_shared<ui::GradientLayer>();
    g->setType(type);
    if (start && end) {
        g->setStartPoint(*start);
        g->setEndPoint(*end);
    }
    if (locations)
        g->setLocations(*locations);
    g->setZPosition(-1);
    g->setColors(colors);
    g->setFrame(view->bounds());
    view->layer().addSublayer(g);
}
