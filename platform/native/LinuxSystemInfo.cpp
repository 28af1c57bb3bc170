/*
 * Answers questions about the machine from small text files under a root folder, from one D-Bus
 * service and from Qt. The file readers build on each other: fileBytes gives empty bytes for a
 * file that cannot be opened, cleanText cuts and trims, and nonEmpty turns empty text into an
 * unset value, so a missing file and an empty one look alike. No answer is kept here, so a
 * repeated question reads its source again.
 */
#include "platform/native/LinuxSystemInfo.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QTimeZone>

namespace platform::native {

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Firmware strings end at the first zero byte (device-tree values carry one).
QString cleanText(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero)).trimmed();
}

std::optional<QString> nonEmpty(QString text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(text));
}

// "Dell Inc." + "XPS 13 9310"; a product name that already starts with its maker stays as it is.
std::optional<QString> withVendor(const QString& vendor, const QString& product)
{
    // A maker alone names no machine, so a known vendor without a product gives nothing as well.
    if (product.isEmpty())
        return std::nullopt;
    if (vendor.isEmpty() || product.startsWith(vendor, Qt::CaseInsensitive))
        return product;
    return vendor + " " + product;
}

// Long enough for hostnamed to be started on demand, short enough not to stall a launch.
constexpr int hostnameTimeoutMs = 1500;

// Firmware vendors and products that only virtual hardware reports, matched at the start.
const QStringList virtualFirmwarePrefixes{
    "KVM", "QEMU", "VMware", "VMW", "innotek GmbH", "VirtualBox", "Xen", "Bochs", "Parallels",
    "BHYVE", "Hyper-V", "Apple Virtualization", "OpenStack", "KubeVirt", "Google Compute Engine",
};

} // namespace

LinuxSystemInfo::LinuxSystemInfo(QString root) : root_(std::move(root))
{
    // path() only joins the two texts, so "/fixtures" must become "/fixtures/" before
    // "proc/cpuinfo" is added. An empty root becomes "/".
    if (!root_.endsWith('/'))
        root_ += '/';
}

LinuxSystemInfo::LinuxSystemInfo(QString root, QDBusConnection hostnameBus) : LinuxSystemInfo(std::move(root))
{
    hostnameBus_ = std::move(hostnameBus);
}

std::optional<QString> LinuxSystemInfo::firmwareText(const QString& relative) const
{
    return nonEmpty(cleanText(fileBytes(path(relative))));
}

std::optional<QString> LinuxSystemInfo::cpuinfoField(const QString& name) const
{
    const QString text = QString::fromUtf8(fileBytes(path("proc/cpuinfo")));
    // The file repeats its fields for each processor; the first line with the name decides, even
    // when its value is empty.
    for (const QString& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Names are padded before the colon, hence the trim. Only the first colon splits, so a
        // value may hold more of them.
        if (colon > 0 && line.left(colon).trimmed() == name)
            return nonEmpty(line.mid(colon + 1).trimmed());
    }
    return std::nullopt;
}

std::optional<QString> LinuxSystemInfo::model() const
{
    // Machines with DMI tables answer here; the others, such as many ARM boards, have a device
    // tree, whose model text is used without a separate vendor.
    const auto product = firmwareText("sys/class/dmi/id/product_name");
    if (product)
        return withVendor(firmwareText("sys/class/dmi/id/sys_vendor").value_or(QString()), *product);
    return firmwareText("proc/device-tree/model");
}

// Unset means that no usable answer came, so asking again may help. An empty string is a settled
// answer: the service does not exist here, or it knows no product name.
std::optional<QString> LinuxSystemInfo::marketingName() const
{
    QDBusConnection bus = hostnameBus_ ? *hostnameBus_ : QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    // GetAll brings vendor and model in one round trip, so the timeout is spent at most once.
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.hostname1", "/org/freedesktop/hostname1",
                                                       "org.freedesktop.DBus.Properties", "GetAll");
    call << QString("org.freedesktop.hostname1");
    const QDBusMessage reply = bus.call(call, QDBus::Block, hostnameTimeoutMs);
    // A machine without hostnamed has no name to give, now or at the next start.
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == "org.freedesktop.DBus.Error.ServiceUnknown")
        return QString();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // A property the service does not give reads as an empty string, which withVendor treats as
    // not known.
    const auto properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return withVendor(properties.value("HardwareVendor").toString().trimmed(),
                      properties.value("HardwareModel").toString().trimmed())
        .value_or(QString());
}

std::optional<QString> LinuxSystemInfo::chip() const
{
    return cpuinfoField("model name");
}

// Online memory blocks add up to the installed memory; MemTotal leaves out what the kernel
// reserved for itself, so it is only the fallback.
std::optional<quint64> LinuxSystemInfo::onlineMemoryBlockBytes() const
{
    bool ok = false;
    // The kernel writes the size in hexadecimal without a prefix: "8000000" is 134217728 bytes, so
    // 64 online blocks make 8 GiB.
    const quint64 blockSize = cleanText(fileBytes(path("sys/devices/system/memory/block_size_bytes"))).toULongLong(&ok, 16);
    if (!ok || blockSize == 0)
        return std::nullopt;
    const QDir blocks(path("sys/devices/system/memory"));
    quint64 online = 0;
    for (const QString& block : blocks.entryList({"memory*"}, QDir::Dirs)) {
        // A folder without a readable state file gives empty text and is not counted.
        if (cleanText(fileBytes(blocks.filePath(block + "/state"))) == "online")
            ++online;
    }
    // No online block means not known, so that the caller falls back to MemTotal and does not
    // report zero.
    return online > 0 ? std::optional<quint64>(online * blockSize) : std::nullopt;
}

quint64 LinuxSystemInfo::physicalMemoryBytes() const
{
    if (const auto blocks = onlineMemoryBlockBytes())
        return *blocks;
    const QString meminfo = QString::fromUtf8(fileBytes(path("proc/meminfo")));
    // The file's kB are units of 1024 bytes: 16384000 kB gives 16777216000 bytes. Without a match
    // the result is 0.
    static const QRegularExpression memTotal(R"(^MemTotal:\s*(\d+)\s*kB)", QRegularExpression::MultilineOption);
    const auto match = memTotal.match(meminfo);
    return match.hasMatch() ? match.captured(1).toULongLong() * 1024 : 0;
}

// VERSION_ID's leading numbers: "12" is 12.0.0, "22.04" is 22.4.0; none gives 0.0.0.
SystemInfo::OSVersion LinuxSystemInfo::osVersion() const
{
    QByteArray osRelease = fileBytes(path("etc/os-release"));
    // The copy under usr/lib counts only when the one under etc is missing or empty.
    if (osRelease.isEmpty())
        osRelease = fileBytes(path("usr/lib/os-release"));
    // An opening quote is skipped, and the value ends at the next quote or at the line's end. The
    // anchor holds at each line, so a longer key that ends in VERSION_ID does not match.
    static const QRegularExpression versionID(R"(^VERSION_ID=["']?([^"'\n]*))", QRegularExpression::MultilineOption);
    const auto match = versionID.match(QString::fromUtf8(osRelease));
    OSVersion version;
    if (!match.hasMatch())
        return version;
    int* parts[] = {&version.major, &version.minor, &version.patch};
    const QStringList numbers = match.captured(1).trimmed().split('.');
    for (qsizetype i = 0; i < numbers.size() && i < 3; ++i) {
        bool ok = false;
        const int number = numbers[i].toInt(&ok);
        // The first part that is not a number ends the reading and the parts before it stay:
        // "22.x.5" gives 22.0.0.
        if (!ok || number < 0)
            break;
        *parts[i] = number;
    }
    return version;
}

bool LinuxSystemInfo::isVirtualMachine() const
{
    // Compared as a whole word, so a longer flag that merely contains it does not count.
    if (const auto flags = cpuinfoField("flags"); flags && flags->split(' ', Qt::SkipEmptyParts).contains("hypervisor"))
        return true;
    // One matching field is enough. The comparison minds case, and a field that cannot be read is
    // empty text, which starts with none of the prefixes.
    for (const char* field : {"sys_vendor", "product_name", "board_vendor", "bios_vendor"}) {
        const QString value = firmwareText(QString("sys/class/dmi/id/") + field).value_or(QString());
        for (const QString& prefix : virtualFirmwarePrefixes) {
            if (value.startsWith(prefix))
                return true;
        }
    }
    // Device-tree machines (ARM) have no CPU flag: a hypervisor node or QEMU's virt board.
    if (QFile::exists(path("proc/device-tree/hypervisor/compatible")))
        return true;
    // The file holds several strings, each ended by a zero byte; cleanText would keep only the
    // first of them.
    const QList<QByteArray> compatible = fileBytes(path("proc/device-tree/compatible")).split('\0');
    return compatible.contains("linux,dummy-virt");
}

std::optional<SystemInfo::Screen> LinuxSystemInfo::mainScreen() const
{
    // Qt knows screens only under a GUI application; with a plain core application, or none, there
    // is no answer.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // In Qt's device-independent pixels: a 3840 by 2160 panel at ratio 2 gives 1920 by 1080, with
    // the 2 passed beside it.
    const QRect frame = screen->geometry();
    // No notch on these displays.
    return Screen{double(frame.width()), double(frame.height()), screen->devicePixelRatio(), 0};
}

QString LinuxSystemInfo::localeIdentifier() const
{
    return QLocale::system().name();
}

QStringList LinuxSystemInfo::preferredLanguages() const
{
    // A list in the user's order of preference, while localeIdentifier gives the single locale
    // used for formats.
    return QLocale::system().uiLanguages();
}

QString LinuxSystemInfo::timeZoneIdentifier() const
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

} // namespace platform::native
