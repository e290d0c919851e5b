/*
 * Shows one prize as a two-sided card and takes it away again. The host gives the texts through
 * configure, which loads the view. viewDidLoad leaves the picture side invisible and half a turn
 * round, and a tap on cardView runs rotateCard, which turns both sides together. closeScreen works
 * on the superview alone: it shows the views there again and then removes its own.
 */
#include "app/shell/ui/PressAnimation.h"
#include "app/screens/donate/OpenCardViewController.h"

#include <numbers>

#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

namespace {
// Half a turn about the vertical axis, from where the view stands.
ui::Transform3D HalfTurn(const ui::Transform3D& from)
{
    return from.concat(ui::Transform3D::rotation(std::numbers::pi, 0, 1, 0));
}
}  // namespace

OpenCardViewController::OpenCardViewController() { setNibName("OpenCardViewController"); }

bool OpenCardViewController::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // Each outlet here stands for a single view, so only the first of the list is connected. The
    // tables are split by view type because every entry points at a member of exactly that type.
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"cardImage", &cardImage}, {"openCard", &openCard}, {"cardView", &cardView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"type", &type}, {"name", &name}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"exitButton", &exitButton}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"bg", &bg}};
    return ConnectNamedOutlet(outlet, one, plain) || ConnectNamedOutlet(outlet, one, labels) ||
           ConnectNamedOutlet(outlet, one, buttons) || ConnectNamedOutlet(outlet, one, images);
}

void OpenCardViewController::viewDidLoad()
{
    if (EnsureOutlets(exitButton, bg, cardImage, openCard, cardView, type, name))
        DebugLog("[Error]: OpenCardViewController: the interface file did not give every view\n");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    cardView->setUserInteractionEnabled(true);
    cardView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<OpenCardViewController>(weak.lock()))
            self->rotateCard();
    }));
    // The picture starts half a turn round, so the first half turn in rotateCard brings it to a
    // full turn, facing the viewer and not mirrored.
    cardImage->setAlpha(0);
    cardImage->layer().setTransform(HalfTurn(cardImage->layer().transform()));
    exitButton->addAction(ui::kTouchUpInside, [weak](ui::Control& sender) {
        if (auto self = std::dynamic_pointer_cast<OpenCardViewController>(weak.lock()))
            self->closeScreen(sender);
    });
}

void OpenCardViewController::viewDidAppear(bool)
{
    // One picture, however often the screen appears.
    if (exitPicture_)
        return;
    // A missing picture adds nothing: the button keeps its own.
    if (auto picture = ui::Image::named("exitTuning"); picture && !picture->isMissing()) {
        exitPicture_ = ui::make<ui::ImageView>(picture);
        exitPicture_->setFrame(exitButton->bounds());
        exitPicture_->setContentMode(ui::ContentMode::ScaleAspectFit);  // a pictogram: kept in shape
        exitButton->addSubview(exitPicture_);
    }
}

void OpenCardViewController::configure(const std::string& prize, const std::string& kind)
{
    // The name's second word: "Турбонаддув SPORT" shows "SPORT"; a name of one word shows
    // nothing.
    std::vector<std::string> parts;
    // Cuts at every blank: "A B C" gives three parts and shows "B", and two blanks in a row make
    // an empty second part. The text after the last blank is added below the loop.
    size_t start = 0;
    for (size_t blank; (blank = prize.find(' ', start)) != std::string::npos; start = blank + 1)
        parts.push_back(prize.substr(start, blank - start));
    parts.push_back(prize.substr(start));
    // Loads the view if it is not loaded yet; name and type are filled from the interface file and
    // must exist before the texts are set.
    view();
    name->setText(parts.size() > 1 ? parts[1] : std::string());
    type->setText(kind);
}

void OpenCardViewController::rotateCard()
{
    // From where the running turn is heading, so that a tap mid-turn adds a half turn.
    const ui::Transform3D image = cardImage->layer().transform(), card = cardView->layer().transform();
    // Both sides turn by the same half turn, so they stay back to back.
    ui::View::animate(2.0, [this, image, card] {
        cardImage->layer().setTransform(HalfTurn(image));
        cardView->layer().setTransform(HalfTurn(card));
        openCard->bringSubviewToFront(cardImage.get());
        cardImage->setAlpha(1);
        bg->setAlpha(0);
    });
}

void OpenCardViewController::closeScreen(ui::View& sender)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(sender, [weak] {
        auto self = weak.lock();
        if (!self || !self->viewIfLoaded() || !self->view().superview())
            return;
        // A copy of the list, taken while the view still has a superview; after the removal there
        // would be no way to reach the siblings.
        const std::vector<std::shared_ptr<ui::View>> siblings = self->view().superview()->subviews();
        for (const auto& s : siblings)
            s->setHidden(false);
        self->view().removeFromSuperview();
    });
}
