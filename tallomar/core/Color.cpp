#include "tallomar/core/Color.h"

#include <QTextBoundaryFinder>

namespace tallomar {
namespace {

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Leading white space skipped, an optional "0x", then hex digits up to the first other
// character; no digit at all reads as 0.
quint64 scanHex(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X'))
        i += 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            break;
        value = value * 16 + quint64(digit);
    }
    return value;
}

} // namespace

QColor colorFromHex(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(u'#'))
        rest.remove(0, 1);
    if (graphemeCount(rest) != 6)
        return QColor::fromRgbF(0.1f, 0.3f, 0.6f, 1.0f);
    const quint64 value = scanHex(rest);
    return QColor::fromRgb(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255));
}

bool isLight(const QColor& color)
{
    // In whole numbers on the 16-bit channels, so that a sum of exactly 0.6 is not light.
    const QRgba64 rgb = color.isValid() ? color.toRgb().rgba64() : QRgba64::fromRgba64(0, 0, 0, 65535);
    const quint64 sum = 299 * quint64(rgb.red()) + 587 * quint64(rgb.green()) + 114 * quint64(rgb.blue());
    return sum > 600 * quint64(65535);
}

} // namespace tallomar
