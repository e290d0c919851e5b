/*
 * Gives three kinds of control the same highlight: each constructor makes its own image view and
 * hands it to one shared function that adds and constrains it.
 */
#include "app/shell/ui/CustomButtonWithWhiteGradient.h"

namespace {

std::shared_ptr<ui::ImageView> makeWhiteGradient()
{
    auto v = ui::make<ui::ImageView>();
    v->setImage(ui::Image::named("whiteGradientView"));
    // Otherwise the constraints generated from the autoresizing mask would conflict with those
    // activated below.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

void attachWhiteGradient(ui::View& host, const std::shared_ptr<ui::ImageView>& g)
{
    // Added first, since constraints between two views need a common ancestor. On a 200 by 40 host
    // the highlight measures 110 by 2 and follows later size changes.
    host.addSubview(g);
    ui::LayoutConstraint::activate({g->topAnchor().equalTo(host.topAnchor()), g->centerXAnchor().equalTo(host.centerXAnchor()),
                                    g->widthAnchor().equalTo(host.widthAnchor(), 0.55, 0),
                                    g->heightAnchor().equalTo(host.heightAnchor(), 0.05, 0)});
}

}  // namespace

CustomButtonWithWhiteGradient::CustomButtonWithWhiteGradient() : whiteGradient(makeWhiteGradient())
{
    attachWhiteGradient(*this, whiteGradient);
}

CustomViewWithWhiteGradient::CustomViewWithWhiteGradient() : whiteGradient(makeWhiteGradient())
{
    attachWhiteGradient(*this, whiteGradient);
}

CustomProgressViewWithWhiteGradient::CustomProgressViewWithWhiteGradient()
    : ui::ProgressView(ui::ProgressViewStyle::Bar), whiteGradient(makeWhiteGradient())
{
    attachWhiteGradient(*this, whiteGradient);
}
