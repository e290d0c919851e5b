// 1. creation and views  2. the questions and answers  3. the look
#include "app/screens/faction/QuestionsViewController.h"

#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/FactionMessages.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

// ---- 1. creation and views ----

QuestionsViewController::QuestionsViewController(std::vector<launcher::Testing> test,
                                                 const faction::FactionScreenContext& context)
    : FactionScreen("QuestionsViewController", {8, false, false, false, false}, context), dataForTest(std::move(test))
{
    if (dataForTest.empty())
        DebugLog("[Faction] a document test without questions\n");
}

// Each tap position comes from the order in which the plates arrive here, so answers and
// answersLabel must list them in the same order.
bool QuestionsViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    if (name == "answers") {
        // Appends rather than replaces: a second call under this name adds plates after the ones
        // already held.
        answers.insert(answers.end(), views.begin(), views.end());
        return true;
    }
    if (name == "answersLabel") {
        // A view that is not a label is left out, so each stored pointer can be used without a
        // null check.
        for (const auto& v : views)
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v))
                answersLabel.push_back(label);
        return true;
    }
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"mainView", &mainView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"titleLabel", &titleLabel},
                                                                         {"question", &question}};
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, labels) ||
           FactionScreen::setOutlet(name, views);
}

void QuestionsViewController::viewDidLoad()
{
    if (EnsureOutlets(mainView, titleLabel, question))
        DebugLog("[Error]: QuestionsViewController: the interface file did not give every view\n");
    FactionScreen::viewDidLoad();
    // The plates belong to the screen and own their recognizers, so a strong pointer in the
    // callback would form a cycle. A tap that outlives the screen finds nothing to lock.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    for (size_t k = 0; k < answers.size(); ++k) {
        // Captured by value, so each plate's callback keeps its own position.
        const int tag = static_cast<int>(k);
        answers[k]->setTag(tag);
        answers[k]->setUserInteractionEnabled(true);
        answers[k]->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, tag](ui::GestureRecognizer&) {
            if (auto self = std::dynamic_pointer_cast<QuestionsViewController>(weak.lock()))
                self->sendAnswer(tag);
        }));
    }
    showQuestion(indexOfQuestion);
}

// ---- 2. the questions and answers ----

void QuestionsViewController::showQuestion(size_t index)
{
    // After the last answer the index equals the number of questions: with three questions, index
    // 3 returns here and the last question's text stays on screen.
    if (index >= dataForTest.size()) {
        // Nothing to ask: no plate takes an answer.
        if (dataForTest.empty())
            for (auto& plate : answers)
                plate->setHidden(true);
        return;
    }
    const launcher::Testing& q = dataForTest[index];
    question->setText(q.testingQuestion);
    // Labels without an answer are cleared, so no text of the previous question remains. With
    // three answers and four plates, label 3 becomes empty and plate 3 is hidden below.
    for (size_t k = 0; k < answersLabel.size(); ++k)
        answersLabel[k]->setText(k < q.testingAnswers.size() ? q.testingAnswers[k] : "");
    // A question with fewer answers than plates: the plates without one are not offered.
    for (size_t k = 0; k < answers.size(); ++k)
        answers[k]->setHidden(k >= q.testingAnswers.size() || k >= answersLabel.size());
}

// activeAnswer holds the state between taps: empty means nothing is chosen, and a tap on the plate
// it names confirms the choice.
void QuestionsViewController::sendAnswer(int tag)
{
    const auto t = static_cast<size_t>(tag);
    // The last question's plates remain visible once it is answered, so finished() is what stops
    // further taps.
    if (tag < 0 || t >= answers.size() || answers[t]->isHidden() || finished())
        return;
    if (activeAnswer && *activeAnswer == tag) {
        // A send that fails returns before anything changes: the question and the chosen plate
        // stay, and another tap tries again. Plate 0 is sent as answer 1.
        if (!sendUnguarded(faction::ModelForAnswer{5, 13, tag + 1}.encode()))
            return;
        ++indexOfQuestion;
        answers[t]->setBackgroundColor(faction::kRowIdle);
        // The selection is cleared before the next question appears; otherwise one tap on the same
        // plate there would send at once.
        activeAnswer.reset();
        showQuestion(indexOfQuestion);
        return;
    }
    // The index was range-checked when it was stored, so it is used here without another test.
    if (activeAnswer)
        answers[static_cast<size_t>(*activeAnswer)]->setBackgroundColor(faction::kRowIdle);
    activeAnswer = tag;
    answers[t]->setBackgroundColor(faction::kRowChosen);
}

// ---- 3. the look ----

void QuestionsViewController::viewDidAppear(bool animated)
{
    FactionScreen::viewDidAppear(animated);
    family::TopLightLine(*titleLabel, titleLabel->frame().width());
    mainView->layer().setCornerRadius(10);
    for (auto& plate : answers)
        plate->layer().setCornerRadius(5);
}
