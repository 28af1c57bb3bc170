#pragma once

#include <QProcess>
#include <QStringList>

// Drives the suite's X server as a user would: pointer, keys, windows, workspaces.
inline bool xdotool(const QStringList& arguments)
{
    return QProcess::execute("xdotool", arguments) == 0;
}
