// The account card. Sections: 1. making the elements  2. laying the card out
//                             3. player line and server logo

#include "app/account/TypicalViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/account/CustomCollectionViewCell.h"
#include "app/shell/GameRender.h"
#include "platform/ui/Image.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

namespace {

// Draws an account card whose elements are made in the constructor and placed by constraints when
// the view loads. Each appearance rebuilds the player line from the game's current name and id and
// asks the renderer for the saved server's logo, which arrives later through a callback. Each
// layout pass then fits that line to the window by changing the label's text and the constants of
// two stored constraints. The whole line is kept apart from the label's text, because the label
// may hold a shortened or broken copy. Setup has to run before fitting, since it creates the
// constraints that the fitting adjusts.
constexpr const char* kCardSavedServerKey = "MyServer";
// The least readable size as an 800x600 window draws it (568 points across): about 11 pixels.
constexpr double kLeastReadablePixels = ui::kMinimumReadableFontSize * 800 / ui::Window::kMinScreenWidthPoints;

// A null asset makes an image view with no picture; the logo starts this way and is filled by the
// render callback in viewWillAppear.
std::shared_ptr<ui::ImageView> CardImage(const char* name, const char* asset)
{
    auto v = ui::make<ui::ImageView>();
    v->setName(name);
    if (asset)
        v->setImage(ui::Image::named(asset));
    // The card positions its elements by its own constraints, so frames must not be turned into
    // constraints that would compete with them.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

std::shared_ptr<ui::Label> CardLabel(const char* name, const std::string& text, const char* font, double size)
{
    auto l = ui::make<ui::Label>();
    l->setName(name);
    l->setText(text);
    l->setTextColor(ui::Color::white());
    l->setFont(ui::Font::named(font, size));
    // The given size is an upper limit: the text shrinks to its frame, down to the minimum scale
    // factor. fitPlayerLine sets that factor for the player line.
    l->setAdjustsFontSizeToFitWidth(true);
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
}

// Lower case of the Latin and the Russian letters (the server names use no others).
std::string CardLowercase(const std::string& utf8)
{
    // Works on UTF-8 bytes, and each letter it changes keeps its byte count, so the reserved size
    // is exact.
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 'A' && c <= 'Z') {
            // The cases lie 32 apart in ASCII: 'A' is 65 and becomes 97, 'a'.
            out += static_cast<char>(c + 32);
        } else if ((c == 0xD0) && i + 1 < utf8.size()) {
            const auto d = static_cast<unsigned char>(utf8[i + 1]);
            // The pair is consumed here, so the loop does not read the second byte again as a
            // character of its own. A 0xD0 at the very end has no pair and is copied by the last
            // branch.
            ++i;
            if (d >= 0x90 && d <= 0x9F) {  // А..П -> а..п
                out += static_cast<char>(0xD0);
                out += static_cast<char>(d + 0x20);
            } else if (d >= 0xA0 && d <= 0xAF) {  // Р..Я -> р..я
                // The lower-case half of the alphabet crosses into the next lead byte, so both
                // bytes change: Р is D0 A0 and becomes D1 80, Я is D0 AF and becomes D1 8F.
                out += static_cast<char>(0xD1);
                out += static_cast<char>(d - 0x20);
            } else if (d == 0x81) {  // Ё -> ё
                out += static_cast<char>(0xD1);
                out += static_cast<char>(0x91);
            } else {
                // Other pairs under this lead byte stay as they are, among them the letters а to
                // п, which are lower case already (D0 B0 to D0 BF).
                out += static_cast<char>(c);
                out += static_cast<char>(d);
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// ---- 1. making the elements ----

TypicalViewController::TypicalViewController()
    : mainImageView(CardImage("mainImageView", "mainImageView")),
      leftImageView(CardImage("leftImageView", "leftPart")),
      lineImageView(CardImage("lineImageView", "line")),
      rightImageView(CardImage("rightImageView", "rightPart")),
      bigLabel(CardLabel("bigLabel", "РЕГИСТРАЦИЯ", "Montserrat-Bold", 60)),
      nameLabel(CardLabel("nameLabel", "Nick_Name [0]", "Montserrat-Bold", 22)),
      hpImageView(CardImage("hpImageView", "mafioznikHp")),
      humanImageView(CardImage("humanImageView", "mafioznik")),
      logoImageView(CardImage("logoImageView", nullptr)),
      alert(CardLabel("alert", "Пожалуйста, попробуйте позже.", "Montserrat-Regular", 10)),
      warningView(CardImage("warningView", "warning"))
{
    mainImageView->setAlpha(1);
    leftImageView->setAlpha(1);
    bigLabel->setAlpha(1);
    // The character keeps its shape in a frame of the window's proportions.
    humanImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Only a starting value: setupCardUI sets the alignment again for the layout in use, and on a
    // phone the font too.
    alert->setTextAlignment(ui::TextAlignment::Right);
    alert->setBackgroundColor(ui::Color::rgb(101, 102, 109, 0.3));
    alert->layer().setCornerRadius(7);
    alert->setClipsToBounds(false);
}

TypicalViewController::~TypicalViewController() = default;

bool TypicalViewController::isPhoneLayout() const
{
    return traitCollection().vertical == ui::SizeClass::Compact;
}

bool TypicalViewController::isNarrowScreen() const
{
    return traitCollection().horizontal == ui::SizeClass::Compact;
}

double TypicalViewController::leastReadableSize()
{
    // In a window of fewer pixels a point, that takes more points than the kit's least size.
    const ui::Window* window = view().window();
    // With a 568-point minimum width the pixel target is about 1.41 times the kit's size. At scale
    // 1 that many points are needed; at scale 2 the division gives about 0.70 times the kit's
    // size, so the kit's size wins. Without a window there is no scale to divide by, and the kit's
    // size is used.
    return std::max(ui::kMinimumReadableFontSize,
                    window ? kLeastReadablePixels / window->scale() : ui::kMinimumReadableFontSize);
}

// ---- 2. laying the card out ----

void TypicalViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setupCardUI();
}

void TypicalViewController::setupCardUI()
{
    Skel_SetTouchControlsHidden(1);
    ui::View& v = view();
    // Read once for the whole setup; the offsets and shares chosen from it are not chosen again by
    // later layout passes.
    const bool phone = isPhoneLayout();
    using C = ui::LayoutConstraint;

    // Each view is added before its constraints are activated, because a constraint needs both its
    // views in one hierarchy. The order of adding is also the drawing order, so the backdrop comes
    // first.
    v.addSubview(mainImageView);
    C::activate({mainImageView->leadingAnchor().equalTo(v.leadingAnchor()),
                 mainImageView->topAnchor().equalTo(v.topAnchor()),
                 mainImageView->trailingAnchor().equalTo(v.trailingAnchor()),
                 mainImageView->bottomAnchor().equalTo(v.bottomAnchor())});
    v.addSubview(rightImageView);
    C::activate({rightImageView->topAnchor().equalTo(v.topAnchor()),
                 rightImageView->trailingAnchor().equalTo(v.trailingAnchor()),
                 rightImageView->widthAnchor().equalTo(v.widthAnchor(), 0.4104, 0),
                 rightImageView->bottomAnchor().equalTo(v.bottomAnchor())});
    v.addSubview(leftImageView);
    C::activate({leftImageView->leadingAnchor().equalTo(v.leadingAnchor()),
                 leftImageView->topAnchor().equalTo(v.topAnchor()),
                 leftImageView->widthAnchor().equalTo(v.widthAnchor(), 0.5869, 0),
                 leftImageView->bottomAnchor().equalTo(v.bottomAnchor())});
    // Added after both panels so that it covers their seam. The panels take 0.5869 and 0.4104 of
    // the width: at 1000 points the left one ends at 586.9 and the right one starts at 589.6, and
    // the line spans 586.9 to 591.9.
    v.addSubview(lineImageView);
    C::activate({lineImageView->topAnchor().equalTo(v.topAnchor()),
                 lineImageView->leadingAnchor().equalTo(leftImageView->trailingAnchor()),
                 lineImageView->widthAnchor().equalToConstant(5),
                 lineImageView->bottomAnchor().equalTo(v.bottomAnchor())});
    v.addSubview(bigLabel);
    C::activate({bigLabel->leadingAnchor().equalTo(v.leadingAnchor(), phone ? 30 : 50),
                 bigLabel->topAnchor().equalTo(v.topAnchor(), 16),
                 bigLabel->widthAnchor().equalTo(v.widthAnchor(), 0.351, 0),
                 bigLabel->heightAnchor().equalTo(v.heightAnchor(), 0.1, 0)});
    // Hangs from the title and not from the player line, so the character stays put when that line
    // grows.
    v.addSubview(humanImageView);
    C::activate({humanImageView->topAnchor().equalTo(bigLabel->bottomAnchor(), phone ? 60 : 165),
                 humanImageView->leadingAnchor().equalTo(v.leadingAnchor(), 14),
                 humanImageView->widthAnchor().equalTo(v.widthAnchor(), phone ? 0.35 : 0.4, 0),
                 humanImageView->heightAnchor().equalTo(v.heightAnchor(), 0.6844, 0)});
    v.addSubview(logoImageView);
    if (phone)
        C::activate({logoImageView->leadingAnchor().equalTo(bigLabel->leadingAnchor()),
                     logoImageView->widthAnchor().equalTo(v.widthAnchor(), 0.15, 0),
                     logoImageView->bottomAnchor().equalTo(v.bottomAnchor(), -10),
                     logoImageView->heightAnchor().equalTo(v.heightAnchor(), 0.12, 0)});
    else
        C::activate({logoImageView->leadingAnchor().equalTo(v.leadingAnchor(), 20),
                     logoImageView->widthAnchor().equalTo(v.widthAnchor(), 0.2, 0),
                     logoImageView->bottomAnchor().equalTo(v.bottomAnchor(), -10),
                     logoImageView->heightAnchor().equalTo(v.heightAnchor(), 0.1042, 0)});
    v.addSubview(nameLabel);
    // Kept as members because fitPlayerLine reads their multipliers as the line's normal share and
    // writes the extra points into their constants.
    nameHeight_ = nameLabel->heightAnchor().equalTo(v.heightAnchor(), 0.0325, 0);
    nameWidth_ = nameLabel->widthAnchor().equalTo(v.widthAnchor(), kPlayerLineShare, 0);
    C::activate({nameLabel->centerXAnchor().equalTo(humanImageView->centerXAnchor(), -10),
                 nameLabel->topAnchor().equalTo(bigLabel->bottomAnchor(), phone ? 30 : 60), nameWidth_,
                 nameHeight_});
    v.addSubview(hpImageView);
    // Pinned under the player line, so a second line of text pushes the bar down. Its width has a
    // constraint of its own and does not follow the label's widening.
    C::activate({hpImageView->centerXAnchor().equalTo(humanImageView->centerXAnchor(), -10),
                 hpImageView->topAnchor().equalTo(nameLabel->bottomAnchor(), 5),
                 hpImageView->widthAnchor().equalTo(v.widthAnchor(), kPlayerLineShare, 0),
                 hpImageView->heightAnchor().equalTo(v.heightAnchor(), 0.0167, 0)});

    if (phone) {
        alert->setFont(ui::Font::named("Montserrat-Regular", 7.5));
        alert->setTextAlignment(ui::TextAlignment::Right);
    } else {
        alert->setTextAlignment(ui::TextAlignment::Center);
    }
}

void TypicalViewController::viewDidLayoutSubviews()
{
    // Fitting comes after the base class's pass and is repeated on every pass, so a change of
    // window size is picked up here.
    ui::ViewController::viewDidLayoutSubviews();
    fitPlayerLine();
}

namespace {

// The text cut at its end, by whole characters, with an ellipsis, to fit the width on one
// line in the font.
std::string CardCutToWidth(const std::string& text, const ui::Font& font, double width)
{
    // Measures a single unwrapped line. The 0.01 of slack keeps rounding from cutting a text that
    // exactly fills the width.
    const auto fits = [&](const std::string& t) {
        return ui::MeasureText(ui::AttributedString(t), font, 0, 1, ui::LineBreakMode::Clip).width <= width + 0.01;
    };
    if (fits(text))
        return text;
    std::string kept = text;
    while (!kept.empty()) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a whole
        // character goes at once: for a final Я, D0 AF, it moves from AF to D0 and drops both.
        // Stopping between them would leave invalid text.
        size_t end = kept.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80)
            --end;
        kept.resize(end);
        if (fits(kept + "\u2026"))
            return kept + "\u2026";
    }
    // Reached when not even the ellipsis fits; it is returned all the same, so a text that is too
    // wide never becomes empty.
    return "\u2026";
}

}  // namespace

// Tries three forms in turn: shrunk on one line, widened on one line, then split in two. Does
// nothing before setupCardUI has made the constraints or once the label has left this view.
void TypicalViewController::fitPlayerLine()
{
    // The registration's later steps take the card away.
    if (!nameHeight_ || !nameWidth_ || nameLabel->superview() != &view())
        return;
    // A layout pass can come before viewWillAppear has built the line; the label's initial text
    // then stands in for it.
    if (playerLine_.empty())
        playerLine_ = nameLabel->text();
    // Measured from the view and the multipliers, not from the label's frame. The frame includes
    // the constants set by an earlier pass, and using it would make the line grow from pass to
    // pass.
    const double height = view().bounds().height() * nameHeight_->multiplier();
    const double width = view().bounds().width() * nameWidth_->multiplier();
    const double least = leastReadableSize();
    nameLabel->setMinimumScaleFactor(least / nameLabel->font().size);
    // A detached label with the normal frame tests the whole text, so the visible one is not
    // disturbed by trial values.
    auto probe = ui::make<ui::Label>(ui::Rect{0, 0, width, height});
    probe->setFont(nameLabel->font());
    probe->setAdjustsFontSizeToFitWidth(true);
    probe->setMinimumScaleFactor(nameLabel->minimumScaleFactor());
    probe->setText(playerLine_);
    std::string shown = playerLine_;
    int lines = 1;
    double widen = 0, grow = 0;
    if (!probe->textFitsBounds()) {
        // One line at the least readable size, up to a quarter wider than the line's share
        // (clear of what stands beside the character); a longer line puts the id under the
        // nickname, each line as wide.
        const ui::Font small = nameLabel->font().withSize(least);
        probe->setFont(small);
        const double oneLine = probe->intrinsicContentSize().width;
        // The last space is the one before the bracketed id, so a nickname with spaces of its own
        // stays in one piece.
        const size_t space = playerLine_.rfind(' ');
        if (oneLine <= 1.25 * width || space == std::string::npos) {
            shown = CardCutToWidth(playerLine_, small, 1.25 * width);
            // For a share of 112 points the limit is 140: a text of 130 widens the frame by 18,
            // and a longer one without a space is cut and widens it by 28.
            widen = std::min(oneLine, 1.25 * width) - width;
        } else {
            const std::string nick = CardCutToWidth(playerLine_.substr(0, space), small, 1.25 * width);
            const std::string id = CardCutToWidth(playerLine_.substr(space + 1), small, 1.25 * width);
            double widest = 0;
            for (const std::string& l : {nick, id})
                widest = std::max(
                    widest, ui::MeasureText(ui::AttributedString(l), small, 0, 1, ui::LineBreakMode::Clip).width);
            widen = std::max(0.0, widest - width);
            shown = nick + "\n" + id;
            lines = 2;
            probe->setText(shown);
            probe->setNumberOfLines(2);
            // Only the height beyond the normal share is added: if two lines need 25 points and
            // the share gives 13, the frame grows by 12. The huge height offered lets the text
            // take what it needs.
            grow = std::max(0.0, std::ceil(probe->sizeThatFits({width + widen, 1e6}).height) - height);
        }
    }
    if (nameLabel->text() != shown)
        nameLabel->setText(shown);
    if (nameLabel->numberOfLines() != lines)
        nameLabel->setNumberOfLines(lines);
    // A new layout pass is requested only when a constant really moved. That pass comes back to
    // this method, so an unconditional request would keep layout running without end.
    bool changed = false;
    for (auto [constraint, constant] : {std::pair{nameWidth_.get(), widen}, std::pair{nameHeight_.get(), grow}})
        if (std::abs(constraint->constant() - constant) > 0.01) {
            constraint->setConstant(constant);
            changed = true;
        }
    if (changed)
        view().setNeedsLayout();
}

// ---- 3. player line and server logo ----

std::string TypicalViewController::logoTextureName()
{
    // Both a missing record and an unreadable one give an empty name; only the unreadable one is
    // logged.
    const auto saved = ui::UserDefaults::standard().string(kCardSavedServerKey);
    if (!saved)
        return "";
    std::string error;
    const auto record = account::DecodeSavedServer(*saved, &error);
    if (!record) {
        DebugLog("[Error]: account card: saved server unreadable: %s\n", error.c_str());
        return "";
    }
    // A first name of "Red" gives "logozkred".
    return "logozk" + CardLowercase(record->firstname);
}

void TypicalViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // The game keeps the name in Windows-1251; read as UTF-8 a Cyrillic name would turn
    // into replacement marks.
    const std::string name = ui::cp1251::toUtf8(Skel_GetLocalPlayerName()).value_or("");
    // A name that cannot be converted becomes empty, leaving for example " [7]". The whole line is
    // stored before the label gets it, so the next fitting starts from the full text.
    playerLine_ = name + " [" + std::to_string(Skel_GetLocalPlayerId()) + "]";
    nameLabel->setText(playerLine_);
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The request may outlast the card, so the callback holds it weakly and does nothing once it
    // is gone. The controller must be owned by a shared_ptr for this. A null image leaves the
    // current logo in place.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    GameRender::shared().requestRenderNamed(kLogoRequestId, logoTextureName(), [weak](std::shared_ptr<ui::Image> image) {
        auto self = std::dynamic_pointer_cast<TypicalViewController>(weak.lock());
        if (self && image)
            self->logoImageView->setImage(image);
    });
}
