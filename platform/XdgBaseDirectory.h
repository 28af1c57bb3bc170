#pragma once

#include <QString>

namespace platform {

class Environment;

// The folder an XDG base-directory variable names ("XDG_DATA_HOME"), or the home folder plus
// `homeRelative` (".local/share") when the variable is unset, empty or not absolute.
QString xdgBaseDirectory(const Environment& environment, const QString& variable, const QString& homeRelative);

} // namespace platform
