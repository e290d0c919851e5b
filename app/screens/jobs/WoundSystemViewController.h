#pragma once
// The wound screen: names the attacker and offers waiting for a doctor or going to
// hospital, which unlocks after a countdown. The help pop-up comes first when the
// opening asks for it. Each choice goes to the server, which closes the screen.

#include <memory>
#include <optional>
#include <string>

#include "app/screens/jobs/HelpHurtPopUp.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"

class WoundSystemViewController : public ui::ViewController, public GUIInterface, public HelpPopUpDelegate {
public:
    struct WoundSystemJSON {
        std::string p;   // the attacker's nickname
        int32_t id = 0;  // the attacker's id
        int32_t h = 0;   // 0: the help pop-up first
        // None, with one log line, unless all three are there with their types.
        static std::optional<WoundSystemJSON> decode(const std::string& json);
    };

    explicit WoundSystemViewController(const WoundSystemJSON& opening);
    ~WoundSystemViewController() override;
    const char* className() const override { return "WoundSystemViewController"; }
    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void willMoveToParent(ui::ViewController* parent) override;
    void helpPopUpClosed() override;

    void buttonsTapped(ui::Button& button);
    void updateTimer();
    void updateCountdownLabel();
    bool countdownRunning() const { return timer && timer->isValid(); }

    int32_t playerId = 0;
    std::string playerNick;
    int32_t isNeedToShow = 0;
    std::optional<WoundSystemJSON> data;
    int timeLeft = 15;
    std::shared_ptr<ui::Timer> timer;  // none until the countdown first starts
    int size = 0;

    std::shared_ptr<ui::View> dimBackgroundView, hurtBackgroundView, hurtView;
    std::shared_ptr<ui::Label> hurtLabel, nickLabel, waitLabel, toIntensiveLabel;
    std::shared_ptr<ui::Button> waitHelpButton, toIntensiveButton, dontShowMoreButton;
    std::shared_ptr<HelpHurtPopUp> helpPopUp;

    static constexpr const char* kHospitalText = "*отправляет Вас в больницу";

private:
    void detectSize();
    void setupViews();
    void layout();
    void showHelp();
    void dismissHelp();
    void startCountdown();
    void send(int t);
    void setPlainHospitalText(double size);
};
