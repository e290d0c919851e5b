#pragma once
// One reward-pass task in the task panel: a header strip (the task's category, "done" or
// the premium-only notice), the task's text, a progress bar with its caption, the points
// it gives, a get button for a finished task and a refresh button. The panel stores the
// task, writes the points and the button's title and attaches the button's action; the
// cell only shows the task's state. Made in code only. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

struct TaskStruct {
    launcher::TaskItem item;
    int64_t type = 0;  // 0 marathon, 1 season, 2 premium
};

class RefreshButtonTappedDelegate {
public:
    virtual ~RefreshButtonTappedDelegate() = default;
    virtual void refreshButtonTapped() = 0;
};

class TaskCell : public ui::CollectionViewCell {
public:
    TaskCell();
    const char* className() const override { return "TaskCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;
    // Shows the task's state (typeTask -1 hidden premium slot, 0 in progress, 1 done,
    // 2 taken); the texts come from taskItem. No task, no state or an unknown state: nothing changes.
    void configure(const TaskStruct& task);
    // Has no effect.
    void refreshButtonTapped() {}
    // The get button's one action for the task the cell shows now.
    void setGetAction(std::function<void()> action);

    std::weak_ptr<RefreshButtonTappedDelegate> delegate;
    std::shared_ptr<ui::Label> upperLabel;
    std::shared_ptr<ui::Button> getButton, refreshButton;
    std::shared_ptr<ui::Label> taskLabel;
    std::shared_ptr<ui::ProgressView> taskProgressView;
    std::shared_ptr<ui::Label> taskProgressLabel, plusPointsLabel;
    std::optional<launcher::TaskItem> taskItem;

private:
    bool tablet_ = false;
    int getAction_ = -1;
};
