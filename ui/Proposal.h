#pragma once

#include <QSizeF>
#include <limits>
#include <optional>

namespace ui {

// The size a parent offers a child. An absent dimension asks for the child's ideal size; zero
// asks for its smallest and infinity for its largest.
struct Proposal {
    std::optional<double> width{};
    std::optional<double> height{};

    static Proposal ideal() { return {}; }
    static Proposal of(QSizeF size) { return {size.width(), size.height()}; }
    static constexpr double infinity = std::numeric_limits<double>::infinity();
};

struct Insets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static Insets all(double value) { return {value, value, value, value}; }
};

} // namespace ui
