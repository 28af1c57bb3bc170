/*
 * Lists the user's processes by walking the proc directory and names the application behind each.
 * `applications` decides per process whether the entry kept in `known_` still holds or `read` must
 * gather it again. `read` joins the executable's name with the desktop id from the cgroup and
 * looks both up in the alias table. Each completed walk replaces `known_`, a mutable cache without
 * a lock, so calls on one instance must not overlap.
 */
#include "platform/native/ProcRunningApps.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::native {

namespace {

// Linux builds and packages of the watched programs, by desktop id (flatpak or .desktop file)
// and executable name. Only the same program under its Linux name belongs here.
const QHash<QString, QString>& aliases()
{
    static const QHash<QString, QString> table{
        {"us.zoom.Zoom", "us.zoom.xos"},
        {"Zoom", "us.zoom.xos"},
        {"zoom", "us.zoom.xos"},
        {"teams", "com.microsoft.teams"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"slack", "com.tinyspeck.slackmacgap"},
        {"com.discordapp.Discord", "com.hnc.Discord"},
        {"discord", "com.hnc.Discord"},
        {"Discord", "com.hnc.Discord"},
        {"com.obsproject.Studio", "com.obsproject.obs-studio"},
        {"obs", "com.obsproject.obs-studio"},
        {"com.teamviewer.TeamViewer", "com.teamviewer.TeamViewer"},
        {"TeamViewer", "com.teamviewer.TeamViewer"},
        {"com.anydesk.Anydesk", "com.anydesk.anydesk"},
        {"anydesk", "com.anydesk.anydesk"},
    };
    return table;
}

// A file that cannot be opened, as when the process has just ended, reads as empty text; callers
// treat both alike.
QString readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(64 * 1024));
}

// systemd unit-name escaping: "\x2d" and friends stand for the byte they name.
QString unescapeUnitName(const QString& escaped)
{
    // Bytes are gathered first and decoded at the end, because one character may span several
    // escapes: "\xc3\xa9" is a single letter. An escape without two valid hex digits is copied as
    // it stands.
    QByteArray out;
    const QByteArray in = escaped.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

} // namespace

ProcRunningApps::ProcRunningApps(QString procRoot) : procRoot_(std::move(procRoot)) {}

std::optional<QString> ProcRunningApps::aliasFor(const QString& linuxName)
{
    const auto found = aliases().constFind(linuxName);
    return found == aliases().constEnd() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<QString> ProcRunningApps::desktopIdFromCgroup(const QString& cgroupFile)
{
    // The unified hierarchy's line ("0::/path"); the unit is the path's last element.
    for (const QString& line : cgroupFile.split('\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith("0::"))
            continue;
        QString unit = line.mid(3).section('/', -1);
        if (!unit.startsWith("app-"))
            return std::nullopt;
        unit.remove(0, 4);
        // For "app-gnome-slack-40.scope", "gnome-slack-40" is left here; cutting at the last dash
        // gives "gnome-slack", and dropping the launcher below gives "slack".
        if (unit.endsWith(".scope")) {
            unit.chop(6);
            const qsizetype randomAt = unit.lastIndexOf('-');
            if (randomAt <= 0)
                return std::nullopt;
            unit.truncate(randomAt);
        } else if (unit.endsWith(".service")) {
            unit.chop(8);
            const qsizetype instanceAt = unit.indexOf('@');
            if (instanceAt >= 0)
                unit.truncate(instanceAt);
        } else {
            return std::nullopt;
        }
        // What stands before the first unescaped "-" is the launcher; the id's own dashes are escaped.
        const qsizetype launcherEnd = unit.indexOf('-');
        if (launcherEnd >= 0)
            unit.remove(0, launcherEnd + 1);
        // Unescaping comes last, since the cuts above rely on bare dashes being separators:
        // "gnome-foo\x2dbar" must first become "foo\x2dbar" and only then "foo-bar".
        const QString id = unescapeUnitName(unit);
        return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }
    return std::nullopt;
}

std::vector<RunningApps::App> ProcRunningApps::applications() const
{
    std::vector<App> apps;
    std::unordered_map<qint64, Known> seen;
    DIR* proc = ::opendir(QFile::encodeName(procRoot_).constData());
    if (!proc)
        return apps;
    const int procFd = ::dirfd(proc);
    const uid_t user = ::getuid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        // Skips entries whose name is not wholly a positive number, such as "self".
        if (*end || pid <= 0)
            continue;
        const auto known = known_.find(pid);
        // The cheapest path: a settled process without an executable is carried over without
        // reading its link again. The inode must match, as the number may have passed to a new
        // process.
        if (known != known_.end() && known->second.settled && known->second.withoutExecutable
            && known->second.entry == entry->d_ino) {
            if (known->second.app)
                apps.push_back(*known->second.app);
            // Moves the entry without copying it. `known` is invalid afterwards, so the app has to
            // be copied out before this.
            seen.insert(known_.extract(known));
            continue;
        }
        // Without privileges a process leaves its user only by running a set-user program, which its
        // executable shows.
        struct stat info {};
        // Ownership is checked here only for numbers not yet known. Other users' processes are
        // never stored, so they are checked on each call and go no further.
        if (known == known_.end() && (::fstatat(procFd, entry->d_name, &info, 0) != 0 || info.st_uid != user))
            continue;
        char target[4096];
        const QByteArray exeLink = QByteArray(entry->d_name) + "/exe";
        const ssize_t length = ::readlinkat(procFd, exeLink.constData(), target, sizeof target);
        Known current;
        // A link that cannot be read leaves this empty, and two empty results in a row count as
        // the same executable. Only ENOENT marks the process as having none; other errors, such as
        // a refused permission, keep it off the shortcut above.
        current.executable = QByteArray(target, length > 0 ? int(length) : 0);
        current.entry = entry->d_ino;
        current.withoutExecutable = length < 0 && errno == ENOENT;
        // First sight reads and stays unsettled; the second call with the same executable reads
        // again and settles; from the third on the stored app is moved across. A changed
        // executable starts this over.
        if (known != known_.end() && known->second.executable == current.executable) {
            current.app = known->second.settled ? std::move(known->second.app) : read(pid);
            current.settled = true;
        } else {
            current.app = read(pid);
        }
        if (current.app)
            apps.push_back(*current.app);
        // Stored even when `read` found no app, so that this result is kept too.
        seen.emplace(pid, std::move(current));
    }
    ::closedir(proc);
    // Replacing the whole map drops the processes that have ended, as they were not met in this
    // walk.
    known_ = std::move(seen);
    return apps;
}

std::optional<RunningApps::App> ProcRunningApps::read(qint64 pid) const
{
    const QString dir = procRoot_ + '/' + QString::number(pid);
    const QFileInfo info(dir);
    // Checked again although `applications` tests ownership, because a known process skips that
    // test and may since have run a set-user program.
    if (!info.exists() || info.ownerId() != ::getuid())
        return std::nullopt;
    // The kernel cuts comm at 15 bytes; the executable's own name is whole.
    QString name = QFileInfo(QFile::symLinkTarget(dir + "/exe")).fileName();
    if (name.endsWith(" (deleted)")) // replaced on disk by an update while it runs
        name.chop(10);
    // The fallback for processes whose executable link gives no name.
    if (name.isEmpty())
        name = readSmallFile(dir + "/comm").trimmed();
    if (name.isEmpty())
        return std::nullopt;

    App app{pid, std::nullopt, name};
    // An alias outranks the raw desktop id, even one found through the executable: an unlisted id
    // with the executable "zoom" still gives "us.zoom.xos". With neither alias nor id, the app is
    // returned with its name alone.
    const auto desktopId = desktopIdFromCgroup(readSmallFile(dir + "/cgroup"));
    if (desktopId)
        app.applicationId = aliasFor(*desktopId);
    if (!app.applicationId)
        app.applicationId = aliasFor(name);
    if (!app.applicationId)
        app.applicationId = desktopId;
    return app;
}

} // namespace platform::native
