#pragma once
// The task pop-up: what the store shows over the pass's task lists when the player taps a
// task that is not done yet: the reason on a red header, the task's title, its description
// with the bracketed remark highlighted, its two awards (game money and season points) and
// the close and change buttons. The store fills, places and closes it and answers the
// change button. Made in code, hidden. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class PopUpTasks : public ui::View {
public:
    PopUpTasks();
    const char* className() const override { return "PopUpTasks"; }
    void layoutSubviews() override;
    // Replaces everything shown: the heading as given, the title in capitals, the
    // description, the money award grouped and the season points plain. Does not show it.
    void configure(const launcher::TaskItem& task, const std::string& heading, int64_t points);
    // The close button's own action.
    void closeView();
    // The description with the text from the character before its first "(" in gold.
    static ui::AttributedString highlightedDescription(const std::string& description);

    std::optional<launcher::TaskItem> item;
    std::shared_ptr<ui::Label> upperLabel, titleLabel, descTextLabel, descLabel, awardsLabel;
    std::shared_ptr<ui::View> firstView, secondView;
    std::shared_ptr<ui::ImageView> coinsView;
    std::shared_ptr<ui::Label> moneyAwardLabel;
    std::shared_ptr<ui::ImageView> expView;
    std::shared_ptr<ui::Label> expAwardLabel;
    std::shared_ptr<ui::Button> closeButton, changeButton;
};
