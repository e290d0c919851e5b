// The registration screen on the screen harness: the card, the steps the server's
// answers lead through, what the screen posts at each step, and the text-field rules.

#include "app/account/ChooseServerViewController.h"
#include "app/account/RegistrationViewController.h"
#include "app/shell/PlaceholderScreens.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tools/screenharness/ScreenHarness.h"

#include <gtest/gtest.h>

using GUIID = GUIManager::GUIID;

namespace {

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAccountScreens();
        h_ = std::make_unique<uiharness::ScreenHarness>();
    }
    void TearDown() override
    {
        h_.reset();
        GUIManager::registerScreen("RegistrationViewController", {});
    }

    RegistrationViewController* open(const std::string& opening = R"({"o":1,"r":0})")
    {
        h_->route(GUIID::DIALOG_REGISTRATION, opening);
        h_->advance(0.1);
        return h_->screenAs<RegistrationViewController>(GUIID::DIALOG_REGISTRATION);
    }

    std::unique_ptr<uiharness::ScreenHarness> h_;
};

}  // namespace

TEST_F(RegistrationTest, OpensOnTheMailAndPasswordStepOverTheCard)
{
    auto* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->layer, 1);
    EXPECT_TRUE(h_->isVisible(s->passwordTextField.get()));
    EXPECT_EQ(s->bigLabel->text(), "РЕГИСТРАЦИЯ");
}
