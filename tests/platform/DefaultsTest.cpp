#include "platform/Defaults.h"
#include "platform/sim/FakeEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using platform::Defaults;

TEST(Defaults, KeepsEveryTypeApartAcrossAReopen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/defaults.json");
    const QDateTime when(QDate(2026, 5, 1), QTime(10, 30, 0, 250), Qt::UTC);
    {
        Defaults defaults(path);
        ASSERT_TRUE(defaults.set("s", QString("NO")));
        ASSERT_TRUE(defaults.set("b", false));
        ASSERT_TRUE(defaults.set("i", qint64(1) << 40));
        ASSERT_TRUE(defaults.set("d", 1.0));
        ASSERT_TRUE(defaults.set("t", when));
        ASSERT_TRUE(defaults.set("x", QByteArray("\x00\xff", 2)));
    }
    Defaults reopened(path);
    EXPECT_EQ(reopened.string("s"), QString("NO"));
    EXPECT_EQ(reopened.boolean("s"), std::nullopt);
    EXPECT_EQ(reopened.boolean("b"), false);
    EXPECT_EQ(reopened.integer("i"), qint64(1) << 40);
    EXPECT_EQ(reopened.real("i"), std::nullopt);
    EXPECT_EQ(reopened.real("d"), 1.0);
    EXPECT_EQ(reopened.integer("d"), std::nullopt);
    EXPECT_EQ(reopened.date("t"), when);
    EXPECT_EQ(reopened.data("x"), QByteArray("\x00\xff", 2));
    EXPECT_TRUE(reopened.remove("s"));
    EXPECT_EQ(Defaults(path).value("s"), std::nullopt);
}

TEST(Defaults, SeesAChangeWrittenByAnotherProcess)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("d.json"));
    EXPECT_EQ(defaults.string("apiBaseURL"), std::nullopt);
    Defaults other(dir.filePath("d.json"));
    ASSERT_TRUE(other.set("apiBaseURL", QString("http://127.0.0.1:8080/v1")));
    EXPECT_EQ(defaults.string("apiBaseURL"), QString("http://127.0.0.1:8080/v1"));
}

TEST(Defaults, UnreadableFileReadsAsEmptyAndIsReplacedOnWrite)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("d.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    Defaults defaults(file.fileName());
    EXPECT_TRUE(defaults.keys().isEmpty());
    ASSERT_TRUE(defaults.set("launchCount", qint64(1)));
    EXPECT_EQ(Defaults(file.fileName()).integer("launchCount"), 1);
}

TEST(Defaults, StandardPathFollowsXdgConfigHome)
{
    platform::sim::FakeEnvironment env;
    env.set("HOME", "/home/ana");
    EXPECT_EQ(Defaults::standardPath(env), "/home/ana/.config/tallomar/defaults.json");
    env.set("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(Defaults::standardPath(env), "/tmp/cfg/tallomar/defaults.json");
    env.set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(Defaults::standardPath(env), "/home/ana/.config/tallomar/defaults.json");
}
