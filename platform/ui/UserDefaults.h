#pragma once
// User defaults: the app's small persisted settings, one JSON object in a file in the
// app's data folder, written through on every change. Reads convert between numbers,
// booleans and strings as the platform's defaults do. Any thread.
//
// A change is made only when it is written: a write that fails, or that would make the
// file larger than a load takes (16 MiB), leaves the store as it was and returns false
// (one log line), so the store never writes what the next start would refuse.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class UserDefaults {
public:
    static UserDefaults& standard();

    // The file; empty restores the default (ApplicationSupportDirectory()/UserDefaults.json).
    // Loads it at once; an unreadable or corrupt file is logged, kept aside as ".bad" and
    // the defaults start empty.
    void setStorePath(const std::string& path);
    std::string storePath() const;

    bool hasKey(const std::string& key) const;
    // Each change: true once it is written.
    bool set(const std::string& key, int64_t value);
    bool set(const std::string& key, int value) { return set(key, (int64_t)value); }
    bool set(const std::string& key, double value);
    bool set(const std::string& key, bool value);
    bool set(const std::string& key, const std::string& value);
    bool set(const std::string& key, const char* value) { return set(key, std::string(value ? value : "")); }
    bool set(const std::string& key, const std::vector<int64_t>& value);
    bool set(const std::string& key, const std::vector<std::string>& value);
    // Any JSON value given as text; false (and nothing stored) when the text is not JSON.
    bool setJSON(const std::string& key, const std::string& jsonText);
    bool removeObject(const std::string& key);
    // Every key `doomed` picks, in one write.
    bool removeObjects(const std::function<bool(const std::string& key)>& doomed);

    // A string, or a number written as text; none for other kinds or an absent key.
    std::optional<std::string> string(const std::string& key) const;
    // Numbers (truncated), booleans (0/1) and strings with a leading number; 0 otherwise.
    int64_t integer(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    // Numbers other than 0, true, and strings starting with Y, y, T, t or 1-9.
    bool boolValue(const std::string& key) const;
    // Only when every element has the right kind.
    std::optional<std::vector<int64_t>> integerArray(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    // The stored value as JSON text.
    std::optional<std::string> jsonValue(const std::string& key) const;
    std::vector<std::string> keys() const;
    // Drops every key (and writes the empty object).
    void reset();

    struct Impl;

private:
    UserDefaults();
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
