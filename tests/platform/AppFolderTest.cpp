/*
 * Checks how an installed application folder is told from any other, and how its desktop entry is
 * rewritten for the place it will stand in. The tests build small folders on disk, write a
 * manifest of what is in them, then change one thing and ask again. The order matters: a file
 * written after the manifest is not listed in it and counts as foreign. Questions about wholeness,
 * the folder around a program, the reason for a refusal and the foreign entries are all answered
 * from the same folder and manifest, so their answers have to agree.
 */
#include "platform/AppFolder.h"
#include "support/AppFolderManifest.h"
#include "support/WrittenFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace app_folder = platform::app_folder;

using testing_support::writeFile;

namespace {

// As an install leaves it: the program, one piece of artwork and the manifest listing both.
void install(const QString& folder)
{
    writeFile(folder + "/bin/tallomar");
    writeFile(folder + "/resources/face.pdf");
    // Comes last, once the files to be listed are there. ASSERT_TRUE needs a function returning
    // void, and a failure leaves this helper, not the test that called it.
    ASSERT_TRUE(testsupport::writeManifest(folder));
}

} // namespace

// Only a folder that holds exactly what its manifest lists is ours; whatever surrounds a
// program (a downloads folder, a build tree, ~/.local) is not.
TEST(AppFolder, IsRecognisedOnlyWhenItHoldsExactlyWhatItsManifestLists)
{
    struct Row {
        const char* what;
        // Runs on a folder that is whole, so whatever it does is what the expected answer rests
        // on.
        std::function<void(const QString& folder)> change;
        bool ours;
    };
    const std::vector<Row> rows{
        {"as installed", [](const QString&) {}, true},
        {"a file of the user's beside ours", [](const QString& f) { writeFile(f + "/factura.pdf"); }, false},
        {"a folder of someone else's", [](const QString& f) { QDir().mkpath(f + "/lib"); }, false},
        {"a hidden file", [](const QString& f) { writeFile(f + "/resources/.notes"); }, false},
        {"a listed file missing", [](const QString& f) { QFile::remove(f + "/resources/face.pdf"); }, false},
        {"a link in place of a file",
         [](const QString& f) {
             // A link can't be made where a file stands, so the file goes first. The listed name
             // is then present again, and just its kind is wrong.
             QFile::remove(f + "/resources/face.pdf");
             QFile::link("/etc/hostname", f + "/resources/face.pdf");
         },
         false},
        {"no manifest", [](const QString& f) { QFile::remove(f + "/manifest.json"); }, false},
        {"another application's", [](const QString& f) { testsupport::writeManifest(f, "otra"); }, false},
        {"a manifest that is not JSON", [](const QString& f) { writeFile(f + "/manifest.json", "{\"application\":"); },
         false},
        {"a listed path leaving the folder",
         [](const QString& f) {
             writeFile(f + "/manifest.json",
                       R"({"application":"tallomar","version":"1.0.0","files":["bin/tallomar","../x"]})");
         },
         false},
        {"no version",
         [](const QString& f) {
             writeFile(f + "/manifest.json", R"({"application":"tallomar","files":["bin/tallomar"]})");
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new root for every row, removed at the end of the row, keeps one change from reaching
        // the next.
        QTemporaryDir root;
        const QString folder = root.filePath("Descargas/tallomar");
        install(folder);
        row.change(folder);
        EXPECT_EQ(app_folder::isWhole(folder, "tallomar"), row.ours);
        // Starts from the program and finds the folder two levels up, but gives it back just when
        // it is whole; otherwise the answer is an empty string.
        EXPECT_EQ(app_folder::containing(folder + "/bin/tallomar", "tallomar"), row.ours ? folder : QString());
    }
}

TEST(AppFolder, AProgramOutsideBinOrTheFolderAroundIsNotInOne)
{
    QTemporaryDir root;
    // The build tree: the program in a folder of its own, a whole folder's manifest beside it.
    const QString build = root.filePath("out");
    writeFile(build + "/tallomar/tallomar");
    ASSERT_TRUE(testsupport::writeManifest(build));
    // The manifest here is in order, so what refuses the folder is the program's place in
    // tallomar/ instead of bin/.
    EXPECT_EQ(app_folder::containing(build + "/tallomar/tallomar", "tallomar"), QString());
    // Downloads with the program in bin/ and the user's files around it.
    const QString downloads = root.filePath("Descargas");
    writeFile(downloads + "/bin/tallomar");
    writeFile(downloads + "/factura.pdf");
    EXPECT_EQ(app_folder::containing(downloads + "/bin/tallomar", "tallomar"), QString());
    // A relative program path and a null folder are answered like a folder that is not ours, with
    // an empty string and false.
    EXPECT_EQ(app_folder::containing("bin/tallomar", "tallomar"), QString());
    EXPECT_FALSE(app_folder::isWhole(QString(), "tallomar"));
}

// The entry is written for where the folder stands (or is about to): its program and icon there,
// in the format's quoting, and nothing else of it changed.
TEST(AppFolder, ItsDesktopEntryIsPointedAtTheFolderItStandsIn)
{
    QTemporaryDir root;
    const QString folder = root.filePath("copia/tallomar");
    const QString entry = folder + "/share/applications/tallomar.desktop";
    writeFile(folder + "/bin/tallomar");
    ASSERT_TRUE(testsupport::writeManifest(folder, "tallomar", "1.2.0"));
    EXPECT_EQ(app_folder::version(folder, "tallomar"), "1.2.0");
    // The manifest names tallomar, so asking for another application's version finds none.
    EXPECT_EQ(app_folder::version(folder, "otra"), "");
    // The same empty optional is returned here, with nothing to do, and below, after the entry has
    // been rewritten.
    EXPECT_EQ(app_folder::pointDesktopEntry(folder, "/home/ana/Applications/tallomar", "tallomar"), std::nullopt)
        << "a folder without an entry needs nothing";

    // The paths of the build have to go. The second group has an Exec of its own that must come
    // through untouched, so a replacement of every Exec line would fail here.
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=tallomar\nExec=\"/build/x/bin/tallomar\"\n"
                     "Icon=/build/x/share/icons/hicolor/scalable/apps/tallomar.svg\nCategories=Utility;\n"
                     "\n[Desktop Action otra]\nExec=/usr/bin/otra\n");
    // Written again because the entry is a new file; under the earlier manifest it would be
    // foreign and the folder no longer whole.
    ASSERT_TRUE(testsupport::writeManifest(folder, "tallomar", "1.2.0"));
    // Holds the characters that the two keys treat differently. In Exec the path is quoted, each
    // quote and dollar sign gets two backslashes in the file and the percent sign is doubled,
    // while Icon takes the path as it is.
    const QString location = "/home/ana/Mis \"apps\" $100%/tallomar";
    EXPECT_EQ(app_folder::pointDesktopEntry(folder, location, "tallomar"), std::nullopt);
    // Read back from the folder on disk: the location goes into the text and is not where the
    // entry is written.
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              "[Desktop Entry]\nType=Application\nName=tallomar\n"
              "Exec=\"/home/ana/Mis \\\\\"apps\\\\\" \\\\$100%%/tallomar/bin/tallomar\"\n"
              "Icon=/home/ana/Mis \"apps\" $100%/tallomar/share/icons/hicolor/scalable/apps/tallomar.svg\n"
              "Categories=Utility;\n\n[Desktop Action otra]\nExec=/usr/bin/otra\n");
    // The manifest is older than the new text of the entry, and the folder still has to count as
    // whole.
    EXPECT_TRUE(app_folder::isWhole(folder, "tallomar"));
}

// What keeps a folder from being whole is named, with what to do about it; what is not ours in
// it is told entry by entry, a foreign folder as one.
TEST(AppFolder, NamesWhatIsNotOursAndWhatIsMissing)
{
    struct Row {
        const char* what;
        std::function<void(const QString& folder)> change;
        QString why; // with the folder as "F"
        // Paths relative to the folder. A missing file adds nothing, as there is nothing to take
        // away; without a manifest nothing is accounted for, so both top folders are listed.
        QStringList foreign;
    };
    const std::vector<Row> rows{
        {"as installed", [](const QString&) {}, "", {}},
        {"the note a file manager leaves", [](const QString& f) { writeFile(f + "/.directory"); },
         "«F/.directory» no es de tallomar; sácalo de «F» (a la papelera, por ejemplo)", {".directory"}},
        {"a folder of the user's",
         [](const QString& f) {
             // Two files in an unlisted folder, to show that the folder is told once and its
             // contents are not.
             writeFile(f + "/resources/mías/a.png");
             writeFile(f + "/resources/mías/b.png");
         },
         "«F/resources/mías» no es de tallomar; sácalo de «F» (a la papelera, por ejemplo)", {"resources/mías"}},
        {"a link in place of a file",
         [](const QString& f) {
             // The link has a listed name, yet it is told as foreign and not as a missing file.
             QFile::remove(f + "/resources/face.pdf");
             QFile::link("/etc/hostname", f + "/resources/face.pdf");
         },
         "«F/resources/face.pdf» no es de tallomar; sácalo de «F» (a la papelera, por ejemplo)", {"resources/face.pdf"}},
        {"a listed file missing", [](const QString& f) { QFile::remove(f + "/resources/face.pdf"); },
         "falta «F/resources/face.pdf»; vuelve a instalar tallomar", {}},
        {"no manifest", [](const QString& f) { QFile::remove(f + "/manifest.json"); },
         "«F» no tiene un manifest.json de tallomar; vuelve a instalar tallomar", {"bin", "resources"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir root;
        const QString folder = root.filePath("Applications/tallomar");
        install(folder);
        row.change(folder);
        // replace changes every capital F, so the expected sentences may hold that letter just
        // where the folder's path belongs. It also works in place, hence the copy of the row's
        // text.
        EXPECT_EQ(app_folder::whyNotWhole(folder, "tallomar"), QString(row.why).replace("F", folder));
        EXPECT_EQ(app_folder::foreignEntries(folder, "tallomar"), row.foreign);
    }
}
