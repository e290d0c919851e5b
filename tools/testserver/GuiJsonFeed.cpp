/*
 * Turns feed text into entries and sends them as they fall due. Parsing stops at the first
 * unusable line and yields no feed at all, so a feed that exists was read whole. It ends by
 * sorting the indices of the timed entries. Run then serves three sources in turn: live entries
 * against the caller's clock, each client's own walk through the sorted index, and answers to the
 * messages the join script has recorded. AddLive and Run must be given times of the same clock,
 * since a live entry stores its due time on it.
 */
#include "tools/testserver/GuiJsonFeed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "src/core/DebugLog.h"
#include "tools/testserver/Cp1251Text.h"
#include "tools/testserver/DialogCall.h"

namespace {

// Room for a few of the largest calls the transport sends, in hexadecimal.
constexpr size_t kMaxFeedBytes = 16 << 20;

// The screen number of a word, 0 to 255.
bool ParseScreen(const std::string& word, uint16_t* screen)
{
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The empty word needs its own test, as strtol gives 0 for it with end at the terminator. A
    // word such as "12x" is refused because end stops at the x.
    if (word.empty() || *end || value < 0 || value > 255)
        return false;
    *screen = static_cast<uint16_t>(value);
    return true;
}

// The seconds of an `at` entry, 0 to 86400.
bool ParseSeconds(const std::string& word, double* seconds)
{
    char* end = nullptr;
    *seconds = std::strtod(word.c_str(), &end);
    // strtod also reads "nan" and "inf" as numbers; they are refused here. The output has been
    // written even when this returns false, so a caller must drop the entry then.
    return !word.empty() && !*end && std::isfinite(*seconds) && *seconds >= 0 && *seconds <= 86400;
}

}  // namespace

std::optional<GuiJsonFeed> GuiJsonFeed::Load(const std::string& path, std::string* problem)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *problem = "cannot be read";
        return std::nullopt;
    }
    // One byte of room over the limit: a file of exactly kMaxFeedBytes passes, and a longer one
    // shows itself by the extra byte without being read to its end.
    std::string text(kMaxFeedBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read still leaves its byte count in gcount. Without the cut, the zero bytes of the
    // buffer's tail would be parsed as part of the last line.
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxFeedBytes) {
        *problem = "is over 16 MiB";
        return std::nullopt;
    }
    return Parse(text, problem);
}

std::optional<GuiJsonFeed> GuiJsonFeed::Parse(const std::string& text, std::string* problem)
{
    GuiJsonFeed feed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so that the number in a problem matches the line in
        // the file.
        ++number;
        // The file is read in binary, so lines ending in CR LF keep the CR; it would end up in the
        // JSON or in the hex digits.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const auto fail = [&](const std::string& why) {
            *problem = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        // A timed call: "at SECONDS call ID:HEX".
        {
            // Words missing from a short line stay empty, so it fails the comparison below and
            // goes on to the next form.
            std::istringstream words(line);
            std::string at, seconds, call, what, rest;
            words >> at >> seconds >> call >> what;
            if (at == "at" && call == "call") {
                GuiJsonFeedEntry entry;
                entry.line = number;
                if (!(words >> rest).fail())
                    return fail("words after the call's ID:HEX");
                if (!ParseSeconds(seconds, &entry.seconds))
                    return fail("the time is not a number of seconds from 0 to 86400");
                TestServerCall parsed;
                if (!JoinScript::ParseCall(what, &parsed))
                    return fail("the call is not ID:HEX (ID 0 to 255, two hex digits a byte)");
                entry.call = std::move(parsed);
                feed.entries.push_back(std::move(entry));
                continue;
            }
        }
        // A timed dialog: "at SECONDS dialog ID|STYLE|TITLE|FIRST|SECOND|BODY".
        {
            std::istringstream words(line);
            std::string at, seconds, dialog;
            words >> at >> seconds >> dialog;
            if (at == "at" && dialog == "dialog") {
                GuiJsonFeedEntry entry;
                entry.line = number;
                if (!ParseSeconds(seconds, &entry.seconds))
                    return fail("the time is not a number of seconds from 0 to 86400");
                // The first "dialog" is the keyword: the words before it are "at" and a time
                // already found to be a number. One separator is skipped after it; further spaces
                // belong to the dialog's text.
                const size_t from = line.find("dialog") + 6;
                const std::string text = from < line.size() ? line.substr(from + 1) : std::string();
                std::string why;
                std::optional<TestServerCall> parsed = TestServer_ParseDialog(text, &why);
                if (!parsed)
                    return fail("the dialog " + why);
                entry.call = std::move(parsed);
                feed.entries.push_back(std::move(entry));
                continue;
            }
        }
        // The words before "send", then the screen and the JSON after it.
        const size_t send = line.find(" send ");
        // The first " send " splits the line, so the same word inside the JSON does no harm.
        if (send == std::string::npos)
            return fail("no \"send SCREEN JSON\" or \"call ID:HEX\"");
        std::istringstream head(line.substr(0, send));
        std::vector<std::string> words;
        for (std::string w; head >> w;)
            words.push_back(w);
        std::istringstream tail(line.substr(send + 6));
        std::string screenWord;
        tail >> screenWord;
        std::string json;
        std::getline(tail, json);
        // With nothing but blanks left, the search gives npos and the erase empties the string,
        // which the check for missing JSON then catches.
        json.erase(0, json.find_first_not_of(" \t"));

        GuiJsonFeedEntry entry;
        entry.line = number;
        if (!ParseScreen(screenWord, &entry.screen))
            return fail("the screen sent to is not a number from 0 to 255");
        if (json.empty())
            return fail("no JSON to send");
        // Converted while parsing, so that a character that cannot be sent is reported with its
        // line and not found out when the entry is due.
        const std::optional<std::string> encoded = TestServer_Cp1251FromUtf8(json);
        if (!encoded)
            return fail("the JSON has characters without a Windows-1251 form (or is not UTF-8)");
        entry.text = *encoded;
        if (words.size() == 2 && words[0] == "at") {
            if (!ParseSeconds(words[1], &entry.seconds))
                return fail("the time is not a number of seconds from 0 to 86400");
        } else if ((words.size() == 2 || words.size() == 3) && words[0] == "on") {
            entry.timed = false;
            if (!ParseScreen(words[1], &entry.onScreen))
                return fail("the screen answered is not a number from 0 to 255");
            // Kept in UTF-8, unlike the text to send, because Answers looks for it in a text
            // converted to UTF-8.
            if (words.size() == 3)
                entry.word = words[2];
        } else {
            return fail("starts with neither \"at SECONDS\" nor \"on SCREEN [WORD]\"");
        }
        feed.entries.push_back(std::move(entry));
    }
    for (size_t i = 0; i < feed.entries.size(); ++i)
        if (feed.entries[i].timed)
            feed.timed.push_back(i);
    // The sort is stable, so entries of the same time go out in the order of their lines: times 5,
    // 2, 5 give the indices 1, 0, 2.
    std::stable_sort(feed.timed.begin(), feed.timed.end(), [&feed](size_t a, size_t b) {
        return feed.entries[a].seconds < feed.entries[b].seconds;
    });
    return feed;
}

void GuiJsonFeed::Send(JoinScript& join, const PeerAddress& to, const GuiJsonFeedEntry& entry)
{
    if (entry.call) {
        join.SendCalls({*entry.call}, to);
        return;
    }
    join.SendGuiJson(to, entry.screen, entry.text);
    DebugLog("[Debug]: testserver: GUI-JSON for screen %u sent (feed line %d)\n", entry.screen, entry.line);
}

// Parses the line as a feed of its own and moves its entries over. "at 10" given at 100 is due at
// 110 on the caller's clock. An `on` entry goes to the end of the entries, which leaves the
// indices in the timed list valid. A blank or comment line adds nothing and returns true.
bool GuiJsonFeed::AddLive(const std::string& line, double now, std::string* problem)
{
    std::optional<GuiJsonFeed> read = Parse(line, problem);
    if (!read)
        return false;
    for (GuiJsonFeedEntry& entry : read->entries) {
        if (entry.timed) {
            entry.seconds += now;
            live.push_back(std::move(entry));
        } else {
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

void GuiJsonFeed::Run(JoinScript& join, double now)
{
    // The live timed entries go to every client spawned by when they are due.
    for (auto entry = live.begin(); entry != live.end();) {
        if (entry->seconds > now) {
            ++entry;
            continue;
        }
        for (const JoinedClient& joined : join.Clients())
            if (joined.spawned)
                Send(join, joined.address, *entry);
        // Removed once due, whether or not a client was there to get it; one that spawns later is
        // not sent it.
        entry = live.erase(entry);
    }
    for (const JoinedClient& joined : join.Clients()) {
        if (!joined.spawned)
            continue;
        auto known = std::find_if(clients.begin(), clients.end(),
                                  [&](const Client& c) { return c.address == joined.address; });
        if (known == clients.end()) {
            // The client's time runs from the first Run that finds it spawned, not from the spawn
            // call itself.
            clients.push_back({joined.address, now, 0});
            // push_back may move the records, so the iterator is taken anew.
            known = clients.end() - 1;
        }
        // A late Run catches up in order: with entries at 1, 2 and 5 and a client first seen at
        // 100, a Run at 103 sends the first two and leaves the cursor on the third.
        while (known->nextTimed < timed.size() &&
               entries[timed[known->nextTimed]].seconds <= now - known->spawnedAt)
            Send(join, known->address, entries[timed[known->nextTimed++]]);
    }
    const std::vector<ReceivedGuiJson>& all = join.GuiJsonReceived();
    for (; received < all.size(); ++received) {
        const ReceivedGuiJson& message = all[received];
        // A text that cannot be converted is searched as the bytes that came, so entries without a
        // word still answer it.
        const std::string utf8 = TestServer_Utf8FromCp1251(message.text).value_or(message.text);
        for (const GuiJsonFeedEntry* entry : Answers(message.screen, utf8))
            Send(join, message.sender, *entry);
    }
}

// The word is a plain, case-sensitive substring, and several entries may answer one message. The
// pointers lead into the entries and hold until AddLive adds another.
std::vector<const GuiJsonFeedEntry*> GuiJsonFeed::Answers(uint16_t screen, const std::string& utf8) const
{
    std::vector<const GuiJsonFeedEntry*> answers;
    for (const GuiJsonFeedEntry& entry : entries)
        if (!entry.timed && entry.onScreen == screen && (entry.word.empty() || utf8.find(entry.word) != std::string::npos))
            answers.push_back(&entry);
    return answers;
}
