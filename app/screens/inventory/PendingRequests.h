// The moves the inventory, trade and storage screens asked the server for and whose answers
// have not come yet. The server answers each request in turn, so an answer belongs to the
// oldest request of its kind, whatever the player has picked since: each request keeps
// its own item, slots and amount instead of reading them back from the picks.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

#include "src/core/DebugLog.h"

namespace inventory {

template <class Request>
class PendingRequests {
public:
    // More unanswered requests of one kind than this is no player's pace: a further one
    // is not sent.
    static constexpr std::size_t kMaxPending = 16;

    // True (one log line) when no further request of this kind may be sent now.
    bool full(const char* area) const
    {
        if (queue_.size() < kMaxPending)
            return false;
        DebugLog("%s %zu requests wait for their answers: this one is not sent\n", area, queue_.size());
        return true;
    }
    void push(Request r)
    {
        if (queue_.size() < kMaxPending)
            queue_.push_back(std::move(r));
    }
    // The request the next answer of this kind answers; none when nothing waits.
    std::optional<Request> take()
    {
        if (queue_.empty())
            return std::nullopt;
        Request r = std::move(queue_.front());
        queue_.pop_front();
        return r;
    }
    void clear() { queue_.clear(); }
    std::size_t size() const { return queue_.size(); }

private:
    std::deque<Request> queue_;
};

}  // namespace inventory
