/*
 * Checks the stored settings: typed values under string keys in one JSON file, which several
 * objects and processes may use at once. Most tests write through one Defaults and read through
 * another, so that the file and not an object's memory gives the answer. Files that can't be read
 * count as empty until the first change, which moves them aside. Changes that can't be written are
 * refused and leave both the file and the object as they were.
 */
#include "platform/Defaults.h"
#include "platform/StoredFile.h"
#include "platform/sim/FakeEnvironment.h"
#include "support/SmallFileSystem.h"
#include "support/StderrLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using platform::Defaults;

TEST(Defaults, KeepsEveryTypeApartAcrossAReopen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/defaults.json");
    // The 250 milliseconds show that a date is stored finer than to the second.
    const QDateTime when(QDate(2026, 5, 1), QTime(10, 30, 0, 250), Qt::UTC);
    {
        // The block ends this object before the file is opened again, so the values below come
        // from disk.
        Defaults defaults(path);
        // Each value is close to another type: a word that could pass for a boolean, an integer
        // beyond 32 bits, and a real without a fraction. Reading one as its neighbour must give
        // nothing rather than a converted value.
        ASSERT_TRUE(defaults.set("s", QString("NO")));
        ASSERT_TRUE(defaults.set("b", false));
        ASSERT_TRUE(defaults.set("i", qint64(1) << 40));
        ASSERT_TRUE(defaults.set("d", 1.0));
        ASSERT_TRUE(defaults.set("t", when));
        // A zero byte and one that is not valid UTF-8. The length is given because the zero would
        // otherwise end the literal.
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
    // A further object shows that the removal reached the file.
    EXPECT_EQ(Defaults(path).value("s"), std::nullopt);
}

TEST(Defaults, SeesAChangeWrittenByAnotherProcess)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("d.json"));
    // Read once before the file exists: an object that remembered the absence would miss the
    // other's change below.
    EXPECT_EQ(defaults.string("apiBaseURL"), std::nullopt);
    Defaults other(dir.filePath("d.json"));
    ASSERT_TRUE(other.set("apiBaseURL", QString("http://127.0.0.1:8080/v1")));
    EXPECT_EQ(defaults.string("apiBaseURL"), QString("http://127.0.0.1:8080/v1"));
}

// Rewrites of the same size follow each other within a millisecond.
TEST(Defaults, SeesEveryRewriteOfTheSameSize)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("d.json"));
    Defaults other(dir.filePath("d.json"));
    for (int i = 0; i < 20; ++i) {
        // A single digit keeps the file's size the same, so neither the size nor a coarse time
        // stamp is enough to notice a rewrite.
        const QString digit = QString::number(i % 10);
        ASSERT_TRUE(other.set("digit", digit));
        EXPECT_EQ(defaults.string("digit"), digit) << "rewrite " << i;
    }
}

TEST(Defaults, UnreadableFileIsKeptAsideByTheFirstWrite)
{
    const QByteArray deep = QByteArray("{\"a\":1,\"junk\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    // The object around the arrays is a level too, so this is one level beyond the limit; the test
    // of nesting within it uses one array less on purpose.
    const QByteArray nested = QByteArray("{\"junk\":") + QByteArray(Defaults::maxNesting, '[') + QByteArray(Defaults::maxNesting, ']') + "}";
    // The text around the letters adds 8 bytes, which takes the file just past maxBytes.
    const QByteArray tooLarge = "{\"a\":\"" + QByteArray(platform::StoredFile::maxBytes, 'x') + "\"}";
    for (const QByteArray& text : {QByteArray("{not json"), QByteArray(), QByteArray("[1]"), deep, nested, tooLarge}) {
        SCOPED_TRACE(text.left(20).toStdString());
        QTemporaryDir dir;
        QFile file(dir.filePath("d.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        Defaults defaults(file.fileName());
        EXPECT_TRUE(defaults.keys().isEmpty());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "reading keeps the file where it is";

        // Three changes in a row, and one file kept aside at the end: the first moves the
        // unreadable file, and the later ones find a good one.
        ASSERT_TRUE(defaults.set("launchCount", qint64(1)));
        ASSERT_TRUE(defaults.remove("launchCount"));
        ASSERT_TRUE(defaults.set("launchCount", qint64(2)));
        EXPECT_EQ(Defaults(file.fileName()).keys(), QStringList{"launchCount"});
        const QStringList kept = QDir(dir.path()).entryList({"d.json.unreadable-*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        QFile keptFile(dir.filePath(kept[0]));
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        // Kept byte for byte, so whatever was in it can still be recovered by hand.
        EXPECT_EQ(keptFile.readAll(), text);
    }
}

TEST(Defaults, AFullOrReadOnlyFolderKeepsTheStoredSettingsAndSaysSoOncePerFile)
{
    QTemporaryDir dir;
    testing_support::SmallFileSystem disk(dir.filePath("config"));
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    const QString path = dir.filePath("config/tallomar/defaults.json");
    Defaults defaults(path);
    // Both settings land while there is room; they are what the failures below must not cost.
    ASSERT_TRUE(defaults.set("deviceID", QString("5F0C1D2E")));
    ASSERT_TRUE(defaults.set("apiBaseURL", QString("http://127.0.0.1:8787/v1")));

    disk.fill();
    QStringList lines = testsupport::stderrLinesDuring([&] {
        EXPECT_FALSE(defaults.set("launchCount", qint64(1)));
        EXPECT_FALSE(defaults.set("pendingPairing", QByteArray(5000, 'p')));
    });
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    // As the next launch reads it.
    Defaults relaunched(path);
    EXPECT_EQ(relaunched.string("deviceID"), QString("5F0C1D2E"));
    EXPECT_EQ(relaunched.string("apiBaseURL"), QString("http://127.0.0.1:8787/v1"));
    EXPECT_EQ(relaunched.integer("launchCount"), std::nullopt);
    // The object that made the attempt must agree with the file, or it would go on with a value
    // that is lost at the next launch.
    EXPECT_EQ(defaults.integer("launchCount"), std::nullopt) << "a change that did not land is not kept";

    disk.free();
    // This successful change also ends the first run of failures, so the read-only disk gets a
    // line of its own.
    ASSERT_TRUE(defaults.set("launchCount", qint64(1)));
    ASSERT_TRUE(disk.setReadOnly(true));
    lines = testsupport::stderrLinesDuring([&] {
        EXPECT_FALSE(defaults.set("macSessionExpiresAt", QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)));
        EXPECT_FALSE(defaults.remove("launchCount"));
    });
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(path)) << lines[0].toStdString();
    // Still 1, as the refused removal must not take effect either.
    EXPECT_EQ(Defaults(path).integer("launchCount"), 1);
    ASSERT_TRUE(disk.setReadOnly(false));
}

TEST(Defaults, NestingWithinTheLimitIsKeptAcrossChanges)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("d.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray nested = QByteArray(Defaults::maxNesting - 1, '[') + QByteArray(Defaults::maxNesting - 1, ']');
    file.write("{\"other\":" + nested + "}");
    file.close();
    Defaults defaults(file.fileName());
    ASSERT_TRUE(defaults.set("a", true));
    // The entry "other" has no type and can't be read as a setting, yet it is carried through the
    // rewrite instead of being dropped.
    EXPECT_EQ(Defaults(file.fileName()).keys(), (QStringList{"a", "other"}));
}

TEST(Defaults, OutOfRangeValuesAreUnreadable)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("d.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first number is 2^64 - 1, past what qint64 holds. Dates are seconds from the start of
    // 2001: -9.3e15 of them are -9.3e18 milliseconds, below the qint64 minimum of about -9.22e18,
    // and 2.6e11 are some 8,200 years, which lands after the year 9999.
    file.write(R"({"big": {"type": "integer", "value": 18446744073709551615},
                   "max": {"type": "integer", "value": 9223372036854775807},
                   "far": {"type": "date", "value": 1e16},
                   "huge": {"type": "date", "value": 1e308},
                   "early": {"type": "date", "value": -9.3e15},
                   "late": {"type": "date", "value": 2.6e11},
                   "ok": {"type": "date", "value": 0}})");
    file.close();
    Defaults defaults(file.fileName());
    EXPECT_EQ(defaults.value("big"), std::nullopt);
    // The largest qint64 has to come back exactly; by way of a double it would be rounded up to
    // 2^63.
    EXPECT_EQ(defaults.integer("max"), std::numeric_limits<qint64>::max());
    for (const char* key : {"far", "huge", "early", "late"})
        EXPECT_EQ(defaults.value(key), std::nullopt) << key;
    EXPECT_EQ(defaults.date("ok"), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(Defaults, WritersInTwoProcessesLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("d.json");
    constexpr int keysEach = 150;
    const auto setKeys = [&](const char* prefix) {
        // Made inside the function, so after the fork each process opens the file for itself and
        // they share nothing but what is on disk.
        Defaults defaults(path);
        bool allSet = true;
        // set stands before allSet in the condition, so one failure doesn't stop the remaining
        // keys from being tried.
        for (int i = 0; i < keysEach; ++i)
            allSet = defaults.set(QString("%1%2").arg(prefix).arg(i), qint64(i)) && allSet;
        return allSet;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit, which runs no destructors: it must not remove the temporary
    // folder the parent still uses, nor go on with the rest of the tests.
    if (child == 0)
        _exit(setKeys("child") ? 0 : 1);
    EXPECT_TRUE(setKeys("parent"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // 2 * 150 = 300 keys. A writer that saved from an old reading would wipe out keys the other
    // had added in between.
    EXPECT_EQ(Defaults(path).keys().size(), 2 * keysEach);
}

TEST(Defaults, StandardPathFollowsXdgConfigHome)
{
    platform::sim::FakeEnvironment env;
    env.set("HOME", "/home/ana");
    EXPECT_EQ(Defaults::standardPath(env), "/home/ana/.config/tallomar/defaults.json");
    env.set("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(Defaults::standardPath(env), "/tmp/cfg/tallomar/defaults.json");
    // The XDG rules want an absolute path here, so a relative one is ignored and the folder under
    // HOME is used again.
    env.set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(Defaults::standardPath(env), "/home/ana/.config/tallomar/defaults.json");
}
