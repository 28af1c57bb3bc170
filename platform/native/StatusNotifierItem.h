#pragma once

#include "platform/native/DBusImage.h"
#include "platform/native/DBusMenuExporter.h"
#include "platform/native/DBusToolTip.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <functional>
#include <vector>

namespace platform::native {

// The application's item as a StatusNotifierItem tray reads it: its pictures at several
// sizes, its name, and a menu of its own published beside it, which the tray opens on a
// right click. Every call is answered at once; what a click opens runs after the answer.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<platform::native::DBusImage> IconPixmap READ iconPixmap)
    Q_PROPERTY(platform::native::DBusToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");

    explicit StatusNotifierItem(QDBusConnection bus);
    ~StatusNotifierItem() override;

    // On the bus under a name of its own and announced to the watcher; withdrawn, the name
    // goes and the tray drops the item.
    void publish();
    void withdraw();
    // Tells the watcher again, as one that restarted needs.
    void announce();
    bool isPublished() const { return published_; }

    // The same face at the sizes a tray may pick from, each filling its square.
    void setPictures(const std::vector<QImage>& pictures);
    DBusMenuExporter& menuExporter() { return menu_; }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return {}; }
    // None: a named icon would stand in for the face, which changes with the state.
    QString iconName() const { return {}; }
    QList<DBusImage> iconPixmap() const { return pictures_; }
    DBusToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }

    std::function<void()> onActivate;
    std::function<void()> onContextMenu;

public Q_SLOTS:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewIcon();

private:
    void later(const std::function<void()>& handler);

    QDBusConnection bus_;
    QString serviceName_;
    DBusMenuExporter menu_;
    QList<DBusImage> pictures_;
    bool published_ = false;
};

} // namespace platform::native
