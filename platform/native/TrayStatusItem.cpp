#include "platform/native/TrayStatusItem.h"

#include "platform/native/QtGlobalCoordinates.h"

#include <QApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <algorithm>

namespace platform::native {

namespace {

// The name Qt gives its window for an icon in the XEmbed tray.
const QLatin1String iconWindowName("QSystemTrayIconSys");

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// The bus's answer for a name nobody holds, when asked not to start anyone for it.
const QString noOwner = QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");

// The picture scaled to fill a square of `side` pixels, centred, its proportions kept.
QImage square(const QImage& picture, int side)
{
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QRect target(QPoint(), picture.size().scaled(side, side, Qt::KeepAspectRatio));
    target.moveCenter(square.rect().center());
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    return square;
}

} // namespace

TrayStatusItem::TrayStatusItem(QDBusConnection bus)
    : bus_(bus)
    , notifier_(bus)
    , watcher_(watcherService, bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
{
    // The tray is another program: when the press was, it does not say.
    notifier_.onActivate = [this] { clicked(Click::left, std::nullopt); };
    notifier_.onContextMenu = [this] { clicked(Click::right, std::nullopt); };
    notifier_.menuExporter().onChosen = [this](const QString& id) {
        if (onMenuChoice)
            onMenuChoice(id);
    };
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, &TrayStatusItem::recheckTray);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TrayStatusItem::recheckTray);
    // A watcher without a host shows nothing; hosts come and go while it runs.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(watcherService, "/StatusNotifierWatcher", watcherService, signal, this, SLOT(recheckTray()));
    connect(&embeddingTray_, &SelectionOwnerWatch::changed, this, &TrayStatusItem::embeddingTrayChanged);
    recheckTray();
}

void TrayStatusItem::recheckTray()
{
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, "/StatusNotifierWatcher",
                                                      "org.freedesktop.DBus.Properties", "Get");
    // A watcher that is not running is not started for the question: there is no tray then.
    get.setAutoStartService(false);
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const int question = ++hostQuestions_;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        if (question != hostQuestions_)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        // Without a watcher, or a bus, the answer is as good as a reply.
        const QDBusError error = reply.error();
        trayFound(reply.isValid() && reply.value().variant().toBool(),
                  reply.isValid() || error.name() == noOwner || error.type() == QDBusError::ServiceUnknown
                      || error.type() == QDBusError::Disconnected);
    });
}

void TrayStatusItem::trayFound(bool notifierHost, bool answered)
{
    const bool wasPublished = notifier_.isPublished();
    notifierHost_ = notifierHost;
    watcherAnswered_ = answered;
    embeddingTrayChanged();
    // A watcher that restarted knows no items: the one on show announces itself again.
    if (notifierHost_ && wasPublished)
        notifier_.announce();
}

void TrayStatusItem::embeddingTrayChanged()
{
    // Qt's own answer comes last: it may still name a tray that has just gone.
    const bool embedTray = !notifierHost_ && watcherAnswered_ && embeddingTray_.owned()
        && QSystemTrayIcon::isSystemTrayAvailable();
    const bool changed = embedTray != embedTray_;
    embedTray_ = embedTray;
    show();
    if (changed && onFrameChanged)
        onFrameChanged();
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
        std::vector<QImage> pictures;
        pictures_ = QIcon();
        if (!image.isNull()) {
            for (const int side : pictureSides) {
                pictures.push_back(square(image, side));
                pictures_.addPixmap(QPixmap::fromImage(pictures.back()));
            }
        }
        notifier_.setPictures(pictures);
        if (icon_)
            icon_->setIcon(pictures_);
    }
    show();
}

void TrayStatusItem::setMenu(const std::vector<MenuItem>& rows)
{
    notifier_.menuExporter().setRows(rows);
}

void TrayStatusItem::show()
{
    const bool shown = visible_ && length_ > 0 && !image_.isNull();
    if (shown && notifierHost_)
        notifier_.publish();
    else
        notifier_.withdraw();
    if (shown && embedTray_)
        embeddedIcon().setVisible(true);
    else if (icon_)
        icon_->setVisible(false);
}

QSystemTrayIcon& TrayStatusItem::embeddedIcon()
{
    if (icon_)
        return *icon_;
    icon_ = std::make_unique<QSystemTrayIcon>(pictures_, this);
    // Qt may make the icon's window anew (a tray that restarts): it is known by its name.
    qApp->installEventFilter(this);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The second press of a quick pair comes as a double click alone, without a trigger.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            clicked(Click::left, lastIconPress_);
        else if (reason == QSystemTrayIcon::Context)
            clicked(Click::right, lastIconPress_);
    });
    return *icon_;
}

std::optional<Rect> TrayStatusItem::buttonFrame() const
{
    if (!icon_ || !icon_->isVisible() || icon_->geometry().isEmpty() || !iconOnScreen())
        return std::nullopt;
    return fromQtRect(icon_->geometry());
}

bool TrayStatusItem::iconOnScreen() const
{
    // Qt's window for the icon is put on screen by the tray once it has taken it in; until then
    // its geometry is a placeholder at the corner of the screen.
    if (!iconWindow_) {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        const auto found = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->objectName() == iconWindowName;
        });
        iconWindow_ = found == windows.end() ? nullptr : *found;
    }
    return iconWindow_ && iconWindow_->windowHandle() && iconWindow_->windowHandle()->isExposed();
}

bool TrayStatusItem::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        && watched->objectName() == iconWindowName)
        lastIconPress_ = PressTime(static_cast<QMouseEvent*>(event)->timestamp());
    return QObject::eventFilter(watched, event);
}

void TrayStatusItem::clicked(Click click, std::optional<PressTime> press)
{
    if (enabled_ && onClick)
        onClick(click, press);
}

} // namespace platform::native
