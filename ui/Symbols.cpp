/*
 * Turns a fixed table of SVG fragments into tinted images painted into a given rectangle. Each
 * public call first looks the name up in the table. Drawing then passes through two stores that
 * live as long as the process: a parsed renderer for each symbol drawn so far, and finished images
 * by name, pixel size and colour. Both are function statics without a lock, so calls to draw must
 * not overlap between threads.
 */
#include "ui/Symbols.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace ui {
namespace {

struct Entry {
    const char* name;
    double width;  // points at 13-point size
    double height;
    const char* body; // SVG elements in a viewBox of width × height
};

// Outlines are stroked with round ends; only coverage matters, the colour comes from the caller.
#define LINE "fill='none' stroke='#000' stroke-linecap='round' stroke-linejoin='round'"

// The count must match the rows: one row too many fails to compile, and one too few leaves an
// entry with a null name, which find would match for an empty string.
constexpr std::array<Entry, 16> table{{
    {"pause", 10, 12, "<rect x='1' y='0.5' width='3' height='11' rx='1'/><rect x='6' y='0.5' width='3' height='11' rx='1'/>"},
    {"lock", 10, 13,
     "<rect x='0.5' y='5.5' width='9' height='7' rx='1.6'/>"
     "<path " LINE " stroke-width='1.4' d='M2.6 5.8V3.9a2.4 2.4 0 0 1 4.8 0V5.8'/>"},
    {"arrow.up.right", 10, 10, "<path " LINE " stroke-width='1.5' d='M2 8L8 2M3.2 2H8V6.8'/>"},
    {"wifi", 12.76, 9.24,
     "<circle cx='6.38' cy='8.1' r='1.1'/>"
     "<path " LINE " stroke-width='1.3' d='M4.37 6.09A2.85 2.85 0 0 1 8.39 6.09"
     "M2.74 4.46A5.15 5.15 0 0 1 10.02 4.46M1.15 2.87A7.4 7.4 0 0 1 11.61 2.87'/>"},
    {"xmark", 10, 10, "<path " LINE " stroke-width='1.6' d='M2 2L8 8M8 2L2 8'/>"},
    {"power", 12, 12, "<path " LINE " stroke-width='1.5' d='M3.2 3.1A4.6 4.6 0 1 0 8.8 3.1M6 0.9V6.1'/>"},
    {"chevron.down", 10, 6, "<path " LINE " stroke-width='1.6' d='M1 1L5 5L9 1'/>"},
    {"square.grid.2x2", 12, 12,
     "<g " LINE " stroke-width='1.2'><rect x='0.7' y='0.7' width='4.4' height='4.4' rx='1.2'/>"
     "<rect x='6.9' y='0.7' width='4.4' height='4.4' rx='1.2'/><rect x='0.7' y='6.9' width='4.4' height='4.4' rx='1.2'/>"
     "<rect x='6.9' y='6.9' width='4.4' height='4.4' rx='1.2'/></g>"},
    {"slider.horizontal.3", 13, 11,
     "<path " LINE " stroke-width='1.2' d='M0.7 1.8H12.3M0.7 5.5H12.3M0.7 9.2H12.3'/>"
     "<circle cx='8.6' cy='1.8' r='1.6'/><circle cx='4' cy='5.5' r='1.6'/><circle cx='9.6' cy='9.2' r='1.6'/>"},
    {"battery.100", 16.37, 7.76,
     "<rect " LINE " stroke-width='1' x='0.5' y='0.5' width='13.9' height='6.76' rx='2'/>"
     "<rect x='2' y='2' width='10.9' height='3.76' rx='1'/><rect x='15.1' y='2.6' width='1.2' height='2.56' rx='0.6'/>"},
    {"music.note", 6.88, 11.12,
     "<ellipse cx='2.4' cy='9.1' rx='2.3' ry='1.85'/><rect x='3.9' y='0.4' width='1.2' height='8.7'/>"
     "<path d='M4.5 0.4C5.5 1.4 6.8 1.8 6.8 3.6C6.2 2.8 5.4 2.5 4.5 2.5Z'/>"},
    {"bubble.left.fill", 12.24, 11.5,
     "<path d='M6.12 0.3C9.4 0.3 11.95 2.35 11.95 4.95S9.4 9.6 6.12 9.6C5.5 9.6 4.9 9.52 4.35 9.38L1.3 11.2"
     "L1.9 8.4C0.9 7.5 0.3 6.3 0.3 4.95C0.3 2.35 2.85 0.3 6.12 0.3Z'/>"},
    {"cloud.fill", 13.26, 8.88,
     "<path d='M3.4 8.6H10.3A2.7 2.7 0 0 0 10.6 3.2A3.9 3.9 0 0 0 3.3 3.5A2.55 2.55 0 0 0 3.4 8.6Z'/>"},
    {"bolt.fill", 8, 12.5, "<path d='M4.9 0.2L0.4 7.1H3.7L3 12.3L7.6 5.3H4.3Z'/>"},
    {"moon.fill", 10.88, 11, "<path d='M5.9 0.4A5.3 5.3 0 1 0 10.6 7.6A4.4 4.4 0 0 1 5.9 0.4Z'/>"},
    {"speaker.wave.2.fill", 12.88, 9.76,
     "<path d='M0.4 3.2H2.6L5.6 0.5V9.26L2.6 6.56H0.4Z'/>"
     "<path " LINE " stroke-width='1.1' d='M7.78 2.9A2.8 2.8 0 0 1 7.78 6.86M9.34 1.34A5 5 0 0 1 9.34 8.42'/>"},
}};

#undef LINE

const Entry* find(const QString& name)
{
    for (const Entry& entry : table)
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

QSvgRenderer* renderer(const Entry& entry)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // Indexing inserts an empty slot on first use, so a symbol is parsed when first drawn and then
    // reused at every size and colour.
    auto& slot = renderers[QLatin1String(entry.name)];
    if (!slot) {
        // arg fills the lowest marker left, so the values go in marker order; "pause" gets viewBox
        // '0 0 10 12'.
        const QString svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 %1 %2'>%3</svg>")
                                .arg(entry.width)
                                .arg(entry.height)
                                .arg(QLatin1String(entry.body));
        slot = std::make_shared<QSvgRenderer>(svg.toUtf8());
    }
    return slot.get();
}

} // namespace

bool Symbols::has(const QString& name) { return find(name) != nullptr; }

QSizeF Symbols::size(const QString& name, double pointSize)
{
    const Entry* entry = find(name);
    // At 26 points "pause", 10 × 12 in the table, gives 20 × 24. An unknown name gives an invalid
    // size, -1 × -1 rather than zero.
    return entry ? QSizeF(entry->width, entry->height) * (pointSize / 13) : QSizeF();
}

void Symbols::draw(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color)
{
    const Entry* entry = find(name);
    if (!entry || rect.isEmpty())
        return;
    // Tinted once per pixel size and colour, then only copied.
    const QRectF onDevice = painter.deviceTransform().mapRect(rect);
    // Rounded up so the image has no fewer pixels than the rect covers: 10.2 units at a scale of
    // 1.5 make 15.3, so 16. The floor of 1 keeps a transform that collapses the rect from asking
    // for a null image.
    const QSize pixels(std::max(1, int(std::ceil(onDevice.width()))), std::max(1, int(std::ceil(onDevice.height()))));
    const QString key = QStringLiteral("%1 %2x%3 %4").arg(name).arg(pixels.width()).arg(pixels.height()).arg(color.rgba());
    // Each image is inserted at cost 1, so the limit is 256 images whatever their size.
    static QCache<QString, QImage> tinted(256);
    QImage* picture = tinted.object(key);
    if (!picture) {
        picture = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture->fill(Qt::transparent);
        QPainter tint(picture);
        tint.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer(*entry)->render(&tint, QRectF(QPointF(), QSizeF(pixels)));
        // SourceIn keeps the alpha already drawn and replaces its colour: a half-covered edge
        // pixel under a half-opaque colour ends at a quarter.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(), QSizeF(pixels)), color);
        tint.end();
        // The cache owns the image from here; at cost 1 it fits the limit, so the pointer stays
        // valid for the drawing below.
        tinted.insert(key, picture);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, *picture);
    painter.restore();
}

} // namespace ui
