// 1. creation and outlets  2. the server's messages  3. answering  4. the countdown
// 5. dressing
#include "app/screens/driving_school/AnswerViewController.h"

#include "app/screens/driving_school/AutoSchoolPopupViewController.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using namespace drivingschool;
using ui::Color;

namespace {
const Color kChosenBorder = Color::rgb(149, 158, 185);
const Color kChosenBackground = Color::rgb(69, 71, 94);
}  // namespace

// ---- 1. creation and outlets ----

AnswerViewController::AnswerViewController() : DrivingSchoolScreen("AnswerViewController") {}

// The timer's callback holds a bare this, so the timer must be stopped before the members go.
AnswerViewController::~AnswerViewController()
{
    // The countdown belongs to the screen: nothing is sent once it is gone.
    if (timer_)
        timer_->invalidate();
}

// A known name returns true even when its view is of another kind and the outlet ends up null. The
// last two names are accepted but not stored.
bool AnswerViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    return Take(name, "imageOnAnswer", views, imageOnAnswer) || Take(name, "closeImage", views, closeImage) ||
           Take(name, "questionLabel", views, questionLabel) || Take(name, "time", views, time) ||
           Take(name, "countOfCorrectAnswers", views, countOfCorrectAnswers) ||
           Take(name, "numberOfQuestion", views, numberOfQuestion) ||
           TakeAll(name, "answerLabels", views, answerLabels) || TakeAll(name, "answers", views, answers) ||
           name == "textOfAnswers" || name == "question";
}

// ---- 2. the server's messages ----

void AnswerViewController::receiveJSON(const std::string& json)
{
    // The gate is told before decoding, so even a message that is then ignored reaches it.
    requests_.answered(json);
    auto t = T::decode(json);
    if (!t) {
        DebugLog("[DrivingSchool] exam: a message without an integer \"t\": ignored\n");
        return;
    }
    switch (t->t) {
    case 2:
        amount = AmountAnswers::decode(json);
        // A repeated start renews amount but not the countdown, because timer_ is already set.
        if (amount && !timer_) {
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            // The timer is made in a later turn of the main queue. By then the screen may be gone,
            // or an earlier queued block may have made the timer, so both are checked again.
            ui::MainQueue::async([weak, this] {
                if (!weak.lock() || timer_)
                    return;
                timer_ = ui::Timer::scheduledTimer(1.0, true, [this](ui::Timer&) { update(); });
            });
        }
        break;
    case 3:
        showQuestion(json);
        break;
    case 4:
        showResult(json);
        break;
    default:
        break;
    }
}

void AnswerViewController::showQuestion(const std::string& json)
{
    // The old choice is cleared before the record is read, so the next tap selects a card and
    // cannot answer at once.
    bufClick.reset();
    for (const auto& card : answers) {
        card->setBackgroundColor(colorAnswers);
        card->layer().setBorderColor(Color::clear());
    }
    auto q = AnswersAS::decode(json);
    if (!q)
        return;
    // Checked before b becomes an index: b 1 reads entry 0 and b 47 entry 46. The score line below
    // also needs amount.
    if (q->b < 1 || q->b > AnswerCategories::kCount || !amount) {
        DebugLog("[DrivingSchool] exam: question %lld%s: not shown\n", static_cast<long long>(q->b),
                 amount ? " is not in the bank" : " before the exam started");
        return;
    }
    // Set only past the checks; redrawView sends nothing until this holds a question.
    answerModel = q;
    const int at = static_cast<int>(q->b - 1);
    if (questionLabel)
        questionLabel->setText(answerCat.arr[at]);
    if (imageOnAnswer)
        imageOnAnswer->setImage(answerCat.arrOfImages[at]);
    const auto& texts = answerCat.dict[at];
    // Answer j goes to label j in outlet order, while the answer sent is the card's tag, so the
    // two orders must agree.
    for (size_t j = 0; j < answerLabels.size() && j < texts.size(); ++j)
        answerLabels[j]->setText(texts[j]);
    if (countOfCorrectAnswers)
        countOfCorrectAnswers->setText(" " + std::to_string(q->a) + " / " + std::to_string(amount->q));
    if (numberOfQuestion)
        numberOfQuestion->setText("Вопрос №" + std::to_string(q->cq));
}

void AnswerViewController::showResult(const std::string& json)
{
    if (!amount) {
        DebugLog("[DrivingSchool] exam: a result before the exam started: not shown\n");
        return;
    }
    // The pop-up writes straight into its labels and skips those not connected, so it gets the
    // message after it is shown.
    popup = std::make_shared<AutoSchoolPopupViewController>(amount->q);
    ShowChildScreen(*this, popup, true);
    popup->receiveJSON(json);
}

// ---- 3. answering ----

void AnswerViewController::redrawView(int k)
{
    // An empty bufClick equals no k, so a first tap only selects. Taps on 2, 0 and 0 send answer 0
    // at the third tap. The choice is kept after sending, so holding back a repeat is left to the
    // gate.
    if (bufClick == k && answerModel) {
        AnswersRequest answer;
        answer.t = 3;
        answer.cq = k;
        requests_.send(kSchoolId, answer.encode());
    }
    for (const auto& card : answers) {
        const bool chosen = card->tag() == k;
        card->layer().setBorderColor(chosen ? kChosenBorder : Color::clear());
        card->layer().setBorderWidth(3);
        card->setBackgroundColor(chosen ? kChosenBackground : colorAnswers);
    }
    bufClick = k;
}

void AnswerViewController::closeAction() { SendAction(0); }

// ---- 4. the countdown ----

std::string AnswerViewController::timeText(int seconds)
{
    // 599 is the last value with a one-digit minute: it gives "09 : 59", 600 gives "10 : 00" and
    // 65 gives "01 : 05".
    std::string s;
    if (seconds <= 599)
        s += "0";
    s += std::to_string(seconds / 60) + " : ";
    if (seconds % 60 <= 9)
        s += "0";
    return s + std::to_string(seconds % 60);
}

void AnswerViewController::update()
{
    // The label gets the value before it is lowered, so the first tick shows 15 : 00. The 900th
    // shows 00 : 01, brings the counter to 0 and reports the time out in the same call. The
    // stopped timer then fails isValid, which keeps the report from going twice.
    if (countOfSeconds >= 1) {
        if (time)
            time->setText(timeText(countOfSeconds));
        --countOfSeconds;
    }
    if (countOfSeconds == 0 && timer_ && timer_->isValid()) {
        timer_->invalidate();
        Send(T{4}.encode());
    }
}

// ---- 5. dressing ----

void AnswerViewController::viewDidLayoutSubviews()
{
    // Layout runs many times, but taps are attached once. A second recognizer on a card would call
    // redrawView twice for one tap, choosing and answering together.
    if (!dressed_) {
        dressed_ = true;
        if (closeImage)
            OnTap(*closeImage, [this](ui::View&) { closeAction(); });
        for (const auto& card : answers)
            OnTap(*card, [this](ui::View& v) { redrawView(v.tag()); });
    }
    auto& layer = view().layer();
    std::shared_ptr<ui::GradientLayer> gradient;
    // The gradient is found again by its name, so each layout pass resizes the one layer and adds
    // no other.
    for (const auto& l : layer.sublayers())
        if (l->name() == "examGradient")
            gradient = std::dynamic_pointer_cast<ui::GradientLayer>(l);
    if (!gradient) {
        gradient = std::make_shared<ui::GradientLayer>();
        gradient->setName("examGradient");
        gradient->setColors({Color::rgb(226, 49, 12, 0.72), Color::rgb(45, 35, 40), Color::rgb(45, 35, 40),
                             Color::rgb(226, 49, 12)});
        gradient->setLocations({0.2, 0.4, 0.55, 1.3});
        gradient->setStartPoint({1, 1});
        gradient->setEndPoint({0, 0});
        layer.addSublayer(gradient);
    }
    gradient->setZPosition(-1);
    gradient->setFrame(view().bounds());
    // A view 1080 high gives 40-point text; a view with no height yet leaves the fonts alone.
    const double size = view().bounds().height() / 27;
    for (const auto& label : {time, countOfCorrectAnswers})
        if (label && size > 0)
            label->setFont(ui::Font::named("Montserrat-Bold", size));
    if (countOfCorrectAnswers)
        countOfCorrectAnswers->setAdjustsFontSizeToFitWidth(true);
    for (const auto& label : answerLabels)
        label->setAdjustsFontSizeToFitWidth(true);
}
