// 1. the five lessons  2. outlets and actions  3. texts and lines
#include "app/screens/driving_school/LessonViewControllers.h"

#include "app/shell/ui/OneFieldMessages.h"
#include <algorithm>
#include <cmath>

#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"

using namespace drivingschool;
using ui::Color;

// ---- 1. the five lessons ----

namespace {
// The order matters: setOutlet gives caption i to sign label i, so a caption moved or inserted
// here shifts the texts of all four road lessons. There are 23 entries, at indices 0 to 22.
std::vector<std::string> RoadCaptions()
{
    return {"«Главная дорога»",
            "«Въезд запрещен»",
            "«Движение запрещено»",
            "«Движение без остановки запрещено»",
            "«Контроль»",
            "«Ограничение макс. скорости»",
            "«Ограничение высоты»",
            "«Обгон запрещен»",
            "«Конец зоны всех ограничений»",
            "«Круговое движение»",
            "«Автомагистраль»",
            "«Парковка»",
            "«Зона с ограничением\nмаксимальной скорости»",
            "«автобусная остановка»",
            "«Пешеходный переход»",
            "«Населеннный пункт»",
            "«Конец населенного пункта»",
            "«Уступите дорогу»",
            "«Остановка запрещена»",
            "«Стоянка запрещена»",
            "«Движение прямо»",
            "«Поворот направо запрещен»",
            "«Фотовидеофиксация»"};
}

// Takes the list by value and adds at the end, so the common captions keep their indices and a
// lesson's own start at 23.
std::vector<std::string> With(std::vector<std::string> list, std::initializer_list<const char*> more)
{
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

const char* const kParkingHint =
    "При выборе данной кнопки, Ваш\nавтомобиль будет припаркован\nна месте, в котором Вы нажали эту кнопку.";
}  // namespace

// The class name given here also becomes the interface file's name through the base class, so the
// two must be spelled alike.
CategoryAViewController::CategoryAViewController()
    : LessonViewController({"CategoryAViewController", RoadCaptions(), false, true, "startAs"})
{
}
CategoryBViewController::CategoryBViewController()
    : LessonViewController({"CategoryBViewController", RoadCaptions(), false, true, "startAS"})
{
}
// Three captions of its own make 26 in all.
CategoryCViewController::CategoryCViewController()
    : LessonViewController({"CategoryCViewController",
                            With(RoadCaptions(), {"«Направление движения для грузовых авто»",
                                                  "«Обгон грузовыми автомобилем запрещен»",
                                                  "«Движение грузовых автомобилей»"}),
                            false, false, "startAS", "startAs"})
{
}
CategoryDViewController::CategoryDViewController()
    : LessonViewController({"CategoryDViewController", With(RoadCaptions(), {"«Автобусная полоса»"}), false, false,
                            "startAS", "startAs"})
{
}
WaterTransportViewContoller::WaterTransportViewContoller()
    : LessonViewController({"WaterTransportViewContoller",
                            {"«Якоря не бросать»", "«Не создавать волнения»",
                             "«Движение мелких плавсредств запрещено»", "«Стоянка и швартовка запрещены»"},
                            true, true, "startAs 1"})
{
}

// Cards 0 to 3 are the road lessons. A missing card becomes -1 and so, like any other number,
// gives the water lesson; the result is never null.
std::shared_ptr<LessonViewController> MakeLesson(std::optional<int> card)
{
    switch (card.value_or(-1)) {
    case 0:
        return std::make_shared<CategoryAViewController>();
    case 1:
        return std::make_shared<CategoryBViewController>();
    case 2:
        return std::make_shared<CategoryCViewController>();
    case 3:
        return std::make_shared<CategoryDViewController>();
    default:
        return std::make_shared<WaterTransportViewContoller>();
    }
}

// ---- 2. outlets and actions ----

LessonViewController::LessonViewController(Kind kind) : DrivingSchoolScreen(kind.className), kind_(std::move(kind)) {}

// Some outlets are dressed as soon as they are connected, the others are only stored for
// viewDidLoad and viewDidAppear. A known name returns true even when the view is of another kind;
// the dressing is then skipped.
bool LessonViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (Take(name, "closeButton", views, closeButton)) {
        if (closeButton)
            AddImage(*closeButton, "closecloseButton", {30, 30});
        return true;
    }
    if (Take(name, "fifthText", views, fifthText)) {
        if (fifthText)
            fifthText->setText(kParkingHint);
        return true;
    }
    if (TakeAll(name, "traficSingsLabels", views, traficSingsLabels)) {
        // A label past the lesson's captions keeps what the file gives it.
        for (size_t i = 0; i < traficSingsLabels.size() && i < kind_.captions.size(); ++i)
            setLabelText(*traficSingsLabels[i], sing, kind_.captions[i], ui::Font::named("Montserrat-Bold", 14));
        return true;
    }
    if (Take(name, "starButton", views, starButton)) {
        if (starButton && kind_.loadImage) {
            const auto b = starButton->bounds();
            // The picture's width is the button's width less its height, which leaves a square
            // free at the right end: a 200 by 50 button gets a 150 by 50 picture.
            AddImage(*starButton, kind_.loadImage, {b.maxX() - b.maxY(), b.height()});
        }
        return true;
    }
    return TakeAll(name, "horizontalLine", views, horizontalLine) ||
           TakeAll(name, "verticalLine", views, verticalLine) || Take(name, "fifthLabel", views, fifthLabel) ||
           Take(name, "forthLabel", views, forthLabel) || Take(name, "thirdLabel", views, thirdLabel) ||
           Take(name, "secondLabel", views, secondLabel) || Take(name, "firstLabel", views, firstLabel) ||
           Take(name, "sixLabel", views, sixLabel) || Take(name, "traficSingsLabel", views, traficSingsLabel) ||
           Take(name, "radialnoeMenuLabel", views, radialnoeMenuLabel);
}

// The selector is compared whole, colon included; false tells the caller that nothing here handles
// it.
bool LessonViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector == "startButtonAction:")
        startButtonAction();
    else if (selector == "closeAction:")
        closeAction();
    else
        return false;
    return true;
}

// Only posts the request; unlike closeAction it leaves the school open.
void LessonViewController::startButtonAction() { Send(T{2}.encode()); }

void LessonViewController::closeAction() { SendAction(0); }

// ---- 3. texts and lines ----

void LessonViewController::setLabelText(ui::Label& label, const std::string& first, const std::string& second,
                                        const ui::Font& font)
{
    if (kind_.shrinks)
        label.setAdjustsFontSizeToFitWidth(true);
    ui::ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.0;
    ui::TextAttributes white(font, Color::white()), green(font, kLessonGreen);
    white.paragraph = paragraph;
    green.paragraph = paragraph;
    // The two runs join with nothing between them, so the first text must bring its own trailing
    // space: "Забрать или вставить " in white, then "ключ" in green.
    ui::AttributedString s;
    s.append(first, white);
    s.append(second, green);
    label.setAttributedText(s);
}

// Turns a plain strip into a red line that fades towards both ends. Any direction other than
// "Vertical" is drawn as horizontal.
void LessonViewController::addLineGradient(ui::View& view, const std::string& direction)
{
    view.setBackgroundColor(Color::clear());
    auto line = std::make_shared<ui::GradientLayer>();
    line->setColors({Color::clear(), Color::rgb(226, 49, 12), Color::clear()});
    if (direction == "Vertical") {
        // The gradient runs from 0.2 before the view to 0.2 past it, a length of 1.4, so at the
        // view's edge it is already a seventh of the way in and the line does not start from full
        // transparency.
        line->setStartPoint({1.0, -0.2});
        line->setEndPoint({1.0, 1.2});
    } else {
        line->setStartPoint({-0.2, 1.0});
        line->setEndPoint({1.2, 1.0});
    }
    // The layer copies the view's size at this moment, so the call has to come after layout.
    line->setFrame(view.bounds());
    view.layer().addSublayer(line);
}

void LessonViewController::viewDidLoad()
{
    view().setBackgroundColor(Color::rgb(33, 34, 41));
    const auto font = ui::Font::named("Montserrat-Bold", 14);
    struct Line {
        // Refers to the member itself; the table is used only within this call.
        std::shared_ptr<ui::Label>& label;
        const char *first, *second;
    };
    Line lines[] = {{firstLabel, "Включить или выключить ", "двигатель"},
                    {secondLabel, "Открыть или закрыть ", "двери"},
                    {thirdLabel, "Включить или выключить ", "свет"},
                    {forthLabel, "Забрать или вставить ", "ключ"},
                    {fifthLabel, "Припарковать свой ", "автомобиль"},
                    {sixLabel, "Управление вашей ", "подвеской"}};
    // The water lesson fills just the first four rows. Parking and suspension must stay last in
    // the table, since the count alone leaves them out.
    const size_t filled = kind_.water ? 4 : 6;
    for (size_t i = 0; i < filled; ++i)
        if (lines[i].label)
            setLabelText(*lines[i].label, lines[i].first, lines[i].second, font);
    // The heading may always shrink, whatever kind_.shrinks says for the other labels.
    if (traficSingsLabel) {
        setLabelText(*traficSingsLabel, "Знаки ", kind_.water ? "водного движения" : "дорожного движения",
                     ui::Font::named("Montserrat-Bold", 17));
        traficSingsLabel->setAdjustsFontSizeToFitWidth(true);  // the sign column of a narrow screen
    }
}

void LessonViewController::viewDidAppear(bool)
{
    if (radialnoeMenuLabel) {
        // The size is taken from the label's present font before the text is replaced, so the bold
        // and regular parts both keep it.
        const double s = radialnoeMenuLabel->font().size;
        ui::AttributedString text;
        text.append("Радиальное меню", ui::TextAttributes(ui::Font::named("Montserrat-Bold", s), Color::white()));
        text.append(" — способ взаимодействия с Вашим автомобилем. ",
                    ui::TextAttributes(ui::Font::named("Montserrat-Regular", s), Color::white()));
        radialnoeMenuLabel->setAttributedText(text);
    }
    for (const auto& v : verticalLine)
        addLineGradient(*v, "Vertical");
    for (const auto& v : horizontalLine)
        addLineGradient(*v, "Horizontal");
    // This picture fills the whole button and is added after the one from setOutlet, so it lies on
    // top of it.
    if (starButton)
        AddImage(*starButton, kind_.appearImage, starButton->bounds().size);
}

void LessonViewController::viewDidLayoutSubviews()
{
    // The signs stand in two columns across the scroll view, each row as tall as its
    // longer caption needs (38 points at least), and scroll over as much as they take.
    if (traficSingsLabels.empty())
        return;
    // The first label's parent stands for all of them: the frames below are in its coordinates, so
    // the signs must share that one scroll view. With any other parent the labels keep their
    // frames.
    auto* scroll = dynamic_cast<ui::ScrollView*>(traficSingsLabels.front()->superview());
    if (!scroll)
        return;
    constexpr double kColumnGap = 6, kRowGap = 2, kRowHeight = 38;
    const double width = scroll->bounds().width();
    // A width of 306 gives columns of 150, the second starting at 156. The floor of 0 covers a
    // scroll view that has no width yet.
    const double column = std::max(0.0, (width - kColumnGap) / 2);
    double y = 0;
    for (size_t i = 0; i < traficSingsLabels.size(); i += 2) {
        // Two passes for each row: the first measures both captions, the second places them,
        // because neither can be framed until the taller one is known. With 23 labels the twelfth
        // row holds index 22 alone, hence the second bound on k.
        double row = kRowHeight;
        for (size_t k = i; k < i + 2 && k < traficSingsLabels.size(); ++k) {
            ui::Label& l = *traficSingsLabels[k];
            l.setNumberOfLines(0);
            // A height of 0 sets no limit on the measured text. Rounding up keeps the last line
            // from being cut by a fraction: 52.3 becomes 53.
            row = std::max(row, std::ceil(l.sizeThatFits({column, 0}).height));
        }
        for (size_t k = i; k < i + 2 && k < traficSingsLabels.size(); ++k)
            traficSingsLabels[k]->setFrame({double(k - i) * (column + kColumnGap), y, column, row});
        y += row + kRowGap;
    }
    // The gap after the last row is taken off again: two rows of 38 leave y at 80 and the content
    // 78 high.
    scroll->setContentSize({width, std::max(0.0, y - kRowGap)});
}
