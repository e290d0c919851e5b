#pragma once
// The trade chat's row for a message of the other player: the nickname above a rounded
// bubble with the message. Laid out by the interface file "ChatTableViewCell2".

#include <memory>

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class ChatTableViewCell2 : public ui::TableViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "ChatTableViewCell2";

    explicit ChatTableViewCell2(const std::string& reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "ChatTableViewCell2"; }

    std::weak_ptr<ui::Label> senderName;
    std::weak_ptr<ui::View> viewForMessage;
    std::weak_ptr<ui::Label> messageText;

    // The row as its interface file builds it, awoken (a bare row, logged, when the file
    // gives none).
    static std::shared_ptr<ChatTableViewCell2> fromInterfaceFile();
    // Registers the row with the table under its reuse identifier.
    static void registerIn(ui::TableView& table);

    // Once, after the file built the row: the bubble's corners and the clear background.
    void awakeFromNib();
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
};
