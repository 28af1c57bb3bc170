// tallomar-defaults: read, write and delete the application's user defaults by hand, each
// value with its type, e.g. to point "apiBaseURL" at a local stand-in server.

#include "platform/Defaults.h"
#include "platform/ProcessEnvironment.h"
#include "tallomar/core/IsoDate.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Exit status for a malformed command line; a lookup or write that fails gives 1 and success 0.
constexpr int usageError = 2;

const char* const usage =
    "usage: tallomar-defaults read [KEY]\n"
    "       tallomar-defaults write KEY -string TEXT | -bool true|false | -int N | -float X\n"
    "                                   | -date ISO8601 | -data HEX\n"
    "       tallomar-defaults delete KEY\n";

void print(FILE* stream, const QString& line) { std::fputs(qPrintable(line + "\n"), stream); }

int fail(int code, const QString& message)
{
    print(stderr, "tallomar-defaults: " + message);
    if (code == usageError)
        std::fputs(usage, stderr);
    return code;
}

QString describe(const platform::Defaults::Value& value)
{
    // The branches are chosen at compile time, as most would not compile for the other types. A
    // double takes the fewest digits that still read back as the same number, a date keeps its
    // milliseconds when it has some, and the last branch prints bytes as the hex digits that -data
    // takes.
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(v, 'g', QLocale::FloatingPointShortest);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return v.time().msec() == 0 ? tallomar::formatIsoDate(v) : v.toUTC().toString(Qt::ISODateWithMs);
            else
                return QString::fromLatin1(v.toHex());
        },
        value);
}

// QByteArray::fromHex skips characters that are not hex digits, so they are refused here first;
// half a byte, as in "abc", is refused too. Empty text gives empty bytes.
std::optional<QByteArray> parseHex(const QString& text)
{
    static const QString digits = "0123456789abcdefABCDEF";
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (const QChar c : text) {
        if (!digits.contains(c))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

// The typed value of a "write" argument pair; none, with `error` set, when it does not parse.
std::optional<platform::Defaults::Value> parseValue(const QString& type, const QString& text, QString& error)
{
    if (type == "-string")
        return text;
    if (type == "-bool") {
        // Lower-casing lets "TRUE" and "Yes" through; "1" and "0" are refused.
        const QString word = text.toLower();
        if (word == "true" || word == "yes")
            return true;
        if (word == "false" || word == "no")
            return false;
        error = QString("-bool takes true or false, not \"%1\"").arg(text);
        return std::nullopt;
    }
    if (type == "-int") {
        bool ok = false;
        // Fails for fractions such as "3.5" and for numbers outside 64 bits, such as
        // 9223372036854775808, one past the largest.
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number;
        error = QString("-int takes a whole number, not \"%1\"").arg(text);
        return std::nullopt;
    }
    if (type == "-float") {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
        error = QString("-float takes a finite number, not \"%1\"").arg(text);
        return std::nullopt;
    }
    if (type == "-date") {
        if (const auto date = tallomar::parseIsoDate(text))
            return *date;
        error = QString("-date takes an ISO 8601 date with a zone (2026-05-01T10:30:00Z), not \"%1\"").arg(text);
        return std::nullopt;
    }
    if (type == "-data") {
        if (const auto bytes = parseHex(text))
            return *bytes;
        error = QString("-data takes an even number of hexadecimal digits, not \"%1\"").arg(text);
        return std::nullopt;
    }
    error = QString("unknown type %1").arg(type);
    return std::nullopt;
}

} // namespace

// Each branch tests the command together with its exact argument count and returns, so what
// matches none, such as "write" with its value missing, reaches the usage error at the end.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments, where args[0] would be out of
    // range.
    const QString command = args.value(0);
    platform::Defaults defaults(platform::Defaults::standardPath(platform::ProcessEnvironment()));

    if (command == "read" && args.size() == 1) {
        QStringList keys = defaults.keys();
        keys.sort();
        for (const QString& key : keys) {
            // A key whose value cannot be read is still listed and does not stop the others.
            if (const auto value = defaults.value(key))
                print(stdout, QString("%1 = %2 (%3)").arg(key, describe(*value), platform::Defaults::typeName(*value)));
            else
                print(stdout, QString("%1 (unreadable)").arg(key));
        }
        return 0;
    }
    if (command == "read" && args.size() == 2) {
        const auto value = defaults.value(args[1]);
        if (!value)
            return fail(1, QString("no value for %1").arg(args[1]));
        print(stdout, describe(*value));
        return 0;
    }
    // The four are the command, key, type and text, so text with spaces must be quoted in the
    // shell.
    if (command == "write" && args.size() == 4) {
        QString error;
        const auto value = parseValue(args[2], args[3], error);
        // Parsed before anything is set, so a bad value leaves the stored one as it was.
        if (!value)
            return fail(usageError, error);
        if (!defaults.set(args[1], *value))
            return fail(1, QString("could not write %1").arg(defaults.filePath()));
        return 0;
    }
    if (command == "delete" && args.size() == 2) {
        // Looks at the keys, not the values, so a key listed as unreadable can still be deleted; a
        // missing one is an error with status 1.
        if (!defaults.keys().contains(args[1]))
            return fail(1, QString("no value for %1").arg(args[1]));
        if (!defaults.remove(args[1]))
            return fail(1, QString("could not write %1").arg(defaults.filePath()));
        return 0;
    }
    return fail(usageError, command.isEmpty() ? QString("no command") : QString("bad arguments for \"%1\"").arg(command));
}
