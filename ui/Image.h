#pragma once

#include <QImage>
#include <QSizeF>
#include <functional>
#include <memory>

class QPainter;

namespace ui {

// A picture with a natural size in points: a bitmap, or a vector drawing rendered afresh for
// each pixel size it is drawn at. Copies share the picture; == tells whether two are the same.
class Image {
public:
    using Renderer = std::function<QImage(QSize pixels)>;

    Image() = default;
    explicit Image(QImage bitmap);
    Image(QSizeF size, Renderer renderer);

    bool isNull() const { return !source_; }
    QSizeF size() const;
    void draw(QPainter& painter, const QRectF& target) const;

    bool operator==(const Image& other) const { return source_ == other.source_; }

private:
    struct Source;
    std::shared_ptr<Source> source_;
};

} // namespace ui
