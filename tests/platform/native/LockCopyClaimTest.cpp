#include "platform/native/LockCopyClaim.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using Outcome = platform::CopyClaim::Outcome;
using platform::native::LockCopyClaim;

// A copy killed while it held the claim leaves its lock file and its socket behind: neither
// stops the next start, and later starts hand over to that one.
TEST(LockCopyClaim, WhatAKilledCopyLeftBehindDoesNotStopTheNextStart)
{
    QTemporaryDir folder;
    LockCopyClaim next(folder.path(), "tallomar");
    int handOvers = 0;
    next.onHandOver = [&] { ++handOvers; };

    QFile(folder.filePath("tallomar.lock")).open(QIODevice::WriteOnly);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(next.socketPath());
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(listener); // the socket file stays, with nobody behind it

    EXPECT_EQ(next.claim(1), Outcome::claimed);
    EXPECT_EQ(LockCopyClaim(folder.path(), "tallomar").claim(1), Outcome::handedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handOvers == 1; }, 5000));
}

TEST(LockCopyClaim, NoClaimIsMadeWithoutAFolderToHoldIt)
{
    QTemporaryDir folder;
    EXPECT_EQ(LockCopyClaim("", "tallomar").claim(1), Outcome::unavailable);
    EXPECT_EQ(LockCopyClaim(folder.filePath("missing"), "tallomar").claim(1), Outcome::unavailable);
    EXPECT_EQ(LockCopyClaim(folder.filePath("missing"), "tallomar").takeOver(0.1), Outcome::unavailable);
}
