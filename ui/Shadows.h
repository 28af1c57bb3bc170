#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

class QPainter;

namespace ui {

// Blurred silhouettes for shadows.
class Shadows {
public:
    // The coverage of `coverage` in one colour, blurred by `blur` points (a Gaussian of
    // σ = blur / 2), at the image's pixel density.
    static QImage silhouette(const QImage& coverage, const QColor& color, double blur);
    // The shadow of a filled outline, offset by `offset`. Silhouettes are kept by outline, size,
    // colour, blur and pixel density, so a shadow that does not change is not blurred again.
    static void drawOutline(QPainter& painter, const QPainterPath& outline, const QColor& color, double blur,
                            QPointF offset);
};

} // namespace ui
