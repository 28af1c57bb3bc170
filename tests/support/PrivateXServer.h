#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <memory>
#include <vector>

// An Xvfb of one test's own, so that the input it sends and the windows it makes reach no
// other suite running at the same time. Programs started through it run on its display and
// end with it.
class PrivateXServer {
public:
    // `serverArguments` go to Xvfb after the others (`-extension RANDR` turns RandR off).
    explicit PrivateXServer(QSize size = QSize(1280, 800), const QStringList& serverArguments = {});
    ~PrivateXServer();

    bool isRunning() const { return !display_.isEmpty(); }
    QByteArray displayName() const { return display_; }
    QSize size() const { return size_; }

    // Runs a program to its end (at most timeoutMs); true when it exited with 0.
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 5000);
    // Starts a program that runs until the server ends; false when it could not start.
    bool start(const QString& program, const QStringList& arguments);

private:
    QProcessEnvironment environment() const;

    QSize size_;
    QProcess server_;
    QByteArray display_;
    std::vector<std::unique_ptr<QProcess>> programs_;
};
