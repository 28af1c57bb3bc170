#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace platform::native {

// The copy claim's face on the session bus: the copy holding the claim owns a well-known name
// there and answers org.freedesktop.Application.Activate, the desktop's usual call for an
// application to come forward, on the path the name spells; a start hands over by that call.
// The claim itself is the lock (LockCopyClaim), which copies on different buses, or none,
// share. The session bus admits only its own user, so every caller is one.
class BusCopyClaim final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    BusCopyClaim(QDBusConnection bus, QString name);
    // Lets the name go, or leaves the queue for it.
    ~BusCopyClaim() override;

    // For the copy holding the claim: answers under the name, at once or as soon as the copy
    // that held it before (still ending) lets it go.
    bool publish();
    // True only when the name's owner took the hand-over: a refusal, an error or no answer
    // within the timeout is not one.
    bool handOver();

    QString objectPath() const;

    static constexpr int handOverTimeoutMs = 500;

    // Asked as a call comes: whether the hand-over is taken; else the call is refused.
    std::function<bool()> takesHandOver;
    // Runs after a taken hand-over has been answered.
    std::function<void()> onHandOver;

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);

private:
    QDBusConnection bus_;
    QString name_;
    bool published_ = false;
};

} // namespace platform::native
