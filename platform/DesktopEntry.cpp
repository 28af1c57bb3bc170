/*
 * Escapes text for desktop entry files and rewrites the program and icon lines of an existing
 * entry. pointAt() builds on the two escaping functions, reads the file whole and replaces it only
 * after every line has been gone through.
 */
#include "platform/DesktopEntry.h"

#include "platform/AtomicWrite.h"
#include "platform/StoredFile.h"

#include <QStringList>

namespace platform::desktop_entry {

QString escapedValue(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

QString execArgument(const QString& program)
{
    QString quoted = "\"";
    for (const QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        // "100%" is written as "100%%".
        if (c == '%')
            quoted += '%';
    }
    // The second round of escaping covers the backslashes just added: a$b is first quoted as
    // "a\$b", then stored as "a\\$b".
    return escapedValue(quoted + "\"");
}

std::optional<QString> pointAt(const QString& path, const QString& program, const QString& icon)
{
    const StoredFile stored = StoredFile::read(path);
    if (stored.state != StoredFile::State::read)
        return QString("No se pudo leer «%1»").arg(path);
    QStringList lines = QString::fromUtf8(stored.bytes).split('\n');
    bool inEntry = false;
    for (QString& line : lines) {
        const QString trimmed = line.trimmed();
        // Each group header switches this on or off, so an Exec line in another group, such as an
        // action's, stays as it is.
        if (trimmed.startsWith('['))
            inEntry = trimmed == "[Desktop Entry]";
        else if (inEntry && trimmed.startsWith("Exec="))
            line = "Exec=" + execArgument(program);
        else if (inEntry && trimmed.startsWith("Icon="))
            line = "Icon=" + escapedValue(icon);
    }
    if (const auto failure = replaceFileWhole(path, lines.join('\n').toUtf8()))
        return QString("No se pudo escribir «%1»: %2").arg(path, *failure);
    return std::nullopt;
}

} // namespace platform::desktop_entry
