// The application idle for a while against the stand-in server, pill shown, beside a bare Qt
// process with the same three timers (1 s, 0.3 s, 2 s) that repaints one 236 × 30 widget each
// second: CPU seconds and peak resident memory of each, and their ratio. Runs on $DISPLAY.
//   bench_AppIdleBench [--seconds 60]
#include "support/AppHome.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

struct Usage {
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

// Before the process ends: user and system time, and the high-water mark of its resident set.
Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the parenthesised name; utime and stime are the 14th and 15th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QString("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                usage.peakMegabytes = line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return usage;
}

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

Usage measure(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
              double seconds)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return {};
    }
    runFor(seconds);
    const Usage usage = usageOf(process.processId());
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    return usage;
}

class BarePill final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(20, 24, 32));
        painter.drawRoundedRect(rect(), 15, 15);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(++frames));
    }
    int frames = 0;
};

int runBare()
{
    BarePill pill;
    pill.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    pill.setGeometry(0, 0, 236, 30);
    pill.show();
    QPoint pointer;
    QTimer second, sampling, detection;
    QObject::connect(&second, &QTimer::timeout, &pill, [&] { pill.update(); });
    QObject::connect(&sampling, &QTimer::timeout, &pill, [&] { pointer = QCursor::pos(); });
    QObject::connect(&detection, &QTimer::timeout, &pill, [&] { pill.isVisible(); });
    second.start(1000);
    sampling.start(300);
    detection.start(2000);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains("--bare"))
        return runBare();
    double seconds = 60;
    if (const qsizetype at = arguments.indexOf("--seconds"); at > 0 && at + 1 < arguments.size())
        seconds = arguments[at + 1].toDouble();

    const testing_support::AppHome home;
    const QProcessEnvironment environment = home.environment();

    QProcess standin;
    standin.start(TALLOMAR_STANDIN_PROGRAM, {"--port", "0"});
    if (!standin.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }
    home.pointAt(QString::fromUtf8(standin.readLine()).trimmed());

    const Usage application = measure(TALLOMAR_APP_PROGRAM, {}, environment, seconds);
    const Usage bare = measure(QCoreApplication::applicationFilePath(), {"--bare"}, environment, seconds);
    standin.terminate();
    standin.waitForFinished(5000);

    std::printf("%.0f s idle        CPU s   peak MB\n", seconds);
    std::printf("application     %7.2f   %7.1f\n", application.cpuSeconds, application.peakMegabytes);
    std::printf("bare Qt         %7.2f   %7.1f\n", bare.cpuSeconds, bare.peakMegabytes);
    std::printf("CPU ratio       %7.2f   (target at most 1.5; resident target under 60 MB)\n",
                bare.cpuSeconds > 0 ? application.cpuSeconds / bare.cpuSeconds : 0.0);
    return 0;
}
