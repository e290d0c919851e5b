#pragma once
// Requests whose answers a screen awaits. A request that is still awaiting its answer is
// not sent again, identical, by a second tap: the server answers each request once, and
// two identical requests in flight would act twice (a second promotion, a second
// purchase). An answer settles the requests it answers; a request whose answer never
// comes stops blocking after kAnswerWaitSeconds, so a lost answer never locks a button.
// UI thread only.

#include <functional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"

class RequestGate {
public:
    static constexpr double kAnswerWaitSeconds = 5;
    // The answer key of a message, sent or received: a request is settled by every answer
    // whose key begins with the request's key.
    using KeyOf = std::function<std::string(const std::string& json)>;

    explicit RequestGate(KeyOf keyOf) : keyOf_(std::move(keyOf)) {}

    // Sends the text on the id unless the same text awaits its answer (one log line).
    // True when it went out.
    bool send(GUIManager::GUIID id, const std::string& json);
    // A message of the server arrived: settles the requests it answers.
    void answered(const std::string& json);
    bool awaiting(const std::string& json) const;

private:
    struct Waiting {
        std::string json, key;
        double sentAt = 0;
    };
    void dropExpired() const;
    KeyOf keyOf_;
    mutable std::vector<Waiting> waiting_;
};
