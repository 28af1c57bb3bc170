#pragma once

#include "platform/Defaults.h"
#include "platform/sim/FakeEnvironment.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace testing_support {

// A home folder of its own for the application's program, its defaults pointing at a server,
// and the environment that starts the program in it on the session's X display.
class AppHome {
public:
    AppHome()
    {
        for (const char* folder : {"home", "config", "data", "cache"})
            QDir(dir_.path()).mkpath(folder);
    }

    bool isValid() const { return dir_.isValid(); }
    // Where the program keeps its own files (XDG_DATA_HOME/tallomar).
    QString supportFile(const QString& name) const
    {
        QDir(dir_.path()).mkpath("data/tallomar");
        return dir_.filePath("data/tallomar/" + name);
    }

    // The server the program talks to, written into its defaults.
    bool pointAt(const QString& serverBase) const
    {
        platform::sim::FakeEnvironment environment;
        environment.set("HOME", dir_.filePath("home"));
        environment.set("XDG_CONFIG_HOME", dir_.filePath("config"));
        platform::Defaults defaults(platform::Defaults::standardPath(environment));
        return defaults.set("apiBaseURL", serverBase) && defaults.set("panelBaseURL", serverBase);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", dir_.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        environment.insert("XDG_DATA_HOME", dir_.filePath("data"));
        environment.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }

private:
    QTemporaryDir dir_;
};

} // namespace testing_support
