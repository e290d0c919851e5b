/*
 * Keeps one text for the whole process behind a mutex.
 */
#include "app/shell/UIPasteboard.h"

#include <mutex>

namespace {
std::mutex gMutex;
std::optional<std::string> gText;
}  // namespace

UIPasteboard& UIPasteboard::general()
{
    static UIPasteboard board;
    return board;
}

std::optional<std::string> UIPasteboard::string() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    // The copy is made while the lock is held, so a reader on another thread never sees a
    // half-written text.
    return gText;
}

void UIPasteboard::setString(std::optional<std::string> text)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gText = std::move(text);
}
