/*
 * Checks which pill state and which context menu follow from one set of presentation inputs. Each
 * case starts from the running() fixture, a signed-in Mac showing an ad, and with() applies small
 * edits to a copy of it. PillState::make() and ContextMenuModel::make() then turn the same kind of
 * inputs into a state and a list of entries, which are compared as whole values.
 */
#include "PresentationFixtures.h"
#include "tallomar/menubar/model/ContextMenuModel.h"
#include "tallomar/menubar/model/PillState.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tallomar;
using namespace presentation_fixtures;

namespace {
using Edit = std::function<void(PresentationInputs&)>;

PresentationInputs with(const std::vector<Edit>& edits)
{
    // Edits run in list order on a fresh copy, so when two of them write the same field the later
    // one wins. Pauses, sharing and the other bar states share the field bar, so a row can carry
    // one of them at a time.
    PresentationInputs in = running();
    for (const auto& edit : edits)
        edit(in);
    return in;
}

const Edit virtualMac = [](PresentationInputs& in) { in.isVirtualMac = true; };
const Edit signedOut = [](PresentationInputs& in) { in.signedIn = false; };
const Edit onboarding = [](PresentationInputs& in) { in.needsOnboarding = true; };
const Edit openPause = [](PresentationInputs& in) { in.bar = BarState::snoozed(std::nullopt); };
// The end of the pause and the text of the time left are separate inputs. A row that sets the bar
// alone has an end time but no text, and then gets the same centred pill as an open pause.
const Edit timedPause = [](PresentationInputs& in) {
    in.bar = BarState::snoozed(afternoon());
    in.snoozeRemaining = "25 min";
};
Edit bar(BarState state) { return [state](PresentationInputs& in) { in.bar = state; }; }
Edit placed(PillPlacement p) { return [p](PresentationInputs& in) { in.placement = p; }; }

// Short form for a gray pill without side text. The timed pause spells out the full call because
// it carries \"25 min\" and passes false as the last argument.
PillState gray(Face face, const char* text) { return PillState::gray(face, text, std::nullopt, true); }
PillState yellow(Face face, const char* text) { return PillState::yellow(face, text, true); }
} // namespace

// Each row also meets the conditions of the rules below it, so it shows that its own rule wins.
TEST(PillState, Precedence)
{
    using P = PillPlacement;
    struct Case {
        const char* name;
        PresentationInputs inputs;
        PillState expected;
    };
    // The order under test runs from the Mac and the account, through pauses, sharing and the
    // engine's own sign-out, to the placement, and ends with what the bar reports. In the row for
    // a placement not settled yet, the capped bar would give \"Se reanuda a la 1:05\", but the
    // unknown placement comes first and gives preparing.
    const std::vector<Case> cases{
        {"virtual Mac", with({virtualMac, signedOut, onboarding, timedPause, placed(P::noSpace)}),
         gray(Face::x, "Mac virtual detectada")},
        {"signed out", with({signedOut, onboarding, openPause, placed(P::unknown)}), yellow(Face::d1, "Conecta esta Mac")},
        {"onboarding", with({onboarding, timedPause, placed(P::noSpace)}), yellow(Face::d9, "Completa tu perfil")},
        {"timed pause", with({timedPause, placed(P::noSpace)}),
         PillState::gray(Face::play, "En pausa", QString("25 min"), false)},
        {"timed pause without its text",
         with({bar(BarState::snoozed(afternoon())), placed(P::unknown)}), gray(Face::play, "En pausa")},
        {"open pause", with({openPause, placed(P::unknown)}), gray(Face::play, "En pausa")},
        {"sharing", with({bar(BarState::sharing()), placed(P::noSpace)}), gray(Face::play, "Compartiendo pantalla")},
        {"engine signed out", with({bar(BarState::signedOut()), placed(P::interveningIcon)}),
         yellow(Face::d1, "Conecta esta Mac")},
        {"no space", with({placed(P::noSpace)}), yellow(Face::b1, "Haz espacio en tu barra")},
        {"icon in between", with({placed(P::interveningIcon)}), PillState::instruction()},
        {"not settled", with({placed(P::unknown), bar(BarState::capped(afternoon()))}), PillState::preparing()},
        {"sponsor", running(), PillState::sponsor(sampleAd(), 0.4)},
        {"offline reason", with({bar(BarState::noActivity(IneligibilityReason::offline))}),
         gray(Face::x, "Sin conexión")},
        {"bar hidden", with({bar(BarState::noActivity(IneligibilityReason::barHidden))}), PillState::preparing()},
        {"capped", with({bar(BarState::capped(afternoon()))}), gray(Face::c8, "Se reanuda a la 1:05")},
        {"connecting", with({bar(BarState::connecting())}), PillState::preparing()},
        {"offline", with({bar(BarState::offline())}), gray(Face::x, "Sin conexión")},
        {"no sponsors", with({bar(BarState::noSponsors())}), gray(Face::c1, "Sin sponsors por ahora")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PillState::make(c.inputs, madrid), c.expected) << c.name;

    // These reasons share one generic text, unlike offline and barHidden, which have rows of their
    // own above. Some of them, such as virtualMac and needsOnboarding, also exist as input flags;
    // here the flags stay unset, so the special pills for them must not appear.
    for (auto reason : {IneligibilityReason::idle, IneligibilityReason::screenLocked, IneligibilityReason::displayAsleep,
                        IneligibilityReason::systemAsleep, IneligibilityReason::virtualMac,
                        IneligibilityReason::needsOnboarding, IneligibilityReason::capped}) {
        EXPECT_EQ(PillState::make(with({bar(BarState::noActivity(reason))}), madrid), gray(Face::play, "Sin actividad"))
            << rawValue(reason).toStdString();
    }
}

TEST(PillState, FieldsOutsideTheRulesChangeNothing)
{
    PresentationInputs in = running();
    // Taken before the edits, so the comparison at the end covers the six fields changed in
    // between, and a rule that starts to read one of them fails here.
    const PillState before = PillState::make(in, madrid);
    in.connect = ConnectPhase::failed;
    in.authBusy = true;
    in.profileStillMissing = true;
    in.imageSize = platform::Size{400, 600};
    in.isMacOS26 = true;
    in.expiryDays = 0;
    EXPECT_EQ(PillState::make(in, madrid), before);
}

TEST(ContextMenuModel, Entries)
{
    using E = MenuEntry;
    // Resume is added in front of pause and does not replace it, so a paused bar can still be
    // paused anew.
    const std::vector<E> withResume{E::resume, E::pause, E::separator, E::settings, E::checkForUpdates, E::separator, E::quit};
    const std::vector<E> withPause{E::pause, E::separator, E::settings, E::checkForUpdates, E::separator, E::quit};
    const std::vector<E> bare{E::settings, E::checkForUpdates, E::separator, E::quit};
    struct Case {
        const char* name;
        PresentationInputs inputs;
        std::vector<E> expected;
    };
    // Account and setup problems outrank a pause: signedOut together with openPause gives the bare
    // menu without resume. A capped bar or a full menu bar keeps the normal menu, since neither is
    // a pause the user can end.
    const std::vector<Case> cases{
        {"running", running(), withPause},
        {"full bar", with({placed(PillPlacement::noSpace)}), withPause},
        {"capped", with({bar(BarState::capped(afternoon()))}), withPause},
        {"open pause", with({openPause}), withResume},
        {"timed pause", with({timedPause}), withResume},
        {"sharing", with({bar(BarState::sharing())}), withResume},
        {"signed out", with({signedOut, openPause}), bare},
        {"virtual Mac", with({virtualMac, timedPause}), bare},
        {"onboarding", with({onboarding}), bare},
        {"engine signed out", with({bar(BarState::signedOut())}), bare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContextMenuModel::make(c.inputs), c.expected) << c.name;
}
