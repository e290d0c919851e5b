/*
 * Keeps the texts sent and not yet answered, each with its key and send time. A text leaves the
 * list through an answer or by age, and send() consults the list before it posts.
 */
#include "app/shell/ui/RequestGate.h"

#include <algorithm>

#include "app/shell/GamePost.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

void RequestGate::dropExpired() const
{
    const double now = ui::Now();
    std::erase_if(waiting_, [now](const Waiting& w) { return now - w.sentAt >= kAnswerWaitSeconds; });
}

bool RequestGate::awaiting(const std::string& json) const
{
    dropExpired();
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.json == json; });
}

bool RequestGate::send(GUIManager::GUIID id, const std::string& json)
{
    if (awaiting(json)) {
        DebugLog("[Debug]: screen %d: the same request awaits its answer; not sent again\n", GUIManager::rawValue(id));
        return false;
    }
    if (!PostJsonToGame(id, json))
        return false;
    // Recorded only after a successful post, so a failed one can be tried again at once.
    waiting_.push_back({json, keyOf_ ? keyOf_(json) : std::string(), ui::Now()});
    return true;
}

void RequestGate::answered(const std::string& json)
{
    const std::string key = keyOf_ ? keyOf_(json) : std::string();
    // A request key "ab" is settled by the answer keys "ab" and "abc" but not by "a"; an empty
    // request key is settled by any message.
    std::erase_if(waiting_, [&key](const Waiting& w) { return key.compare(0, w.key.size(), w.key) == 0; });
}
