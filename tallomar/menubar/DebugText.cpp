/*
 * Writes numbers and rectangles as text for debug lines, the rectangle through the number form.
 */
#include "tallomar/menubar/DebugText.h"

#include <charconv>

namespace tallomar {

QString debugNumber(double value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // The shortest form of 1290 is "1290", which becomes "1290.0"; 0.5 and 1e+30 stay as they are.
    if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
        text += ".0";
    return text;
}

QString debugRect(const platform::Rect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(debugNumber(rect.x), debugNumber(rect.y), debugNumber(rect.width), debugNumber(rect.height));
}

} // namespace tallomar
