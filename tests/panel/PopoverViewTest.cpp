/*
 * Runs the whole dropdown against a simulated world and checks what it shows, what its buttons
 * reach and how it is drawn. The tests prepare a PopoverWorld, call `build` to make the view, and
 * `settle` before they read the laid-out tree or the window state. Actions go in through the host
 * by a button's identity, or straight to the view. Their effects are read from the engine, the
 * account state and the list of opened addresses, which grows throughout a test. Work that goes
 * through the account server is waited for, up to five seconds.
 */
#include "panel/PopoverWorld.h"
#include "tallomar/panel/AsCurrency.h"
#include "ui/Fonts.h"
#include "ui/Node.h"

#include "support/DrawnSheet.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace tallomar;

TEST(PopoverView, TopCardFollowsTheWindowState)
{
    struct Row {
        const char* name;
        std::function<void(PopoverWorld&)> prepare;
        WindowTop::Kind top;
        bool earnings;
    };
    const Row rows[] = {
        {"sponsor", [](PopoverWorld& t) { t.world.startRunning(); }, WindowTop::Kind::sponsor, true},
        {"paused",
         [](PopoverWorld& t) {
             t.world.startRunning();
             t.world.engine->snooze(std::nullopt);
         },
         WindowTop::Kind::card, true},
        {"signed out", [](PopoverWorld& t) { t.signOut(); }, WindowTop::Kind::card, false},
        {"virtual Mac", [](PopoverWorld& t) { t.world.device.isVirtualMac = true; }, WindowTop::Kind::card, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a world of its own, prepared before `build`, so the view starts in that
        // state instead of changing into it.
        PopoverWorld w;
        row.prepare(w);
        w.build();
        w.settle();
        const WindowState shown = w.state();
        EXPECT_EQ(shown.top.kind(), row.top);
        EXPECT_EQ(shown.showsEarnings, row.earnings);
        // Just one of asCard and asSponsor applies to a given top, so each check runs only for its
        // own kind. The words drawn are compared with the state, not with fixed strings.
        if (const DarkCard* card = shown.top.asCard()) {
            EXPECT_TRUE(w.spoken().contains(card->title)) << w.spokenText().toStdString();
        }
        if (const WindowTop::Sponsor* sponsor = shown.top.asSponsor()) {
            EXPECT_TRUE(w.spokenText().contains(sponsor->ad.sponsorName)) << w.spokenText().toStdString();
        }
        // The caption is upper-cased in the view, so it is looked for in capitals. It must be
        // absent when the state hides the earnings.
        EXPECT_EQ(w.spoken().contains(QStringLiteral("TU BALANCE")), row.earnings) << w.spokenText().toStdString();
        ASSERT_FALSE(w.heights.empty());
        // The last height reported must be the one the content now needs, or the window around it
        // would be left at an old size.
        EXPECT_EQ(w.heights.back(), w.host.fittingSize().height());

    }
}

TEST(PopoverView, UpdateQuestionTakesTheTopOnlyWhereAllowed)
{
    PopoverWorld w;
    w.world.startRunning();
    w.build();
    w.consent.setDue(true);
    w.settle();
    ASSERT_TRUE(w.state().allowsUpdateConsent);
    // The state still holds the sponsor while the question is drawn in its place, so the name can
    // be read from it and then shown to be absent from the screen.
    const QString sponsorName = w.state().top.asSponsor()->ad.sponsorName;
    EXPECT_TRUE(w.spoken().contains(QStringLiteral("Mantén tallomar al día"))) << w.spokenText().toStdString();
    EXPECT_FALSE(w.spokenText().contains(sponsorName)) << w.spokenText().toStdString();
    std::optional<bool> answer;
    // The handler is changed after the first draw. The click must reach this one, not the one in
    // force when the prompt was first built. Which answer the first button gives is not checked.
    w.consent.onChoose = [&](bool automatic) { answer = automatic; };
    w.settle();
    w.host.activate(w.host.placed().enabledButtons().front()->identity);
    EXPECT_TRUE(answer.has_value()) << "the prompt's current answer is called";

    // Signed out, the question waits.
    w.view.reset();
    // The old view is dropped before the sign-out and a new one is built after it, so the second
    // half starts from the signed-out state.
    w.signOut();
    w.build();
    w.settle();
    ASSERT_FALSE(w.state().allowsUpdateConsent);
    EXPECT_TRUE(w.spoken().contains(w.state().top.asCard()->title)) << w.spokenText().toStdString();
}

TEST(PopoverView, CardActionsReachTheirStores)
{
    PopoverWorld w;
    w.world.startRunning();
    w.build();

    w.world.engine->snooze(std::nullopt);
    ASSERT_EQ(w.world.engine->state().kind(), BarState::Kind::snoozed);
    w.view->perform(CardButton::Action::resume);
    EXPECT_NE(w.world.engine->state().kind(), BarState::Kind::snoozed);

    // Reconnect signs out first, then opens the pairing page.
    w.view->perform(CardButton::Action::reconnect);
    // Signing out and asking for a pairing page take several steps in the event loop, so the test
    // waits for the phase instead of reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.auth->connectPhase() == ConnectPhase::waiting; }, 5000));
    EXPECT_FALSE(w.auth->state().isSignedIn());
    // The opened addresses add up over the test: 1 after reconnect, 2 after reopening, 3 after
    // connecting again, 4 after the profile page.
    ASSERT_EQ(w.workspace.openedURLs().size(), 1);
    w.settle();
    EXPECT_EQ(w.state().top.kind(), WindowTop::Kind::card) << "waiting for the browser";

    w.view->perform(CardButton::Action::reopenBrowser);
    EXPECT_EQ(w.workspace.openedURLs().size(), 2);
    // Reopening must use the address of the pairing under way. A different one would mean that a
    // new pairing had been started.
    EXPECT_EQ(w.workspace.openedURLs().back(), w.workspace.openedURLs().front());

    w.view->perform(CardButton::Action::cancelConnect);
    // `connect` comes next and has to start from idle, so the cancel is waited for first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.auth->connectPhase() == ConnectPhase::idle; }, 5000));

    w.view->perform(CardButton::Action::connect);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.auth->connectPhase() == ConnectPhase::waiting; }, 5000));
    EXPECT_EQ(w.workspace.openedURLs().size(), 3);

    w.view->perform(CardButton::Action::completeProfile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.workspace.openedURLs().size() == 4; }, 5000));
    EXPECT_TRUE(w.workspace.openedURLs().back().toString().contains(QStringLiteral("onboarding")))
        << w.workspace.openedURLs().back().toString().toStdString();
}

TEST(PopoverView, ActionBarPausesOpensTheDashboardAndSettings)
{
    PopoverWorld w;
    w.world.startRunning();
    w.build();
    w.settle();
    // Finds a button by the "/#name" part of its identity. It returns right after activating,
    // since the action may lay the tree out again and leave the remaining pointers stale. An
    // unknown name is recorded as a failure and the test goes on.
    const auto press = [&](const QString& name) {
        for (const ui::Placed* button : w.host.placed().enabledButtons()) {
            if (button->identity.contains(QStringLiteral("/#") + name))
                return w.host.activate(button->identity);
        }
        ADD_FAILURE() << "no button " << name.toStdString();
    };
    // The simulated menu takes its answer from here, so it must be set before the press that opens
    // the menu.
    w.menus.choice = QStringLiteral("0");
    press(QStringLiteral("pause"));
    ASSERT_EQ(w.menus.shown.size(), 1u);
    EXPECT_EQ(w.menus.shown.front().anchor, std::nullopt) << "at the pointer";
    EXPECT_EQ(w.world.engine->state().kind(), BarState::Kind::snoozed);

    press(QStringLiteral("settings"));
    EXPECT_EQ(w.settingsOpened, 1);
    press(QStringLiteral("dashboard"));
    // The dashboard's address does not arrive within the press, unlike the menu and the settings,
    // so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.workspace.openedURLs().empty(); }, 5000));
    EXPECT_TRUE(w.workspace.openedURLs().front().toString().startsWith(w.world.settings.config.panelBaseURL().toString()))
        << w.workspace.openedURLs().front().toString().toStdString();
}

TEST(PopoverView, TheConnectCardButtonStartsPairing)
{
    PopoverWorld w;
    w.signOut();
    w.build();
    w.settle();
    // Signed out, the connect card is at the top, so its button comes first in the list.
    const std::vector<const ui::Placed*> buttons = w.host.placed().enabledButtons();
    ASSERT_FALSE(buttons.empty());
    w.host.activate(buttons.front()->identity);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.auth->connectPhase() == ConnectPhase::waiting; }, 5000));
    EXPECT_EQ(w.workspace.openedURLs().size(), 1);
}

TEST(PopoverView, SponsorClickCountsAndOpensOnlyWebAddresses)
{
    PopoverWorld w;
    w.world.startRunning();
    w.build();
    w.settle();
    const Ad ad = w.state().top.asSponsor()->ad;
    // Marks the end of what was recorded so far, so that the events of starting up are not counted
    // with the click.
    const std::size_t mark = w.world.recorded().size();
    // The middle of the width, 40 points down, lies on the sponsor card at the top.
    const ui::Placed* card = w.host.placed().buttonAt({PopoverView::width / 2, 40});
    ASSERT_NE(card, nullptr);
    w.host.activate(card->identity);

    EXPECT_EQ(w.workspace.openedURLs(), QList<QUrl>{ad.clickURL});
    const auto events = w.world.recordedSince(mark);
    ASSERT_EQ(EngineWorld::namesOf(events), std::vector<std::string>{"sponsor_click"});
    EXPECT_EQ(events.front().at("surface"), "popover_card");
    // Summed over all hours, so the result does not depend on the hour under which the click was
    // filed.
    qint64 clicks = 0;
    for (const auto& [hour, stats] : w.world.profile->hours())
        clicks += stats.clicks;
    EXPECT_EQ(clicks, 1);

    // These go straight to tapSponsor, with an ad that differs only in its address. None may be
    // opened, so the count stays at the 1 from the real click.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "tallomar://pay"}) {
        Ad other = ad;
        other.clickURL = QUrl(address);
        w.view->tapSponsor(other);
    }
    EXPECT_EQ(w.workspace.openedURLs().size(), 1);
}

TEST(PopoverView, PictureSizeIsReadAgainWhenThePanelOpens)
{
    PopoverWorld w;
    const QUrl picture("https://example.com/aurora/taza.png");
    // Takes the picture out of the simulated web, so the first fetch fails; the bytes are kept to
    // be put back later.
    const QByteArray bytes = w.pictures.take(picture);
    w.world.startRunning();
    w.build();
    // Building the view already asks for the picture once, before the panel is shown.
    EXPECT_EQ(w.fetches, 1);
    EXPECT_EQ(w.view->imageSize(), std::nullopt);

    w.view->willPresent();
    EXPECT_EQ(w.fetches, 2) << "the failure is forgotten when the panel opens";
    EXPECT_EQ(w.view->imageSize(), std::nullopt);

    w.pictures.insert(picture, bytes);
    w.view->willPresent();
    // The first call fetches the picture, the second finds it already there. Hence 3 fetches in
    // all, not 4: only failures are tried again.
    w.view->willPresent();
    EXPECT_EQ(w.fetches, 3);
    EXPECT_EQ(w.view->imageSize(), (platform::Size{600, 900}));
    w.settle();
    // A picture of 600 × 900 is higher than wide, so once its size is known the card changes to
    // the tall layout.
    EXPECT_EQ(w.state().top.asSponsor()->layout.kind(), SponsorLayout::Kind::tall);
}

namespace {

// The placed text that reads `words`.
const ui::Placed* placedText(const ui::Placed& at, const QString& words)
{
    // Only a node without children can match, and its words must be equal, not just contained. The
    // search goes depth first and returns the first match, a pointer into the tree that holds only
    // until the next layout.
    if (at.node && at.children.empty() && at.node->spokenText() == words)
        return &at;
    for (const ui::Placed& child : at.children)
        if (const ui::Placed* found = placedText(child, words))
            return found;
    return nullptr;
}

} // namespace

// Four digits and more: the amount shrinks as one (at most to 60 %) and the payout row keeps
// its words whole beside it, inside the section.
TEST(PopoverView, ALargeBalanceShrinksBesideThePayoutRow)
{
    // Must be the font that the payout row uses, since its line height is what shows below that
    // the words stayed on one line.
    const ui::TextStyle payoutText{.font = {12.5, ui::Weight::regular}};
    for (const qint64 micros : {1'234'560'000LL, 12'345'670'000LL}) {
        PopoverWorld w;
        w.world.startRunning();
        w.world.earnings->applyBalance(micros);
        w.build();
        w.settle();
        // Balances are in millionths of a dollar: 1'234'560'000 is 1234.56.
        const QString shown = asCurrency(double(micros) / 1'000'000);
        SCOPED_TRACE(shown.toStdString());
        // Found by the whole amount, which works because the "US$" and the digits are one text in
        // two styles.
        const ui::Placed* amount = placedText(w.host.placed(), shown);
        const ui::Placed* first = placedText(w.host.placed(), QStringLiteral("Llegaste"));
        const ui::Placed* second = placedText(w.host.placed(), QStringLiteral("al mínimo"));
        ASSERT_TRUE(amount && first && second) << w.spokenText().toStdString();

        // The width the amount would take unshrunk, each part measured in its own font. The fonts
        // must match those of the balance, or the two limits below lose their meaning.
        const double natural = ui::Fonts::width(QStringLiteral("US$"), {22, ui::Weight::medium, -0.22})
                               + ui::Fonts::width(shown.mid(3), {40, ui::Weight::semibold, -1});
        EXPECT_LT(amount->rect.width(), natural);
        // The half point allows for rounding in the measured widths.
        EXPECT_GE(amount->rect.width(), 0.6 * natural - 0.5);
        EXPECT_LE(amount->rect.height(), 48);
        // The amount must end before the nearer of the two payout lines begins.
        EXPECT_LE(amount->rect.right(), std::min(first->rect.left(), second->rect.left()));
        for (const ui::Placed* line : {first, second}) {
            EXPECT_NEAR(line->rect.height(), ui::Fonts::lineHeight(payoutText.font), 0.01) << "one line";
            // The right edge of the section's content: 360 less the column's 6 and the section's
            // 14 is 340.
            EXPECT_LE(line->rect.right(), PopoverView::width - 6 - 14);
        }
    }
}

// The whole dropdown in several states: 360 wide, every text inside it and whole (the balance
// alone may shrink to fit its line). scripts/render writes the sheets.
TEST(PopoverView, RendersTheWholeDropdown)
{
    struct Row {
        const char* file;
        std::function<void(PopoverWorld&)> prepare;
    };
    const Row rows[] = {
        {"popover-sponsor.png",
         [](PopoverWorld& t) {
             t.world.startRunning();
             t.world.earnings->applyBalance(3'456'700);
         }},
        {"popover-paused.png",
         [](PopoverWorld& t) {
             t.world.startRunning();
             t.world.earnings->applyBalance(12'500'000);
             t.world.engine->snooze(std::nullopt);
         }},
        {"popover-signed-out.png", [](PopoverWorld& t) { t.signOut(); }},
        {"popover-balance-1234.png",
         [](PopoverWorld& t) {
             t.world.startRunning();
             t.world.earnings->applyBalance(1'234'560'000);
         }},
        {"popover-balance-12345.png",
         [](PopoverWorld& t) {
             t.world.startRunning();
             t.world.earnings->applyBalance(12'345'670'000);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        PopoverWorld w;
        row.prepare(w);
        w.build();
        // Called as when the panel opens, so the sheet shows the state a reader would see.
        w.view->willPresent();
        w.settle();
        QImage picture((QSizeF(w.host.size()) * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        w.host.placed().paint(painter);
        // Ends the painting explicitly, because the painter would otherwise still be active on the
        // picture when keepSheet reads it.
        painter.end();
        EXPECT_EQ(w.host.width(), 360);
        const auto texts = testing_support::placedTexts(w.host.placed());
        // The column's 6 points and at least the strips' 10 and 8 within them.
        EXPECT_TRUE(testing_support::textsInside(texts, w.host.placed().rect.adjusted(6 + 10, 6, -6 - 8, -6)));
        for (const auto& text : texts) {
            // Lets off each text that begins with "US$", which covers other amounts as well as the
            // balance. They must still lie inside the panel.
            if (!text.text.startsWith(QStringLiteral("US$"))) {
                EXPECT_TRUE(testing_support::uncut(text));
            }
        }
        testing_support::keepSheet(picture, QString::fromLatin1(row.file));
    }
}

TEST(PopoverView, ProfileCardAsksForTheAccountEachTimeThePanelOpensOnIt)
{
    PopoverWorld w;
    // Changed on the server first, then fetched by the refresh, so the app learns of it as it
    // would in use.
    w.world.accounts.user(standin::AccountBackend::defaultUserId)->onboarded = false;
    QCoro::waitFor(w.auth->refresh());
    ASSERT_TRUE(w.auth->needsOnboarding());
    const auto accountReads = [&] { return w.world.server.requestsTo("me").size(); };
    // The refresh above has already made requests, so the later counts are taken from here.
    const qsizetype before = accountReads();
    // The reads started so far have all arrived, and no other is under way.
    const auto readsSettleAt = [&](qsizetype expected) {
        // Waits until enough reads have arrived and none is running, then asks for the exact
        // number, so a surplus read fails too. With the count already reached and nothing busy, it
        // returns at once.
        return QTest::qWaitFor([&] { return accountReads() >= expected && !w.auth->isBusy(); }, 5000)
               && accountReads() == expected;
    };
    const auto open = [&] {
        w.view->willPresent();
        w.settle();
    };
    // Each change drawn on its own.
    const auto showVirtualMacThenProfile = [&] {
        // The virtual Mac's card takes the top, then the profile card comes back.
        for (const bool virtualMac : {true, false}) {
            w.world.device.isVirtualMac = virtualMac;
            w.world.engine->changed();
            // Drawn before the next change, or both changes would fall into one draw and the view
            // would never see the profile card leave.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
        }
    };

    w.build();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(w.state().top.asCard()->face, Face::d9);
    // Building the view makes no read, even with the profile card at the top; that waits for the
    // panel to open.
    EXPECT_TRUE(readsSettleAt(before)) << "built, not yet on screen";

    open();
    EXPECT_TRUE(readsSettleAt(before + 1));
    // Reports a change that leaves the same card in place.
    w.world.engine->changed(); // redrawn with the same card: no new read
    w.settle();
    EXPECT_TRUE(readsSettleAt(before + 1));

    // Closed, the card changes away and back unseen; the next opening reads once.
    w.host.hide();
    // The view goes on following the state while hidden, but the returning card must not ask for
    // the account as long as nobody sees it.
    showVirtualMacThenProfile();
    EXPECT_TRUE(readsSettleAt(before + 1));
    open();
    // One read for the opening, and none added for the card's unseen return.
    EXPECT_TRUE(readsSettleAt(before + 2));

    // Open, another card takes the top, then goes.
    showVirtualMacThenProfile();
    // This time the panel is open, so the card's return alone causes a read, without willPresent
    // being called.
    EXPECT_TRUE(readsSettleAt(before + 3));
}
