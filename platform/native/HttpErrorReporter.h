#pragma once

#include "platform/ErrorReporter.h"
#include "platform/ReportDsn.h"

#include <QObject>
#include <QSet>
#include <memory>
#include <mutex>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {
class Clock;
}

namespace platform::native {

class CrashHandler;

// Every report is written to `reportsDirectory` (after the before-send hook) and posted as
// JSON to the endpoint the DSN names, the public key in the "X-Report-Key" header; a sent
// report is removed, an unsent one is tried again at the next start. Without a usable DSN the
// reports stay on disk. Log messages since construction (the latest ones) travel with each
// report as breadcrumbs.
class HttpErrorReporter final : public ErrorReporter {
public:
    static constexpr int maxStoredReports = 50;
    static constexpr int maxBreadcrumbs = 50;

    HttpErrorReporter(QNetworkAccessManager& network, const Clock& clock, QString reportsDirectory);
    ~HttpErrorReporter() override;

    void start(const ErrorReporterOptions& options) override;
    void setUser(const std::optional<QString>& userId) override;
    void captureError(const QString& domain, qint64 code, const QString& description) override;

    // Where a crash is written while the process dies.
    QString crashReportPath() const;

private:
    ErrorEvent baseEvent(bool crashing) const;
    void takeCrashReport();
    void store(ErrorEvent event);
    void dropOldReports();
    void sendStored();
    void send(const QString& path);
    void recordBreadcrumb(QtMsgType type, const QString& message);
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QNetworkAccessManager& network_;
    const Clock& clock_;
    QString directory_;
    std::optional<ReportDsn> dsn_;
    std::function<void(ErrorEvent&)> beforeSend_;
    std::unique_ptr<CrashHandler> crashHandler_;
    QSet<QString> sending_;
    QObject context_;
    bool started_ = false;

    // Read by the log and crash handlers, which may run on other threads.
    mutable std::timed_mutex mutex_;
    QString environment_;
    QString release_;
    std::optional<QString> userId_;
    QList<ErrorEvent::Breadcrumb> breadcrumbs_;
};

} // namespace platform::native
