#include "platform/native/XConnection.h"
#include "support/PrivateXServer.h"

#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using platform::native::XConnection;

// A reader may read again as it takes its events, which reopens a connection the server
// dropped, and may drop its watch when no server answers: when the server goes, the watch
// turns itself off, or is gone, without asking the connection closed under it.
TEST(XConnection, AServerThatGoesTurnsTheWatchOff)
{
    for (const bool readerDropsTheWatch : {false, true}) {
        SCOPED_TRACE(readerDropsTheWatch ? "dropped by the reader" : "kept by the reader");
        std::optional<PrivateXServer> server(std::in_place);
        ASSERT_TRUE(server->isRunning());
        XConnection x(server->displayName(), XConnection::Events::kept);
        ASSERT_TRUE(x.connect());
        std::unique_ptr<QSocketNotifier> watch = x.watchEvents([&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(x.get()))
                std::free(event);
            if (!x.connect() && readerDropsTheWatch)
                watch.reset();
        });

        server.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !x.get(); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watch || !watch->isEnabled(); }, 5000));
    }
}
