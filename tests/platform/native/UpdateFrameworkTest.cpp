#include "platform/Defaults.h"
#include "platform/UpdateArchive.h"
#include "platform/UpdateSignature.h"
#include "platform/native/UpdateFramework.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/RecordingUpdateWindows.h"
#include "platform/AppFolder.h"
#include "platform/CopyClaim.h"
#include "support/AppFolderManifest.h"
#include "support/ArgumentsProbe.h"
#include "support/BeforeFirstAccess.h"
#include "support/SmallFileSystem.h"
#include "support/StderrLines.h"
#include "tallomar/app/QuitSequence.h"
#include "tallomar/app/Trash.h"
#include "tools/standin/Server.h"
#include "tools/standin/UpdateBackend.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

using platform::UpdateChoice;
using platform::UpdateRelease;
using platform::native::UpdateFramework;
using Kind = platform::sim::RecordingUpdateWindows::Kind;
using testing_support::BeforeFirstAccess;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// An installed application 1.0.0, a release 2.0.0 signed with a key of the test's own and served
// by the stand-in server, and the framework between them with fake time and recorded windows.
struct FrameworkFixture : ::testing::Test {
    QTemporaryDir root;
    QString appFolder = root.filePath("apps/tallomar");
    QString cacheFolder = root.filePath("cache/updates");
    platform::Defaults defaults{root.filePath("defaults.json")};
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::RecordingUpdateWindows windows;
    tallomar::Trash trash{root.filePath("data")};
    standin::Server server;
    standin::UpdateBackend& backend = server.add<standin::UpdateBackend>();
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    QStringList launched;
    bool launchSucceeds = true;
    int quits = 0;
    std::vector<std::function<void()>> installActions;
    // As the packer's install wrote it: naming the packer's folder.
    QByteArray packersEntry = "[Desktop Entry]\nType=Application\nName=tallomar\n"
                              "Exec=\"/home/packer/apps/tallomar/bin/tallomar\"\n"
                              "Icon=/home/packer/apps/tallomar/share/icons/hicolor/scalable/apps/tallomar.svg\n"
                              "Terminal=false\nCategories=Utility;\n";

    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
        ASSERT_TRUE(server.listen());
        installOld();
    }

    void installOld()
    {
        writeFile(appFolder + "/bin/tallomar", "old program", true);
        writeFile(appFolder + "/VERSION", "1.0.0");
        ASSERT_TRUE(testsupport::writeManifest(appFolder));
    }

    // Staged by a scheduled check with automatic updates on, as it waits for the quit.
    void stageInTheBackground(UpdateFramework& framework)
    {
        framework.setAutomaticallyDownloadsUpdates(true);
        framework.start();
        scheduler.runDue();
        ASSERT_TRUE(QTest::qWaitFor([&] { return framework.staged().has_value(); }, 5000));
    }

    // Packs a release folder and serves it with its feed; `edit` changes the feed entry.
    UpdateRelease publish(const QString& version, const std::function<void(UpdateRelease&)>& edit = {},
                          bool whole = true)
    {
        const QString folder = root.filePath("release-" + version + "/tallomar");
        writeFile(folder + "/bin/tallomar", "new program", true);
        writeFile(folder + "/VERSION", version.toUtf8());
        writeFile(folder + "/share/applications/tallomar.desktop", packersEntry);
        if (whole) {
            EXPECT_TRUE(testsupport::writeManifest(folder, "tallomar", version));
        }
        const QString archive = root.filePath("release-" + version + ".tar");
        EXPECT_EQ(platform::update_archive::pack(folder, archive), "");
        UpdateRelease release;
        release.version = version;
        release.url = QUrl(server.baseUrl().toString() + "/updates/app-" + version + ".tar");
        release.size = QFileInfo(archive).size();
        release.signature = platform::update_signature::signFile(archive, secretKey);
        release.notes = "Mejoras";
        if (edit)
            edit(release);
        backend.put("app-" + version + ".tar", readAll(archive));
        backend.put("feed.json", release.toFeed());
        return release;
    }

    std::unique_ptr<UpdateFramework> make(QByteArray key, qint64 maxDownload = qint64(1) << 20, bool builtInFeed = true)
    {
        const QUrl feed = builtInFeed ? QUrl(server.baseUrl().toString() + "/updates/feed.json") : QUrl();
        UpdateFramework::Settings settings{"1.0.0", feed, key, cacheFolder, appFolder, "bin/tallomar", "tallomar",
                                           maxDownload};
        auto framework = std::make_unique<UpdateFramework>(settings, defaults, clock, scheduler, windows);
        framework->launch = [this](const QString& program) {
            launched << program;
            return launchSucceeds;
        };
        framework->quit = [this] { ++quits; };
        framework->moveToTrash = [this](const QString& path, const QString& originalPath) {
            return trash.moveToTrash(path, clock.now(), originalPath);
        };
        framework->delegate.willInstallOnQuit = [this](std::function<void()> install) {
            installActions.push_back(std::move(install));
            return true;
        };
        return framework;
    }
    std::unique_ptr<UpdateFramework> make() { return make(publicKey); }

    bool shown(size_t count) { return QTest::qWaitFor([&] { return windows.shown.size() >= count; }, 5000); }
    // The user asks, and answers "install" to what is found.
    void checkAndInstall(UpdateFramework& framework)
    {
        framework.checkForUpdates();
        ASSERT_TRUE(shown(1));
        ASSERT_EQ(windows.shown[0].kind, Kind::found);
        windows.answer(UpdateChoice::install);
    }
    bool nothingInstalled(UpdateFramework& framework) const
    {
        return !framework.staged() && readAll(appFolder + "/VERSION") == "1.0.0"
            && !QFileInfo::exists(framework.stagingFolder()) && QDir(cacheFolder).isEmpty() && launched.isEmpty();
    }
};

} // namespace

TEST_F(FrameworkFixture, AutomaticDownloadIsVerifiedStagedAndInstalledWhenAsked)
{
    publish("2.0.0");
    auto framework = make();
    framework->setAutomaticallyDownloadsUpdates(true);
    framework->start();
    scheduler.runDue(); // the first scheduled check
    ASSERT_TRUE(QTest::qWaitFor([&] { return !installActions.empty() || !windows.shown.empty(); }, 5000));
    ASSERT_TRUE(windows.shown.empty()) << windows.shown[0].text.toStdString();
    ASSERT_TRUE(framework->staged());
    EXPECT_EQ(readAll(framework->stagedFolder() + "/VERSION"), "2.0.0");
    EXPECT_TRUE(QDir(cacheFolder).isEmpty()); // the archive is not kept
    EXPECT_EQ(readAll(appFolder + "/VERSION"), "1.0.0");

    // The action quits the application, which installs the update as it ends and starts it
    // once it has shut down.
    installActions[0]();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(readAll(appFolder + "/VERSION"), "1.0.0");
    framework->installOnQuit();
    EXPECT_EQ(readAll(appFolder + "/VERSION"), "2.0.0");
    EXPECT_TRUE(launched.isEmpty());
    framework->startInstalled();
    EXPECT_EQ(launched, QStringList{appFolder + "/bin/tallomar"});
    // The replaced folder is kept until the new program starts its own framework.
    EXPECT_EQ(readAll(framework->stagedFolder() + "/VERSION"), "1.0.0");
    make()->start();
    EXPECT_FALSE(QFileInfo::exists(framework->stagingFolder()));
}

// "Install" ends the application by its one quit: the shut-down and its wait for the requests
// on their way come first, and the new copy starts only after them.
TEST_F(FrameworkFixture, InstallingStartsTheNewCopyOnlyAfterTheShutDownAndItsWait)
{
    publish("2.0.0");
    auto framework = make();
    QStringList order;
    const double askedAt = clock.monotonicSeconds();
    double exitedAt = 0;
    tallomar::QuitSequence quitSequence(
        scheduler, {[&] { order << "shut down"; }, [] { return true; }, // an upload that never answers
                    [] { return false; },
                    [&] {
                        order << "exit";
                        exitedAt = clock.monotonicSeconds();
                        framework->installOnQuit(); // as the event loop ends
                    },
                    [] {}});
    framework->quit = [&] { quitSequence.request(); };
    framework->launch = [&](const QString& program) {
        order << "start " + readAll(QFileInfo(program).path() + "/../VERSION");
        return true;
    };

    checkAndInstall(*framework);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !order.isEmpty(); }, 5000));
    EXPECT_EQ(order, QStringList{"shut down"});
    scheduler.advance(tallomar::QuitSequence::waitBoundSeconds);
    framework->startInstalled(); // once the process's objects are gone

    EXPECT_EQ(order, (QStringList{"shut down", "exit", "start 2.0.0"}));
    EXPECT_GE(exitedAt - askedAt, tallomar::QuitSequence::waitBoundSeconds);
    EXPECT_EQ(windows.shown.size(), 1u) << "nothing but the found update was shown";
}

// The new program starts while this one still ends: it is told to take over once this one is gone.
TEST_F(FrameworkFixture, TheInstalledProgramIsStartedToTakeOver)
{
    const testsupport::ArgumentsProbe probe(root.path());
    UpdateFramework framework({}, defaults, clock, scheduler, windows);
    EXPECT_TRUE(framework.launch(probe.program()));
    EXPECT_EQ(probe.arguments(), QString(platform::CopyClaim::takeOverArgument));
}

// The user's quit ends the application: the update takes its place and nothing starts.
TEST_F(FrameworkFixture, QuittingInstallsAStagedUpdateWithoutStartingIt)
{
    publish("2.0.0");
    auto framework = make();
    framework->setAutomaticallyDownloadsUpdates(true);
    framework->start();
    scheduler.runDue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return framework->staged().has_value(); }, 5000));

    framework->installOnQuit();
    framework->startInstalled();

    EXPECT_EQ(readAll(appFolder + "/VERSION"), "2.0.0");
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(framework->staged());
    // The folder's desktop entry starts the program where it now stands, not the packer's.
    const QString entry = appFolder + "/share/applications/tallomar.desktop";
    EXPECT_EQ(readAll(entry), "[Desktop Entry]\nType=Application\nName=tallomar\n"
                              "Exec=\"" + appFolder.toUtf8() + "/bin/tallomar\"\n"
                              "Icon=" + appFolder.toUtf8() + "/share/icons/hicolor/scalable/apps/tallomar.svg\n"
                              "Terminal=false\nCategories=Utility;\n");
    EXPECT_TRUE(platform::app_folder::isWhole(appFolder, "tallomar"));
    // Nothing will start the new copy before the user does: the old one is not kept.
    EXPECT_FALSE(QFileInfo::exists(framework->stagingFolder()));
    EXPECT_EQ(QDir(QFileInfo(appFolder).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"tallomar"});
}

// Only a whole application folder replaces one, and only a whole one is replaced.
TEST_F(FrameworkFixture, NothingIsInstalledFromOrIntoAFolderThatIsNotWhole)
{
    for (const bool releaseWhole : {false, true}) {
        SCOPED_TRACE(releaseWhole ? "the installed folder holds a file of the user's" : "the release lists nothing");
        windows.shown.clear();
        publish("2.0.0", {}, releaseWhole);
        if (releaseWhole)
            writeFile(appFolder + "/notas.txt", "mine");
        auto framework = make();
        checkAndInstall(*framework);
        ASSERT_TRUE(shown(2));
        EXPECT_EQ(windows.shown[1].kind, Kind::error);
        EXPECT_TRUE(nothingInstalled(*framework));
    }
}

// What was never downloaded whole is not called an invalid download.
TEST_F(FrameworkFixture, RefusesBadReleasesAndInstallsNothing)
{
    struct Row {
        const char* what;
        QString version;
        std::function<void(UpdateRelease&)> edit;
        qint64 maxDownload;
        Kind shows; // after "install", or at the check for what is not newer
        QString says;
    };
    const qint64 cap = qint64(1) << 20;
    const QString invalid = "La actualización descargada no es válida y se ha borrado: ";
    const QString notDownloaded = "No se pudo descargar la actualización: ";
    const std::vector<Row> rows{
        {"wrong signature", "2.0.0", [](UpdateRelease& r) { r.signature[3] = char(r.signature[3] ^ 1); }, cap,
         Kind::error, invalid + "la firma no coincide"},
        {"announced larger", "2.0.0", [](UpdateRelease& r) { r.size += 1; }, cap, Kind::error,
         invalid + "el tamaño no coincide"},
        {"served larger than announced", "2.0.0", [](UpdateRelease& r) { r.size -= 1; }, cap, Kind::error,
         notDownloaded + "supera el tamaño anunciado"},
        {"over the size cap", "2.0.0", {}, 1000, Kind::error, notDownloaded + "supera el tamaño máximo"},
        {"not served", "2.0.0", [](UpdateRelease& r) { r.url.setPath(r.url.path() + ".gone"); }, cap, Kind::error,
         notDownloaded},
        {"an older archive announced as newer", "0.9.5", [](UpdateRelease& r) { r.version = "2.0.0"; }, cap,
         Kind::error, invalid + "contiene la versión 0.9.5"},
        {"equal version", "1.0.0", {}, cap, Kind::upToDate, "1.0.0"},
        {"older version", "0.9.5", {}, cap, Kind::upToDate, "1.0.0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        windows.shown.clear();
        publish(row.version, row.edit);
        auto framework = make(publicKey, row.maxDownload);
        framework->checkForUpdates();
        ASSERT_TRUE(shown(1));
        if (windows.shown[0].kind == Kind::found) {
            windows.answer(UpdateChoice::install);
            ASSERT_TRUE(shown(2));
        }
        EXPECT_EQ(windows.shown.back().kind, row.shows);
        EXPECT_TRUE(windows.shown.back().text.startsWith(row.says)) << windows.shown.back().text.toStdString();
        EXPECT_TRUE(nothingInstalled(*framework));
    }
}

// Updates the user did not start never interrupt: their failure is one line, and a window tells
// it only when the user checks.
TEST_F(FrameworkFixture, ABackgroundFailureIsOneLineAndNoWindow)
{
    publish("2.0.0", [](UpdateRelease& r) { r.signature[3] = char(r.signature[3] ^ 1); });
    auto framework = make();
    framework->setAutomaticallyDownloadsUpdates(true);
    const QString failure = "La actualización descargada no es válida y se ha borrado: la firma no coincide";
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        framework->start();
        scheduler.runDue(); // the check at launch
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !server.requestsTo("updates/app-2.0.0.tar").isEmpty() && QDir(cacheFolder).isEmpty(); }, 5000));
    });
    EXPECT_TRUE(windows.shown.empty());
    EXPECT_EQ(lines, QStringList{"[actualización] " + failure});
    EXPECT_TRUE(nothingInstalled(*framework));

    checkAndInstall(*framework);
    ASSERT_TRUE(shown(2));
    EXPECT_EQ(windows.shown[1].kind, Kind::error);
    EXPECT_EQ(windows.shown[1].text, failure);
}

// A download cut short by a quit does not stay past the next start.
TEST_F(FrameworkFixture, ADownloadCutShortIsRemovedAtTheNextStart)
{
    writeFile(cacheFolder + "/update-2.0.0.tar", "half an archive");
    writeFile(root.filePath("mine.tar"), "the user's");
    ASSERT_TRUE(QFile::link(root.filePath("mine.tar"), cacheFolder + "/update-3.0.0.tar"));

    make()->start();

    EXPECT_EQ(QDir(cacheFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(readAll(root.filePath("mine.tar")), "the user's");
}

// The feed is not signed: whoever can change it may announce an older signed archive as newer.
TEST_F(FrameworkFixture, AnArchiveRelabelledInTheFeedIsRefusedWithOneLine)
{
    publish("1.5.0", [](UpdateRelease& r) { r.version = "2.0.0"; });
    auto framework = make();
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        checkAndInstall(*framework);
        EXPECT_TRUE(shown(2));
    });
    ASSERT_EQ(windows.shown.size(), 2u);
    EXPECT_EQ(windows.shown[1].kind, Kind::error);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("1.5.0") && lines[0].contains("2.0.0")) << lines[0].toStdString();
    EXPECT_TRUE(nothingInstalled(*framework));
}

namespace {

// Takes all of `disk` but `room` bytes.
void leaveRoom(const testing_support::SmallFileSystem& disk, qint64 room)
{
    disk.fill();
    const QByteArray filler = QFile::encodeName(disk.fillerPath());
    ASSERT_EQ(::truncate(filler.constData(), QFileInfo(disk.fillerPath()).size() - room), 0);
}

} // namespace

// The download is checked as it is written: a full disk is told as such, not as a bad archive,
// also when it fills in the middle of a write.
TEST_F(FrameworkFixture, ADownloadMeetingAFullDiskSaysSo)
{
    for (const qint64 room : {0, 4096}) {
        SCOPED_TRACE(room == 0 ? "no room at all" : "room for part of the download");
        windows.shown.clear();
        testing_support::SmallFileSystem disk(root.filePath("small"));
        if (!disk.isMounted())
            GTEST_SKIP() << disk.whyNot();
        cacheFolder = root.filePath("small/updates");
        ASSERT_TRUE(QDir().mkpath(cacheFolder));
        leaveRoom(disk, room);
        publish("2.0.0");
        ASSERT_GT(QFileInfo(root.filePath("release-2.0.0.tar")).size(), room);
        auto framework = make();
        checkAndInstall(*framework);
        ASSERT_TRUE(shown(2));
        EXPECT_EQ(windows.shown[1].kind, Kind::error);
        EXPECT_EQ(windows.shown[1].text,
                  "No se pudo descargar la actualización: el disco está lleno («" + cacheFolder + "»)");
        disk.free();
        EXPECT_TRUE(nothingInstalled(*framework));
    }
}

// Unpacking beside the installed folder may meet a full disk: that is said, the download is not
// blamed, and the installed copy stays as it was.
TEST_F(FrameworkFixture, AnUnpackingMeetingAFullDiskSaysSo)
{
    const QString big = root.filePath("release-2.0.0/tallomar/resources/big.bin");
    writeFile(big, QByteArray(32768, 'x'));
    for (const qint64 room : {0, 16384}) {
        SCOPED_TRACE(room == 0 ? "no room at all" : "room for part of the release");
        windows.shown.clear();
        testing_support::SmallFileSystem disk(root.filePath("small"));
        if (!disk.isMounted())
            GTEST_SKIP() << disk.whyNot();
        appFolder = root.filePath("small/apps/tallomar");
        installOld();
        leaveRoom(disk, room);
        publish("2.0.0");
        auto framework = make();
        checkAndInstall(*framework);
        ASSERT_TRUE(shown(2));
        EXPECT_EQ(windows.shown[1].kind, Kind::error);
        EXPECT_EQ(windows.shown[1].text, "No se pudo preparar la actualización: el disco está lleno («"
                                             + root.filePath("small/apps") + "»)");
        disk.free();
        EXPECT_TRUE(nothingInstalled(*framework));
        EXPECT_TRUE(platform::app_folder::isWhole(appFolder, "tallomar"));
    }
}

// A new program that cannot start gives its place back to the old one, which starts again.
TEST_F(FrameworkFixture, TheOldFolderSurvivesAFailedStart)
{
    publish("2.0.0");
    auto framework = make();
    QStringList started;
    framework->launch = [&](const QString& program) {
        started << readAll(appFolder + "/VERSION");
        return readAll(program) == "old program";
    };
    checkAndInstall(*framework);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
    framework->installOnQuit();
    // The process has shut down: a window would vanish with it.
    const QStringList lines = testsupport::stderrLinesDuring([&] { framework->startInstalled(); });

    EXPECT_EQ(started, (QStringList{"2.0.0", "1.0.0"}));
    EXPECT_EQ(lines, QStringList{"[actualización] la versión nueva no pudo arrancar; se mantiene la actual"});
    EXPECT_EQ(readAll(appFolder + "/VERSION"), "1.0.0");
    EXPECT_EQ(readAll(appFolder + "/bin/tallomar"), "old program");
}

TEST_F(FrameworkFixture, WithoutAPublicKeyNothingIsDownloaded)
{
    publish("2.0.0");
    auto framework = make(QByteArray());
    checkAndInstall(*framework);
    ASSERT_TRUE(shown(2));
    EXPECT_EQ(windows.shown[1].kind, Kind::error);
    EXPECT_TRUE(server.requestsTo("updates/app-2.0.0.tar").isEmpty());
    EXPECT_TRUE(nothingInstalled(*framework));
}

TEST_F(FrameworkFixture, ScheduledFindingsAskTheDelegateAndHonourASkip)
{
    publish("2.0.0");
    auto framework = make();
    std::vector<bool> shownUpdates;
    framework->delegate.willShowUpdate = [&](const UpdateRelease&, bool userInitiated) {
        shownUpdates.push_back(userInitiated);
    };
    framework->delegate.supportsGentleReminders = [] { return true; };
    framework->start();
    scheduler.runDue();
    ASSERT_TRUE(shown(1));
    EXPECT_EQ(shownUpdates, std::vector<bool>{false});
    EXPECT_FALSE(windows.shown[0].takeFocus);
    windows.answer(UpdateChoice::skip);

    scheduler.advance(UpdateFramework::checkIntervalSeconds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestsTo("updates/feed.json").size() == 2; }, 5000));
    // Asked while the scheduled check may still run: that one is then the user's, who does see
    // the skipped version, and nothing else is shown.
    framework->checkForUpdates();
    ASSERT_TRUE(shown(2));
    EXPECT_EQ(windows.shown.size(), 2u);
    EXPECT_TRUE(windows.shown[1].takeFocus);
    EXPECT_EQ(shownUpdates, (std::vector<bool>{false, true}));
}

// A feed address the user set that is refused is said, once, and neither it nor the built-in
// feed is read.
TEST_F(FrameworkFixture, ARefusedFeedAddressIsSaidOnceAndNoFeedIsRead)
{
    for (const bool builtInFeed : {true, false}) {
        SCOPED_TRACE(builtInFeed ? "a build with a feed" : "a build without one");
        windows.shown.clear();
        publish("2.0.0");
        auto framework = make(publicKey, qint64(1) << 20, builtInFeed);
        framework->delegate.feedURL = [] { return platform::UpdateDelegate::Feed{std::nullopt, "refused: why"}; };

        const QStringList lines = testsupport::stderrLinesDuring([&] {
            framework->start();
            scheduler.runDue();
            scheduler.advance(UpdateFramework::checkIntervalSeconds);
        });
        EXPECT_EQ(lines, QStringList{"[actualización] refused: why"});
        EXPECT_TRUE(windows.shown.empty());

        framework->checkForUpdates();
        ASSERT_EQ(windows.shown.size(), 1u);
        EXPECT_EQ(windows.shown[0].kind, Kind::error);
        EXPECT_EQ(windows.shown[0].text, "refused: why");
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST_F(FrameworkFixture, RefusesAnInsecureFeed)
{
    auto framework = make();
    framework->delegate.feedURL = [] {
        return platform::UpdateDelegate::Feed{QString("http://updates.example.com/feed.json"), {}};
    };
    framework->checkForUpdates();
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].kind, Kind::error);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The staging folder's name may hold a link to a folder of the user's: it is removed as the link
// it is, at a start as when an update is staged, and what it points at keeps everything.
TEST_F(FrameworkFixture, ALinkInPlaceOfTheStagingFolderIsRemovedNotFollowed)
{
    const QString mine = root.filePath("Documentos");
    writeFile(mine + "/tesis.odt", "mi tesis");
    publish("2.0.0");
    for (const bool staging : {false, true}) {
        SCOPED_TRACE(staging ? "staging an update" : "starting");
        auto framework = make();
        ASSERT_TRUE(QFile::link(mine, framework->stagingFolder()));
        if (staging) {
            checkAndInstall(*framework);
            ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1 || windows.shown.size() > 1; }, 5000));
            EXPECT_EQ(readAll(framework->stagedFolder() + "/VERSION"), "2.0.0");
        } else {
            framework->start();
        }
        EXPECT_FALSE(QFileInfo(framework->stagingFolder()).isSymLink());
        EXPECT_EQ(entries(mine), QStringList{"tesis.odt"});
        EXPECT_EQ(readAll(mine + "/tesis.odt"), "mi tesis");
    }
}

// An update may wait for days: right before the swap, the folder it replaces is proved again
// whole and older, and the update as it was verified. Otherwise nothing is installed, what is
// there stays, and why is said once: in the window to the user who asked, else in one line.
TEST_F(FrameworkFixture, AWaitingUpdateReplacesOnlyTheOlderWholeCopyItWasStagedFor)
{
    struct Row {
        const char* what;
        std::function<void(UpdateFramework&)> change;
        QString installedVersion;
        QStringList told;
    };
    const QString remedy = "sácalo de «" + appFolder + "»";
    const std::vector<Row> rows{
        {"a note of the user's", [&](UpdateFramework&) { writeFile(appFolder + "/notas.txt", "mis notas"); }, "1.0.0",
         {appFolder + "/notas.txt", remedy}},
        {"the note a file manager leaves",
         [&](UpdateFramework&) { writeFile(appFolder + "/.directory", "[Desktop Entry]\nIcon=folder-green\n"); },
         "1.0.0", {appFolder + "/.directory", remedy}},
        {"a newer version installed by hand",
         [&](UpdateFramework&) {
             writeFile(appFolder + "/VERSION", "3.0.0");
             ASSERT_TRUE(testsupport::writeManifest(appFolder, "tallomar", "3.0.0"));
         },
         "3.0.0", {"3.0.0", "2.0.0"}},
        {"the staged update changed",
         [&](UpdateFramework& framework) { writeFile(framework.stagedFolder() + "/bin/otro", "otro"); }, "1.0.0",
         {"ha cambiado"}},
    };
    for (const bool byUser : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (byUser ? ", installed by the user" : ", installed when idle"));
            QDir(appFolder).removeRecursively();
            installOld();
            windows.shown.clear();
            installActions.clear();
            scheduler.advance(UpdateFramework::checkIntervalSeconds);
            publish("2.0.0");
            auto framework = make();
            stageInTheBackground(*framework);
            row.change(*framework);
            const QStringList before = entries(appFolder);

            const QStringList lines = testsupport::stderrLinesDuring([&] {
                if (byUser) {
                    framework->checkForUpdates();
                    ASSERT_TRUE(shown(1));
                    windows.answer(UpdateChoice::install);
                } else {
                    ASSERT_EQ(installActions.size(), 1u);
                    installActions[0]();
                }
                framework->installOnQuit();
                framework->startInstalled();
            });

            EXPECT_EQ(quits, 0);
            EXPECT_TRUE(launched.isEmpty());
            EXPECT_EQ(readAll(appFolder + "/VERSION"), row.installedVersion);
            EXPECT_EQ(entries(appFolder), before);
            ASSERT_EQ(lines.size() + windows.shown.size(), byUser ? 2u : 1u) << lines.join('\n').toStdString();
            const QString told = byUser ? windows.shown.back().text : lines[0];
            for (const QString& part : row.told)
                EXPECT_TRUE(told.contains(part)) << told.toStdString();
        }
    }
}

// The folder is proved a moment before the swap; a file the user puts in it within that moment
// is not deleted with the old copy but goes to the trash, to be put back from there.
TEST_F(FrameworkFixture, WhatCameIntoTheFolderAfterItsProofGoesToTheTrash)
{
    publish("2.0.0");
    auto framework = make();
    stageInTheBackground(*framework);
    // The update's own manifest is read last, after the folder it replaces has been proved.
    BeforeFirstAccess userWrites(framework->stagedFolder() + "/manifest.json", BeforeFirstAccess::Access::open,
                                 [&](const QString&) {
                                     QFile note(appFolder + "/notas.txt");
                                     if (note.open(QIODevice::WriteOnly))
                                         note.write("mis notas");
                                 });
    if (!userWrites.isWatching())
        GTEST_SKIP() << userWrites.whyNot();

    framework->installOnQuit();

    EXPECT_TRUE(userWrites.happened());
    EXPECT_EQ(readAll(appFolder + "/VERSION"), "2.0.0");
    EXPECT_TRUE(platform::app_folder::isWhole(appFolder, "tallomar"));
    EXPECT_EQ(readAll(trash.filesFolder() + "/notas.txt"), "mis notas");
    EXPECT_TRUE(readAll(trash.infoFolder() + "/notas.txt.trashinfo").contains("\nPath=" + appFolder.toUtf8() + "/notas.txt\n"));
    EXPECT_EQ(entries(QFileInfo(appFolder).path()), QStringList{"tallomar"});
}

// A file that is not ours stops every update until it is taken out: which file, and what to do
// with it, is said in the line at the start with automatic updates and to the user who asks.
TEST_F(FrameworkFixture, AStrayFileIsNamedWithWhatToDo)
{
    writeFile(appFolder + "/.directory", "[Desktop Entry]\nIcon=folder-green\n");
    publish("2.0.0");
    auto framework = make();
    framework->setAutomaticallyDownloadsUpdates(true);
    const QStringList lines = testsupport::stderrLinesDuring([&] { framework->start(); });
    checkAndInstall(*framework);
    ASSERT_TRUE(shown(2));

    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    for (const QString& told : {lines[0], windows.shown[1].text}) {
        EXPECT_TRUE(told.contains("«" + appFolder + "/.directory» no es de tallomar; sácalo de «" + appFolder + "»"))
            << told.toStdString();
    }
    EXPECT_TRUE(nothingInstalled(*framework));
}

// Verified and unpacked through the one descriptor it was downloaded with: an archive put in its
// place meanwhile, by a process of the same user, is never unpacked.
TEST_F(FrameworkFixture, AnArchiveSwappedAfterTheDownloadIsNeverUnpacked)
{
    publish("2.0.0");
    const QString other = root.filePath("other/tallomar");
    writeFile(other + "/bin/tallomar", "another program", true);
    writeFile(other + "/VERSION", "2.0.0");
    ASSERT_TRUE(testsupport::writeManifest(other, "tallomar", "2.0.0"));
    ASSERT_EQ(platform::update_archive::pack(other, root.filePath("other.tar")), "");
    ASSERT_TRUE(QDir().mkpath(cacheFolder));
    BeforeFirstAccess swap(cacheFolder, BeforeFirstAccess::Access::read, [&](const QString& archive) {
        std::rename(QFile::encodeName(root.filePath("other.tar")).constData(), QFile::encodeName(archive).constData());
    });
    if (!swap.isWatching())
        GTEST_SKIP() << swap.whyNot();
    auto framework = make();

    checkAndInstall(*framework);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1 || windows.shown.size() > 1; }, 5000));

    EXPECT_TRUE(swap.happened());
    ASSERT_TRUE(framework->staged());
    EXPECT_EQ(readAll(framework->stagedFolder() + "/bin/tallomar"), "new program");
}

// The download's name may hold a link to a file of the user's, or another name of it: it is
// removed as the name it is, and the download is a file of its own.
TEST_F(FrameworkFixture, NothingAtTheDownloadsNameIsWrittenThrough)
{
    publish("2.0.0");
    const QString mine = root.filePath("mine.odt");
    const QString download = cacheFolder + "/update-2.0.0.tar";
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "a symbolic link" : "a hard link");
        writeFile(mine, "mi tesis");
        ASSERT_TRUE(QDir().mkpath(cacheFolder));
        const auto makeLink = symbolic ? ::symlink : ::link;
        ASSERT_EQ(makeLink(QFile::encodeName(mine).constData(), QFile::encodeName(download).constData()), 0);
        quits = 0;
        auto framework = make();
        checkAndInstall(*framework);
        ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1 || windows.shown.size() > 1; }, 5000));

        EXPECT_EQ(windows.shown.size(), 1u);
        EXPECT_EQ(readAll(framework->stagedFolder() + "/VERSION"), "2.0.0");
        EXPECT_EQ(readAll(mine), "mi tesis");
        EXPECT_TRUE(QDir(cacheFolder).isEmpty());
        windows.shown.clear();
        QFile::remove(mine);
    }
}

// Killed while the swap waits, an install leaves the folder it replaced in the staging folder,
// with whatever came into the application folder meanwhile. The next start puts that in the
// trash, as a swap that completes does, and never deletes it: when it cannot be trashed, the
// leftover stays and the line says why. An update never installed, or cut short as it was
// unpacked, goes; what it holds that is not its own goes to the trash, noted where it stood.
TEST_F(FrameworkFixture, WhatASwapCutShortLeftBesideItsManifestGoesToTheTrash)
{
    const QString leftover = platform::app_folder::updateStagingFolder(appFolder) + "/tallomar";
    struct Row {
        const char* what;
        QString version;
        bool userNote;     // notas.txt beside what the manifest lists
        bool cut;          // a listed file not there yet
        bool trashWorks;
        QString notedFrom; // where the trashed note was; empty: nothing trashed
        QStringList left;
        int lines;
    };
    const std::vector<Row> rows{
        {"the replaced folder", "0.9.0", true, false, true, appFolder + "/notas.txt", {}, 0},
        {"the replaced folder, and no trash", "0.9.0", true, false, false, {}, {"tallomar"}, 1},
        {"an update never installed", "2.0.0", true, false, true, leftover + "/notas.txt", {}, 0},
        {"an unpacking cut short", "2.0.0", false, true, true, {}, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto framework = make();
        writeFile(leftover + "/bin/tallomar", "a program", true);
        writeFile(leftover + "/VERSION", row.version.toUtf8());
        ASSERT_TRUE(testsupport::writeManifest(leftover, "tallomar", row.version));
        if (row.cut)
            QFile::remove(leftover + "/bin/tallomar");
        if (row.userNote)
            writeFile(leftover + "/notas.txt", "mis notas");
        framework->moveToTrash = [&](const QString& path, const QString& originalPath) {
            return row.trashWorks ? trash.moveToTrash(path, clock.now(), originalPath) : QString("sin papelera");
        };

        const QStringList lines = testsupport::stderrLinesDuring([&] { framework->start(); });

        EXPECT_EQ(lines.size(), row.lines) << lines.join('\n').toStdString();
        EXPECT_EQ(entries(trash.filesFolder()), row.notedFrom.isEmpty() ? QStringList{} : QStringList{"notas.txt"});
        if (!row.notedFrom.isEmpty()) {
            EXPECT_EQ(readAll(trash.filesFolder() + "/notas.txt"), "mis notas");
            EXPECT_TRUE(readAll(trash.infoFolder() + "/notas.txt.trashinfo")
                            .contains("\nPath=" + row.notedFrom.toUtf8() + "\n"));
        }
        EXPECT_EQ(entries(framework->stagingFolder()), row.left);
        if (!row.left.isEmpty()) {
            EXPECT_EQ(readAll(leftover + "/notas.txt"), "mis notas");
        }
        QDir(framework->stagingFolder()).removeRecursively();
        QDir(root.filePath("data")).removeRecursively();
    }
}

// Anything in the staging folder that is not provably ours goes to the trash at a start, never
// away for good: a note and photos of the user's there. An unpacking cut short proves itself ours
// by its manifest, which the release archive carries first, and goes.
TEST_F(FrameworkFixture, WhatTheStagingFolderHoldsThatIsNotOursGoesToTheTrash)
{
    publish("2.0.0");
    auto framework = make();
    const QString staging = framework->stagingFolder();
    // Killed halfway through unpacking the release.
    QFile archive(root.filePath("release-2.0.0.tar"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    QBuffer half;
    half.setData(archive.read(archive.size() / 2));
    ASSERT_TRUE(half.open(QIODevice::ReadOnly));
    EXPECT_NE(platform::update_archive::unpack(half, staging), "");
    EXPECT_EQ(platform::app_folder::version(staging + "/tallomar", "tallomar"), "2.0.0");
    EXPECT_FALSE(platform::app_folder::isWhole(staging + "/tallomar", "tallomar"));
    writeFile(staging + "/notes.txt", "mis notas");
    writeFile(staging + "/photos/playa.jpg", "la playa");

    const QStringList lines = testsupport::stderrLinesDuring([&] { framework->start(); });

    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_EQ(entries(trash.filesFolder()), (QStringList{"notes.txt", "photos"}));
    EXPECT_EQ(readAll(trash.filesFolder() + "/notes.txt"), "mis notas");
    EXPECT_EQ(readAll(trash.filesFolder() + "/photos/playa.jpg"), "la playa");
    for (const QString name : {"notes.txt", "photos"})
        EXPECT_TRUE(readAll(trash.infoFolder() + "/" + name + ".trashinfo")
                        .contains("\nPath=" + staging.toUtf8() + "/" + name.toUtf8() + "\n"))
            << name.toStdString();
}
