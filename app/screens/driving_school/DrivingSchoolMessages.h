#pragma once
// The driving school's messages on screen 37. The server opens the school with the cards'
// availability and prices, lets a lesson (t 1) and the exam (t 2) start with "s" 1, names
// each question from the built-in bank (t 3) and sends the result (t 4). The client asks
// for a licence, starts the exam, answers, reports the time out, leaves the result (t 5)
// or closes (t 0). A record that does not read is one log line and changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"

namespace drivingschool {

inline constexpr GUIManager::GUIID kSchoolId = GUIManager::GUIID::DIALOG_DRIVING_SCHOOL;

// The opening data: per card, availability (0 not enough money, 1 choosable, 2 held) and price.
struct OutputModelAS {
    std::vector<int64_t> a, p;
    static std::optional<OutputModelAS> decode(const std::string& json);
};

// The player asks to start the licence of card `s`.
struct MainModelAS {
    int64_t t = 1;
    int64_t s = 0;
    std::string encode() const;
};

// The server's go-ahead: 1 lets the step start.
struct S {
    std::optional<int64_t> s;
    static std::optional<S> decode(const std::string& json);
};

// The exam's number of questions.
struct AmountAnswers {
    int64_t q = 0;
    static std::optional<AmountAnswers> decode(const std::string& json);
};

// One question: `b` its number in the bank (from 1), `cq` its ordinal in this exam, `a`
// the questions answered right so far.
struct AnswersAS {
    int64_t a = 0, b = 0, cq = 0, t = 0;
    static std::optional<AnswersAS> decode(const std::string& json);
};

// The client's answer (t 3, `cq` the answer's position from 0, no `s`) or the server's
// result (t 4, `cq` the right answers, `s` 0 failed, anything else passed).
struct AnswersRequest {
    int64_t t = 0, cq = 0;
    std::optional<int64_t> s;
    std::string encode() const;
    static std::optional<AnswersRequest> decode(const std::string& json);
};

// Posts the text to the game on screen 37.
void Send(const std::string& json);
// Sends {"t":n} and, for the close (0) and the result seen (5), closes the school.
void SendAction(int64_t t);

}  // namespace drivingschool
