#pragma once

#include <QProcess>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

// A window manager with workspaces on the suite's X server, for the suites that need one; it
// dies with the test program.
inline std::unique_ptr<QProcess> startWindowManager()
{
    auto windowManager = std::make_unique<QProcess>();
    windowManager->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    windowManager->start("openbox", {"--sm-disable"});
    windowManager->waitForStarted(5000);
    return windowManager;
}

inline void stopWindowManager(std::unique_ptr<QProcess>& windowManager)
{
    windowManager->kill();
    windowManager->waitForFinished(5000);
    windowManager.reset();
}
