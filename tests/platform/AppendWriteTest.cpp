#include "platform/AppendWrite.h"
#include "support/StderrLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::appendLine;

namespace {

// A socket bound at `path`, which nothing can open.
int boundSocket(const QByteArray& path)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return socket;
}

mode_t typeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace

// Whatever stands in the log's place, the line is never held up by it: anything but a regular
// file is kept aside as it is, told in one line, and a new log begun with the line.
TEST(AppendLine, AnythingButARegularFileIsKeptAsideWithoutWaiting)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 15, 30), Qt::UTC);
    const QByteArray line = "{\"event\":\"resume\"}\n";
    struct Case {
        const char* name;
        std::function<int(const QByteArray&)> plant; // answers a descriptor held meanwhile, or -1
        mode_t kept;
    };
    const Case cases[] = {
        {"a FIFO nobody reads", [](const QByteArray& path) { EXPECT_EQ(::mkfifo(path, 0600), 0); return -1; }, S_IFIFO},
        {"a link to a device", [](const QByteArray& path) { EXPECT_EQ(::symlink("/dev/zero", path), 0); return -1; }, S_IFLNK},
        {"a folder", [](const QByteArray& path) { EXPECT_EQ(::mkdir(path, 0700), 0); return -1; }, S_IFDIR},
        {"a socket", boundSocket, S_IFSOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("events.jsonl");
        const int held = c.plant(QFile::encodeName(path));
        bool appended = false;
        const QStringList lines = testsupport::stderrLinesDuring([&] {
            std::future<bool> append = std::async(std::launch::async, [&] { return appendLine(path, line, now); });
            int release = -1;
            if (append.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                ADD_FAILURE() << "the append waits on what stands in the log's place";
                // Both ends of a FIFO, so that a blocked open or write goes on.
                release = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
            }
            appended = append.get();
            if (release >= 0)
                ::close(release);
        });
        if (held >= 0)
            ::close(held);
        EXPECT_TRUE(appended);
        const QString kept = path + ".unreadable-20260302T091530Z";
        EXPECT_EQ(typeOf(kept), c.kept);
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), line);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains("kept as " + kept)) << lines[0].toStdString();
    }
}
