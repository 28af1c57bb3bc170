#include "platform/native/BusCopyClaim.h"

#include <QDBusConnectionInterface>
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
    // The object before the name: a call that comes the moment the name is ours finds it.
    if (!bus_.isConnected() || !bus_.registerObject(objectPath(), this, QDBusConnection::ExportAllSlots))
        return false;
    published_ = true;
    // Queued: a copy that let the lock go may not have left the bus yet.
    const auto registered = bus_.interface()->registerService(name_, QDBusConnectionInterface::QueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
    return registered.isValid();
}

bool BusCopyClaim::handOver()
{
    if (!bus_.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(name_, objectPath(), applicationInterface, "Activate");
    call << QVariantMap();
    // Not Block: a holder on another connection of this process answers only while events run.
    return bus_.call(call, QDBus::BlockWithGui, handOverTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void BusCopyClaim::Activate(const QVariantMap&)
{
    if (takesHandOver && !takesHandOver()) {
        sendErrorReply(name_ + ".Leaving", QStringLiteral("this copy is quitting"));
        return;
    }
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
