#include "app/screens/donate/WebViewViewController.h"

#include "app/screens/donate/DonateLook.h"
#include "platform/foundation/DesktopBrowser.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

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
    // An address that does not parse loads nothing; the close button still works.
    if (!foundation::IsOpenableWebAddress(url))
        DebugLog("[Donate] the payment page's address does not parse: nothing is loaded\n");
    else if (!(pageOpened = foundation::OpenInDesktopBrowser(url)))
        DebugLog("[Donate] no browser could be started for the payment page (is xdg-open installed?)\n");
    exitButton->layer().setZPosition(1);
    view().addSubview(exitButton);
}

void WebViewViewController::viewDidLayoutSubviews()
{
    const double W = view().bounds().width(), H = view().bounds().height();
    const double w = 0.06089583333 * W, h = 0.08888888889 * H;
    exitButton->setFrame({W - w, 0, w, h});
}

void WebViewViewController::closeWebView() { dismiss(true); }
