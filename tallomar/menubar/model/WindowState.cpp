/*
 * Turns the presentation inputs into the state of the dropdown panel. `make` resolves the inputs
 * to one presentation case, `topFor` picks the top card for it, and `statusCard` and `connectCard`
 * supply the texts, buttons and heights of the dark cards. The other fields come partly from that
 * case and partly from the raw inputs, so the same top card can stand above different sections.
 * Nothing is kept between calls.
 */
#include "tallomar/menubar/model/WindowState.h"

#include "tallomar/menubar/model/PresentationText.h"
#include "tallomar/menubar/model/PresentationCase.h"

namespace tallomar {

namespace {

using Style = CardButton::Style;
using Action = CardButton::Action;

// Heights follow the content: 170 without buttons, 212 for one line and buttons, 230 for two.
constexpr double heightWithoutButtons = 170;
constexpr double heightOneLine = 212;
constexpr double heightTwoLines = 230;

CardButton resumeButton()
{
    return {QStringLiteral("Reanudar"), Style::white12, Action::resume, true};
}

// Starts from the title and height the phases share, then fills in what differs. Each phase sets
// two lines and at least one button, which is why `heightTwoLines` holds for all of them.
DarkCard connectCard(ConnectPhase phase)
{
    DarkCard card{Face::d1, QStringLiteral("Conecta esta Mac"), {}, heightTwoLines, {}, false};
    const QStringList browserLines{QStringLiteral("Se abre tu navegador. Entra o crea tu cuenta"),
                                   QStringLiteral("para empezar a ganar.")};
    const CardButton retry{QStringLiteral("Intentar de nuevo"), Style::yellow, Action::connect, true};
    switch (phase) {
    case ConnectPhase::idle:
        card.lines = browserLines;
        card.buttons = {{QStringLiteral("Conectar"), Style::yellow, Action::connect, true}};
        break;
    case ConnectPhase::opening:
        card.lines = browserLines;
        card.buttons = {{QStringLiteral("Abriendo…"), Style::yellow, Action::connect, false}};
        break;
    case ConnectPhase::waiting:
        card.title = QStringLiteral("Termina en tu navegador");
        card.lines = {QStringLiteral("Entra con tu correo y conecta esta Mac allá."),
                      QStringLiteral("Esta ventana se actualiza sola.")};
        card.buttons = {{QStringLiteral("Cancelar"), Style::plain, Action::cancelConnect, true},
                        {QStringLiteral("Volver a abrir"), Style::white12, Action::reopenBrowser, true}};
        break;
    case ConnectPhase::expired:
        // The shared title stays here and for `failed`; only `waiting` replaces it. Both offer the
        // same retry button, which sends `Action::connect` as the idle card does.
        card.lines = {QStringLiteral("El enlace del navegador venció antes de que"),
                      QStringLiteral("se conectara esta Mac.")};
        card.buttons = {retry};
        break;
    case ConnectPhase::failed:
        card.lines = {QStringLiteral("No pudimos conectar."), QStringLiteral("Revisa tu internet o prueba en un rato.")};
        card.buttons = {retry};
        break;
    }
    return card;
}

// Builds the dark card for each kind that has one. The switch has no default, so a compiler that
// warns about unhandled enumerators can point out a newly added kind.
DarkCard statusCard(const PresentationCase& presentation, const PresentationInputs& in, const QTimeZone& timeZone)
{
    using K = PresentationCase::Kind;
    switch (presentation.kind()) {
    case K::timedPause:
        return {Face::play, QStringLiteral("En pausa"), {QStringLiteral("Seguimos en ") + presentation.remaining() + QLatin1Char('.')},
                heightOneLine, {resumeButton()}, false};
    case K::capped:
        return {Face::c8, resumeText(presentation.resumesAt(), timeZone),
                {QStringLiteral("Ya ganaste lo máximo de esta hora.")}, heightWithoutButtons, {}, false};
    case K::virtualMac:
        return {Face::x, QStringLiteral("Mac virtual detectada"),
                {QStringLiteral("Solo puedes ganar en una Mac física.")}, heightWithoutButtons, {}, false};
    case K::connect:
        return connectCard(in.connect);
    case K::unlinked:
        // Same title and button label as the idle connect card, but the button sends
        // `Action::reconnect`, so `connectCard` cannot stand in for it.
        return {Face::d1,
                QStringLiteral("Conecta esta Mac"),
                {QStringLiteral("Esta Mac ya no está vinculada a tu cuenta."),
                 QStringLiteral("Conéctala otra vez para volver a ganar.")},
                heightTwoLines,
                {{QStringLiteral("Conectar"), Style::yellow, Action::reconnect, true}},
                false};
    case K::profile:
        // Either text is a single line, hence `heightOneLine`. The `profileDone` button gets false
        // as its last value while `authBusy` is set; the `completeProfile` button keeps true.
        return {Face::d9,
                QStringLiteral("Completa tu perfil"),
                {in.profileStillMissing ? QStringLiteral("Todavía falta completar tu perfil.")
                                        : QStringLiteral("Contesta unas preguntas y empieza a ganar.")},
                heightOneLine,
                {{QStringLiteral("Ya lo completé"), Style::plain, Action::profileDone, !in.authBusy},
                 {QStringLiteral("Completar"), Style::yellow, Action::completeProfile, true}},
                false};
    case K::openPause:
        return {Face::play, QStringLiteral("En pausa"), {QStringLiteral("Seguimos cuando tú quieras.")},
                heightOneLine, {resumeButton()}, false};
    case K::sharing:
        return {Face::play, QStringLiteral("Compartiendo pantalla"),
                {QStringLiteral("Parece que estás compartiendo o grabando.")}, heightOneLine, {resumeButton()}, false};
    case K::idle:
        return {Face::play, QStringLiteral("Sin actividad"), {QStringLiteral("Seguimos en cuanto uses tu Mac.")},
                heightWithoutButtons, {}, false};
    case K::offline:
        return {Face::x, QStringLiteral("Sin conexión"), {QStringLiteral("Seguimos en cuanto vuelva la conexión.")},
                heightWithoutButtons, {}, false};
    case K::waiting:
        // The exception among these cards: it has two lines but sets its own height of 92, and it
        // passes true as the last value.
        return {Face::c1,
                QStringLiteral("Sin sponsors por ahora"),
                {QStringLiteral("En cuanto llegue una campaña nueva,"), QStringLiteral("te la mostramos aquí mismo.")},
                92,
                {},
                true};
    case K::sponsor:
    case K::noSpace:
    case K::iconInBetween:
    case K::preparing:
        break; // not status cards
    }
    return {};
}

WindowTop topFor(const PresentationCase& presentation, const PresentationInputs& in, const QTimeZone& timeZone)
{
    switch (presentation.kind()) {
    case PresentationCase::Kind::sponsor: {
        // The kind is the only check before this dereference, so a presentation of kind `sponsor`
        // must hold a sponsor.
        const auto& running = *presentation.sponsor();
        // The tagline stands in only when the body is absent; a body that is present but empty is
        // still used. The layout is chosen from this text.
        const QString description = running.ad.body.value_or(running.ad.tagline);
        return WindowTop::sponsor(running.ad, running.progress,
                                  SponsorLayout::make(running.ad.media, in.imageSize, description));
    }
    case PresentationCase::Kind::noSpace: return WindowTop::barFull(in.isMacOS26 ? BarFullKind::b1 : BarFullKind::b1b);
    case PresentationCase::Kind::iconInBetween: return WindowTop::barFull(BarFullKind::b2);
    case PresentationCase::Kind::preparing: return WindowTop::preparing();
    default: return WindowTop::card(statusCard(presentation, in, timeZone));
    }
}

// A list of the kinds that allow it: any other kind, including one added later, answers false.
bool allowsUpdateConsentOn(PresentationCase::Kind kind)
{
    return kind == PresentationCase::Kind::sponsor || kind == PresentationCase::Kind::preparing || kind == PresentationCase::Kind::idle
        || kind == PresentationCase::Kind::waiting;
}

} // namespace

bool WindowState::offersPause(const PresentationInputs& in)
{
    return in.signedIn && !in.isVirtualMac && !in.needsOnboarding && in.bar.kind() != BarState::Kind::signedOut;
}

WindowState WindowState::make(const PresentationInputs& in, const QTimeZone& timeZone)
{
    const PresentationCase presentation = PresentationCase::resolve(in);
    WindowState state;
    state.top = topFor(presentation, in, timeZone);
    // Not the same rule as `offersPause`: a signed-in user on a physical Mac who still needs
    // onboarding sees the earnings sections but no pause action. The unlinked case is read from
    // the resolved kind here, from the bar state there.
    state.showsEarnings = in.signedIn && !in.isVirtualMac && presentation.kind() != PresentationCase::Kind::unlinked;
    state.showsPause = offersPause(in);
    state.allowsUpdateConsent = allowsUpdateConsentOn(presentation.kind());
    // Neither the strip nor the row goes with a panel without earnings. The flags above are
    // assigned before this return so that they hold for such a panel too.
    if (!state.showsEarnings)
        return state;

    switch (in.connect) {
    case ConnectPhase::idle:
    case ConnectPhase::opening:
        // With 7 days left the strip appears, with 8 it does not, and without a known expiry there
        // is none. It stays up while the browser is opening, with its second value set to true.
        if (in.expiryDays && *in.expiryDays <= 7) {
            state.expiryStrip = ExpiryStrip{
                QStringLiteral("Tu Mac se desconecta ") + expiryPhrase(*in.expiryDays) + QLatin1Char('.'),
                in.connect == ConnectPhase::opening};
        }
        break;
    // From here on the row takes the place of the strip, so at most one of the two is set. Expired
    // and failed attempts share one row, though `connectCard` words them differently.
    case ConnectPhase::waiting: state.reconnectRow = ReconnectRow::waiting; break;
    case ConnectPhase::expired:
    case ConnectPhase::failed: state.reconnectRow = ReconnectRow::failed; break;
    }
    return state;
}

} // namespace tallomar
