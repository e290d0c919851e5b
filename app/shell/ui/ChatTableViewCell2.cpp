/*
 * Builds a chat row from its interface file and prepares it for a table view. Loading creates the
 * objects, setOutlet keeps weak references to the views it is handed, and awakeFromNib then styles
 * the bubble through one of them. The bubble's outlet must therefore be set before awakeFromNib
 * runs, or its corners stay as they were.
 */
#include "app/shell/ui/ChatTableViewCell2.h"

#include "src/core/DebugLog.h"

ChatTableViewCell2::ChatTableViewCell2(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier) {}

std::shared_ptr<ChatTableViewCell2> ChatTableViewCell2::fromInterfaceFile()
{
    for (auto& object : ui::InterfaceFile::load("ChatTableViewCell2"))
        if (auto cell = std::dynamic_pointer_cast<ChatTableViewCell2>(object)) {
            cell->awakeFromNib();
            return cell;
        }
    DebugLog("[Error]: ChatTableViewCell2: its interface file gave no row\n");
    return std::make_shared<ChatTableViewCell2>();
}

void ChatTableViewCell2::registerIn(ui::TableView& table)
{
    table.registerCell(kReuseIdentifier, [](const std::string&) { return fromInterfaceFile(); });
}

void ChatTableViewCell2::awakeFromNib()
{
    if (auto bubble = viewForMessage.lock())
        bubble->layer().setCornerRadius(6);
    setBackgroundColor(ui::Color::clear());
}

bool ChatTableViewCell2::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // Checked first because front() on an empty vector is undefined.
    if (views.empty())
        return false;
    // A known name counts as handled even if its view is not a label: the failed cast leaves that
    // outlet empty.
    if (name == "senderName")
        senderName = std::dynamic_pointer_cast<ui::Label>(views.front());
    else if (name == "viewForMessage")
        viewForMessage = views.front();
    else if (name == "messageText")
        messageText = std::dynamic_pointer_cast<ui::Label>(views.front());
    else
        return false;
    return true;
}
