#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace platform::native {

// One prompt of the Secret Service: the service asks the user through the desktop's own
// dialog and says when the user has answered. A service that leaves the bus before it answers
// has dismissed the prompt.
class SecretServicePrompt final : public QObject {
    Q_OBJECT
public:
    SecretServicePrompt(QDBusConnection bus, QDBusObjectPath path);

    // Shows the prompt and waits for the user: true when the user went through with it.
    QCoro::Task<bool> answer();

Q_SIGNALS:
    void answered(bool completed);

private Q_SLOTS:
    void completed(bool dismissed, const QDBusVariant& result);

private:
    void finish(bool completed);

    QDBusConnection bus_;
    QDBusObjectPath path_;
    QDBusServiceWatcher serviceWatcher_;
    std::optional<bool> answer_;
};

} // namespace platform::native
