/*
 * Turns captured errors, the crash report of the last run and recent log messages into JSON files,
 * and posts those files over HTTP. Errors and crash reports take the same path: the before-send
 * hook, an atomic write, a trim of the folder, then a post of what the folder holds. The folder is
 * thus the queue, and a file leaves it after a 2xx answer or when the trim finds too many. The
 * mutex guards the environment, release, user and breadcrumbs; errors captured before start are
 * dropped.
 */
#include "platform/native/HttpErrorReporter.h"

#include "platform/AtomicWrite.h"
#include "platform/Clock.h"
#include "platform/StoredFile.h"
#include "platform/StoredJson.h"
#include "platform/UnreadableFile.h"
#include "platform/native/CapturedStack.h"
#include "platform/native/CrashHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUuid>

#include <atomic>

namespace platform::native {
namespace {

std::atomic<HttpErrorReporter*> logReceiver{nullptr};
QtMessageHandler previousMessageHandler = nullptr;

QString newEventId() { return QUuid::createUuid().toString(QUuid::Id128); }

// A report's file is named after its id, so only the id's own form may become a name: an id
// read from disk or changed by the before-send hook could otherwise point anywhere.
bool isEventId(const QString& id)
{
    // "\z" and not "$", which would also let an id with a trailing newline through.
    static const QRegularExpression hexadecimal(QStringLiteral("^[0-9a-fA-F]{32}\\z"));
    return hexadecimal.match(id).hasMatch();
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fatal";
    }
    return "info";
}

} // namespace

HttpErrorReporter::HttpErrorReporter(QNetworkAccessManager& network, const Clock& clock, QString reportsDirectory)
    : network_(network), clock_(clock), directory_(std::move(reportsDirectory))
{
    HttpErrorReporter* none = nullptr;
    // Only the first living reporter takes the message handler; one made while the slot is filled
    // records no breadcrumbs.
    if (logReceiver.compare_exchange_strong(none, this))
        previousMessageHandler = qInstallMessageHandler(&HttpErrorReporter::onMessage);
}

HttpErrorReporter::~HttpErrorReporter()
{
    HttpErrorReporter* self = this;
    if (logReceiver.compare_exchange_strong(self, nullptr))
        qInstallMessageHandler(previousMessageHandler);
    // The handler's callback reads the mutex, the texts and the breadcrumbs, which are declared
    // after it and would be destroyed before it if this were left to the members' own order.
    crashHandler_.reset();
    for (QNetworkReply* reply : context_.findChildren<QNetworkReply*>()) {
        // abort() emits finished at once, which would run the lambda from send() in the middle of
        // destruction. Cut off first, the reply leaves its file in place for the next start.
        reply->disconnect(&context_);
        reply->abort();
    }
}

QString HttpErrorReporter::crashReportPath() const { return directory_ + "/crash.report"; }

void HttpErrorReporter::start(const ErrorReporterOptions& options)
{
    if (started_)
        return;
    started_ = true;
    {
        // Held for these two fields only: the qWarning below comes back through recordBreadcrumb,
        // which takes the same lock.
        std::lock_guard lock(mutex_);
        environment_ = options.environment;
        release_ = options.release;
    }
    beforeSend_ = options.beforeSend;
    dsn_.reset();
    if (!options.dsn.isEmpty()) {
        dsn_ = ReportDsn::parse(options.dsn);
        if (!dsn_)
            qWarning("error reports: the DSN is not usable; reports stay on disk");
    }
    QDir().mkpath(directory_);

    // The hook and the folder must be ready here, since store() uses both. The old crash report is
    // taken before the crash handler is given the same path, and before sendStored() so that it
    // goes out in this start.
    takeCrashReport();
    if (options.reportUncaughtExceptions)
        crashHandler_ = std::make_unique<CrashHandler>(crashReportPath(),
                                                       [this](bool crashing) { return baseEvent(crashing); });
    sendStored();
}

void HttpErrorReporter::setUser(const std::optional<QString>& userId)
{
    {
        std::lock_guard lock(mutex_);
        userId_ = userId;
    }
    // Outside the lock, because the handler's callback is baseEvent, which takes the same
    // non-recursive mutex.
    if (crashHandler_)
        crashHandler_->refresh();
}

void HttpErrorReporter::captureError(const QString& domain, qint64 code, const QString& description)
{
    if (!started_)
        return;
    ErrorEvent event = baseEvent(false);
    event.level = "error";
    const CapturedStack stack = CapturedStack::ofCurrentThread();
    ErrorEvent::Exception exception;
    exception.type = domain;
    exception.value = description;
    exception.code = code;
    exception.mechanism = "handled";
    exception.stackTrace = stack.trace;
    event.exceptions = {exception};
    event.debugImages = stack.images;
    store(std::move(event));
    sendStored();
}

ErrorEvent HttpErrorReporter::baseEvent(bool crashing) const
{
    ErrorEvent event;
    event.eventId = newEventId();
    event.timestamp = clock_.now().toUTC();
    event.level = "error";
    // A dying thread may itself hold the lock; it waits a little, then goes without.
    std::unique_lock lock(mutex_, std::defer_lock);
    // After 200 ms without the lock, a crash event goes out with only its id, time and level.
    if (!crashing)
        lock.lock();
    else if (!lock.try_lock_for(std::chrono::milliseconds(200)))
        return event;
    event.environment = environment_;
    event.release = release_;
    event.userId = userId_;
    event.breadcrumbs = breadcrumbs_;
    return event;
}

void HttpErrorReporter::takeCrashReport()
{
    const StoredFile file = StoredFile::read(crashReportPath());
    if (file.state == StoredFile::State::unopened)
        return;
    // Read while the file still exists; it stands in when the report carries no valid time of its
    // own.
    const QDateTime written = QFileInfo(crashReportPath()).lastModified().toUTC();
    const std::optional<nlohmann::json> document = StoredJson::parse(file.bytes);
    auto event = document ? ErrorEvent::fromJson(*document) : std::nullopt;
    if (event) {
        if (!event->timestamp.isValid())
            event->timestamp = written;
        store(std::move(*event));
    } else {
        qWarning("error reports: the crash report left by the last run is unreadable");
    }
    // Removed even when unreadable, or the same file would bring the warning again at every start.
    QFile::remove(crashReportPath());
}

void HttpErrorReporter::store(ErrorEvent event)
{
    // The hook gets the event by reference, so what it changes or blanks is what reaches the disk
    // and the network.
    if (beforeSend_)
        beforeSend_(event);
    if (!isEventId(event.eventId)) {
        qWarning("error reports: dropped a report whose id is not an event id");
        return;
    }
    if (writeAtomically(directory_ + "/" + event.eventId + ".json", event.toJson().dump()))
        dropOldReports();
}

void HttpErrorReporter::dropOldReports()
{
    // Sorted newest first, so the entries from index 50 on are the oldest: of 53 files the last
    // three go.
    const QFileInfoList reports = QDir(directory_).entryInfoList({"*.json"}, QDir::Files, QDir::Time);
    for (qsizetype i = maxStoredReports; i < reports.size(); ++i)
        QFile::remove(reports[i].absoluteFilePath());
}

void HttpErrorReporter::sendStored()
{
    if (!dsn_)
        return;
    const QFileInfoList reports = QDir(directory_).entryInfoList({"*.json"}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& report : reports) {
        // An error captured while earlier posts still run comes through here again; sending_ keeps
        // their files from being posted twice.
        if (!sending_.contains(report.absoluteFilePath()))
            send(report.absoluteFilePath());
    }
}

void HttpErrorReporter::send(const QString& path)
{
    const StoredFile file = StoredFile::read(path);
    if (file.state == StoredFile::State::tooLarge) {
        // Not one of ours: out of the folder's list, so that it is not read again.
        keepUnreadableFile(path, clock_.now());
        return;
    }
    if (file.state == StoredFile::State::unopened)
        return;
    QNetworkRequest request(dsn_->reportsEndpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("X-Report-Key", dsn_->publicKey.toUtf8());
    // Redirects are followed only within the same origin, so the key header is not carried to
    // another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Fifteen seconds without data moving end the post with an error, which also frees the path
    // for another try.
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network_.post(request, file.bytes);
    // The destructor finds the replies still running as children of context_.
    reply->setParent(&context_);
    sending_.insert(path);
    QObject::connect(reply, &QNetworkReply::finished, &context_, [this, reply, path] {
        reply->deleteLater();
        // Taken out on failure too, so that a later sendStored() picks the file up again.
        sending_.remove(path);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without any HTTP answer the status is 0, and a redirect that was not followed is no 2xx;
        // both keep the file.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            QFile::remove(path);
        else
            qWarning("error reports: sending failed (status %d); kept for the next start", status);
    });
}

void HttpErrorReporter::recordBreadcrumb(QtMsgType type, const QString& message)
{
    ErrorEvent::Breadcrumb crumb{clock_.now().toUTC(), levelName(type), message};
    // Nothing may be logged while this lock is held: onMessage would come back here on the same
    // thread and wait for itself.
    std::lock_guard lock(mutex_);
    breadcrumbs_.append(std::move(crumb));
    // The oldest goes first: the 51st message pushes out the first.
    while (breadcrumbs_.size() > maxBreadcrumbs)
        breadcrumbs_.removeFirst();
}

void HttpErrorReporter::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (HttpErrorReporter* receiver = logReceiver)
        receiver->recordBreadcrumb(type, message);
    // Messages still reach the handler that was there before, so the usual log output goes on.
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

} // namespace platform::native
