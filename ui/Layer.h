#pragma once

#include <QImage>
#include <QPainter>

namespace ui {

// A transparent offscreen layer over part of a target painter, at the target's pixel density,
// painted in the target's coordinates. Group opacity, masks, shaped clips, blends and shadows
// of arbitrary content are drawn through layers so that they act on the group and not on what
// lies beneath. Their images are kept for the next layers of the same size.
class Layer {
public:
    // Only the part within the target's clip is kept, with what lies up to `beyondClip` points
    // outside it, for effects that carry content further (a shadow's blur and offset).
    Layer(QPainter& target, const QRectF& bounds, double beyondClip = 0);
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    QPainter& painter() { return painter_; }
    // Combines another layer over the same bounds into this one (e.g. destination-in for a mask).
    void combine(Layer& other, QPainter::CompositionMode mode);
    // Keeps only what lies inside `path` (in the target's coordinates), and ends painting. The
    // coverage of a path is kept between paints, so a clip that stays put is not rasterised
    // again, and only the pixels it does not cover wholly are touched.
    void clipTo(const QPainterPath& path);
    // This layer's coverage in one colour, blurred by `blur` points (a Gaussian of σ = blur / 2).
    QImage silhouette(const QColor& color, double blur);
    // Ends painting and draws the layer (or `picture`, one of its size) onto the target.
    void composite(double opacity = 1, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    void composite(const QImage& picture, QPointF offset);

private:
    QPainter& target_;
    QRect pixels_;
    double ratio_ = 1;
    QImage image_;
    QPainter painter_;
};

} // namespace ui
