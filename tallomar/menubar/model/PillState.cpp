/*
 * Maps the resolved presentation case to what the pill shows: its kind, face, words and alignment.
 * All precedence between conditions is settled in PresentationCase, so this is a plain one-to-one
 * or many-to-one table.
 */
#include "tallomar/menubar/model/PillState.h"

#include "tallomar/menubar/model/PresentationText.h"
#include "tallomar/menubar/model/PresentationCase.h"

namespace tallomar {

namespace {
// Every gray pill without a side text is centred.
PillState centredGray(Face face, const QString& text)
{
    return PillState::gray(face, text, std::nullopt, true);
}
} // namespace

PillState PillState::make(const PresentationInputs& inputs, const QTimeZone& timeZone)
{
    const PresentationCase presentation = PresentationCase::resolve(inputs);
    using K = PresentationCase::Kind;
    switch (presentation.kind()) {
    // The only gray pill with a side text, the time left, hence not centred.
    case K::timedPause: return gray(Face::play, QStringLiteral("En pausa"), presentation.remaining(), false);
    // The resume time is worded in the caller's zone, so the same instant can read differently on
    // another call.
    case K::capped: return centredGray(Face::c8, resumeText(presentation.resumesAt(), timeZone));
    // The sponsor pointer is non-null here, because resolve() fills it whenever it returns this
    // kind.
    case K::sponsor: return sponsor(presentation.sponsor()->ad, presentation.sponsor()->progress);
    case K::virtualMac: return centredGray(Face::x, QStringLiteral("Mac virtual detectada"));
    // A missing sign-in and an unlinked device share one pill, though they stay separate cases.
    case K::connect:
    case K::unlinked: return yellow(Face::d1, QStringLiteral("Conecta esta Mac"), true);
    case K::profile: return yellow(Face::d9, QStringLiteral("Completa tu perfil"), true);
    case K::openPause: return centredGray(Face::play, QStringLiteral("En pausa"));
    case K::sharing: return centredGray(Face::play, QStringLiteral("Compartiendo pantalla"));
    case K::noSpace: return yellow(Face::b1, QStringLiteral("Haz espacio en tu barra"), true);
    case K::iconInBetween: return instruction();
    case K::preparing: return preparing();
    case K::idle: return centredGray(Face::play, QStringLiteral("Sin actividad"));
    case K::offline: return centredGray(Face::x, QStringLiteral("Sin conexión"));
    case K::waiting: return centredGray(Face::c1, QStringLiteral("Sin sponsors por ahora"));
    }
    return preparing();
}

} // namespace tallomar
