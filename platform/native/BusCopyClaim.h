#pragma once

#include "platform/CopyClaim.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform::native {

// The claim as a well-known name on the session bus, which the bus gives to one connection at
// a time and takes back when it closes. The holder answers the desktop's usual call for an
// application to come forward, org.freedesktop.Application.Activate, on the path the name
// spells. The session bus admits only its own user, so every caller is one.
class BusCopyClaim final : public QObject, public CopyClaim {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    BusCopyClaim(QDBusConnection bus, QString name);
    // Lets the name go, or leaves the queue for it.
    ~BusCopyClaim() override;

    Outcome claim() override;
    Outcome takeOver(double seconds) override;

    QString objectPath() const;

    // A holder that does not answer at once is taken to be there all the same.
    static constexpr int handOverTimeoutMs = 500;

public Q_SLOTS:
    // Answered at once; the hand-over runs after the answer.
    void Activate(const QVariantMap& platformData);

private:
    bool publish();
    bool holdsName() const;
    // False only when the name had no owner any more.
    bool handOver();

    QDBusConnection bus_;
    QString name_;
    bool published_ = false;
};

} // namespace platform::native
