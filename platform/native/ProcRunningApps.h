#pragma once

#include "platform/RunningApps.h"

#include <QByteArray>
#include <sys/types.h>
#include <unordered_map>

namespace platform::native {

// The user's processes from /proc. A process's application identifier is the one the
// application uses for the same program (see the alias table), else its desktop id when the
// desktop launched it in a scope of its own. A process is read whole when first seen and once
// more on the next call (a launcher may move it into its scope just after it starts); after
// that, only while its executable stays the same, is what was read kept.
class ProcRunningApps final : public RunningApps {
public:
    explicit ProcRunningApps(QString procRoot = "/proc");

    std::vector<App> applications() const override;

    // The desktop id named by a process's cgroup ("app-flatpak-us.zoom.Zoom-12.scope",
    // "app-gnome-slack-40.scope", "app-org.gnome.Terminal@3.service"), if any.
    static std::optional<QString> desktopIdFromCgroup(const QString& cgroupFile);
    // The application's identifier for a Linux desktop id or executable name of one of the
    // programs it knows by another name elsewhere.
    static std::optional<QString> aliasFor(const QString& linuxName);

private:
    struct Known {
        QByteArray executable;
        std::optional<App> app;
        bool settled = false;
        // The process's /proc entry, which a new process under the same number does not share.
        ino_t entry = 0;
        // Kernel threads and zombies have no executable, and never gain one.
        bool withoutExecutable = false;
    };

    std::optional<App> read(qint64 pid) const;

    QString procRoot_;
    mutable std::unordered_map<qint64, Known> known_;
};

} // namespace platform::native
