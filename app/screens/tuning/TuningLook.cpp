/*
 * Builds the gradients, picture fills, borders and cell highlight of the tuning screens, and the
 * steps by which a sub-screen opens, goes back or leaves the dialog. View backgrounds go through
 * BackGradient, which finds its earlier layer by name, so a screen can restyle itself on each
 * appearance without stacking layers. The cell glow is built apart from that, because one layer
 * moves from cell to cell. HideChooser and ShowOpenerAgain form a pair: one hides views and layers
 * and drops the background's alpha to 0, the other undoes it when ReturnToOpener runs.
 */
#include "app/screens/tuning/TuningLook.h"

#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

using ui::Color;

namespace tuning {

std::shared_ptr<ui::GradientLayer> BackGradient(ui::View& view, const char* name, std::vector<Color> colours,
                                                std::vector<double> locations, ui::GradientType type, ui::Point start,
                                                ui::Point end)
{
    // Walks a copy of the sublayer list, because removeFromSuperlayer changes the list being
    // searched.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(view.layer().sublayers()))
        if (l->name() == name)
            l->removeFromSuperlayer();
    auto g = std::make_shared<ui::GradientLayer>();
    g->setName(name);
    g->setType(type);
    g->setColors(std::move(colours));
    if (!locations.empty())
        g->setLocations(std::move(locations));
    g->setStartPoint(start);
    g->setEndPoint(end);
    // Takes the bounds as they are now, so lay the view out first; a later call with the same name
    // builds a fresh layer at the new size.
    g->setFrame(view.bounds());
    g->setZPosition(-1);
    view.layer().insertSublayer(g, 0);
    return g;
}

void ShadeListBox(ui::View& listBox, ui::View& darkView)
{
    // The colour reaches blue-grey at 40% of the height and stays so below.
    BackGradient(listBox, "listShade", {Color::rgb(74, 4, 4, 0), Color::rgb(67, 84, 115, 0.65)}, {0, 0.4},
                 ui::GradientType::Axial, {0.5, 0}, {0.5, 1});
    // The centre lies left of the view (x = -0.2), so the black is densest at the left edge and
    // fades to the right.
    BackGradient(darkView, "darkShade", {Color::rgb(0, 0, 0), Color::clear()}, {0.1, 1}, ui::GradientType::Radial,
                 {-0.2, 0.5}, {1, 1});
}

void StyleDarkPanel(ui::View& panel)
{
    BackGradient(panel, "darkPanel", {Color::rgb(57, 57, 57, 0.8), Color::rgb(9, 10, 9, 0.67)}, {0, 1},
                 ui::GradientType::Axial, {0.5, 0}, {0.5, 1});
    // Opacity multiplies the gradient's own alphas: 0.8 × 0.55 = 0.44 at the top, 0.67 × 0.55 ≈
    // 0.37 at the bottom.
    panel.layer().setOpacity(0.55);
    panel.layer().setCornerRadius(10);
}

void RoundCorners(ui::View& view, unsigned corners, double radius)
{
    view.layer().setMaskedCorners(corners);
    view.layer().setCornerRadius(radius);
}

void StyleCarNameBar(ui::View& bar)
{
    RoundCorners(bar, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    const Color red = Color::rgb(226, 49, 12, 0.72), dark = Color::rgb(18, 18, 18, 0.72);
    // Without locations the three colours fall at 0, 0.5 and 1, so the dark one sits in the middle
    // of the bar.
    BackGradient(bar, "carNameGradient", {red, dark, red}, {}, ui::GradientType::Axial, {0, 1}, {1, 1});
}

void AddRedGlow(ui::View& redLight)
{
    BackGradient(redLight, "redGlow", {Color::rgb(226, 49, 12, 0.88), Color::clear()}, {0.45, 1},
                 ui::GradientType::Radial, {0.5, 0.55}, {1, 1});
}

void AddPopUpBorder(ui::View& mainView)
{
    mainView.layer().setBorderWidth(1);
    mainView.layer().setBorderColor(Color::rgb(255, 255, 255, 0.4));
}

void AddRedLine(ui::View& line)
{
    // Four evenly spread colours stop at 0, 1/3, 2/3 and 1; the outer two have alpha 0, so the
    // line fades out at both ends.
    BackGradient(line, "redLine",
                 {Color::rgb(0, 0, 0, 0), Color::rgb(206, 14, 3), Color::rgb(247, 85, 20), Color::rgb(10, 10, 10, 0)},
                 {}, ui::GradientType::Axial, {0, 0.5}, {1, 0.5});
}

void AddChooserBackground(ui::View& view)
{
    BackGradient(view, "chooserBackground",
                 {Color::rgb(226, 49, 12), Color::rgb(0, 0, 0, 0.72), Color::rgb(226, 49, 12, 0.42)}, {-0.05, 0.3, 3},
                 ui::GradientType::Axial, {0, 1}, {1, 0});
}

void AddChooserLine(ui::View& line)
{
    BackGradient(line, "chooserLine", {Color::rgb(206, 14, 3), Color::rgb(247, 85, 20)}, {}, ui::GradientType::Axial,
                 {0, 0.5}, {1, 0.5});
}

void HideChooser(ui::View& chooser)
{
    for (const auto& v : chooser.subviews())
        v->setHidden(true);
    // Only the alpha changes, so the colour itself survives for ShowOpenerAgain to bring back.
    if (auto bg = chooser.backgroundColor())
        chooser.setBackgroundColor(bg->withAlpha(0));
    for (const auto& l : chooser.layer().sublayers())
        l->setHidden(true);
}

void FillWithPicture(ui::View& view, const std::string& imageName)
{
    for (const auto& sub : view.subviews())
        if (sub->name() == "tuningPicture") {
            sub->setFrame(view.bounds());
            if (auto iv = std::dynamic_pointer_cast<ui::ImageView>(sub))
                iv->setImage(ui::Image::named(imageName));
            return;
        }
    auto picture = ui::make<ui::ImageView>(ui::Image::named(imageName));
    picture->setName("tuningPicture");
    picture->setFrame(view.bounds());
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The picture lies over the view's content and must not take the taps meant for the button
    // under it.
    picture->setUserInteractionEnabled(false);
    view.addSubview(picture);
}

std::string GroupedMoney(int64_t amount)
{
    const bool negative = amount < 0;
    // The sign is cut from the text rather than by negating the number, which would overflow for
    // the smallest int64_t.
    std::string digits = std::to_string(amount);
    if (negative)
        digits.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A blank goes in wherever a multiple of three digits is left. For 1234567 that is at i =
        // 1 (6 left) and i = 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace tuning

#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ViewController.h"

namespace tuning {

void PressReversedThen(ui::View& view, std::function<void()> action)
{
    std::weak_ptr<ui::View> pressed = view.shared_from_this();
    ui::View::animate(
        0.1, 0, ui::AnimationOptions{ui::TimingCurve::EaseInOut, true},
        [pressed] {
            if (auto v = pressed.lock())
                v->setTransform(ui::AffineTransform::scale(0.7, 0.7));
        },
        [pressed, action](bool) {
            // The animation block left the transform at 0.7, so it is put back here. The action
            // runs even if the view has gone meanwhile.
            if (auto v = pressed.lock())
                v->setTransform(ui::AffineTransform::identity());
            if (action)
                action();
        });
}

void LeaveTuningDialog(GUIManager::GUIID guiId)
{
    // A dialog already closing sends nothing more, so a repeated tap on exit has no effect.
    if (GUIManager::shared().isClosing(guiId))
        return;
    if (!sendTuningMessage(ModelMenu{18}, guiId))
        return;
    ReviewModel::reset();
    if (!sendTuningMessage(ModelMenu{0}, guiId))
        return;
    GUIManager::shared().closeInterface(guiId);
}

void ShowOpenerAgain(ui::View& opener)
{
    for (const auto& v : opener.subviews())
        v->setHidden(false);
    if (auto bg = opener.backgroundColor())
        opener.setBackgroundColor(bg->withAlpha(0.62));
    for (const auto& l : opener.layer().sublayers())
        l->setHidden(false);
}

void PresentOverChooser(ui::ViewController& chooser, const std::shared_ptr<ui::ViewController>& screen,
                        bool hideChooser)
{
    chooser.addChild(screen);
    screen->view().setFrame(chooser.view().bounds());
    // Hides before the new screen's view is added; after addSubview this loop would hide that view
    // too.
    if (hideChooser)
        for (const auto& v : chooser.view().subviews())
            v->setHidden(true);
    chooser.view().addSubview(screen->viewRef());
    screen->didMoveToParent(&chooser);
}

void ReturnToOpener(ui::View& screen, GUIManager::GUIID guiId)
{
    sendTuningMessage(T{18}, guiId);
    // The superview must be read before removeFromSuperview, which cuts the link to the opener.
    if (ui::View* opener = screen.superview())
        ShowOpenerAgain(*opener);
    screen.removeFromSuperview();
}

void OpenReviewOver(ui::ViewController& screen, const MainInfo* car)
{
    // Without a car the review gets no name and the money "0".
    ShowReview(screen, car ? std::optional<std::string>(car->n()) : std::nullopt, std::to_string(car ? car->m() : 0));
}

std::shared_ptr<ui::GradientLayer> MakeActiveCellGlow()
{
    auto glow = std::make_shared<ui::GradientLayer>();
    glow->setType(ui::GradientType::Radial);
    glow->setStartPoint({0.5, 0.55});
    glow->setEndPoint({1.0, 1.0});
    glow->setLocations({0.1, 0.8});
    glow->setZPosition(-1);
    glow->setColors({ui::Color{1.0, 0.871, 0.361, 0.88}, ui::Color::clear()});
    return glow;
}

void MoveCellHighlight(ActiveCell* current, const std::shared_ptr<ActiveCell>& cell,
                       const std::shared_ptr<ui::GradientLayer>& glow)
{
    static const ui::Color kGrey = ui::Color::rgb(59, 59, 59), kGreen = ui::Color::rgb(0, 208, 120);
    // Clearing comes first, so choosing the same cell again ends up highlighted, and the single
    // glow layer is free to move.
    if (current) {
        current->viewForLabel->setBackgroundColor(kGrey);
        current->cellView().layer().setBorderColor(ui::Color::clear());
        current->cellView().layer().setBorderWidth(0);
        glow->removeFromSuperlayer();
    }
    if (!cell)
        return;
    std::weak_ptr<ActiveCell> weakCell = cell;
    ui::View::animate(0.1, [weakCell] {
        if (auto c = weakCell.lock()) {
            c->viewForLabel->setBackgroundColor(kGreen);
            c->cellView().layer().setBorderColor(kGreen);
            c->cellView().layer().setBorderWidth(3);
        }
    });
    // The glow becomes a sublayer of the light view, so its frame is in that view's own
    // coordinates: its bounds.
    glow->setFrame(cell->light->bounds());
    cell->light->layer().addSublayer(glow);
}

}  // namespace tuning
