/*
 * Sends a web address to the outside browser and covers the screen with a black notice and a close
 * button. The button is built in the constructor, but the address is read once, as the view loads,
 * so it must be set before then. The outcome of that one attempt picks the notice's text and stays
 * in pageOpened. Closing dismisses the sheet and does nothing to the browser.
 */
#include "app/screens/donate/WebViewViewController.h"

#include "app/screens/donate/DonateLook.h"
#include "app/shell/ui/OutsideLinks.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

WebViewViewController::WebViewViewController()
{
    exitButton = ui::make<ui::Button>();
    exitButton->setBackgroundColor(donate::kShadowRed);
    exitButton->setImage(ui::Image::named("exitButton"));
    exitButton->imageView().setContentMode(ui::ContentMode::Center);
    exitButton->imageView().setTransform(ui::AffineTransform::scale(0.4, 0.4));
    exitButton->layer().setCornerRadius(6.25);
    exitButton->layer().setMaskedCorners(ui::kCornerMinXMaxY);
    exitButton->setClipsToBounds(true);
    exitButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeWebView(); });
}

void WebViewViewController::viewDidLoad()
{
    view().setBackgroundColor(ui::Color::black());
    // The page is in the browser meanwhile; the sheet says so, or why it is not.
    pageOpened = OpenOutsideLink(url, nullptr);
    notice = ui::make<ui::Label>();
    notice->setName("webPageNotice");
    notice->setNumberOfLines(0);
    notice->setTextAlignment(ui::TextAlignment::Center);
    notice->setTextColor(ui::Color::white());
    notice->setFont(ui::Font::named("Montserrat-Bold", 16));
    notice->setText(pageOpened ? kPageInBrowserText
                               : std::string(kOutsideLinkFailedTitle) + "\n" + OutsideLinkFailedMessage(url));
    view().addSubview(notice);
    exitButton->layer().setZPosition(1);
    view().addSubview(exitButton);
}

void WebViewViewController::viewDidLayoutSubviews()
{
    const double W = view().bounds().width(), H = view().bounds().height();
    // The button's size is a share of the view: 1920 by 1080 gives about 117 by 96.
    const double w = 0.06089583333 * W, h = 0.08888888889 * H;
    exitButton->setFrame({W - w, 0, w, h});
    // Starts below the button and leaves the same height free at the bottom.
    notice->setFrame({W * 0.1, h, W * 0.8, H - 2 * h});
}

void WebViewViewController::closeWebView() { dismiss(true); }
