/*
 * Chooses type sizes by measuring both strings from the largest size down, taking the first that
 * fits, and remembers the result per name, tagline and exact width. A repeated request costs a
 * lookup and no measuring.
 */
#include "tallomar/menubar/views/PillTextFit.h"

#include "ui/Fonts.h"

#include <map>
#include <tuple>

namespace tallomar {

namespace {

double nameWidth(const QString& name, double size)
{
    return ui::Fonts::width(name, ui::Font{size, ui::Weight::semibold});
}

double lineWidth(const QString& line, double size)
{
    return ui::Fonts::width(line, ui::Font{size, ui::Weight::regular, PillTextFit::tracking(size)});
}

PillTextFit fitted(const QString& name, const QString& line, double width)
{
    PillTextFit fit;
    if (nameWidth(name, 11.5) > width) {
        const double at11 = nameWidth(name, 11);
        // Width is taken to grow in proportion to size: a name 200 wide at 11 in a room of 160
        // gets 8.8.
        fit.nameSize = at11 <= width ? 11 : 11 * width / at11;
    }
    if (lineWidth(line, 10) <= width) {
        fit.lineSize = 10;
    } else if (lineWidth(line, 9.5) <= width) {
        fit.lineSize = 9.5;
    } else {
        fit.lineSize = 9;
        const double at9 = lineWidth(line, 9);
        fit.lineScale = at9 <= width ? 1 : width / at9;
    }
    return fit;
}

} // namespace

PillTextFit PillTextFit::make(const QString& name, const QString& line, double width)
{
    // Main thread only; one small entry per sponsor shown, kept for the run.
    static std::map<std::tuple<QString, QString, double>, PillTextFit> fits;
    auto key = std::make_tuple(name, line, width);
    const auto found = fits.find(key);
    if (found != fits.end())
        return found->second;
    const PillTextFit fit = fitted(name, line, width);
    fits.emplace(std::move(key), fit);
    return fit;
}

} // namespace tallomar
