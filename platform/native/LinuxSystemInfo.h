#pragma once

#include "platform/SystemInfo.h"

#include <QDBusConnection>

namespace platform::native {

// Reads the firmware tables, /proc and os-release under `root` (the real machine at "/", a
// folder of fixture files in tests), asks hostnamed on the system bus (or the bus given) for
// the machine's name and Qt for the primary screen and the locale.
class LinuxSystemInfo final : public SystemInfo {
public:
    explicit LinuxSystemInfo(QString root = "/");
    LinuxSystemInfo(QString root, QDBusConnection hostnameBus);

    std::optional<QString> model() const override;
    std::optional<QString> marketingName() const override;
    std::optional<QString> chip() const override;
    quint64 physicalMemoryBytes() const override;
    OSVersion osVersion() const override;
    bool isMacOS26() const override { return false; }
    bool isVirtualMachine() const override;
    std::optional<Screen> mainScreen() const override;
    QString localeIdentifier() const override;
    QStringList preferredLanguages() const override;
    QString timeZoneIdentifier() const override;

private:
    QString path(const QString& relative) const { return root_ + relative; }
    std::optional<QString> firmwareText(const QString& relative) const;
    std::optional<QString> cpuinfoField(const QString& name) const;
    std::optional<quint64> onlineMemoryBlockBytes() const;

    QString root_;
    std::optional<QDBusConnection> hostnameBus_;
};

} // namespace platform::native
