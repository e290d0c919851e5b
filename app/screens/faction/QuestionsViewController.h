#pragma once
// A faction document's test, laid over the documents screen once the server has agreed to
// start it: the catalogue's questions one at a time, each with its answer plates. A tap
// selects an answer, a tap on another moves the selection and a second tap on the chosen
// one sends it ({"page":5,"button":13,"answer_id": its position from 1}) and shows the next
// question. The client does not score: the server sends the result (page 6) to the main
// screen. Back and exit carry page 8. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/faction/FactionScreen.h"
#include "platform/ui/Label.h"

class QuestionsViewController : public faction::FactionScreen {
public:
    QuestionsViewController(std::vector<launcher::Testing> test, const faction::FactionScreenContext& context);
    const char* className() const override { return "QuestionsViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // A tap on the answer plate at position `tag`.
    void sendAnswer(int tag);
    void showQuestion(size_t index);
    // Every question has been answered: the plates take no more answers.
    bool finished() const { return indexOfQuestion >= dataForTest.size(); }

    std::vector<launcher::Testing> dataForTest;
    size_t indexOfQuestion = 0;
    std::optional<int> activeAnswer;

    std::shared_ptr<ui::View> mainView;
    std::shared_ptr<ui::Label> titleLabel, question;
    std::vector<std::shared_ptr<ui::View>> answers;
    std::vector<std::shared_ptr<ui::Label>> answersLabel;
};
