#pragma once

#include "platform/ErrorReporter.h"

#include <QStringList>

namespace platform::sim {

// Keeps every call in `calls` ("start", "setUser <id>", "setUser none",
// "captureError <domain> <code> <description>"); `options` holds what start() was given.
class RecordingErrorReporter final : public ErrorReporter {
public:
    void start(const ErrorReporterOptions& options) override
    {
        this->options = options;
        calls.append("start");
    }
    void setUser(const std::optional<QString>& userId) override
    {
        user = userId;
        calls.append("setUser " + userId.value_or("none"));
    }
    void captureError(const QString& domain, qint64 code, const QString& description) override
    {
        calls.append(QString("captureError %1 %2 %3").arg(domain).arg(code).arg(description));
    }

    ErrorReporterOptions options;
    std::optional<QString> user;
    QStringList calls;
};

} // namespace platform::sim
