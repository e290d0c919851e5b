#pragma once
// What the store's views share: its colours, its font, the layout class of a device and
// the price vocabulary (currency marks, grouped amounts, sale prices, crossed-out texts).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Text.h"

namespace ui {
class View;
class Button;
class Label;
}

namespace donate {

inline const ui::Color kRed = ui::Color::rgb(226, 49, 12);         // #E2310C
inline const ui::Color kGold = ui::Color::rgb(255, 186, 8);        // #FFBA08
inline const ui::Color kSlate = ui::Color::rgb(77, 88, 119);       // #4D5877
inline const ui::Color kGrey = ui::Color::rgb(109, 121, 153);      // #6D7999
inline const ui::Color kDarkCard = ui::Color::rgb(56, 56, 61);     // #38383D
inline const ui::Color kCardEdge = ui::Color::rgb(149, 158, 184);  // #959EB8
inline const ui::Color kShadowRed{0.886, 0.192, 0.047, 1};
inline const ui::Color kSystemYellow = ui::Color::rgb(255, 204, 0);
inline const ui::Color kSystemRed = ui::Color::rgb(255, 59, 48);
inline const ui::Color kPureRed = ui::Color::rgb(255, 0, 0);  // the badges' upper strips

inline ui::Font Bold(double size) { return ui::Font::named("Montserrat-Bold", size); }
inline ui::Font Regular(double size) { return ui::Font::named("Montserrat-Regular", size); }

// The layout class of a view's traits: 2 regular height (a tablet), 1 compact height with
// a regular width, 0 compact both (a phone in landscape).
int LayoutClass(const ui::View& view);

// "₽" for an entry with "rubles", "KC" otherwise.
const char* CurrencyMark(const launcher::Donate_Items& item);
// The amount grouped in thousands, a space and the mark: "1.500 KC".
std::string PriceText(int64_t amount, const char* mark);
// basePrice, less its sale: basePrice x (100 - salePercent) / 100, truncated; a product
// beyond 64 bits gives the base price (one log line), never a wrapped number.
int64_t CurrentPrice(const launcher::Donate_Items& item);
// A pack's price in currency style for its locale ("2 990,00 ₽" for ru_RU, "$74.99" for
// en_US; other locales "74.99 CODE"); `price` is decimal text.
std::string CurrencyText(const std::string& price, const std::string& locale, const std::string& currencyCode);
// The store's pop-up panel: black, rounded by `cornerRadius`, with the red glow around it.
void StylePopUpPanel(ui::View& panel, double cornerRadius);
// A button with a background picture and a white title in the store's bold font, corner
// radius 7.5.
std::shared_ptr<ui::Button> PictureButton(const std::string& title, const char* background, double fontSize);
// A centred label that shrinks its text to fit, in the colour, on the background if any.
std::shared_ptr<ui::Label> CentredLabel(const std::string& text, const ui::Font& font, ui::Color colour,
                                        std::optional<ui::Color> background = std::nullopt);
// A card's ribbon: a gold plate, its upper corners rounded, holding `words`.
std::shared_ptr<ui::View> RibbonPlate(const std::shared_ptr<ui::Label>& words);
// Lays a ribbon's plate out at `frame`, its words the button text's margin from its ends.
void PlaceRibbon(ui::View& plate, ui::Label& words, const ui::Rect& frame);
// The badge strip's words by `upTag`: 0 popular, 1 best seller, 2 saving, other values none.
std::string UpTagText(int64_t upTag);
// The text struck through with one line, in the font and colour.
ui::AttributedString CrossedOut(const std::string& text, const ui::Font& font, ui::Color colour);

}  // namespace donate
