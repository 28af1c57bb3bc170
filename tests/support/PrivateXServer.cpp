/*
 * Starts an Xvfb, learns its display from its standard output, and runs programs with that display
 * in their environment. The constructor blocks until the server is up or every attempt has failed,
 * so isRunning() is to be asked before run() or start(). Programs given to start() are kept and
 * ended before the server is, while run() waits for its own.
 */
#include "PrivateXServer.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <csignal>
#include <sys/prctl.h>

namespace {
// A test that crashes leaves no server or program behind.
void endWithParent(QProcess& process)
{
    // Runs in the child before the program is loaded. Linux sends the signal when the thread that
    // started the child ends, so that thread must live as long as the program is needed.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
} // namespace

PrivateXServer::PrivateXServer(QSize size, const QStringList& serverArguments) : size_(size)
{
    endWithParent(server_);
    // Xvfb picks a free display itself and writes its number once it accepts clients. One that
    // does not come up, as may happen with many starting at once on a busy machine, makes way
    // for another, which picks a display again.
    for (int attempt = 0; attempt < 4 && display_.isEmpty(); ++attempt) {
        server_.start("Xvfb", QStringList{"-displayfd", "1", "-screen", "0",
                                          QString("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten",
                                          "tcp", "-noreset"}
                                  + serverArguments);
        QByteArray number;
        const QDeadlineTimer deadline(20000);
        // The number may arrive in pieces, so only the newline marks it as complete: "12\n"
        // becomes ":12".
        while (!number.contains('\n') && !deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
            server_.waitForReadyRead(int(deadline.remainingTime()));
            number += server_.readAllStandardOutput();
        }
        if (number.contains('\n')) {
            display_ = ':' + number.trimmed();
        } else {
            // The same QProcess is started again in the next round, which works only once the old
            // process is gone.
            server_.kill();
            server_.waitForFinished(2000);
            qWarning().noquote() << "Xvfb did not come up:" << server_.readAllStandardError();
        }
    }
}

PrivateXServer::~PrivateXServer()
{
    for (auto& program : programs_) {
        program->kill();
        program->waitForFinished(2000);
    }
    server_.terminate();
    if (!server_.waitForFinished(2000)) {
        server_.kill();
        server_.waitForFinished(2000);
    }
}

QProcessEnvironment PrivateXServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLatin1(display_));
    // It may name the session's own authority file, which doesn't belong to this display.
    environment.remove("XAUTHORITY");
    return environment;
}

bool PrivateXServer::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!succeeded)
        qWarning().noquote() << program << arguments.join(' ') << "failed:" << process.readAllStandardError();
    return succeeded;
}

bool PrivateXServer::start(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    endWithParent(*process);
    process->setProcessEnvironment(environment());
    process->start(program, arguments);
    if (!process->waitForStarted(5000))
        return false;
    // Keeping the QProcess keeps the program alive, since its destructor would kill it.
    programs_.push_back(std::move(process));
    return true;
}
