// The application earning against the stand-in server, a sponsor on screen, beside a bare Qt
// process with the same three timers (1 s, 0.3 s, 2 s) that repaints one 236 × 30 widget each
// second: the share of a core each spends, its resident memory and the ratio of their CPU; first
// with the dropdown closed, then with it open. A second bare process also moves a hairline along
// the pill's bottom and right edges one device pixel at a time, at the pace of the sponsor's
// progress edge over a 60-second impression, repainting only what the hairline gained: the
// least any process pays for an edge that creeps continuously. Runs on $DISPLAY with a window
// manager and a session bus, and moves the pointer now and then (xdotool) so that the user
// counts as active.
//   bench_AppIdleBench [--seconds 60] [--closed-seconds 1200]
// The closed span may be longer than the others (memory over twenty minutes, say); the ratios
// compare CPU per second.
#include "support/AppHome.h"

#include "platform/Defaults.h"
#include "platform/ProcessEnvironment.h"
#include "platform/QtScheduler.h"
#include "platform/SystemClock.h"
#include "platform/XdgBaseDirectory.h"
#include "platform/native/Desktop.h"
#include "platform/native/X11WindowList.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/FakeUpdateController.h"
#include "platform/sim/RecordingAnalyticsClient.h"
#include "platform/sim/RecordingErrorReporter.h"
#include "tallomar/AppDelegate.h"
#include "tallomar/core/Keychain.h"
#include "tools/standin/AccountBackend.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QProcess>
#include <QScreen>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const userTokenVariable = "TALLOMAR_BENCH_USER_TOKEN";

// This machine as it describes itself, except that it does not count as a virtual machine: a
// shared build machine is one, and there the application would never earn.
class BareMetalSystemInfo final : public platform::SystemInfo {
public:
    std::optional<QString> model() const override { return real_.model(); }
    std::optional<QString> marketingName() const override { return real_.marketingName(); }
    std::optional<QString> chip() const override { return real_.chip(); }
    quint64 physicalMemoryBytes() const override { return real_.physicalMemoryBytes(); }
    OSVersion osVersion() const override { return real_.osVersion(); }
    bool isMacOS26() const override { return real_.isMacOS26(); }
    bool isVirtualMachine() const override { return false; }
    std::optional<Screen> mainScreen() const override { return real_.mainScreen(); }
    QString localeIdentifier() const override { return real_.localeIdentifier(); }
    QStringList preferredLanguages() const override { return real_.preferredLanguages(); }
    QString timeZoneIdentifier() const override { return real_.timeZoneIdentifier(); }

private:
    platform::native::LinuxSystemInfo real_;
};

// The application's own composition on the real desktop, except for the system description
// above and a secret store in memory holding the user token the stand-in issued: the session's
// keyring is left alone. Telemetry and updates stay off, as in a build without their keys.
int runEarningApplication()
{
    QApplication::setApplicationName("tallomar");
    QApplication::setQuitOnLastWindowClosed(false);

    platform::native::Desktop desktop("tallomar");
    BareMetalSystemInfo systemInfo;
    platform::sim::FakeSecretStore secrets;
    secrets.putItem(tallomar::Keychain::rawValue(tallomar::Keychain::Key::userToken), qgetenv(userTokenVariable));
    const platform::DesktopServices real = desktop.services();
    const platform::DesktopServices services{real.displays,     real.panels,       real.eventMonitors, real.appearance,
                                             real.virtualDesktops, real.windowList, real.inputIdle,     real.sessionState,
                                             real.displayPower, real.powerEvents,  real.runningApps,   secrets,
                                             systemInfo,        real.reduceMotion, real.statusItem,    real.menus,
                                             real.alerts,       real.loginItem,    real.workspace,     real.notifications};

    platform::ProcessEnvironment environment;
    platform::SystemClock clock;
    platform::QtScheduler scheduler;
    platform::Defaults defaults(platform::Defaults::standardPath(environment));
    const QString dataHome = platform::xdgBaseDirectory(environment, "XDG_DATA_HOME", ".local/share");
    QDir().mkpath(dataHome + "/tallomar");
    platform::sim::RecordingAnalyticsClient analytics;
    platform::sim::RecordingErrorReporter errors;
    platform::sim::FakeUpdateController updates;

    const QString home = environment.value("HOME").value_or(QDir::homePath());
    tallomar::AppDelegate delegate({services,
                                    clock,
                                    scheduler,
                                    defaults,
                                    environment,
                                    analytics,
                                    errors,
                                    updates,
                                    tallomar::TelemetryKeys{},
                                    {home + "/Applications/tallomar", "bin/tallomar", home, dataHome},
                                    "1.0.0",
                                    TALLOMAR_RESOURCES,
                                    QDir::tempPath(),
                                    [] { QCoreApplication::quit(); }});
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    QMetaObject::invokeMethod(&delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    return QApplication::exec();
}

class BarePill final : public QWidget {
public:
    // The hairline's points one device pixel apart, along the bottom from x = 6, round the
    // corner and up the right side, and how many of them are drawn.
    QPolygonF hairline;
    int drawn = 0;

    void traceHairline()
    {
        const QRectF area = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
        QPainterPath path(QPointF(6, area.bottom()));
        path.lineTo(area.right() - 6, area.bottom());
        path.arcTo(QRectF(area.right() - 12, area.bottom() - 12, 12, 12), 270, 90);
        path.lineTo(area.right(), area.top());
        const int steps = int(std::ceil(path.length() * devicePixelRatioF()));
        for (int step = 0; step <= steps; ++step)
            hairline << path.pointAtPercent(double(step) / steps);
    }

    // Draws one more point of the hairline, or none after the last; repaints what changed.
    void advance()
    {
        drawn = drawn < hairline.size() ? drawn + 1 : 0;
        if (drawn < 2)
            return update();
        update(QRectF(hairline[drawn - 2], hairline[drawn - 1]).normalized().adjusted(-2, -2, 2, 2).toAlignedRect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(20, 24, 32));
        painter.drawRoundedRect(rect(), 15, 15);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(++frames));
        if (drawn > 1) {
            painter.setPen(QPen(Qt::white, 0.75));
            painter.drawPolyline(hairline.constData(), drawn);
        }
    }
    int frames = 0;
};

int runBare(bool withEdge)
{
    BarePill pill;
    pill.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    pill.setGeometry(0, 0, 236, 30);
    pill.show();
    QPoint pointer;
    QTimer second, sampling, detection, edgeStep;
    QObject::connect(&second, &QTimer::timeout, &pill, [&] { pill.update(); });
    QObject::connect(&sampling, &QTimer::timeout, &pill, [&] { pointer = QCursor::pos(); });
    QObject::connect(&detection, &QTimer::timeout, &pill, [&] { pill.isVisible(); });
    QObject::connect(&edgeStep, &QTimer::timeout, &pill, [&] { pill.advance(); });
    second.start(1000);
    sampling.start(300);
    detection.start(2000);
    pill.traceHairline();
    if (withEdge)
        edgeStep.start(int(std::lround(60000.0 / pill.hairline.size())));
    return QApplication::exec();
}

struct Usage {
    double cpuSeconds = 0;
    double residentMegabytes = 0;
    double peakMegabytes = 0;
};

// User and system time so far, the resident set now and its high-water mark.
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
        for (const QByteArray& line : status.readAll().split('\n')) {
            const auto megabytes = [&] { return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0; };
            if (line.startsWith("VmHWM:"))
                usage.peakMegabytes = megabytes();
            else if (line.startsWith("VmRSS:"))
                usage.residentMegabytes = megabytes();
        }
    return usage;
}

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()>& done, double seconds)
{
    for (double waited = 0; waited < seconds; waited += 0.25) {
        if (done())
            return true;
        runFor(0.25);
    }
    return done();
}

// The CPU a process spends over the next span; memory as it stands at its end.
Usage measureSpan(qint64 pid, double seconds)
{
    const Usage before = usageOf(pid);
    runFor(seconds);
    Usage after = usageOf(pid);
    after.cpuSeconds -= before.cpuSeconds;
    return after;
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
}

int onScreenWindowsOf(qint64 pid)
{
    static const platform::native::X11WindowList windowList;
    int count = 0;
    for (const auto& window : windowList.windows().value_or(std::vector<platform::WindowList::Window>{}))
        count += window.ownerPid == pid && window.isOnScreen && window.bounds;
    return count;
}

double optionValue(const QStringList& arguments, const QString& name, double fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toDouble() : fallback;
}

void printRow(const char* name, double seconds, const Usage& usage, double floorShare, double edgeFloorShare)
{
    const double share = usage.cpuSeconds / seconds;
    const auto ratio = [share](double to) { return to > 0 ? share / to : 0.0; };
    std::printf("%-21s %5.0f %7.2f %7.2f%% %7.1f %7.1f %7.2f %7.2f\n", name, seconds, usage.cpuSeconds, 100 * share,
                usage.residentMegabytes, usage.peakMegabytes, ratio(floorShare), ratio(edgeFloorShare));
}

// A bare process run on its own for the span, after two seconds to settle.
Usage measureBare(const QStringList& mode, const QProcessEnvironment& environment, double seconds)
{
    QProcess bare;
    bare.setProcessEnvironment(environment);
    bare.start(QCoreApplication::applicationFilePath(), mode);
    bare.waitForStarted(10000);
    runFor(2);
    const Usage usage = measureSpan(bare.processId(), seconds);
    stop(bare);
    return usage;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains("--bare"))
        return runBare(false);
    if (arguments.contains("--bare-edge"))
        return runBare(true);
    if (arguments.contains("--earning-app"))
        return runEarningApplication();
    const double seconds = optionValue(arguments, "--seconds", 60);
    const double closedSeconds = optionValue(arguments, "--closed-seconds", seconds);

    standin::Server server;
    auto& sessions = server.add<standin::SessionBackend>();
    auto& accounts = server.add<standin::AccountBackend>();
    server.add<standin::EventsBackend>();
    accounts.onDeviceRegistered = [&sessions](const QString& token) { sessions.addDeviceToken(token); };
    sessions.onCredited = [&accounts](const QString& token, qint64 impressions, qint64 micros) {
        accounts.credit(token, impressions, micros, QTimeZone::systemTimeZone());
    };
    const testing_support::AppHome home;
    if (!server.listen() || !home.pointAt(server.baseUrl().toString())) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }

    // A user at the machine: the pointer moves well within the idle threshold.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    int moves = 0;
    const auto movePointer = [&] {
        const int x = screen.width() / 4 + (++moves % 2) * screen.width() / 2;
        QProcess::execute("xdotool", {"mousemove", QString::number(x), QString::number(screen.height() / 2)});
    };
    movePointer();
    QTimer activity;
    QObject::connect(&activity, &QTimer::timeout, movePointer);
    activity.start(30000);

    QProcessEnvironment environment = home.environment();
    environment.insert(userTokenVariable, accounts.issueUserToken());
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    application.start(QCoreApplication::applicationFilePath(), {"--earning-app"});
    const bool started = application.waitForStarted(10000);
    const qint64 pid = application.processId();
    if (!started || !runUntil([&] { return !sessions.sessionIds().isEmpty() && onScreenWindowsOf(pid) == 1; }, 60)) {
        std::fprintf(stderr, "the application did not start earning with its pill alone on screen\n");
        stop(application);
        return 1;
    }
    runFor(5);
    const Usage closed = measureSpan(pid, closedSeconds);

    // A click on the pill, centred at the top of the display, opens the dropdown below it.
    QProcess::execute("xdotool", {"mousemove", QString::number(screen.width() / 2), "10", "click", "1"});
    if (!runUntil([&] { return onScreenWindowsOf(pid) == 2; }, 10))
        std::fprintf(stderr, "the dropdown did not open\n");
    runFor(2);
    const Usage open = measureSpan(pid, seconds);
    stop(application);

    const Usage floor = measureBare({"--bare"}, home.environment(), seconds);
    const Usage edgeFloor = measureBare({"--bare-edge"}, home.environment(), seconds);

    const double floorShare = floor.cpuSeconds / seconds;
    const double edgeFloorShare = edgeFloor.cpuSeconds / seconds;
    std::printf("earning                   s   CPU s  of core  RSS MB peak MB   ratio  to edge\n");
    printRow("application, closed", closedSeconds, closed, floorShare, edgeFloorShare);
    printRow("application, open", seconds, open, floorShare, edgeFloorShare);
    printRow("bare Qt", seconds, floor, floorShare, edgeFloorShare);
    printRow("bare Qt with edge", seconds, edgeFloor, floorShare, edgeFloorShare);
    std::printf("targets: closed ratio at most 1.5, resident under 60 MB, open within a few %% of one core\n");
    return 0;
}
