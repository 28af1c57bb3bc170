#pragma once

#include <QString>
#include <optional>

namespace platform {

// Desktop entries, the launchers the desktop's menus and autostart read.
namespace desktop_entry {

// A value as the format stores strings: backslash escapes for the backslash and the control
// characters that would end or bend the line.
QString escapedValue(const QString& text);
// The program as the one argument of an Exec value: always in double quotes, with the four
// characters that stay special inside them escaped, and "%" doubled so that no field code is
// read into it.
QString execArgument(const QString& program);
// Makes the entry at `path` start `program` and show `icon`: its Exec and Icon keys are
// rewritten and every other line kept, and the file is replaced whole. The reason when the
// entry could not be read or written.
std::optional<QString> pointAt(const QString& path, const QString& program, const QString& icon);

} // namespace desktop_entry

} // namespace platform
