#include <gtest/gtest.h>

#include "platform/ui/AlertController.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/ui/DemoScreen.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

TEST(Render, DemoScreenWithEveryViewKindMatchesItsSnapshot)
{
    uiharness::UiHarness h(800, 450);
    h.show(uitest::MakeDemoScreen());
    auto r = h.snapshot("demo_screen");
    EXPECT_TRUE(r.ok) << r.message;
    // Drawn twice from scratch, the picture is the same.
    auto again = h.snapshot("demo_screen");
    EXPECT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.badPixelShare, 0.0);
}

TEST(Render, AnAlertOverTheDemoMatchesItsSnapshot)
{
    uiharness::UiHarness h(800, 450);
    auto demo = uitest::MakeDemoScreen();
    h.show(demo);
    auto alert = std::make_shared<AlertController>("Ошибка", "Нет соединения с сервером");
    alert->addAction({"Повторить", AlertActionStyle::Default, nullptr});
    alert->addAction({"Отмена", AlertActionStyle::Cancel, nullptr});
    demo->present(alert, false);
    h.settle();
    auto r = h.snapshot("demo_alert");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(Render, OnlyTheChangedAreaIsRedrawn)
{
    uiharness::UiHarness h(400, 200);
    auto a = make<View>(Rect{10, 10, 50, 50});
    a->setBackgroundColor(Color::red());
    auto b = make<View>(Rect{200, 100, 40, 40});
    b->setBackgroundColor(Color::white());
    h.showView(a);
    h.showView(b);
    h.window().render();
    EXPECT_TRUE(h.window().render().empty()) << "nothing changed, nothing to draw";
    b->setBackgroundColor(Color::black());
    PixelRect d = h.window().render();
    EXPECT_LE(d.x, 200);
    EXPECT_GE(d.x + d.width, 240);
    EXPECT_GT(d.x, 60) << "the unchanged view is outside the damage";
    // A move damages the old and the new place.
    a->setFrame({100, 10, 50, 50});
    d = h.window().render();
    EXPECT_LE(d.x, 10);
    EXPECT_GE(d.x + d.width, 150);
    EXPECT_EQ(h.pixelAt(30, 30)[3], 0) << "old place cleared";
    EXPECT_EQ(h.pixelAt(120, 30)[0], 255);
}

TEST(Render, RemovingAViewClearsWhereItWas)
{
    uiharness::UiHarness h(200, 100);
    auto a = make<View>(Rect{10, 10, 50, 50});
    a->setBackgroundColor(Color::red());
    h.showView(a);
    EXPECT_EQ(h.pixelAt(30, 30)[3], 255);
    a->removeFromSuperview();
    EXPECT_EQ(h.pixelAt(30, 30)[3], 0);
}

TEST(Render, HiddenTransparentAndClippedContentIsNotDrawn)
{
    uiharness::UiHarness h(200, 100);
    auto hidden = make<View>(Rect{0, 0, 20, 20});
    hidden->setBackgroundColor(Color::red());
    hidden->setHidden(true);
    auto clear = make<View>(Rect{30, 0, 20, 20});
    clear->setBackgroundColor(Color::red());
    clear->setAlpha(0);
    auto clip = make<View>(Rect{60, 0, 20, 20});
    clip->setClipsToBounds(true);
    auto inner = make<View>(Rect{10, 10, 40, 40});
    inner->setBackgroundColor(Color::red());
    clip->addSubview(inner);
    h.showView(hidden);
    h.showView(clear);
    h.showView(clip);
    EXPECT_EQ(h.pixelAt(10, 10)[3], 0);
    EXPECT_EQ(h.pixelAt(40, 10)[3], 0);
    EXPECT_EQ(h.pixelAt(75, 15)[3], 255);
    EXPECT_EQ(h.pixelAt(85, 25)[3], 0) << "clipped by the parent";
}

TEST(Render, HalfAlphaBlendsAndCornersAreRounded)
{
    uiharness::UiHarness h(200, 100);
    auto v = make<View>(Rect{0, 0, 100, 100});
    v->setBackgroundColor(Color::white());
    v->layer().setCornerRadius(30);
    v->setAlpha(0.5);
    h.showView(v);
    auto center = h.pixelAt(50, 50);
    EXPECT_NEAR(center[3], 128, 2);
    EXPECT_EQ(h.pixelAt(1, 1)[3], 0) << "outside the rounded corner";
}

TEST(Render, AMissingAssetDrawsAVisiblePlaceholder)
{
    uiharness::UiHarness h(100, 100);
    auto img = Image::named("no_such_image_anywhere");
    EXPECT_TRUE(img->isMissing());
    auto v = make<ImageView>(Rect{0, 0, 40, 40});
    v->setImage(img);
    h.showView(v);
    auto edge = h.pixelAt(0, 20);
    EXPECT_GT(edge[3], 200);
    EXPECT_GT(edge[0], 200);
    EXPECT_GT(edge[2], 200);
}

TEST(Render, BitmapsAreCheckedAgainstTheirSize)
{
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    EXPECT_NE(Image::fromRGBA(4, 4, px.data(), px.size()), nullptr);
    EXPECT_EQ(Image::fromRGBA(4, 4, px.data(), px.size() - 1), nullptr);
    EXPECT_EQ(Image::fromRGBA(0, 4, px.data(), px.size()), nullptr);
    EXPECT_EQ(Image::fromRGBA(-4, 4, px.data(), px.size()), nullptr);
    EXPECT_EQ(Image::fromRGBA(100000, 4, px.data(), px.size()), nullptr);
}

TEST(Render, AYFlipTurnsTheViewUpsideDown)
{
    uiharness::UiHarness h(100, 100);
    auto v = make<View>(Rect{0, 0, 100, 100});
    auto top = make<View>(Rect{0, 0, 100, 20});
    top->setBackgroundColor(Color::red());
    v->addSubview(top);
    v->layer().setTransform(Transform3D::rotation(M_PI, 1, 0, 0));
    h.showView(v);
    EXPECT_EQ(h.pixelAt(50, 5)[3], 0);
    EXPECT_EQ(h.pixelAt(50, 95)[0], 255);
}

TEST(Render, ShadowsDrawOutsideTheView)
{
    uiharness::UiHarness h(200, 100);
    auto v = make<View>(Rect{50, 20, 60, 40});
    v->setBackgroundColor(Color::white());
    v->layer().setShadowOpacity(1);
    v->layer().setShadowRadius(4);
    v->layer().setShadowOffset({0, 10});
    h.showView(v);
    EXPECT_GT(h.pixelAt(80, 64)[3], 100) << "shadow below the view";
    EXPECT_EQ(h.pixelAt(80, 10)[3], 0) << "no shadow above";
}
