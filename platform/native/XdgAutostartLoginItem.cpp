#include "platform/native/XdgAutostartLoginItem.h"

#include "platform/AtomicWrite.h"
#include "platform/DesktopEntry.h"
#include "platform/XdgBaseDirectory.h"

#include <QFile>
#include <QFileInfo>
#include <map>

namespace platform::native {

namespace {

using desktop_entry::escapedValue;
using desktop_entry::execArgument;

// The keys of the [Desktop Entry] group, values as stored.
std::map<QString, QString> desktopEntryKeys(const QByteArray& contents)
{
    std::map<QString, QString> keys;
    bool inEntry = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inEntry && equals > 0 && !line.startsWith('#'))
            keys.emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

QString valueOf(const std::map<QString, QString>& keys, const QString& key)
{
    const auto found = keys.find(key);
    return found == keys.end() ? QString() : found->second;
}

bool isSwitchedOff(const std::map<QString, QString>& keys)
{
    return valueOf(keys, "Hidden") == "true" || valueOf(keys, "X-GNOME-Autostart-enabled") == "false";
}

// The program an Exec line of the form execArgument() writes starts, read back through the two
// escapes (the quoting, then the format's own); empty for any other line, which stays as it is.
QString programStartedBy(const QString& exec)
{
    QString quoted;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        QChar c = exec[i];
        if (c == '\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            c = next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next == 'r' ? QChar('\r') : next;
        }
        quoted += c;
    }
    if (quoted.size() < 2 || !quoted.startsWith('"') || !quoted.endsWith('"'))
        return {};
    QString program;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' || (quoted[i] == '%' && quoted[i + 1] == '%'))
            ++i;
        program += quoted[i];
    }
    // Anything written otherwise than we write it is not ours to read.
    return program.startsWith('/') && execArgument(program) == exec ? program : QString();
}

bool isRunnable(const QString& path)
{
    const QFileInfo program(path);
    return program.isAbsolute() && program.isFile() && program.isExecutable();
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(const Environment& environment, QString program, QString name)
    : program_(std::move(program))
    , name_(std::move(name))
    , path_(xdgBaseDirectory(environment, "XDG_CONFIG_HOME", ".config") + "/autostart/" + name_ + ".desktop")
{
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    if (!isRunnable(program_))
        return Status::notFound;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    const auto keys = desktopEntryKeys(file.readAll());
    if (valueOf(keys, "Exec") != execArgument(program_))
        return Status::notRegistered;
    if (isSwitchedOff(keys))
        return Status::requiresApproval;
    return Status::enabled;
}

std::optional<QString> XdgAutostartLoginItem::followProgram()
{
    QFile file(path_);
    if (!isRunnable(program_) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto keys = desktopEntryKeys(file.readAll());
    const QString exec = valueOf(keys, "Exec");
    if (exec == execArgument(program_) || isSwitchedOff(keys) || valueOf(keys, "Name") != escapedValue(name_))
        return std::nullopt;
    // Only a copy that has left the place the entry starts it from hands the entry on: while it
    // is still there, whatever copy runs elsewhere (an older one in the downloads) leaves it be.
    const QString started = programStartedBy(exec);
    if (started.isEmpty() || QFileInfo(started).fileName() != QFileInfo(program_).fileName() || isRunnable(started))
        return std::nullopt;
    return registerItem();
}

std::optional<QString> XdgAutostartLoginItem::registerItem()
{
    if (!isRunnable(program_))
        return QString("the program to start at login is missing: %1").arg(program_);
    const QString entry = "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=" + escapedValue(name_) + "\n"
                          "Exec=" + execArgument(program_) + "\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n";
    if (!writeAtomically(path_, entry.toUtf8()))
        return QString("could not write %1").arg(path_);
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::unregisterItem()
{
    QFile file(path_);
    if (file.exists() && !file.remove())
        return QString("could not remove %1: %2").arg(path_, file.errorString());
    return std::nullopt;
}

} // namespace platform::native
