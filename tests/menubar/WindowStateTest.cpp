/*
 * Each table in these tests pairs an input with the result expected for it, and the case name is
 * printed when a check fails. Window cases start from running(), change a few fields and pass the
 * result to WindowState::make, which returns the top area, the strips and the flags in one value.
 * The last two tests bypass that step: they call SponsorLayout::make and graphemeCount directly to
 * pin the size and text limits that decide how a sponsor is laid out.
 */
#include "PresentationFixtures.h"
#include "tallomar/menubar/model/WindowState.h"

#include <gtest/gtest.h>

using namespace tallomar;
using namespace presentation_fixtures;

namespace {
using Style = CardButton::Style;
using Action = CardButton::Action;

// Changes the sign-in flag and the connect phase and leaves the bar state of running() in place,
// so the connect cards expected from it must come from signedIn rather than from the bar.
PresentationInputs signedOutIn(ConnectPhase phase)
{
    PresentationInputs in = running();
    in.signedIn = false;
    in.connect = phase;
    return in;
}

// Replaces the bar state and nothing else. withBar(BarState::signedOut()) therefore differs from
// signedOutIn(): signedIn is not touched, and the card expected for it offers reconnect instead of
// connect.
PresentationInputs withBar(BarState bar)
{
    PresentationInputs in = running();
    in.bar = std::move(bar);
    return in;
}

// Two entries, because a card holds its text as separate lines and the lists are compared entry by
// entry. Moving a word from one line to the other fails the test even if the sentence stays the
// same.
const QStringList browserLines{"Se abre tu navegador. Entra o crea tu cuenta", "para empezar a ganar."};
const CardButton resume{"Reanudar", Style::white12, Action::resume, true};
// Shared by the expired and failed cards. Its action is connect, as on the first attempt, and not
// the reopenBrowser that the waiting card offers.
const CardButton retry{"Intentar de nuevo", Style::yellow, Action::connect, true};
} // namespace

TEST(WindowState, StatusCards)
{
    // The pause has an end time, but the words "25 min" are supplied as ready text in
    // snoozeRemaining. The open pause further down has no end time and gets a different sentence.
    PresentationInputs timed = withBar(BarState::snoozed(afternoon()));
    timed.snoozeRemaining = "25 min";
    PresentationInputs virtualMac = running();
    virtualMac.isVirtualMac = true;
    PresentationInputs profile = running();
    profile.needsOnboarding = true;
    // Copied from the plain profile case so that the two flags are the whole difference. Together
    // they change the card's sentence and disable "Ya lo completé", while "Completar" must stay
    // enabled.
    PresentationInputs profileBusyMissing = profile;
    profileBusyMissing.authBusy = true;
    profileBusyMissing.profileStillMissing = true;

    // The initialisers of expected follow the member order of DarkCard: face, title, lines,
    // height, buttons, compact. The last boolean in a row is therefore compact, while a boolean
    // inside a button's braces tells whether that button is enabled.
    struct Case {
        const char* name;
        PresentationInputs inputs;
        DarkCard expected;
    };
    // Height goes with the kind of card: 230 for the connect cards, 212 for the pause, sharing and
    // profile cards with their buttons, 170 for the cards without buttons, and 92 for the compact
    // one. The opening phase keeps its button but disables it, whereas waiting swaps it for two
    // others. A new row should fit this pattern or change it on purpose.
    const std::vector<Case> cases{
        {"timed pause", timed, {Face::play, "En pausa", {"Seguimos en 25 min."}, 212, {resume}, false}},
        {"capped", withBar(BarState::capped(afternoon())),
         {Face::c8, "Se reanuda a la 1:05", {"Ya ganaste lo máximo de esta hora."}, 170, {}, false}},
        {"virtual Mac", virtualMac,
         {Face::x, "Mac virtual detectada", {"Solo puedes ganar en una Mac física."}, 170, {}, false}},
        {"connect, idle", signedOutIn(ConnectPhase::idle),
         {Face::d1, "Conecta esta Mac", browserLines, 230, {{"Conectar", Style::yellow, Action::connect, true}}, false}},
        {"connect, opening", signedOutIn(ConnectPhase::opening),
         {Face::d1, "Conecta esta Mac", browserLines, 230, {{"Abriendo…", Style::yellow, Action::connect, false}}, false}},
        {"connect, waiting", signedOutIn(ConnectPhase::waiting),
         {Face::d1,
          "Termina en tu navegador",
          {"Entra con tu correo y conecta esta Mac allá.", "Esta ventana se actualiza sola."},
          230,
          {{"Cancelar", Style::plain, Action::cancelConnect, true},
           {"Volver a abrir", Style::white12, Action::reopenBrowser, true}},
          false}},
        {"connect, expired", signedOutIn(ConnectPhase::expired),
         {Face::d1, "Conecta esta Mac", {"El enlace del navegador venció antes de que", "se conectara esta Mac."}, 230,
          {retry}, false}},
        {"connect, failed", signedOutIn(ConnectPhase::failed),
         {Face::d1, "Conecta esta Mac", {"No pudimos conectar.", "Revisa tu internet o prueba en un rato."}, 230,
          {retry}, false}},
        {"unlinked", withBar(BarState::signedOut()),
         {Face::d1,
          "Conecta esta Mac",
          {"Esta Mac ya no está vinculada a tu cuenta.", "Conéctala otra vez para volver a ganar."},
          230,
          {{"Conectar", Style::yellow, Action::reconnect, true}},
          false}},
        {"profile", profile,
         {Face::d9,
          "Completa tu perfil",
          {"Contesta unas preguntas y empieza a ganar."},
          212,
          {{"Ya lo completé", Style::plain, Action::profileDone, true},
           {"Completar", Style::yellow, Action::completeProfile, true}},
          false}},
        {"profile, busy, still missing", profileBusyMissing,
         {Face::d9,
          "Completa tu perfil",
          {"Todavía falta completar tu perfil."},
          212,
          {{"Ya lo completé", Style::plain, Action::profileDone, false},
           {"Completar", Style::yellow, Action::completeProfile, true}},
          false}},
        {"open pause", withBar(BarState::snoozed(std::nullopt)),
         {Face::play, "En pausa", {"Seguimos cuando tú quieras."}, 212, {resume}, false}},
        {"sharing", withBar(BarState::sharing()),
         {Face::play, "Compartiendo pantalla", {"Parece que estás compartiendo o grabando."}, 212, {resume}, false}},
        {"idle", withBar(BarState::noActivity(IneligibilityReason::screenLocked)),
         {Face::play, "Sin actividad", {"Seguimos en cuanto uses tu Mac."}, 170, {}, false}},
        {"offline", withBar(BarState::offline()),
         {Face::x, "Sin conexión", {"Seguimos en cuanto vuelva la conexión."}, 170, {}, false}},
        {"no sponsors", withBar(BarState::noSponsors()),
         {Face::c1, "Sin sponsors por ahora", {"En cuanto llegue una campaña nueva,", "te la mostramos aquí mismo."}, 92,
          {}, true}},
    };
    for (const auto& c : cases) {
        const WindowTop top = WindowState::make(c.inputs, madrid).top;
        // This has to be an ASSERT, since the next line dereferences asCard(), which has a card to
        // give only for this kind. A mismatch ends the whole test, so the cases after it are not
        // run.
        ASSERT_EQ(top.kind(), WindowTop::Kind::card) << c.name;
        // The reference points into top, a named local, and so stays valid for the rest of the
        // loop body.
        const DarkCard& card = *top.asCard();
        // The fields are compared one at a time so that a failure names the field that differs,
        // not just the card.
        EXPECT_EQ(card.face, c.expected.face) << c.name;
        EXPECT_EQ(card.title, c.expected.title) << c.name;
        EXPECT_EQ(card.lines, c.expected.lines) << c.name;
        EXPECT_EQ(card.height, c.expected.height) << c.name;
        EXPECT_EQ(card.buttons, c.expected.buttons) << c.name;
        EXPECT_EQ(card.compact, c.expected.compact) << c.name;
    }
}

TEST(WindowState, TopForPlacementsAndSponsor)
{
    // The unchanged inputs already produce a sponsor. Since this ad comes out as full, the changes
    // below can be seen to alter the layout.
    PresentationInputs in = running();
    EXPECT_EQ(WindowState::make(in, madrid).top, WindowTop::sponsor(sampleAd(), 0.4, SponsorLayout::full()));

    Ad pictured = sampleAd();
    pictured.media = AdMedia{"image", QUrl("https://example.org/p.png"), std::nullopt, std::nullopt};
    in.bar = BarState::sponsor(pictured, 0.5);
    // A portrait picture gives a tall card in proportion to the square card's height of 170: 170 *
    // 500 / 400 = 212.5.
    in.imageSize = platform::Size{400, 500};
    EXPECT_EQ(WindowState::make(in, madrid).top, WindowTop::sponsor(pictured, 0.5, SponsorLayout::tall(212.5)));
    // The description is the body when there is one, else the tagline.
    in.imageSize = platform::Size{500, 500};
    EXPECT_EQ(WindowState::make(in, madrid).top.asSponsor()->layout, SponsorLayout::square());
    // One character over the limit of 60 for a square card. The picture is still 500 by 500, so
    // the switch to full comes from the text alone, and it shows that the body has taken the
    // tagline's place.
    pictured.body = QString(61, 'x');
    in.bar = BarState::sponsor(pictured, 0.5);
    EXPECT_EQ(WindowState::make(in, madrid).top.asSponsor()->layout, SponsorLayout::full());

    struct Case {
        PillPlacement placement;
        bool macOS26;
        WindowTop expected;
    };
    // The system flag matters for noSpace, where it chooses between b1 and b1b. An intervening
    // icon gives b2 with either value, which is why that placement is listed twice.
    const std::vector<Case> cases{
        {PillPlacement::noSpace, true, WindowTop::barFull(BarFullKind::b1)},
        {PillPlacement::noSpace, false, WindowTop::barFull(BarFullKind::b1b)},
        {PillPlacement::interveningIcon, true, WindowTop::barFull(BarFullKind::b2)},
        {PillPlacement::interveningIcon, false, WindowTop::barFull(BarFullKind::b2)},
        {PillPlacement::unknown, false, WindowTop::preparing()},
    };
    for (const auto& c : cases) {
        PresentationInputs placed = running();
        placed.placement = c.placement;
        placed.isMacOS26 = c.macOS26;
        // These cases have no name, so a failure is identified by the placement's number followed
        // by the flag.
        EXPECT_EQ(WindowState::make(placed, madrid).top, c.expected) << int(c.placement) << c.macOS26;
    }
    EXPECT_EQ(WindowState::make(withBar(BarState::connecting()), madrid).top, WindowTop::preparing());
    // The reason inside noActivity counts: barHidden leads to the preparing top, while
    // screenLocked in the test above leads to the "Sin actividad" card.
    EXPECT_EQ(WindowState::make(withBar(BarState::noActivity(IneligibilityReason::barHidden)), madrid).top,
              WindowTop::preparing());
}

TEST(WindowState, FlagsAndStrips)
{
    // An empty strip or row means that none may be shown. Comparing two optionals treats two empty
    // ones as equal, so {} in a row is a real expectation and not a skipped check.
    struct Case {
        const char* name;
        PresentationInputs inputs;
        bool earnings;
        bool pause;
        std::optional<ExpiryStrip> strip;
        std::optional<ReconnectRow> row;
        bool consent;
    };
    // Days without a value stand for no known expiry. The phase is set as well because a signed-in
    // Mac can be reconnecting, and that decides whether the strip or the row appears.
    auto expiring = [](std::optional<qint64> days, ConnectPhase phase) {
        PresentationInputs in = running();
        in.expiryDays = days;
        in.connect = phase;
        return in;
    };
    PresentationInputs virtualMac = running();
    virtualMac.isVirtualMac = true;
    PresentationInputs profile = running();
    profile.needsOnboarding = true;
    PresentationInputs signedOut = signedOutIn(ConnectPhase::waiting);
    // Zero days would show a strip and the waiting phase a row if the user were signed in. Setting
    // both proves that being signed out suppresses them.
    signedOut.expiryDays = 0;
    // Does the same through the bar state: one day left and a waiting connection, yet neither
    // strip nor row may appear once the bar says signed out.
    PresentationInputs unlinked = expiring(1, ConnectPhase::waiting);
    unlinked.bar = BarState::signedOut();
    PresentationInputs fullBar = running();
    fullBar.placement = PillPlacement::noSpace;
    // Pairs with fullBar above. An unknown placement still allows update consent, whereas a bar
    // known to have no space does not.
    PresentationInputs unsettled = running();
    unsettled.placement = PillPlacement::unknown;
    // The second member turns true while the phase is opening and the text stays the same, so the
    // opening case below reuses inSeven.text.
    const ExpiryStrip inSeven{"Tu Mac se desconecta en 7 días.", false};

    using CP = ConnectPhase;
    // The strip starts at 7 days: 7 shows it and 8 does not, and days 1 and 0 have wording of
    // their own. Waiting, expired and failed replace the strip with a row, and failed does so even
    // without an expiry. Onboarding hides pause but keeps earnings. Consent stays true for idle,
    // no sponsors and an unsettled placement, and is false for pauses, sharing, the cap, offline
    // and a full bar.
    const std::vector<Case> cases{
        {"running", running(), true, true, {}, {}, true},
        {"expires in 7", expiring(7, CP::idle), true, true, inSeven, {}, true},
        {"expires in 8", expiring(8, CP::idle), true, true, {}, {}, true},
        {"expires tomorrow", expiring(1, CP::idle), true, true, ExpiryStrip{"Tu Mac se desconecta mañana.", false}, {}, true},
        {"expires today", expiring(0, CP::idle), true, true, ExpiryStrip{"Tu Mac se desconecta hoy.", false}, {}, true},
        {"expires, opening", expiring(7, CP::opening), true, true, ExpiryStrip{inSeven.text, true}, {}, true},
        {"expires, waiting", expiring(7, CP::waiting), true, true, {}, ReconnectRow::waiting, true},
        {"expired link", expiring(7, CP::expired), true, true, {}, ReconnectRow::failed, true},
        {"failed, no expiry", expiring(std::nullopt, CP::failed), true, true, {}, ReconnectRow::failed, true},
        {"signed out", signedOut, false, false, {}, {}, false},
        {"unlinked", unlinked, false, false, {}, {}, false},
        {"virtual Mac", virtualMac, false, false, {}, {}, false},
        {"onboarding", profile, true, false, {}, {}, false},
        {"open pause", withBar(BarState::snoozed(std::nullopt)), true, true, {}, {}, false},
        {"sharing", withBar(BarState::sharing()), true, true, {}, {}, false},
        {"capped", withBar(BarState::capped(afternoon())), true, true, {}, {}, false},
        {"offline", withBar(BarState::offline()), true, true, {}, {}, false},
        {"full bar", fullBar, true, true, {}, {}, false},
        {"not settled", unsettled, true, true, {}, {}, true},
        {"idle", withBar(BarState::noActivity(IneligibilityReason::idle)), true, true, {}, {}, true},
        {"no sponsors", withBar(BarState::noSponsors()), true, true, {}, {}, true},
    };
    for (const auto& c : cases) {
        const WindowState state = WindowState::make(c.inputs, madrid);
        EXPECT_EQ(state.showsEarnings, c.earnings) << c.name;
        EXPECT_EQ(state.showsPause, c.pause) << c.name;
        EXPECT_EQ(state.expiryStrip, c.strip) << c.name;
        EXPECT_EQ(state.reconnectRow, c.row) << c.name;
        EXPECT_EQ(state.allowsUpdateConsent, c.consent) << c.name;
    }
}

TEST(SponsorLayout, PictureShapeAndDescription)
{
    const AdMedia image{"image", QUrl("https://example.org/p.png"), std::nullopt, std::nullopt};
    // Exactly the longest description that a square card accepts; the next case adds one
    // character.
    const QString shortText(60, 'a');
    struct Case {
        const char* name;
        std::optional<AdMedia> media;
        std::optional<platform::Size> size;
        QString description;
        SponsorLayout expected;
    };
    // A picture within 5 percent of square, such as 1040 / 1000 = 1.04, gives a square card for up
    // to 60 characters. Portrait pictures allow 115. Their height grows with the ratio up to a
    // cap: 170 * 600 / 400 would be 255, so 227 is expected. Whatever lacks a usable image or size
    // falls back to full, including a width of zero, for which no ratio can be formed.
    const std::vector<Case> cases{
        {"square, 60 characters", image, platform::Size{500, 500}, shortText, SponsorLayout::square()},
        {"square, 61 characters", image, platform::Size{500, 500}, QString(61, 'a'), SponsorLayout::full()},
        {"nearly square", image, platform::Size{1000, 1040}, shortText, SponsorLayout::square()},
        // 1050 / 1000 - 1 lies just above 0.05 in double precision, and the ratio is not above 1.05.
        {"ratio exactly 1.05", image, platform::Size{1000, 1050}, shortText, SponsorLayout::full()},
        {"portrait, capped", image, platform::Size{400, 600}, shortText, SponsorLayout::tall(227)},
        {"portrait", image, platform::Size{400, 500}, shortText, SponsorLayout::tall(212.5)},
        {"portrait, 115 characters", image, platform::Size{400, 500}, QString(115, 'a'), SponsorLayout::tall(212.5)},
        {"portrait, 116 characters", image, platform::Size{400, 500}, QString(116, 'a'), SponsorLayout::full()},
        {"landscape", image, platform::Size{600, 400}, shortText, SponsorLayout::full()},
        {"size not known yet", image, std::nullopt, shortText, SponsorLayout::full()},
        {"zero width", image, platform::Size{0, 500}, shortText, SponsorLayout::full()},
        {"video", AdMedia{"video", image.url, {}, {}}, platform::Size{500, 500}, shortText, SponsorLayout::full()},
        {"image without url", AdMedia{"image", {}, {}, {}}, platform::Size{500, 500}, shortText, SponsorLayout::full()},
        {"no media", std::nullopt, platform::Size{500, 500}, shortText, SponsorLayout::full()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SponsorLayout::make(c.media, c.size, c.description), c.expected) << c.name;
    // This is the base from which the tall heights above are scaled.
    EXPECT_EQ(SponsorLayout::square().height(), 170);
}

TEST(SponsorLayout, CountsCharactersAsSeen)
{
    const QString eAcute = QString("e") + QChar(0x0301);                       // e + combining acute
    // Three emoji of two UTF-16 units each plus two joiners make 8 units, yet they must count as
    // one character.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // joined emoji
    // Two regional indicators, 4 code units in all, are seen as a single flag. With "ok" after it
    // the count is therefore 3.
    const QString flag = QString::fromUtf8("\U0001F1F2\U0001F1FD");
    EXPECT_EQ(graphemeCount(""), 0);
    EXPECT_EQ(graphemeCount("Café"), 4);
    EXPECT_EQ(graphemeCount(eAcute.repeated(3)), 3);
    EXPECT_EQ(graphemeCount(family), 1);
    EXPECT_EQ(graphemeCount(flag + "ok"), 3);

    // 60 seen characters that take far more than 61 code units still make a square card.
    const AdMedia image{"image", QUrl("https://example.org/p.png"), std::nullopt, std::nullopt};
    // 30 * 8 + 30 * 2 = 300 code units for 60 seen characters, so a limit applied to size() would
    // give full here.
    const QString sixty = family.repeated(30) + eAcute.repeated(30);
    // Guards the premise: if the string were short in code units too, the next check would pass
    // with either way of counting.
    ASSERT_GT(sixty.size(), 61);
    EXPECT_EQ(SponsorLayout::make(image, platform::Size{500, 500}, sixty), SponsorLayout::square());
    // One more accented letter makes 61 seen characters and crosses the limit.
    EXPECT_EQ(SponsorLayout::make(image, platform::Size{500, 500}, sixty + eAcute), SponsorLayout::full());
}
