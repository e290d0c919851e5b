/*
 * Holds settings as one ordered JSON object in memory, backed by a file that is read at first use
 * and rewritten whole on a change. The methods that touch the store take the mutex and then call
 * the helpers of Impl, which lock nothing themselves; since the mutex is not recursive, code
 * running under the lock must not call back into the store. Reads go through find and convert the
 * JSON kind they meet to the type asked for. Setting and removing go through put and erase, which
 * undo the change in memory when save fails.
 */
#include "platform/ui/UserDefaults.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/foundation/Folders.h"
#include "src/core/DebugLog.h"

namespace ui {

namespace {
// 16 * 1,048,576 = 16,777,216 bytes. Both load and save compare with >, so a store of exactly this
// size can be written and read back.
constexpr std::uintmax_t kMaxDefaultsFile = 16u << 20;
}

struct UserDefaults::Impl {
    mutable std::mutex mutex;
    std::string path;  // empty until first use
    // Also true after a missing or bad file, so the disk is tried once per path; setStorePath
    // clears it.
    bool loaded = false;
    nlohmann::ordered_json values = nlohmann::ordered_json::object();

    // Fills in the default path on first need and keeps it, so later calls give the same file
    // until setStorePath changes it.
    std::string resolvedPath()
    {
        if (path.empty())
            path = foundation::ApplicationSupportDirectory() + "/UserDefaults.json";
        return path;
    }

    void load()
    {
        if (loaded)
            return;
        // Set before reading: if the file is missing or bad, a later call must not start again and
        // wipe values set since.
        loaded = true;
        values = nlohmann::ordered_json::object();
        std::string p = resolvedPath();
        std::error_code ec;
        if (!std::filesystem::exists(p, ec))
            return;
        auto size = std::filesystem::file_size(p, ec);
        // The size is tested before the file is opened, so that an oversized one is never pulled
        // into memory.
        bool bad = ec || size > kMaxDefaultsFile;
        if (!bad) {
            std::ifstream in(p, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            // The last argument turns exceptions off: a syntax error gives a discarded value. A
            // valid array or number at the top level is refused too, since the store needs keys.
            auto parsed = nlohmann::ordered_json::parse(ss.str(), nullptr, false);
            if (parsed.is_discarded() || !parsed.is_object())
                bad = true;
            else
                values = std::move(parsed);
        }
        if (bad) {
            DebugLog("[Error]: UserDefaults: %s is not a JSON object; starting empty\n", p.c_str());
            // Moved aside because the next save would replace the file and lose what it held.
            std::filesystem::rename(p, p + ".bad", ec);
        }
    }

    // The whole store written through a temporary file; false (logged) when it could not
    // be, or when it would be larger than a load takes: the store never writes what it
    // would refuse to read back.
    bool save()
    {
        const std::string text = values.dump();
        if (text.size() > kMaxDefaultsFile) {
            DebugLog("[Error]: UserDefaults: the store would grow to %zu bytes, past its %ju; the change is not made\n",
                     text.size(), kMaxDefaultsFile);
            return false;
        }
        std::string p = resolvedPath();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
        std::string tmp = p + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << text;
            // Flushed before the test, so that a failure to write the buffered bytes shows in the
            // stream's state. The inner block then closes the file before it is renamed.
            out.flush();
            if (!out) {
                DebugLog("[Error]: UserDefaults: cannot write %s\n", tmp.c_str());
                return false;
            }
        }
        // The rename puts the finished file in place of the old one, so a write that stops halfway
        // spoils the temporary file and not the store.
        std::filesystem::rename(tmp, p, ec);
        if (ec) {
            DebugLog("[Error]: UserDefaults: cannot replace %s\n", p.c_str());
            return false;
        }
        return true;
    }

    // The pointer leads into values: use it under the lock and before the next change.
    const nlohmann::ordered_json* find(const std::string& key)
    {
        load();
        auto it = values.find(key);
        return it == values.end() ? nullptr : &*it;
    }

    // A change that cannot be written is not made: what the store holds is what a next
    // start reads.
    bool put(const std::string& key, nlohmann::ordered_json v)
    {
        load();
        const auto it = values.find(key);
        // Empty means the key was absent, which differs from a key holding JSON null: undoing
        // erases the key in the first case and puts the null back in the second.
        std::optional<nlohmann::ordered_json> old;
        if (it != values.end())
            old = *it;
        values[key] = std::move(v);
        if (save())
            return true;
        if (old)
            values[key] = std::move(*old);
        else
            values.erase(key);
        return false;
    }

    // The predicate runs with the mutex held, so it must not use the store.
    bool erase(const std::function<bool(const std::string&)>& doomed)
    {
        load();
        // The whole object is copied because putting removed entries back one at a time would move
        // them to the end of the order.
        const nlohmann::ordered_json before = values;
        bool any = false;
        for (auto it = values.begin(); it != values.end();) {
            if (doomed(it.key())) {
                it = values.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        // When nothing matched, the result is true and the file is not touched.
        if (!any || save())
            return true;
        values = before;
        return false;
    }
};

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults d;
    return d;
}

void UserDefaults::setStorePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // An empty path is not loaded here: the first access resolves the default and reads it.
    impl_->path = path;
    impl_->loaded = false;
    if (!path.empty())
        impl_->load();
}

std::string UserDefaults::storePath() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->resolvedPath();
}

bool UserDefaults::hasKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->find(key) != nullptr;
}

// Declares a local named lock that holds the mutex until the method returns, conversions included.
#define UD_LOCK std::lock_guard<std::mutex> lock(impl_->mutex)

// The overload decides the JSON kind stored (integer, float, boolean, string or array), and the
// getters branch on that kind.
bool UserDefaults::set(const std::string& key, int64_t v) { UD_LOCK; return impl_->put(key, v); }
bool UserDefaults::set(const std::string& key, double v) { UD_LOCK; return impl_->put(key, v); }
bool UserDefaults::set(const std::string& key, bool v) { UD_LOCK; return impl_->put(key, v); }
bool UserDefaults::set(const std::string& key, const std::string& v) { UD_LOCK; return impl_->put(key, v); }
bool UserDefaults::set(const std::string& key, const std::vector<int64_t>& v) { UD_LOCK; return impl_->put(key, v); }
bool UserDefaults::set(const std::string& key, const std::vector<std::string>& v) { UD_LOCK; return impl_->put(key, v); }

bool UserDefaults::setJSON(const std::string& key, const std::string& text)
{
    // Parsed before locking, as it needs nothing shared. A JSON null is accepted: hasKey then
    // finds the key, while integer gives 0 and string gives none.
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return false;
    UD_LOCK;
    return impl_->put(key, std::move(parsed));
}

bool UserDefaults::removeObject(const std::string& key)
{
    UD_LOCK;
    return impl_->erase([&key](const std::string& k) { return k == key; });
}

bool UserDefaults::removeObjects(const std::function<bool(const std::string& key)>& doomed)
{
    UD_LOCK;
    return impl_->erase(doomed);
}

void UserDefaults::reset()
{
    UD_LOCK;
    // Loading first moves a bad file aside before the save replaces it, and marks the store loaded
    // so that a later read does not bring old values back.
    impl_->load();
    impl_->values = nlohmann::ordered_json::object();
    impl_->save();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    UD_LOCK;
    auto* v = impl_->find(key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return v->get<std::string>();
    if (v->is_number_integer())
        return std::to_string(v->get<int64_t>());
    // Floats keep their JSON form: 2.5 gives "2.5" and 3.0 gives "3.0".
    if (v->is_number())
        return v->dump();
    return std::nullopt;
}

namespace {

// A stored number beyond the integer's range saturates (a plain cast would be undefined).
int64_t DefaultsSaturatedInteger(double d)
{
    if (std::isnan(d))
        return 0;
    // As a double this constant rounds up to 2^63, the first value that does not fit, hence >= and
    // not >.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

}  // namespace

int64_t UserDefaults::integer(const std::string& key) const
{
    UD_LOCK;
    auto* v = impl_->find(key);
    if (!v)
        return 0;
    if (v->is_boolean())
        return v->get<bool>() ? 1 : 0;
    if (v->is_number_integer())
        return v->get<int64_t>();
    if (v->is_number())
        return DefaultsSaturatedInteger(v->get<double>());
    // Reads the leading number and ignores the rest: "12abc" gives 12, "abc" gives 0.
    if (v->is_string())
        return std::strtoll(v->get<std::string>().c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::doubleValue(const std::string& key) const
{
    UD_LOCK;
    auto* v = impl_->find(key);
    if (!v)
        return 0;
    if (v->is_boolean())
        return v->get<bool>() ? 1 : 0;
    if (v->is_number())
        return v->get<double>();
    if (v->is_string())
        return std::strtod(v->get<std::string>().c_str(), nullptr);
    return 0;
}

bool UserDefaults::boolValue(const std::string& key) const
{
    UD_LOCK;
    auto* v = impl_->find(key);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() != 0;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        // One character decides, after blanks and one sign: " -5" looks at 5 and is true, "+0" is
        // false, and a lone "-" is taken as 0.
        size_t i = s.find_first_not_of(" \t\n");
        if (i == std::string::npos)
            return false;
        char c = s[i];
        if (c == '+' || c == '-')
            c = i + 1 < s.size() ? s[i + 1] : '0';
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

std::optional<std::vector<int64_t>> UserDefaults::integerArray(const std::string& key) const
{
    UD_LOCK;
    auto* v = impl_->find(key);
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<int64_t> out;
    for (auto& e : *v) {
        // One element of another kind, a float such as 5.0 included, rejects the whole array; an
        // empty array gives an empty vector and not none.
        if (!e.is_number_integer())
            return std::nullopt;
        out.push_back(e.get<int64_t>());
    }
    return out;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const
{
    UD_LOCK;
    auto* v = impl_->find(key);
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    for (auto& e : *v) {
        if (!e.is_string())
            return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::string> UserDefaults::jsonValue(const std::string& key) const
{
    UD_LOCK;
    auto* v = impl_->find(key);
    if (!v)
        return std::nullopt;
    // A string comes back quoted and escaped, unlike from string().
    return v->dump();
}

std::vector<std::string> UserDefaults::keys() const
{
    UD_LOCK;
    impl_->load();
    std::vector<std::string> out;
    // Keys come in the order in which they were first stored, since the object is an ordered one.
    for (auto it = impl_->values.begin(); it != impl_->values.end(); ++it)
        out.push_back(it.key());
    return out;
}

}  // namespace ui
