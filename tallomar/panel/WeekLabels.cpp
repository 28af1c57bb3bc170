/*
 * Turns the dates into short Spanish day names and places them across the width in boxes of equal
 * size. Inner labels are centred at the same even spacing as the points of the week chart, while
 * the outer two are set flush with the edges.
 */
#include "tallomar/panel/WeekLabels.h"

#include "tallomar/core/Theme.h"

#include <QLocale>

namespace tallomar {

using namespace ui;

namespace {

constexpr double box = 40;

QString weekday(const QDateTime& date, const QTimeZone& zone)
{
    // The locale is fixed, so the names don't follow the system language; the abbreviation's full
    // stop is removed.
    static const QLocale spanish(QStringLiteral("es_MX"));
    return spanish.dayName(date.toTimeZone(zone).date().dayOfWeek(), QLocale::ShortFormat).remove('.').toLower();
}

} // namespace

std::vector<QString> WeekLabels::texts() const
{
    std::vector<QString> result;
    for (const QDateTime& date : dates)
        result.push_back(weekday(date, zone));
    // Both instants are converted to `zone` before their dates are compared, since the same
    // instant can fall on different days in different zones.
    if (!dates.empty() && dates.back().toTimeZone(zone).date() == now.toTimeZone(zone).date())
        result.back() = QStringLiteral("hoy");
    return result;
}

View WeekLabels::body() const
{
    const auto labels = texts();
    const size_t count = labels.size();
    std::vector<View> placed;
    for (size_t i = 0; i < count; ++i) {
        const bool isLast = i + 1 == count;
        const TextStyle style{.font = {11, isLast ? Weight::semibold : Weight::regular},
                              .color = isLast ? Theme::text() : Theme::faint()};
        Alignment alignment = Alignment::center();
        // Seven labels over a width of 324 are 54 apart, so the second box starts at 54 - 20 = 34
        // and is centred on 54. The lower bound of 1 keeps a single label from dividing by zero.
        double x = double(i) * width / double(std::max<size_t>(count - 1, 1)) - box / 2;
        if (i == 0) {
            alignment = Alignment::leading();
            x = 0;
        } else if (isLast) {
            alignment = Alignment::trailing();
            x = width - box;
        }
        placed.push_back(text(labels[i], style).fixedSize().frame(box, height, alignment).offset(x, 0));
    }
    return zstack(std::move(placed), Alignment::topLeading()).frame(width, height, Alignment::topLeading());
}

} // namespace tallomar
