#pragma once
// Crash reporting and usage analytics, kept on this machine: both write to the log and
// send nothing anywhere. The analytics key is a setting (user default
// "AnalyticsAPIKey"), never built in, and never written to the log.

#include <string>
#include <string_view>

namespace CrashReporting {
// Once at start-up, before the launcher.
void configure();
bool isConfigured();
}  // namespace CrashReporting

namespace UsageAnalytics {
inline constexpr const char* kApiKeyDefault = "AnalyticsAPIKey";
// The key's form: 8-4-4-4-12 hexadecimal digits with hyphens.
bool isValidApiKey(std::string_view key);
// Activates with the key; an absent or malformed key leaves analytics off (logged).
void activate(const std::string& apiKey);
bool isActive();
}  // namespace UsageAnalytics
