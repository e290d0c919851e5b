#pragma once
// The general pasteboard's text as the app sees it. The host writes it on the UI thread
// when the system clipboard changes; any thread may read it (the native game reads it
// from its own thread, which must never wait for the UI thread).

#include <optional>
#include <string>

class UIPasteboard {
public:
    static UIPasteboard& general();
    // UTF-8, or none when the pasteboard holds no text.
    std::optional<std::string> string() const;
    void setString(std::optional<std::string> text);

private:
    UIPasteboard() = default;
};
