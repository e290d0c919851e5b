#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

TEST(Render, SmokePicture)
{
    uiharness::UiHarness h(400, 200);
    auto card = make<View>(Rect{20, 20, 200, 120});
    card->setBackgroundColor(Color::rgb(40, 44, 60));
    card->layer().setCornerRadius(16);
    card->layer().setShadowOpacity(0.6);
    card->layer().setShadowRadius(8);
    card->layer().setShadowOffset({0, 4});
    auto g = std::make_shared<GradientLayer>();
    g->setFrame({10, 10, 180, 40});
    g->setColors({Color::rgb(206, 14, 3), Color::rgb(247, 85, 20)});
    g->setStartPoint({0, 0.5});
    g->setEndPoint({1, 0.5});
    g->setCornerRadius(10);
    card->layer().addSublayer(g);
    auto label = make<Label>(Rect{10, 60, 180, 40});
    label->setText("Привет, мир");
    label->setFont(Font::named("Montserrat-Bold", 18));
    label->setTextColor(Color::white());
    label->setTextAlignment(TextAlignment::Center);
    card->addSubview(label);
    h.showView(card);
    EXPECT_TRUE(h.writePNG("/tmp/ui-smoke.png"));
}
