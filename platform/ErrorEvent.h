#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

namespace platform {

// One report as the error-reporting service receives it. Absent parts stay absent on the wire.
struct ErrorEvent {
    struct Frame {
        std::optional<QString> function;
        std::optional<QString> fileName;
        std::optional<QString> package; // the binary image the frame belongs to
        std::optional<quint64> instructionAddress;
    };
    struct StackTrace {
        QList<Frame> frames; // innermost first
    };
    struct Exception {
        QString type;
        std::optional<QString> value;
        std::optional<qint64> code;
        QString mechanism; // "handled", "uncaught exception", "signal"
        std::optional<StackTrace> stackTrace;
    };
    struct Thread {
        QString id;
        std::optional<StackTrace> stackTrace;
    };
    struct DebugImage {
        std::optional<QString> codeFile;
        std::optional<quint64> imageAddress;
    };
    struct Request {
        std::optional<QString> url;
        std::optional<QString> queryString;
    };
    struct Breadcrumb {
        QDateTime timestamp;
        QString level;
        QString message;
    };

    QString eventId;
    QDateTime timestamp;
    QString level; // "error" or "fatal"
    QString environment;
    QString release;
    std::optional<QString> userId;
    QList<Exception> exceptions;
    QList<Thread> threads;
    std::optional<StackTrace> stackTrace;
    QList<DebugImage> debugImages;
    std::optional<Request> request;
    QList<Breadcrumb> breadcrumbs;

    nlohmann::json toJson() const;
    // Nullopt when the document is not an event (missing id or a part of the wrong type).
    static std::optional<ErrorEvent> fromJson(const nlohmann::json& document);
};

} // namespace platform
