// The spawn-place choice.
//   1. the built-in places and the messages
//   2. the card
//   3. the view and its two layouts
//   4. the controller: opening, strip, choosing, sending, answer
#include "app/screens/hud/SpawnLocationViewController.h"

#include <algorithm>

#include "app/screens/hud/HudArt.h"
#include "app/screens/shared/SizedPictureView.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "platform/ui/OneSize.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {

// The caption colour of a locked card. The constructor and prepareForReuse both set it, and unlock
// replaces it with full white.
const Color kSpawnCaptionDim = Color::white(1.0, 0.5);
// A long caption shrinks short of the card's sides by this much.
constexpr double kSpawnCaptionMargin = 10;

// The largest size a caption may have; sizeCaptions starts from it and only goes down.
double SpawnCaptionFullSize(bool regular) { return regular ? 16 : 14; }

// Sorts the screen into three layouts: 0 when both directions are compact, 1 when only the height
// is, 2 for any regular height. The view's layout, the card size and the caption size all follow
// from this number.
int SpawnSizeKind(const ui::TraitCollection& traits)
{
    if (traits.vertical == ui::SizeClass::Compact)
        return traits.horizontal == ui::SizeClass::Compact ? 0 : 1;
    return 2;
}

}  // namespace

// ---- 1. places and messages ----

const std::vector<SpawnLocation>& SpawnLocationViewController::builtInLocations()
{
    // The id picks the card's picture, is matched against the server's allowed list and is sent
    // back as the choice. The place number serves only to order the strip.
    static const std::vector<SpawnLocation> places = {
        {0, 2, "Фракция"},     {1, 0, "Вокзал"},         {2, 1, "Последнее место"}, {3, 3, "Гараж"},
        {4, 4, "Дом"},         {5, 6, "Семейный гараж"}, {6, 7, "Семейный дом"},    {7, 5, "Яхта"},
    };
    return places;
}

// A decoding error ends as one log line and an empty result. The constructor then leaves the
// allowed list as it was, and with an empty list willDisplay unlocks no card.
std::optional<SpawnLocationViewController::SpawnLocationIncomingJSON>
SpawnLocationViewController::SpawnLocationIncomingJSON::decode(const std::string& json)
{
    try {
        SpawnLocationIncomingJSON m;
        codable::Object::parse(json).get("m", m.m);
        return m;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: SpawnLocationViewController: %s\n", e.what());
        return std::nullopt;
    }
}

// An answer that cannot be decoded gives an empty result, which receiveJSON treats like a refusal:
// the screen stays open.
std::optional<SpawnLocationViewController::SpawnLocationSuccesJSON>
SpawnLocationViewController::SpawnLocationSuccesJSON::decode(const std::string& json)
{
    try {
        SpawnLocationSuccesJSON m;
        codable::Object::parse(json).get("s", m.s);
        return m;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: SpawnLocationViewController: %s\n", e.what());
        return std::nullopt;
    }
}

std::string SpawnLocationViewController::SpawnLocationOutcomingJSON::encode() const
{
    return codable::Writer().set("t", t).str();
}

// ---- 2. the card ----

SpawnLocationCollectionCell::SpawnLocationCollectionCell()
    : nameLabel(ui::make<ui::Label>()),
      pictureImageView(ui::make<ui::ImageView>()),
      lockImageView(ui::make<ui::ImageView>(HudArt("lockImageViewForSpawn"))),
      gradientForSelectedView(
          ui::make<screens::SizedPictureView>(HudArt("gradientForSelectedView"), HudSelectedCardArt))
{
    // The card has no place in the view tree yet, so it reads the current traits instead of its
    // own. The test must agree with kind 2 of SpawnSizeKind, or the first caption size would not
    // match the one sizeCaptions starts from.
    const bool regular = ui::TraitCollection::current().vertical != ui::SizeClass::Compact;
    View& content = contentView();
    for (auto* v : std::initializer_list<ui::View*>{pictureImageView.get(), gradientForSelectedView.get(),
                                                    nameLabel.get(), lockImageView.get()})
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The order of adding is the order of stacking: the selection gradient covers the picture,
    // while the caption and the lock stay readable above both.
    content.addSubview(pictureImageView);
    content.addSubview(gradientForSelectedView);
    content.addSubview(nameLabel);
    content.addSubview(lockImageView);
    pictureImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    pictureImageView->setClipsToBounds(true);
    // Half strength is the locked look, and a new card starts out locked.
    pictureImageView->setAlpha(0.5);
    gradientForSelectedView->setHidden(true);
    nameLabel->setTextAlignment(ui::TextAlignment::Center);
    nameLabel->setTextColor(kSpawnCaptionDim);
    nameLabel->setFont(ui::Font::named("Montserrat-Bold", SpawnCaptionFullSize(regular)));
    nameLabel->setAdjustsFontSizeToFitWidth(true);
    nameLabel->setName("spawnCaption");
    // Rounded corners belong to the large layout only; clipping is needed for the picture to
    // follow them.
    if (regular) {
        layer().setCornerRadius(15);
        setClipsToBounds(true);
    }
    // Picture and gradient fill the card. On a card 300 wide the caption gets 300 - 2 * 10 = 280,
    // the same width that sizeCaptions measures with.
    ui::LayoutConstraint::activate({
        pictureImageView->leadingAnchor().equalTo(leadingAnchor()),
        pictureImageView->topAnchor().equalTo(topAnchor()),
        pictureImageView->trailingAnchor().equalTo(trailingAnchor()),
        pictureImageView->bottomAnchor().equalTo(bottomAnchor()),
        gradientForSelectedView->centerXAnchor().equalTo(centerXAnchor()),
        gradientForSelectedView->centerYAnchor().equalTo(centerYAnchor()),
        gradientForSelectedView->widthAnchor().equalTo(widthAnchor()),
        gradientForSelectedView->heightAnchor().equalTo(heightAnchor()),
        nameLabel->centerXAnchor().equalTo(centerXAnchor()),
        nameLabel->centerYAnchor().equalTo(centerYAnchor()),
        nameLabel->widthAnchor().equalTo(widthAnchor(), 1, -2 * kSpawnCaptionMargin),
        nameLabel->heightAnchor().equalToConstant(30),
        lockImageView->centerXAnchor().equalTo(centerXAnchor()),
        lockImageView->bottomAnchor().equalTo(bottomAnchor(), -19),
        lockImageView->widthAnchor().equalToConstant(21),
        lockImageView->heightAnchor().equalToConstant(26.25),
    });
}

// Puts a recycled card back to the locked look, or it would carry the highlight and bright picture
// of its former place to another one. The font is left alone, since cellForItem sets the shared
// caption size afterwards.
void SpawnLocationCollectionCell::prepareForReuse()
{
    nameLabel->setTextColor(kSpawnCaptionDim);
    nameLabel->setText("");
    pictureImageView->setImage(nullptr);
    pictureImageView->setAlpha(0.5);
    gradientForSelectedView->setHidden(true);
    lockImageView->setHidden(false);
    setUserInteractionEnabled(true);
}

// Fills the card and leaves it locked; willDisplay unlocks it later if its place is allowed. The
// id is copied because the selection code reads it from the card. Place 3, for example, shows the
// picture "spawn_location_res_3".
void SpawnLocationCollectionCell::configure(const SpawnLocation& location)
{
    spawnLocation = location;
    nameLabel->setText(location.place_name);
    id = location.id;
    pictureImageView->setImage(HudArt("spawn_location_res_" + std::to_string(location.id)));
    // This flag is the actual lock: shouldSelectItem reads it and refuses the tap.
    setUserInteractionEnabled(false);
}

// Undoes the locked look and lets the card be tapped. The selection gradient is left to the
// caller, because being allowed and being chosen are separate states.
void SpawnLocationCollectionCell::unlock()
{
    pictureImageView->setAlpha(1.0);
    nameLabel->setTextColor(Color::white());
    lockImageView->setHidden(true);
    setUserInteractionEnabled(true);
}

// ---- 3. the view ----

SpawnView::SpawnView()
    : titleLabel(ui::make<ui::Label>()),
      enterButton(ui::make<ui::Button>()),
      redCircleView(ui::make<ui::ImageView>(HudArt("redCircleView")))
{
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Horizontal;
    spawnLocationCollectionView = ui::make<ui::CollectionView>(flow);
    auto& strip = *spawnLocationCollectionView;
    strip.setBackgroundColor(Color::clear());
    strip.setClipsToBounds(true);
    strip.setScrollEnabled(true);
    strip.allowsSelection = true;
    strip.showsHorizontalScrollIndicator = false;
    strip.setBounces(false);
    strip.setName("spawnStrip");

    titleLabel->setText("Выберите место появления");
    titleLabel->setTextColor(Color::white());
    titleLabel->setTextAlignment(ui::TextAlignment::Left);
    titleLabel->setFont(ui::Font::named("Montserrat-Bold", 16));
    titleLabel->setAdjustsFontSizeToFitWidth(true);

    enterButton->setBackgroundImage(HudArt("littleRedButtonBackground"));
    enterButton->setTitle("ВОЙТИ");
    enterButton->setTitleColor(Color::white());
    enterButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    // Stays off until a place is chosen, either by willDisplay for the active card or by a tap in
    // didSelectItem.
    enterButton->setEnabled(false);
    enterButton->setName("enterButton");

    // The glow comes first so that it lies behind the title, the button and the strip.
    for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{redCircleView, titleLabel, enterButton,
                                                                  spawnLocationCollectionView}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(v);
    }
}

// May run again each time the screen appears. The previous set is released first, because the
// constraints of two layouts at once would contradict each other.
void SpawnView::layout(bool regular)
{
    ui::LayoutConstraint::deactivate(placed_);
    auto& strip = *spawnLocationCollectionView;
    titleLabel->setFont(ui::Font::named("Montserrat-Bold", regular ? 25 : 16));
    if (regular) {
        // The glow keeps its square image's shape: as large as fits 0.4 of the width by
        // 0.7 of the height, from the top left corner.
        auto wide = redCircleView->widthAnchor().equalTo(widthAnchor(), 0.4, 0);
        auto high = redCircleView->heightAnchor().equalTo(heightAnchor(), 0.7, 0);
        // The two limits and the square shape are required, while these two wishes may give way,
        // so the tighter limit decides. In a 1000 x 500 view they ask for 400 and 350, and the
        // glow becomes 350 x 350.
        wide->setPriority(ui::kPriorityDefaultHigh);
        high->setPriority(ui::kPriorityDefaultHigh);
        // Everything hangs on the strip, 400 high and centred. In a view 768 high it spans 184 to
        // 584, the title ends at 134 and the button starts at 614.
        placed_ = {
            redCircleView->leadingAnchor().equalTo(leadingAnchor()),
            redCircleView->topAnchor().equalTo(topAnchor()),
            redCircleView->widthAnchor().lessThanOrEqualTo(widthAnchor(), 0.4, 0),
            redCircleView->heightAnchor().lessThanOrEqualTo(heightAnchor(), 0.7, 0),
            redCircleView->heightAnchor().equalTo(redCircleView->widthAnchor()),
            wide,
            high,
            titleLabel->leadingAnchor().equalTo(leadingAnchor(), 35),
            titleLabel->bottomAnchor().equalTo(strip.topAnchor(), -50),
            titleLabel->widthAnchor().equalToConstant(400),
            titleLabel->heightAnchor().equalToConstant(30),
            enterButton->centerXAnchor().equalTo(centerXAnchor()),
            enterButton->topAnchor().equalTo(strip.bottomAnchor(), 30),
            enterButton->widthAnchor().equalToConstant(200),
            enterButton->heightAnchor().equalToConstant(70),
            strip.leadingAnchor().equalTo(leadingAnchor(), 20.5),
            strip.trailingAnchor().equalTo(trailingAnchor()),
            strip.centerYAnchor().equalTo(centerYAnchor()),
            strip.heightAnchor().equalToConstant(400),
        };
    } else {
        // Here the title and the button are fixed to the edges and the strip takes what is left.
        // In a view 375 high the title ends at 51 and the button starts at 313, so the strip runs
        // from 57 to 301, 244 high.
        placed_ = {
            redCircleView->leadingAnchor().equalTo(leadingAnchor()),
            redCircleView->topAnchor().equalTo(topAnchor()),
            redCircleView->widthAnchor().equalToConstant(286),
            redCircleView->heightAnchor().equalToConstant(289),
            titleLabel->leadingAnchor().equalTo(leadingAnchor(), 20.5),
            titleLabel->topAnchor().equalTo(topAnchor(), 21),
            titleLabel->widthAnchor().equalToConstant(300),
            titleLabel->heightAnchor().equalToConstant(30),
            enterButton->centerXAnchor().equalTo(centerXAnchor()),
            enterButton->bottomAnchor().equalTo(bottomAnchor(), -17),
            enterButton->widthAnchor().equalToConstant(144),
            enterButton->heightAnchor().equalToConstant(45),
            strip.leadingAnchor().equalTo(leadingAnchor(), 20.5),
            strip.trailingAnchor().equalTo(trailingAnchor()),
            strip.topAnchor().equalTo(titleLabel->bottomAnchor(), 6),
            strip.bottomAnchor().equalTo(enterButton->topAnchor(), -12),
        };
    }
    ui::LayoutConstraint::activate(placed_);
}

// ---- 4. the controller ----

SpawnLocationViewController::SpawnLocationViewController(const std::string& json)
    : mainView(ui::make<SpawnView>()), spawnLocations(builtInLocations())
{
    guiId = GUIID::DIALOG_SPAWN_LOCATION;
    dismissTouches = false;
    data = SpawnLocationIncomingJSON::decode(json);
    if (data) {
        allowSpawnLocations = data->m;
        // The list comes from a message and is walked for each card shown, so its length is
        // limited. Ids beyond the limit are dropped, and a place named only there stays locked.
        if (allowSpawnLocations.size() > kMaxAllowedIds) {
            DebugLog("[Debug]: SpawnLocationViewController: %zu place ids, the first %zu kept\n",
                     allowSpawnLocations.size(), kMaxAllowedIds);
            allowSpawnLocations.resize(kMaxAllowedIds);
        }
    }
}

void SpawnLocationViewController::viewDidLoad()
{
    setView(mainView);
    mainView->enterButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { enterButtonTapped(); });
}

void SpawnLocationViewController::viewWillAppear(bool)
{
    view().setBackgroundColor(Color{0.145, 0.153, 0.212, 1.0});
    // Must be known before the strip gets its delegate, since sizeForItem chooses the card size by
    // it.
    size = SpawnSizeKind(view().traitCollection());
    mainView->layout(size == 2);
    auto& strip = *mainView->spawnLocationCollectionView;
    // From here on an item's index is its position in this sorted list; cellForItem, willDisplay
    // and activeCell all rely on that, so the sort comes before the data source is set. It works
    // on the controller's own copy, and repeating it on a later appearance changes nothing.
    std::stable_sort(spawnLocations.begin(), spawnLocations.end(),
                     [](const SpawnLocation& a, const SpawnLocation& b) { return a.place < b.place; });
    strip.registerCell<SpawnLocationCollectionCell>("SpawnLocationCollectionCell");
    // The strip gets its delegate and source last, once the size kind, the order and the cell
    // class are in place.
    strip.setCollectionDelegate(this);
    strip.setDataSource(this);
}

void SpawnLocationViewController::viewDidLayoutSubviews()
{
    sizeCaptions();
}

// Finds one font size at which even the longest caption fits, so that the cards look alike instead
// of each shrinking its own text. It runs after every layout pass because the card width depends
// on the strip's width.
void SpawnLocationViewController::sizeCaptions()
{
    auto& strip = *mainView->spawnLocationCollectionView;
    // The index does not matter, as sizeForItem gives the same size to every card.
    const std::optional<ui::Size> cardSize = sizeForItem(strip, {0, 0});
    // Before the strip has a real width there is no room between the margins, and the size found
    // earlier is kept.
    if (!cardSize || cardSize->width <= 2 * kSpawnCaptionMargin)
        return;
    const ui::Font full = ui::Font::named("Montserrat-Bold", SpawnCaptionFullSize(size == 2));
    // A caption as the card lays it out: its width less the side margins, 30 high.
    const ui::Label caption(ui::Rect{0, 0, cardSize->width - 2 * kSpawnCaptionMargin, 30});
    // Starts at the full size and takes the smallest fit. If the captions fit at 14, 12.5 and 13,
    // all of them get 12.5.
    double shared = full.size;
    for (const SpawnLocation& place : spawnLocations)
        shared = std::min(shared, ui::FittingSize(caption, ui::AttributedString(place.place_name), full));
    // Remembered for the cards that are not on screen now; cellForItem applies it when they are
    // made. Those already visible are changed right below, and only when their size differs.
    captionSize = shared;
    for (ui::CollectionViewCell* cell : strip.visibleCells())
        if (auto* c = dynamic_cast<SpawnLocationCollectionCell*>(cell); c && c->nameLabel->font().size != shared)
            c->nameLabel->setFont(full.withSize(shared));
}

int SpawnLocationViewController::numberOfItems(ui::CollectionView&, int)
{
    return static_cast<int>(spawnLocations.size());
}

std::shared_ptr<ui::CollectionViewCell> SpawnLocationViewController::cellForItem(ui::CollectionView& strip,
                                                                                 ui::IndexPath indexPath)
{
    auto cell = strip.dequeueReusableCell("SpawnLocationCollectionCell", indexPath);
    // An index outside the list leaves the card unconfigured instead of reading past the end.
    if (auto* card = dynamic_cast<SpawnLocationCollectionCell*>(cell.get());
        card && indexPath.item() >= 0 && static_cast<size_t>(indexPath.item()) < spawnLocations.size()) {
        card->configure(spawnLocations[static_cast<size_t>(indexPath.item())]);
        if (captionSize > 0)
            card->nameLabel->setFont(card->nameLabel->font().withSize(captionSize));
    }
    return cell;
}

// On compact heights the card is a share of the strip: in a strip of 800 x 244, kind 0 gives 188 x
// 219.6 and kind 1 gives 240 x 195.2. The fixed 400 of the large layout equals the strip height
// set in SpawnView::layout, so change them together.
std::optional<ui::Size> SpawnLocationViewController::sizeForItem(ui::CollectionView& strip, ui::IndexPath)
{
    const ui::Rect b = strip.bounds();
    switch (size) {
    case 0:
        return ui::Size{b.width() * 0.235, b.height() * 0.9};
    case 1:
        return ui::Size{b.width() * 0.3, b.height() * 0.8};
    default:
        return ui::Size{300, 400};
    }
}

bool SpawnLocationViewController::shouldSelectItem(ui::CollectionView& strip, ui::IndexPath indexPath)
{
    // A locked card takes no taps.
    auto* cell = strip.cellForItem(indexPath);
    return cell && cell->isUserInteractionEnabled();
}

// Decides at the moment of showing whether a card is open, which also covers cards that scroll
// back in after being reset. With no allowed ids, every card stays locked.
void SpawnLocationViewController::willDisplay(ui::CollectionView&, ui::CollectionViewCell& cell,
                                              ui::IndexPath indexPath)
{
    auto* card = dynamic_cast<SpawnLocationCollectionCell*>(&cell);
    const int item = indexPath.item();
    if (!card || allowSpawnLocations.empty() || item < 0 || static_cast<size_t>(item) >= spawnLocations.size())
        return;
    const int64_t placeId = spawnLocations[static_cast<size_t>(item)].id;
    // The loop does not stop at the first match; an id listed twice just repeats the same
    // settings.
    for (int64_t allowed : allowSpawnLocations) {
        if (allowed != placeId)
            continue;
        // Restores the highlight when the chosen card returns to the screen. It also makes the
        // default card the choice without a tap, but only if its place is allowed; otherwise the
        // enter button waits for the player.
        if (item == activeCell) {
            card->gradientForSelectedView->setHidden(false);
            spawnLocation = card->id;
            mainView->enterButton->setEnabled(true);
        } else {
            card->gradientForSelectedView->setHidden(true);
        }
        card->unlock();
    }
}

// Gives null when the strip has no cell for that item, so each caller tests the result.
SpawnLocationCollectionCell* SpawnLocationViewController::card(int item) const
{
    return dynamic_cast<SpawnLocationCollectionCell*>(mainView->spawnLocationCollectionView->cellForItem({0, item}));
}

void SpawnLocationViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    auto* tapped = card(indexPath.item());
    if (!tapped)
        return;
    tapped->gradientForSelectedView->setHidden(false);
    // Kept by index so that willDisplay can light the same card again after it has been recycled.
    activeCell = indexPath.item();
    spawnLocation = tapped->id;
    mainView->enterButton->setEnabled(true);
    // True only until the first tap, while the default card may still be lit. If the tap is on
    // card 0 itself, its highlight has to stay.
    if (select == 1) {
        select = 0;
        // The default card was never selected by the strip, so it hears no deselection.
        if (indexPath.item() != 0)
            if (auto* first = card(0))
                first->gradientForSelectedView->setHidden(true);
    }
}

// A card that has left the screen needs nothing here: prepareForReuse hides its gradient, and
// willDisplay lights only the active card.
void SpawnLocationViewController::didDeselectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    if (auto* left = card(indexPath.item()))
        left->gradientForSelectedView->setHidden(true);
}

// Sends the chosen id, for example {"t":3} for place 3, and leaves the screen open; closing waits
// for the answer in receiveJSON.
void SpawnLocationViewController::enterButtonTapped()
{
    SpawnLocationOutcomingJSON out;
    out.t = spawnLocation;
    PostJsonToGame(guiId, out.encode());
}

void SpawnLocationViewController::receiveJSON(const std::string& json)
{
    auto answer = SpawnLocationSuccesJSON::decode(json);
    // Only the value 2 closes the screen. After any other answer it stays as it is, and the player
    // can pick another place and send again.
    if (answer && answer->s == 2)
        GUIManager::shared().closeInterface(GUIID::DIALOG_SPAWN_LOCATION);
}
