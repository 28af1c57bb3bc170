#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
class NotificationCenter;
} // namespace platform

namespace tallomar {

class Assets;

// The two notices the user gets outside the app, and what their clicks do. Each notice asks
// for permission first; failures only write an "[aviso] " line. Main thread only.
class Notifier final : public QObject {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString body;
        QString actionTitle{}; // the click's, where the desktop draws it as a button
    };

    // Pictures are copied into `pictureDirectory` (one copy each, reused) before they are
    // handed to the centre, so a notice keeps its picture while the application folder is
    // replaced.
    Notifier(platform::NotificationCenter& center, const platform::Defaults& defaults, const Assets& assets,
             QString pictureDirectory, QObject* parent = nullptr);

    // A click on the session-expiry notice.
    std::function<void()> onReconnect;
    // A click on the payout notice, with the dashboard page to open.
    std::function<void(const QString& page)> openDashboard;

    // Nothing when the user switched payout notices off.
    void reachedPayout(bool payoutsEnabled);
    void sessionExpiring(qint64 days);
    QCoro::Task<bool> requestPermission();

    // "payoutNoticeEnabled": on unless stored as the Boolean false.
    static bool payoutEnabled(const platform::Defaults& defaults);
    static Content payoutContent(bool payoutsEnabled);

private:
    QCoro::Task<> send(QString identifier, Content content, std::optional<QUrl> picture);
    // The path of the copy of `picture`; nothing when it cannot be copied.
    std::optional<QString> attachment(const QUrl& picture) const;
    void clicked(const QString& identifier);

    platform::NotificationCenter& center_;
    const platform::Defaults& defaults_;
    const Assets& assets_;
    QString pictureDirectory_;
};

} // namespace tallomar
