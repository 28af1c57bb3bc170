/*
 * Lays out the settings column from the values in the struct and keeps no state of its own. body()
 * stacks the title, the account group when signed in, the general switches, the turn-off button
 * and the version, and gets its labels, boxes and tinted plates from the small builders before it.
 * Presses go straight to the struct's callbacks; nothing here changes a value, so a switch looks
 * different only once body() runs again with new values.
 */
#include "tallomar/panel/SettingsContent.h"

#include "tallomar/core/Theme.h"

#include "ui/Accessibility.h"

#include <QPainter>
#include <QPainterPath>

namespace tallomar {

using namespace ui;

namespace {

const QColor& destructive()
{
    static const QColor red("#FF5F57");
    return red;
}

View label(const QString& content, double size, const QColor& color, Weight weight = Weight::regular)
{
    return text(content, TextStyle{.font = {size, weight}, .color = color});
}

// Takes all the width offered and holds the content at the leading edge, so rows of different
// lengths start in line.
View fullWidth(const View& view)
{
    return view.frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::leading()});
}

View divider() { return fill(Theme::divider()).frame(std::nullopt, 1); }

// A help line under a switch: it wraps and is never cut.
View note(const QString& content)
{
    return fullWidth(label(content, 11, Theme::muted()).fixedSize(false, true));
}

View checkbox(bool on)
{
    const Shape box = Shape::roundedRect(3.5);
    // Both states are framed to 14 by 14, so the label beside the box does not move when the
    // switch flips.
    if (!on)
        return shape(box, ShapeStyle{.fill = Theme::surface(), .stroke = Theme::muted(), .inner = true}).frame(14, 14);
    // The points are fractions of the size, so the tick scales with the box: at 14 by 14 it starts
    // near (3.4, 7.3), turns near (6.0, 9.9) and ends near (10.8, 4.2).
    const View tick = canvas([](QPainter& painter, QSizeF size) {
        QPainterPath path;
        path.moveTo(size.width() * 0.24, size.height() * 0.52);
        path.lineTo(size.width() * 0.43, size.height() * 0.71);
        path.lineTo(size.width() * 0.77, size.height() * 0.3);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    });
    return zstack({shape(box, ShapeStyle{.fill = Theme::accentArea()}), tick}).frame(14, 14);
}

// A checkbox before its label; the whole row flips it, and the screen reader hears its state.
View toggle(const QString& identity, const QString& title, const SettingsContent::Switch& setting)
{
    const View row = fullWidth(hstack({checkbox(setting.on), label(title, 13, Theme::text())}, 8));
    const QString state = setting.on ? QStringLiteral("activado") : QStringLiteral("desactivado");
    // The press works on a copy of the switch and sends the opposite of the value drawn: a row
    // drawn as on sends false, and sends false again if pressed twice before a redraw. `set` must
    // hold a function, since calling an empty one throws.
    return button(row, [setting] { setting.set(!setting.on); })
        .id(identity)
        .with(accessibilityLabel(title + QStringLiteral(", ") + state, QAccessible::CheckBox));
}

View group(const QString& title, std::vector<View> rows)
{
    const View box = fullWidth(vstack(std::move(rows), 10, HAlign::leading).padding(Insets{4, 0, 4, 0}))
                         .padding(Insets{8, 10, 8, 10})
                         .background(shape(Shape::roundedRect(8), ShapeStyle{.fill = Theme::surface(), .stroke = Theme::stroke(), .inner = true}));
    return vstack({label(title, 13, Theme::text(), Weight::semibold), box}, 6, HAlign::leading);
}

View plate(const View& content, double radius, const QColor& tint)
{
    QColor back = tint;
    // Replaces the tint's own alpha instead of scaling it; the content in front keeps its full
    // colour.
    back.setAlphaF(0.18f);
    return content.background(shape(Shape::roundedRect(radius), ShapeStyle{.fill = back}));
}

} // namespace

View SettingsContent::body() const
{
    std::vector<View> rows{label(QStringLiteral("Ajustes"), 20, Theme::text(), Weight::semibold)};

    // Signed out, the whole group is left out, the interests link included.
    if (signedIn) {
        std::vector<View> account;
        if (email)
            account.push_back(label(*email, 12, Theme::text()));
        // Pushes the sign-out button to the trailing edge, also when there is no email before it.
        account.push_back(spacer());
        const View signOutLabel = label(QStringLiteral("Cerrar sesión"), 11, destructive()).padding(Insets{3, 8, 3, 8});
        account.push_back(button(plate(signOutLabel, 5, destructive()), onSignOut, Shape::roundedRect(5))
                              .id(QStringLiteral("signOut")));
        const View linkLabel = hstack({label(QStringLiteral("Editar mis intereses en el Dashboard"), 13, Theme::accent()),
                                       symbol(QStringLiteral("arrow.up.right"), 10, Theme::accent())},
                                      4);
        // With the dashboard disabled the link keeps its place, dimmed to 0.4.
        rows.push_back(group(QStringLiteral("Sesión"),
                             {fullWidth(hstack(std::move(account))), divider(),
                              button(linkLabel, onEditInterests, Shape::rectangle(), dashboardEnabled)
                                  .opacity(dashboardEnabled ? 1 : 0.4)
                                  .id(QStringLiteral("editInterests")),
                              note(QStringLiteral("Tu ciudad, tus intereses y el modo de privacidad se cambian ahí."))}));
    }

    // Each switch is followed by its help line, and dividers part the pairs, with none after the
    // last.
    rows.push_back(group(
        QStringLiteral("General"),
        {toggle(QStringLiteral("launchAtLogin"), QStringLiteral("Abrir al iniciar sesión"), launchAtLogin),
         note(QStringLiteral("Para seguir ganando después de reiniciar. tallomar vive en la barra de menús, no en el Dock.")),
         divider(),
         toggle(QStringLiteral("autoUpdate"), QStringLiteral("Actualizar automáticamente"), autoUpdate),
         note(QStringLiteral("Instala las actualizaciones cuando no estás usando la Mac. Apagado, te pregunta antes y "
                             "te muestra qué cambió.")),
         divider(),
         toggle(QStringLiteral("showOverlay"), QStringLiteral("Seguir en pantalla completa"), showOverlay),
         note(QStringLiteral("En pantalla completa, macOS esconde la barra de menús. Con esto, el patrocinador sigue a "
                             "la vista y sigues ganando.")),
         divider(),
         toggle(QStringLiteral("payoutNotice"), QStringLiteral("Avisarme al llegar al mínimo"), payoutNotice),
         note(QStringLiteral("Una notificación cuando juntes ") + payoutMinimum + QStringLiteral(".")),
         divider(),
         toggle(QStringLiteral("presentationMode"), QStringLiteral("Modo presentación"), presentationMode),
         note(QStringLiteral("Se pausa cuando detecta que compartes o grabas tu pantalla (Zoom, Teams, Meet, OBS y "
                             "similares) y se reanuda al terminar. Si la detección falla, apágalo aquí."))}));

    // Widened without fullWidth, which would hold the words at the leading edge. The plate goes on
    // after both frames, so its tint covers the full width and the 32 points of height.
    const View disableLabel = hstack({symbol(QStringLiteral("power"), 13, destructive()),
                                      label(QStringLiteral("Apagar tallomar"), 13, destructive(), Weight::medium)},
                                     6)
                                  .frame(FrameBounds{.maxWidth = Proposal::infinity})
                                  .frame(std::nullopt, 32);
    rows.push_back(button(plate(disableLabel, 7, destructive()), onDisable, Shape::roundedRect(7)).id(QStringLiteral("disable")));
    rows.push_back(label(QStringLiteral("tallomar ") + version, 11, Theme::faint()));

    // The 22-point padding lies inside the 420-point width, leaving 376 for the rows. The height
    // follows the content, so wrapped notes make the column taller, and the background comes last
    // to cover the padding too.
    return vstack(std::move(rows), 18, HAlign::leading)
        .padding(22)
        .frame(width, std::nullopt, Alignment::top())
        .fixedSize(false, true)
        .background(fill(Theme::panel()));
}

} // namespace tallomar
