#include "account/AuthStoreFixture.h"
#include "platform/native/X11WindowList.h"
#include "support/AppHome.h"
#include "support/PrivateXServer.h"
#include "tools/standin/AccountBackend.h"
#include "tools/standin/Server.h"
#include "platform/native/SecretServiceStore.h"
#include "platform/sim/ManualClock.h"
#include "support/StderrLines.h"
#include "tallomar/core/Deployment.h"
#include "tallomar/core/Keychain.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {
// The Secret Service's secret struct, (oayays).
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
} // namespace
Q_DECLARE_METATYPE(WireSecret)

namespace {
QDBusArgument& operator<<(QDBusArgument& argument, const WireSecret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, WireSecret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}
} // namespace

using platform::SecretStore;
using Key = tallomar::Keychain::Key;

namespace {

// Its own service, so a run in a real desktop session never touches the application's tokens.
const QString testService = QString(tallomar::deployment::appIdentifier) + ".keychain-test";

// What the desktop's own tool finds for the item, to see it from outside our code.
QString lookedUpWithSecretTool(const QString& account)
{
    QProcess tool;
    tool.start("secret-tool", {"lookup", "service", testService, "account", account});
    if (!tool.waitForFinished(10000))
        return "<no answer>";
    return QString::fromUtf8(tool.readAllStandardOutput());
}

int itemCount(const QString& account)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start("secret-tool", {"search", "--all", "service", testService, "account", account});
    if (!tool.waitForFinished(10000))
        return -1;
    return int(QString::fromUtf8(tool.readAll()).count(QStringLiteral("attribute.account = ")));
}

constexpr const char* servicePath = "/org/freedesktop/secrets";
constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
constexpr const char* internalInterface = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";

QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments)
{
    auto message = QDBusMessage::createMethodCall("org.freedesktop.secrets", path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 10000);
}

// A keyring with a known password, unlocked and locked through the keyring daemon's password
// interface as the desktop's login would, so no prompter is needed: either one of its own,
// made for the test and deleted after it, or the default one a private keyring was made with.
class PasswordCollection {
public:
    static constexpr const char* password = "tallomar-locked";

    // A new collection of the test's own.
    PasswordCollection() : owned_(true)
    {
        openSession();
        const QVariantMap properties{{"org.freedesktop.Secret.Collection.Label", QString("tallomar locked test")}};
        const auto created = call(bus(), servicePath, internalInterface, "CreateWithMasterPassword",
                                  {properties, QVariant::fromValue(secret(password))});
        if (!created.arguments().isEmpty())
            path_ = created.arguments().at(0).value<QDBusObjectPath>();
    }
    // The collection under that alias, made with the password above.
    explicit PasswordCollection(const QString& alias) : owned_(false)
    {
        openSession();
        const auto found = call(bus(), servicePath, serviceInterface, "ReadAlias", {alias});
        if (!found.arguments().isEmpty())
            path_ = found.arguments().at(0).value<QDBusObjectPath>();
    }
    ~PasswordCollection()
    {
        if (owned_ && ok())
            call(bus(), path_.path(), "org.freedesktop.Secret.Collection", "Delete", {});
    }

    bool ok() const { return !path_.path().isEmpty() && path_.path() != "/"; }

    bool addItem(const QString& service, const QString& account, const QByteArray& value)
    {
        const QVariantMap properties{
            {"org.freedesktop.Secret.Item.Label", QString("locked test item")},
            {"org.freedesktop.Secret.Item.Attributes",
             QVariant::fromValue(QMap<QString, QString>{{"service", service}, {"account", account}})},
        };
        return call(bus(), path_.path(), "org.freedesktop.Secret.Collection", "CreateItem",
                    {properties, QVariant::fromValue(secret(value)), true})
                   .type() == QDBusMessage::ReplyMessage;
    }
    bool lock()
    {
        return call(bus(), servicePath, serviceInterface, "Lock", {QVariant::fromValue(QList<QDBusObjectPath>{path_})})
                   .type() == QDBusMessage::ReplyMessage;
    }
    bool unlock()
    {
        return call(bus(), servicePath, internalInterface, "UnlockWithMasterPassword",
                    {QVariant::fromValue(path_), QVariant::fromValue(secret(password))})
                   .type() == QDBusMessage::ReplyMessage;
    }

private:
    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    void openSession()
    {
        qDBusRegisterMetaType<WireSecret>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        const auto opened = call(bus(), servicePath, serviceInterface, "OpenSession",
                                 {QString("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (opened.arguments().size() == 2)
            session_ = opened.arguments().at(1).value<QDBusObjectPath>();
    }
    WireSecret secret(const QByteArray& value) const { return {session_, {}, value, "text/plain"}; }

    bool owned_;
    QDBusObjectPath session_;
    QDBusObjectPath path_;
};

// A session bus and a keyring daemon of their own, in a home of their own, as a desktop leaves
// them when nobody has unlocked anything yet: either no login keyring at all (the first run
// after an automatic login) or one that exists and is locked. The bus starts nothing on
// demand, so no prompter can answer for the user.
class PrivateKeyring {
public:
    enum class Login { missing, locked };

    explicit PrivateKeyring(Login login)
    {
        if (!root_.isValid() || !writeBusConfig())
            return;
        endWithParent(bus_);
        bus_.start("dbus-daemon", {"--config-file=" + root_.filePath("bus.conf"), "--nofork", "--print-address=1"});
        QByteArray printed;
        const QDeadlineTimer deadline(10000);
        while (!printed.contains('\n') && !deadline.hasExpired() && bus_.state() != QProcess::NotRunning) {
            bus_.waitForReadyRead(int(deadline.remainingTime()));
            printed += bus_.readAllStandardOutput();
        }
        if (!printed.contains('\n'))
            return;
        address_ = QString::fromUtf8(printed.trimmed());

        endWithParent(keyring_);
        keyring_.setProcessEnvironment(environment(false));
        QStringList arguments{"--foreground", "--components=secrets"};
        if (login == Login::locked)
            arguments << "--unlock"; // makes the login keyring with the password it reads; locked below
        keyring_.start("gnome-keyring-daemon", arguments);
        if (!keyring_.waitForStarted(5000))
            return;
        if (login == Login::locked) {
            keyring_.write(PasswordCollection::password);
            keyring_.waitForBytesWritten(5000);
            keyring_.closeWriteChannel();
        }
        QDBusConnection probe = QDBusConnection::connectToBus(address_, "private-keyring-probe");
        const QDeadlineTimer started(10000);
        bool serving = false;
        while (!(serving = isServing(probe, login)) && !started.hasExpired())
            QThread::msleep(10);
        ready_ = serving && (login == Login::missing || lockLogin(probe));
        QDBusConnection::disconnectFromBus("private-keyring-probe");
    }
    ~PrivateKeyring()
    {
        for (QProcess* process : {&keyring_, &bus_}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    bool isReady() const { return ready_; }

    // The daemon keeps the Secret Service's name and answers nothing until it is resumed.
    bool stopDaemon() { return ::kill(pid_t(keyring_.processId()), SIGSTOP) == 0; }
    bool resumeDaemon() { return ::kill(pid_t(keyring_.processId()), SIGCONT) == 0; }

    // For a program on this bus and keyring; `inside` marks it as running there.
    QProcessEnvironment environment(bool inside) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
        environment.insert("HOME", root_.filePath("home"));
        environment.insert("XDG_DATA_HOME", root_.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", root_.filePath("runtime"));
        if (inside)
            environment.insert(insideVariable, "1");
        return environment;
    }

    static constexpr const char* insideVariable = "TALLOMAR_TEST_ON_PRIVATE_KEYRING";

private:
    static void endWithParent(QProcess& process)
    {
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }

    bool writeBusConfig()
    {
        for (const char* folder : {"home", "data", "runtime"}) {
            if (!QDir(root_.path()).mkpath(folder))
                return false;
        }
        QFile::setPermissions(root_.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile config(root_.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // No service folders: nothing is started on demand.
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)").arg(root_.path()).toUtf8());
        return true;
    }

    // The daemon owns its name, and a login keyring it was asked to make exists.
    static bool isServing(QDBusConnection& bus, Login login)
    {
        if (!bus.interface()->isServiceRegistered("org.freedesktop.secrets").value())
            return false;
        if (login == Login::missing)
            return true;
        const auto alias = call(bus, servicePath, serviceInterface, "ReadAlias", {QString("default")});
        return !alias.arguments().isEmpty() && alias.arguments().at(0).value<QDBusObjectPath>().path() != "/";
    }

    static bool lockLogin(QDBusConnection& bus)
    {
        const auto alias = call(bus, servicePath, serviceInterface, "ReadAlias", {QString("default")});
        const auto login = alias.arguments().at(0).value<QDBusObjectPath>();
        return call(bus, servicePath, serviceInterface, "Lock", {QVariant::fromValue(QList<QDBusObjectPath>{login})})
                   .type() == QDBusMessage::ReplyMessage;
    }

    QTemporaryDir root_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
    bool ready_ = false;
};

// Runs the current case's body in a child of this test program whose session bus is the
// keyring's, and reports how the child fared.
void runCaseOn(const PrivateKeyring& keyring, const char* which)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(keyring.environment(true));
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the case failed on the " << which << " keyring: its output is above";
}

// libsecret opens the session bus once per process, so a case on a private keyring runs its
// body in a child of this test program whose session bus is that keyring's. True in the child,
// which then runs the body; the parent only reports how the child fared.
bool insidePrivateKeyring(PrivateKeyring::Login login)
{
    if (qEnvironmentVariableIsSet(PrivateKeyring::insideVariable))
        return true;
    PrivateKeyring keyring(login);
    EXPECT_TRUE(keyring.isReady()) << "dbus-daemon and gnome-keyring-daemon must start";
    if (!keyring.isReady())
        return false;
    runCaseOn(keyring, "private");
    return false;
}

// The account store over the real keyring, against the stand-in server.
struct KeyringNotYetUnlocked : AuthStoreFixture {
    platform::native::SecretServiceStore store{testService};
    std::unique_ptr<tallomar::Keychain> launchKeychain;

    // A fresh Keychain, as a new process has.
    tallomar::AuthStore& launchOnTheKeyring()
    {
        retire();
        launchKeychain = std::make_unique<tallomar::Keychain>(store, clock);
        return launchOver(*launchKeychain);
    }

    // Three launches of the program, "Conectar" clicked in each: no request, and one line at
    // launch and one at the click, both giving the keyring's reason.
    void expectNoLaunchRegisters(const QString& reason)
    {
        for (int launch = 1; launch <= 3; ++launch) {
            SCOPED_TRACE(launch);
            const QStringList lines = testsupport::stderrLinesDuring([&] {
                tallomar::AuthStore& auth = launchOnTheKeyring();
                QCoro::waitFor(auth.bootstrap());
                QCoro::waitFor(auth.connect());
                EXPECT_EQ(auth.connectPhase(), tallomar::ConnectPhase::failed);
            });
            EXPECT_EQ(lines.join('\n').toStdString(), ("[auth] sin sesión hasta poder leer el llavero: " + reason
                                                       + "\n[auth] failed: No se pudo conectar: " + reason)
                                                          .toStdString());
        }
        EXPECT_EQ(requestsTo("devices/register"), 0);
        EXPECT_EQ(requestsTo("devices/pairings"), 0);
    }
};

} // namespace

TEST(KeychainOnSecretService, StoresReadsAndRemovesBothTokens)
{
    const platform::sim::ManualClock clock;
    platform::native::SecretServiceStore store(testService);
    ASSERT_NE(QCoro::waitFor(store.remove("user_token")), SecretStore::Status::failed) << "no Secret Service on the session bus";
    QCoro::waitFor(store.remove("device_token"));

    {
        tallomar::Keychain keychain(store, clock);
        EXPECT_EQ(QCoro::waitFor(keychain.lookup(Key::userToken)).value, std::nullopt);
        EXPECT_TRUE(QCoro::waitFor(keychain.set(QString("usr-\u00e9-1"), Key::userToken)));
        EXPECT_TRUE(QCoro::waitFor(keychain.set(QString("dev-1"), Key::deviceToken)));
    }
    EXPECT_EQ(lookedUpWithSecretTool("user_token"), QString("usr-\u00e9-1"));
    EXPECT_EQ(lookedUpWithSecretTool("device_token"), "dev-1");

    {
        // A fresh cache reads the keyring itself; a second store replaces the item in place.
        tallomar::Keychain keychain(store, clock);
        EXPECT_EQ(QCoro::waitFor(keychain.lookup(Key::userToken)).value, QString("usr-\u00e9-1"));
        EXPECT_EQ(QCoro::waitFor(keychain.lookup(Key::deviceToken)).value, QString("dev-1"));
        EXPECT_TRUE(QCoro::waitFor(keychain.set(QString("dev-2"), Key::deviceToken)));
    }
    EXPECT_EQ(itemCount("device_token"), 1);

    {
        tallomar::Keychain keychain(store, clock);
        EXPECT_EQ(QCoro::waitFor(keychain.lookup(Key::deviceToken)).value, QString("dev-2"));
        EXPECT_TRUE(QCoro::waitFor(keychain.remove(Key::deviceToken)));
        EXPECT_TRUE(QCoro::waitFor(keychain.set(QString(""), Key::userToken)));
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    }
    EXPECT_EQ(QCoro::waitFor(store.read("user_token")).status, SecretStore::Status::notFound);
    EXPECT_EQ(QCoro::waitFor(store.read("device_token")).status, SecretStore::Status::notFound);
    EXPECT_EQ(QCoro::waitFor(store.remove("device_token")), SecretStore::Status::notFound);
    EXPECT_EQ(itemCount("user_token"), 0);
}

TEST(KeychainOnSecretService, ALockedItemIsNotRememberedAsAbsent)
{
    const platform::sim::ManualClock clock;
    const QString service = testService + ".locked";
    platform::native::SecretServiceStore store(service);
    PasswordCollection collection;
    ASSERT_TRUE(collection.ok());
    ASSERT_TRUE(collection.addItem(service, "device_token", "dev-locked"));
    ASSERT_TRUE(collection.lock());

    EXPECT_EQ(QCoro::waitFor(store.read("device_token")).status, SecretStore::Status::locked);
    EXPECT_EQ(QCoro::waitFor(store.write("device_token", "dev-other")), SecretStore::Status::locked);
    tallomar::Keychain keychain(store, clock);
    EXPECT_FALSE(QCoro::waitFor(keychain.lookup(Key::deviceToken)).known);

    ASSERT_TRUE(collection.unlock());
    EXPECT_EQ(QCoro::waitFor(keychain.lookup(Key::deviceToken)).value, QString("dev-locked"));
}

// The first run on a desktop whose login keyring was never made: nothing could keep a device
// token, so no launch registers a device, and each says why.
TEST_F(KeyringNotYetUnlocked, WithoutALoginKeyringNoLaunchRegistersADevice)
{
    if (!insidePrivateKeyring(PrivateKeyring::Login::missing))
        return;
    EXPECT_EQ(QCoro::waitFor(store.read("device_token")).status, SecretStore::Status::noCollection);
    EXPECT_EQ(QCoro::waitFor(store.write("device_token", "dev-1")), SecretStore::Status::noCollection);
    EXPECT_EQ(QCoro::waitFor(store.unlock()), SecretStore::Status::noCollection);

    expectNoLaunchRegisters("el llavero no tiene colección predeterminada; crea el llavero de inicio de sesión");
}

// A login keyring left locked: "Conectar" asks the keyring to unlock (no prompter here, so the
// service dismisses it) and registers nothing; a paired user whose tokens wait behind the lock
// is signed in once it opens, without a relaunch.
TEST_F(KeyringNotYetUnlocked, ALockedLoginKeyringRegistersNothingAndSignsInOnceUnlocked)
{
    if (!insidePrivateKeyring(PrivateKeyring::Login::locked))
        return;
    EXPECT_EQ(QCoro::waitFor(store.read("device_token")).status, SecretStore::Status::locked);
    EXPECT_EQ(QCoro::waitFor(store.write("device_token", "dev-1")), SecretStore::Status::locked);
    EXPECT_EQ(QCoro::waitFor(store.unlock()), SecretStore::Status::locked) << "dismissed: nobody to ask";

    expectNoLaunchRegisters("el llavero está bloqueado; desbloquéalo");

    // The user paired on an earlier day; today the login keyring is still locked at launch.
    PasswordCollection login("default");
    ASSERT_TRUE(login.ok());
    ASSERT_TRUE(login.unlock());
    ASSERT_TRUE(login.addItem(testService, "user_token", accounts.issueUserToken().toUtf8()));
    ASSERT_TRUE(login.addItem(testService, "device_token", "dev-paired"));
    ASSERT_TRUE(login.lock());
    tallomar::AuthStore& auth = launchOnTheKeyring();
    QCoro::waitFor(auth.bootstrap());
    EXPECT_EQ(auth.state(), tallomar::AuthStore::State::signedOut());

    ASSERT_TRUE(login.unlock());
    scheduler.advance(tallomar::AuthStore::accountRetrySeconds);
    ASSERT_TRUE(until([&] { return auth.account().has_value(); }));
    EXPECT_EQ(auth.state(), tallomar::AuthStore::State::signedIn("ana@example.com"));
    EXPECT_EQ(requestsTo("devices/register"), 0);
}

// A keyring daemon that hangs: it owns the Secret Service's name and never answers. A lookup
// is answered "no answer in time" and is not remembered, while the main loop goes on turning;
// once the daemon wakes, the next read finds the token.
TEST(KeychainOnSecretService, AKeyringThatNeverAnswersHoldsUpNoLookup)
{
    if (qEnvironmentVariableIsSet(PrivateKeyring::insideVariable)) {
        platform::native::SecretServiceStore store(testService);
        platform::sim::ManualClock clock;
        tallomar::Keychain keychain(store, clock);
        int turns = 0;
        QTimer turning;
        QObject::connect(&turning, &QTimer::timeout, [&] { ++turns; });
        turning.start(10);
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
        const tallomar::Keychain::Lookup late = QCoro::waitFor(keychain.lookup(Key::userToken));
        EXPECT_FALSE(late.known);
        EXPECT_EQ(late.why, SecretStore::Status::timedOut);
        EXPECT_GT(turns, 10) << "the main loop turned while the keyring was asked";
        return;
    }
    PrivateKeyring keyring(PrivateKeyring::Login::missing);
    ASSERT_TRUE(keyring.isReady()) << "dbus-daemon and gnome-keyring-daemon must start";
    ASSERT_TRUE(keyring.stopDaemon());
    runCaseOn(keyring, "hanging");
    keyring.resumeDaemon();
}

// The program started on a session bus whose keyring hangs: its pill shows, and a quit ends it
// within the quit's bound though the keyring was never answered.
TEST(KeychainOnSecretService, AKeyringThatNeverAnswersHoldsUpNeitherTheProgramNorItsQuit)
{
    PrivateKeyring keyring(PrivateKeyring::Login::missing);
    ASSERT_TRUE(keyring.isReady()) << "dbus-daemon and gnome-keyring-daemon must start";
    ASSERT_TRUE(keyring.stopDaemon());
    PrivateXServer display(QSize(1280, 800));
    ASSERT_TRUE(display.isRunning());
    testing_support::AppHome home;
    standin::Server server;
    server.add<standin::AccountBackend>();
    ASSERT_TRUE(home.isValid() && server.listen());
    ASSERT_TRUE(home.pointAt(server.baseUrl().toString()));

    QProcessEnvironment environment = home.environment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", keyring.environment(false).value("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert("DISPLAY", QString::fromLatin1(display.displayName()));
    environment.remove("XAUTHORITY");
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(app.waitForStarted(10000));

    platform::native::X11WindowList windows(display.displayName());
    const auto pillShown = [&] {
        for (const auto& window : windows.windows().value_or(std::vector<platform::WindowList::Window>{}))
            if (window.ownerPid == app.processId() && window.isOnScreen && window.bounds && window.bounds->height <= 40
                && window.bounds->maxY() == 800)
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(pillShown, 10000)) << "no pill while the keyring is asked";
    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    // The quit's own bound is 2 seconds; a moment more for the process to end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 4000));
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5000);
    }
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    keyring.resumeDaemon();
}
