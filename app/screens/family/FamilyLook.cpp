/*
 * Puts named decorations on views and formats or checks short texts. Pictures are subviews and
 * gradients are sublayers, each found again by its name, so a repeated call replaces the earlier
 * decoration instead of stacking another on it. The panel lines and glows go through AddGradient,
 * and the back button gets its picture through PutPicture. The gradient frames are worked out from
 * the sizes at the moment of the call and do not follow later changes, so callers draw them again
 * after a layout that moves the panels.
 */
#include "app/screens/family/FamilyLook.h"

#include "platform/ui/Cp1251.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace family {

namespace {
constexpr const char* kPictureName = "buttonPicture";
}

bool FamilyTextAccepted(const std::string& replacement)
{
    if (replacement.empty())
        return true;
    // Both currency signs need their own test because Windows-1251 has a form for each, so
    // canEncode alone would let them through. "€" is searched as a string since it takes several
    // bytes in UTF-8.
    return replacement.find('$') == std::string::npos && replacement.find("€") == std::string::npos &&
           ui::cp1251::canEncode(replacement);
}

std::shared_ptr<ui::Image> Picture(const std::string& imageName)
{
    auto image = ui::Image::named(imageName);
    return image && !image->isMissing() ? image : nullptr;
}

void PutPicture(ui::View& view, const std::string& imageName)
{
    // Walks a copy, as removing a view changes the list being read. The old picture goes before
    // the asset is looked up, so a missing asset leaves none behind.
    for (const auto& s : std::vector<std::shared_ptr<ui::View>>(view.subviews()))
        if (s->name() == kPictureName)
            s->removeFromSuperview();
    auto image = Picture(imageName);
    if (!image)
        return;
    auto picture = ui::make<ui::ImageView>(image);
    picture->setName(kPictureName);
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Without this the picture, which lies on top, would take the touches meant for the button.
    picture->setUserInteractionEnabled(false);
    picture->setFrame(view.bounds());
    picture->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view.addSubview(picture);
}

std::shared_ptr<ui::GradientLayer> AddGradient(ui::View& view, const std::string& name,
                                               std::vector<ui::Color> colours, ui::GradientType type,
                                               std::optional<ui::Point> start, std::optional<ui::Point> end,
                                               ui::Rect frame)
{
    // Replacing by name keeps translucent layers from adding up and growing darker with each
    // layout.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(view.layer().sublayers()))
        if (l->name() == name)
            l->removeFromSuperlayer();
    auto g = std::make_shared<ui::GradientLayer>();
    g->setName(name);
    g->setType(type);
    g->setColors(std::move(colours));
    if (start && end) {
        g->setStartPoint(*start);
        g->setEndPoint(*end);
    }
    // Index 0 alone orders the layer only among those of equal z; -1 also keeps it beneath layers
    // inserted later at the default z of 0.
    g->setZPosition(-1);
    g->setFrame(frame);
    view.layer().insertSublayer(g, 0);
    return g;
}

void PanelLineAndGlow(ui::View& panel, const ui::Label& label, ui::Color colour, double glowExtra)
{
    // The label may sit deeper than the panel, so its rectangle is converted first. For a label at
    // x 40, 100 wide, in a panel 50 high, the line is {30, 48, 120, 2} and the glow {25, 25, 100 +
    // glowExtra, 50}. The glow's centre thus falls on the panel's bottom edge.
    const ui::Rect l = label.convertRectTo(label.bounds(), &panel);
    const double x = l.x(), w = l.width(), h = panel.bounds().height();
    AddGradient(panel, "panelLine", {ui::Color::clear(), colour, ui::Color::clear()}, ui::GradientType::Axial,
                ui::Point{0, 0.5}, ui::Point{1, 0.5}, {x - 10, h - 2, w + 20, 2});
    AddGradient(panel, "panelGlow", {colour.withAlpha(0.4), ui::Color::clear()}, ui::GradientType::Radial,
                ui::Point{0.5, 0.5}, ui::Point{1, 1}, {x - 15, h / 2, w + glowExtra, h});
}

void TopLightLine(ui::View& panel, double width)
{
    AddGradient(panel, "topLine", {ui::Color::clear(), ui::Color::white(), ui::Color::clear()},
                ui::GradientType::Axial, ui::Point{0, 0.5}, ui::Point{1, 0.5}, TopLightLineFrame(width));
}

ui::Rect TopLightLineFrame(double width) { return {0.25 * width, 0, 0.5 * width, 2}; }

std::string GroupedDigits(int64_t value)
{
    std::string digits = std::to_string(value);
    // The sign is kept out of the count so that no dot follows it: -1500 has n = 4, gets its dot
    // at i = 1 and becomes -1.500. The i > 0 test stops a leading dot for lengths such as 6.
    const size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
    std::string out;
    const size_t n = digits.size() - sign;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += '.';
        out += digits[sign + i];
    }
    return digits.substr(0, sign) + out;
}

void ShowBackButton(ui::Button& back, const ui::View& lastPanel, bool shown)
{
    if (shown)
        PutPicture(back, "back_btn");
    back.setHidden(!shown);
    ui::View* row = back.superview();
    if (!row)
        return;
    const auto constraints = row->constraints();  // a copy: deactivating removes from the list
    // Matches only constraints that name the panel first and the button second; the row's others
    // keep their state.
    for (const auto& c : constraints)
        if (c->firstItem() == &lastPanel && c->secondItem() == &back)
            c->setActive(shown);
}

}  // namespace family
