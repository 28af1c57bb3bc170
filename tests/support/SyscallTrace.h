#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// The system calls of a program run under strace, each descriptor shown with its path.
struct SyscallTrace {
    bool traced = false;
    QString whyNot;
    int exitCode = -1;
    QStringList lines;

    // Runs `program` with its threads and children traced for the named calls (strace's
    // "-e trace=" list). Not traced, with whyNot set, where strace is missing or may not trace.
    static SyscallTrace run(const QString& program, const QStringList& arguments, const QString& calls,
                            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        SyscallTrace trace;
        const QString strace = QStandardPaths::findExecutable("strace");
        if (strace.isEmpty()) {
            trace.whyNot = "strace is not installed";
            return trace;
        }
        QTemporaryDir folder;
        const QString log = folder.filePath("strace.log");
        QProcess process;
        process.setProcessEnvironment(environment);
        // The leak checker cannot run under a tracer (a sanitizer build would fail at exit).
        process.start(strace, QStringList{"-f", "-y", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=" + calls, "-o",
                                          log, program}
                                  + arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            trace.whyNot = "the traced program did not finish";
            return trace;
        }
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
            trace.whyNot = "cannot trace here: " + QString::fromUtf8(process.readAllStandardError());
            return trace;
        }
        trace.traced = true;
        trace.exitCode = process.exitCode();
        trace.lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        return trace;
    }

    // The index of the first line matching `pattern` from `from` on, before `until`; -1 when none
    // does.
    qsizetype find(const QString& pattern, qsizetype from = 0, qsizetype until = -1) const
    {
        const QRegularExpression expression(pattern);
        for (qsizetype i = from; i < (until < 0 ? lines.size() : until); ++i)
            if (expression.match(lines[i]).hasMatch())
                return i;
        return -1;
    }

    // Whether `folder` is synced to the disk after the line at `index` and before `until`.
    bool folderSyncedAfter(qsizetype index, const QString& folder, qsizetype until = -1) const
    {
        return index >= 0
            && find("\\b(fsync|fdatasync)\\(\\d+<" + QRegularExpression::escape(folder) + ">[) ]", index + 1, until) >= 0;
    }
};

} // namespace testsupport
