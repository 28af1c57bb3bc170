/*
 * Sizes a menu-bar icon from a table of measured ink, so that icons with different margins of
 * their own still match in the row.
 */
#include "tallomar/panel/Glyph.h"

#include <QHash>

namespace tallomar {

QSizeF Glyph::ink(const QString& name)
{
    static const QHash<QString, QSizeF> table{
        {QStringLiteral("wifi"), {12.76, 9.24}},
        {QStringLiteral("battery.100"), {16.37, 7.76}},
        {QStringLiteral("music.note"), {6.88, 11.12}},
        {QStringLiteral("bubble.left.fill"), {12.24, 11.5}},
        {QStringLiteral("cloud.fill"), {13.26, 8.88}},
        {QStringLiteral("bolt.fill"), {8.0, 12.5}},
        {QStringLiteral("moon.fill"), {10.88, 11.0}},
        {QStringLiteral("speaker.wave.2.fill"), {12.88, 9.76}},
        {QStringLiteral("xmark"), {8.88, 8.88}},
    };
    return table.value(name, QSizeF(12, 10));
}

ui::View Glyph::body() const
{
    // With scale 2, "battery.100" is drawn 32.74 by 15.52 inside a 48 by 40 frame, so the icon's
    // slot doesn't depend on its name.
    const QSizeF size = ink(name) * scale;
    return ui::symbol(name, size.height(), color, true).frame(size.width(), size.height()).frame(24 * scale, 20 * scale);
}

} // namespace tallomar
