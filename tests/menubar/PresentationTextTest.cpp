/*
 * Checks the Spanish phrases for resume times and expiry days, and the names that link faces to
 * their raw values and artwork. Times are read in the zone passed in, whatever zone the QDateTime
 * carries.
 */
#include "tallomar/core/Face.h"
#include "tallomar/menubar/model/PresentationText.h"

#include <gtest/gtest.h>

using namespace tallomar;

TEST(PresentationText, ResumeTextOnATwelveHourClock)
{
    const QTimeZone madrid("Europe/Madrid");
    struct Case {
        QTime local;
        const char* expected;
    };
    // The hour is taken modulo 12 with 0 shown as 12, and the article follows the result: 13:05
    // becomes 1 and takes \"la\", 15:00 becomes 3 and takes \"las\".
    const std::vector<Case> cases{
        {QTime(13, 5), "Se reanuda a la 1:05"},
        {QTime(0, 30), "Se reanuda a las 12:30"},
        {QTime(12, 0), "Se reanuda a las 12:00"},
        {QTime(0, 0), "Se reanuda a las 12:00"},
        {QTime(1, 59), "Se reanuda a la 1:59"},
        {QTime(15, 0), "Se reanuda a las 3:00"},
        {QTime(23, 9), "Se reanuda a las 11:09"},
    };
    for (const auto& c : cases) {
        const QDateTime at(QDate(2026, 3, 2), c.local, madrid);
        EXPECT_EQ(resumeText(at, madrid), c.expected) << c.local.toString().toStdString();
        // The same instant read in another zone gives that zone's clock.
        EXPECT_EQ(resumeText(at.toUTC(), madrid), c.expected);
    }
    // Madrid is one hour ahead of UTC in early March, so noon UTC reads as 13:00 there.
    const QDateTime noonUTC(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(resumeText(noonUTC, madrid), "Se reanuda a la 1:00");
    // An invalid time still yields a phrase, the same one as midnight.
    EXPECT_EQ(resumeText(QDateTime(), madrid), "Se reanuda a las 12:00");
}

TEST(PresentationText, ExpiryPhrase)
{
    EXPECT_EQ(expiryPhrase(-1), "hoy");
    EXPECT_EQ(expiryPhrase(0), "hoy");
    EXPECT_EQ(expiryPhrase(1), "mañana");
    EXPECT_EQ(expiryPhrase(2), "en 2 días");
    EXPECT_EQ(expiryPhrase(30), "en 30 días");
}

TEST(Face, RawValuesAndArtworkNames)
{
    EXPECT_EQ(faceFromRaw("play"), Face::play);
    EXPECT_EQ(faceFromRaw("c8"), Face::c8);
    // Matching is exact: an empty string, other letter case or a trailing space gives no face.
    EXPECT_EQ(faceFromRaw(""), std::nullopt);
    EXPECT_EQ(faceFromRaw("PLAY"), std::nullopt);
    EXPECT_EQ(faceFromRaw("play "), std::nullopt);
    for (Face f : {Face::b1, Face::b2, Face::d1, Face::d9, Face::c1, Face::play, Face::x, Face::c8, Face::b5})
        EXPECT_EQ(faceFromRaw(rawValue(f)), f);
    EXPECT_EQ(artworkName(Face::d9, FaceMode::notch), "final-d9-notch");
    EXPECT_EQ(artworkName(Face::play, FaceMode::tile), "final-play-tile");
}
