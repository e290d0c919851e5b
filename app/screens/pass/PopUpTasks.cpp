// The task pop-up (see PopUpTasks.h).

#include "app/screens/pass/PopUpTasks.h"

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

using ui::Color;

namespace {

// The alignment and colour come from the caller because the headings are left-aligned gold, while
// the header and title are centred white. Text that changes with the task is passed as "" and
// filled by configure.
std::shared_ptr<ui::Label> TaskLabel(const std::string& text, const ui::Font& font, Color colour,
                                     ui::TextAlignment alignment)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(font);
    l->setTextColor(colour);
    l->setTextAlignment(alignment);
    return l;
}

std::shared_ptr<ui::View> AwardPlate()
{
    auto v = ui::make<ui::View>();
    v->setBackgroundColor(donate::kDarkCard);
    v->layer().setCornerRadius(10);
    return v;
}

// Byte offset of the character at `index` in UTF-8 text (its length when beyond).
std::size_t ByteOfCharacter(const std::string& text, std::size_t index)
{
    // Counts characters, not bytes: in UTF-8 a Cyrillic letter takes two bytes, so a character
    // index can't be used as an offset directly.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character already counted. Stopping on one would
        // make the caller cut a letter in half.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // Compares before it counts, so `index` is zero-based. For "Да(" index 1 skips the two
        // bytes of the first letter and returns 2.
        if (chars++ == index)
            return i;
    }
    return text.size();
}

}  // namespace

// Builds the whole view tree once, without frames: layoutSubviews places it, and configure fills
// in the labels left empty here. The pop-up starts hidden, and nothing in this class shows it.
PopUpTasks::PopUpTasks()
{
    setBackgroundColor(Color::rgb(26, 26, 26));  // #1A1A1A
    layer().setCornerRadius(7.5);
    // Raised above siblings left at 0, so the lists it covers don't draw over it whatever order
    // they were added in.
    layer().setZPosition(1);
    setHidden(true);
    upperLabel = TaskLabel("", donate::Bold(20), Color::white(), ui::TextAlignment::Center);
    upperLabel->setAdjustsFontSizeToFitWidth(true);
    upperLabel->setBackgroundColor(donate::kRed);
    upperLabel->layer().setCornerRadius(7.5);
    // Only the top corners are rounded, with the same 7.5 as the pop-up, so the header follows the
    // pop-up's outline and ends in a straight lower edge.
    upperLabel->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    upperLabel->setClipsToBounds(true);
    titleLabel = TaskLabel("", donate::Bold(20), Color::white(), ui::TextAlignment::Center);
    titleLabel->setAdjustsFontSizeToFitWidth(true);
    descTextLabel = TaskLabel("Описание задания:", donate::Bold(16), donate::kGold, ui::TextAlignment::Left);
    descLabel = TaskLabel("", donate::Regular(13), Color::white(), ui::TextAlignment::Left);
    descLabel->setNumberOfLines(0);
    descLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    awardsLabel = TaskLabel("Награды:", donate::Bold(16), donate::kGold, ui::TextAlignment::Left);
    firstView = AwardPlate();
    secondView = AwardPlate();
    coinsView = ui::make<ui::ImageView>(ui::Image::named("coinsView"));
    expView = ui::make<ui::ImageView>(ui::Image::named("expView"));
    for (ui::ImageView* v : {coinsView.get(), expView.get()})
        v->setContentMode(ui::ContentMode::ScaleAspectFit);
    moneyAwardLabel = TaskLabel("", donate::Bold(13), Color::rgb(93, 221, 39), ui::TextAlignment::Left);
    expAwardLabel = TaskLabel("", donate::Bold(13), Color::white(), ui::TextAlignment::Left);
    expAwardLabel->setAdjustsFontSizeToFitWidth(true);
    expAwardLabel->setNumberOfLines(2);
    closeButton = donate::PictureButton("ЗАКРЫТЬ", "littleGrayButtonBackground", 13);
    changeButton = donate::PictureButton("ПОМЕНЯТЬ ЗА 10 KC", "littleRedButtonBackground", 13);
    changeButton->setBackgroundColor(donate::kRed);
    changeButton->titleLabel().setAdjustsFontSizeToFitWidth(true);  // the price may run long
    for (ui::Button* b : {closeButton.get(), changeButton.get()})
        b->setClipsToBounds(true);
    // The list is spelt out as base-class pointers because labels, plain views and buttons have no
    // common type the compiler could deduce.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             upperLabel, titleLabel, descTextLabel, descLabel, awardsLabel, firstView, secondView, closeButton,
             changeButton})
        addSubview(v);
    // The pictures and amounts belong to the plates, so their frames in layoutSubviews are in
    // plate coordinates, not the pop-up's.
    firstView->addSubview(coinsView);
    firstView->addSubview(moneyAwardLabel);
    secondView->addSubview(expView);
    secondView->addSubview(expAwardLabel);
    // The action holds a bare `this`, so the button must not outlive the pop-up. changeButton gets
    // no action here; its owner supplies one.
    closeButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeView(); });
}

// The frames form a chain from top to bottom, each starting from the maxY of the one before, so
// the order of the statements matters. With H = 400 the header ends at 48, the title runs from 56
// to 90 and the description heading starts at 106.
void PopUpTasks::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    upperLabel->setFrame({0, 0, W, 0.12 * H});
    titleLabel->setFrame({(W - 0.79 * W) / 2, upperLabel->frame().maxY() + 8, 0.79 * W, 0.085 * H});
    descTextLabel->setFrame({20, titleLabel->frame().maxY() + 16, 0.9 * W, 0.05 * H});
    descLabel->setFrame({20, descTextLabel->frame().maxY() + 9.5, 0.9 * W, 0.119 * H});
    awardsLabel->setFrame({20, descLabel->frame().maxY() + 8, 0.255 * W, 0.05 * H});
    firstView->setFrame({20, awardsLabel->frame().maxY() + 9, 0.46 * W, 0.078 * H});
    secondView->setFrame({20, firstView->frame().maxY() + 6, 0.46 * W, 0.078 * H});
    coinsView->setFrame({14.5, 6.5, 0.033 * W, 0.048 * H});
    const ui::Rect coins = coinsView->frame();
    // Starting 0.02 * H above the coin's middle with a height of 0.04 * H centres the amount on
    // the coin.
    moneyAwardLabel->setFrame({coins.maxX() + 11.5, coins.midY() - 0.02 * H, 0.159 * W, 0.04 * H});
    const double expW = 0.024 * W, expH = 0.048 * H, plateH = secondView->frame().height();
    // Centred on the coin's column rather than given the same left edge: the two pictures differ
    // in width, and this keeps them in line across the plates.
    expView->setFrame({coins.midX() - expW / 2, (plateH - expH) / 2, expW, expH});
    // Both plates start at x = 20, so reusing the money label's x lines up the two amounts.
    const double labelX = moneyAwardLabel->frame().minX();
    // The points' line may wrap onto a second line of the plate on a narrow pop-up.
    expAwardLabel->setFrame({labelX, 2, std::max(0.0, secondView->frame().width() - 16 - labelX), std::max(0.0, plateH - 4)});
    const double buttonTop = secondView->frame().maxY() + 20;
    closeButton->setFrame({50, buttonTop, 0.359 * W, 0.12 * H});
    changeButton->setFrame({closeButton->frame().maxX() + 23, buttonTop, 0.359 * W, 0.12 * H});
}

// Example: in "Убить (10)" the bracket is at byte 11 with six characters before it. The split goes
// to character 5, the blank at byte 10, giving a white "Убить" and a gold " (10)".
ui::AttributedString PopUpTasks::highlightedDescription(const std::string& description)
{
    const std::size_t bracket = description.find('(');
    const ui::Font font = donate::Regular(13);
    if (bracket == std::string::npos)
        return ui::AttributedString(description, {font, Color::white()});
    // The split falls one character before the bracket, so the blank in front of a
    // remark opens the highlighted run; a leading "(" highlights everything.
    std::size_t chars = 0;
    // Counts the characters in front of the bracket by skipping continuation bytes, the same test
    // ByteOfCharacter uses, so the two agree on what a character is.
    for (std::size_t i = 0; i < bracket; ++i)
        if ((static_cast<unsigned char>(description[i]) & 0xC0) != 0x80)
            ++chars;
    // The zero check comes first because `chars - 1` is unsigned and would wrap round for a
    // leading bracket.
    const std::size_t split = chars == 0 ? 0 : ByteOfCharacter(description, chars - 1);
    ui::AttributedString text(description.substr(0, split), {font, Color::white()});
    // The gold run goes on to the end of the text, not just to the closing bracket.
    text.append(description.substr(split), {font, donate::kGold});
    return text;
}

void PopUpTasks::configure(const launcher::TaskItem& task, const std::string& heading, int64_t points)
{
    // Keeps a copy of the task, so whoever handles the change button can read which one is shown.
    // It stays set after the pop-up closes.
    item = task;
    titleLabel->setText(ui::Uppercased(task.text));
    if (task.description.find('(') == std::string::npos) {
        descLabel->setText(task.description);
    } else {
        descLabel->setAttributedText(highlightedDescription(task.description));
    }
    moneyAwardLabel->setText("+ " + String::groupedThousands(std::to_string(task.award)) + " Р");
    upperLabel->setText(heading);
    // The season points are a parameter, unlike the money award, which is read from the task
    // itself.
    expAwardLabel->setText("+ " + std::to_string(points) + " очков сезонного опыта");
}

// Only hides: the texts and `item` stay until the next configure, and the owner has to unhide the
// pop-up to show it again.
void PopUpTasks::closeView() { setHidden(true); }
