#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace platform {

// The desktop's notification service. A notification is posted under an identifier of the
// caller's; posting the same identifier again replaces the earlier one. Main thread only.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    struct Notification {
        QString identifier;
        QString title;
        QString body;
        QString picturePath; // a local file; empty for none
        bool defaultSound = true;
        // The click's name where the desktop shows it as a button (some treat a click on the
        // notification itself as closing it); empty for none.
        QString actionTitle{};
    };

    struct Permission {
        enum class Answer { granted, denied, failed };
        Answer answer = Answer::failed;
        QString error; // why the request failed
    };

    using QObject::QObject;
    ~NotificationCenter() override;

    virtual QCoro::Task<Permission> requestPermission() = 0;
    // Nothing when the service took it, else the service's reason.
    virtual QCoro::Task<std::optional<QString>> post(Notification notification) = 0;

Q_SIGNALS:
    // The user clicked a notification that this process posted. Clicks on anything else, or
    // reported by anyone but the service, are never passed on.
    void clicked(const QString& identifier);
};

} // namespace platform
