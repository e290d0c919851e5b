#include "app/screens/pause/MapViewController.h"

#include "app/screens/pause/PauseLook.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

MapViewController::MapViewController()
{
    dismissTouches = false;
    guiId = GUIManager::GUIID::DIALOG_PAUSEMENU;
    setNibName("MapViewController");
}

bool MapViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (name != "backButton" || views.empty())
        return false;
    backButton = views.front();
    return true;
}

void MapViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // The native overlay draws the map: show it again under this layer.
    Skel_SetTouchControlsHidden(0);
    if (!backButton) {
        DebugLog("[Error]: MapViewController: its interface file gave no back button\n");
        backButton = ui::make<ui::View>();
        view().addSubview(backButton);
    }
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    backButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<MapViewController>(weak.lock()))
            self->backAction();
    }));
    backButton->layer().setCornerRadius(6);
    nativeMapOn_ = PostJsonToGame(GUIManager::GUIID::DIALOG_PAUSEMENU, R"({"b":1})");
}

void MapViewController::viewDidDisappear(bool)
{
    // The pause menu went with the map over it (the server closed it, or every screen
    // closed): the native map must not stay over the game with no way back.
    switchNativeMapOff();
}

void MapViewController::switchNativeMapOff()
{
    if (!nativeMapOn_)
        return;
    nativeMapOn_ = false;
    PostJsonToGame(GUIManager::GUIID::DIALOG_PAUSEMENU, R"({"b":2})");
}

void MapViewController::viewDidAppear(bool)
{
    AddPauseButtonLook(*backButton);
}

void MapViewController::backAction()
{
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto button = backButton;
    ui::AnimationOptions press;
    press.autoreverse = true;
    ui::View::animate(
        0.1, 0, press, [button] { button->setTransform(ui::AffineTransform::scale(0.7, 0.7)); },
        [weak](bool) {
            if (auto self = std::static_pointer_cast<MapViewController>(weak.lock()))
                self->finishBack();
        });
}

void MapViewController::finishBack()
{
    // A second tap during the press ends here after the first: the view has left.
    ui::View* parent = isViewLoaded() ? view().superview() : nullptr;
    if (!parent)
        return;
    backButton->setTransform(ui::AffineTransform::identity());
    auto keep = shared_from_this();
    for (auto& sibling : std::vector<std::shared_ptr<ui::View>>(parent->subviews()))
        sibling->setHidden(false);
    view().removeFromSuperview();
    switchNativeMapOff();
    if (auto d = delegate.lock())
        d->mapDidClose();
}
