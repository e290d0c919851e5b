/*
 * Builds a tappable help card: a bordered frame with a title, a separator line and an explanation,
 * plus an OK button hanging over the lower edge. Both constructors create the subviews, but only
 * the default one goes on to style, attach and constrain them. Taps on the card, the frame or the
 * button all end in closeHelpView(), which asks the delegate what to take down.
 */
#include "app/account/AutoJoinHelp.h"

#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layout.h"

AutoJoinHelp::AutoJoinHelp() : ui::Button(ui::Rect{0, 0, 0, 0})
{
    makeElements();
    layOut();
}

AutoJoinHelp::AutoJoinHelp(FromArchive) { makeElements(); }

void AutoJoinHelp::makeElements()
{
    mainView = ui::make<ui::Button>();
    mainView->setName("autoJoinFrame");
    mainLabel = ui::make<ui::Label>();
    mainLabel->setName("autoJoinTitle");
    lineView = ui::make<ui::ImageView>(ui::Image::named("line"));
    lineView->setName("autoJoinLine");
    descriptionLabel = ui::make<ui::Label>();
    descriptionLabel->setName("autoJoinText");
    okButton = ui::make<ui::Button>();
    okButton->setName("autoJoinOk");
    // Must be off before layOut() activates its constraints, or the ones generated from the
    // autoresizing masks would conflict with them. The casts give the braced list a single element
    // type.
    for (ui::View* v : {(ui::View*)mainView.get(), (ui::View*)mainLabel.get(), (ui::View*)lineView.get(),
                        (ui::View*)descriptionLabel.get(), (ui::View*)okButton.get()})
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
}

void AutoJoinHelp::layOut()
{
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(ui::Color::clear());
    layer().setCornerRadius(12.5);
    // Clipping stays off because the lower half of the OK button lies outside the bounds and would
    // be cut away.
    setClipsToBounds(false);

    mainView->setBackgroundColor(ui::Color::clear());
    mainView->layer().setCornerRadius(12.5);
    mainView->layer().setBorderWidth(1);
    mainView->layer().setBorderColor(ui::Color::gray());
    mainView->setClipsToBounds(false);
    addSubview(mainView);

    mainLabel->setText(kTitle);
    mainLabel->setFont(ui::Font::named("Montserrat-Bold", 20));
    mainLabel->setTextColor(ui::Color::white());
    mainLabel->setTextAlignment(ui::TextAlignment::Center);
    mainLabel->setAdjustsFontSizeToFitWidth(true);
    mainView->addSubview(mainLabel);

    mainView->addSubview(lineView);

    descriptionLabel->setText(kExplanation);
    descriptionLabel->setFont(ui::Font::named("Montserrat-Regular", 12));
    descriptionLabel->setTextColor(ui::Color::white());
    descriptionLabel->setTextAlignment(ui::TextAlignment::Center);
    // Zero lifts the line limit, so the text wraps within the space the constraints leave it.
    descriptionLabel->setNumberOfLines(0);
    descriptionLabel->setAdjustsFontSizeToFitWidth(true);
    mainView->addSubview(descriptionLabel);

    okButton->setTitle("OK");
    okButton->setTitleColor(ui::Color::white());
    okButton->setBackgroundImage(ui::Image::named("littleRedButtonBackground"));
    okButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    okButton->layer().setCornerRadius(5);
    okButton->setClipsToBounds(true);
    // The button is a sibling of mainView, and the raised z position draws it over the border it
    // crosses.
    okButton->layer().setZPosition(1);
    addSubview(okButton);

    ui::View& m = *mainView;
    ui::LayoutConstraint::activate({
        m.topAnchor().equalTo(topAnchor()),
        m.leftAnchor().equalTo(leftAnchor()),
        m.rightAnchor().equalTo(rightAnchor()),
        m.bottomAnchor().equalTo(bottomAnchor()),
        mainLabel->leadingAnchor().equalTo(m.leadingAnchor()),
        mainLabel->topAnchor().equalTo(m.topAnchor()),
        mainLabel->trailingAnchor().equalTo(m.trailingAnchor()),
        mainLabel->heightAnchor().equalTo(m.heightAnchor(), 0.2, 0),
        lineView->leadingAnchor().equalTo(m.leadingAnchor(), 10),
        lineView->topAnchor().equalTo(mainLabel->bottomAnchor(), 3),
        lineView->trailingAnchor().equalTo(m.trailingAnchor(), -10),
        lineView->heightAnchor().equalToConstant(2),
        descriptionLabel->topAnchor().equalTo(lineView->bottomAnchor(), 5),
        descriptionLabel->leadingAnchor().equalTo(m.leadingAnchor(), 5),
        descriptionLabel->trailingAnchor().equalTo(m.trailingAnchor(), -5),
        descriptionLabel->bottomAnchor().equalTo(m.bottomAnchor(), -40),
        // The button straddles the lower border.
        okButton->centerXAnchor().equalTo(centerXAnchor()),
        okButton->centerYAnchor().equalTo(bottomAnchor()),
        okButton->widthAnchor().equalTo(widthAnchor(), 0.3, 0),
        okButton->heightAnchor().equalTo(heightAnchor(), 0.2, 0),
    });

    // Captures a bare this, so the card must still exist whenever a tap is delivered. The frame
    // covers the whole card and is itself a button, hence its own action.
    auto close = [this](ui::Control&) { closeHelpView(); };
    addAction(ui::kTouchUpInside, close);
    mainView->addAction(ui::kTouchUpInside, close);
    okButton->addAction(ui::kTouchUpInside, close);
}

bool AutoJoinHelp::pointInside(ui::Point p) const
{
    // Extends the hit area to the part of a visible button below the bounds. The frame and p share
    // coordinates because okButton is a direct subview.
    return ui::Button::pointInside(p) || (okButton && !okButton->isHidden() && okButton->frame().contains(p));
}

void AutoJoinHelp::closeHelpView()
{
    // If the delegate is gone, nothing is removed and the card stays up.
    auto host = delegate.lock();
    if (!host)
        return;
    // Removes the card the host reports, which may be null; the blur is cleared either way.
    if (AutoJoinHelp* shown = host->autoJoinHelpShown())
        shown->removeFromSuperview();
    if (ui::View* root = host->autoJoinHostView())
        UIView::removeBlurViews(*root);
}
