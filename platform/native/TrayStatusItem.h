#pragma once

#include "platform/StatusItem.h"
#include "platform/native/SelectionOwnerWatch.h"
#include "platform/native/StatusNotifierItem.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <memory>

namespace platform::native {

// A tray icon: a StatusNotifierItem where the desktop runs a watcher with a host, else the
// XEmbed tray. It is on show while visible with a length and a face; where there is no tray
// it reads as not visible. Neither tray tells a status notifier item where it stands, so the
// frame is known only on the XEmbed tray.
class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    // The square sizes, in pixels, the face is offered at; a tray picks the one it needs.
    static constexpr int pictureSides[] = {16, 22, 24, 32, 44, 48, 64};

    explicit TrayStatusItem(QDBusConnection bus = QDBusConnection::sessionBus());

    double length() const override { return length_; }
    void setLength(double points) override;
    bool isVisible() const override { return visible_ && (notifierHost_ || embedTray_); }
    void setVisible(bool visible) override;
    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    void setImage(const QImage& image) override;
    void setMenu(const std::vector<MenuItem>& rows) override;
    std::optional<Rect> buttonFrame() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void recheckTray();

private:
    // `answered`: the watcher answered, or there is none; not so when it did not answer.
    void trayFound(bool notifierHost, bool answered);
    void embeddingTrayChanged();
    void show();
    QSystemTrayIcon& embeddedIcon();
    bool iconOnScreen() const;
    void clicked(Click click, std::optional<PressTime> press);

    QDBusConnection bus_;
    StatusNotifierItem notifier_;
    // Only where no notifier host is: the XEmbed tray. Made when first needed, as Qt asks the
    // watcher itself, waiting for its answer, the first time its tray is consulted.
    std::unique_ptr<QSystemTrayIcon> icon_;
    // Qt's window for the icon, found once: the frame is read at every sampling step.
    mutable QPointer<QWidget> iconWindow_;
    // The last press on that window: Qt tells of the icon's click as that press is handled.
    PressTime lastIconPress_ = 0;
    // The picture shown now: the tray is told only of a new one.
    QImage image_;
    QIcon pictures_;
    // Asked of the desktop when the watcher comes or goes, and never waited for: a tray that
    // hangs must not hold the application. Until it answers, there is no tray; a watcher that
    // does not answer leaves none.
    QDBusServiceWatcher watcher_;
    int hostQuestions_ = 0; // only the last question's answer counts
    // The XEmbed tray comes and goes by itself: a panel that starts after us, or starts anew.
    SelectionOwnerWatch embeddingTray_{"_NET_SYSTEM_TRAY_S"};
    bool notifierHost_ = false;
    bool watcherAnswered_ = false;
    bool embedTray_ = false;
    double length_ = 0;
    bool visible_ = false;
    bool enabled_ = true;
};

} // namespace platform::native
