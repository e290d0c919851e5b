/*
 * Builds the help card and places its parts. The constructor makes the views and fixes the layout
 * class in size, from which the font and most of the measures in layoutSubviews are then chosen. A
 * tap on the close button runs closeHelpView, which passes the request to the delegate and changes
 * nothing here.
 */
#include "app/screens/computer_club/InformationViewClub.h"

#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Image.h"

using ui::Color;

InformationViewClub::InformationViewClub()
{
    size = UIView::layoutClass(*this);
    closePopButton = ui::make<ui::Button>();
    closePopButton->setImage(ui::Image::named("closeView"));
    closePopButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeHelpView(); });
    backgroundViewPop = ui::make<ui::ImageView>();
    backgroundViewPop->setImage(ui::Image::named("informationViewClub"));
    helpLabel = ui::make<ui::Label>();
    helpLabel->setTextColor(Color::white());
    helpLabel->setTextAlignment(ui::TextAlignment::Center);
    helpLabel->setFont(ui::Font::named("Montserrat-Bold", 15));
    textLabel = ui::make<ui::Label>();
    textLabel->setTextColor(Color::white());
    textLabel->setTextAlignment(ui::TextAlignment::Center);
    textLabel->setNumberOfLines(0);
    textLabel->setAdjustsFontSizeToFitWidth(true);
    // regular 17, wide 15, compact 15
    textLabel->setFont(ui::Font::named("Montserrat-Regular", size == 2 ? 17 : 15));
    // The order is the stacking order: the picture comes first, so the button and the texts are
    // drawn over it.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{backgroundViewPop, closePopButton, helpLabel, textLabel})
        addSubview(v);
}

void InformationViewClub::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    backgroundViewPop->setFrame({0, 0, W, H});
    const bool compact = size == 0;
    const double close = compact ? 20 : 25;
    closePopButton->setFrame({W - 10 - close, 10, close, close});
    const double titleWidth = (compact ? 0.8 : 0.5) * W;
    helpLabel->setFrame({(W - titleWidth) / 2, compact ? 20.0 : 40.0, titleWidth, 20});
    const double gap = compact ? 0 : size == 2 ? 8 : 20;
    const double textHeight = (compact ? 0.5 : size == 2 ? 0.5 : 0.25) * H;
    const double textWidth = (compact ? 0.9 : 0.8) * W;
    // Measured from the title's frame, so the title must be placed first: in the compact class it
    // ends at 20 + 20 = 40 and the text starts there, in the regular class at 40 + 20 + 8 = 68.
    textLabel->setFrame({(W - textWidth) / 2, helpLabel->frame().maxY() + gap, textWidth, textHeight});
}

void InformationViewClub::closeHelpView()
{
    // The lock keeps the lobby alive during the call; with no lobby the tap does nothing.
    if (const std::shared_ptr<InformationViewDelegate> lobby = delegate.lock())
        lobby->closeInformationView();
}
