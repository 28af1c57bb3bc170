#pragma once

#include <QString>

namespace tallomar {

// The type sizes that make a sponsor's name (semibold) and tagline (regular, tracked 1.9 % of
// its size) fit a width: the name at 11.5 or 11 points, else shrunk; the tagline at 10, 9.5 or
// 9 points, else 9 scaled down by `lineScale`. Each fit is worked out once per process.
struct PillTextFit {
    double nameSize = 11.5;
    double lineSize = 10;
    double lineScale = 1;

    static PillTextFit make(const QString& name, const QString& line, double width);
    static double tracking(double size) { return 0.019 * size; }

    bool operator==(const PillTextFit&) const = default;
};

} // namespace tallomar
