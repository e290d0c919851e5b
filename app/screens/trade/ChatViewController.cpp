// 1. rows  2. the panel's views  3. entries and rows  4. the player's line
#include "app/screens/trade/ChatViewController.h"

#include <algorithm>
#include <cmath>

#include "app/shell/GamePost.h"
#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/inventory/ScreenKit.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "src/core/DebugLog.h"

using ui::Color;

// ---- 1. rows ----

ChatTableViewCell::ChatTableViewCell(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier)
{
    setBackgroundColor(Color::clear());
    selectionStyle = ui::CellSelectionStyle::None;
    viewForMessage = ui::make<ui::View>();
    viewForMessage->setName("viewForMessage");
    viewForMessage->setBackgroundColor(Color::rgb(198, 0, 0, 0.85));
    viewForMessage->layer().setCornerRadius(6);
    contentView().addSubview(viewForMessage);
    messageText = ui::make<ui::Label>();
    messageText->setName("messageText");
    messageText->setNumberOfLines(0);
    messageText->setFont(ui::Font::named("Montserrat-Medium", 13));
    messageText->setTextColor(Color::white());
    viewForMessage->addSubview(messageText);
}

void ChatTableViewCell::layoutSubviews()
{
    // The base class lays out first because the content view's bounds are read right after it.
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    // The bubble keeps to the right 70 percent with a 12-point margin: in a row 320 wide it starts
    // at 96 and ends at 308. The limits at 0 here and below keep a row too small for its margins
    // from giving negative sizes.
    viewForMessage->setFrame({b.width() * 0.3, 4, b.width() * 0.7 - 12, std::max(0.0, b.height() - 8)});
    messageText->setFrame({10, 4, std::max(0.0, viewForMessage->bounds().width() - 20),
                           std::max(0.0, viewForMessage->bounds().height() - 8)});
}

ChatTableViewCellForItem::ChatTableViewCellForItem(const std::string& reuseIdentifier)
    : ui::TableViewCell(reuseIdentifier)
{
    setBackgroundColor(Color::clear());
    selectionStyle = ui::CellSelectionStyle::None;
    textItemLabel = ui::make<ui::Label>();
    textItemLabel->setName("textItemLabel");
    textItemLabel->setNumberOfLines(0);
    textItemLabel->setFont(ui::Font::named("Montserrat-Medium", 12));
    textItemLabel->setTextColor(Color::white(1.0, 0.8));
    contentView().addSubview(textItemLabel);
}

void ChatTableViewCellForItem::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    textItemLabel->setFrame({12, 2, std::max(0.0, b.width() - 24), std::max(0.0, b.height() - 4)});
}

// Writes who added or removed which item. With no id, or an id absent from the catalogue, the
// label is left untouched, so the caller must clear a reused cell beforehand.
void ChatTableViewCellForItem::configureItem(const std::string& nick, ActionTypeMessage actionType,
                                             std::optional<int64_t> itemId,
                                             const std::vector<ItemForInventoryJSON>& catalogue)
{
    if (!itemId)
        return;
    const ItemForInventoryJSON* entry = nullptr;
    for (const auto& e : catalogue)
        if (e.id == *itemId) {
            entry = &e;
            break;
        }
    if (!entry)
        return;
    const bool add = actionType == ActionTypeMessage::add;
    const ui::Font font = textItemLabel->font();
    // The sentence is built from runs: this one takes the label's own font and colour, and the
    // item's name gets the same font in orange.
    const ui::TextAttributes plain(font, textItemLabel->textColor());
    ui::AttributedString text(nick + (add ? " добавил " : " убрал "), plain);
    text.append(inventory::ShownName(*entry), ui::TextAttributes(font, Color::rgb(255, 128, 0)));
    text.append(add ? " в товары для обмена" : " из товаров для обмена", plain);
    textItemLabel->setAttributedText(text);
}

void ChatTableViewCellForItem::configureMoney(const std::string& nick, int64_t count)
{
    textItemLabel->setText(nick + " установил доплату в размере " + std::to_string(count) + " рублей");
}

// ---- 2. the panel's views ----

ChatViewController::ChatViewController()
{
    dismissTouches = false;
    // The player's lines are posted to the game under this id.
    guiId = GUIManager::GUIID::DIALOG_USER_INVENTORY;
    setNibName("ChatViewController");
}

// Uses the first view of the list and answers whether the name is one of the panel's. A view of
// another class leaves its member null, which EnsureOutlets sees when the view loads.
bool ChatViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    auto one = views.front();
    if (name == "mainView")
        mainView = one;
    else if (name == "tableView")
        tableView = std::dynamic_pointer_cast<ui::TableView>(one);
    else if (name == "textView")
        textView = std::dynamic_pointer_cast<ui::TextView>(one);
    else if (name == "sendingButton")
        sendingButton = std::dynamic_pointer_cast<ui::Button>(one);
    else if (name == "closeChatButton")
        closeChatButton = std::dynamic_pointer_cast<ui::Button>(one);
    else
        return false;
    return true;
}

void ChatViewController::viewDidLoad()
{
    // A broken interface file leaves stand-ins: the panel still keeps and sends lines.
    if (EnsureOutlets(mainView, tableView, textView, sendingButton, closeChatButton))
        DebugLog("[Error]: ChatViewController: the interface file did not connect every view\n");
    // The placeholder is ordinary text of the view, so sending and both editing callbacks have to
    // compare against it.
    textView->setText(kPlaceholder);
    textView->setFont(ui::Font::named("Montserrat-Medium", 13));
    textView->setTextColor(Color::white());
    tableView->registerCell<ChatTableViewCell>(ChatTableViewCell::kReuseIdentifier);
    ChatTableViewCell2::registerIn(*tableView);
    tableView->registerCell<ChatTableViewCellForItem>(ChatTableViewCellForItem::kReuseIdentifier);
    tableView->rowHeight = ui::kAutomaticDimension;
    tableView->estimatedRowHeight = ui::kAutomaticDimension;
    tableView->setBackgroundColor(Color::clear());
    tableView->allowsSelection = false;
    tableView->setTableDelegate(this);
    tableView->setDataSource(this);
    // Until this is set, append() just stores entries and makes no table calls.
    tableLoaded_ = true;
    textView->setDelegate(this);
    textView->layer().setCornerRadius(6);
    closeChatButton->layer().setCornerRadius(6);
    // The actions hold the controller weakly: it owns the buttons, and the buttons own the
    // actions, so a strong pointer would keep them all alive. shared_from_this() also requires
    // that a shared_ptr already owns the controller.
    std::weak_ptr<ui::ViewController> self = shared_from_this();
    // Turns a method without arguments into a button action that does nothing once the controller
    // is gone.
    auto on = [self](void (ChatViewController::*action)()) {
        return [self, action](ui::Control&) {
            if (auto s = std::static_pointer_cast<ChatViewController>(self.lock()))
                ((*s).*action)();
        };
    };
    sendingButton->addAction(ui::kTouchUpInside, on(&ChatViewController::sendingButtonPressed));
    closeChatButton->addAction(ui::kTouchUpInside, on(&ChatViewController::closeChat));
    auto tap = std::make_shared<ui::TapGestureRecognizer>([self](auto&) {
        if (auto s = std::static_pointer_cast<ChatViewController>(self.lock()))
            s->hideKeyboard();
    });
    // A tap anywhere hides the keyboard, yet the touch still reaches the button or field under it.
    tap->setCancelsTouchesInView(false);
    view().addGestureRecognizer(tap);
}

void ChatViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    // At most 520 points wide, with at least 20 free on each side: a view 390 wide gives a panel
    // of 350, and one 568 wide gives 520 starting at x = 24.
    const double w = std::min(520.0, b.width() - 40), h = b.height() - 40;
    mainView->setFrame({(b.width() - w) / 2, 20, w, h});
    closeChatButton->setFrame({w - 34, 6, 28, 28});
    // The table ends at h - 60, 8 points above the input row. There the field ends at 0.83 w, and
    // the button starts 6 points later and ends 10 short of the panel's edge.
    tableView->setFrame({10, 40, w - 20, h - 100});
    textView->setFrame({10, h - 52, w * 0.83 - 10, 42});
    sendingButton->setFrame({w * 0.83 + 6, h - 52, w * 0.17 - 16, 42});
    sendingButton->layer().setCornerRadius(sendingButton->bounds().height() / 2);
}

// ---- 3. entries and rows ----

void ChatViewController::append(std::shared_ptr<MessageProtocol> entry)
{
    if (!entry)
        return;
    // The newest lines are kept; the oldest goes, with its row, once the chat is full.
    const bool full = arrayOfMessage_.size() >= kMaxEntries;
    if (full) {
        if (!trimmed_)
            DebugLog("[Trade] the chat keeps its newest %zu lines; older ones are dropped\n", kMaxEntries);
        // The limit is logged once per controller, not for each dropped line.
        trimmed_ = true;
        arrayOfMessage_.erase(arrayOfMessage_.begin());
    }
    arrayOfMessage_.push_back(std::move(entry));
    if (!tableLoaded_ || !tableView)
        return;  // the rows appear when the table first loads
    // The deletion is reported before the insertion, as the new row's index counts the rows left
    // after it. With a limit of 3, row 0 goes, two rows remain and the new one enters at row 2.
    if (full)
        tableView->deleteRows({ui::IndexPath{0, 0}});
    const ui::IndexPath row{0, static_cast<int>(arrayOfMessage_.size()) - 1};
    tableView->insertRows({row});
    tableView->scrollToRow(row, ui::ScrollPosition::Middle, true);
}

// Estimates the height from the text length instead of measuring it; item and money rows have a
// fixed 40 points. A row outside the entries gets 0.
double ChatViewController::heightForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(arrayOfMessage_.size()))
        return 0;
    const auto& entry = arrayOfMessage_[indexPath.row];
    // About 7 points a character at the row's font; a few lines at most are expected.
    const double perLine = std::max(10.0, (table.bounds().width() - 80) / 7);
    if (entry->type() != MessageType::messageFromUser)
        return 40;
    const auto& m = static_cast<const ModelForMessage&>(*entry);
    size_t chars = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so a two-byte Cyrillic letter counts once.
    for (unsigned char c : m.text)
        chars += (c & 0xC0) != 0x80;
    const double lines = std::max(1.0, std::ceil(static_cast<double>(chars) / perLine));
    // The other player's rows get 18 points more, for the name above the text. In a table 430 wide
    // a line holds 50 characters, so 120 characters take 3 lines: 78 points for an own message, 96
    // for the other's.
    return (m.sender == 0 ? 24 : 42) + 18 * lines;
}

// Picks the cell class by the entry's type. A row out of range, or a dequeued cell of an
// unexpected class, ends in a blank cell, so the table never receives null.
std::shared_ptr<ui::TableViewCell> ChatViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(arrayOfMessage_.size()))
        return std::make_shared<ui::TableViewCell>();
    const auto& entry = arrayOfMessage_[indexPath.row];
    const std::string nick = nickOfOtherPlayer.value_or("");
    // The casts below are unchecked: they rely on type() naming the entry's real class.
    switch (entry->type()) {
    case MessageType::messageFromUser: {
        const auto& m = static_cast<const ModelForMessage&>(*entry);
        // Sender 0 is the player, as sendingButtonPressed() stores it; any other value is shown
        // under the other player's nick.
        if (m.sender == 0) {
            auto cell = std::dynamic_pointer_cast<ChatTableViewCell>(
                table.dequeueReusableCell(ChatTableViewCell::kReuseIdentifier, indexPath));
            if (!cell)
                break;
            cell->messageText->setText(m.text);
            return cell;
        }
        auto cell = std::dynamic_pointer_cast<ChatTableViewCell2>(
            table.dequeueReusableCell(ChatTableViewCell2::kReuseIdentifier, indexPath));
        if (!cell)
            break;
        // The cell's labels are held weakly here, so each is locked and tested before use.
        if (auto name = cell->senderName.lock())
            name->setText(nick);
        if (auto text = cell->messageText.lock())
            text->setText(m.text);  // plain text: nothing in it is interpreted
        return cell;
    }
    case MessageType::messageAboutItem: {
        auto cell = std::dynamic_pointer_cast<ChatTableViewCellForItem>(
            table.dequeueReusableCell(ChatTableViewCellForItem::kReuseIdentifier, indexPath));
        if (!cell)
            break;
        const auto& m = static_cast<const ModelForMessageItem&>(*entry);
        // Clears what a reused cell showed before, since configureItem() may return without
        // writing. Money rows need no such step because configureMoney() always sets the text.
        cell->textItemLabel->setText("");
        cell->configureItem(nick, m.actionType, m.itemId, catalogue);
        return cell;
    }
    case MessageType::messageAboutMoney: {
        auto cell = std::dynamic_pointer_cast<ChatTableViewCellForItem>(
            table.dequeueReusableCell(ChatTableViewCellForItem::kReuseIdentifier, indexPath));
        if (!cell)
            break;
        cell->configureMoney(nick, static_cast<const ModelForMessageMoney&>(*entry).count);
        return cell;
    }
    }
    return std::make_shared<ui::TableViewCell>();
}

// ---- 4. the player's line ----

void ChatViewController::sendingButtonPressed()
{
    // Without a text view the line is empty and the method returns below, so the view can be used
    // unchecked at the end.
    const std::string line = textView ? textView->text() : "";
    if (line.empty() || line == kPlaceholder)
        return;
    // The bridge carries Windows-1251 only: a line without that form is refused whole.
    if (!ui::cp1251::canEncode(line)) {
        DebugLog("[Trade] chat line has characters the game cannot carry: not sent\n");
        return;
    }
    // The line appears in the player's own chat at once, without waiting for an answer from the
    // game.
    append(std::make_shared<ModelForMessage>(0, line));
    trade::Message m;
    m.tx = line;
    PostJsonToGame(guiId, m.encode());
    // Empty while editing goes on; the placeholder comes back when editing ends.
    textView->setText("");
}

// Takes the panel off the screen but leaves the stored entries and the table's rows as they are.
void ChatViewController::closeChat()
{
    isOpen = false;
    if (textView)
        textView->resignFirstResponder();
    view().removeFromSuperview();
}

void ChatViewController::hideKeyboard()
{
    if (textView)
        textView->resignFirstResponder();
}

// Removes the placeholder before typing starts, so it does not mix with the player's line.
void ChatViewController::textViewDidBeginEditing(ui::TextView& v)
{
    if (v.text() == kPlaceholder)
        v.setText("");
}

// Restores the placeholder only when nothing is left; an unsent draft stays in the field.
void ChatViewController::textViewDidEndEditing(ui::TextView& v)
{
    if (v.text().empty())
        v.setText(kPlaceholder);
}
