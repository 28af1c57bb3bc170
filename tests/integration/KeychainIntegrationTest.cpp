#include "platform/native/SecretServiceStore.h"
#include "platform/sim/ManualClock.h"
#include "tallomar/core/Deployment.h"
#include "tallomar/core/Keychain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <gtest/gtest.h>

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

// A keyring of its own with a known password, made and unlocked through the keyring daemon's
// password interface, so the test can lock it and open it again without a prompter.
class PrivateCollection {
public:
    PrivateCollection()
    {
        qDBusRegisterMetaType<WireSecret>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        const auto opened = call(servicePath, "org.freedesktop.Secret.Service", "OpenSession",
                                 {QString("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (opened.arguments().size() == 2)
            session_ = opened.arguments().at(1).value<QDBusObjectPath>();
        const QVariantMap properties{{"org.freedesktop.Secret.Collection.Label", QString("tallomar locked test")}};
        const auto created = call(servicePath, internalInterface, "CreateWithMasterPassword",
                                  {properties, QVariant::fromValue(secret(password))});
        if (!created.arguments().isEmpty())
            path_ = created.arguments().at(0).value<QDBusObjectPath>();
    }
    ~PrivateCollection()
    {
        if (ok())
            call(path_, "org.freedesktop.Secret.Collection", "Delete", {});
    }

    bool ok() const { return !path_.path().isEmpty() && path_.path() != "/"; }

    bool addItem(const QString& service, const QString& account, const QByteArray& value)
    {
        const QVariantMap properties{
            {"org.freedesktop.Secret.Item.Label", QString("locked test item")},
            {"org.freedesktop.Secret.Item.Attributes",
             QVariant::fromValue(QMap<QString, QString>{{"service", service}, {"account", account}})},
        };
        return call(path_, "org.freedesktop.Secret.Collection", "CreateItem",
                    {properties, QVariant::fromValue(secret(value)), true})
                   .type() == QDBusMessage::ReplyMessage;
    }
    bool lock()
    {
        return call(servicePath, "org.freedesktop.Secret.Service", "Lock",
                    {QVariant::fromValue(QList<QDBusObjectPath>{path_})})
                   .type() == QDBusMessage::ReplyMessage;
    }
    bool unlock()
    {
        return call(servicePath, internalInterface, "UnlockWithMasterPassword",
                    {QVariant::fromValue(path_), QVariant::fromValue(secret(password))})
                   .type() == QDBusMessage::ReplyMessage;
    }

private:
    static constexpr const char* servicePath = "/org/freedesktop/secrets";
    static constexpr const char* internalInterface = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";
    static constexpr const char* password = "tallomar-locked";

    WireSecret secret(const QByteArray& value) const { return {session_, {}, value, "text/plain"}; }

    static QDBusMessage call(const QDBusObjectPath& path, const QString& interface, const QString& method,
                             const QVariantList& arguments)
    {
        return call(path.path(), interface, method, arguments);
    }
    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments)
    {
        auto message = QDBusMessage::createMethodCall("org.freedesktop.secrets", path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
    }

    QDBusObjectPath session_;
    QDBusObjectPath path_;
};

} // namespace

TEST(KeychainOnSecretService, StoresReadsAndRemovesBothTokens)
{
    const platform::sim::ManualClock clock;
    platform::native::SecretServiceStore store(testService);
    ASSERT_NE(store.remove("user_token"), SecretStore::Status::failed) << "no Secret Service on the session bus";
    store.remove("device_token");

    {
        tallomar::Keychain keychain(store, clock);
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
        EXPECT_TRUE(keychain.set(QString("usr-\u00e9-1"), Key::userToken));
        EXPECT_TRUE(keychain.set(QString("dev-1"), Key::deviceToken));
    }
    EXPECT_EQ(lookedUpWithSecretTool("user_token"), QString("usr-\u00e9-1"));
    EXPECT_EQ(lookedUpWithSecretTool("device_token"), "dev-1");

    {
        // A fresh cache reads the keyring itself; a second store replaces the item in place.
        tallomar::Keychain keychain(store, clock);
        EXPECT_EQ(keychain.get(Key::userToken), QString("usr-\u00e9-1"));
        EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-1"));
        EXPECT_TRUE(keychain.set(QString("dev-2"), Key::deviceToken));
    }
    EXPECT_EQ(itemCount("device_token"), 1);

    {
        tallomar::Keychain keychain(store, clock);
        EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-2"));
        EXPECT_TRUE(keychain.remove(Key::deviceToken));
        EXPECT_TRUE(keychain.set(QString(""), Key::userToken));
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    }
    EXPECT_EQ(store.read("user_token").status, SecretStore::Status::notFound);
    EXPECT_EQ(store.read("device_token").status, SecretStore::Status::notFound);
    EXPECT_EQ(store.remove("device_token"), SecretStore::Status::notFound);
    EXPECT_EQ(itemCount("user_token"), 0);
}

TEST(KeychainOnSecretService, ALockedItemIsNotRememberedAsAbsent)
{
    const platform::sim::ManualClock clock;
    const QString service = testService + ".locked";
    platform::native::SecretServiceStore store(service);
    PrivateCollection collection;
    ASSERT_TRUE(collection.ok());
    ASSERT_TRUE(collection.addItem(service, "device_token", "dev-locked"));
    ASSERT_TRUE(collection.lock());

    EXPECT_EQ(store.read("device_token").status, SecretStore::Status::locked);
    EXPECT_EQ(store.write("device_token", "dev-other"), SecretStore::Status::locked);
    tallomar::Keychain keychain(store, clock);
    EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);

    ASSERT_TRUE(collection.unlock());
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-locked"));
}
