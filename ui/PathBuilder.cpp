/*
 * Builds painter paths with corner conventions of their own and measures or cuts existing ones.
 * The fluent calls append to one stored path, so each continues from the point the previous call
 * left. The static shape functions return fresh paths; circular corners go through tangentArc(),
 * continuous ones through a fixed cubic profile. length() and trimmed() both work on the same
 * flattened polylines, which keeps their distances in agreement.
 */
#include "ui/PathBuilder.h"

#include <QLineF>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {
namespace {

// A zero vector stays zero instead of being divided by its length; tangentArc() relies on that to
// recognise coinciding points.
QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }
double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }

// Qt measures arc angles counter-clockwise on screen, with y down.
double screenAngle(QPointF centre, QPointF point)
{
    // The y difference is negated because y grows downwards: a point straight above the centre
    // gives 90, one straight below gives -90.
    return qRadiansToDegrees(std::atan2(-(point.y() - centre.y()), point.x() - centre.x()));
}

// One corner of a continuous rounded rectangle. `corner` is the rectangle's corner, `in` the
// direction of the edge arriving at it and `out` the direction of the edge leaving it. The
// coefficients give the smoothed (curvature-continuous) corner profile.
void continuousCorner(QPainterPath& path, QPointF corner, QPointF in, QPointF out, double r)
{
    // Both distances count in radii, back along the arriving edge and on along the leaving one.
    // With r = 10 and a corner at (100, 0) between a rightward and a downward edge, at(1.52866483,
    // 0) is about (84.7, 0).
    const auto at = [&](double back, double on) { return corner - in * (back * r) + out * (on * r); };
    path.lineTo(at(1.52866483, 0));
    path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.63149399, 0.07491100));
    path.cubicTo(at(0.37282392, 0.16905899), at(0.16905899, 0.37282392), at(0.07491100, 0.63149399));
    path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, 1.52866483));
}

// Must equal the outermost coefficient in continuousCorner(), since roundedRect() uses it for the
// starting point and for the test whether corners fit.
constexpr double continuousReach = 1.52866483;

} // namespace

PathBuilder& PathBuilder::moveTo(QPointF point)
{
    path_.moveTo(point);
    return *this;
}

PathBuilder& PathBuilder::lineTo(QPointF point)
{
    path_.lineTo(point);
    return *this;
}

PathBuilder& PathBuilder::tangentArc(QPointF corner, QPointF next, double radius)
{
    const QPointF start = path_.currentPosition();
    const QPointF toStart = unit(start - corner);
    const QPointF toNext = unit(next - corner);
    const double turn = cross(toStart, toNext);
    // For unit vectors the cross product is the sine of the angle between them, so this catches
    // edges that run straight on as well as edges that double back. Without it the tangent or sine
    // below could be zero and the divisions would blow up.
    if (radius <= 0 || toStart.isNull() || toNext.isNull() || std::abs(turn) < 1e-12) {
        path_.lineTo(corner);
        return *this;
    }
    const double between = std::acos(std::clamp(dot(toStart, toNext), -1.0, 1.0));
    // Distance from the corner to each tangent point. A right angle with radius 10 gives 10, with
    // the centre 14.14 away on the bisector; a 60 degree corner gives 17.32 and 20.
    const double reach = radius / std::tan(between / 2);
    const QPointF arcStart = corner + toStart * reach;
    const QPointF arcEnd = corner + toNext * reach;
    const QPointF centre = corner + unit(toStart + toNext) * (radius / std::sin(between / 2));
    double sweep = screenAngle(centre, arcEnd) - screenAngle(centre, arcStart);
    // Bring the sweep into (-180, 180] so that the arc takes the short way round. Angles jump at
    // 180: going from -180 to 90 reads as 270 and becomes -90.
    while (sweep > 180)
        sweep -= 360;
    while (sweep <= -180)
        sweep += 360;
    path_.lineTo(arcStart);
    path_.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                screenAngle(centre, arcStart), sweep);
    return *this;
}

PathBuilder& PathBuilder::close()
{
    path_.closeSubpath();
    return *this;
}

QPainterPath PathBuilder::roundedRect(const QRectF& rect, double radius, bool continuous)
{
    const double half = std::min(rect.width(), rect.height()) / 2;
    // No radius exceeds half the shorter side: 30 in a 100 by 40 rectangle becomes 20. The inner
    // max keeps the upper bound from falling below zero, which std::clamp requires.
    const double r = std::clamp(radius, 0.0, std::max(half, 0.0));
    QPainterPath path;
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const QPointF tl = rect.topLeft(), tr = rect.topRight(), br = rect.bottomRight(), bl = rect.bottomLeft();
    const QPointF right(1, 0), down(0, 1), left(-1, 0), up(0, -1);
    // Two corners share each side, so each may use at most half of the shorter one. In a 100 by 40
    // rectangle radius 13 reaches 19.9 and fits; radius 14 reaches 21.4 and falls through to
    // circular corners.
    if (continuous && r * continuousReach <= half) {
        // Start where the top-left corner ends, so that the last corner arrives exactly here.
        path.moveTo(tl + right * (r * continuousReach));
        continuousCorner(path, tr, right, down, r);
        continuousCorner(path, br, down, left, r);
        continuousCorner(path, bl, left, up, r);
        continuousCorner(path, tl, up, right, r);
        path.closeSubpath();
        return path;
    }
    PathBuilder builder;
    builder.moveTo(tl + right * r)
        .tangentArc(tr, br, r)
        .tangentArc(br, bl, r)
        .tangentArc(bl, tl, r)
        .tangentArc(tl, tr, r)
        .close();
    return builder.path();
}

QPainterPath PathBuilder::capsule(const QRectF& rect)
{
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2, false);
}

QPainterPath PathBuilder::circle(const QRectF& rect)
{
    const double side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QPainterPath path;
    path.arcMoveTo(square, 0);
    // Qt sweeps counter-clockwise for positive angles, hence the negative full turn.
    path.arcTo(square, 0, -360);
    path.closeSubpath();
    return path;
}

namespace {

// The path as polylines, one per subpath; curves are cut into short straight pieces.
std::vector<std::vector<QPointF>> flatten(const QPainterPath& path)
{
    constexpr int piecesPerCurve = 32;
    std::vector<std::vector<QPointF>> polylines;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || polylines.empty()) {
            polylines.push_back({QPointF(e)});
            continue;
        }
        if (e.isLineTo()) {
            polylines.back().push_back(QPointF(e));
            continue;
        }
        // A cubic takes three elements: the first holds one control point, the next two the other
        // control point and the end. Its start is the last point already collected.
        const QPointF p0 = polylines.back().back();
        const QPointF c1(e), c2(path.elementAt(i + 1)), p3(path.elementAt(i + 2));
        for (int k = 1; k <= piecesPerCurve; ++k) {
            const double t = double(k) / piecesPerCurve, u = 1 - t;
            polylines.back().push_back(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3);
        }
        // Skip the two elements read ahead, or they would be taken for another curve.
        i += 2;
    }
    return polylines;
}

} // namespace

// Sums the chords, so a curve comes out very slightly short; gaps between subpaths do not count.
double PathBuilder::length(const QPainterPath& path)
{
    double total = 0;
    for (const auto& line : flatten(path))
        for (size_t i = 1; i < line.size(); ++i)
            total += QLineF(line[i - 1], line[i]).length();
    return total;
}

QPainterPath PathBuilder::trimmed(const QPainterPath& path, double from, double to)
{
    QPainterPath result;
    if (!(from < to) || std::isnan(from) || std::isnan(to))
        return result;
    const double total = length(path);
    const double start = std::clamp(from, 0.0, 1.0) * total;
    const double end = std::clamp(to, 0.0, 1.0) * total;
    double walked = 0;
    for (const auto& line : flatten(path)) {
        // Each subpath begins with its own moveTo, so separate outlines are not joined by a stray
        // line.
        bool drawing = false;
        for (size_t i = 1; i < line.size(); ++i) {
            const QLineF piece(line[i - 1], line[i]);
            const double a = walked, b = walked + piece.length();
            walked = b;
            // Pieces outside the range add nothing, and an empty piece would divide by zero below.
            if (b <= start || a >= end || piece.length() == 0)
                continue;
            // Cut the piece at the range's ends: one covering 10 to 20 with start at 12 begins at
            // fraction 0.2.
            const QPointF first = piece.pointAt((std::max(a, start) - a) / piece.length());
            const QPointF last = piece.pointAt((std::min(b, end) - a) / piece.length());
            if (!drawing) {
                result.moveTo(first);
                drawing = true;
            }
            result.lineTo(last);
        }
    }
    return result;
}

} // namespace ui
