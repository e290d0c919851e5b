// Sections: 1. message and helpers  2. making the view  3. list and poll
//           4. saved-server panel  5. look  6. tabs and grid  7. choosing  8. registration

#include "app/account/ChooseServerViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/account/CustomCollectionViewCell.h"
#include "app/account/RegistrationViewController.h"
#include "app/launcher/API.h"
#include "app/launcher/LoaderForServers.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/GamePost.h"
#include "app/shell/UIApplication.h"
#include "app/shell/ViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Path.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

// ---- 1. message and helpers ----

namespace {

// Orange is the right end of the shared gradient and the colour of the glows. Red is its left end,
// the tabs' outline and the backing of Play.
const ui::Color kChoiceOrange = ui::Color::rgb(243, 79, 20);
const ui::Color kChoiceRed = ui::Color::rgb(210, 25, 7);
constexpr const char* kServerCellId = "CustomCollectionViewCell";
// Holds the chosen server's record as JSON text, while the key below holds its index in the list
// as decimal text. chooseServer writes both; showMyServer reads the record and enterInMyServer the
// index.
constexpr const char* kMyServerKey = "MyServer";
constexpr const char* kMyServerIdKey = "MyServerID";
constexpr int kChoiceGetRequests = 5;
// At two ticks a second, ten ticks put the alert about 5 seconds after the polling starts.
constexpr int kChoiceTicksBeforeAlert = 10;
// The spinner's area. The spinner is built at view load, before any layout pass: its area
// has this size from the start, since the spinner sizes its dots by it.
constexpr double kLoaderSide = 80;
// Between the saved server's name and the mark beside it.
constexpr double kSavedNameGapToMark = 6;
const ui::AnimationOptions kChoiceLinear{ui::TimingCurve::Linear};

// The axis starts at the right edge, so orange is on the right and red on the left. The depth of
// -1 keeps the layer behind a button's title; the caller gives it a frame.
std::shared_ptr<ui::GradientLayer> MakeOrangeToRed()
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setColors({kChoiceOrange, kChoiceRed});
    g->setStartPoint({1, 0.5});
    g->setEndPoint({0, 0.5});
    g->setZPosition(-1);
    return g;
}

// The mark's text sits in a child label: the kit draws a layer's own content under its
// sublayers, so text of the mark itself would be hidden by its gradient.
void AddMarkText(ui::Label& mark, double size)
{
    auto text = ui::make<ui::Label>();
    text->setName("markText");
    text->setText("x2");
    text->setFont(ui::Font::named("Montserrat-Bold", size));
    text->setTextColor(ui::Color::white());
    text->setTextAlignment(ui::TextAlignment::Center);
    text->setFrame(mark.bounds());
    // The mark gets its size from the constraints, in a later layout pass. The flexible mask lets
    // the text grow with it from the bounds taken here.
    text->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    mark.addSubview(text);
}

// A decimal integer written as the whole text (sign allowed), within 32 bits.
std::optional<int64_t> ParseDecimalInt(const std::string& text)
{
    // Eleven characters are the longest 32-bit value, "-2147483648". The bound also keeps the
    // number far inside what strtoll can hold.
    if (text.empty() || text.size() > 11)
        return std::nullopt;
    // Skips one sign. A text that is nothing but the sign then ends at the next test.
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    // Every remaining character must be a digit, since strtoll itself would skip leading spaces
    // and stop quietly at the "a" of "12a".
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Needed besides the length test: "2147483648" has only ten characters but is one over the
    // largest value.
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return v;
}

}  // namespace

std::string ChooseServerResponse::encode() const
{
    nlohmann::json j = {{"b", b}, {"i", i}, {"p", p}, {"u", u}};
    // Writes compact JSON on one line. The replace handler puts U+FFFD in place of invalid UTF-8;
    // with the default handler, dump would throw on such text from the server list.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- 2. making the view ----

ChooseServerViewController::ChooseServerViewController(const std::string&)
    : indicatorCollection(std::make_shared<CustomScrollIndicator>()), activeButtonGrad(MakeOrangeToRed())
{
    dismissTouches = true;
    // sendChoice posts the answer under this id and closes the screen by it.
    guiId = GUIID::DIALOG_CHOOSE_SERVER;
    activeButtonGrad->setCornerRadius(10);  // inside the tab's rounded outline
    indicatorCollection->setBackgroundColor(ui::Color::rgb(26, 26, 26));
    indicatorCollection->scrollElement().setBackgroundColor(ui::Color::red());
}

ChooseServerViewController::~ChooseServerViewController()
{
    // The timer exists only if the list was empty at load. It repeats, so without this it would go
    // on firing after the screen is gone.
    if (timer)
        timer->invalidate();
}

void ChooseServerViewController::loadView()
{
    // What the screen's interface file holds: the tabs over the content area, which shows
    // either the grid or the saved server's panel with Play under it.
    ui::ViewController::loadView();
    ui::View& root = view();
    auto backdrop = ui::make<ui::View>(root.bounds());
    backdrop->setName("chooseServerBackdrop");
    backdrop->setBackgroundColor(ui::Color{12 / 255.0, 13 / 255.0, 20 / 255.0, 0.92});
    backdrop->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(backdrop);

    // Adds each view as soon as it is made. The constraints at the end tie views from different
    // branches together, which works only once they share an ancestor.
    auto place = [&](ui::View& parent, const std::shared_ptr<ui::View>& v, const char* name) {
        v->setName(name);
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent.addSubview(v);
    };
    // The tag and the place in buttons must agree: 0 is the saved server and 1 the full list.
    // changePage branches on the tag, while other methods index the vector.
    for (int tag = 0; tag < 2; ++tag) {
        auto b = ui::make<ui::Button>();
        b->setTag(tag);
        place(root, b, tag == 0 ? "myServerTab" : "allServersTab");
        b->addAction(ui::kTouchUpInside, [this](ui::Control& sender) {
            changePage(static_cast<ui::Button&>(sender));
        });
        buttons.push_back(b);
    }
    grid_ = ui::make<ui::CollectionView>();
    place(root, grid_, "serverGrid");
    grid_->layout().scrollDirection = ui::ScrollDirection::Vertical;
    collectionView = grid_;

    viewForMyServerAndButton = ui::make<ui::View>();
    place(root, viewForMyServerAndButton, "myServerContainer");
    myServerView = ui::make<ui::View>();
    place(*viewForMyServerAndButton, myServerView, "myServerPanel");
    image = ui::make<ui::ImageView>();
    place(*myServerView, image, "myServerImage");
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    nameOfMyServer = ui::make<ui::Label>();
    place(*myServerView, nameOfMyServer, "myServerName");
    nameOfMyServer->setFont(ui::Font::named("Montserrat-Bold", 22));
    nameOfMyServer->setTextColor(ui::Color::white());
    // A long name shrinks, then is cut with an ellipsis, short of the mark.
    nameOfMyServer->setAdjustsFontSizeToFitWidth(true);
    onlineOfMyServer = ui::make<ui::Label>();
    place(*myServerView, onlineOfMyServer, "myServerOnline");
    progressView = ui::make<ui::ProgressView>(ui::ProgressViewStyle::Default);
    place(*myServerView, progressView, "myServerProgress");
    redLabelOnMyServer = ui::make<ui::Label>();
    place(*myServerView, redLabelOnMyServer, "myServerRedLabel");
    AddMarkText(*redLabelOnMyServer, 13);
    viewForEnterButton = ui::make<ui::View>();
    place(*viewForMyServerAndButton, viewForEnterButton, "enterButtonBacking");
    // The backing has the size constraints and the Play button is pinned to its four edges, so the
    // two coincide.
    viewForEnterButton->setBackgroundColor(kChoiceRed);
    enterButton = ui::make<ui::Button>();
    place(*viewForMyServerAndButton, enterButton, "enterButton");
    enterButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { enterInMyServer(); });

    viewForLoader = ui::make<ui::View>(ui::Rect{0, 0, kLoaderSide, kLoaderSide});
    place(root, viewForLoader, "serverLoader");
    // Stays hidden unless setupServerList finds no servers and starts the spinner in it.
    viewForLoader->setHidden(true);

    ui::View& panel = *myServerView;
    ui::View& box = *viewForMyServerAndButton;
    const ui::ConstraintRef nameTop = nameOfMyServer->topAnchor().equalTo(panel.topAnchor(), 26);
    // Below the required priority, so this distance of 26 gives way on a low panel. The required
    // limits, 10 from the top for the name and 12 from the bottom for the bar, then lift the name.
    nameTop->setPriority(750);
    // The name ends short of the mark while it shows, else at the bar's right margin.
    nameBesideMark_ = nameOfMyServer->rightAnchor().equalTo(redLabelOnMyServer->leftAnchor(), -kSavedNameGapToMark);
    // Left out of the activation below, because it pins the same edge as nameBesideMark_.
    // showMyServer switches between the two.
    nameWithoutMark_ = nameOfMyServer->rightAnchor().equalTo(panel.rightAnchor(), -20);
    // Worked through for a root 600 wide: the grid and the box are 520, the panel is half of that,
    // 260, its height 260 / 2.6 = 100, and the bar in it is 10 high.
    ui::LayoutConstraint::activate({
        buttons[0]->leftAnchor().equalTo(root.leftAnchor(), 40),
        buttons[0]->topAnchor().equalTo(root.topAnchor(), 22),
        buttons[0]->widthAnchor().equalToConstant(150),
        buttons[0]->heightAnchor().equalToConstant(34),
        buttons[1]->leftAnchor().equalTo(buttons[0]->rightAnchor(), 12),
        buttons[1]->topAnchor().equalTo(buttons[0]->topAnchor()),
        buttons[1]->widthAnchor().equalTo(buttons[0]->widthAnchor()),
        buttons[1]->heightAnchor().equalTo(buttons[0]->heightAnchor()),
        grid_->leftAnchor().equalTo(root.leftAnchor(), 40),
        grid_->rightAnchor().equalTo(root.rightAnchor(), -40),
        grid_->topAnchor().equalTo(buttons[0]->bottomAnchor(), 18),
        grid_->bottomAnchor().equalTo(root.bottomAnchor(), -16),
        box.leftAnchor().equalTo(grid_->leftAnchor()),
        box.rightAnchor().equalTo(grid_->rightAnchor()),
        box.topAnchor().equalTo(grid_->topAnchor()),
        box.bottomAnchor().equalTo(grid_->bottomAnchor()),
        panel.leftAnchor().equalTo(box.leftAnchor()),
        panel.topAnchor().equalTo(box.topAnchor()),
        panel.widthAnchor().equalTo(box.widthAnchor(), 0.5, 0),
        panel.heightAnchor().equalTo(panel.widthAnchor(), 1 / 2.6, 0),
        image->leftAnchor().equalTo(panel.leftAnchor(), 14),
        image->centerYAnchor().equalTo(panel.centerYAnchor()),
        image->widthAnchor().equalTo(panel.widthAnchor(), 0.27, 0),
        image->heightAnchor().equalTo(panel.heightAnchor(), 0.7, 0),
        nameOfMyServer->leftAnchor().equalTo(image->rightAnchor(), 14),
        nameTop,
        nameBesideMark_,
        nameOfMyServer->topAnchor().greaterThanOrEqualTo(panel.topAnchor(), 10),
        onlineOfMyServer->leftAnchor().equalTo(nameOfMyServer->leftAnchor()),
        onlineOfMyServer->topAnchor().equalTo(nameOfMyServer->bottomAnchor(), 8),
        // The bar runs under the count; a low panel lifts the name, the count and the bar.
        progressView->leftAnchor().equalTo(nameOfMyServer->leftAnchor()),
        progressView->rightAnchor().equalTo(panel.rightAnchor(), -20),
        progressView->topAnchor().equalTo(onlineOfMyServer->bottomAnchor(), 6),
        progressView->bottomAnchor().lessThanOrEqualTo(panel.bottomAnchor(), -12),
        // The bar is a tenth of the panel high (the phone scaled a 4-point bar to it).
        progressView->heightAnchor().equalTo(panel.heightAnchor(), 0.1, 0),
        redLabelOnMyServer->rightAnchor().equalTo(panel.rightAnchor()),
        redLabelOnMyServer->topAnchor().equalTo(panel.topAnchor(), 14),
        redLabelOnMyServer->widthAnchor().equalToConstant(40),
        redLabelOnMyServer->heightAnchor().equalToConstant(22),
        viewForEnterButton->leftAnchor().equalTo(panel.leftAnchor()),
        viewForEnterButton->topAnchor().equalTo(panel.bottomAnchor(), 18),
        viewForEnterButton->widthAnchor().equalToConstant(180),
        viewForEnterButton->heightAnchor().equalToConstant(44),
        enterButton->leftAnchor().equalTo(viewForEnterButton->leftAnchor()),
        enterButton->rightAnchor().equalTo(viewForEnterButton->rightAnchor()),
        enterButton->topAnchor().equalTo(viewForEnterButton->topAnchor()),
        enterButton->bottomAnchor().equalTo(viewForEnterButton->bottomAnchor()),
        viewForLoader->centerXAnchor().equalTo(grid_->centerXAnchor()),
        viewForLoader->centerYAnchor().equalTo(grid_->centerYAnchor()),
        viewForLoader->widthAnchor().equalToConstant(kLoaderSide),
        viewForLoader->heightAnchor().equalToConstant(kLoaderSide),
    });
}

void ChooseServerViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    grid_->setBounces(false);
    grid_->setDataSource(this);
    grid_->setCollectionDelegate(this);
    // Comes after the data source and the delegate are set, as it can select a tab, and that lays
    // out the grid.
    setupServerList();
}

// When the list was already there at load, setupServerList returns without selecting a tab, so the
// first selection is made here. Later appearances read the saved server anew.
void ChooseServerViewController::viewDidAppear(bool) { showMyServer(); }

void ChooseServerViewController::viewDidLayoutSubviews()
{
    const double gridWidth = grid_->bounds().size.width, least = ui::LeastReadableFontSize(*grid_);
    // cellForItem sizes a card's bar and name from the grid's width and the least readable size,
    // so a change of either needs the cards filled again. The first pass has nothing to compare
    // with and skips this.
    if (filledGridWidth_ > 0 && (gridWidth != filledGridWidth_ || least != filledGridLeast_))
        grid_->reloadData();
    filledGridWidth_ = gridWidth;
    filledGridLeast_ = least;
    // This call removes the layers of the previous pass, and applyGradients adds new ones to the
    // same record. In the opposite order the fresh gradients would be removed at once.
    styleViews();
    applyGradients();
    setupTabButtons();
    sizeCountToPanel();
}

// The count is 0.15 of the panel high in every window the panel is laid out in.
void ChooseServerViewController::sizeCountToPanel()
{
    // There is no text until showMyServer has filled the panel.
    const auto& count = onlineOfMyServer->attributedText();
    if (!count)
        return;
    const double size = 0.15 * myServerView->bounds().size.height;
    ui::AttributedString sized;
    // The count has differently coloured parts, so it is rebuilt run by run: a panel 100 high
    // gives each font size 15, and the colours stay as they were.
    for (const auto& run : count->runs()) {
        ui::TextAttributes attributes = run.attributes;
        if (attributes.font)
            attributes.font = attributes.font->withSize(size);
        sized.append(count->string().substr(run.start, run.length), attributes);
    }
    // This runs in every layout pass, so a text that is already right is left alone instead of
    // being set again.
    if (!(sized == *count))
        onlineOfMyServer->setAttributedText(sized);
}

// ---- 3. list and poll ----

void ChooseServerViewController::refreshList()
{
    const auto api = launcher::API::shared();
    // Without an API object the list becomes empty, which the callers treat the same as a list
    // that has not arrived.
    list_ = api ? api->servers() : std::vector<launcher::APIServer>{};
    // Zero marks the shared name size as unmeasured, since new names may need another size;
    // listNameSize then measures again.
    nameSize_ = 0;
}

void ChooseServerViewController::requestServers()
{
    // A run that joined its server straight away has no web API to ask: its list, if any,
    // came from the catalogues' folder.
    if (!launcher::API::shared() || launcher::API::baseAddress().empty())
        return;
    // Held weakly, so that a request under way does not keep the API object alive.
    std::weak_ptr<launcher::API> client = launcher::API::shared();
    // The file name is appended with no separator, so the base address has to end in a slash.
    launcher::API::fetchServers(launcher::API::baseAddress() + "servers.json",
                                [client](std::optional<std::vector<launcher::APIServer>> list) {
                                    // The answer goes to the API's store and not to this screen.
                                    // The screen sees it when refreshList next copies the list.
                                    launcher::API::storeFetchedServers(std::move(list), client);
                                });
}

void ChooseServerViewController::setupServerList()
{
    // The cell class has to be registered before the grid first asks for a cell under this id.
    grid_->registerCell<CustomCollectionViewCell>(kServerCellId);
    grid_->setBackgroundColor(ui::Color::clear());
    // Only hidden: the button keeps its place in the vector, and the other tab's constraints still
    // hang on it.
    if (!ui::UserDefaults::standard().hasKey(kMyServerKey))
        buttons[0]->setHidden(true);
    refreshList();
    // With servers at hand there is no spinner and no polling; viewDidAppear selects the tab.
    if (!servers().empty())
        return;
    viewForLoader->setHidden(false);
    loader_ = std::make_shared<LoaderForServers>();
    loader_->setup(viewForLoader);
    changePage(*buttons[1]);
    // Must follow changePage, which enables this tab when it selects the other one.
    // updateApiServers enables it again once servers arrive.
    buttons[0]->setEnabled(false);
    requestServers();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The block holds the screen weakly, so the repeating timer cannot keep it alive.
    timer = ui::Timer::scheduledTimer(0.5, true, [weak](ui::Timer&) {
        if (auto self = std::static_pointer_cast<ChooseServerViewController>(weak.lock()))
            self->updateApiServers();
    });
}

void ChooseServerViewController::updateApiServers()
{
    ++apiUpdateCount;
    // Each tick sends a new request before it reads the store, so the list read next may well come
    // from the request of an earlier tick.
    requestServers();
    refreshList();
    if (servers().empty()) {
        // The first nine empty ticks only wait; the tenth goes on to the alert.
        if (apiUpdateCount < kChoiceTicksBeforeAlert)
            return;
        auto alert = std::make_shared<ui::AlertController>(
            "Ошибка",
            "К сожалению, список игровых серверов временно недоступен.\nКоманда проекта уже работает над "
            "исправлением.\n\nКод ошибки: 4");
        alert->addAction({"Закрыть", ui::AlertActionStyle::Default, [](const ui::AlertAction&) {
                              UIApplication::shared().suspend();
                          }});
        present(alert, true);
        // Ends the polling together with the alert; the next tick would otherwise present another
        // one, as the counter stays past its limit.
        timer->invalidate();
        return;
    }
    timer->invalidate();
    viewForLoader->removeFromSuperview();
    buttons[0]->setEnabled(true);
    // The grid takes the new list before showMyServer selects a tab, because selecting the full
    // list lays the grid out and shows its indicator.
    grid_->reloadData();
    // The panel pass selects the start tab, and the selected tab keeps the gradient.
    showMyServer();
}

// ---- 4. saved-server panel ----

void ChooseServerViewController::showMyServer()
{
    const auto saved = ui::UserDefaults::standard().jsonValue(kMyServerKey);
    const auto& list = servers();
    if (!saved || list.empty()) {
        changePage(*buttons[1]);
        // Set after the page change, here and at the end of the method, so the first selection
        // appears without the button's animation and later ones have it.
        withAnimate = true;
        return;
    }
    // Stored as JSON text of the record (a string value holding the object).
    std::string text = *saved;
    // The JSON form of a string value carries quotes and escapes. The plain string is the record's
    // own text, so it takes precedence when there is one.
    if (auto s = ui::UserDefaults::standard().string(kMyServerKey))
        text = *s;
    std::string error;
    const auto record = account::DecodeSavedServer(text, &error);
    if (!record) {
        DebugLog("[Error]: server choice: %s\n", error.c_str());
        withAnimate = true;
        return;
    }
    const auto colour = UIColor::fromHex(record->color);
    // The method runs at every appearance, and the old gradient would otherwise stay under the new
    // one and darken the panel.
    if (panelGradient_)
        panelGradient_->removeFromSuperlayer();
    panelGradient_ = std::make_shared<ui::GradientLayer>();
    panelGradient_->setFrame(myServerView->bounds());
    panelGradient_->setColors({ui::Color{0, 0, 0, 0.7}, colour.value_or(ui::Color::black()).withAlpha(0.2)});
    // The first stop lies before the start edge, so the blend is already under way there: 0.1 of a
    // span of 0.8, an eighth of the way to the server's colour.
    panelGradient_->setLocations({-0.1, 0.7});
    panelGradient_->setZPosition(-1);
    panelGradient_->setCornerRadius(10);
    myServerView->layer().addSublayer(panelGradient_);
    nameOfMyServer->setText(record->firstname);

    // Stays null when no listed server has the saved name. The panel is still filled from the
    // record, with an empty player count and the bar at 0.
    const launcher::APIServer* current = nullptr;
    for (const auto& s : list)
        if (s.firstname == record->firstname)
            current = &s;  // the last match wins
    if (current && current->x2 == "false")
        redLabelOnMyServer->setHidden(true);
    // The constraint going out is switched off before the other is switched on, so the two never
    // pin the name's right edge at the same time.
    const bool marked = !redLabelOnMyServer->isHidden();
    (marked ? nameWithoutMark_ : nameBesideMark_)->setActive(false);
    (marked ? nameBesideMark_ : nameWithoutMark_)->setActive(true);

    const ui::Font font = ui::Font::named("Montserrat-Bold", 0.15 * myServerView->bounds().size.height);
    ui::AttributedString online(current ? current->online : "", ui::TextAttributes(font, ui::Color::white()));
    // The limit in the text comes from the saved record, while the bar below uses the one in the
    // current list. A count of 120 and a limit of 1000 read "120/1000", the first part white and
    // the rest grey.
    online.append("/" + record->maxonline, ui::TextAttributes(font, ui::Color::lightGray()));
    onlineOfMyServer->setAttributedText(online);

    progressView->trackTintColor = ui::Color{0, 0, 0, 0.2};
    const auto players = account::ParseServerNumber(current ? current->online : "0");
    const auto limit = account::ParseServerNumber(current ? current->maxonline : "1");
    // 250 players of 1000 give 0.25. A number that cannot be read, or a limit of zero, gives an
    // empty bar instead of a division by zero.
    progressView->setProgress(players && limit && *limit > 0 ? *players / *limit : 0);

    // The asset is a template (as in the app's catalogue): it takes the tint.
    image->setImage(ui::Image::named("Mask Group")->withRenderingMode(ui::Image::RenderingMode::AlwaysTemplate));
    // Black is a special case: the picture turns red and the filled part of the bar is clear.
    // Other colours tint both, with black used when the hex text cannot be read.
    if (record->color == "000000") {
        image->setTintColor(ui::Color::red());
        progressView->progressTintColor = ui::Color::clear();
    } else {
        image->setTintColor(colour.value_or(ui::Color::black()));
        progressView->progressTintColor = colour.value_or(ui::Color::black());
    }
    // The bar's colours are plain fields, so assigning them does not by itself ask for a redraw.
    progressView->setNeedsDisplay();
    changePage(*buttons[0]);
    withAnimate = true;
}

// ---- 5. look ----

void ChooseServerViewController::styleViews()
{
    // The layers are built anew in every layout pass, so those of the last pass go first;
    // otherwise they would pile up on the buttons.
    for (const auto& l : passLayers_)
        l->removeFromSuperlayer();
    passLayers_.clear();
    auto glow = [](ui::View& v, double radius) {
        v.layer().setShadowColor(kChoiceOrange);
        v.layer().setShadowOffset({0, 0});
        v.layer().setShadowRadius(radius);
        v.layer().setShadowOpacity(1);
    };
    // Half the height makes round ends: the Play button is 44 high, so the radius is 22.
    enterButton->layer().setCornerRadius(enterButton->bounds().size.height / 2);
    enterButton->setClipsToBounds(true);
    glow(*enterButton, 10);
    const double barHeight = progressView->bounds().size.height;
    progressView->layer().setCornerRadius(barHeight / 2);
    progressView->layer().setShadowColor(ui::Color::black());
    progressView->layer().setShadowOffset({0, 0});
    progressView->layer().setShadowRadius(10);
    progressView->layer().setShadowOpacity(1);
    viewForEnterButton->layer().setCornerRadius(viewForEnterButton->bounds().size.height / 2);
    glow(*viewForEnterButton, 7);
    myServerView->layer().setCornerRadius(10);
    for (const auto& b : buttons) {
        auto outline = std::make_shared<ui::ShapeLayer>();
        // The first tab's bounds serve both outlines, as the constraints give the tabs equal
        // sizes. The radius is that of activeButtonGrad, so the fill matches the line.
        outline->setPath(ui::BezierPath::roundedRect(buttons[0]->bounds(), 10));
        outline->setStrokeColor(kChoiceRed);
        outline->setFillColor(ui::Color::clear());
        outline->setLineWidth(2);
        b->layer().addSublayer(outline);
        passLayers_.push_back(outline);
    }
}

void ChooseServerViewController::applyGradients()
{
    auto play = MakeOrangeToRed();
    // The frame comes from the backing although the layer goes into the button, which is pinned to
    // the same edges.
    play->setFrame(viewForEnterButton->bounds());
    enterButton->layer().addSublayer(play);
    auto mark = MakeOrangeToRed();
    mark->setFrame(redLabelOnMyServer->bounds());
    redLabelOnMyServer->layer().addSublayer(mark);
    redLabelOnMyServer->layer().setCornerRadius(7);
    // Rounds only the two left corners, because the mark's right side lies on the panel's edge.
    redLabelOnMyServer->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
    redLabelOnMyServer->setClipsToBounds(true);
    // Both layers are recorded so that styleViews can remove them at the next pass.
    passLayers_.push_back(play);
    passLayers_.push_back(mark);
}

void ChooseServerViewController::setupTabButtons()
{
    const double w = view().bounds().size.width;
    auto title = [](const std::string& text, double size) {
        return ui::AttributedString(text, ui::TextAttributes(ui::Font::named("Montserrat-Bold", size), ui::Color::white()));
    };
    // The tabs' titles follow the window's width, but never below the least readable size.
    const double tabSize = std::max(ui::LeastReadableFontSize(view()), w / 78);
    buttons[0]->setAttributedTitle(title("Мой сервер", tabSize));
    buttons[1]->setAttributedTitle(title("Все сервера", tabSize));
    // Play's title follows the width alone: 920 gives 20.
    enterButton->setAttributedTitle(title("Играть", w / 46));
    // The selected tab is disabled: it keeps the same white title.
    for (const auto& b : buttons)
        b->setAttributedTitle(title(b->tag() == 0 ? "Мой сервер" : "Все сервера", tabSize), ui::kStateDisabled);
}

// ---- 6. tabs and grid ----

void ChooseServerViewController::changePage(ui::Button& sender)
{
    // One gradient layer serves both tabs, so it leaves the old one before it is framed for and
    // added to the new one.
    activeButtonGrad->removeFromSuperlayer();
    if (withAnimate) {
        // Held weakly, since the button may be gone before the two steps of the animation have
        // run.
        std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(sender.shared_from_this());
        ui::View::animate(0.1, 0, kChoiceLinear,
                          [weak] {
                              if (auto v = weak.lock())
                                  v->setTransform(ui::AffineTransform::scale(0.7, 0.7));
                          },
                          [weak](bool) {
                              // Starts in the completion of the first step, so the button shrinks
                              // to 0.7 in 0.1 s and then takes another 0.1 s to return.
                              ui::View::animate(0.1, 0, kChoiceLinear, [weak] {
                                  if (auto v = weak.lock())
                                      v->setTransform(ui::AffineTransform::identity());
                              });
                          });
    }
    if (sender.tag() == 1) {
        // The selected tab is disabled, which stops a second tap on it and brings up the title set
        // for the disabled state. The other tab is enabled in exchange.
        sender.setEnabled(false);
        buttons[0]->setEnabled(true);
        viewForMyServerAndButton->setHidden(true);
        UIScrollView::pinIndicatorRight(*grid_, *indicatorCollection, 15);
        grid_->setHidden(false);
        // Lays out the grid as soon as it is visible, so the indicator is shown for its current
        // sizes and not for those of an earlier pass.
        grid_->layoutIfNeeded();
        UIScrollView::showCustomScrollIndicator(*grid_, *indicatorCollection);
        activeButtonGrad->setFrame(buttons[1]->bounds());
        buttons[1]->layer().addSublayer(activeButtonGrad);
    } else if (sender.tag() == 0) {
        sender.setEnabled(false);
        buttons[1]->setEnabled(true);
        grid_->setHidden(true);
        // The indicator is a view of its own and is hidden here along with the grid.
        indicatorCollection->setHidden(true);
        viewForMyServerAndButton->setHidden(false);
        activeButtonGrad->setFrame(buttons[0]->bounds());
        buttons[0]->layer().addSublayer(activeButtonGrad);
    }
}

int ChooseServerViewController::numberOfItems(ui::CollectionView&, int) { return (int)servers().size(); }

std::shared_ptr<ui::CollectionViewCell> ChooseServerViewController::cellForItem(ui::CollectionView& grid,
                                                                                ui::IndexPath path)
{
    auto dequeued = grid.dequeueReusableCell(kServerCellId, path);
    auto cell = std::dynamic_pointer_cast<CustomCollectionViewCell>(dequeued);
    const auto& list = servers();
    const int n = (int)list.size();
    // An item outside the list gets a blank cell, which keeps the index into the list further down
    // within range.
    if (!cell || path.item() < 0 || path.item() >= n)
        return std::make_shared<ui::CollectionViewCell>();
    // The platform hands out a cell already at its item's size; the kit sizes it after
    // this returns, but the fill and the gradients take their sizes now.
    cell->setFrame(grid.frameForItem(path));
    // The background's bounds are read just below, so the constraints must have been applied to
    // the new frame by then.
    cell->layoutIfNeeded();
    auto fill = cell->progressFillView.lock();
    auto background = cell->progressViewBG.lock();
    if (fill && background) {
        const ui::Rect bg = background->bounds();
        // The fill gets nine tenths of the background's width, 90 of 100, and its full height.
        fill->setFrame({fill->frame().origin, {0.9 * bg.size.width, bg.size.height}});
        // Half of 0.09 of the card's height: a card 100 high gives 4.5.
        const double radius = 0.09 * cell->bounds().size.height / 2;
        background->layer().setCornerRadius(radius);
        fill->layer().setCornerRadius(radius);
        background->layer().setShadowColor(ui::Color::black());
        background->layer().setShadowOffset({0, 0});
        background->layer().setShadowOpacity(0.5);
        background->layer().setShadowRadius(3);
    }
    // The grid shows the list backwards: with ten servers, item 0 is list[9] and item 9 is
    // list[0]. chooseServer and listNameSize use the same mapping, so all three must change
    // together.
    const launcher::APIServer& server = list[n - 1 - path.item()];
    const auto colour = UIColor::fromHex(server.color);
    if (!colour)
        return std::make_shared<ui::CollectionViewCell>();
    cell->setLeastTextSize(ui::LeastReadableFontSize(grid));
    cell->configure(*colour, server.firstname, server.x2, server.online, server.maxonline);
    // Every card gets one common size, the smallest that any name needs, so the names look alike
    // across the grid.
    cell->showNameAt(listNameSize(grid));
    return cell;
}

double ChooseServerViewController::listNameSize(ui::CollectionView& grid)
{
    // Windows of one width in points may differ in their least readable size.
    const double width = grid.bounds().size.width, least = ui::LeastReadableFontSize(grid);
    // The measured size holds while the width and the least size stay the same. refreshList sets
    // it to 0 when the list is read again, which fails the first test.
    if (nameSize_ > 0 && nameSizeWidth_ == width && nameSizeLeast_ == least)
        return nameSize_;
    // Each server in a card of its item's size, filled as the grid fills it.
    const auto probe = std::make_shared<CustomCollectionViewCell>();
    probe->setLeastTextSize(least);
    // Infinity lets the first measured card win the minimum. If no card could be measured it
    // remains, and becomes 0 below, the value for "not measured".
    double size = std::numeric_limits<double>::infinity();
    const auto& list = servers();
    const int n = (int)list.size();
    for (int item = 0; item < n; ++item) {
        const launcher::APIServer& server = list[n - 1 - item];
        const auto colour = UIColor::fromHex(server.color);
        // The item's own size matters, since cards in a short last row are wider and leave more
        // room for the name.
        const auto cellSize = sizeForItem(grid, {0, item});
        if (!colour || !cellSize)
            continue;
        probe->setFrame({{0, 0}, *cellSize});
        probe->layoutIfNeeded();
        probe->configure(*colour, server.firstname, server.x2, server.online, server.maxonline);
        // A second layout after configure, because the new texts can move or resize the views that
        // nameFittingSize depends on.
        probe->layoutIfNeeded();
        size = std::min(size, probe->nameFittingSize());
    }
    nameSize_ = std::isfinite(size) ? size : 0;
    nameSizeWidth_ = width;
    nameSizeLeast_ = least;
    return nameSize_;
}

std::optional<ui::Size> ChooseServerViewController::sizeForItem(ui::CollectionView& grid, ui::IndexPath path)
{
    const double w = grid.bounds().size.width;
    const int n = (int)servers().size();
    const int r = path.item();
    // Two cards left over share the last row. With ten servers and a width of 854, items 8 and 9
    // are (854 - 18) / 2 = 418 wide and 418 / 4.4 = 95 high.
    if (n % 4 == 2 && r >= n - 2) {
        const double width = (w - 18) / 2;
        return ui::Size{width, width / 4.4};
    }
    // Three left over split the row in thirds with two gaps of 18. At a width of 854 each is about
    // 272.7 by 93, close to the height of the full rows.
    if (n % 4 == 3 && r >= n - 3) {
        const double width = (w - 36) / 3;
        return ui::Size{width, width / 2.93};
    }
    // Full rows hold four cards with three gaps of 18: a width of 854 gives 200 by about 91. A
    // single card left over keeps this size as well.
    const double width = (w - 54) / 4;
    return ui::Size{width, width / 2.2};
}

void ChooseServerViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Only while there is more of the grid to scroll to.
    UIScrollView::showCustomScrollIndicator(scrollView, *indicatorCollection);
}

void ChooseServerViewController::scrollViewDidEndDecelerating(ui::ScrollView&) { indicatorCollection->setHidden(true); }

void ChooseServerViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView&)
{
    // The end of a scroll started from code is reported here and not through the deceleration
    // callback, so the indicator is hidden in both.
    indicatorCollection->setHidden(true);
}

// ---- 7. choosing ----

void ChooseServerViewController::sendChoice(int64_t index, const launcher::APIServer& server)
{
    // Dereferenced below without a test: chooseServer and enterInMyServer return early when the
    // port does not parse, and a new caller must do the same.
    const auto port = ParseDecimalInt(server.port);
    // The leading colons are needed: inside this class the bare name would mean the base class
    // ui::ViewController, not the global one that has httpGet.
    for (int k = 0; k < kChoiceGetRequests; ++k)
        ::ViewController::httpGet(server.url);
    const ChooseServerResponse response{index, server.ip, *port, server.url};
    if (!PostJsonToGame(guiId, response.encode()))
        return;  // no Windows-1251 form: the screen stays
    GUIManager::shared().closeInterface(guiId);
}

void ChooseServerViewController::chooseServer(int row)
{
    const auto& list = servers();
    const int n = (int)list.size();
    if (row < 0 || row >= n)
        return;
    // Turns the row back into a list index, as the grid runs backwards: of ten servers, row 0 is
    // index 9. The index is what gets sent and saved.
    const int64_t b = n - 1 - row;
    // A copy, because sendChoice can close the screen and the record is still needed afterwards
    // for saving.
    const launcher::APIServer server = list[b];
    // An unreadable port stops the choice before anything is sent or saved.
    if (!ParseDecimalInt(server.port))
        return;
    sendChoice(b, server);
    ui::UserDefaults::standard().set(kMyServerKey, account::EncodeSavedServer(server));
    ui::UserDefaults::standard().set(kMyServerIdKey, std::to_string(b));
}

void ChooseServerViewController::enterInMyServer()
{
    const auto text = ui::UserDefaults::standard().string(kMyServerIdKey);
    // A missing or unreadable index becomes -1, which the range test below turns away together
    // with one past the end of the list.
    const int64_t index = text ? ParseDecimalInt(*text).value_or(-1) : -1;
    const auto& list = servers();
    if (index < 0 || index >= (int64_t)list.size())
        return;
    const launcher::APIServer server = list[index];
    if (!ParseDecimalInt(server.port))
        return;
    // The saved record and index are left as they are; only a choice in the grid rewrites them.
    sendChoice(index, server);
}

// ---- 8. registration ----

void RegisterAccountScreens()
{
    GUIManager::registerScreen("ChooseServerViewController", [](const std::string& json, const GUIManager::ScreenChoice&) {
        return std::make_shared<ChooseServerViewController>(json);
    });
    // Registers the registration screen too, so a single call covers both.
    RegisterRegistrationScreen();
}
