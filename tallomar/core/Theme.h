#pragma once

#include <QColor>

namespace tallomar {

// The fixed palette of the panel, the cards, the pill's status colours and the space guide.
// It does not follow the system appearance. Each colour is made once, on first use.
class Theme {
public:
    static const QColor& panel();
    static const QColor& surface();
    static const QColor& text();
    static const QColor& muted();
    static const QColor& faint();
    static const QColor& icon();
    static const QColor& accent();
    static const QColor& accentArea();
    static const QColor& tooltip();
    static const QColor& warn();
    static const QColor& warnInk();
    static const QColor& flatGray();
    static const QColor& lightBarInk();
    static const QColor& card();
    static const QColor& cardTitle();
    static const QColor& cardText();
    static const QColor& lightInk();
    static const QColor& divider();
    static const QColor& stroke();
};

// `color` moved towards `other` by `fraction` (0 to 1), each sRGB component and the opacity
// alike. A colour that is not valid counts as black.
QColor mixed(const QColor& color, const QColor& other, double fraction);

} // namespace tallomar
