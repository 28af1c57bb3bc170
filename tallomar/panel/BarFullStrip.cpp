/*
 * Draws one phase of the bar-full film on a strip 316 by 96: a menu bar 26 high with the notch at
 * its left end, and over it the scene for the kind. Each scene turns the phase into target values
 * through comparisons and nine-entry tables, and Scene animates towards them under string keys, so
 * a new phase only changes targets and the motion follows. The scenes act in phases 1 to 6 and end
 * with the pill against the notch, at x 24.
 */
#include "tallomar/panel/BarFullStrip.h"

#include "tallomar/core/Theme.h"
#include "tallomar/panel/Glyph.h"

#include "ui/PathBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace ui;

namespace tallomar {
namespace {

// The control points of the CSS "ease" curve.
constexpr QPointF soft{0.25, 0.1}, softEnd{0.25, 1.0};

// One curve for the cursor and for what it drags, so that both stay together on the way.
const Animation& move()
{
    static const Animation animation = Animation::bezier({0.45, 0.05}, {0.2, 1.0}, 0.45);
    return animation;
}
Animation ease(double seconds) { return Animation::bezier(soft, softEnd, seconds); }
const Animation badge = Animation::bezier(soft, softEnd, 0.15, 0.25);
const Animation reveal = Animation::bezier({0.2, 0.8}, {0.2, 1.0}, 0.5);
const Animation swap = Animation::bezier({0.3, 0.7}, {0.2, 1.0}, 0.4);
const Animation press = Animation::easeInOut(0.18);

// The elements' values for one phase; entering phase 0 is the loop's reset, made while the
// film is faded out, so nothing animates into it.
class Scene {
public:
    Scene(Context& context, int p) : context_(context), p_(p) {}
    int p() const { return p_; }
    double displayScale() const { return context_.environment().displayScale; }

    template <class T>
    T animate(const QString& key, const T& target, const Animation& animation)
    {
        // A duration of 0 makes the step from phase 8 back to 0 a jump: the pill goes from 165
        // wide to 0 at once instead of shrinking.
        return context_.animated(key, target, p_ == 0 ? Animation::linear(0) : animation);
    }

private:
    // Borrowed: a scene lives only within one call of body.
    Context& context_;
    int p_;
};

View at(const View& view, double x, double y) { return view.offset(x, y); }
View at(const View& view, QPointF point) { return view.offset(point.x(), point.y()); }

// Aligning all children to the top left gives their offsets one common origin; later children
// cover earlier ones.
View stack(std::vector<View> children) { return zstack(std::move(children), Alignment::topLeading()); }

QColor white(double alpha)
{
    QColor color(Qt::white);
    color.setAlphaF(float(alpha));
    return color;
}

QColor black(double alpha)
{
    QColor color(Qt::black);
    color.setAlphaF(float(alpha));
    return color;
}

// The alpha argument replaces any alpha the text itself carries.
QColor hex(const char* text, double alpha = 1)
{
    QColor color(text);
    color.setAlphaF(float(alpha));
    return color;
}

View rounded(double width, double height, double radius, const QColor& color)
{
    return shape(Shape::roundedRect(radius), {.fill = Paint(color)}).frame(width, height);
}

View glyph(const QString& name, double scale, const QColor& color = Qt::white)
{
    return Glyph{name, scale, color}.body();
}

void corner(PathBuilder& path, QPointF point, QPointF next, double radius)
{
    if (radius > 0)
        path.tangentArc(point, next, radius);
    else
        path.lineTo(point);
}

// A rectangle with four corner radii of its own, clockwise from the top right.
Shape corners(double tl, double tr, double br, double bl)
{
    return Shape([=](const QRectF& rect) {
        PathBuilder path;
        // Starting in the middle of the top edge leaves a straight run before the first corner and
        // after the last. The top left corner is therefore drawn last, although its radius is the
        // first argument.
        path.moveTo({rect.center().x(), rect.top()});
        corner(path, rect.topRight(), rect.bottomRight(), tr);
        corner(path, rect.bottomRight(), rect.bottomLeft(), br);
        corner(path, rect.bottomLeft(), rect.topLeft(), bl);
        corner(path, rect.topLeft(), rect.topRight(), tl);
        return path.close().path();
    });
}

// The pointer arrow, measured in eighteenths of its height from its origin.
Shape cursorShape(double scale)
{
    return Shape([=](const QRectF& rect) {
        static const std::array<QPointF, 7> points{{{1, 1}, {1, 14.2}, {4.1, 11.3}, {6.1, 16.2}, {8.5, 15.2}, {6.5, 10.4}, {10.8, 10.4}}};
        // Scaling works from the top left corner, so the tip barely moves during a press: at
        // height 12 it lies 0.67 from the corner at scale 1 and 0.57 at scale 0.86.
        const double factor = rect.height() / 18 * scale;
        QPainterPath path;
        path.moveTo(rect.topLeft() + points[0] * factor);
        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo(rect.topLeft() + points[i] * factor);
        path.closeSubpath();
        return path;
    });
}

// The pill in miniature: logo, name and tagline, without a background.
View skeleton()
{
    return stack({at(rounded(18, 18, 5, Qt::white), 4, 4), at(rounded(64, 4, 2, white(0.85)), 29, 6.5),
                  at(rounded(98, 3, 1.5, white(0.5)), 29, 14.5)})
        .frame(165, 26, Alignment::topLeading());
}

// The pill wiping in from the notch's side.
View revealedPill(Scene& scene, bool on)
{
    const double width = scene.animate(QStringLiteral("pill.reveal"), on ? 165.0 : 0.0, reveal);
    // Until the wipe begins there is nothing to draw or mask.
    if (!(width > 0))
        return View();
    // Only the bottom right corner is round: the left side meets the notch and the top meets the
    // edge of the screen.
    const View pill = skeleton().background(shape(corners(0, 0, 5, 0), {.fill = Paint(hex("#3C4558"))}));
    // Masking takes two offscreen layers; only the wipe itself needs it.
    return at(width < 165 ? pill.mask(fill(Qt::white).frame(width, 26), Alignment::topLeading()) : pill, 24, 0);
}

View desk()
{
    // Centred, with 30 free on either side, and flush with the strip's bottom at 44 + 52 = 96, so
    // only the top corners are round.
    return at(shape(corners(7, 7, 0, 0), {.fill = Paint(hex("#2A2B31", 0.4))}).frame(256, 52), 30, 44);
}

View key(Scene& scene, bool down)
{
    const Animation animation = ease(0.2);
    const double ink = scene.animate(QStringLiteral("key.ink"), down ? 1.0 : 0.35, animation);
    const QColor cap = scene.animate(QStringLiteral("key.cap"), hex(down ? "#6B6E7A" : "#3A3C44"), animation);
    // Shadow and drop share one curve and always add up to 3, so the cap sinks by 2 while the foot
    // of its shadow stays where it is.
    const double shadow = scene.animate(QStringLiteral("key.shadow"), down ? 1.0 : 3.0, animation);
    const double drop = scene.animate(QStringLiteral("key.drop"), down ? 2.0 : 0.0, animation);
    // A shadow without blur is the cap's own outline, drawn under it.
    const View keycap = stack({at(rounded(36, 36, 9, black(0.3)), 0, shadow), rounded(36, 36, 9, cap)});
    return at(zstack({keycap, text(QStringLiteral("⌘"), TextStyle{.font = {20}, .color = white(ink)})}).frame(36, 36), 140, 50 + drop);
}

View cursorView(Scene& scene, QPointF point, bool on, bool pressed)
{
    const QPointF place = scene.animate(QStringLiteral("cursor.at"), point, move());
    const double opacity = scene.animate(QStringLiteral("cursor.opacity"), on ? 1.0 : 0.0, ease(0.35));
    const double scale = scene.animate(QStringLiteral("cursor.scale"), pressed ? 0.86 : 1.0, press);
    const ShapeStyle style{.fill = Paint(Qt::black), .stroke = Paint(Qt::white), .strokeStyle = {0.8, Qt::FlatCap, Qt::RoundJoin, 10}};
    return at(shape(cursorShape(scale), style).frame(9, 12).opacity(opacity), place);
}

// The cursor goes to a switch in each odd phase and presses it in the next even one; the matching
// icon then fades from the bar, and phase 7 lets the pill into the room won.
View settings(Scene& scene)
{
    struct Item {
        const char* glyph;
        double x;
        double labelWidth;
        const char* icon;
        double rowLabelWidth;
    };
    static const std::array<Item, 3> items{{{"bubble.left.fill", 40, 22, "#34C759", 36},
                                            {"cloud.fill", 100, 18, "#3B82F6", 28},
                                            {"bolt.fill", 160, 20, "#F5A524", 44}}};
    // Indexed by phase. The switches are centred at x 70 + 12 + 120 + 12 = 214 and y 46, 64 and
    // 82, which is where the cursor's tip lands.
    static const std::array<QPointF, 9> pointer{{{266, 72}, {213, 46}, {213, 46}, {213, 64}, {213, 64}, {213, 82}, {213, 82}, {238, 76}, {238, 76}}};
    const int p = scene.p();

    std::vector<View> children;
    std::vector<View> rows;
    for (int i = 0; i < int(items.size()); ++i) {
        const Item& item = items[size_t(i)];
        // Items 0, 1 and 2 go off in phases 2, 4 and 6, the phases in which the cursor presses,
        // and stay off to the end.
        const bool off = p >= 2 * i + 2;
        // The index keeps the keys apart; without it the three items would animate one shared
        // value.
        const QString name = QStringLiteral("item%1.").arg(i);
        const double opacity = scene.animate(name + QStringLiteral("opacity"), off ? 0.0 : 1.0, ease(0.25));
        children.push_back(stack({at(glyph(QString::fromLatin1(item.glyph), 0.585), item.x, 7),
                                  at(rounded(item.labelWidth, 4, 2, white(0.6)), item.x + 18, 11)})
                               .opacity(opacity));

        const QColor track = scene.animate(name + QStringLiteral("switch"), hex(off ? "#5A5B61" : "#3478F6"), ease(0.2));
        // The knob keeps 1.5 from either end of the track: 24 - 9 - 1.5 = 13.5 when on.
        const double knob = scene.animate(name + QStringLiteral("knob"), off ? 1.5 : 13.5, ease(0.2));
        const View toggle = stack({shape(Shape::capsule(), {.fill = Paint(track)}).frame(24, 12),
                                   at(shape(Shape::circle(), {.fill = Paint(Qt::white)}).frame(9, 9), knob, 1.5)});
        rows.push_back(at(stack({at(rounded(12, 12, 3, hex(item.icon)), 8, 4),
                                 at(rounded(item.rowLabelWidth, 4, 2, Theme::flatGray()), 28, 8), at(toggle, 120, 4)})
                              .frame(152, 18, Alignment::topLeading()),
                          12, 6 + 18 * i));
    }
    // This icon stays: the pill ends at 24 + 165 = 189, well short of 216.
    children.push_back(at(glyph(QStringLiteral("music.note"), 0.585), 216, 7));
    children.push_back(revealedPill(scene, p >= 7));

    const double dim = scene.animate(QStringLiteral("window.opacity"), p >= 7 ? 0.4 : 1.0, ease(0.5));
    // At y 30 the 70-high window runs 4 past the strip's bottom, where the strip's clip cuts it
    // off; hence the square lower corners.
    const View window = stack(std::move(rows))
                            .frame(176, 70, Alignment::topLeading())
                            .background(shape(corners(8, 8, 0, 0), {.fill = Paint(hex("#2A2B31"))}).shadow(black(0.4), 7, 0, 6))
                            .opacity(dim);
    children.push_back(at(window, 70, 30));
    children.push_back(cursorView(scene, pointer[size_t(p)], p <= 6, p == 2 || p == 4 || p == 6));
    return stack(std::move(children));
}

// Three icons are dragged out of the bar one after another with the key held down, each taking two
// phases: the cursor reaches the icon, then carries it onto the desk. The icon fades in the phase
// after that, while the cursor is already on its way to the next.
View drag(Scene& scene)
{
    struct Icon {
        const char* name;
        double x;
        double outX;
        // The phase in which the cursor arrives at the icon; the drag follows in the next one.
        int from;
    };
    static const std::array<Icon, 3> icons{{{"moon.fill", 70, 70, 1}, {"speaker.wave.2.fill", 118, 112, 3}, {"music.note", 166, 200, 5}}};
    // Indexed by phase and tied to the icons' places: the cursor stands 6, 5 from an icon in the
    // bar and 7, 6 from one on the desk, as with 76, 12 against 70, 7. Move an icon and its
    // entries must move too.
    static const std::array<QPointF, 9> pointer{{{104, 66}, {76, 12}, {77, 54}, {124, 12}, {119, 54}, {172, 12}, {207, 54}, {214, 70}, {214, 70}}};
    const int p = scene.p();

    std::vector<View> children{desk()};
    for (int i = 0; i < int(icons.size()); ++i) {
        const Icon& icon = icons[size_t(i)];
        const bool dragged = p == icon.from + 1;
        // For the last icon this is phase 7, the very phase in which the pill starts to wipe in.
        const bool gone = p >= icon.from + 2;
        const QString name = QStringLiteral("icon%1.").arg(i);
        const double opacity = scene.animate(name + QStringLiteral("opacity"), gone ? 0.0 : 1.0, ease(0.2));
        const double badgeOpacity = scene.animate(name + QStringLiteral("badge"), dragged ? 1.0 : 0.0, badge);
        // The place stays at the desk once the icon is gone, so it fades there and does not fly
        // back to the bar.
        const QPointF place = scene.animate(name + QStringLiteral("at"), p > icon.from ? QPointF(icon.outX, 48) : QPointF(icon.x, 7), move());
        const View mark = zstack({shape(Shape::circle(), {.fill = Paint(hex("#E5E5EA"))}).frame(9, 9),
                                  glyph(QStringLiteral("xmark"), 0.25, Qt::black)});
        children.push_back(at(stack({glyph(QString::fromLatin1(icon.name), 0.585), at(mark.opacity(badgeOpacity), 10, -5)}).opacity(opacity), place));
    }
    children.push_back(revealedPill(scene, p >= 7));
    children.push_back(key(scene, p >= 1 && p <= 6));
    children.push_back(cursorView(scene, pointer[size_t(p)], p >= 1 && p <= 6, p == 2 || p == 4 || p == 6));
    return stack(std::move(children));
}

// The pill is lifted off the bar in phase 2, carried past the icon in phase 4 and set down against
// the notch in phase 6, while the icon slides the other way.
View between(Scene& scene)
{
    static const std::array<double, 9> pillX{62, 62, 54, 54, 26, 26, 24, 24, 24};
    static const std::array<double, 9> pillDrop{0, 0, 7, 7, 5, 5, 0, 0, 0};
    // Indexed by phase. While the cursor holds the pill it keeps 68, 12 from the pill's corner,
    // for example 122, 19 against 54, 7 and 94, 17 against 26, 5, so these three tables must
    // change together.
    static const std::array<QPointF, 9> pointer{{{170, 66}, {130, 12}, {122, 19}, {122, 19}, {94, 17}, {94, 17}, {92, 12}, {150, 70}, {150, 70}}};
    const int p = scene.p();
    const bool lifted = p >= 2 && p <= 5;
    const bool attached = p >= 6;

    // The icon changes sides in the phase that carries the pill from 54 to 26; at 206 it is clear
    // of the pill, which then ends at 191.
    const double iconX = scene.animate(QStringLiteral("icon.x"), p >= 4 ? 206.0 : 36.0, swap);
    // In the bar the top corners are square against the screen's edge; only a lifted pill shows
    // them round.
    const double top = scene.animate(QStringLiteral("pill.top"), lifted ? 5.0 : 0.0, ease(0.2));
    // Square once the pill touches the notch, which gives it the same outline as the pill that
    // wipes in elsewhere.
    const double bottomLeft = scene.animate(QStringLiteral("pill.bottomLeft"), attached ? 0.0 : 5.0, ease(0.2));
    const double shadow = scene.animate(QStringLiteral("pill.shadow"), lifted ? 0.5 : 0.0, ease(0.2));
    const double drop = scene.animate(QStringLiteral("pill.drop"), pillDrop[size_t(p)], ease(0.35));
    const double x = scene.animate(QStringLiteral("pill.x"), pillX[size_t(p)], move());

    // On whole device pixels the blurred shadow keeps one shape while the pill moves, and is
    // not blurred again on every frame.
    const double pixel = 1 / std::max(scene.displayScale(), 1.0);
    // At scale 2 a pixel is 0.5, so an x of 41.3 is drawn at 41.5.
    const QPointF place(std::round(x / pixel) * pixel, std::round(drop / pixel) * pixel);
    View plate = shape(corners(top, top, 5, bottomLeft), {.fill = Paint(hex("#3C4558"))});
    if (shadow > 0)
        plate = plate.shadow(black(shadow), 5, 0, 5);
    // The icon lies under the pill, so it passes behind it when the two change sides.
    return stack({desk(), at(glyph(QStringLiteral("bubble.left.fill"), 0.585), iconX, 7), at(skeleton().background(plate), place),
                  key(scene, p >= 1 && p <= 6), cursorView(scene, pointer[size_t(p)], p >= 1 && p <= 6, lifted)});
}

} // namespace

View BarFullStrip::body(Context& context) const
{
    // The phase indexes the nine-entry tables unchecked, so it must lie in 0 to 8.
    Scene scene(context, p);
    View content;
    switch (kind) {
    case BarFullKind::b1:
        content = settings(scene);
        break;
    case BarFullKind::b1b:
        content = drag(scene);
        break;
    case BarFullKind::b2:
        content = between(scene);
        break;
    }
    const Paint backdrop = Paint::linear({{0, hex("#2B3A5E")}, {0.55, hex("#1B2236")}, {1, hex("#3A2A45")}}, {0.393, -0.471}, {0.607, 1.471});
    // Only the bar reaches the rounded corners, so it rounds its own and the rest needs only the
    // cheap rectangular clip, not an offscreen layer on every frame.
    const Shape cornered([](const QRectF& rect) {
        // The rounded box always has the strip's full size and is then cut to the part's own
        // rectangle: the bar, 316 by 26, keeps both upper corners round, and the notch, 24 wide,
        // only the left one.
        QPainterPath box;
        box.addRect(rect);
        return PathBuilder::roundedRect(QRectF(rect.topLeft(), QSizeF(316, 96)), 8).intersected(box);
    });
    // The scene comes last, so pill, window and cursor pass over the bar and its fixed icons.
    return stack({shape(cornered, {.fill = Paint(hex("#0A0C14", 0.45))}).frame(316, 26),
                  shape(cornered, {.fill = Paint(Qt::black)}).frame(24, 26),
                  at(glyph(QStringLiteral("wifi"), 0.585), 246, 7), at(glyph(QStringLiteral("battery.100"), 0.7), 272, 7), content})
        .frame(316, 96, Alignment::topLeading())
        .background(shape(Shape::roundedRect(8), {.fill = backdrop}))
        .clip(Shape::rectangle());
}

} // namespace tallomar
