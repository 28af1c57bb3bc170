#pragma once

#include "platform/ErrorReporterOptions.h"

#include <QString>
#include <optional>

namespace platform {

// An error-reporting service: handled errors now, crashes at the next start.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;

    virtual void start(const ErrorReporterOptions& options) = 0;
    // Nullopt clears the user; reports carry the identifier alone.
    virtual void setUser(const std::optional<QString>& userId) = 0;
    virtual void captureError(const QString& domain, qint64 code, const QString& description) = 0;
};

} // namespace platform
