/*
 * Chooses the sponsor card's layout from the picture's proportions and the description's length,
 * falling back to full whenever the picture is unusable.
 */
#include "tallomar/menubar/model/SponsorLayout.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace tallomar {

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder returns -1 past the end, so empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

SponsorLayout SponsorLayout::make(const std::optional<AdMedia>& media, const std::optional<platform::Size>& imageSize,
                                  const QString& description)
{
    if (!media || media->kind != QLatin1String("image") || !media->url)
        return full();
    // Written as a negated comparison so that NaN is rejected too, before the division.
    if (!imageSize || !(imageSize->width > 0) || !(imageSize->height > 0))
        return full();
    const double ratio = imageSize->height / imageSize->width;
    if (std::abs(ratio - 1) <= 0.05)
        return graphemeCount(description) < 61 ? square() : full();
    // The height grows with the ratio up to 227: a ratio of 1.2 gives 204, while 1.4 would give
    // 238 and is capped.
    if (ratio > 1.05)
        return graphemeCount(description) > 115 ? full() : tall(std::min(170 * ratio, 227.0));
    return full();
}

} // namespace tallomar
