// 1. the pictures  2. the texts  3. building and the two layouts  4. closing
#include "app/screens/jobs/HelpHurtPopUp.h"

#include <cmath>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"

using ui::Color;
using ui::Rect;

// ---- 1. the pictures ----

namespace {

}  // namespace

// Touches are switched off so that a picture never takes a tap from the control it decorates; the
// cross of closePopButton lies inside that button.
HurtArtView::HurtArtView(std::string art) : art_(std::move(art)) { setUserInteractionEnabled(false); }

// The picture named by art_ wins and is stretched over the whole bounds. Only when it is missing
// does the name choose a drawn shape, compared letter by letter, so the spelling here and at the
// place that makes the view must change together. A name with neither picture nor branch leaves
// the view empty.
void HurtArtView::draw(ui::Canvas& c, const Rect&)
{
    {
        Rect b = bounds();
        // An empty view stops here, before the insets below could turn its size negative.
        if (b.width() <= 0 || b.height() <= 0)
            return;
        auto image = ui::Image::named(art_);
        if (!image->isMissing()) {
            c.drawImage(*image, b);
            return;
        }
        // The square shapes are centred on the shorter side so they keep their proportions. In a
        // 60 by 40 view w is 40 and the square runs from 10 to 50 across.
        double w = std::min(b.width(), b.height());
        Rect sq{b.midX() - w / 2, b.midY() - w / 2, w, w};
        if (art_ == "popUpBackgroundView") {
            c.fillPath(ui::BezierPath::roundedRect(b, 20), Color::rgb(24, 24, 28, 0.96));
            // A 2-point line lies half on each side of its path, so the path moves in by 1 to keep
            // the rim inside the bounds. The radius drops from 20 to 19 with it, which keeps the
            // corners concentric.
            c.strokePath(ui::BezierPath::roundedRect(b.insetBy(1, 1), 19), Color::rgb(210, 25, 7), 2);
        } else if (art_ == "closeView") {
            ui::BezierPath x;
            x.moveTo({sq.x(), sq.y()});
            x.lineTo({sq.maxX(), sq.maxY()});
            x.moveTo({sq.maxX(), sq.y()});
            x.lineTo({sq.x(), sq.maxY()});
            // The line scales with the cross but has a floor: a side of 15 gives 2.1, while a side
            // of 10 would give 1.4 and is raised to 1.5.
            c.strokePath(x, Color::white(), std::max(1.5, w * 0.14));
        } else if (art_ == "lineView") {
            c.fillRect(b, Color::white(1, 0.5));
        } else if (art_ == "doctorView") {
            // A red cross on a white disc.
            c.fillPath(ui::BezierPath::ovalIn(sq.insetBy(w * 0.05, w * 0.05)), Color::white());
            // Each bar starts at 0.22 of the side and is 0.56 long, leaving 0.22 at the far end,
            // so the cross is centred. With w at 100 the bars run from 22 to 78 and are 18 thick.
            double arm = w * 0.18;
            c.fillRect({sq.midX() - arm / 2, sq.y() + w * 0.22, arm, w * 0.56}, Color::rgb(210, 25, 7));
            c.fillRect({sq.x() + w * 0.22, sq.midY() - arm / 2, w * 0.56, arm}, Color::rgb(210, 25, 7));
        } else if (art_ == "hurtBackroundView") {
            // A red glow at the edges of the screen.
            c.fillRadialGradient(ui::BezierPath::rect(b), {b.midX(), b.midY()}, std::max(b.width(), b.height()) * 0.7,
                                 {Color::rgb(24, 6, 6, 0.72), Color::rgb(150, 10, 5, 0.9)}, {0.35, 1});
        } else if (art_ == "hurtView") {
            // A dark plaque with a red rim behind the texts.
            Rect plate{b.x() + b.width() * 0.15, b.midY() - b.height() * 0.17, b.width() * 0.7, b.height() * 0.34};
            c.fillPath(ui::BezierPath::roundedRect(plate, 16), Color::rgb(16, 16, 18, 0.85));
            c.strokePath(ui::BezierPath::roundedRect(plate, 16), Color::rgb(210, 25, 7), 2);
        } else if (art_ == "friendsView") {
            // Two people side by side.
            for (double cx : {sq.x() + w * 0.33, sq.x() + w * 0.67}) {
                // With w at 100 the bodies span 18 to 48 and 52 to 82, so a gap of 4 keeps the two
                // figures apart; each head ends at 40 and its body starts at 44.
                double head = w * 0.2;
                c.fillPath(ui::BezierPath::ovalIn({cx - head / 2, sq.y() + w * 0.2, head, head}), Color::white());
                c.fillPath(ui::BezierPath::roundedRect({cx - w * 0.15, sq.y() + w * 0.44, w * 0.3, w * 0.34}, w * 0.12),
                           Color::white());
            }
        }
    }
}

namespace {

// ---- 2. the texts ----

const Color kHurtYellow = Color::rgb(255, 204, 0);  // the platform's system yellow

// A stretch of a paragraph in one colour. It keeps only a pointer, so the text must be a literal
// or otherwise outlive the run.
struct HurtRun {
    const char* text;
    bool yellow;
};

// The runs are joined with nothing between them, so every space and punctuation mark has to be in
// the run texts themselves.
const std::vector<HurtRun> kFirstParagraph = {
    {"Вы можете моментально отправиться в ", false}, {"больницу", true}, {", либо дождаться помощи ", false},
    {"врача", true}, {",который реанимирует Вас на месте.", false}};
const std::vector<HurtRun> kSecondParagraph = {
    {"Также другие игроки могут реанимировать Вас, воспользовавшись ", false}, {"адреналином", true},
    {". Приобрести его можно в ", false}, {"магазине 24/7", true}, {".", false}};

// The whole paragraph in one font; the yellow runs keep their colour.
ui::AttributedString HurtParagraph(const std::vector<HurtRun>& runs, double size)
{
    ui::AttributedString s;
    for (const auto& r : runs)
        s.append(r.text, ui::TextAttributes(ui::Font::named("Montserrat-Regular", size),
                                            r.yellow ? kHurtYellow : Color::white()));
    return s;
}

std::shared_ptr<ui::Label> HurtLabel(const std::string& name, ui::TextAlignment align)
{
    auto l = ui::make<ui::Label>();
    l->setName(name);
    l->setTextColor(Color::white());
    l->setTextAlignment(align);
    return l;
}

}  // namespace

// ---- 3. building and the two layouts ----

HelpHurtPopUp::HelpHurtPopUp()
{
    closePopButton = ui::make<ui::Button>();
    closePopButton->setName("closePopButton");
    auto cross = ui::make<HurtArtView>("closeView");
    cross->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    closePopButton->addSubview(cross);
    // The panel owns this button, so the action captures a plain this; an owning pointer would
    // form a cycle and keep the panel alive.
    closePopButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeHelpView(); });
    backgroundViewPop = ui::make<HurtArtView>("popUpBackgroundView");
    backgroundViewPop->setName("backgroundViewPop");
    helpLabel = HurtLabel("helpLabel", ui::TextAlignment::Center);
    helpLabel->setText("Подсказка:");
    helpLabel->setFont(ui::Font::named("Montserrat-Bold", 18));
    textLabel = HurtLabel("textLabel", ui::TextAlignment::Center);
    textLabel->setText("К сожалению, Вы были ранены");
    doctorView = ui::make<HurtArtView>("doctorView");
    doctorView->setName("doctorView");
    firstLabel = HurtLabel("firstLabel", ui::TextAlignment::Left);
    lineView = ui::make<HurtArtView>("lineView");
    lineView->setName("lineView");
    friendsView = ui::make<HurtArtView>("friendsView");
    friendsView->setName("friendsView");
    secondLabel = HurtLabel("secondLabel", ui::TextAlignment::Left);
    // The paragraphs get a fixed share of the panel's height, so a text too long for three lines
    // shrinks instead of being cut.
    for (auto& l : {firstLabel, secondLabel}) {
        l->setNumberOfLines(3);
        l->setAdjustsFontSizeToFitWidth(true);
    }
    // Size 15 is what the compact layout keeps; the regular one replaces both texts with larger
    // ones.
    firstLabel->setAttributedText(HurtParagraph(kFirstParagraph, 15));
    secondLabel->setAttributedText(HurtParagraph(kSecondParagraph, 15));
    setTranslatesAutoresizingMaskIntoConstraints(false);

    // The vertical class alone picks the layout. The horizontal one matters only inside the
    // compact case, where it sets the size of textLabel.
    ui::TraitCollection t = traitCollection();
    if (t.vertical == ui::SizeClass::Compact)
        setupCompactLayout(t.horizontal == ui::SizeClass::Compact ? 15 : 14);
    else
        setupRegularLayout();
}

// Both layouts share this chain from the top down, and each calls it once; a second call with
// other sizes would add conflicting constraints. Nothing ties secondLabel to the bottom edge. With
// a gap of 10 the fixed parts take 70.5 points and the paragraphs 0.6 of the height, so a panel
// lower than about 177 points lets the last row run over.
void HelpHurtPopUp::addSubviewsAndCommonConstraints(double closeSize, double textGap)
{
    for (auto& v : std::vector<std::shared_ptr<ui::View>>{backgroundViewPop, closePopButton, helpLabel, textLabel,
                                                          firstLabel, doctorView, lineView, secondLabel, friendsView}) {
        // Constraints derived from the old frame would fight the ones below. The view must also be
        // added before activation, because a constraint needs both its views in one hierarchy.
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(v);
    }
    // The pictures take the width the paragraphs leave. In a panel 400 wide, firstLabel is 300
    // wide and runs from 80 to 380, so doctorView gets 5 to 75.
    ui::LayoutConstraint::activate({
        backgroundViewPop->topAnchor().equalTo(topAnchor()),
        backgroundViewPop->widthAnchor().equalTo(widthAnchor()),
        backgroundViewPop->centerXAnchor().equalTo(centerXAnchor()),
        backgroundViewPop->bottomAnchor().equalTo(bottomAnchor()),
        closePopButton->topAnchor().equalTo(topAnchor(), 10),
        closePopButton->trailingAnchor().equalTo(trailingAnchor(), -10),
        closePopButton->widthAnchor().equalToConstant(closeSize),
        closePopButton->heightAnchor().equalToConstant(closeSize),
        helpLabel->centerXAnchor().equalTo(centerXAnchor()),
        helpLabel->topAnchor().equalTo(topAnchor(), 10),
        helpLabel->widthAnchor().equalTo(widthAnchor(), 0.5, 0),
        helpLabel->heightAnchor().equalToConstant(20),
        textLabel->centerXAnchor().equalTo(centerXAnchor()),
        textLabel->topAnchor().equalTo(helpLabel->bottomAnchor(), textGap),
        textLabel->widthAnchor().equalTo(widthAnchor(), 0.7, 0),
        textLabel->heightAnchor().equalToConstant(20),
        firstLabel->topAnchor().equalTo(textLabel->bottomAnchor()),
        firstLabel->trailingAnchor().equalTo(trailingAnchor(), -20),
        firstLabel->widthAnchor().equalTo(widthAnchor(), 0.75, 0),
        firstLabel->heightAnchor().equalTo(heightAnchor(), 0.3, 0),
        doctorView->topAnchor().equalTo(firstLabel->topAnchor(), 5),
        doctorView->leadingAnchor().equalTo(leadingAnchor(), 5),
        doctorView->trailingAnchor().equalTo(firstLabel->leadingAnchor(), -5),
        doctorView->bottomAnchor().equalTo(firstLabel->bottomAnchor(), -5),
        lineView->leadingAnchor().equalTo(leadingAnchor(), 10),
        lineView->topAnchor().equalTo(firstLabel->bottomAnchor(), 5),
        lineView->trailingAnchor().equalTo(trailingAnchor(), -10),
        lineView->heightAnchor().equalToConstant(0.5),
        secondLabel->topAnchor().equalTo(lineView->bottomAnchor(), 5),
        secondLabel->trailingAnchor().equalTo(trailingAnchor(), -20),
        secondLabel->widthAnchor().equalTo(widthAnchor(), 0.75, 0),
        secondLabel->heightAnchor().equalTo(heightAnchor(), 0.3, 0),
        friendsView->topAnchor().equalTo(secondLabel->topAnchor(), 5),
        friendsView->leadingAnchor().equalTo(leadingAnchor(), 5),
        friendsView->trailingAnchor().equalTo(secondLabel->leadingAnchor(), -5),
        friendsView->bottomAnchor().equalTo(secondLabel->bottomAnchor(), -5),
    });
}

// The shared step comes first, then the paragraphs are rebuilt at 17, since the size is baked into
// their attributed text.
void HelpHurtPopUp::setupRegularLayout()
{
    addSubviewsAndCommonConstraints(15, 10);
    textLabel->setFont(ui::Font::named("Montserrat-ExtraLightItalic", 20));
    firstLabel->setAttributedText(HurtParagraph(kFirstParagraph, 17));
    secondLabel->setAttributedText(HurtParagraph(kSecondParagraph, 17));
}

// titleFontSize reaches textLabel only; helpLabel stays at 18 in both layouts.
void HelpHurtPopUp::setupCompactLayout(double titleFontSize)
{
    addSubviewsAndCommonConstraints(10, 5);
    textLabel->setFont(ui::Font::named("Montserrat-ExtraLightItalic", titleFontSize));
}

// ---- 4. closing ----

void HelpHurtPopUp::closeHelpView()
{
    // The delegate removes the pop-up; without one nothing happens.
    if (auto d = delegate.lock())
        d->helpPopUpClosed();
}
