#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the artwork tool as a person would on a server: no display, no platform chosen.
bool drawArtwork(const QString& folder, const QString& timeZone)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert("TZ", timeZone);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(TALLOMAR_ARTWORK_TOOL, {folder});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Drawn twice, in two time zones, the artwork comes out byte for byte the same, so a rerun
// leaves the tracked files as they are.
TEST(ArtworkTool, DrawsWithoutADisplayTheSameBytesEveryTime)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    ASSERT_TRUE(drawArtwork(first.path(), "UTC"));
    ASSERT_TRUE(drawArtwork(second.path(), "America/Bogota"));

    const QStringList files = QDir(first.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 9 * 4 + 1); // each face in each mode, and the notification's picture
    EXPECT_EQ(files, QDir(second.path()).entryList(QDir::Files));
    for (const QString& name : files) {
        const QByteArray drawn = contents(first.filePath(name));
        EXPECT_FALSE(drawn.isEmpty()) << name.toStdString();
        EXPECT_TRUE(drawn == contents(second.filePath(name))) << name.toStdString();
    }
}
