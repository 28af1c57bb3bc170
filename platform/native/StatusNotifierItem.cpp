/*
 * Puts a tray item and its menu on the session bus and turns the tray's calls into handler runs.
 * Publishing registers both objects, then the bus name, then tells the watcher; withdrawing undoes
 * this in the reverse order. The published flag guards both ways, so repeated calls do nothing.
 * Pictures can be set at any time, since the tray reads them from the stored list.
 */
#include "platform/native/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QIcon>

namespace platform::native {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// A bus name per item: the watcher tells items apart by their names.
QString nextServiceName()
{
    // The count goes up before use: in process 4242 the names end in -4242-1, then -4242-2.
    static int made = 0;
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus) : bus_(std::move(bus)), serviceName_(nextServiceName())
{
    // The bus can marshal these types only once they are registered, so this comes before any
    // property can be read.
    qDBusRegisterMetaType<DBusImage>();
    qDBusRegisterMetaType<QList<DBusImage>>();
    qDBusRegisterMetaType<DBusToolTip>();
    DBusMenuExporter::registerTypes();
}

StatusNotifierItem::~StatusNotifierItem()
{
    withdraw();
}

void StatusNotifierItem::publish()
{
    if (published_ || !bus_.isConnected())
        return;
    constexpr auto exported =
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals;
    // The paths are fixed and a taken one is refused, so one connection carries one published item
    // at a time.
    if (!bus_.registerObject(itemPath, this, exported))
        return;
    // The name comes last: whoever sees it finds both objects in place. A failure here takes back
    // what was registered, so publishing can be tried again.
    if (!bus_.registerObject(menuPath, &menu_, exported) || !bus_.registerService(serviceName_)) {
        bus_.unregisterObject(menuPath);
        bus_.unregisterObject(itemPath);
        return;
    }
    // Set before announcing, which returns early while this is false.
    published_ = true;
    announce();
}

void StatusNotifierItem::announce()
{
    if (!published_)
        return;
    // Not waited for: the watcher answers when it can.
    bus_.asyncCall(QDBusMessage::createMethodCall(watcherService, "/StatusNotifierWatcher", watcherService,
                                                  "RegisterStatusNotifierItem")
                   << serviceName_);
}

void StatusNotifierItem::withdraw()
{
    if (!published_)
        return;
    published_ = false;
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(menuPath);
    bus_.unregisterObject(itemPath);
}

void StatusNotifierItem::setPictures(const std::vector<QImage>& pictures)
{
    pictures_.clear();
    for (const QImage& picture : pictures)
        pictures_.append(DBusImage::fromImage(picture));
    // Sent after the list is rebuilt, because a tray answers it by reading the pictures again.
    Q_EMIT NewIcon();
}

QString StatusNotifierItem::id() const
{
    return QCoreApplication::applicationName();
}

QString StatusNotifierItem::title() const
{
    return QGuiApplication::applicationDisplayName();
}

DBusToolTip StatusNotifierItem::toolTip() const
{
    DBusToolTip toolTip{.iconName = id(), .icon = {}, .title = title(), .text = {}};
    // Without a window icon the tooltip carries no pictures, just the names.
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull())
        for (const int side : {22, 44})
            toolTip.icon.append(DBusImage::fromImage(icon.pixmap(side, side).toImage()));
    return toolTip;
}

void StatusNotifierItem::later(const std::function<void()>& handler)
{
    // The handler is copied, so reassigning the member does not alter a queued click; a click
    // still queued when the item is destroyed is dropped.
    QMetaObject::invokeMethod(this, [handler] {
        if (handler)
            handler();
    }, Qt::QueuedConnection);
}

void StatusNotifierItem::Activate(int, int)
{
    later(onActivate);
}

void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::ContextMenu(int, int)
{
    later(onContextMenu);
}

void StatusNotifierItem::Scroll(int, const QString&) {}

} // namespace platform::native
