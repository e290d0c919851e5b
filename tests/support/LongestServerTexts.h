#pragma once
// The longest values the server's messages carry in the fields the screens show, for the
// screens' fit checks: what a screen must show whole (or wrap, or shrink no further than
// the least readable size) in every window.

#include <cstdint>
#include <string>
#include <string_view>

namespace longest {

// A nickname: "Nick_Name", 3 to 24 Latin letters, the widest letters there are.
inline const std::string kNick = "Wwwwwwwwwww_Wwwwwwwwwwww";
static_assert(sizeof("Wwwwwwwwwww_Wwwwwwwwwwww") - 1 == 24);
// A count the server keeps in 32 bits (money, wins, points).
inline constexpr int64_t kCount = 2147483647;
inline const std::string kCountText = std::to_string(kCount);

// An advert's text: as long as the editors let a player type (128 characters), in words.
inline const std::string kAdvert =
    "Продам дом в центре города с гаражом на две машины и большим садом. Звоните в любое время, "
    "торг уместен, обмен не предлагать! Це";

// The fit report's lines but those of a label holding text cut at its end on its one line,
// as a nickname no line holds at the least size is (it is never broken).
inline std::string WithoutNickCutAtItsEnd(const std::string& report, const std::string& text)
{
    std::string kept, line;
    for (char ch : report) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        const std::string_view l = line;
        const bool nickCut = l.find(": text cut: Label ") != std::string_view::npos &&
                             l.find("\"" + text + "\" at ") != std::string_view::npos && l.ends_with(")") &&
                             l.find(": wider than its frame (") != std::string_view::npos;
        if (!nickCut)
            kept += line + "\n";
        line.clear();
    }
    return kept + line;
}

}  // namespace longest
