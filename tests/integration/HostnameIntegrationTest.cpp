/*
 * Checks how LinuxSystemInfo::marketingName() makes a name from the vendor and model read over
 * D-Bus. It is asked first with no service on the bus, then once for each case while a
 * HostnameService gives that case's values. One LinuxSystemInfo serves them all, so a name kept
 * from an earlier call would fail the test.
 */
#include "platform/native/LinuxSystemInfo.h"

#include <QDBusConnection>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// hostnamed's two properties the machine's name is made of.
class FakeHostname : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString HardwareVendor READ hardwareVendor)
    Q_PROPERTY(QString HardwareModel READ hardwareModel)

public:
    FakeHostname(QString vendor, QString model) : vendor_(std::move(vendor)), model_(std::move(model)) {}
    QString hardwareVendor() const { return vendor_; }
    QString hardwareModel() const { return model_; }

private:
    QString vendor_;
    QString model_;
};

// The service answers from a thread of its own: the lookup blocks the calling thread.
struct HostnameService {
    QThread thread;
    FakeHostname object;
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-hostname1");

    // The name is taken last, so whoever finds it finds an object already exported and on its own
    // thread.
    HostnameService(QString vendor, QString model) : object(std::move(vendor), std::move(model))
    {
        thread.start();
        object.moveToThread(&thread);
        connection.registerObject("/org/freedesktop/hostname1", &object, QDBusConnection::ExportAllProperties);
        connection.registerService("org.freedesktop.hostname1");
    }
    // Gives up the name, so the next case can take it. The thread must end before the members are
    // destroyed: a QThread destroyed while running aborts the program.
    ~HostnameService()
    {
        connection.unregisterService("org.freedesktop.hostname1");
        connection.unregisterObject("/org/freedesktop/hostname1");
        QDBusConnection::disconnectFromBus("fake-hostname1");
        thread.quit();
        thread.wait();
    }
};

} // namespace

TEST(HostnameOnTheBus, MarketingNameFromVendorAndModel)
{
    const platform::native::LinuxSystemInfo system("/", QDBusConnection::sessionBus());
    // No hostnamed on this bus: a definite "no name", not a failure to ask.
    EXPECT_EQ(system.marketingName(), QString());

    struct Case {
        const char* vendor;
        const char* model;
        std::optional<QString> expected;
    };
    // A vendor the model already starts with is not repeated (Lenovo), an empty vendor leaves no
    // leading space, and a vendor without a model (QEMU) gives no name.
    const Case cases[] = {
        {"Framework", "Laptop 13 (AMD Ryzen 7040Series)", "Framework Laptop 13 (AMD Ryzen 7040Series)"},
        {"Lenovo", "Lenovo ThinkPad X1 Carbon Gen 11", "Lenovo ThinkPad X1 Carbon Gen 11"},
        {"", "ThinkPad X1 Carbon Gen 11", "ThinkPad X1 Carbon Gen 11"},
        {"QEMU", "", QString()},
    };
    for (const auto& c : cases) {
        HostnameService service(c.vendor, c.model);
        EXPECT_EQ(system.marketingName(), c.expected) << c.vendor << " " << c.model;
    }
}

#include "HostnameIntegrationTest.moc"
