#include "platform/native/TrayStatusItem.h"

#include "platform/native/QtGlobalCoordinates.h"

#include <QPixmap>

namespace platform::native {

TrayStatusItem::TrayStatusItem(QDBusConnection bus)
    : watcher_("org.kde.StatusNotifierWatcher", bus,
               QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
    , trayAvailable_(QSystemTrayIcon::isSystemTrayAvailable())
{
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayStatusItem::activated);
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, &TrayStatusItem::recheckTray);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TrayStatusItem::recheckTray);
    // A watcher without a host shows nothing; hosts come and go while it runs.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                    signal, this, SLOT(recheckTray()));
}

void TrayStatusItem::recheckTray()
{
    trayAvailable_ = QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayStatusItem::setLength(double points)
{
    length_ = points;
    show();
}

void TrayStatusItem::setVisible(bool visible)
{
    visible_ = visible;
    show();
}

void TrayStatusItem::setImage(const QImage& image)
{
    // The pill is redrawn with every change of the engine; the same face need not travel again.
    if (image != image_ || image.isNull() != image_.isNull()) {
        image_ = image;
        icon_.setIcon(QIcon(QPixmap::fromImage(image)));
    }
    show();
}

void TrayStatusItem::show()
{
    icon_.setVisible(visible_ && length_ > 0 && !icon_.icon().isNull());
}

std::optional<Rect> TrayStatusItem::buttonFrame() const
{
    const QRect geometry = icon_.geometry();
    if (!icon_.isVisible() || geometry.isEmpty())
        return std::nullopt;
    return fromQtRect(geometry);
}

void TrayStatusItem::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (!enabled_ || !onClick)
        return;
    if (reason == QSystemTrayIcon::Trigger)
        onClick(Click::left);
    else if (reason == QSystemTrayIcon::Context)
        onClick(Click::right);
}

} // namespace platform::native
