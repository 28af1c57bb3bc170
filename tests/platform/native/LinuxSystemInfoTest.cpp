/*
 * Checks what is concluded about a Linux machine from its system files, with a temporary folder
 * standing in for the root directory. Each table row lists relative paths with their contents,
 * FixtureRoot writes them out, and a LinuxSystemInfo pointed at that folder is asked one question.
 * A path that a row leaves out does not exist there, so the rows also fix which source is used
 * when another is absent and what the answer is when none is left.
 */
#include "platform/native/LinuxSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using platform::native::LinuxSystemInfo;

namespace {

using Files = std::map<QString, QByteArray>;

// A machine root holding just the given files.
struct FixtureRoot {
    // Deleted together with this object, so the fixture must outlive each question put to info().
    QTemporaryDir dir;

    explicit FixtureRoot(const Files& files)
    {
        for (const auto& [relative, contents] : files) {
            const QString path = dir.filePath(relative);
            // Opening a file does not create its folders, so they are made first. Empty contents
            // still leave a file behind, which is all that ".dockerenv" needs.
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
    }
    LinuxSystemInfo info() const { return LinuxSystemInfo(dir.path()); }
};

const QByteArray bareMetalCpu = "processor\t: 0\nmodel name\t: AMD Ryzen 7 7840U w/ Radeon 780M Graphics\n"
                                "flags\t\t: fpu vme sse sse2 ht syscall lm\n\n";
// Unlike the bare metal sample, its flags hold the word "hypervisor", which a processor shows to a
// guest system.
const QByteArray guestCpu = "processor\t: 0\nmodel name\t: Intel(R) Xeon(R) Processor\n"
                            "flags\t\t: fpu vme sse sse2 hypervisor lm\n\n";

} // namespace

TEST(LinuxSystemInfo, VirtualMachineTable)
{
    struct Case {
        const char* name;
        Files files;
        bool expected;
    };
    // A vendor name counts at the start of the text and not further in, so "Not KVM" is no virtual
    // machine. Device-tree values are lists of strings that each end in a zero byte; their lengths
    // are given because a plain literal would stop at the first one, and "brcm,bcm2712" would be
    // lost.
    const Case cases[] = {
        {"cpu hypervisor flag", {{"proc/cpuinfo", guestCpu}}, true},
        {"bare metal laptop",
         {{"proc/cpuinfo", bareMetalCpu}, {"sys/class/dmi/id/sys_vendor", "LENOVO\n"},
          {"sys/class/dmi/id/product_name", "21K5CTO1WW\n"}},
         false},
        // A container sees the host's hardware; on bare metal that is no virtual machine.
        {"container on bare metal",
         {{"proc/cpuinfo", bareMetalCpu}, {".dockerenv", ""}, {"run/.containerenv", ""},
          {"proc/1/cgroup", "0::/docker/0123abcd\n"}, {"sys/class/dmi/id/sys_vendor", "Dell Inc.\n"}},
         false},
        {"QEMU firmware", {{"proc/cpuinfo", bareMetalCpu}, {"sys/class/dmi/id/sys_vendor", "QEMU\n"}}, true},
        {"VirtualBox product", {{"sys/class/dmi/id/product_name", "VirtualBox\n"}}, true},
        {"VMware vendor", {{"sys/class/dmi/id/sys_vendor", "VMware, Inc.\n"}}, true},
        {"Xen BIOS", {{"sys/class/dmi/id/bios_vendor", "Xen\n"}}, true},
        {"Parallels board", {{"sys/class/dmi/id/board_vendor", "Parallels Software International Inc.\n"}}, true},
        {"vendor name only inside the text", {{"sys/class/dmi/id/product_name", "Not KVM\n"}}, false},
        {"device-tree virt board", {{"proc/device-tree/compatible", QByteArray("linux,dummy-virt\0", 17)}}, true},
        {"device-tree hypervisor node", {{"proc/device-tree/hypervisor/compatible", QByteArray("xen,xen\0", 8)}}, true},
        {"device-tree board", {{"proc/device-tree/compatible", QByteArray("raspberrypi,5-model-b\0brcm,bcm2712\0", 35)}}, false},
        {"nothing readable", {}, false},
    };
    for (const auto& c : cases) {
        const FixtureRoot root(c.files);
        EXPECT_EQ(root.info().isVirtualMachine(), c.expected) << c.name;
    }
}

TEST(LinuxSystemInfo, ModelAndChip)
{
    struct Case {
        Files files;
        std::optional<QString> model;
    };
    // Vendor and product are joined with a space unless the product already begins with the
    // vendor: "LENOVO" and "LENOVO 21K5" give "LENOVO 21K5". The closing line break or zero byte
    // is dropped, and a name of blanks alone counts as none.
    const Case cases[] = {
        {{{"sys/class/dmi/id/sys_vendor", "Dell Inc.\n"}, {"sys/class/dmi/id/product_name", "XPS 13 9310\n"}},
         "Dell Inc. XPS 13 9310"},
        {{{"sys/class/dmi/id/sys_vendor", "LENOVO\n"}, {"sys/class/dmi/id/product_name", "LENOVO 21K5\n"}},
         "LENOVO 21K5"},
        {{{"sys/class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n"}}, "Standard PC (Q35 + ICH9, 2009)"},
        {{{"proc/device-tree/model", QByteArray("Raspberry Pi 5 Model B Rev 1.0\0", 31)}},
         "Raspberry Pi 5 Model B Rev 1.0"},
        {{{"sys/class/dmi/id/product_name", "  \n"}}, std::nullopt},
        {{}, std::nullopt},
    };
    // The temporary fixture lives to the end of the full expression, so its files are still there
    // when model() reads them.
    for (const auto& c : cases)
        EXPECT_EQ(FixtureRoot(c.files).info().model(), c.model);

    EXPECT_EQ(FixtureRoot(Files{{"proc/cpuinfo", bareMetalCpu}}).info().chip(),
              QString("AMD Ryzen 7 7840U w/ Radeon 780M Graphics"));
    // Some processors list no "model name" line; the chip is then unknown rather than empty.
    EXPECT_EQ(FixtureRoot(Files{{"proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\n"}}).info().chip(), std::nullopt);
}

TEST(LinuxSystemInfo, InstalledMemory)
{
    // 3 online blocks of 128 MiB, one offline; MemTotal, a little less, is not used.
    const FixtureRoot blocks(Files{{"sys/devices/system/memory/block_size_bytes", "8000000\n"},
                              {"sys/devices/system/memory/memory0/state", "online\n"},
                              {"sys/devices/system/memory/memory1/state", "online\n"},
                              {"sys/devices/system/memory/memory7/state", "online\n"},
                              {"sys/devices/system/memory/memory8/state", "offline\n"},
                              {"proc/meminfo", "MemTotal:       300000 kB\n"}});
    // The block size is written in hexadecimal: 8000000 is 134217728 bytes, or 128 MiB. The
    // numbering jumps from 1 to 7, so blocks have to be counted by their state and not by the
    // highest number.
    EXPECT_EQ(blocks.info().physicalMemoryBytes(), quint64(3) * 128 * 1024 * 1024);

    // With no memory blocks to count, MemTotal is the fallback, and its kB are units of 1024
    // bytes.
    const FixtureRoot meminfo(Files{{"proc/meminfo", "MemTotal:       16303428 kB\nMemFree:         1 kB\n"}});
    EXPECT_EQ(meminfo.info().physicalMemoryBytes(), quint64(16303428) * 1024);

    // Zero stands for an unknown amount.
    EXPECT_EQ(FixtureRoot(Files{}).info().physicalMemoryBytes(), 0u);
}

TEST(LinuxSystemInfo, OSVersionFromOsRelease)
{
    struct Case {
        Files files;
        int major, minor, patch;
    };
    // VERSION_ID decides, with double, single or no quotes, and its parts are read as numbers:
    // "22.04" gives 22 and 4. Missing or non-numeric parts become 0, and a fourth part is ignored.
    // The file under usr/lib serves when the one in etc is missing.
    const Case cases[] = {
        {{{"etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"}}, 12, 0, 0},
        {{{"etc/os-release", "VERSION_ID=22.04\nVERSION=\"22.04.4 LTS\"\n"}}, 22, 4, 0},
        {{{"etc/os-release", "VERSION_ID='3.19.1'\n"}}, 3, 19, 1},
        {{{"etc/os-release", "VERSION_ID=\"15.5.1.2\"\n"}}, 15, 5, 1},
        {{{"etc/os-release", "VERSION_ID=\"10.b\"\n"}}, 10, 0, 0},
        {{{"etc/os-release", "ID=arch\nBUILD_ID=rolling\n"}}, 0, 0, 0},
        {{{"usr/lib/os-release", "VERSION_ID=\"40\"\n"}}, 40, 0, 0},
        {{{"etc/os-release", "NAME=\"Ubuntu\"\nVERSION_ID=\"26.04\"\n"}}, 26, 4, 0},
        {{}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const FixtureRoot root(c.files);
        const LinuxSystemInfo info = root.info();
        // The row with "26.04" matters most here, since its major number is the same 26.
        EXPECT_FALSE(info.isMacOS26()) << "a Linux release number is no Mac release";
        const auto version = info.osVersion();
        EXPECT_EQ(std::tie(version.major, version.minor, version.patch), std::tie(c.major, c.minor, c.patch))
            << version.major << "." << version.minor << "." << version.patch;
    }
}
