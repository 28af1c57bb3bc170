#include "platform/native/BusCopyClaim.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QPointer>

namespace platform::native {

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

} // namespace

BusCopyClaim::BusCopyClaim(QDBusConnection bus, QString name) : bus_(std::move(bus)), name_(std::move(name)) {}

BusCopyClaim::~BusCopyClaim()
{
    if (!published_)
        return;
    bus_.unregisterService(name_);
    bus_.unregisterObject(objectPath());
}

QString BusCopyClaim::objectPath() const
{
    return '/' + QString(name_).replace('.', '/');
}

bool BusCopyClaim::publish()
{
    // Before the name: a call that comes the moment the name is ours finds the object.
    published_ = published_ || bus_.registerObject(objectPath(), this, QDBusConnection::ExportAllSlots);
    return published_;
}

bool BusCopyClaim::holdsName() const
{
    return bus_.interface()->serviceOwner(name_).value() == bus_.baseService();
}

CopyClaim::Outcome BusCopyClaim::claim()
{
    if (!bus_.isConnected() || !publish())
        return Outcome::unavailable;
    // Once more when the holder went between the two calls.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto registered = bus_.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                                                  QDBusConnectionInterface::DontAllowReplacement);
        if (!registered.isValid())
            return Outcome::unavailable;
        if (registered.value() == QDBusConnectionInterface::ServiceRegistered)
            return Outcome::claimed;
        if (handOver())
            return Outcome::handedOver;
    }
    return Outcome::handedOver;
}

CopyClaim::Outcome BusCopyClaim::takeOver(double seconds)
{
    if (!bus_.isConnected() || !publish())
        return Outcome::unavailable;
    // In the bus's queue for the name, which passes it on the moment the holder's connection closes.
    const auto registered = bus_.interface()->registerService(name_, QDBusConnectionInterface::QueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
    if (!registered.isValid())
        return Outcome::unavailable;
    if (registered.value() == QDBusConnectionInterface::ServiceRegistered || waitUntil([this] { return holdsName(); }, seconds))
        return Outcome::claimed;
    bus_.unregisterService(name_);
    return claim();
}

bool BusCopyClaim::handOver()
{
    QDBusMessage call = QDBusMessage::createMethodCall(name_, objectPath(), applicationInterface, "Activate");
    call << QVariantMap();
    // Not Block: a holder on another connection of this process answers only while events run.
    const QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, handOverTimeoutMs);
    return !(reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown));
}

void BusCopyClaim::Activate(const QVariantMap&)
{
    QPointer<BusCopyClaim> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->onHandOver)
                self->onHandOver();
        },
        Qt::QueuedConnection);
}

} // namespace platform::native
