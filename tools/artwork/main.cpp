// Draws our mascot artwork: one PDF per face and mode, "final-<face>-<mode>.pdf", and the
// payout notification's "notif-confetti.png". It needs no display, and the same drawing gives
// the same bytes, so a rerun leaves the tracked files as they are.
//
//   tallomar-artwork [output folder, default: the resources folder]

#include "tallomar/core/Face.h"
#include "tallomar/menubar/views/CutFace.h"
#include "ui/PathBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <ctime>

using tallomar::Face;
using tallomar::FaceMode;

namespace {

const QColor headColor("#F4F1EA");
const QColor visorColor("#14161C");
const QColor featureColor("#8FF0D0");
const QColor tileColor("#171B25");
constexpr double grid = 1024;

// The features are designed in the glyph's visor box and scaled into each drawing's visor.
const QRectF featureBox(127, 242, 770, 369);

void features(QPainter& painter, Face face)
{
    QPen line(featureColor, 44, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (face) {
    case Face::b1: { // resting, eyes closed
        painter.setPen(line);
        for (double x : {323, 581}) {
            QPainterPath lid(QPointF(x, 400));
            lid.quadTo(x + 60, 470, x + 120, 400);
            painter.drawPath(lid);
        }
        return;
    }
    case Face::b2: // looking left, towards the notch
        for (double x : {221, 479})
            painter.fillPath(ui::PathBuilder::roundedRect(QRectF(x, 298, 104, 204), 52), featureColor);
        return;
    case Face::d1: // a link
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::PathBuilder::capsule(QRectF(292, 372, 250, 116)));
        painter.drawPath(ui::PathBuilder::capsule(QRectF(482, 372, 250, 116)));
        return;
    case Face::d9: // a profile
        painter.setPen(Qt::NoPen);
        painter.setBrush(featureColor);
        painter.drawEllipse(QPointF(512, 352), 64, 64);
        painter.drawChord(QRectF(392, 440, 240, 200), 0, 180 * 16);
        return;
    default: // the same features as the status pills' glyph
        return tallomar::CutFace::drawFeatures(painter, face, featureColor);
    }
}

// A plate with square or rounded top corners and rounded bottom ones.
QPainterPath plate(const QRectF& rect, double topRadius, double bottomRadius)
{
    ui::PathBuilder path;
    path.moveTo({rect.left() + topRadius, rect.top()})
        .tangentArc(rect.topRight(), rect.bottomRight(), topRadius)
        .tangentArc(rect.bottomRight(), rect.bottomLeft(), bottomRadius)
        .tangentArc(rect.bottomLeft(), rect.topLeft(), bottomRadius)
        .tangentArc(rect.topLeft(), rect.topRight(), topRadius)
        .close();
    return path.path();
}

void mascot(QPainter& painter, Face face, const QRectF& headRect, double topRadius, double bottomRadius,
            const QRectF& visorRect)
{
    painter.fillPath(plate(headRect, topRadius, bottomRadius), headColor);
    painter.fillPath(plate(visorRect, visorRect.height() * 0.12, visorRect.height() * 0.34), visorColor);
    const double scale = std::min(visorRect.width() / featureBox.width(), visorRect.height() / featureBox.height());
    painter.save();
    painter.translate(visorRect.center());
    painter.scale(scale, scale);
    painter.translate(-featureBox.center());
    features(painter, face);
    painter.restore();
}

void drawFace(QPainter& painter, Face face, FaceMode mode)
{
    switch (mode) {
    case FaceMode::notch: // hangs beside the notch from the top of the bar
        return mascot(painter, face, QRectF(80, 0, 864, 800), 0, 220, QRectF(176, 120, 672, 370));
    case FaceMode::away: // on the status item, joined to the black strip on its left
        painter.fillRect(QRectF(0, 0, 300, grid), Qt::black);
        return mascot(painter, face, QRectF(80, 0, 864, 800), 0, 220, QRectF(176, 120, 672, 370));
    case FaceMode::flat: // floating on a display without a notch
        return mascot(painter, face, QRectF(176, 0, 672, 660), 0, 190, QRectF(248, 100, 528, 300));
    case FaceMode::tile: // a square tile on cards and strips
        painter.fillPath(ui::PathBuilder::roundedRect(QRectF(0, 0, grid, grid), 230), tileColor);
        painter.setPen(QPen(headColor, 36, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(512, 240), QPointF(512, 170));
        painter.setPen(Qt::NoPen);
        painter.setBrush(headColor);
        painter.drawEllipse(QPointF(512, 150), 40, 40);
        return mascot(painter, face, QRectF(176, 230, 672, 580), 170, 200, QRectF(244, 320, 536, 300));
    }
}

// The PDF writer stamps the time of writing. In UTC it writes the date as "D:YYYYMMDDHHMMSSZ",
// which a fixed date of the same length replaces without moving the offsets of the
// cross-reference table.
bool fixCreationDate(QByteArray& pdf)
{
    static const QRegularExpression stamp(QStringLiteral("/CreationDate \\(D:\\d{14}Z\\)"));
    const QRegularExpressionMatch match = stamp.match(QString::fromLatin1(pdf));
    if (!match.hasMatch())
        return false;
    pdf.replace(match.capturedStart(), match.capturedLength(), "/CreationDate (D:20260302000000Z)");
    return true;
}

bool writeFace(const QString& path, Face face, FaceMode mode)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("tallomar-artwork"));
    writer.setTitle(QFileInfo(path).completeBaseName());
    writer.setPageSize(QPageSize(QSizeF(64, 64), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72 * 16);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(writer.width() / grid, writer.height() / grid);
    drawFace(painter, face, mode);
    if (!painter.end() || !fixCreationDate(pdf))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.flush();
}

bool writeConfetti(const QString& path)
{
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(20260302);
    const QColor colors[] = {QColor("#F2B34B"), QColor("#A766E8"), featureColor, QColor("#FF7AA8"), headColor};
    for (int i = 0; i < 90; ++i) {
        painter.save();
        painter.translate(random.bounded(512.0), random.bounded(512.0));
        painter.rotate(random.bounded(180.0));
        painter.fillRect(QRectF(-7, -14, 14, 28), colors[random.bounded(5)]);
        painter.restore();
    }
    painter.translate(128, 128);
    painter.scale(256 / grid, 256 / grid);
    drawFace(painter, Face::c1, FaceMode::tile);
    painter.end();
    return image.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing is shown: drawing needs no display. The writer's dates are in UTC (see fixCreationDate).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    tzset();
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TALLOMAR_RESOURCES));
    QTextStream err(stderr);
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }
    int failures = 0;
    for (Face face : {Face::b1, Face::b2, Face::d1, Face::d9, Face::c1, Face::play, Face::x, Face::c8, Face::b5})
        for (FaceMode mode : {FaceMode::notch, FaceMode::away, FaceMode::flat, FaceMode::tile}) {
            const QString path = out.filePath(tallomar::artworkName(face, mode) + QStringLiteral(".pdf"));
            if (!writeFace(path, face, mode)) {
                err << "cannot write " << path << "\n";
                ++failures;
            }
        }
    if (!writeConfetti(out.filePath(QStringLiteral("notif-confetti.png")))) {
        err << "cannot write the confetti picture\n";
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
