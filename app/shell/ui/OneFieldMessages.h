#pragma once
// The one-field message models many screens share: {"t":n} and {"r":n}.

#include <cstdint>
#include <optional>
#include <string>

struct T {
    int64_t t = 0;
    std::string encode() const;
    // None unless the text is an object with an integer "t".
    static std::optional<T> decode(const std::string& json);
};

struct R {
    int64_t r = 0;
    std::string encode() const;
    // None unless the text is an object with an integer "r".
    static std::optional<R> decode(const std::string& json);
};
