#pragma once
// The tutorial and event goals screen (DIALOG_TUTORIAL when the opening "m" is 4 or 5):
// the main goal and any additional goals in a table, each with its progress as
// "current из target" and a bar, and a person picture for one kind of event. The
// server updates the progress, lays a hint (the shell's hint screen, as a child) over
// the goals and takes it away again, and closes the screen. The screen sends nothing.
// Layout from the interface files "EventViewControllerWithHint" and "EventTableViewCell".
// UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/shared/OneSizeRow.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ViewControllerWithHint.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {
class ImageView;
class Label;
class ProgressView;
}  // namespace ui

// The opening message; every key required.
struct ModelEventhint {
    std::vector<int64_t> aa;      // targets of the additional goals
    std::vector<std::string> aq;  // texts of the additional goals, one row each
    std::vector<int64_t> at;      // their progress
    int64_t m = 0;                // 4 shows the person picture, 5 hides it
    std::string mq;               // the main goal
    int64_t mt = 0;               // its progress
    int64_t ma = 0;               // its target
    int64_t t = 0;
    // Rows beyond this make the message a refusal: the table is a short list.
    static constexpr size_t kMaxAdditionalGoals = 64;
    // A goal's text is one row; longer ones are cut (with a log line), as banner texts are.
    static constexpr size_t kMaxGoalBytes = 1024;
    static std::optional<ModelEventhint> decode(const std::string& json, std::string* error = nullptr);
};

class EventTableViewCell : public ui::TableViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "EventTableViewCell";
    explicit EventTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "EventTableViewCell"; }
    static std::shared_ptr<EventTableViewCell> fromInterfaceFile();

    std::weak_ptr<ui::Label> titleCell;
    std::weak_ptr<ui::Label> progressLabel;
    std::weak_ptr<ui::ProgressView> progressBarCell;

    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    // The goals of the table: every row's title reads at one size, the largest at which each
    // fits its row (never below the least size, where a goal still too long is cut).
    void setListTitles(std::shared_ptr<const std::vector<std::string>> titles);
    void layoutSubviews() override;

private:
    screens::OneSizeRow titleSize_;
};

class EventViewControllerWithHint : public ui::ViewController,
                                    public GUIInterface,
                                    public ui::OutletTarget,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    explicit EventViewControllerWithHint(const std::string& json);
    const char* className() const override { return "EventViewControllerWithHint"; }

    std::optional<ModelEventhint> model;
    std::shared_ptr<ViewControllerWithHint> hintVC;
    std::weak_ptr<ui::TableView> tableView;
    std::weak_ptr<ui::ImageView> personImageView;
    ui::ConstraintRef heightForTableViewConstraint;

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The goals table.
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override;
    double heightForHeader(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView&, int section) override;

private:
    double width() { return view().bounds().width(); }
    // Every goal's text, the main one first: the rows' titles are sized by them all.
    std::shared_ptr<const std::vector<std::string>> goalTitles_;
    void takeHintAway(const std::string& json);
    void reloadSoon();
};
