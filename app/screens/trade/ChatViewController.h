#pragma once
// The trade chat: the partner's and the player's lines and the notices about the
// partner's offer, in one table; the player's lines go to the server as {"t":31,"tx":..}
// on screen 33. One panel per trade screen, laid over it while open. UI thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/trade/TradeItems.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/ChatTableViewCell2.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

enum class MessageType { messageFromUser = 0, messageAboutItem = 1, messageAboutMoney = 2 };
enum class ActionTypeMessage { add = 0, remove = 1 };  // the second is the removal notice

class MessageProtocol {
public:
    virtual ~MessageProtocol() = default;
    virtual MessageType type() const = 0;
};
struct ModelForMessage : MessageProtocol {
    ModelForMessage(int64_t s, std::string t) : sender(s), text(std::move(t)) {}
    MessageType type() const override { return MessageType::messageFromUser; }
    int64_t sender = 0;  // 0 the player, else the partner
    std::string text;
};
struct ModelForMessageItem : MessageProtocol {
    ModelForMessageItem(ActionTypeMessage a, std::optional<int64_t> id) : actionType(a), itemId(id) {}
    MessageType type() const override { return MessageType::messageAboutItem; }
    ActionTypeMessage actionType;
    std::optional<int64_t> itemId;
};
struct ModelForMessageMoney : MessageProtocol {
    explicit ModelForMessageMoney(int64_t c) : count(c) {}
    MessageType type() const override { return MessageType::messageAboutMoney; }
    int64_t count = 0;
};

// The player's own line: a bubble on the right.
class ChatTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ChatTableViewCell";
    explicit ChatTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "ChatTableViewCell"; }
    std::shared_ptr<ui::View> viewForMessage;
    std::shared_ptr<ui::Label> messageText;
    void layoutSubviews() override;
};

// A notice about the partner's offer: one line of text.
class ChatTableViewCellForItem : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ChatTableViewCell3";
    explicit ChatTableViewCellForItem(const std::string& reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "ChatTableViewCellForItem"; }
    std::shared_ptr<ui::Label> textItemLabel;
    // Nick, verb, the item's name in orange, the phrase; untouched when the item is in no
    // catalogue entry.
    void configureItem(const std::string& nick, ActionTypeMessage actionType, std::optional<int64_t> itemId,
                       const std::vector<ItemForInventoryJSON>& catalogue);
    void configureMoney(const std::string& nick, int64_t count);
    void layoutSubviews() override;
};

class ChatViewController : public ui::ViewController,
                           public GUIInterface,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::TextViewDelegate,
                           public ui::OutletTarget {
public:
    static constexpr const char* kPlaceholder = "Введите сообщение";
    // Lines and notices kept; a longer trade keeps the newest (one log line).
    static constexpr size_t kMaxEntries = 200;
    ChatViewController();
    const char* className() const override { return "ChatViewController"; }
    void receiveJSON(const std::string&) override {}

    // The views come from the interface file of the same name.
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Appends an entry; its row slides in once the table exists.
    void append(std::shared_ptr<MessageProtocol> entry);
    const std::vector<std::shared_ptr<MessageProtocol>>& arrayOfMessage() const { return arrayOfMessage_; }

    void sendingButtonPressed();
    void closeChat();
    void hideKeyboard();

    int numberOfRows(ui::TableView&, int) override { return static_cast<int>(arrayOfMessage_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    void textViewDidBeginEditing(ui::TextView&) override;
    void textViewDidEndEditing(ui::TextView&) override;

    bool isOpen = false;
    std::optional<std::string> nickOfOtherPlayer;
    // The item catalogue the notices name items from.
    std::vector<ItemForInventoryJSON> catalogue;

    std::shared_ptr<ui::View> mainView;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::TextView> textView;
    std::shared_ptr<ui::Button> sendingButton;
    std::shared_ptr<ui::Button> closeChatButton;

private:
    std::vector<std::shared_ptr<MessageProtocol>> arrayOfMessage_;
    bool tableLoaded_ = false;
    bool trimmed_ = false;
};
