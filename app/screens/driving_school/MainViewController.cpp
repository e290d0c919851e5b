// 1. creation and outlets  2. dressing  3. cards and the player's taps  4. the server's
// messages and the screens shown inside
#include "app/screens/driving_school/MainViewController.h"

#include <algorithm>

#include "app/screens/driving_school/AnswerViewController.h"
#include "app/screens/driving_school/LessonViewControllers.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using namespace drivingschool;
using ui::Color;

namespace {
const Color kBackground = Color::rgb(48, 49, 64);
const Color kTrack = Color::rgb(37, 39, 54);
const Color kWarningInk = Color::rgb(32, 32, 32);
const Color kWarningMarker = Color::rgb(255, 198, 52);
const Color kGlareStart{0.393, 0.422, 0.683, 0};
const Color kGlareEnd{0.559, 0.580, 0.771, 0.8};
}  // namespace

// ---- 1. creation and outlets ----

MainViewController::MainViewController(const std::string& json)
    : DrivingSchoolScreen("MainViewController"), indicator(ui::make<CustomScrollIndicator>())
{
    indicator->setBackgroundColor(kTrack);
    indicator->scrollElement().setBackgroundColor(kAccent);
    // A message that does not decode leaves model empty; showCards then returns at once, and
    // prices and locks stay as the interface file set them.
    model = OutputModelAS::decode(json);
}

// Returns true when the name belongs to this screen. The card arrays are matched by position:
// index i in rect, viewsOnRec, shadowBan, lockLabels and pricesArray has to mean the same card,
// and rectClick takes a card's tag as that index too, so the order of the views in the interface
// file must agree with their tags.
bool MainViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (Take(name, "closeButton", views, closeButton)) {
        if (closeButton)
            AddImage(*closeButton, "closecloseButton", {30, 30});
        return true;
    }
    if (TakeAll(name, "rect", views, rect)) {
        for (auto& r : rect) {
            r->layer().setBorderColor(kCardBorder);
            r->layer().setBorderWidth(3);
        }
        return true;
    }
    if (TakeAll(name, "viewsOnRec", views, viewsOnRec)) {
        for (auto& v : viewsOnRec) {
            v->setBackgroundColor(Color::clear());
            v->layer().setCornerRadius(10);
            // Rounds the two top corners only; the bottom edge stays square.
            v->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
        }
        return true;
    }
    return TakeAll(name, "pricesArray", views, pricesArray) || TakeAll(name, "lockLabels", views, lockLabels) ||
           TakeAll(name, "shadowBan", views, shadowBan) || Take(name, "text", views, text) ||
           Take(name, "scrollView", views, scrollView) ||
           Take(name, "continueButton", views, continueButton);
}

bool MainViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector == "closeAction:")
        closeAction();
    else if (selector == "continueButtonAction:")
        continueButtonAction();
    else
        return false;
    return true;
}

void MainViewController::viewDidLoad()
{
    // Later methods use scrollView and text without a null check, so an unconnected outlet is
    // replaced by an empty view. The replacement row has no superview, which is why viewDidAppear
    // then leaves the indicator out.
    if (!scrollView) {
        DebugLog("[DrivingSchool] the interface file gave no card row\n");
        scrollView = ui::make<ui::ScrollView>();
    }
    if (!text)
        text = ui::make<ui::Label>();
    scrollView->setDelegate(this);
    // The kit's scroll views keep to one axis at a time already.
    scrollView->alwaysBounceHorizontal = false;
}

// ---- 2. dressing ----

ui::AttributedString MainViewController::descriptionText(double pointSize)
{
    ui::ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.0;
    ui::TextAttributes regular(ui::Font::named("Montserrat-Regular", pointSize), Color::white());
    regular.paragraph = paragraph;
    ui::TextAttributes bold(ui::Font::named("Montserrat-Bold", pointSize), Color::white());
    bold.paragraph = paragraph;
    // Copied from bold after its paragraph is set, so the marked words keep the same font, size
    // and line height and differ in their two colours alone.
    ui::TextAttributes marked = bold;
    marked.foregroundColor = kWarningInk;
    marked.backgroundColor = kWarningMarker;
    ui::AttributedString s;
    s.append("Образовательное учреждение, в котором происходит обучение вождению транспортных средств.", regular);
    s.append("\n\nПомните, обучение в автошколе платное.  Деньги будут ", bold);
    s.append("списаны", marked);
    s.append(" после начала теоретического экзамена.", bold);
    s.append("\n\nВ случае неудачи, деньги возвращены ", bold);
    s.append("\nне будут.", marked);
    return s;
}

void MainViewController::viewDidLayoutSubviews()
{
    // Pictures, recognisers and glare go on once; prices and locks follow the model.
    if (!dressed_) {
        // Layout can run many times in a screen's life. Without this flag each pass would add
        // another picture, another tap handler per card and three more glare layers per overlay.
        dressed_ = true;
        // The picture carries the button's caption; the file keeps the button in its
        // shape, and the picture goes with the button's size when the window changes.
        if (continueButton)
            AddImage(*continueButton, "continueAS", continueButton->bounds().size)
                .setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        // The tag is read at the moment of the tap and becomes the card index in rectClick.
        for (const auto& r : rect)
            OnTap(*r, [this](ui::View& v) { rectClick(v.tag()); });
        for (const auto& overlay : shadowBan) {
            // Each stripe is a long flat bar sized from the overlay's height and then turned. For
            // a height of 100 the bars are 100 by 20, 200 by about 16.7 and 200 by about 33.3,
            // starting at x -25, 25 and 60. The turn of -1.3 radians, about 74 degrees, stands
            // them nearly upright.
            const double h = overlay->bounds().height();
            struct Stripe {
                double x, w, h, startX;
            };
            const Stripe stripes[] = {{-25, h, h / 5, 0}, {25, h + 100, h / 6, 0.4}, {60, h + 100, h / 3, 0}};
            for (const auto& s : stripes) {
                auto glare = std::make_shared<ui::GradientLayer>();
                glare->setName("glare");
                glare->setColors({kGlareStart, kGlareEnd});
                // The colours run along the bar's length. With startX 0.4 a bar 200 long keeps the
                // fully transparent start colour for its first 80 points and brightens over the
                // other 120.
                glare->setStartPoint({s.startX, 0});
                glare->setEndPoint({1, 0});
                // Given before the rotation, so that x, width and height describe the bar as it
                // lies flat.
                glare->setFrame({s.x, 0, s.w, s.h});
                glare->setAffineTransform(ui::AffineTransform::rotation(-1.3));
                overlay->layer().addSublayer(glare);
            }
        }
    }
    text->setAdjustsFontSizeToFitWidth(true);
    // The point size is read from the label itself, so the regular and bold runs both follow the
    // size the label already has.
    text->setAttributedText(descriptionText(text->font().size));
    view().setBackgroundColor(kBackground);
    showCards();
    scrollView->setBounces(false);
    // The cards' row scrolls over as much as the cards take.
    ui::Size content;
    // Takes the furthest right and bottom edges of the cards. Three cards 150 wide at x 0, 160 and
    // 320 give a width of 470. The frames are used as they stand, so the cards must be placed in
    // the row's own coordinates.
    for (const auto& r : rect) {
        content.width = std::max(content.width, r->frame().maxX());
        content.height = std::max(content.height, r->frame().maxY());
    }
    scrollView->setContentSize(content);
}

void MainViewController::showCards()
{
    if (!model)
        return;
    // Stops at the shorter of the two lists, so a model with fewer prices than cards leaves the
    // remaining labels untouched.
    for (size_t i = 0; i < pricesArray.size() && i < model->p.size(); ++i)
        pricesArray[i]->setText(std::to_string(model->p[i]));
    for (size_t i = 0; i < shadowBan.size() && i < model->a.size(); ++i) {
        // Value 1 hides the overlay, and rectClick reads exactly that hidden state to decide
        // whether the card can be chosen. Values 0 and 2 show the overlay, each with its own
        // reason; another value leaves the overlay and its label as they were.
        const int64_t a = model->a[i];
        if (a == 1) {
            shadowBan[i]->setHidden(true);
            continue;
        }
        if (a != 0 && a != 2)
            continue;
        shadowBan[i]->setHidden(false);
        if (i < lockLabels.size())
            lockLabels[i]->setText(a == 0 ? "Недостаточно средств" : "Уже имеется");
    }
}

void MainViewController::viewDidAppear(bool)
{
    // In the margin right of the cards (14 points to the continue button), not over the
    // right column's frames, which reach the list's edge.
    if (!indicator->superview() && scrollView->superview())
        indicator->pinRight(*scrollView, 2 + CustomScrollIndicator::kWidth);
}

void MainViewController::scrollViewDidScroll(ui::ScrollView& s)
{
    indicator->update(s);
    indicator->setHidden(false);
}

// ---- 3. cards and the player's taps ----

void MainViewController::rectClick(int k)
{
    // A tag without its overlay counts as a locked card.
    const bool choosable = k >= 0 && static_cast<size_t>(k) < shadowBan.size() && shadowBan[k]->isHidden();
    // Every card is repainted, so the accent leaves the earlier card without remembering which it
    // was. With tag 2 and its overlay hidden, card 2 gets the accent and the others go back to the
    // plain border and a clear plate.
    for (size_t i = 0; i < rect.size(); ++i) {
        const bool lit = choosable && static_cast<int>(i) == k;
        rect[i]->layer().setBorderColor(lit ? kAccent : kCardBorder);
        if (i < viewsOnRec.size())
            viewsOnRec[i]->setBackgroundColor(lit ? kAccent : Color::clear());
    }
    if (choosable)
        newVCTag = k;
}

void MainViewController::continueButtonAction()
{
    // Empty until a choosable card has been tapped, so continue does nothing before that.
    if (!newVCTag)
        return;
    requests_.send(kSchoolId, MainModelAS{1, *newVCTag}.encode());
}

void MainViewController::closeAction() { SendAction(0); }

// ---- 4. the server's messages and the screens shown inside ----

void MainViewController::receiveJSON(const std::string& json)
{
    DebugLog("[DrivingSchool] %s\n", json.c_str());
    // Comes before any decoding, so that even a message ignored below is reported to the gate that
    // holds back the next continue request.
    requests_.answered(json);
    auto t = T::decode(json);
    if (!t) {
        DebugLog("[DrivingSchool] a message without an integer \"t\": ignored\n");
        return;
    }
    // Types 3 and 4 go straight to the exam. Types 1 and 2 count only with s equal to 1: then 1
    // opens the lesson and 2 starts the exam. Without it the screen stays as it is.
    switch (t->t) {
    case 3:
    case 4:
        passToExam(t->t, json);
        break;
    case 2:
    case 1:
        if (auto s = S::decode(json); s && s->s == 1) {
            if (t->t == 2)
                passToExam(2, json);
            else
                openLesson();
        }
        break;
    default:
        break;
    }
}

void MainViewController::passToExam(int64_t t, const std::string& json)
{
    // Type 2 always makes a new exam, replacing the one held before, and then falls through so
    // that the same message also reaches it. The exam is shown first and receives its message
    // afterwards.
    if (t == 2) {
        answerVC = std::make_shared<AnswerViewController>();
        ShowChildScreen(*this, answerVC, true);
    }
    // Reached when type 3 or 4 arrives before any type 2 has created the exam.
    if (!answerVC) {
        DebugLog("[DrivingSchool] a message for the exam before it started: dropped\n");
        return;
    }
    answerVC->receiveJSON(json);
}

void MainViewController::openLesson()
{
    // Card 1 gives the category B lesson, card 4 the water one. The lesson is not kept in a
    // member, because no message is handed on to it.
    ShowChildScreen(*this, MakeLesson(newVCTag), true);
}
