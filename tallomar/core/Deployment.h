#pragma once

// The hosts this build talks to when no override is set.
namespace tallomar::deployment {

inline constexpr const char* apiBaseURL = "https://api.tallomar.app/v1";
inline constexpr const char* panelBaseURL = "https://tallomar.app";
inline constexpr const char* appIdentifier = "app.tallomar.desktop";
inline constexpr const char* fallbackAppVersion = "0.1.0";

} // namespace tallomar::deployment
