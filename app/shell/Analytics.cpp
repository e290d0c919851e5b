/*
 * Holds two process-wide flags, for crash reports and for usage analytics, and writes their
 * changes to the local log. The flags are atomic, so reading them from another thread is no data
 * race.
 */
#include "app/shell/Analytics.h"

#include <atomic>
#include <cctype>

#include "src/core/DebugLog.h"

namespace {
std::atomic<bool> gCrashConfigured{false};
std::atomic<bool> gAnalyticsActive{false};
}  // namespace

namespace CrashReporting {

void configure()
{
    gCrashConfigured = true;
    DebugLog("[Debug]: crash reports: kept in the local log\n");
}

bool isConfigured() { return gCrashConfigured; }

}  // namespace CrashReporting

namespace UsageAnalytics {

bool isValidApiKey(std::string_view key)
{
    if (key.size() != 36)
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put hyphens at 8, 13, 18 and 23: 32 digits and 4
        // hyphens make 36.
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? key[i] != '-' : !std::isxdigit(static_cast<unsigned char>(key[i])))
            return false;
    }
    return true;
}

void activate(const std::string& apiKey)
{
    if (!isValidApiKey(apiKey)) {
        // A bad key also switches off analytics that an earlier call had activated.
        gAnalyticsActive = false;
        DebugLog("[Debug]: usage analytics off: no valid key in the setting \"%s\"\n", kApiKeyDefault);
        return;
    }
    gAnalyticsActive = true;
    DebugLog("[Debug]: usage analytics active (local log only)\n");
}

bool isActive() { return gAnalyticsActive; }

}  // namespace UsageAnalytics
