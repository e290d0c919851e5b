#include "app/screens/inventory/PopUpViewControllerForInventory.h"

#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "platform/ui/Gesture.h"
#include "app/shell/ui/ClosureSleeve.h"
#include "platform/ui/Label.h"

using ui::Color;

namespace {
std::shared_ptr<ui::Label> PopUpCaption(const char* text, double size)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setNumberOfLines(0);
    return l;
}

void PopUpGradient(ui::View& v, ui::Point from, ui::Point to)
{
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(v.layer().sublayers()))
        if (l->name() == "popUpGradient")
            l->removeFromSuperlayer();
    auto g = std::make_shared<ui::GradientLayer>();
    g->setName("popUpGradient");
    g->setColors({inventory::Orange(), inventory::DarkRed()});
    g->setStartPoint(from);
    g->setEndPoint(to);
    g->setFrame(v.bounds());
    v.layer().insertSublayer(g, 0);
}
}  // namespace

PopUpViewControllerForInventory::PopUpViewControllerForInventory() = default;

void PopUpViewControllerForInventory::loadView()
{
    auto root = ui::make<ui::View>();
    root->setName("inventoryPopUp");
    root->setBackgroundColor(Color::rgb(0, 0, 0, 0.5));
    popUpView = ui::make<ui::View>();
    popUpView->setName("popUpView");
    popUpView->setBackgroundColor(Color::rgb(24, 25, 34));
    popUpView->layer().setCornerRadius(10);
    auto question = PopUpCaption("Выбросить один предмет?", 16);
    question->setName("popUpQuestion");
    popUpView->addSubview(question);
    closeButton = ui::make<ui::Button>();
    closeButton->setName("closeButton");
    closeButton->setTitle(std::string("✕"));
    closeButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    popUpView->addSubview(closeButton);
    backButton = ui::make<ui::View>();
    backButton->setName("backButton");
    backButton->addSubview(PopUpCaption("Отмена", 13));
    applyButton = ui::make<ui::View>();
    applyButton->setName("applyButton");
    applyButton->addSubview(PopUpCaption("Выбросить", 13));
    for (auto& b : {backButton, applyButton}) {
        b->layer().setCornerRadius(4);
        b->setClipsToBounds(true);
        b->setUserInteractionEnabled(true);
        popUpView->addSubview(b);
    }
    root->addSubview(popUpView);
    setView(root);
}

void PopUpViewControllerForInventory::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double w = 320, h = 150;
    popUpView->setFrame({b.midX() - w / 2, b.midY() - h / 2, w, h});
    popUpView->subviews()[0]->setFrame({20, 24, w - 40, 44});
    closeButton->setFrame({w - 34, 4, 30, 30});
    backButton->setFrame({20, h - 54, (w - 52) / 2, 36});
    applyButton->setFrame({32 + (w - 52) / 2, h - 54, (w - 52) / 2, 36});
    for (auto& btn : {backButton, applyButton})
        btn->subviews()[0]->setFrame(btn->bounds());
    if (view().window())
        viewDidAppear(false);
}

void PopUpViewControllerForInventory::viewDidLoad()
{
    popUpView->layer().setShadowColor(inventory::DarkRed());
    popUpView->layer().setShadowOffset({0, 0});
    popUpView->layer().setShadowRadius(40);
    popUpView->layer().setShadowOpacity(1);
    applyButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](auto&) { deleteAction(); }));
    backButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](auto&) { closeAction(); }));
    UIControl::action(*closeButton, ui::kTouchUpInside, [this] { closeAction(); });
}

void PopUpViewControllerForInventory::viewDidAppear(bool)
{
    PopUpGradient(*applyButton, {0, 0.5}, {1, 0.5});
    PopUpGradient(*backButton, {1, 0.5}, {0, 0.5});
}

void PopUpViewControllerForInventory::closeAction()
{
    // Keep this controller alive until the view work is done.
    auto self = shared_from_this();
    view().removeFromSuperview();
    removeFromParent();
}

void PopUpViewControllerForInventory::deleteAction()
{
    if (confirming_)
        return;
    confirming_ = true;
    auto self = shared_from_this();
    ui::AnimationOptions press;
    press.autoreverse = true;
    ui::View* control = applyButton.get();
    ui::View::animate(
        0.1, 0, press, [control] { control->setTransform(ui::AffineTransform::scale(0.9, 0.9)); },
        [this, self, control](bool) {
            control->setTransform(ui::AffineTransform::identity());
            if (auto d = delegate.lock())
                d->sendDeleteRequest();
            closeAction();
        });
}
