/*
 * Checks how face pictures are found, loaded and kept. A face and a mode give a file name such as
 * "final-d1-tile.pdf"; an existing file goes to the loader, and only a picture that loaded is
 * remembered. The first two tests put a counting loader in place of the real one, so empty files
 * will do, and the last reads the shipped resources with the default loader.
 */
#include "tallomar/core/Assets.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tallomar;

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Stands in for the PDF loader and records each path it is asked for. The returned function keeps
// a pointer to this object, so it must outlive the Assets that uses it; the tests declare it first
// for that.
struct CountingLoader {
    int calls = 0;
    QStringList paths;
    bool loads = true;

    Assets::Loader loader()
    {
        return [this](const QString& path) -> std::optional<ui::Image> {
            ++calls;
            paths << path;
            if (!loads)
                return std::nullopt;
            return ui::Image(QImage(4, 4, QImage::Format_ARGB32_Premultiplied));
        };
    }
};

} // namespace

TEST(Assets, KeepsLoadedFacesAndLooksAgainForMissingOnes)
{
    QTemporaryDir dir;
    CountingLoader counting;
    Assets assets(dir.path(), counting.loader());

    EXPECT_FALSE(assets.face(Face::d1, FaceMode::tile));
    EXPECT_FALSE(assets.face(Face::d1, FaceMode::tile));
    // A missing file is noticed before the loader is called.
    EXPECT_EQ(counting.calls, 0);

    // The miss was not remembered: once the file is there, it is found.
    touch(dir.filePath("final-d1-tile.pdf"));
    const auto first = assets.face(Face::d1, FaceMode::tile);
    ASSERT_TRUE(first);
    EXPECT_EQ(counting.paths, QStringList{dir.filePath("final-d1-tile.pdf")});

    // With the file gone, the second picture can only come from memory, and the loader count stays
    // at one.
    QFile::remove(dir.filePath("final-d1-tile.pdf"));
    const auto second = assets.face(Face::d1, FaceMode::tile);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(counting.calls, 1);

    touch(dir.filePath("final-play-away.pdf"));
    touch(dir.filePath("final-x-flat.pdf"));
    EXPECT_TRUE(assets.face(Face::play, FaceMode::away));
    EXPECT_TRUE(assets.face(Face::x, FaceMode::flat));
    EXPECT_EQ(counting.paths.mid(1), (QStringList{dir.filePath("final-play-away.pdf"), dir.filePath("final-x-flat.pdf")}));
}

TEST(Assets, AFileThatDoesNotLoadIsTriedAgain)
{
    QTemporaryDir dir;
    touch(dir.filePath("final-c1-notch.pdf"));
    CountingLoader counting;
    // The file exists this time, so each failed attempt reaches the loader: two calls, where a
    // missing file made none.
    counting.loads = false;
    Assets assets(dir.path(), counting.loader());
    EXPECT_FALSE(assets.face(Face::c1, FaceMode::notch));
    EXPECT_FALSE(assets.face(Face::c1, FaceMode::notch));
    EXPECT_EQ(counting.calls, 2);
    counting.loads = true;
    EXPECT_TRUE(assets.face(Face::c1, FaceMode::notch));

    // Not a PDF at all.
    EXPECT_FALSE(Assets::loadPdf(dir.filePath("final-c1-notch.pdf")));
}

TEST(Assets, ShipsEveryFaceInEveryModeAndTheConfetti)
{
    Assets assets(TALLOMAR_RESOURCES);
    // Nine faces in four modes make 36 pictures, each needing its own file.
    for (Face face : {Face::b1, Face::b2, Face::d1, Face::d9, Face::c1, Face::play, Face::x, Face::c8, Face::b5})
        for (FaceMode mode : {FaceMode::notch, FaceMode::away, FaceMode::flat, FaceMode::tile}) {
            const auto picture = assets.face(face, mode);
            ASSERT_TRUE(picture) << artworkName(face, mode).toStdString();
            EXPECT_EQ(picture->size(), QSizeF(64, 64));
        }

    // Drawn at any size, the vector artwork is rendered at that size.
    QImage canvas(88, 88, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; clearing it makes the alpha checks below depend on the
    // artwork alone.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    assets.face(Face::c1, FaceMode::tile)->draw(painter, QRectF(0, 0, 88, 88));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(44, 86).alpha(), 255); // the tile
    EXPECT_EQ(canvas.pixelColor(0, 0).alpha(), 0);     // outside its rounded corner

    const auto confetti = assets.confettiURL();
    ASSERT_TRUE(confetti);
    EXPECT_FALSE(QImage(confetti->toLocalFile()).isNull());
    QTemporaryDir empty;
    EXPECT_FALSE(Assets(empty.path()).confettiURL());
}
