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

// An Exec line of the form execArgument() writes, starting an absolute program named
// `fileName`; a path with quotes in it is not recognised, so such an entry stays as it is.
bool startsProgramNamed(const QString& exec, const QString& fileName)
{
    if (exec.size() < 2 || !exec.startsWith('"') || !exec.endsWith('"'))
        return false;
    const QString path = exec.mid(1, exec.size() - 2);
    return path.startsWith('/') && !path.contains('"') && path.endsWith('/' + fileName);
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(const Environment& environment, QString program, QString name)
    : program_(std::move(program))
    , name_(std::move(name))
    , path_(xdgBaseDirectory(environment, "XDG_CONFIG_HOME", ".config") + "/autostart/" + name_ + ".desktop")
{
}

bool XdgAutostartLoginItem::programExists() const
{
    const QFileInfo program(program_);
    return program.isAbsolute() && program.isFile() && program.isExecutable();
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    if (!programExists())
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
    if (!programExists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto keys = desktopEntryKeys(file.readAll());
    const QString exec = valueOf(keys, "Exec");
    if (exec == execArgument(program_) || isSwitchedOff(keys) || valueOf(keys, "Name") != escapedValue(name_)
        || !startsProgramNamed(exec, QFileInfo(program_).fileName()))
        return std::nullopt;
    return registerItem();
}

std::optional<QString> XdgAutostartLoginItem::registerItem()
{
    if (!programExists())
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
